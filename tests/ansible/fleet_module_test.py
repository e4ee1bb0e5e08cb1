"""prncfg.printer.fleet and the collection's rollout and audit examples
through ansible-playbook, on a fleet of prncfg-sim processes on 127.0.0.1
with a silent printer and one that ignores the set command: each printer's
reported status against its state file, max_failed, check mode, the audit
report, and a rollout that stops after its first batch."""

import csv
import json
import os
import unittest

from fleet import COLLECTIONS, HERE, Ansible, Fleet, bits_of

EXAMPLES = COLLECTIONS / "ansible_collections" / "prncfg" / "printer" / "examples"
FLEET_PLAYBOOK = HERE / "playbooks" / "fleet.yml"
SIZE = 8
SILENT = 2
IGNORES_SET = 5


def first_state(index):
    """Switch 5 with bit 3 off on every printer but 0 and 1, which already
    hold what the playbooks want (bit 3 of switch 5, bit 1 of switch 8)."""
    as_wanted = index < 2
    return {"1": bits_of(index), "5": "00000100" if as_wanted else "10000000",
            "8": "00000001" if as_wanted else "00000000"}


def output(run):
    return "exit status %d\nstdout:\n%s\nstderr:\n%s" % (run.returncode, run.stdout, run.stderr)


class FleetModuleTest(unittest.TestCase):

    def setUp(self):
        self.fleet = Fleet(SIZE, first_state,
                           faults={SILENT: ["--silent"], IGNORES_SET: ["--ignore-set"]})
        self.addCleanup(self.fleet.stop)
        self.ansible = Ansible()
        self.inventory = self.fleet.write_inventory()

    def states(self):
        return [p.state() for p in self.fleet.printers]

    def test_audit_then_apply_reports_each_printer_truthfully(self):
        before = self.states()
        reports = self.fleet.path("reports")
        run = self.ansible.playbook(EXAMPLES / "audit.yml", self.inventory,
                                    extra_vars={"report_dir": reports, "audit_timeout": 500,
                                                "printer_group": "printers",
                                                "wanted_settings": {}})
        self.assertEqual(run.returncode, 0, output(run))
        self.assertEqual(self.states(), before, "the audit sent a change")
        with open(os.path.join(reports, "printer-audit.json")) as report:
            doc = json.load(report)
        rows = {row["printer"]: row for row in doc["printers"]}
        with open(os.path.join(reports, "printer-audit.csv"), newline="") as report:
            text = report.read()
        self.assertEqual(len(text.splitlines()), SIZE + 1, "a header and a line per printer:\n" + text)
        csv_rows = {row["printer"]: row for row in csv.DictReader(text.splitlines())}
        self.assertEqual(sorted(rows), sorted(p.name for p in self.fleet.printers))
        self.assertEqual(sorted(csv_rows), sorted(rows))
        for i, p in enumerate(self.fleet.printers):
            with self.subTest("audit", printer=p.name):
                row, line = rows[p.name], csv_rows[p.name]
                self.assertEqual(row["port"], p.uri)
                if i == SILENT:
                    self.assertEqual((row["reachable"], row["as_wanted"]), (False, None))
                    self.assertEqual((line["reachable"], line["as_wanted"]), ("false", ""))
                elif i < 2:
                    self.assertEqual((row["as_wanted"], row["differing"]), (True, []))
                    self.assertEqual((line["as_wanted"], line["differing"]), ("true", ""))
                else:
                    self.assertEqual((row["as_wanted"], row["differing"]), (False, ["5.3"]))
                    self.assertEqual((line["as_wanted"], line["differing"]), ("false", "5.3"))
        self.assertEqual(doc["summary"]["wouldChange"], SIZE - 3)

        # The module itself: two failures are more than max_failed 1, so the
        # task fails, but every reachable printer is applied and each status
        # is what its state file shows.
        run = self.ansible.playbook(FLEET_PLAYBOOK, self.inventory,
                                    extra_vars={"fleet_timeout": 500, "max_failed": 1})
        self.assertEqual(run.returncode, 2, output(run))
        entry = run.result("localhost", "fleet")
        self.assertEqual(entry["status"], "failed")
        result = entry["result"]
        self.assertIn("2 of 8 printers failed or were unreachable, more than max_failed (1)",
                      result["msg"])
        self.assertEqual(sorted(result["failed_printers"]),
                         sorted(self.fleet.printers[i].name for i in (SILENT, IGNORES_SET)))
        self.assertTrue(result["changed"])
        statuses = {p["name"]: p for p in result["printers"]}
        for i, p in enumerate(self.fleet.printers):
            with self.subTest("apply", printer=p.name):
                printer = statuses[p.name]
                holds = p.state()["5"] == "10000100" if i >= 2 else p.state()["5"] == "00000100"
                if i == SILENT:
                    self.assertEqual(printer["status"], "unreachable")
                    self.assertEqual(p.state(), before[i])
                elif i == IGNORES_SET:
                    self.assertEqual(printer["status"], "failed")
                    self.assertTrue(printer["error"]["mayHaveChanged"])
                    self.assertEqual(p.state(), before[i])
                else:
                    self.assertEqual(printer["status"], "changed" if i >= 2 else "unchanged")
                    self.assertTrue(holds, p.state())
                    self.assertEqual(p.state()["8"], "00000001")

        # Within max_failed: the task succeeds and reports no change once
        # every reachable printer holds the profile.
        run = self.ansible.playbook(FLEET_PLAYBOOK, self.inventory,
                                    extra_vars={"fleet_timeout": 500, "max_failed": 2})
        self.assertEqual(run.returncode, 0, output(run))
        result = run.result("localhost", "fleet")["result"]
        self.assertEqual(result["summary"], {"changed": 0, "unchanged": SIZE - 2,
                                             "wouldChange": 0, "failed": 1, "unreachable": 1})
        # The ignoring printer may have changed each time: reported as such.
        self.assertTrue(result["changed"])

    def test_a_bad_rollout_stops_after_its_first_batch(self):
        before = self.states()
        # Switch 9 is not on these printers: every host of the first batch
        # fails, which is over max_fail_percentage, so no later batch starts.
        run = self.ansible.playbook(EXAMPLES / "rollout.yml", self.inventory, forks=4,
                                    extra_vars={"wanted_switches": {"9": "22222122"},
                                                "wanted_settings": {}})
        self.assertNotEqual(run.returncode, 0, output(run))
        tried = sorted({entry["host"] for entry in run.results})
        self.assertEqual(tried, sorted(p.name for p in self.fleet.printers[:2]))
        self.assertEqual(self.states(), before)

        # A good profile goes through every batch; only the printers that
        # fail are left out, below the threshold of their batch.
        run = self.ansible.playbook(EXAMPLES / "rollout.yml", self.inventory, forks=4,
                                    extra_vars={"rollout_batches": [2, 3, 3],
                                                "rollout_max_fail_percentage": 50})
        tried = sorted({entry["host"] for entry in run.results})
        self.assertEqual(tried, sorted(p.name for p in self.fleet.printers), output(run))
        for i, p in enumerate(self.fleet.printers):
            with self.subTest(printer=p.name):
                if i in (SILENT, IGNORES_SET):
                    self.assertEqual(run.result(p.name, "Memory switches and printer options")
                                     ["status"], "failed")
                    self.assertEqual(p.state(), before[i])
                else:
                    self.assertEqual(p.state()["5"][8 - 3], "1")
                    self.assertEqual(p.state()["8"][8 - 1], "1")


if __name__ == "__main__":
    unittest.main()
