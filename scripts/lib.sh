# Sourced by the scripts beside it, for what they share: the checkout as the
# working folder, the Debian packages a script needs, the number of jobs, the
# Windows architectures a script is given, and the project's version and
# publisher. Nothing here runs by being sourced but the change of folder.
#   . "$(dirname "$0")/lib.sh"

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Every build, test run and fuzz batch: JOBS, else CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL, else the machine's cores.
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}

# prncfg_needs GROUP...: installs the groups of scripts/install-deps that the
# script needs, when any package of them is missing.
prncfg_needs() {
  scripts/install-deps "$@"
}

# prncfg_windows_archs [ARCH...]: sets `archs` to the Windows architectures
# named, both (i686 and x86_64) when none is; an unknown one ends the script
# with status 2 before anything is built.
prncfg_windows_archs() {
  archs=("$@")
  [ ${#archs[@]} -eq 0 ] && archs=(i686 x86_64)
  local arch
  for arch in "${archs[@]}"; do
    case $arch in
      i686 | x86_64) ;;
      *)
        echo "$0: unknown architecture '$arch' (i686 or x86_64)" >&2
        exit 2
        ;;
    esac
  done
}

# prncfg_version: the project's version, from project() in CMakeLists.txt.
# prncfg_copyright: LICENSE's line "Copyright (c) YEAR HOLDER".
# prncfg_publisher: its holder, the publisher of the Windows packages and of
# the binaries' version resources (cmake/copyright.cmake reads the same line).
# Each ends the script when the file lacks what it reads.
prncfg_version() {
  local version
  version=$(sed -n 's/^project(prncfg VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
  if [ -z "$version" ]; then
    echo "$0: no version in CMakeLists.txt" >&2
    exit 1
  fi
  echo "$version"
}
prncfg_copyright() {
  local line
  line=$(grep -m 1 '^Copyright ([cC]) [0-9, -]* ' LICENSE || true)
  if [ -z "$line" ]; then
    echo "$0: no line 'Copyright (c) YEAR HOLDER' in LICENSE" >&2
    exit 1
  fi
  echo "$line"
}
prncfg_publisher() {
  local line
  line=$(prncfg_copyright) || exit 1
  sed 's/^Copyright ([cC]) [0-9, -]* \(.*\)$/\1/' <<<"$line"
}
