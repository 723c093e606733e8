// Failures on demand, for tests of how the program copes when the platform
// refuses it something.
#ifndef CELLORA_SEAM_FAULTS_H
#define CELLORA_SEAM_FAULTS_H

namespace platform {

enum class Fault {
    MenuBar,    // SHCreateMenuBar fails
    EditWindow, // creating an "edit" window fails
};

void InjectFault(Fault fault, bool on);
bool FaultActive(Fault fault);

} // namespace platform

#endif
