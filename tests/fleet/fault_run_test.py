"""Fifty printers on a network that delays, drops and splits, applied three
ways: prncfg apply --ports, prncfg.printer.fleet and prncfg.printer.switches
one host per printer. Every claim each way makes about every printer is
checked against the printer's state file afterwards; a second run, with the
partitions lifted and the killed printers back, converges every printer
that can be changed at all.

Every link has 20 ms +- 5 ms of delay each way; some lose packets, some are
cut off for the first seconds of a run, some printers are killed once the
run reaches them and started again a second later, and a few misbehave for
good (silent, refusing user setting mode, ignoring the set command) or
answer so late that the host gives up before they change."""

import json
import os
import subprocess
import sys
import time
import unittest

import netfleet

sys.path.insert(0, str(netfleet.ROOT / "tests" / "ansible"))
from fleet import Ansible  # noqa: E402

SIZE = int(os.environ.get("PRNCFG_FLEET_SIZE", "50"))
SCALE = float(os.environ.get("PRNCFG_TEST_TIME_SCALE", "1"))
TIMEOUT_MS = int(1500 * SCALE)
CONVERGING_TIMEOUT_MS = int(5000 * SCALE)
JOBS = 16
FORKS = 25
PLAYBOOKS = netfleet.HERE / "playbooks"

LOSSY = [3, 17, 31]
PARTITIONED = [5, 22]
KILLED = [8, 27]
IGNORES_SET = 12
SILENT = 40
REFUSES = 44
# Reads what the host sends only twice the host's timeout after acknowledging
# user setting mode (prncfg-sim waits 500 ms per busy write): the host gives
# up on the read-back, and the printer changes afterwards.
LATE = 36
LATE_BUSY_WRITES = 2 * TIMEOUT_MS // 500 + 1
# These never take a change, however often they are asked.
NEVER = {IGNORES_SET, SILENT, REFUSES}

FAULTS = {i: {"loss": 3} for i in LOSSY}
FAULTS.update({IGNORES_SET: {"sim_args": ["--ignore-set"]},
               SILENT: {"sim_args": ["--silent"]},
               REFUSES: {"sim_args": ["--no-ack"]},
               LATE: {"sim_args": ["--busy-after-enter", str(LATE_BUSY_WRITES)]}})

# Each way sets a switch of its own, so that each finds work to do.
WAYS = {"ports": "5", "fleet": "6", "module": "7"}
WANTED = "22222122"  # bit 3 on, every other bit left


def first_state(index):
    return {str(n): "00000000" for n in range(1, 9)}


def applied(bits, wanted):
    return "".join(b if w == "2" else w for b, w in zip(bits, wanted))


# The kinds of claim every way makes.
CHANGED = "changed and read back"
AS_WANTED = "already as wanted"
NOT_SENT = "failed before anything was sent"
MAY_HAVE = "failed and may have changed"
UNREACHABLE = "unreachable"


def claim_of_status(status, error):
    if status == "changed":
        return CHANGED
    if status == "unchanged":
        return AS_WANTED
    if status == "unreachable":
        return UNREACHABLE
    return MAY_HAVE if error["mayHaveChanged"] else NOT_SENT


