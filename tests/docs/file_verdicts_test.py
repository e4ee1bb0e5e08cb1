"""One table of files, judged by docs/profile.schema.json (with python3-jsonschema)
and by prncfg itself: both must give each file the verdict the table states,
so that the schema, the documentation and every command that reads these
files (apply for both formats; restore and diff for backups) speak one
language."""

import json
import os
import subprocess
import tempfile
import unittest

import profile_schema
from profile_schema import CLI

BACKUP = '"format": "prncfg-switches", "version": 1'
PROFILE = '"format": "prncfg-profile", "version": 1'
ENTRY = '{"number": 1, "bits": "00000001"}'

# name: (file text, valid?). Texts, not objects: some rows give a key twice.
FILES = {
    # Backups.
    "backup": ('{%s, "switches": [%s]}' % (BACKUP, ENTRY), True),
    "backup with its metadata": (
        '{%s, "created": "2026-12-25T10:00:00Z", "port": "tcp:192.168.1.50", '
        '"prncfgVersion": "0.1.0", "switches": [%s]}' % (BACKUP, ENTRY), True),
    "backup of a later version's keys": (
        '{%s, "printerModel": {"any": ["thing"]}, "switches": [%s]}' % (BACKUP, ENTRY), True),
    "backup version 1.0": (
        '{"format": "prncfg-switches", "version": 1.0, "switches": [%s]}' % ENTRY, True),
    "backup with descriptions": (
        '{%s, "description": "counter 3", "switches": [{"number": 1, "bits": "00000001", '
        '"description": "x", "bitDescriptions": {"1": "y"}}]}' % BACKUP, True),
    "backup switch number 5.0": (
        '{%s, "switches": [{"number": 5.0, "bits": "00000001"}]}' % BACKUP, True),
    "backup switches twice": (
        '{%s, "switches": [%s], "switches": [{"number": 2, "bits": "00000000"}]}'
        % (BACKUP, ENTRY), False),
    "backup key twice in an entry": (
        '{%s, "switches": [{"number": 1, "bits": "00000001", "bits": "00000000"}]}' % BACKUP,
        False),
    "backup version 2": ('{"format": "prncfg-switches", "version": 2, "switches": [%s]}' % ENTRY,
                         False),
    "backup version 1.5": (
        '{"format": "prncfg-switches", "version": 1.5, "switches": [%s]}' % ENTRY, False),
    "backup version as text": (
        '{"format": "prncfg-switches", "version": "1", "switches": [%s]}' % ENTRY, False),
    "backup version true": (
        '{"format": "prncfg-switches", "version": true, "switches": [%s]}' % ENTRY, False),
    "backup leaving a bit": (
        '{%s, "switches": [{"number": 1, "bits": "22222221"}]}' % BACKUP, False),
    "backup without switches": ('{%s}' % BACKUP, False),
    "backup of no switch": ('{%s, "switches": []}' % BACKUP, False),
    "backup with an unknown entry key": (
        '{%s, "switches": [{"number": 1, "bits": "00000001", "colour": 1}]}' % BACKUP, False),
    "backup created as a number": (
        '{%s, "created": 2026, "switches": [%s]}' % (BACKUP, ENTRY), False),
    "backup switch 256": ('{%s, "switches": [{"number": 256, "bits": "00000001"}]}' % BACKUP,
                          False),
    "backup switch number 1.5": (
        '{%s, "switches": [{"number": 1.5, "bits": "00000001"}]}' % BACKUP, False),
    # Profiles.
    "profile": ('{%s, "settings": {"switch5Bit3": "on"}}' % PROFILE, True),
    "profile version 1.0": (
        '{"format": "prncfg-profile", "version": 1.0, "settings": {"switch5Bit3": "on"}}', True),
    "profile leaving bits": (
        '{%s, "switches": [{"number": 5, "bits": "22222122"}]}' % PROFILE, True),
    "profile with an unknown key": (
        '{%s, "colour": "red", "settings": {"switch5Bit3": "on"}}' % PROFILE, False),
    "profile with a backup's metadata": (
        '{%s, "created": "2026-12-25T10:00:00Z", "settings": {"switch5Bit3": "on"}}' % PROFILE,
        False),
    "profile option in another case": ('{%s, "settings": {"SWITCH5BIT3": "on"}}' % PROFILE,
                                       False),
    "profile version 1.5": (
        '{"format": "prncfg-profile", "version": 1.5, "settings": {"switch5Bit3": "on"}}', False),
    "profile key twice": (
        '{%s, "settings": {"switch5Bit3": "on", "switch5Bit3": "off"}}' % PROFILE, False),
    "profile wanting nothing": ('{%s, "switches": []}' % PROFILE, False),
    "profile of another format": (
        '{"format": "prncfg-state", "version": 1, "settings": {"switch5Bit3": "on"}}', False),
}


def strict_load(text):
    """JSON as prncfg reads it: a key given twice is refused (the schema cannot
    say so; docs/profile.md and the schema's description do)."""
    def pairs(items):
        keys = [key for key, _ in items]
        if len(keys) != len(set(keys)):
            raise ValueError("a key given twice")
        return dict(items)
    return json.loads(text, object_pairs_hook=pairs)


class FileVerdicts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        _, cls.validator = profile_schema.load()
        cls.dir = tempfile.TemporaryDirectory(prefix="prncfg-verdicts-")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def schema_verdict(self, text):
        try:
            document = strict_load(text)
        except ValueError:
            return False
        return self.validator.is_valid(document)

    def run_cli(self, *args):
        run = subprocess.run([CLI, "--json", "--port", "sim:"] + list(args),
                             capture_output=True, text=True, timeout=30)
        return run.returncode, json.loads(run.stdout)

    def test_schema_and_prncfg_give_every_file_its_verdict(self):
        path = os.path.join(self.dir.name, "file.json")
        for name, (text, valid) in FILES.items():
            with self.subTest(name):
                self.assertEqual(self.schema_verdict(text), valid, "the schema")
                with open(path, "w") as out:
                    out.write(text)
                status, doc = self.run_cli("apply", path, "--check")
                self.assertEqual(status, 0 if valid else 2, doc)
                if not valid:
                    self.assertEqual(doc["error"]["kind"], "file", doc)
                if '"prncfg-switches"' in text:
                    # restore and diff read backups with the same reader.
                    status, doc = self.run_cli("diff", path)
                    self.assertIn(status, (0, 3) if valid else (2,), doc)


if __name__ == "__main__":
    unittest.main()
