#!/usr/bin/env bash
# Times an Ansible playbook that applies a profile with prncfg.printer.switches
# to fleets of 1, 20 and 100 virtual printers (prncfg-sim over TCP on
# 127.0.0.1, one host each, ansible_connection: local), with forks 25.
# Builds nothing: give it a build directory in which prncfg and prncfg-sim
# are built.
#
#   bench/fleet_apply.sh BUILD_DIR [FORKS]
#
# Prints, for each fleet, the wall time of the first run (every printer
# changes) and of a second run (every printer already as wanted, only read),
# and the time of one `prncfg apply` on its own for comparison. Every file
# Ansible writes stays in a temporary directory, removed at the end with the
# printers stopped.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count FORKS 25 "$@"
forks=$count
require_built "$cli" "$sim"
command -v ansible-playbook >/dev/null || { echo "$0: ansible-playbook is needed" >&2; exit 2; }
collections=$(cd "$(dirname "$0")/../contrib/ansible" && pwd)
sizes=(1 20 100)

work=$(mktemp -d)
sim_pids=()
cleanup() {
  if [[ ${#sim_pids[@]} -gt 0 ]]; then
    kill "${sim_pids[@]}" 2>/dev/null || true
    wait "${sim_pids[@]}" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$work/home ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/local-tmp
export ANSIBLE_REMOTE_TEMP=$work/remote-tmp ANSIBLE_CONFIG=$work/ansible.cfg
export ANSIBLE_COLLECTIONS_PATH=$collections ANSIBLE_COLLECTIONS_SCAN_SYS_PATH=false
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false PYTHONDONTWRITEBYTECODE=1
export PATH=$build/host/cli:$PATH TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
printf '[defaults]\n' >"$ANSIBLE_CONFIG"

cat >"$work/playbook.yml" <<'EOF'
- name: Printers as wanted
  hosts: printers
  gather_facts: false
  tasks:
    - name: apply
      prncfg.printer.switches:
        port: "{{ prncfg_port }}"
        switches:
          "2": "10000001"
          "5": "22222122"
        settings:
          switch8Bit1: true
          switch1Bit5: false
EOF
cat >"$work/profile.json" <<'EOF'
{"format": "prncfg-profile", "version": 1,
 "switches": [{"number": 2, "bits": "10000001"}, {"number": 5, "bits": "22222122"}],
 "settings": {"switch8Bit1": "on", "switch1Bit5": "off"}}
EOF

# Starts one prncfg-sim with its own state file; appends its URI to $1.
start_sim() {
  local name=$1 out=$work/$2.out
  "$sim" --tcp 127.0.0.1:0 --state "$work/$2.state.json" >"$out" 2>"$work/$2.err" &
  sim_pids+=($!)
  for _ in $(seq 1 200); do
    uri=$(sed -n 's/^listening //p' "$out" 2>/dev/null || true)
    if [[ -n $uri ]]; then
      printf '%s\n' "$uri" >>"$name"
      return 0
    fi
    sleep 0.02
  done
  echo "$0: prncfg-sim did not start: $(cat "$work/$2.err")" >&2
  exit 1
}

now_ms() { date +%s%3N; }

# A fresh fleet of $1 printers and its inventory.
make_fleet() {
  local size=$1 inventory=$work/inventory-$1.yml uris=$work/uris-$1
  : >"$uris"
  for i in $(seq 1 "$size"); do start_sim "$uris" "fleet$size-$i"; done
  {
    echo "printers:"
    echo "  vars:"
    echo "    ansible_connection: local"
    echo "    ansible_python_interpreter: \"{{ ansible_playbook_python }}\""
    echo "  hosts:"
    local n=0
    while read -r uri; do
      n=$((n + 1))
      echo "    printer$n: {prncfg_port: \"$uri\"}"
    done <"$uris"
  } >"$inventory"
}

# Runs the playbook on the fleet of $1 and sets elapsed (ms) and changed (the
# number of hosts that changed). Fails on any failed host.
run_playbook() {
  local start end
  start=$(now_ms)
  if ! ansible-playbook -i "$work/inventory-$1.yml" --forks "$forks" "$work/playbook.yml" \
      >"$work/run.out" 2>&1; then
    echo "$0: the playbook failed on the fleet of $1:" >&2
    tail -n 30 "$work/run.out" >&2
    exit 1
  fi
  end=$(now_ms)
  elapsed=$((end - start))
  changed=$(grep -c 'changed=1 ' "$work/run.out" || true)
}

seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# One prncfg apply on its own, on a printer of its own.
start_sim "$work/uris-single" single
single_uri=$(cat "$work/uris-single")
start=$(now_ms)
"$cli" --port "$single_uri" apply "$work/profile.json" >/dev/null
single_ms=$(($(now_ms) - start))

echo "Applying a profile with ansible-playbook, forks $forks, prncfg-sim over TCP on 127.0.0.1"
printf '%9s  %18s  %18s\n' printers "first run (s)" "second run (s)"
for size in "${sizes[@]}"; do
  make_fleet "$size"
  run_playbook "$size"
  first_ms=$elapsed first_changed=$changed
  run_playbook "$size"
  second_ms=$elapsed second_changed=$changed
  if [[ $first_changed -ne $size || $second_changed -ne 0 ]]; then
    echo "$0: expected $size changed hosts, then none; got $first_changed, then $second_changed" >&2
    exit 1
  fi
  printf '%9d  %18s  %18s\n' "$size" "$(seconds "$first_ms")" "$(seconds "$second_ms")"
done
echo "one prncfg apply on its own: $(seconds "$single_ms") s (process start, reads, set, read-back)"
