# Cross-building the program for desktop Windows (64-bit) with Debian's
# mingw-w64 packages:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CELLORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CELLORA_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CELLORA_MINGW_TRIPLET}-g++)
set(CMAKE_ASM_COMPILER ${CELLORA_MINGW_TRIPLET}-gcc)
set(CMAKE_RC_COMPILER ${CELLORA_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CELLORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own run-time goes into the executable, so it runs on any
# Windows (or Wine) without the toolchain's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
