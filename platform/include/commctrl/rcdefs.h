/* Tool-bar button constants, readable by the resource compiler too. */
#ifndef CELLORA_COMMCTRL_RCDEFS_H
#define CELLORA_COMMCTRL_RCDEFS_H

#define TBSTATE_ENABLED 0x04
#define TBSTYLE_AUTOSIZE 0x10
#define I_IMAGENONE (-2)

#endif
