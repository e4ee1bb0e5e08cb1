"""The profiles shown in docs/profile.md and in README.md's Fleets section,
checked against docs/profile.schema.json and against prncfg apply itself, so
that the examples, the JSON Schema and the tool agree."""

import json
import os
import re
import subprocess
import tempfile
import unittest

import profile_schema
from profile_schema import CLI, ROOT

# Profiles that both the JSON Schema and prncfg must refuse.
BAD_PROFILES = {
    "unknown key": {"format": "prncfg-profile", "version": 1, "colour": "red",
                    "settings": {"switch5Bit3": "on"}},
    "no format": {"version": 1, "settings": {"switch5Bit3": "on"}},
    "other format": {"format": "prncfg-state", "version": 1,
                     "settings": {"switch5Bit3": "on"}},
    "later version": {"format": "prncfg-profile", "version": 2,
                      "settings": {"switch5Bit3": "on"}},
    "wants nothing": {"format": "prncfg-profile", "version": 1, "switches": [],
                      "settings": {}},
    "switch 0": {"format": "prncfg-profile", "version": 1,
                 "switches": [{"number": 0, "bits": "22222222"}]},
    "switch 256": {"format": "prncfg-profile", "version": 1,
                   "switches": [{"number": 256, "bits": "22222222"}]},
    "number as text": {"format": "prncfg-profile", "version": 1,
                       "switches": [{"number": "5", "bits": "22222222"}]},
    "seven bits": {"format": "prncfg-profile", "version": 1,
                   "switches": [{"number": 5, "bits": "2222222"}]},
    "bit value 3": {"format": "prncfg-profile", "version": 1,
                    "switches": [{"number": 5, "bits": "22222223"}]},
    "bits as a number": {"format": "prncfg-profile", "version": 1,
                         "switches": [{"number": 5, "bits": 10000100}]},
    "no bits": {"format": "prncfg-profile", "version": 1, "switches": [{"number": 5}]},
    "unknown switch key": {"format": "prncfg-profile", "version": 1,
                           "switches": [{"number": 5, "bits": "22222222", "colour": 1}]},
    "bit 9 described": {"format": "prncfg-profile", "version": 1,
                        "switches": [{"number": 5, "bits": "22222222",
                                      "bitDescriptions": {"9": "none"}}]},
    "description not text": {"format": "prncfg-profile", "version": 1, "description": 5,
                             "settings": {"switch5Bit3": "on"}},
    "unknown option": {"format": "prncfg-profile", "version": 1,
                       "settings": {"switch5Bit9": "on"}},
    "option as boolean": {"format": "prncfg-profile", "version": 1,
                          "settings": {"switch5Bit3": True}},
    "option yes": {"format": "prncfg-profile", "version": 1,
                   "settings": {"switch5Bit3": "yes"}},
}


def json_blocks(text):
    return [json.loads(block) for block in re.findall(r"```json\n(.*?)```", text, re.S)]


def readme_fleets_section():
    readme = (ROOT / "README.md").read_text()
    match = re.search(r"^## Fleets\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
    return match.group(1) if match else ""


class ProfileExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.schema, cls.validator = profile_schema.load()
        cls.dir = tempfile.TemporaryDirectory(prefix="prncfg-profiles-")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def apply_check(self, profile):
        """prncfg --json apply --check on a fresh built-in printer."""
        path = os.path.join(self.dir.name, "profile.json")
        with open(path, "w") as out:
            json.dump(profile, out)
        run = subprocess.run([CLI, "--json", "--port", "sim:", "apply", path, "--check"],
                             capture_output=True, text=True, timeout=30)
        return run.returncode, json.loads(run.stdout)

    def test_documented_profiles_are_valid_and_accepted(self):
        examples = {
            "docs/profile.md": json_blocks((ROOT / "docs/profile.md").read_text()),
            "README.md Fleets": json_blocks(readme_fleets_section()),
        }
        for where, profiles in examples.items():
            self.assertTrue(profiles, f"{where} shows no JSON profile")
            for index, profile in enumerate(profiles):
                with self.subTest(where=where, example=index):
                    self.validator.validate(profile)
                    status, doc = self.apply_check(profile)
                    self.assertEqual(status, 0, doc)
                    self.assertTrue(doc["ok"])

    def test_bad_profiles_are_refused_by_schema_and_prncfg(self):
        for name, profile in BAD_PROFILES.items():
            with self.subTest(name):
                self.assertFalse(self.validator.is_valid(profile))
                status, doc = self.apply_check(profile)
                self.assertEqual(status, 2, doc)
                self.assertEqual(doc["error"]["kind"], "file")

    def test_schema_names_the_sixteen_options_of_prncfg(self):
        run = subprocess.run([CLI, "--json", "--port", "sim:", "settings", "get"],
                             capture_output=True, text=True, timeout=30, check=True)
        names = list(json.loads(run.stdout)["settings"])
        self.assertEqual(
            self.schema["else"]["properties"]["settings"]["propertyNames"]["enum"], names)


if __name__ == "__main__":
    unittest.main()
