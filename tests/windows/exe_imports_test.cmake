# prncfg.exe's import table, read with objdump -p: it needs Windows' own DLLs
# (Winsock for tcp: and prncfg ui, the registry and SetupAPI for `prncfg
# ports`, and the few that prncfg ui adds) and the project's prncfg.dll,
# nothing else (no compiler runtime DLL).
# prncfg-sim.exe (-DSIM=ON) needs Windows' own DLLs alone.
#   cmake -DOBJDUMP=<objdump> -DEXE=<prncfg.exe> [-DSIM=ON] -P exe_imports_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/pe_tables.cmake)
prncfg_require_variables(OBJDUMP EXE)
prncfg_read_pe_imports(${OBJDUMP} ${EXE} dump imports)

if(SIM)
  set(allowed kernel32.dll msvcrt.dll ws2_32.dll)
else()
  # advapi32 and setupapi: the ports found (prncfg ports); mswsock, bcrypt and
  # shell32: the sockets, the token and the browser of prncfg ui.
  set(allowed kernel32.dll msvcrt.dll ws2_32.dll advapi32.dll setupapi.dll mswsock.dll bcrypt.dll
              shell32.dll prncfg.dll)
endif()
set(failed FALSE)
if(NOT SIM AND NOT "prncfg.dll" IN_LIST imports)
  message(SEND_ERROR "${EXE} does not import prncfg.dll (imports: ${imports})")
  set(failed TRUE)
endif()
foreach(name IN LISTS imports)
  if(NOT name IN_LIST allowed)
    message(SEND_ERROR "imports from ${name}; allowed are only: ${allowed}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${EXE}: import table is wrong")
endif()
message(STATUS "imports: ${imports}")
