#!/usr/bin/env python3
"""Writes each binding's tables from bindings/tables.json.

bindings/tables.json is what the compiler sees in the headers (written by
tables.c, the build's prncfg_binding_tables target); this script turns it
into each language's own file, one function per language, so that no binding
reads a header itself. The written files are committed, so a clone builds
without running anything; `--check` fails while one differs from what the
JSON gives.

    emit.py [LANGUAGE...]           rewrite the files (all when none is named)
    emit.py --check [LANGUAGE...]   exit 1 when one is out of date
    emit.py --tables FILE --root DIR --check python   another tree's copy
"""

import argparse
import json
import pathlib
import pprint
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

# The ctypes type of each kind of record member.
CTYPES = {"uint8": "c_uint8", "uint32": "c_uint32", "word": "c_size_t", "function": "c_void_p"}


def python(tables):
    """bindings/python/src/prncfg/_generated.py: Python literals for ctypes."""
    values = [
        ("VERSION", "The project's version.", tables["version"]),
        ("RESULT_CODES", "Every result code of prncfg.h by name.",
         {row["name"]: row["code"] for row in tables["results"]}),
        ("PORT_STATUSES", "The PortStatus values of prncfg.h.", tables["portStatuses"]),
        ("CONSTANTS", "Limits and values of prncfg.h and prncfg_port.h.", tables["constants"]),
        ("OPTIONS", "The sixteen options, in the order the command reference lists them: "
                    "(name, select bit, switch, bit, inverted).",
         [(row["name"], row["selectBit"], row["switch"], row["bit"], row["inverted"])
          for row in tables["options"]]),
        ("RESULTS", "kPrncfgResults: (code, name, meaning, cause).",
         [(row["code"], row["name"], row["meaning"], row["cause"]) for row in tables["results"]]),
        ("UNKNOWN_RESULT", "The texts of a value that is no result code: (name, meaning, cause).",
         (tables["unknownResult"]["name"], tables["unknownResult"]["meaning"],
          tables["unknownResult"]["cause"])),
        ("PORT_ERRORS", "kPrncfgPortResults of prncfg_port.h: (code, name, meaning).",
         [(row["code"], row["name"], row["meaning"]) for row in tables["portResults"]]),
    ]
    for record, name in (("PortInterface", "PORT_INTERFACE_FIELDS"),
                         ("MemorySwitchRecord", "SWITCH_RECORD_FIELDS"),
                         ("PrinterSetting", "PRINTER_SETTING_FIELDS")):
        values.append((name, record + "'s members: (name, ctypes type, count).",
                       [(member["name"], CTYPES[member["type"]], member["count"])
                        for member in tables["records"][record]]))
    lines = ['"""Tables of the C headers, written by bindings/generate/emit.py: do not edit."""',
             "", "# Regenerate with: cmake --build BUILD --target prncfg_binding_tables", ""]
    for name, comment, value in values:
        lines.append("# " + comment)
        lines.append(name + " = " + pprint.pformat(value, width=96, sort_dicts=False))
        lines.append("")
    return "\n".join(lines)


def _cs_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _cs_xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _pascal(macro):
    """PRNCFG_ERR_NO_RESPONSE -> NoResponse, PRNCFG_PORT_ERR_URI -> Uri, PRNCFG_OK -> Ok."""
    for prefix in ("PRNCFG_PORT_ERR_", "PRNCFG_ERR_", "PRNCFG_"):
        if macro.startswith(prefix):
            macro = macro[len(prefix):]
            break
    return "".join(word[:1].upper() + word[1:].lower() for word in macro.split("_"))


