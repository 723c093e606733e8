// A host reaching into the core's windows: this must not build.
#include "coredll/window.h"

int CoreInternal() { return 0; }
