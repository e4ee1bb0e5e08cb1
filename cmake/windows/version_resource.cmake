# Every Windows binary carries a version resource: the project's version as
# file and product version, the product name, a description of the file, the
# copyright of LICENSE and the file's own name. A new .exe or .dll gets it with
#   prncfg_version_resource(TARGET "What the file is")
# The installer compares these versions when it replaces files, and Explorer
# shows them in the file's properties.

# The copyright comes from cmake/copyright.cmake.
function(prncfg_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(prncfg_rc_file_type VFT_APP)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(prncfg_rc_file_type VFT_DLL)
  else()
    message(FATAL_ERROR "prncfg_version_resource: ${target} is neither a program nor a DLL")
  endif()
  set(prncfg_rc_target ${target})
  set(prncfg_rc_description "${description}")
  # Two steps: configure_file puts in the version and the words, then
  # file(GENERATE) the file name, which is known only once the target's
  # properties (OUTPUT_NAME, PREFIX) are final.
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version_resource.rc.in ${rc}.in @ONLY)
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  set_source_files_properties(${rc} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${rc})
  # tests/windows checks each of them, as built and as packaged.
  set_property(GLOBAL APPEND PROPERTY PRNCFG_VERSIONED_TARGETS ${target})
endfunction()