def dotnet(tables):
    """bindings/dotnet/src/NativeTables.cs: the public result constants and the internal tables."""
    sizes = tables["sizes"]
    out = ["// Written by bindings/generate/emit.py from bindings/tables.json. Do not edit:",
           "// after a change to the headers run",
           "// `cmake --build BUILD --target prncfg_binding_tables`.",
           "namespace Prncfg", "{",
           "    /// <summary>The result codes of libprncfg, as its header names them.</summary>",
           "    public static class Results", "    {"]
    for index, row in enumerate(tables["results"]):
        out.append("        /// <summary>%s (%d): %s.</summary>"
                   % (_cs_xml(row["name"]), row["code"], _cs_xml(row["meaning"])))
        out.append("        public const int %s = %d;" % (_pascal(row["name"]), row["code"]))
        if index + 1 < len(tables["results"]):
            out.append("")
    out += ["    }", "",
            "    /// <summary>The results of opening a port, as libprncfg-port's header names "
            "them.</summary>",
            "    public static class PortResults", "    {"]
    for index, row in enumerate(tables["portResults"]):
        out.append("        /// <summary>%s (%d): %s.</summary>"
                   % (_cs_xml(row["name"]), row["code"], _cs_xml(row["meaning"])))
        out.append("        public const int %s = %d;" % (_pascal(row["name"]), row["code"]))
        if index + 1 < len(tables["portResults"]):
            out.append("")
    out += ["    }", "", "    internal static class NativeTables", "    {"]
    for name, key in (("SwitchRecordSize", "switchRecord"), ("MaxSetRecords", "maxSetRecords"),
                      ("SettingSize", "setting"), ("SelectMaskOffset", "selectMaskOffset"),
                      ("SkipEnterOffset", "skipEnterOffset"), ("SkipExitOffset", "skipExitOffset")):
        out.append("        internal const int %s = %d;" % (name, sizes[key]))
    out.append("")
    out.append("        // PortInterface, in pointer-sized words.")
    out.append("        internal const int PortWords = %d;" % sizes["portInterfaceWords"])
    for member in tables["records"]["PortInterface"]:
        if not member["name"].startswith("reserved"):
            out.append("        internal const int Port%sWord = %d;"
                       % (member["name"][:1].upper() + member["name"][1:], member["word"]))
    out += ["",
            "        // Name, selection bit, switch, bit, inverted, offset in PrinterSetting, in the",
            "        // order the command reference lists them.",
            "        internal static readonly OptionRow[] Options =", "        {"]
    for row in tables["options"]:
        out.append("            new OptionRow(%s, 0x%08Xu, %d, %d, %s, %d),"
                   % (_cs_string(row["name"]), row["selectBit"], row["switch"], row["bit"],
                      "true" if row["inverted"] else "false", row["offset"]))
    out += ["        };", "",
            "        internal const string UnknownName = %s;" % _cs_string(tables["unknownResult"]["name"]),
            "        internal const string UnknownMeaning = %s;"
            % _cs_string(tables["unknownResult"]["meaning"]),
            "",
            "        // Code, name, meaning.",
            "        internal static readonly ResultRow[] Results =", "        {"]
    for row in tables["results"]:
        out.append("            new ResultRow(%d, %s, %s)," % (row["code"], _cs_string(row["name"]),
                                                          _cs_string(row["meaning"])))
    out += ["        };", "",
            "        // Port results: code, name, meaning.",
            "        internal static readonly ResultRow[] PortResults =", "        {"]
    for row in tables["portResults"]:
        out.append("            new ResultRow(%d, %s, %s)," % (row["code"], _cs_string(row["name"]),
                                                          _cs_string(row["meaning"])))
    out += ["        };", "    }", "}", ""]
    return "\n".join(out)


# Each language: the function that writes its file and where the file is.
LANGUAGES = {
    "python": (python, "bindings/python/src/prncfg/_generated.py"),
    "dotnet": (dotnet, "bindings/dotnet/src/NativeTables.cs"),
}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("languages", nargs="*", metavar="LANGUAGE",
                        help="one of %s (default: all)" % ", ".join(LANGUAGES))
    parser.add_argument("--tables", type=pathlib.Path, default=ROOT / "bindings" / "tables.json")
    parser.add_argument("--root", type=pathlib.Path, default=ROOT,
                        help="the tree whose files are written or checked")
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    arguments = parser.parse_args(argv)
    unknown = [name for name in arguments.languages if name not in LANGUAGES]
    if unknown:
        parser.error("unknown language %s; known: %s" % (", ".join(unknown), ", ".join(LANGUAGES)))
    try:
        tables = json.loads(arguments.tables.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        print("emit.py: %s: %s" % (arguments.tables, error), file=sys.stderr)
        return 2
    status = 0
    for name in arguments.languages or list(LANGUAGES):
        function, relative = LANGUAGES[name]
        path = arguments.root / relative
        text = function(tables)
        if not arguments.check:
            path.write_text(text, encoding="utf-8")
            continue
        current = path.read_text(encoding="utf-8") if path.exists() else ""
        if current != text:
            print("emit.py: %s is out of date with %s; run "
                  "`cmake --build BUILD --target prncfg_binding_tables`" % (path, arguments.tables),
                  file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
