# The Windows package folder, in the build tree: what is handed to Windows
# developers. Each exported DLL adds its files to it
# (cmake/exported_library.cmake); this file adds the note on each file and the
# licence, and finds the tools the DLLs need for it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(PRNCFG_WINDOWS_ARCH i686)
  set(PRNCFG_WINDOWS_BITS 32)
  set(PRNCFG_WINDOWS_MSI_ARCH x86)
  set(PRNCFG_WINDOWS_INSTALL_DIR "C:\\Program Files (x86)\\prncfg   (C:\\Program Files\\prncfg on 32-bit Windows)")
else()
  set(PRNCFG_WINDOWS_ARCH x86_64)
  set(PRNCFG_WINDOWS_BITS 64)
  set(PRNCFG_WINDOWS_MSI_ARCH x64)
  set(PRNCFG_WINDOWS_INSTALL_DIR "C:\\Program Files\\prncfg")
endif()
find_program(PRNCFG_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
if(NOT PRNCFG_LLVM_DLLTOOL)
  message(FATAL_ERROR "llvm-dlltool not found (Debian package llvm): it makes the MSVC import libraries")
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
# The Java binding's dist jar joins the folder in scripts/package-windows,
# which needs a JDK (packaging/java/dist-jar).
find_program(PRNCFG_JAVAC javac)
set(PRNCFG_JAVA_README "")
if(PRNCFG_JAVAC)
  file(READ ${PROJECT_SOURCE_DIR}/bindings/java/package_readme.txt PRNCFG_JAVA_README)
  string(CONFIGURE "${PRNCFG_JAVA_README}" PRNCFG_JAVA_README @ONLY)
  string(STRIP "${PRNCFG_JAVA_README}" PRNCFG_JAVA_README)
  string(APPEND PRNCFG_JAVA_README "\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/package_readme.txt.in
  ${PRNCFG_PACKAGE_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
# The licence goes with the files it covers, in Windows' line ends.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PRNCFG_PACKAGE_DIR}/LICENSE.txt @ONLY
  NEWLINE_STYLE CRLF)
