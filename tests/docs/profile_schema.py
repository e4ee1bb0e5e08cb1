"""What the documentation's tests share: the source tree, the prncfg they
run, and docs/profile.schema.json as a checked validator."""

import json
import os
import pathlib

import jsonschema

ROOT = pathlib.Path(__file__).resolve().parents[2]
CLI = os.environ.get("PRNCFG_CLI", str(ROOT / "build/host/cli/prncfg"))


def load():
    """The schema, refused unless it is itself a valid draft 2020-12 schema,
    and its validator."""
    schema = json.loads((ROOT / "docs/profile.schema.json").read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return schema, jsonschema.Draft202012Validator(schema)
