// Failures on demand, for tests of how the program copes when the platform
// refuses it something.  Internal to the platform layer.
#ifndef CELLORA_COREDLL_FAULTS_H
#define CELLORA_COREDLL_FAULTS_H

namespace platform {

enum class Fault {
    MenuBar,    // SHCreateMenuBar fails
    EditWindow, // creating an "edit" window fails
};

void InjectFault(Fault fault, bool on);
bool FaultActive(Fault fault);

} // namespace platform

#endif
