"""The collection as a user gets it: ansible-doc renders every module with
every option the modules take, ansible-galaxy packs and installs it, and the
playbooks shown in the collection and in README.md work from the installed
copy."""

import json
import os
import re
import shutil
import tarfile
import tempfile
import unittest

from fleet import COLLECTIONS, ROOT, Ansible, Fleet

COLLECTION = COLLECTIONS / "ansible_collections" / "prncfg" / "printer"
# Each module and the option it cannot do without.
MODULES = {"prncfg.printer.switches": "port", "prncfg.printer.info": "port",
           "prncfg.printer.fleet": "printers"}


def output(returncode, stdout, stderr):
    return "exit status %d\nstdout:\n%s\nstderr:\n%s" % (returncode, stdout, stderr)


def readme_playbook():
    """The playbook of README.md's Fleets section."""
    readme = (ROOT / "README.md").read_text()
    section = re.search(r"^## Fleets\n(.*?)(?=^## |\Z)", readme, re.S | re.M).group(1)
    return re.search(r"```yaml\n(.*?)```", section, re.S).group(1)


def fresh_printer(index):
    return {str(n): "00000000" for n in range(1, 9)}


class CollectionTest(unittest.TestCase):
    def setUp(self):
        self.ansible = Ansible()

    def supported_options(self, module):
        """The options the module itself accepts, as it names them when given
        one it does not know."""
        returncode, stdout, stderr = self.ansible.run(
            "ansible", ["localhost", "-i", "localhost,", "-c", "local",
                        "-e", "ansible_python_interpreter={{ ansible_playbook_python }}",
                        "-m", module, "-a", json.dumps({MODULES[module]: "sim:", "no_such_option": 1})])
        match = re.search(r"Supported parameters include: ([\w, ]+)", stdout)
        self.assertIsNotNone(match, output(returncode, stdout, stderr))
        return sorted(name.strip() for name in match.group(1).split(","))

    def test_ansible_doc_renders_every_option_of_every_module(self):
        for module in MODULES:
            with self.subTest(module):
                returncode, stdout, stderr = self.ansible.run("ansible-doc", [module])
                self.assertEqual(returncode, 0, output(returncode, stdout, stderr))
                self.assertEqual(stderr.strip(), "")
                for heading in ["> " + module.upper(), "OPTIONS (= is mandatory):",
                                "= " + MODULES[module],
                                "ATTRIBUTES:", "EXAMPLES:", "RETURN VALUES:"]:
                    self.assertIn(heading, stdout)

                returncode, stdout, stderr = self.ansible.run("ansible-doc", ["--json", module])
                self.assertEqual(returncode, 0, output(returncode, stdout, stderr))
                doc = json.loads(stdout)[module]
                self.assertEqual(sorted(doc["doc"]["options"]), self.supported_options(module))
                self.assertTrue(doc["examples"].strip())
                self.assertTrue(doc["return"])

    def test_built_collection_installs_and_its_playbooks_run(self):
        work = tempfile.mkdtemp(prefix="prncfg-galaxy-")
        self.addCleanup(shutil.rmtree, work, True)
        returncode, stdout, stderr = self.ansible.run(
            "ansible-galaxy", ["collection", "build", str(COLLECTION), "--output-path", work])
        self.assertEqual(returncode, 0, output(returncode, stdout, stderr))
        tarball = os.path.join(work, "prncfg-printer-0.2.0.tar.gz")
        with tarfile.open(tarball) as packed:
            names = packed.getnames()
        for name in ["MANIFEST.json", "FILES.json", "README.md", "CHANGELOG.md",
                     "meta/runtime.yml", "plugins/modules/switches.py", "plugins/modules/info.py",
                     "plugins/modules/fleet.py", "plugins/module_utils/prncfg_cli.py",
                     "plugins/module_utils/prncfg_profile.py",
                     "plugins/doc_fragments/connection.py", "examples/configure_printers.yml",
                     "examples/inventory.yml", "examples/rollout.yml", "examples/audit.yml"]:
            self.assertIn(name, names)

        installed = os.path.join(work, "collections")
        returncode, stdout, stderr = self.ansible.run(
            "ansible-galaxy", ["collection", "install", tarball, "-p", installed])
        self.assertEqual(returncode, 0, output(returncode, stdout, stderr))
        ansible = Ansible(collections=installed)
        returncode, stdout, stderr = ansible.run("ansible-doc", list(MODULES))
        self.assertEqual(returncode, 0, output(returncode, stdout, stderr))
        self.assertIn(os.path.join(installed, "ansible_collections/prncfg/printer"), stdout)

        example = os.path.join(installed, "ansible_collections/prncfg/printer/examples",
                               "configure_printers.yml")
        readme = os.path.join(work, "readme.yml")
        with open(readme, "w") as out:
            out.write(readme_playbook())
        for playbook in [example, readme]:
            with self.subTest(playbook):
                fleet = Fleet(3, fresh_printer)
                self.addCleanup(fleet.stop)
                inventory = fleet.write_inventory()
                names = sorted(p.name for p in fleet.printers)
                run = ansible.playbook(playbook, inventory)
                self.assertEqual(run.returncode, 0, output(run.returncode, run.stdout, run.stderr))
                self.assertEqual(run.hosts_where("changed"), names)
                run = ansible.playbook(playbook, inventory)
                self.assertEqual(run.returncode, 0, output(run.returncode, run.stdout, run.stderr))
                self.assertEqual(run.hosts_where("changed"), [])
                for printer in fleet.printers:
                    state = printer.state()
                    self.assertEqual(state["5"][8 - 3], "1")  # bit 3 of switch 5
                    self.assertEqual(state["8"][8 - 1], "1")  # switch8Bit1
                    if playbook == example:
                        self.assertEqual(state["2"], "10000001")


if __name__ == "__main__":
    unittest.main()
