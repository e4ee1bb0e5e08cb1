# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686-w64-mingw32, POSIX threads).
# Use: cmake -S . -B build-win-i686 -G Ninja --toolchain cmake/toolchains/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PRNCFG_MINGW_TRIPLET i686-w64-mingw32)
set(PRNCFG_WINE /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
