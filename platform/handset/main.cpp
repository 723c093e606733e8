// cellora-sim: the program on a scripted handset.
//
//   cellora-sim [--help | --version] [--fail=menubar] [--fail=view] SCRIPT
//
// SCRIPT is a file, or - for standard input.  The test options make the
// platform refuse the program its soft-key bar (--fail=menubar) or its
// report view (--fail=view).  The exit status is the program's; 1 if the
// output could not be written (a reader that closed the pipe ends it
// quietly, with the program's status); 2 for a usage error or a script
// that can't be read or has malformed lines (a file is checked before
// anything runs; a pipe runs up to its first malformed line); 3 if the
// program kept running after the handset switched off.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "seam/host.h"
#include "text/printable.h"
#include "handset_host.h"
#include "script.h"
#include "startup/startup.h"
#include "startup/usage.h"

namespace {

void PrintSynopsis(std::FILE *to)
{
    std::fprintf(to, "usage: cellora-sim [--help | --version] %s SCRIPT|-\n", platform::FaultSynopsis());
}

// The events are listed from the parser's own table of them, and the keys
// from the keypad's.
void PrintUsage()
{
    PrintSynopsis(stdout);
    std::printf("\n"
                "Runs the battery-life estimator on a scripted handset, with a virtual clock and\n"
                "battery.  SCRIPT, a file or - for standard input, holds one event a line; #\n"
                "starts a comment, and no line but a type line is over %zu bytes.  Events:\n"
                "%s"
                "Keys:\n",
                platform::handset::kMaxLine, platform::handset::EventUsage().c_str());
    platform::PrintScriptKeys();
    std::printf("\n"
                "The program starts at minute 0 with the power status 255 255.  A file is\n"
                "checked whole before anything runs; a pipe runs as it is read, up to its first\n"
                "malformed line.\n"
                "\n"
                "Options:\n"
                "  --help, -h      this text\n"
                "  --version       the version\n");
    platform::PrintFaultOptions();
    std::printf("\n"
                "Exit status: the program's; 1 if the output could not be written; 2 for a\n"
                "usage error or a script that can't be read or is malformed; 3 if the program\n"
                "kept running after the handset switched off.\n");
}

int UsageError(const std::string &why)
{
    std::fprintf(stderr, "cellora-sim: %s\n", why.c_str());
    PrintSynopsis(stderr);
    return 2;
}

// The script named on the command line, open; -1 with the reason in why.
int OpenScript(const char *path, std::string &why)
{
    if (std::strcmp(path, "-") == 0)
        return STDIN_FILENO;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        why = std::strerror(errno);
    return fd;
}

platform::handset::ScriptReader::Source ReadFrom(int fd)
{
    return [fd](char *buffer, size_t size) { return ptrdiff_t(read(fd, buffer, size)); };
}

void CannotRead(const char *path, const std::string &why)
{
    std::fprintf(stderr, "cellora-sim: cannot read %s: %s\n", platform::Printable(path).c_str(), why.c_str());
}

// Tells what is wrong with the script; true when it can't be read on.
bool Complain(const char *path, platform::handset::ScriptReader::Result result,
              const platform::handset::ScriptError &error)
{
    if (result == platform::handset::ScriptReader::Result::Failed) {
        CannotRead(path, error.message);
        return true;
    }
    std::fprintf(stderr, "%s:%d: %s\n", platform::Printable(path).c_str(), error.line, error.message.c_str());
    return false;
}

// A file is read through once before it runs, so that a malformed line
// anywhere keeps anything from happening: false when one was found (each
// is told) or the file can't be read.  The file is left where it was.
bool CheckFirst(const char *path, int fd)
{
    using Result = platform::handset::ScriptReader::Result;
    off_t start = lseek(fd, 0, SEEK_CUR);
    platform::handset::ScriptReader reader(ReadFrom(fd));
    platform::handset::Event event;
    platform::handset::ScriptError error;
    bool good = true;
    for (Result r; (r = reader.Next(event, error)) != Result::End;) {
        if (r == Result::Event)
            continue;
        good = false;
        if (Complain(path, r, error))
            return false;
    }
    if (good && (start < 0 || lseek(fd, start, SEEK_SET) != start)) {
        CannotRead(path, std::strerror(errno));
        return false;
    }
    return good;
}

} // namespace

int main(int argc, char **argv)
{
    if (std::optional<int> answered = platform::StartUp(argc, argv, "cellora-sim", PrintUsage))
        return *answered;
    std::signal(SIGPIPE, SIG_IGN); // a reader that leaves is a failed write, seen as such
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h") {
            PrintUsage();
            return platform::AnswerWritten("cellora-sim");
        } else if (platform::TakeFaultOption(arg)) {
            // on from here: the program is not yet running
        } else if (arg.size() > 1 && arg.front() == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else if (path) {
            return UsageError("one SCRIPT only");
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return UsageError("no SCRIPT given");

    // A file is checked whole first; a pipe or a terminal runs as it is
    // read, and its first malformed line ends the run there.
    std::string why;
    int fd = OpenScript(path, why);
    if (fd < 0) {
        CannotRead(path, why);
        return 2;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !CheckFirst(path, fd))
        return 2;
    static platform::handset::ScriptReader reader(ReadFrom(fd));
    static bool scriptFailed = false;
    auto next = [path](platform::handset::Event &event) {
        using Result = platform::handset::ScriptReader::Result;
        platform::handset::ScriptError error;
        Result r = reader.Next(event, error);
        if (r == Result::Event)
            return true;
        if (r != Result::End) {
            Complain(path, r, error);
            scriptFailed = true;
        }
        return false;
    };

    static platform::handset::HandsetHost host(next);
    host.ApplyLeadingPower();
    if (scriptFailed)
        return 2; // its first event could not be had: the program never starts
    int status = platform::RunProgram(host, u"");
    return host.WriteError() ? 1 : scriptFailed ? 2 : status;
}
