"""The collection prncfg.printer through ansible-playbook itself, on a fleet
of prncfg-sim processes: check and diff mode, a changing run, a second run
that changes nothing, info, a failing printer among working ones, and the
arguments refused before anything is sent."""

import json
import os
import random
import re
import unittest

from fleet import HERE, Ansible, Fleet, bits_of

APPLY = HERE / "playbooks" / "apply.yml"
INFO = HERE / "playbooks" / "info.yml"
BAD_ARGUMENTS = HERE / "playbooks" / "bad_arguments.yml"
BACKUP = HERE / "playbooks" / "backup.yml"
FLEET_SIZE = 20
FORKS = 10
TOUCHED = ["2", "5", "8", "1"]  # the switches apply.yml touches, as prncfg reports them
# The library's sixteen options; "Alt" is a second name of the same bit.
OPTION_NAMES = [
    "switch1Bit1", "switch1Bit5", "switch5Bit1Inverted", "switch5Bit3", "switch5Bit4",
    "switch6Bit1", "switch6Bit1Alt", "switch8Bit1", "switch8Bit1Inverted", "switch8Bit2",
    "switch8Bit3", "switch8Bit4", "switch8Bit5", "switch8Bit6Inverted", "switch8Bit8",
    "switch8Bit8Inverted"]
OPTION_NAME = re.compile(r"switch(?P<switch>\d+)Bit(?P<bit>\d)(?P<inverted>Inverted)?(Alt)?")


def set_bit(bits, bit, value):
    """bits with bit (1..8) set to value; bits are written bit 8 first."""
    index = 8 - bit
    return bits[:index] + value + bits[index + 1:]


def first_state(index):
    """Printer index's switches 1 to 8 before the tests: varied bits, so that
    the bits apply.yml leaves alone differ from printer to printer, but bit 3
    of switch 5 clear, so that every printer has something to change."""
    rng = random.Random(index)
    switches = {str(n): bits_of(rng.randrange(256)) for n in range(1, 9)}
    switches["5"] = set_bit(switches["5"], 3, "0")
    return switches


def wanted_state(switches):
    """What apply.yml makes of a printer's switches."""
    result = dict(switches)
    result["2"] = "10000001"
    result["5"] = set_bit(result["5"], 3, "1")
    result["8"] = set_bit(result["8"], 1, "1")  # switch8Bit1: on
    result["1"] = set_bit(result["1"], 5, "0")  # switch1Bit5: off
    return result


def sent_set_command(log_lines):
    return any(line.endswith(": enter") or ": set" in line for line in log_lines)


def output(run):
    return "exit status %d\nstdout:\n%s\nstderr:\n%s" % (run.returncode, run.stdout, run.stderr)


