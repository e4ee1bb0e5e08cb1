#!/usr/bin/env python3
"""Writes prncfg/_generated.py from the C headers and the project's version.

The binding keeps no table of its own: the option rows, the result texts, the
port results, the status and selection constants, the record layouts and the
version are read here from include/prncfg.h, prncfg_options.h,
prncfg_results.h, prncfg_port.h and CMakeLists.txt, and written as Python
literals. The output is committed so that a clone installs without a build;
the test suite runs this script with --check and fails when the committed
module differs from what the headers give.

    tools/generate.py            rewrite src/prncfg/_generated.py
    tools/generate.py --check    exit 1 when it is out of date
    tools/generate.py --output FILE [--root DIR]
"""

import argparse
import pathlib
import pprint
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_ROOT = HERE.parent.parent.parent
DEFAULT_OUTPUT = HERE.parent / "src" / "prncfg" / "_generated.py"

# The C types of the records' members, as ctypes names.
C_TYPES = {
    "uint8_t": "c_uint8",
    "uint32_t": "c_uint32",
    "int32_t": "c_int32",
    "uintptr_t": "c_size_t",
}


class HeaderError(Exception):
    """A header does not have the form this script reads."""


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def integer(text):
    text = text.strip().strip("()").rstrip("uU")
    return int(text, 0)


def defines(text, prefix):
    """Every `#define PREFIX... VALUE` whose value is an integer literal."""
    found = {}
    pattern = r"^#define\s+(" + prefix + r"\w*)\s+(\(?-?(?:0x[0-9A-Fa-f]+|\d+)u?\)?)"
    for name, value in re.findall(pattern, text, flags=re.M):
        found[name] = integer(value)
    return found


def documented_defines(text, prefix):
    """`#define PREFIX... VALUE /**< meaning */` as name -> (value, meaning)."""
    found = {}
    pattern = (r"^#define\s+(" + prefix + r"\w*)\s+(\(?-?\d+\)?)\s*/\*\*<\s*(.*?)\s*\*/")
    for name, value, meaning in re.findall(pattern, text, flags=re.M):
        found[name] = (integer(value), meaning)
    return found


def macro_rows(text, macro, table):
    """The argument lists of `macro(...)` inside the initialiser of `table`."""
    body = re.search(re.escape(table) + r"\[[^\]]*\]\s*=\s*\{(.*?)\n\};", text, flags=re.S)
    if not body:
        raise HeaderError("no table " + table)
    rows = []
    for arguments in re.findall(re.escape(macro) + r"\((.*?)\)\s*,", body.group(1), flags=re.S):
        parts = []
        for part in re.findall(r'(?:"(?:[^"\\]|\\.)*"\s*)+|[^,\s][^,]*', arguments):
            part = part.strip()
            if part.startswith('"'):
                part = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', part))
            parts.append(part)
        rows.append(parts)
    if not rows:
        raise HeaderError("no rows in " + table)
    return rows


def struct_fields(text, name):
    """The members of `typedef struct name {...} name;` as (member, ctype, count)."""
    body = re.search(r"typedef struct " + name + r"\s*\{(.*?)\}\s*" + name + ";", text, flags=re.S)
    if not body:
        raise HeaderError("no struct " + name)
    fields = []
    for line in strip_comments(body.group(1)).split(";"):
        line = line.strip()
        if not line:
            continue
        match = re.fullmatch(r"(\w+)\s+\**\s*(\w+)(?:\[(\d+)\])?", line)
        if not match:
            raise HeaderError("member of " + name + " not understood: " + line)
        ctype, member, count = match.groups()
        # Function pointers are stored as addresses; the binding makes them.
        fields.append((member, C_TYPES.get(ctype, "c_void_p"), int(count or 1)))
    return fields


