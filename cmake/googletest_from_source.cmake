# GoogleTest and GoogleMock built with the project's own compiler from the
# Debian sources, for cross builds, where no prebuilt copy for the target exists.
set(PRNCFG_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build")
if(NOT EXISTS ${PRNCFG_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${PRNCFG_GOOGLETEST_SOURCE_DIR} "
                      "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest uses the target's own threads" FORCE)
# SYSTEM: GoogleTest's own code is compiled, and its headers included, without our warnings.
add_subdirectory(${PRNCFG_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
# The sources define the GTest:: names that find_package(GTest) gives.
foreach(library gtest gtest_main gmock gmock_main)
  set_target_properties(${library} PROPERTIES COMPILE_OPTIONS "")
endforeach()
# Test programs list their cases when CTest starts rather than after linking,
# so that building needs no emulator.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
