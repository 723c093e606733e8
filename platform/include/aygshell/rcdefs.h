/* Menu-bar resource constants, readable by the resource compiler too. */
#ifndef CELLORA_AYGSHELL_RCDEFS_H
#define CELLORA_AYGSHELL_RCDEFS_H

#define NOMENU 0xFFFF

#endif
