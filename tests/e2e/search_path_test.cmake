# The library search paths (RUNPATH, RPATH) of the built programs and
# libraries, read with readelf -d: every entry names a folder. An empty
# entry, or ".", searches the folder the program is started from, where
# anyone may have put a library of the same name.
#   cmake -DREADELF=<readelf> -DFILES="<file>;<file>..." -P search_path_test.cmake
cmake_minimum_required(VERSION 3.20)
foreach(variable READELF FILES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()
set(failed FALSE)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${READELF} -d ${file} failed")
    set(failed TRUE)
    continue()
  endif()
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" lines "${dynamic}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" path "${line}")
    # Each entry between colons, the empty ones kept.
    string(REPLACE ":" ";" entries "x${path}x")
    string(REGEX REPLACE "^x" "" entries "${entries}")
    string(REGEX REPLACE "x$" "" entries "${entries}")
    foreach(entry IN LISTS entries)
      if(entry STREQUAL "" OR entry STREQUAL ".")
        message(SEND_ERROR "${file}: the search path '${path}' has an entry '${entry}', which "
                           "searches the current folder")
        set(failed TRUE)
      endif()
    endforeach()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "a search path searches the current folder")
endif()
