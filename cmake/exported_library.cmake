# A shared library that exports the names of its ELF version script and
# nothing else, on every platform:
#   prncfg_exported_library(TARGET NAME MAP "What the file is" [HEADERS...])
# On ELF the linker is given the script, and --no-undefined where no
# sanitizer runtime is left to the program. On Windows NAME.dll (not
# libNAME.dll; the MinGW import library stays libNAME.dll.a) exports the
# script's names plain, no underscore and no @n, through a NAME.def file
# written from it, so the names are listed in one place. The C++ runtime,
# libgcc and the thread library are linked in, so that hosts need only system
# DLLs; it carries a version resource; and the Windows package folder gets the
# DLL without its debugging information (which stays in the build tree's
# copy), both import libraries, the .def file and HEADERS.
function(prncfg_exported_library target name map description)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    if(NOT PRNCFG_SANITIZE AND NOT PRNCFG_TSAN)
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    return()
  endif()

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${map})
  file(STRINGS ${map} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*;[ \t]*$")
  set(exports "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]+([A-Za-z0-9_]+);.*$" "\\1" export "${line}")
    string(APPEND exports "    ${export}\n")
  endforeach()
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${name}.dll\nEXPORTS\n${exports}")
  target_sources(${target} PRIVATE ${def})
  set_target_properties(${target} PROPERTIES PREFIX "")
  prncfg_version_resource(${target} "${description}")
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
    "LINKER:--no-undefined")

  # NAME.lib, for MSVC's linker, is made from the .def file by llvm-dlltool:
  # it holds short import members as MSVC's own lib.exe writes them, which
  # link under /SAFESEH (set by many 32-bit MSVC projects, and lld-link's
  # default); the members GNU dlltool writes carry no safe-exception-handler
  # mark and are refused there.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(machine i386)
  else()
    set(machine i386:x86-64)
  endif()
  set(lib ${PRNCFG_PACKAGE_DIR}/${name}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${PRNCFG_LLVM_DLLTOOL} -m ${machine} -d ${def} -D ${name}.dll -l ${lib}
    DEPENDS ${def}
    COMMENT "Making the MSVC import library ${name}.lib"
    VERBATIM)
  add_custom_target(${target}_package ALL
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${PRNCFG_PACKAGE_DIR}/${name}.dll
            $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_LINKER_FILE:${target}> ${def} ${ARGN}
            ${PRNCFG_PACKAGE_DIR}
    DEPENDS ${target} ${lib}
    COMMENT "Adding ${name}.dll to ${PRNCFG_PACKAGE_DIR}"
    VERBATIM)
endfunction()
