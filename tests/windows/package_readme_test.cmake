# The Windows package folder explains itself: its README.txt names every file
# the folder holds (each at the start of a line, one in a sub-folder by its
# Windows path, models\virtual.json), and the licence ships in it.
#   cmake -DPACKAGE=DIR -P package_readme_test.cmake
file(READ ${PACKAGE}/README.txt readme)
if(NOT EXISTS ${PACKAGE}/LICENSE.txt)
  message(FATAL_ERROR "${PACKAGE} holds no LICENSE.txt")
endif()
file(GLOB_RECURSE files RELATIVE ${PACKAGE} ${PACKAGE}/*)
set(missing)
foreach(name IN LISTS files)
  if(name STREQUAL "README.txt")
    continue()
  endif()
  string(REPLACE "/" "\\" name "${name}")
  string(REGEX REPLACE "([.+\\])" "\\\\\\1" pattern "${name}")
  if(NOT readme MATCHES "(^|\n)${pattern}[ \r\n]")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "README.txt does not list: ${missing}")
endif()
message(STATUS "README.txt lists every file of ${PACKAGE}")
