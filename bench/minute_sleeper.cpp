// minute_sleeper: the least a program can do that wakes once a minute:
// sleeps in the kernel, writes one line and an empty one, sleeps again.
// What the idle measurement compares the program with.
#include <poll.h>
#include <unistd.h>

int main()
{
    for (;;) {
        poll(nullptr, 0, 60000);
        if (write(STDOUT_FILENO, "tick\n\n", 6) != 6)
            return 0;
    }
}
