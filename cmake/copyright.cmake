# The copyright line of LICENSE, "Copyright (c) YEAR HOLDER", read once for
# every binary that carries it: PRNCFG_COPYRIGHT is the whole line,
# PRNCFG_COPYRIGHT_HOLDER the holder.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE prncfg_copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT prncfg_copyright_line MATCHES "^Copyright \\([cC]\\) [0-9, -]+ (.+)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER'")
endif()
set(PRNCFG_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
set(PRNCFG_COPYRIGHT "${prncfg_copyright_line}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)
