#!/usr/bin/env bash
# The include check passes on the tree and refuses an include that points up
# a layer or out of its tree, in scratch copies of the layer folders of src/
# and host/.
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
  printf '%s\n' "$text" >"$scratch/$file"
  if "$check" "$scratch" >/dev/null; then
    echo "not refused: $file with $text"
    exit 1
  fi
  rm "$scratch/$file"
}
expect_refused src/commands/up.cpp '#include "engine/base_engine.h"'
expect_refused src/platform/up.h '#include "commands/keyed_builder.h"'
expect_refused src/engine/up.cpp '  #  include "api/anything.h"'
expect_refused src/engine/out.cpp '#include "../../host/cli/output.h"'
expect_refused src/engine/flat.cpp '#include "base_engine.h"'

mkdir -p "$scratch/host/cli" "$scratch/host/ports/posix" "$scratch/host/sim" "$scratch/host/files" \
  "$scratch/host/usage"
printf '#include "ports/connection.h"\n#include "files/file_safety.h"\n' >"$scratch/host/cli/ok.cpp"
printf '#include "sim/sim_options.h"\n#include "ports/posix/fd_stream.h"\n' >"$scratch/host/ports/posix/ok.cpp"
printf '#include "sim/virtual_printer.h"\n#include <vector>\n' >"$scratch/host/sim/virtual_printer.cpp"
"$check" "$scratch" >/dev/null
expect_refused host/sim/up.cpp '#include "ports/uri.h"'
expect_refused host/usage/up.cpp '#include "sim/sim_options.h"'
expect_refused host/files/up.h '#include "sim/persistent_printer.h"'
expect_refused host/ports/posix/up.cpp '#include "cli/output/output.h"'
expect_refused host/ports/flat.cpp '#include "connection.h"'
expect_refused host/cli/out.cpp '#include "../../src/engine/base_engine.h"'
expect_refused host/sim/lib.cpp '#include "api/exports.h"'

printf '#include <unistd.h>\n' >>"$scratch/host/sim/virtual_printer.cpp"
if "$check" "$scratch" >/dev/null; then
  echo "not refused: an OS header in the virtual printer"
  exit 1
fi
echo "include check: passes the tree, refuses upward, unqualified and outside includes in src/ and host/ and an OS header in the virtual printer"