@unittest.skipIf(netfleet.unavailable(), "the namespaced network: %s" % netfleet.unavailable())
class FaultRunTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.fleet = netfleet.NetFleet(SIZE, first_state, FAULTS)
        cls.addClassCleanup(cls.fleet.stop)
        cls.ansible = Ansible()
        cls.inventory = cls.fleet.write_inventory()
        cls.ports = cls.fleet.write_port_list()

    def claims_by_ports(self, switch, timeout_ms):
        profile = self.fleet.path("profile-%s.json" % switch)
        with open(profile, "w") as out:
            json.dump({"format": "prncfg-profile", "version": 1,
                       "switches": [{"number": int(switch), "bits": WANTED}]}, out)
        run = subprocess.run([netfleet.CLI, "--json", "--timeout", str(timeout_ms), "apply",
                              profile, "--ports", self.ports, "--jobs", str(JOBS)],
                             capture_output=True, text=True, timeout=300)
        doc = json.loads(run.stdout)
        failed = doc["summary"]["failed"] + doc["summary"]["unreachable"]
        self.assertEqual(run.returncode, 1 if failed else 0, run.stderr)
        self.assertEqual(doc["ok"], failed == 0)
        self.messages = {p["name"]: (p["error"] or {}).get("message") for p in doc["printers"]}
        return {p["name"]: claim_of_status(p["status"], p["error"]) for p in doc["printers"]}

    def claims_by_fleet_module(self, switch, timeout_ms):
        run = self.ansible.playbook(PLAYBOOKS / "fleet.yml", self.inventory, extra_vars={
            "wanted_switches": {switch: WANTED}, "prncfg_timeout": timeout_ms, "jobs": JOBS})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        result = run.result("localhost", "fleet")["result"]
        claims = {p["name"]: claim_of_status(p["status"], p["error"]) for p in result["printers"]}
        self.messages = {p["name"]: (p["error"] or {}).get("message") for p in result["printers"]}
        self.assertEqual(result["changed"], any(c in (CHANGED, MAY_HAVE) for c in claims.values()))
        return claims

    def claims_by_module(self, switch, timeout_ms):
        run = self.ansible.playbook(PLAYBOOKS / "per_host.yml", self.inventory, forks=FORKS,
                                    extra_vars={"wanted_switches": {switch: WANTED},
                                                "prncfg_timeout": timeout_ms})
        claims = {}
        self.messages = {}
        for printer in self.fleet.printers:
            entry = run.result(printer.name, "apply")
            result = entry["result"]
            self.messages[printer.name] = result.get("msg")
            if entry["status"] == "ok":
                claims[printer.name] = CHANGED if result["changed"] else AS_WANTED
                if result["changed"]:
                    self.assertEqual(result["after"][switch],
                                     applied(result["before"][switch], WANTED))
            else:
                self.assertEqual(entry["status"], "failed", entry)
                # The module marks a failure that may have changed the
                # printer as a change, as Ansible reports partial changes.
                claims[printer.name] = MAY_HAVE if result["changed"] else NOT_SENT
        return claims

    def check_claims(self, way, claims, before):
        """Every claim against the state file; returns the claims by kind."""
        self.assertEqual(sorted(claims), sorted(p.name for p in self.fleet.printers))
        switch = WAYS[way]
        for printer in self.fleet.printers:
            claim = claims[printer.name]
            was = before[printer.name]
            now = printer.state()
            wanted = dict(was, **{switch: applied(was[switch], WANTED)})
            with self.subTest(way=way, printer=printer.name, claim=claim):
                if claim == CHANGED:
                    self.assertEqual(now, wanted)
                    self.assertNotEqual(was, wanted, "changed, but it already held the profile")
                elif claim == AS_WANTED:
                    self.assertEqual(now, was)
                    self.assertEqual(was, wanted)
                elif claim == MAY_HAVE:
                    self.assertIn(now, [was, wanted])
                else:  # nothing sent, or never reached
                    self.assertEqual(now, was)
        by_kind = {}
        for name, claim in claims.items():
            by_kind.setdefault(claim, []).append(name)
        return by_kind

    def settle(self):
        """The late printer takes its set command seconds after the host
        gave up; a read through it answers once that is done and saved."""
        late = self.fleet.printers[LATE]
        subprocess.run([netfleet.CLI, "--port", late.uri, "--timeout", str(4 * TIMEOUT_MS), "read", "1"],
                       capture_output=True, timeout=60)

    def test_every_claim_of_every_way_holds(self):
        runs = {"ports": self.claims_by_ports, "fleet": self.claims_by_fleet_module,
                "module": self.claims_by_module}
        names = [p.name for p in self.fleet.printers]
        for way, claims_of in runs.items():
            switch = WAYS[way]
            before = {p.name: p.state() for p in self.fleet.printers}
            killed = [self.fleet.printers[i] for i in KILLED]
            partitioned = [self.fleet.printers[i] for i in PARTITIONED]
            start = time.monotonic()
            with netfleet.FaultSchedule(killed=killed, partitioned=partitioned):
                claims = claims_of(switch, TIMEOUT_MS)
            took = time.monotonic() - start
            self.settle()
            kinds = self.check_claims(way, claims, before)
            print("%s, under faults, %.1f s: %s" % (
                way, took, {k: len(v) for k, v in sorted(kinds.items())}), file=sys.stderr)
            # The printers that misbehave for good are told as they are.
            self.assertIn(claims[names[IGNORES_SET]], [MAY_HAVE])
            self.assertIn(claims[names[REFUSES]], [NOT_SENT])
            self.assertIn(claims[names[SILENT]], [UNREACHABLE, NOT_SENT])
            self.assertIn(claims[names[LATE]], [MAY_HAVE])

            # Again, with every printer back on the network: each that can
            # change holds the profile, and every claim still holds. The
            # lossy links keep their loss: a lost SYN costs a second, two in
            # a row three, so this run waits long enough for those.
            before = {p.name: p.state() for p in self.fleet.printers}
            claims = claims_of(switch, CONVERGING_TIMEOUT_MS)
            self.settle()
            self.check_claims(way, claims, before)
            for i, printer in enumerate(self.fleet.printers):
                if i in NEVER:
                    continue
                with self.subTest(way=way, printer=printer.name, run="second"):
                    self.assertIn(claims[printer.name], [CHANGED, AS_WANTED],
                                  self.messages.get(printer.name))
                    self.assertEqual(printer.state()[switch], applied("00000000", WANTED))


if __name__ == "__main__":
    netfleet.run_tests()
