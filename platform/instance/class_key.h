// The name other processes find a window class by.  Private to instance/.
#ifndef CELLORA_INSTANCE_CLASS_KEY_H
#define CELLORA_INSTANCE_CLASS_KEY_H

#include <string>

namespace platform {

// The file name part for a class name folded by FoldCase (coredll/fold.h):
// 16 hex digits of a 64-bit hash.
std::string ClassKey(const std::u32string &folded);

} // namespace platform

#endif
