/* Tool-bar button constants, readable by the resource compiler too. */
#ifndef CELLORA_COMMCTRL_RCDEFS_H
#define CELLORA_COMMCTRL_RCDEFS_H

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_AUTOSIZE 0x10
#define I_IMAGENONE (-2)

#endif
