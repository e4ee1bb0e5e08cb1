# A DLL's import and export tables, read with objdump -p: prncfg.dll imports
# from KERNEL32 and msvcrt only and exports exactly the eight plain names;
# prncfg-port.dll (-DPORT_LIBRARY=ON) imports only Windows' own DLLs as well
# (Winsock, the registry, SetupAPI) and exports exactly its four.
#   cmake -DOBJDUMP=<objdump> -DDLL=<prncfg.dll> [-DPORT_LIBRARY=ON] -P dll_tables_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/pe_tables.cmake)
prncfg_require_variables(OBJDUMP DLL)
prncfg_read_pe_imports(${OBJDUMP} ${DLL} dump imports)

# Exported names: the lines "[ n] Name" of the name pointer table, up to the
# blank line that ends it.
set(exports "")
set(tableHeader "[Ordinal/Name Pointer] Table\n")
string(FIND "${dump}" "${tableHeader}" tableStart)
if(tableStart GREATER_EQUAL 0)
  string(LENGTH "${tableHeader}" headerLength)
  math(EXPR tableStart "${tableStart} + ${headerLength}")
  string(SUBSTRING "${dump}" ${tableStart} -1 table)
  string(FIND "${table}" "\n\n" tableEnd)
  string(SUBSTRING "${table}" 0 ${tableEnd} table)
  # Brackets would group list elements in CMake: the index goes first.
  string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] " "" table "${table}")
  string(REGEX MATCHALL "[^\n]+" exports "${table}")
endif()

set(failed FALSE)
if(NOT imports)
  message(SEND_ERROR "no import table found in ${DLL}")
  set(failed TRUE)
endif()
if(PORT_LIBRARY)
  set(systemDlls kernel32.dll msvcrt.dll ws2_32.dll advapi32.dll setupapi.dll)
else()
  set(systemDlls kernel32.dll msvcrt.dll)
endif()
foreach(name IN LISTS imports)
  if(NOT name IN_LIST systemDlls)
    message(SEND_ERROR "imports from ${name}; allowed are only: ${systemDlls}")
    set(failed TRUE)
  endif()
endforeach()

if(PORT_LIBRARY)
  set(expected PrncfgPortClose PrncfgPortList PrncfgPortOpen PrncfgPortRecord)
else()
  set(expected Finalize GetMemorySwitchSettings GetPrinterSetting Initialize RegisterCallback
               SetMemorySwitchSettings SetPrinterSetting UnregisterCallback)
endif()
list(SORT exports)
if(NOT exports STREQUAL expected)
  message(SEND_ERROR "exports are [${exports}], expected exactly [${expected}]")
  set(failed TRUE)
endif()

if(failed)
  message(FATAL_ERROR "${DLL}: import or export table is wrong")
endif()
message(STATUS "imports: ${imports}; exports: ${exports}")
