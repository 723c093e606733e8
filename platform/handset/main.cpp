// cellora-sim: the program on a scripted handset.
//
//   cellora-sim [--help | --version] [--fail=menubar] [--fail=view] SCRIPT
//
// SCRIPT is a file, or - for standard input.  The test options make the
// platform refuse the program its soft-key bar (--fail=menubar) or its
// report view (--fail=view).  The exit status is the program's; 1 if the
// output could not be written (a reader that closed the pipe ends it
// quietly, with the program's status); 2 for a usage error or a script
// that can't be read or has malformed lines (then nothing runs); 3 if the
// program kept running after the handset switched off.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/faults.h"
#include "coredll/host.h"
#include "coredll/printable.h"
#include "handset/handset_host.h"
#include "handset/script.h"
#include "usage/startup.h"
#include "usage/usage.h"

namespace {

constexpr const char *kUsage = "usage: cellora-sim [--help | --version] [--fail=menubar] [--fail=view] SCRIPT|-\n";

void PrintUsage()
{
    std::fputs(kUsage, stdout);
}

int UsageError(const std::string &why)
{
    std::fprintf(stderr, "cellora-sim: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool ReadAll(std::FILE *file, std::string &text)
{
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return !std::ferror(file);
}

// The script's text; false with the reason in why.
bool ReadScript(const char *path, std::string &text, std::string &why)
{
    if (std::strcmp(path, "-") == 0) {
        if (ReadAll(stdin, text))
            return true;
        why = std::strerror(errno);
        return false;
    }
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = ReadAll(file, text);
    if (!ok)
        why = std::strerror(errno);
    std::fclose(file);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    using platform::Fault;
    platform::OpenStandardDescriptors();
    int status = 0;
    if (platform::AnswerOptions(argc, argv, "cellora-sim", PrintUsage, status))
        return status;
    std::signal(SIGPIPE, SIG_IGN); // a reader that leaves is a failed write, seen as such
    std::vector<Fault> faults;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h") {
            PrintUsage();
            return platform::AnswerWritten("cellora-sim");
        } else if (arg == "--fail=menubar") {
            faults.push_back(Fault::MenuBar);
        } else if (arg == "--fail=view") {
            faults.push_back(Fault::EditWindow);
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

    std::string text, why;
    if (!ReadScript(path, text, why)) {
        std::fprintf(stderr, "cellora-sim: cannot read %s: %s\n", platform::Printable(path).c_str(), why.c_str());
        return 2;
    }
    platform::handset::ParsedScript script = platform::handset::ParseScript(text);
    if (!script.errors.empty()) {
        for (const auto &error : script.errors)
            std::fprintf(stderr, "%s:%d: %s\n", platform::Printable(path).c_str(), error.line,
                         error.message.c_str());
        return 2;
    }

    for (Fault fault : faults)
        platform::InjectFault(fault, true);
    static platform::handset::HandsetHost host(std::move(script.events));
    host.ApplyLeadingPower();
    status = platform::RunProgram(host, u"");
    return host.WriteError() ? 1 : status;
}
