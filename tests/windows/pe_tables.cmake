# Helpers of the objdump checks of the built Windows files, included by
# dll_tables_test.cmake and exe_imports_test.cmake.

# Ends the script when one of the named variables is not set with -D.
function(prncfg_require_variables)
  foreach(variable IN LISTS ARGN)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${variable} is not set")
    endif()
  endforeach()
endfunction()

# Reads `file` with `objdump -p`: its whole dump into `dumpVar` and the DLLs
# it imports from, lower case, into `importsVar`. A failed objdump ends the
# script.
function(prncfg_read_pe_imports objdump file dumpVar importsVar)
  execute_process(COMMAND ${objdump} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${file} failed: ${status}")
  endif()
  # Imported DLLs: one "DLL Name:" line each.
  set(imports "")
  string(REGEX MATCHALL "DLL Name: [^\n]+" importLines "${dump}")
  foreach(line IN LISTS importLines)
    string(REGEX REPLACE "^DLL Name: ([^ \t\r]+).*$" "\\1" name "${line}")
    string(TOLOWER "${name}" name)
    list(APPEND imports "${name}")
  endforeach()
  set(${dumpVar} "${dump}" PARENT_SCOPE)
  set(${importsVar} "${imports}" PARENT_SCOPE)
endfunction()
