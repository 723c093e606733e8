/*
 * Constants shared by C code and resource scripts: only #defines, so the
 * resource compiler can read them too.
 */
#ifndef CELLORA_COREDLL_RCDEFS_H
#define CELLORA_COREDLL_RCDEFS_H

#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02

#endif
