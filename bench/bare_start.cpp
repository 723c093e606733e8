// bare_start: a process that starts and ends at once, linked statically as
// the program is.  What starting any program costs, the floor under the
// start and CPU figures of the programs compared.
int main()
{
    return 0;
}
