"""The model files the project shows and ships (models/, the template, the
examples of docs/model.md) and the valid cases of the shared table, checked
against docs/model.schema.json and against prncfg's own reader, so that the
examples, the JSON Schema and the tool agree; and the table's refusals that
JSON Schema can express, refused by the schema too."""

import copy
import json
import os
import re
import subprocess
import tempfile
import unittest

import jsonschema

from profile_schema import CLI, ROOT

CASES = ROOT / "tests/models"


def case_document(table, case):
    if "file" in case:
        return None
    if "model" in case:
        return case["model"]
    doc = copy.deepcopy(table["base"])
    for key, value in case.get("top", {}).items():
        if value is None:
            doc.pop(key, None)
        else:
            doc[key] = value
    if "fields" in case:
        doc["fields"] = case["fields"]
    return doc


class ModelExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        schema = json.loads((ROOT / "docs/model.schema.json").read_text())
        jsonschema.Draft202012Validator.check_schema(schema)
        cls.validator = jsonschema.Draft202012Validator(schema)
        cls.table = json.loads((CASES / "cases.json").read_text())

    def shown(self):
        docs = {path.name: json.loads(path.read_text()) for path in (ROOT / "models").glob("*.json")}
        docs["model-template.json"] = json.loads((ROOT / "docs/model-template.json").read_text())
        blocks = re.findall(r"```json\n(.*?)```", (ROOT / "docs/model.md").read_text(), re.S)
        for i, block in enumerate(blocks):
            docs[f"model.md block {i + 1}"] = json.loads(block)
        self.assertIn("virtual.json", docs)
        return docs

    def prncfg_reads(self, doc):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "model.json")
            with open(path, "w") as out:
                json.dump(doc, out)
            return subprocess.run([CLI, "models", "show", path], capture_output=True, text=True)

    def test_shown_and_shipped_models_are_valid_for_both(self):
        for name, doc in self.shown().items():
            with self.subTest(name):
                self.assertEqual([e.message for e in self.validator.iter_errors(doc)], [])
                result = self.prncfg_reads(doc)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_tables_valid_cases_pass_the_schema(self):
        for case in self.table["cases"]:
            doc = case_document(self.table, case)
            if case["error"] is None and doc is not None:
                with self.subTest(case["name"]):
                    self.assertEqual([e.message for e in self.validator.iter_errors(doc)], [])

    def test_refusals_the_schema_can_express_are_refused_by_it(self):
        # What JSON Schema cannot say: names unique ignoring case or of an
        # option, at most 2^n choices for n bits,
        # digits one per bit, patterns and labels unique, a default
        # among the values, a bit in one field only.
        beyond = ("the name is", "has 1 digit", "are both", "differ only in case",
                  "is not one of its values", "is also in field", "twice",
                  "must map 1 to 2 labels")
        for case in self.table["cases"]:
            doc = case_document(self.table, case)
            if case["error"] is None or doc is None or any(w in case["error"] for w in beyond):
                continue
            with self.subTest(case["name"]):
                self.assertFalse(self.validator.is_valid(doc), case["error"])


if __name__ == "__main__":
    unittest.main()
