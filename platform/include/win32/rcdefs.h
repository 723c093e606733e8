/* Menu-bar resource constants the desktop's resource headers lack. */
#ifndef CELLORA_WIN32_RCDEFS_H
#define CELLORA_WIN32_RCDEFS_H

#ifndef I_IMAGENONE
#define I_IMAGENONE (-2)
#endif
#ifndef TBSTATE_ENABLED
#define TBSTATE_ENABLED 0x04
#endif
#ifndef TBSTYLE_AUTOSIZE
#define TBSTYLE_AUTOSIZE 0x10
#endif
#ifndef NOMENU
#define NOMENU 0xFFFF
#endif

#endif
