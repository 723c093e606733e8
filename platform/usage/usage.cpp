/*
 * Prints the key list and environment lines of a usage text, and turns the state of standard
 * output into an exit status.
 */
#include "usage/usage.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "coredll/keypad.h"

namespace platform {

void PrintHostKeys()
{
    for (size_t i = 0; i < kHostKeyCount; ++i)
        printf("  %-10s %s\n", kHostKeys[i].name, kHostKeys[i].does);
}

void PrintDesktopEnvironment()
{
    printf("  CELLORA_POWER_SUPPLY  the power-supply folder to read (/sys/class/power_supply)\n"
           "  XDG_RUNTIME_DIR       where the running copy is found (else /tmp/cellora-UID)\n");
}

int AnswerWritten(const char *program)
{
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 0;
    if (errno == EPIPE)
        return 0;
    // When only an earlier write failed, this flush can succeed and leave errno at 0, so EIO
    // stands in.
    fprintf(stderr, "%s: can't write to standard output: %s\n", program,
            strerror(errno ? errno : EIO));
    return 1;
}

} // namespace platform
