"""Applies and audits fleets of virtual printers three ways, on the
namespaced network of tests/fleet (every link 20 ms +- 5 ms each way) and on
loopback, and prints the wall time, the time per printer and Ansible's share
of it. Run through bench/fleet_network.sh."""

import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "fleet"))
sys.path.insert(0, os.path.join(ROOT, "tests", "ansible"))

import netfleet  # noqa: E402
from fleet import Ansible, Fleet  # noqa: E402

SIZES = [int(s) for s in os.environ.get("SIZES", "20 100 250").split()]
FORKS = int(os.environ.get("FORKS", "25"))
JOBS = int(os.environ.get("JOBS", "32"))
DELAY_MS, JITTER_MS = 20, 5
TIMEOUT_MS = 2000
BENCH = os.path.join(ROOT, "bench")
WANTED = "22222122"
# Each way sets a switch of its own, so that its apply has work to do.
WAYS = [("apply --ports", "5"), ("fleet module", "6"), ("per-host module", "7")]

PER_HOST = """
- hosts: printers
  gather_facts: false
  tasks:
    - prncfg.printer.switches:
        port: "{{ prncfg_port }}"
        timeout: %d
        switches: {"%s": "%s"}
"""
FLEET = """
- hosts: localhost
  connection: local
  gather_facts: false
  tasks:
    - prncfg.printer.fleet:
        printers: "{{ dict(groups['printers'] | zip(groups['printers'] | map('extract', hostvars, 'prncfg_port'))) }}"
        switches: {"%s": "%s"}
        timeout: %d
        jobs: %d
"""


def zeroes(index):
    return {str(n): "00000000" for n in range(1, 9)}


class Runner:
    def __init__(self, fleet, work):
        self.fleet = fleet
        self.work = work
        self.ansible = Ansible()
        self.inventory = fleet.write_inventory()
        self.ports = os.path.join(work, "ports-%d.txt" % id(fleet))
        with open(self.ports, "w") as out:
            out.writelines("%s\t%s\n" % (p.name, p.uri) for p in fleet.printers)

    def ports_run(self, switch, check):
        profile = os.path.join(self.work, "profile-%s.json" % switch)
        with open(profile, "w") as out:
            json.dump({"format": "prncfg-profile", "version": 1,
                       "switches": [{"number": int(switch), "bits": WANTED}]}, out)
        command = [netfleet.CLI, "--json", "--timeout", str(TIMEOUT_MS), "apply", profile,
                   "--ports", self.ports, "--jobs", str(JOBS)] + (["--check"] if check else [])
        start = time.monotonic()
        run = subprocess.run(command, capture_output=True, text=True)
        took = time.monotonic() - start
        summary = json.loads(run.stdout)["summary"]
        return took, summary

    def playbook_run(self, text, check, forks):
        path = os.path.join(self.work, "playbook-%d.yml" % abs(hash(text)))
        with open(path, "w") as out:
            out.write(text)
        args = ["--check"] if check else []
        start = time.monotonic()
        run = self.ansible.playbook(path, self.inventory, *args, forks=forks)
        took = time.monotonic() - start
        if run.returncode != 0:
            raise RuntimeError("playbook failed:\n" + run.stdout[-2000:] + run.stderr[-2000:])
        return took

    def run(self, way, switch, check):
        if way == "apply --ports":
            took, summary = self.ports_run(switch, check)
            if summary["failed"] or summary["unreachable"]:
                raise RuntimeError("apply --ports: %s" % summary)
            return took
        if way == "fleet module":
            return self.playbook_run(FLEET % (switch, WANTED, TIMEOUT_MS, JOBS), check, 1)
        return self.playbook_run(PER_HOST % (TIMEOUT_MS, switch, WANTED), check, FORKS)


def measure(network, fleet, work, rows):
    runner = Runner(fleet, work)
    size = len(fleet.printers)
    times = {}
    # A first read of every printer, so that no way pays for the printers'
    # first connection.
    runner.run("apply --ports", "1", True)
    for way, switch in WAYS:
        # apply: every printer changes; audit: check mode on the applied fleet.
        times[way] = (runner.run(way, switch, False), runner.run(way, switch, True))
    base_apply, base_audit = times["apply --ports"]
    for way, _ in WAYS:
        apply_s, audit_s = times[way]
        share = "" if way == "apply --ports" else "%5.0f %% %5.0f %%" % (
            100 * max(0.0, apply_s - base_apply) / apply_s,
            100 * max(0.0, audit_s - base_audit) / audit_s)
        rows.append("%-9s %8d  %-16s %8.2f %9.1f %8.2f %9.1f   %s" % (
            network, size, way, apply_s, 1000 * apply_s / size, audit_s,
            1000 * audit_s / size, share))
    rows.append("%-9s %8d  fleet module / apply --ports: apply %.2f x, audit %.2f x" % (
        network, size, times["fleet module"][0] / base_apply,
        times["fleet module"][1] / base_audit))


def main():
    work = tempfile.mkdtemp(prefix="prncfg-bench-fleet-")
    rows = []
    header = ("network   printers  way               apply s  ms/printer  audit s  ms/printer"
              "   Ansible's share (apply, audit)")
    reason = netfleet.unavailable()
    print("fleet_network: forks %d (per-host module), jobs %d (apply --ports, fleet module), "
          "timeout %d ms; namespaced links %d ms +- %d ms each way"
          % (FORKS, JOBS, TIMEOUT_MS, DELAY_MS, JITTER_MS), flush=True)
    try:
        for size in SIZES:
            loopback = Fleet(size, zeroes)
            try:
                measure("loopback", loopback, work, rows)
            finally:
                loopback.stop()
            if reason:
                continue
            network = netfleet.NetFleet(size, zeroes, delay_ms=DELAY_MS, jitter_ms=JITTER_MS)
            try:
                measure("20±5 ms", network, work, rows)
            finally:
                network.stop()
    finally:
        subprocess.run(["rm", "-rf", work])
    print(header)
    for row in rows:
        print(row)
    if reason:
        print("The namespaced network was not measured: it %s." % reason)


if __name__ == "__main__":
    main()
