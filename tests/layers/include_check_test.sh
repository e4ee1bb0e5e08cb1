#!/usr/bin/env bash
# The include check passes on the tree and refuses an include that points up
# a layer or out of src/, in a scratch copy of the layer folders.
set -euo pipefail
check="$1/scripts/check-includes"
"$check" "$1"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/api" "$scratch/src/engine" "$scratch/src/commands" "$scratch/src/platform"
printf '#include "engine/a.h"\n#include "platform/b.h"\n#include <prncfg.h>\n' >"$scratch/src/api/ok.cpp"
"$check" "$scratch" >/dev/null

expect_refused() {
  local file=$1 text=$2
  printf '%s\n' "$text" >"$scratch/src/$file"
  if "$check" "$scratch" >/dev/null; then
    echo "not refused: $file with $text"
    exit 1
  fi
  rm "$scratch/src/$file"
}
expect_refused commands/up.cpp '#include "engine/base_engine.h"'
expect_refused platform/up.h '#include "commands/keyed_builder.h"'
expect_refused engine/up.cpp '  #  include "api/anything.h"'
expect_refused engine/out.cpp '#include "../../host/cli/output.h"'
expect_refused engine/flat.cpp '#include "base_engine.h"'
mkdir -p "$scratch/host/sim"
printf '#include "virtual_printer.h"\n#include <vector>\n' >"$scratch/host/sim/virtual_printer.cpp"
"$check" "$scratch" >/dev/null
printf '#include <unistd.h>\n' >>"$scratch/host/sim/virtual_printer.cpp"
if "$check" "$scratch" >/dev/null; then
  echo "not refused: an OS header in the virtual printer"
  exit 1
fi
echo "include check: passes the tree, refuses upward and outside includes and an OS header in the virtual printer"
