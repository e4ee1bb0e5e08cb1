# Cross build for 64-bit Windows with Debian's MinGW-w64 (x86_64-w64-mingw32, POSIX threads).
# Use: cmake -S . -B build-win-x86_64 -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PRNCFG_MINGW_TRIPLET x86_64-w64-mingw32)
set(PRNCFG_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
