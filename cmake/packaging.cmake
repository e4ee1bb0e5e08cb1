# Debian packages made by CPack from the install rules and their components:
# libprncfg0 (the shared library), libprncfg-port0 (the ports by URI),
# libprncfg-dev (what a host is built with) and prncfg (the utility and the
# virtual printer). scripts/package runs it.

set(PRNCFG_MAINTAINER "prncfg developers <dev@prncfg.invalid>")

# The copyright file of each package: machine-readable, with the licence text
# of LICENSE, so that the licence is written once.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(PRNCFG_COPYRIGHT "${CMAKE_MATCH_1}")
set(licenceText "${CMAKE_MATCH_2}")
# Continuation lines of a control field start with a space; an empty line is " .".
string(REPLACE "\n\n" "\n.\n" licenceText "${licenceText}")
string(REPLACE "\n" "\n " PRNCFG_LICENSE_TEXT " ${licenceText}")
set(debianDir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${debianDir}/copyright @ONLY)

# Debian wants the changelog gzipped without a name or time stamp inside.
find_program(PRNCFG_GZIP gzip)
if(PRNCFG_GZIP)
  add_custom_command(
    OUTPUT ${debianDir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
            ${debianDir}/changelog
    COMMAND ${PRNCFG_GZIP} -9 -n -f ${debianDir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    VERBATIM)
  add_custom_target(prncfg_debian_changelog ALL DEPENDS ${debianDir}/changelog.gz)
endif()

# Each package's copyright and changelog, only for the packages: a plain
# `cmake --install` gets LICENSE instead.
set(packages libprncfg0 libprncfg-dev prncfg)
if(TARGET prncfg_port)
  list(INSERT packages 1 libprncfg-port0)
endif()
# The Python package, where bindings/python installs it.
if(NOT WIN32 AND TARGET prncfg_port)
  list(APPEND packages python3-prncfg)
endif()
# The Java binding's jar, where bindings/java builds it.
if(TARGET prncfg_java)
  list(APPEND packages libprncfg-java)
endif()
foreach(package IN LISTS packages)
  install(FILES ${debianDir}/copyright ${debianDir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${package} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

# Bash completion: a target that writes the script sets the global property
# PRNCFG_BASH_COMPLETION to its path, and the prncfg package carries it.
get_property(bashCompletion GLOBAL PROPERTY PRNCFG_BASH_COMPLETION)
if(bashCompletion)
  install(FILES ${bashCompletion} RENAME prncfg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          COMPONENT prncfg)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prncfg)
set(CPACK_PACKAGE_VENDOR "prncfg developers")
set(CPACK_PACKAGE_CONTACT "${PRNCFG_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Only these: whatever else the tree installs is not packaged.
set(CPACK_COMPONENTS_ALL ${packages})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE prncfg)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRNCFG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on the system's libraries come from dpkg-shlibdeps. It finds our
# own library in the build tree, where it has no shlibs entry, so the packages
# name libprncfg0 themselves below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(libraryDir prncfg LIBRARY_OUTPUT_DIRECTORY)
if(NOT libraryDir)
  get_target_property(libraryDir prncfg BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${libraryDir})
if(TARGET prncfg_port)
  get_target_property(portLibraryDir prncfg_port BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${portLibraryDir})
endif()
# Hosts built against this version run with it or any later one of the same
# soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# Each package's summary is the first line of its own description; the
# project's summary would be put in front of every one.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(libraryText [=[
libprncfg reads and changes the non-volatile configuration of a thermal
receipt printer: its numbered memory switches of eight bits each and a
record of sixteen on/off printer options. The host program owns the
connection to the printer and hands the library its port functions; the
library builds every command, parses every reply and reports progress.]=])

set(CPACK_DEBIAN_LIBPRNCFG0_PACKAGE_NAME libprncfg0)
set(CPACK_DEBIAN_LIBPRNCFG0_PACKAGE_SECTION libs)
# The loader's cache is updated by the ldconfig trigger; the symbols file
# lists the exports and the version that brought each.
set(CPACK_DEBIAN_LIBPRNCFG0_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/libprncfg0/triggers
    ${PROJECT_SOURCE_DIR}/packaging/debian/libprncfg0/symbols)
