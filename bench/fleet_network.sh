#!/usr/bin/env bash
# Applies and audits fleets of 20, 100 and 250 virtual printers three ways:
# the per-host module prncfg.printer.switches (forks 25), prncfg.printer.fleet
# and `prncfg apply --ports` alone (jobs 32). Each fleet runs on the
# namespaced network of tests/fleet, every link 20 ms +- 5 ms each way (needs
# root, vde2, nftables and iproute2; without them only loopback is
# measured), and beside it on loopback.
# Builds nothing: give it a build directory in which prncfg and prncfg-sim
# are built.
#
#   bench/fleet_network.sh BUILD_DIR [SIZES]      SIZES default: "20 100 250"
#
# Prints, per network, fleet size and way, the wall time of an apply (every
# printer changes) and of an audit (check mode, nothing changes), each per
# printer, and Ansible's share: the time beyond what apply --ports alone
# takes for the same fleet, as a share of the way's time. FORKS and JOBS
# change the forks and the jobs.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count SIZES "20 100 250" "$@"
require_built "$cli" "$sim"
command -v ansible-playbook >/dev/null || { echo "$0: ansible-playbook is needed" >&2; exit 2; }

export SIZES=$count PRNCFG_CLI=$cli PRNCFG_SIM=$sim PYTHONDONTWRITEBYTECODE=1
export ANSIBLE_COLLECTIONS_PATH
ANSIBLE_COLLECTIONS_PATH=$(cd "$(dirname "$0")/../contrib/ansible" && pwd)
exec python3 "$(dirname "$0")/fleet_network.py"
