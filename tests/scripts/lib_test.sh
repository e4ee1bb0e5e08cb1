#!/usr/bin/env bash
# The scripts' shared helpers (scripts/lib.sh): the Windows architectures a
# script takes, the jobs it runs, and the version and publisher it reads,
# which must be those CMake reads for the binaries.
#   lib_test.sh ROOT PROJECT_VERSION COPYRIGHT_HOLDER
set -euo pipefail
root=$1 cmakeVersion=$2 cmakeHolder=$3
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# Each case in a shell of its own, as a script that sources the helpers.
run() {
  bash -c 'set -euo pipefail; . "$0"; '"$1" "$2/scripts/lib.sh"
}

# The architectures: both by default, the one named, and an unknown one
# refused with status 2 and its name before the script goes on.
for row in '|i686 x86_64' 'x86_64|x86_64' 'i686 x86_64|i686 x86_64'; do
  given=${row%%|*} want=${row#*|}
  got=$(run "prncfg_windows_archs $given; echo \"\${archs[*]}\"" "$root")
  [ "$got" = "$want" ] || fail "archs '$given' gave '$got', not '$want'"
done
for given in 'arm64' 'x86_64 x64'; do
  set +e
  out=$(run "prncfg_windows_archs $given; echo went on" "$root" 2>&1)
  status=$?
  set -e
  [ "$status" -eq 2 ] && [[ "$out" == *"unknown architecture"* ]] && [[ "$out" != *"went on"* ]] ||
    fail "archs '$given' was not refused (status $status: $out)"
done

# The jobs: JOBS first, then CMake's own variable, then the cores.
[ "$(JOBS=3 CMAKE_BUILD_PARALLEL_LEVEL=5 run 'echo $jobs' "$root")" = 3 ] || fail "JOBS is not taken first"
[ "$(env -u JOBS CMAKE_BUILD_PARALLEL_LEVEL=5 bash -c 'set -eu; . "$0"; echo $jobs' "$root/scripts/lib.sh")" = 5 ] ||
  fail "CMAKE_BUILD_PARALLEL_LEVEL is not taken without JOBS"
[ "$(env -u JOBS -u CMAKE_BUILD_PARALLEL_LEVEL bash -c 'set -eu; . "$0"; echo $jobs' "$root/scripts/lib.sh")" = "$(nproc)" ] ||
  fail "the cores are not the default"

# The version and the publisher are those CMake gives the binaries.
[ "$(run prncfg_version "$root")" = "$cmakeVersion" ] || fail "version is not CMake's $cmakeVersion"
[ "$(run prncfg_publisher "$root")" = "$cmakeHolder" ] || fail "publisher is not CMake's $cmakeHolder"

# A checkout without them ends the script rather than packaging nothing.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/scripts"
cp "$root/scripts/lib.sh" "$scratch/scripts/"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(prncfg LANGUAGES CXX)\n' >"$scratch/CMakeLists.txt"
printf 'MIT License\n\nCopyright holders: see AUTHORS\n' >"$scratch/LICENSE"
for helper in prncfg_version prncfg_publisher prncfg_copyright; do
  if out=$(run "x=\$($helper); echo went on" "$scratch" 2>&1); then
    fail "$helper went on without what it reads: $out"
  fi
done

[ "$failures" -eq 0 ] && echo "scripts/lib.sh: architectures, jobs, version and publisher as the scripts need them"
exit $((failures > 0))
