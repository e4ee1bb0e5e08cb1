#!/usr/bin/env bash
# The include check passes on the tree and refuses an include that points up
# a layer or out of its tree, inside host/cli as between the layers, and a
# CMake target that links one of a higher layer, in scratch copies of the
# layer folders of src/ and host/.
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

mkdir -p "$scratch/host/app" "$scratch/host/ui" "$scratch/host/cli/commands" "$scratch/host/cli/files" \
  "$scratch/host/cli/printer" "$scratch/host/cli/output" "$scratch/host/ports/linux" \
  "$scratch/host/sim" "$scratch/host/files" "$scratch/host/usage"
printf '#include "ui/ui_command.h"\n#include "cli/commands/command.h"\n' >"$scratch/host/app/ok.cpp"
printf '#include "cli/commands/commands.h"\n#include "cli/output/output.h"\n' >"$scratch/host/ui/ok.cpp"
printf '#include "ports/connection.h"\n#include "files/file_safety.h"\n#include "cli/files/b.h"\n#include "cli/output/o.h"\n' \
  >"$scratch/host/cli/commands/ok.cpp"
printf '#include "cli/printer/switch_text.h"\n#include "cli/output/failure.h"\n' >"$scratch/host/cli/files/ok.cpp"
printf '#include "sim/sim_options.h"\n#include "ports/linux/fd_stream.h"\n' >"$scratch/host/ports/linux/ok.cpp"
printf '#include "sim/virtual_printer.h"\n#include <vector>\n' >"$scratch/host/sim/virtual_printer.cpp"
"$check" "$scratch" >/dev/null
expect_refused host/sim/up.cpp '#include "ports/uri.h"'
expect_refused host/usage/up.cpp '#include "sim/sim_options.h"'
expect_refused host/files/up.h '#include "sim/persistent_printer.h"'
expect_refused host/ports/linux/up.cpp '#include "cli/output/output.h"'
expect_refused host/ports/flat.cpp '#include "connection.h"'
expect_refused host/cli/commands/out.cpp '#include "../../src/engine/base_engine.h"'
expect_refused host/ui/up.cpp '#include "app/command_table.h"'
expect_refused host/cli/commands/up.cpp '#include "ui/ui_command.h"'
expect_refused host/cli/printer/up.h '#include "cli/commands/command.h"'
expect_refused host/cli/printer/up.cpp '#include "cli/files/backup_file.h"'
expect_refused host/cli/output/up.cpp '#include "cli/printer/switch_text.h"'
expect_refused host/cli/files/flat.cpp '#include "cli/failure.h"'
expect_refused host/cli/flat.cpp '#include "cli/output/output.h"'
expect_refused host/sim/lib.cpp '#include "api/exports.h"'

# What CMake links: a target of one folder of host/ links only targets of its
# own layer or below, over every line a call spans and through a generator
# expression.
printf 'add_library(prncfg_base INTERFACE)\n' >"$scratch/host/CMakeLists.txt"
printf 'add_library(prncfg_ui STATIC a.cpp)\ntarget_link_libraries(prncfg_ui PUBLIC prncfg_cli_commands)\n' \
  >"$scratch/host/ui/CMakeLists.txt"
printf 'add_library(prncfg_table STATIC t.cpp)\ntarget_link_libraries(prncfg_table PUBLIC prncfg_ui)\n' \
  >"$scratch/host/app/CMakeLists.txt"
printf 'add_library(prncfg_ports STATIC p.cpp)\ntarget_link_libraries(prncfg_ports PUBLIC prncfg_base)\n' \
  >"$scratch/host/ports/CMakeLists.txt"
printf 'add_library(prncfg_cli_commands STATIC c.cpp)\n' >"$scratch/host/cli/CMakeLists.txt"
"$check" "$scratch" >/dev/null
expect_link_refused() {
  local folder=$1 text=$2 saved
  saved=$(cat "$scratch/host/$folder/CMakeLists.txt")
  printf '%s\n' "$text" >>"$scratch/host/$folder/CMakeLists.txt"
  if "$check" "$scratch" >/dev/null; then
    echo "not refused: host/$folder/CMakeLists.txt with $text"
    exit 1
  fi
  printf '%s\n' "$saved" >"$scratch/host/$folder/CMakeLists.txt"
}
expect_link_refused cli 'target_link_libraries(prncfg_cli_commands PRIVATE prncfg_ui)'
expect_link_refused cli 'target_link_libraries(prncfg_cli_commands PUBLIC
  prncfg_ports
  prncfg_table) # the program'
expect_link_refused ports 'target_link_libraries(prncfg_ports PRIVATE $<BUILD_INTERFACE:prncfg_cli_commands>)'
expect_link_refused ui 'target_link_libraries(prncfg_ui PRIVATE prncfg_table)'
"$check" "$scratch" >/dev/null

printf '#include <unistd.h>\n' >>"$scratch/host/sim/virtual_printer.cpp"
if "$check" "$scratch" >/dev/null; then
  echo "not refused: an OS header in the virtual printer"
  exit 1
fi
echo "include check: passes the tree, refuses upward, unqualified and outside includes in src/, host/ and host/cli, a link to a higher layer, and an OS header in the virtual printer"