def read_tables(root):
    include = root / "include"
    core = (include / "prncfg.h").read_text()
    options = (include / "prncfg_options.h").read_text()
    results = (include / "prncfg_results.h").read_text()
    port = (include / "prncfg_port.h").read_text()
    cmake = (root / "CMakeLists.txt").read_text()

    version = re.search(r"project\(\s*prncfg\s+VERSION\s+([0-9.]+)", cmake)
    if not version:
        raise HeaderError("CMakeLists.txt: no project(prncfg VERSION ...)")

    codes = defines(core, "PRNCFG_OK")
    codes.update(defines(core, "PRNCFG_ERR_"))
    statuses = defines(core, "PRNCFG_PORT_")
    selects = defines(core, "PRNCFG_SELECT_")
    limits = {name: value for name, value in defines(core, "PRNCFG_MAX_").items()}
    polarities = defines(options, "PRNCFG_POLARITY_")
    causes = defines(results, "PRNCFG_CAUSE_")

    option_rows = []
    for member, select, number, bit, polarity in macro_rows(options, "PRNCFG_OPTION_ROW",
                                                           "kPrncfgOptions"):
        option_rows.append((member, selects[select], int(number), int(bit),
                            polarities[polarity] == polarities["PRNCFG_POLARITY_INVERTED"]))
    if len(option_rows) != defines(options, "PRNCFG_OPTION_COUNT")["PRNCFG_OPTION_COUNT"]:
        raise HeaderError("prncfg_options.h: the rows do not match PRNCFG_OPTION_COUNT")

    cause_names = {value: name[len("PRNCFG_CAUSE_"):].lower() for name, value in causes.items()}
    result_rows = []
    for code, cause, meaning in macro_rows(results, "PRNCFG_RESULT_ROW", "kPrncfgResults"):
        result_rows.append((codes[code], code, meaning, cause_names[causes[cause]]))

    port_errors = [(value, name, meaning)
                   for name, (value, meaning) in documented_defines(port, "PRNCFG_PORT_ERR_").items()]

    return {
        "VERSION": version.group(1),
        "RESULT_CODES": codes,
        "PORT_STATUSES": statuses,
        "LIMITS": limits,
        "OPTIONS": option_rows,
        "RESULTS": result_rows,
        "PORT_ERRORS": port_errors,
        "SELECT_ALL": selects["PRNCFG_SELECT_ALL"],
        "PORT_INTERFACE_FIELDS": struct_fields(core, "PortInterface"),
        "SWITCH_RECORD_FIELDS": struct_fields(core, "MemorySwitchRecord"),
        "PRINTER_SETTING_FIELDS": struct_fields(core, "PrinterSetting"),
    }


COMMENTS = {
    "VERSION": "The project's version (CMakeLists.txt).",
    "RESULT_CODES": "PRNCFG_OK and every PRNCFG_ERR_* of prncfg.h.",
    "PORT_STATUSES": "The PortStatus values of prncfg.h.",
    "LIMITS": "The PRNCFG_MAX_* limits of prncfg.h.",
    "OPTIONS": "kPrncfgOptions: (name, select bit, switch, bit, inverted), in the table's order.",
    "RESULTS": "kPrncfgResults: (code, name, meaning, cause).",
    "PORT_ERRORS": "The PRNCFG_PORT_ERR_* results of prncfg_port.h: (code, name, meaning).",
    "SELECT_ALL": "PRNCFG_SELECT_ALL.",
    "PORT_INTERFACE_FIELDS": "PortInterface's members: (name, ctypes type, count).",
    "SWITCH_RECORD_FIELDS": "MemorySwitchRecord's members.",
    "PRINTER_SETTING_FIELDS": "PrinterSetting's members.",
}


def render(tables):
    lines = [
        '"""Tables of the C headers, generated by tools/generate.py: do not edit."""',
        "",
        "# Regenerate with: python3 bindings/python/tools/generate.py",
        "",
    ]
    for name, value in tables.items():
        lines.append("# " + COMMENTS[name])
        lines.append(name + " = " + pprint.pformat(value, width=96, sort_dicts=False))
        lines.append("")
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=DEFAULT_ROOT,
                        help="the source tree (default: the one this script is in)")
    parser.add_argument("--output", type=pathlib.Path, default=DEFAULT_OUTPUT)
    parser.add_argument("--check", action="store_true",
                        help="compare with the output file instead of writing it")
    arguments = parser.parse_args(argv)
    try:
        text = render(read_tables(arguments.root))
    except (HeaderError, KeyError, OSError) as error:
        print("generate.py: " + str(error), file=sys.stderr)
        return 2
    if arguments.check:
        current = arguments.output.read_text() if arguments.output.exists() else ""
        if current != text:
            print("generate.py: %s is out of date; run bindings/python/tools/generate.py"
                  % arguments.output, file=sys.stderr)
            return 1
        return 0
    arguments.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
