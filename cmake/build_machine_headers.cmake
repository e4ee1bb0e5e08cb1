# nlohmann-json, CLI11 and Boost (Beast and Asio, for prncfg ui) are
# header-only. A cross build takes their headers from the build machine's
# Debian packages through a folder that holds only
# them: their packages' own targets name /usr/include, which would put the
# build machine's C library in front of the target's. Defining the targets
# first makes find_package() keep these.
set(buildMachineHeaders ${CMAKE_BINARY_DIR}/build-machine-headers)
file(MAKE_DIRECTORY ${buildMachineHeaders})
foreach(folder nlohmann CLI boost)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${buildMachineHeaders}/${folder} SYMBOLIC)
endforeach()
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 Boost::headers)
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${buildMachineHeaders})
  endif()
endforeach()
