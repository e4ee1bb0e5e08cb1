# Compares the committed bindings/tables.json with what the generator writes
# now (the bindings.tables test), or rewrites it (MODE=update, the
# prncfg_binding_tables target).
#   cmake -DGENERATOR=EXE -DTABLES=FILE [-DMODE=update] -P tables.cmake
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
if(MODE STREQUAL "update")
  file(WRITE ${TABLES} "${generated}")
  message(STATUS "Wrote ${TABLES}")
  return()
endif()
file(READ ${TABLES} committed)
if(NOT committed STREQUAL generated)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tables.generated.json "${generated}")
  message(FATAL_ERROR "${TABLES} differs from what the headers give now "
          "(${CMAKE_CURRENT_BINARY_DIR}/tables.generated.json); "
          "run: cmake --build BUILD --target prncfg_binding_tables")
endif()
message(STATUS "${TABLES} matches the headers")