set(CPACK_DEBIAN_LIBPRNCFG0_DESCRIPTION "thermal receipt printer configuration library
${libraryText}

This package holds the shared library.")

set(CPACK_DEBIAN_LIBPRNCFG-PORT0_PACKAGE_NAME libprncfg-port0)
set(CPACK_DEBIAN_LIBPRNCFG-PORT0_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBPRNCFG-PORT0_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/libprncfg-port0/triggers
    ${PROJECT_SOURCE_DIR}/packaging/debian/libprncfg-port0/symbols)
set(CPACK_DEBIAN_LIBPRNCFG-PORT0_DESCRIPTION "printer ports by URI for libprncfg
${libraryText}

libprncfg-port opens a printer's serial port, USB printer-class device,
raw TCP port or the built-in virtual printer by URI and hands libprncfg a
ready port record with the read timing a printer needs; it also lists the
machine's printer ports. This package holds the shared library.")

set(CPACK_DEBIAN_LIBPRNCFG-DEV_PACKAGE_NAME libprncfg-dev)
set(CPACK_DEBIAN_LIBPRNCFG-DEV_PACKAGE_SECTION libdevel)
# libjs-jquery: the script of the API reference's pages (docs/CMakeLists.txt).
set(CPACK_DEBIAN_LIBPRNCFG-DEV_PACKAGE_DEPENDS "libprncfg0 (= ${PROJECT_VERSION}), libjs-jquery")
if(TARGET prncfg_port)
  string(APPEND CPACK_DEBIAN_LIBPRNCFG-DEV_PACKAGE_DEPENDS ", libprncfg-port0 (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_LIBPRNCFG-DEV_DESCRIPTION
    "thermal receipt printer configuration library - development files
${libraryText}

This package holds the C headers, the pkg-config files, the CMake package,
the manual page libprncfg(3) and the HTML reference of the C interface.")

set(CPACK_DEBIAN_PRNCFG_PACKAGE_NAME prncfg)
set(CPACK_DEBIAN_PRNCFG_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PRNCFG_PACKAGE_DEPENDS "libprncfg0 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PRNCFG_DESCRIPTION [=[
read and change the memory switches of thermal receipt printers
prncfg reads, writes, backs up, restores and compares the memory switches
and printer-setting options of a thermal receipt printer on a serial port,
a USB printer-class device or a raw TCP printer port, through libprncfg.

prncfg-sim is a virtual printer served over TCP or a pseudo-terminal, for
testing a host program without a printer.]=])

# The same modules serve every Python 3 and every architecture; the libraries
# they load come from the two library packages.
set(CPACK_DEBIAN_PYTHON3-PRNCFG_PACKAGE_NAME python3-prncfg)
set(CPACK_DEBIAN_PYTHON3-PRNCFG_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON3-PRNCFG_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON3-PRNCFG_PACKAGE_DEPENDS
    "python3:any, libprncfg0 (>= ${PROJECT_VERSION}), libprncfg-port0 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON3-PRNCFG_DESCRIPTION [=[
Python interface to libprncfg, thermal receipt printer configuration
The Python package prncfg reads and changes the memory switches and the
printer-setting options of a thermal receipt printer through libprncfg, and
opens its serial port, USB printer-class device or raw TCP port by URI
through libprncfg-port. It also works over a connection the program owns,
such as a pyserial Serial or a socket.]=])

# One jar for every JVM and architecture, without native code: the libraries
# come from their own packages, JNA from Debian's (Debian's Java policy).
set(CPACK_DEBIAN_LIBPRNCFG-JAVA_PACKAGE_NAME libprncfg-java)
set(CPACK_DEBIAN_LIBPRNCFG-JAVA_PACKAGE_SECTION java)
set(CPACK_DEBIAN_LIBPRNCFG-JAVA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_LIBPRNCFG-JAVA_PACKAGE_DEPENDS
    "libjna-java, libprncfg0 (>= ${PROJECT_VERSION}), libprncfg-port0 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBPRNCFG-JAVA_DESCRIPTION [=[
Java interface to libprncfg, thermal receipt printer configuration
The package org.prncfg reads and changes the memory switches and the
printer-setting options of a thermal receipt printer through libprncfg,
and opens its serial port, USB printer-class device or raw TCP port by
URI through libprncfg-port, by way of JNA. It also works over a connection
the program owns, such as a socket, through its PrinterPort interface.]=])

include(CPack)
