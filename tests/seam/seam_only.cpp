// What a host may include: the program's interface, the seam, the text
// helpers and the desktop's services.
#include "coredll/coredll.h"
#include "desktop/desktop_host.h"
#include "seam/frame.h"
#include "seam/host.h"
#include "seam/input.h"
#include "text/utf.h"

int SeamOnly() { return int(platform::FrameSerial()); }
