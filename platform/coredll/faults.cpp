/*
 * Holds on/off flags indexed by fault value, all off until one is set.
 */
#include "seam/faults.h"

namespace platform {

static bool s_faults[2];

void InjectFault(Fault fault, bool on)
{
    s_faults[static_cast<int>(fault)] = on;
}

bool FaultActive(Fault fault)
{
    return s_faults[static_cast<int>(fault)];
}

} // namespace platform
