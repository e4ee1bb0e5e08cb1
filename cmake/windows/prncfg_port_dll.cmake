# Windows side of the prncfg_port target, included from host/port_library/:
# prncfg-port.dll with its MinGW import library, a .def file written from the
# ELF version script, the runtime linked in, and its files in the package
# folder beside prncfg.dll's.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PRNCFG_PORT_EXPORT_MAP})
file(STRINGS ${PRNCFG_PORT_EXPORT_MAP} port_export_lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*;[ \t]*$")
set(port_def_exports "")
foreach(line IN LISTS port_export_lines)
  string(REGEX REPLACE "^[ \t]+([A-Za-z0-9_]+);.*$" "\\1" name "${line}")
  string(APPEND port_def_exports "    ${name}\n")
endforeach()
set(PRNCFG_PORT_DEF_FILE ${CMAKE_CURRENT_BINARY_DIR}/prncfg-port.def)
file(CONFIGURE OUTPUT ${PRNCFG_PORT_DEF_FILE}
  CONTENT "LIBRARY prncfg-port.dll\nEXPORTS\n${port_def_exports}")
target_sources(prncfg_port PRIVATE ${PRNCFG_PORT_DEF_FILE})

# prncfg-port.dll; the import library stays libprncfg-port.dll.a.
set_target_properties(prncfg_port PROPERTIES PREFIX "")
target_link_options(prncfg_port PRIVATE -static -static-libgcc -static-libstdc++
  "LINKER:--no-undefined")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(port_dlltool_machine i386)
else()
  set(port_dlltool_machine i386:x86-64)
endif()
add_custom_command(OUTPUT ${PRNCFG_PACKAGE_DIR}/prncfg-port.lib
  COMMAND ${PRNCFG_LLVM_DLLTOOL} -m ${port_dlltool_machine} -d ${PRNCFG_PORT_DEF_FILE}
          -D prncfg-port.dll -l ${PRNCFG_PACKAGE_DIR}/prncfg-port.lib
  DEPENDS ${PRNCFG_PORT_DEF_FILE}
  COMMENT "Making the MSVC import library prncfg-port.lib"
  VERBATIM)
add_custom_target(prncfg_port_package ALL
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${PRNCFG_PACKAGE_DIR}/prncfg-port.dll
          $<TARGET_FILE:prncfg_port>
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_LINKER_FILE:prncfg_port>
          ${PRNCFG_PORT_DEF_FILE} ${PROJECT_SOURCE_DIR}/include/prncfg_port.h ${PRNCFG_PACKAGE_DIR}
  DEPENDS prncfg_port ${PRNCFG_PACKAGE_DIR}/prncfg-port.lib
  COMMENT "Adding prncfg-port.dll to ${PRNCFG_PACKAGE_DIR}"
  VERBATIM)
