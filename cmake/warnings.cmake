# Compiler warnings for the tree's own targets. They are set per target, so
# that sources built from other projects (GoogleTest in a cross build) keep
# their own flags.
function(prncfg_add_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                             $<$<BOOL:${PRNCFG_WERROR}>:-Werror>)
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    # GoogleTest's own sources, built for the cross compilers.
    if(NOT subdirectory MATCHES "/googletest")
      prncfg_add_warnings(${subdirectory})
    endif()
  endforeach()
endfunction()
