#include "commctrl/commctrl.h"

// The only common control the program uses is the edit control, which the
// core registers itself; nothing is left to prepare.
extern "C" void InitCommonControls(void) {}
