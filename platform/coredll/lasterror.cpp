#include "coredll/coredll.h"

// One value per thread, as the platform keeps it.
static thread_local DWORD t_lastError = ERROR_SUCCESS;

extern "C" DWORD GetLastError(void)
{
    return t_lastError;
}

extern "C" void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}
