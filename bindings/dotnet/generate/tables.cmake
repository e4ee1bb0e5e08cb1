# Compares the committed NativeTables.cs with what the generator writes now
# (the dotnet.tables test), or rewrites it (MODE=update, the
# prncfg_dotnet_tables target).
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
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/NativeTables.generated.cs "${generated}")
  message(FATAL_ERROR "${TABLES} differs from what the headers give now "
          "(${CMAKE_CURRENT_BINARY_DIR}/NativeTables.generated.cs); "
          "run: cmake --build BUILD --target prncfg_dotnet_tables")
endif()
message(STATUS "${TABLES} matches the headers")
