# What the two MinGW-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR,
# PRNCFG_MINGW_TRIPLET and PRNCFG_WINE (the Wine loader of its architecture) first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PRNCFG_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRNCFG_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PRNCFG_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${PRNCFG_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump")
set(CMAKE_STRIP ${PRNCFG_MINGW_TRIPLET}-strip CACHE FILEPATH "strip")

# Programs carry their C++ runtime, libgcc and thread library instead of
# needing the compiler's DLLs beside them (the library does the same itself).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${PRNCFG_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine (a 64-bit prefix runs both; WINEPREFIX is set by the test scripts).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PRNCFG_WINE})
