# Windows side of the prncfg target, included from src/: prncfg.dll with its
# MinGW import library, a .def file, a version resource and the runtime linked in.

# The .def file is written from the ELF version script, so the eight names are
# listed in one place. Windows exports them plain: no underscore, no @n.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/api/exports.map)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/api/exports.map prncfg_export_lines
  REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*;[ \t]*$")
set(prncfg_def_exports "")
foreach(line IN LISTS prncfg_export_lines)
  string(REGEX REPLACE "^[ \t]+([A-Za-z0-9_]+);.*$" "\\1" name "${line}")
  string(APPEND prncfg_def_exports "    ${name}\n")
endforeach()
set(PRNCFG_DEF_FILE ${CMAKE_CURRENT_BINARY_DIR}/prncfg.def)
file(CONFIGURE OUTPUT ${PRNCFG_DEF_FILE} CONTENT "LIBRARY prncfg.dll\nEXPORTS\n${prncfg_def_exports}")

target_sources(prncfg PRIVATE ${PRNCFG_DEF_FILE})
prncfg_version_resource(prncfg "${PROJECT_DESCRIPTION}")

# prncfg.dll rather than libprncfg.dll; the import library stays libprncfg.dll.a.
set_target_properties(prncfg PROPERTIES PREFIX "")
# Hosts get a DLL that needs only system DLLs: the C++ runtime, libgcc and the
# thread library are linked in.
target_link_options(prncfg PRIVATE -static -static-libgcc -static-libstdc++
  "LINKER:--no-undefined")

# The folder handed to Windows developers, in the build tree: the DLL, both
# import libraries, the .def file, the headers and a note on each file.
# prncfg.lib, for MSVC's linker, is made from the .def file by llvm-dlltool:
# it holds short import members as MSVC's own lib.exe writes them, which link
# under /SAFESEH (set by many 32-bit MSVC projects, and lld-link's default);
# the members GNU dlltool writes carry no safe-exception-handler mark and are
# refused there.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(PRNCFG_WINDOWS_ARCH i686)
  set(PRNCFG_WINDOWS_BITS 32)
  set(PRNCFG_WINDOWS_MSI_ARCH x86)
  set(PRNCFG_WINDOWS_INSTALL_DIR "C:\\Program Files (x86)\\prncfg   (C:\\Program Files\\prncfg on 32-bit Windows)")
  set(prncfg_dlltool_machine i386)
else()
  set(PRNCFG_WINDOWS_ARCH x86_64)
  set(PRNCFG_WINDOWS_BITS 64)
  set(PRNCFG_WINDOWS_MSI_ARCH x64)
  set(PRNCFG_WINDOWS_INSTALL_DIR "C:\\Program Files\\prncfg")
  set(prncfg_dlltool_machine i386:x86-64)
endif()
find_program(PRNCFG_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
if(NOT PRNCFG_LLVM_DLLTOOL)
  message(FATAL_ERROR "llvm-dlltool not found (Debian package llvm): it makes prncfg.lib")
endif()
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "CMAKE_STRIP is not set (the toolchain files set it)")
endif()
set(PRNCFG_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package CACHE INTERNAL "the Windows package folder")
# The .NET binding joins the folder when Mono's mcs is installed (bindings/dotnet).
find_program(PRNCFG_MCS mcs)
set(PRNCFG_DOTNET_README "")
if(PRNCFG_MCS)
  file(READ ${PROJECT_SOURCE_DIR}/bindings/dotnet/package_readme.txt PRNCFG_DOTNET_README)
  string(STRIP "${PRNCFG_DOTNET_README}" PRNCFG_DOTNET_README)
  string(APPEND PRNCFG_DOTNET_README "\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/package_readme.txt.in
  ${PRNCFG_PACKAGE_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
# The licence goes with the files it covers, in Windows' line ends.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PRNCFG_PACKAGE_DIR}/LICENSE.txt @ONLY
  NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${PRNCFG_PACKAGE_DIR}/prncfg.lib
  COMMAND ${PRNCFG_LLVM_DLLTOOL} -m ${prncfg_dlltool_machine} -d ${PRNCFG_DEF_FILE}
          -D prncfg.dll -l ${PRNCFG_PACKAGE_DIR}/prncfg.lib
  DEPENDS ${PRNCFG_DEF_FILE}
  COMMENT "Making the MSVC import library prncfg.lib"
  VERBATIM)
# The package's DLL is the built one without its debugging information, which
# stays in the build tree's copy.
add_custom_target(prncfg_package ALL
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${PRNCFG_PACKAGE_DIR}/prncfg.dll $<TARGET_FILE:prncfg>
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_LINKER_FILE:prncfg> ${PRNCFG_DEF_FILE}
          ${PRNCFG_PUBLIC_HEADERS} ${PRNCFG_PACKAGE_DIR}
  DEPENDS prncfg ${PRNCFG_PACKAGE_DIR}/prncfg.lib
  COMMENT "Laying out ${PRNCFG_PACKAGE_DIR}"
  VERBATIM)