class FleetTest(unittest.TestCase):
    """Twenty printers: --check --diff, a changing run, an idempotent run, info."""

    @classmethod
    def setUpClass(cls):
        cls.fleet = Fleet(FLEET_SIZE, first_state)
        cls.addClassCleanup(cls.fleet.stop)
        cls.ansible = Ansible()
        cls.inventory = cls.fleet.write_inventory()
        cls.names = sorted(p.name for p in cls.fleet.printers)

    def test_check_then_apply_twice_then_info(self):
        printers = self.fleet.printers
        first = {p.name: first_state(i) for i, p in enumerate(printers)}
        wanted = {name: wanted_state(state) for name, state in first.items()}

        # --check --diff: every host would change, no printer is touched, and
        # the diff shows each switch before and after.
        saved = {p.name: p.state_bytes() for p in printers}
        run = self.ansible.playbook(APPLY, self.inventory, "--check", "--diff", forks=FORKS,
                                    extra_vars={"backup_dir": self.fleet.path("no-backups")})
        self.assertEqual(run.returncode, 0, output(run))
        self.assertEqual(run.hosts_where("changed"), self.names)
        for p in printers:
            with self.subTest("check", printer=p.name):
                self.assertEqual(p.state_bytes(), saved[p.name])
                self.assertFalse(sent_set_command(p.log()), p.log())
                diff = run.result(p.name, "apply")["result"]["diff"]
                self.assertEqual(diff["before"], "".join(
                    "switch %s: %s\n" % (n, first[p.name][n]) for n in TOUCHED))
                self.assertEqual(diff["after"], "".join(
                    "switch %s: %s\n" % (n, wanted[p.name][n]) for n in TOUCHED))
        self.assertIn("-switch 5: " + first["printer00"]["5"], run.stdout)
        self.assertIn("+switch 5: " + wanted["printer00"]["5"], run.stdout)
        self.assertFalse(os.path.exists(self.fleet.path("no-backups")))

        # The first real run changes every printer, only in the wanted bits,
        # and saves what each had before.
        backups = self.fleet.path("backups")
        os.mkdir(backups)
        run = self.ansible.playbook(APPLY, self.inventory, forks=FORKS,
                                    extra_vars={"backup_dir": backups})
        self.assertEqual(run.returncode, 0, output(run))
        self.assertEqual(run.hosts_where("changed"), self.names)
        for p in printers:
            with self.subTest("first run", printer=p.name):
                self.assertEqual(p.state(), wanted[p.name])
                result = run.result(p.name, "apply")["result"]
                self.assertEqual(result["before"], {n: first[p.name][n] for n in TOUCHED})
                self.assertEqual(result["after"], {n: wanted[p.name][n] for n in TOUCHED})
                self.assertEqual(result["backup_file"], os.path.join(backups, p.name + ".json"))
                # Switch 2's bits 2 and 1 are the virtual printer's paper width.
                width = {"00": "58 mm", "01": "80 mm"}.get(first[p.name]["2"][6:],
                                                           "unknown (%s)" % first[p.name]["2"][6:])
                self.assertEqual(result["fields"], {"paperWidth": {
                    "before": width, "after": "80 mm", "changed": width != "80 mm"}})
                with open(result["backup_file"]) as backup:
                    saved_switches = json.load(backup)["switches"]
                self.assertEqual({str(s["number"]): s["bits"] for s in saved_switches},
                                 {n: first[p.name][n] for n in TOUCHED})

        # The second run finds every printer as wanted: nothing changes, and
        # the printers are only read.
        log_lengths = {p.name: len(p.log()) for p in printers}
        saved = {p.name: p.state_bytes() for p in printers}
        backups = self.fleet.path("backups-again")
        os.mkdir(backups)
        run = self.ansible.playbook(APPLY, self.inventory, forks=FORKS,
                                    extra_vars={"backup_dir": backups})
        self.assertEqual(run.returncode, 0, output(run))
        self.assertEqual(run.hosts_where("changed"), [])
        self.assertEqual(run.hosts_where("ok"), self.names)
        self.assertEqual(os.listdir(backups), [])
        for p in printers:
            with self.subTest("second run", printer=p.name):
                self.assertEqual(p.state_bytes(), saved[p.name])
                new_lines = p.log()[log_lengths[p.name]:]
                self.assertTrue(new_lines)
                self.assertFalse(sent_set_command(new_lines), new_lines)
                self.assertNotIn("backup_file", run.result(p.name, "apply")["result"])

        # info returns what the state files hold.
        run = self.ansible.playbook(INFO, self.inventory, forks=FORKS)
        self.assertEqual(run.returncode, 0, output(run))
        self.assertEqual(run.hosts_where("changed"), [])
        for p in printers:
            with self.subTest("info", printer=p.name):
                state = p.state()
                result = run.result(p.name, "info")["result"]
                self.assertEqual(result["switches"], {n: state[n] for n in ["1", "2", "5", "8"]})
                self.assertEqual(result["fields"], {
                    "printDensity": {"00": "light", "01": "normal", "10": "dark",
                                     "11": "darkest"}[state["1"][5] + state["1"][6]],
                    "paperWidth": "80 mm",
                    "autoCut": "on",
                    "buzzer": "on" if state["8"][0] == "0" else "off",
                    "serviceMode": "on" if state["4"][0] == "1" else "off"})
                self.assertEqual(result["settings"], {
                    "switch1Bit5": state["1"][8 - 5] == "1",
                    "switch5Bit3": state["5"][8 - 3] == "1",
                    "switch8Bit1Inverted": state["8"][8 - 1] == "0",
                })
                # Without settings: every option the library has, each as
                # its switch bit shows it.
                every = run.result(p.name, "info all settings")["result"]["settings"]
                self.assertEqual(sorted(every), sorted(OPTION_NAMES))
                for name, on in every.items():
                    match = OPTION_NAME.fullmatch(name)
                    bit = state[match["switch"]][8 - int(match["bit"])]
                    self.assertEqual(on, bit == ("0" if match["inverted"] else "1"), name)


class FailingPrintersTest(unittest.TestCase):
    """A silent printer and one that ignores the set command fail their hosts
    with prncfg's message; every other host is set."""

    SILENT = 3
    IGNORES_SET = 11

    @classmethod
    def setUpClass(cls):
        cls.fleet = Fleet(FLEET_SIZE, first_state,
                          faults={cls.SILENT: ["--silent"], cls.IGNORES_SET: ["--ignore-set"]})
        cls.addClassCleanup(cls.fleet.stop)
        cls.ansible = Ansible()

    def test_failing_printers_do_not_stop_the_others(self):
        # Only the silent printer's host waits briefly; the others keep the
        # default, so that a loaded machine does not make them fail too.
        inventory = self.fleet.write_inventory(
            host_vars={self.SILENT: {"prncfg_timeout": 500}})
        run = self.ansible.playbook(APPLY, inventory, forks=FORKS)
        self.assertEqual(run.returncode, 2, output(run))  # some host failed
        silent = self.fleet.printers[self.SILENT]
        ignores = self.fleet.printers[self.IGNORES_SET]
        self.assertEqual(run.hosts_where("failures"), sorted([silent.name, ignores.name]))

        result = run.result(silent.name, "apply")["result"]
        self.assertTrue(result["msg"].startswith("The printer did not answer"), result)
        self.assertEqual((result["rc"], result["result_code"]), (1, -64))
        self.assertFalse(result["changed"], "nothing was sent to the silent printer")

        result = run.result(ignores.name, "apply")["result"]
        self.assertIn("does not hold the wanted bits afterwards: switch 2 reads", result["msg"])
        self.assertEqual((result["rc"], result["result_code"]), (1, None))
        # A set command was sent: the printer may have changed, as Ansible
        # reports a partial change.
        self.assertTrue(result["changed"], result)
        self.assertEqual(ignores.state(), first_state(self.IGNORES_SET))

        for i, p in enumerate(self.fleet.printers):
            if i in (self.SILENT, self.IGNORES_SET):
                continue
            with self.subTest(printer=p.name):
                self.assertEqual(run.result(p.name, "apply")["status"], "ok")
                self.assertEqual(p.state(), wanted_state(first_state(i)))


