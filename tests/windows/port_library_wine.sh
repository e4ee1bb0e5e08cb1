#!/usr/bin/env bash
# libprncfg-port and `prncfg ports` under Wine, against the Linux prncfg-sim:
# the plain C host (tests/packaging/port_host.c, linked through the MinGW
# import library) writes and reads back a switch over TCP and through sim:;
# a COM port the system lists (a SERIALCOMM entry, as Windows' serial driver
# makes one, for a dosdevices link to a prncfg-sim pty) is printed by
# `prncfg.exe ports` and opens by the URI it prints; and prncfg-sim.exe under
# Wine serves TCP to the Linux prncfg and to the C host under Wine.
#   tests/windows/port_library_wine.sh ARCH [LINUX_BUILD]
# Needs the Wine prefix of scripts/wine-env; LINUX_BUILD (default build/)
# holds prncfg-sim, build-windows-ARCH/ the Windows programs.
set -euo pipefail
cd "$(dirname "$0")/../.."
arch=$1
linux=${2:-build}
bin=build-windows-$arch/bin
sim=$linux/host/sim/prncfg-sim
wine=$WINE64
[ "$arch" = i686 ] && wine=$WINE32
for file in "$sim" "$bin/port_host.exe" "$bin/prncfg.exe" "$bin/prncfg-port.dll"; do
  [ -f "$file" ] || { echo "FAIL: $file is not built" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -f "$WINEPREFIX/dosdevices/com17"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check WHAT ACTUAL EXPECTED_REGEX (one line of ACTUAL matches)
  if grep -Eq -- "$3" <<<"$2"; then echo "ok: $1"; else echo "FAIL: $1: [$2]"; failures=$((failures + 1)); fi
}
# start_sim NAME ARGS...: prncfg-sim in the background; its URI in sim_uri.
start_sim() {
  local name=$1
  shift
  "$sim" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  sim_uri=""
  for _ in $(seq 100); do
    sim_uri=$(sed -n 's/^listening //p' "$work/$name.out" 2>/dev/null || true)
    [ -n "$sim_uri" ] && return
    sleep 0.05
  done
  echo "FAIL: prncfg-sim $* did not start: $(cat "$work/$name.err")" >&2
  exit 1
}

start_sim tcp --tcp 0
status=0
output=$(cd "$bin" && "$wine" ./port_host.exe "$sim_uri" "sim:" 2>&1) || status=$?
output=$(sed 's/\r$//; s/^tcp:127\.0\.0\.1:[0-9]*:/tcp:/; s/^ports listed: [0-9]*$/ports listed/' <<<"$output")
expected="tcp: switch 3 00000000 -> 10110010
sim:: switch 3 00000000 -> 01001101
bogus: refused (-2002)
ports listed"
if [ "$output $status" = "$expected 0" ]; then
  echo "ok: $arch: the C host opens tcp: and sim: through prncfg-port.dll"
else
  echo "FAIL: $arch: the C host through prncfg-port.dll: [$output] status $status"
  failures=$((failures + 1))
fi

start_sim pty --pty
ln -sf "${sim_uri#serial:}" "$WINEPREFIX/dosdevices/com17"
"$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\prncfgTest17' /t REG_SZ /d COM17 /f \
  >/dev/null 2>&1
listed=$(cd "$bin" && "$wine" ./prncfg.exe ports 2>&1 | tr -d '\r')
check "$arch: prncfg.exe ports lists the system's COM17" "$listed" \
  '^serial:COM17 +Serial port \(\\Device\\prncfgTest17\)$'
read=$(cd "$bin" && "$wine" ./prncfg.exe --port serial:COM17 read 5 2>&1 | tr -d '\r')
check "$arch: the listed URI opens and reads" "$read" '^ +5 +00000000 +00$'
json=$(cd "$bin" && "$wine" ./prncfg.exe --json ports 2>&1 | tr -d '\r')
check "$arch: prncfg.exe --json ports" "$json" '"uri": "serial:COM17"'
# prncfg-sim.exe under Wine, its line server over Winsock.
"$wine" "$bin/prncfg-sim.exe" --tcp 0 >"$work/simexe.out" 2>"$work/simexe.err" &
pids+=($!)
exe_uri=""
for _ in $(seq 200); do
  exe_uri=$( (sed -n 's/^listening //p' "$work/simexe.out" 2>/dev/null || true) | tr -d '\r')
  [ -n "$exe_uri" ] && break
  sleep 0.05
done
check "$arch: prncfg-sim.exe announces its TCP port" "$exe_uri" '^tcp:127\.0\.0\.1:[0-9]+$'
if [ -n "$exe_uri" ]; then
  "$linux/host/cli/prncfg" --quiet --port "$exe_uri" set 7.2=1 || true
  check "$arch: the Linux prncfg writes and reads prncfg-sim.exe" \
    "$("$linux/host/cli/prncfg" --port "$exe_uri" read 7 2>&1)" '^ +7 +00000010 +02$'
  hosted=$(cd "$bin" && "$wine" ./port_host.exe "$exe_uri" 2>&1 | tr -d '\r')
  check "$arch: the C host under Wine writes and reads prncfg-sim.exe" "$hosted" \
    '^tcp:127\.0\.0\.1:[0-9]+: switch 3 00000000 -> 10110010$'
fi

"$wine" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\prncfgTest17' /f >/dev/null 2>&1 || true

if [ "$failures" -gt 0 ]; then
  echo "$failures port library check(s) failed under Wine ($arch)" >&2
  exit 1
fi