class ModuleArgumentsTest(unittest.TestCase):
    """Arguments refused by the modules, or by prncfg before it opens the
    port: each task fails with a message, and the printer hears nothing."""

    EXPECTED = {
        "unquoted bits": "must be a quoted string",
        "seven bits": "must be 8 characters 0, 1 or 2",
        "bit value 3": "must be 8 characters 0, 1 or 2",
        "switch 256": "is not a switch number from 1 to 255",
        "switch given twice": "names switch 5 twice",
        "nothing wanted": "wants nothing",
        "option value": "settings.switch5Bit3 must be on or off",
        "unknown option": "settings.switch5Bit9 is not an option name",
        "option contradicts bits": 'settings.switch8Bit1 asks for bit 1 of switch 8 to be 1, '
                                   'but switches["8"].bits asks for 0',
        "timeout 0": "timeout must be from 1 to 600000",
        "malformed port": "'tcp:'",
        "unknown module option": "Unsupported parameters",
        "missing prncfg": "/nonexistent/prncfg",
        "fields without a model": "fields need a model",
        "unknown field": "fields.paperWidht is not a field of the model virtual; it is written "
                         "paperWidth",
        "read-only field": "fields.serviceMode is read-only in the model virtual",
        "info unknown model": 'no model "nope" is in the model folders',
        "info switch 0": "0 is not a switch number",
        "info unknown option": "'switch5Bit9' is not a setting",
        "info no switches": "give at least one switch number",
        "fleet without printers": "printers lists no printer",
        "fleet jobs 0": "jobs must be from 1 to 256, not 0",
        "fleet port twice": "printers, line 2: the port tcp:127.0.0.1:",
        "fleet bad bits": "must be 8 characters 0, 1 or 2",
    }

    @classmethod
    def setUpClass(cls):
        cls.fleet = Fleet(1, first_state)
        cls.addClassCleanup(cls.fleet.stop)
        cls.ansible = Ansible()

    def test_bad_arguments_fail_before_the_printer_is_reached(self):
        run = self.ansible.playbook(BAD_ARGUMENTS, self.fleet.write_inventory())
        self.assertEqual(run.returncode, 0, output(run))  # every failure is ignored
        printer = self.fleet.printers[0]
        tasks = [entry["task"] for entry in run.results]
        self.assertEqual(sorted(tasks), sorted(self.EXPECTED))
        for task, text in self.EXPECTED.items():
            with self.subTest(task):
                entry = run.result(printer.name, task)
                self.assertEqual(entry["status"], "failed")
                self.assertIn(text, entry["result"]["msg"])
                # The task's own arguments, never the module's temporary profile.
                self.assertNotIn("profile.json", entry["result"]["msg"])
        self.assertEqual(printer.log(), [])
        self.assertEqual(printer.state(), first_state(0))


class BackupFileTest(unittest.TestCase):
    """The module's backup never replaces an earlier one, and option names
    are taken in any case."""

    @classmethod
    def setUpClass(cls):
        cls.fleet = Fleet(1, first_state)
        cls.addClassCleanup(cls.fleet.stop)
        cls.ansible = Ansible()

    def test_an_existing_backup_gets_a_timestamped_neighbour(self):
        backups = self.fleet.path("backups")
        os.makedirs(backups)
        run = self.ansible.playbook(BACKUP, self.fleet.write_inventory(),
                                    extra_vars={"backup_dir": backups})
        self.assertEqual(run.returncode, 0, output(run))
        printer = self.fleet.printers[0]
        first = run.result(printer.name, "first change")["result"]
        second = run.result(printer.name, "second change")["result"]
        given = os.path.join(backups, "switches.json")
        self.assertEqual(first["backup_file"], given)
        self.assertRegex(second["backup_file"],
                         r"/switches\.\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ(-\d+)?\.json$")
        with open(given) as saved:
            self.assertEqual(json.load(saved)["switches"], [{"number": 5, "bits": first["before"]["5"]}])
        with open(second["backup_file"]) as saved:
            self.assertEqual(json.load(saved)["switches"][0]["bits"], second["before"]["5"])
        third = run.result(printer.name, "option in another case")["result"]
        self.assertTrue(third["changed"], third)
        self.assertEqual(printer.state()["5"][8 - 3], "1")


if __name__ == "__main__":
    unittest.main()
