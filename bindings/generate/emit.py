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


def _java_constant(macro):
    """PRNCFG_ERR_NO_RESPONSE -> ERR_NO_RESPONSE, PRNCFG_PORT_BUSY -> PORT_BUSY."""
    return macro[len("PRNCFG_"):] if macro.startswith("PRNCFG_") else macro


def java(tables):
    """bindings/java/src/org/prncfg/NativeTables.java: the package's internal tables."""
    sizes = tables["sizes"]
    words = {member["name"]: member["word"] for member in tables["records"]["PortInterface"]}
    out = ["// Written by bindings/generate/emit.py from bindings/tables.json. Do not edit:",
           "// after a change to the headers run",
           "// `cmake --build BUILD --target prncfg_binding_tables`.",
           "package org.prncfg;", "",
           "final class NativeTables {", "  private NativeTables() {}", "",
           "  static final String VERSION = %s;" % _cs_string(tables["version"]), ""]
    for row in tables["results"]:
        out.append("  static final int %s = %d;" % (_java_constant(row["name"]), row["code"]))
    out.append("")
    for name, value in tables["portStatuses"].items():
        out.append("  static final int %s = 0x%08X;" % (_java_constant(name), value))
    out.append("")
    out.append("  static final int BIT_KEEP = %d;" % tables["constants"]["PRNCFG_BIT_KEEP"])
    for name, key in (("SWITCH_RECORD_SIZE", "switchRecord"), ("MAX_SET_RECORDS", "maxSetRecords"),
                      ("SETTING_SIZE", "setting"), ("SETTING_SELECT_MASK", "selectMaskOffset"),
                      ("SETTING_SKIP_ENTER", "skipEnterOffset"),
                      ("SETTING_SKIP_EXIT", "skipExitOffset"),
                      ("PORT_RECORD_WORDS", "portInterfaceWords")):
        out.append("  static final int %s = %d;" % (name, sizes[key]))
    for name, member in (("PORT_HANDLE_WORD", "handle"), ("PORT_READ_WORD", "read"),
                         ("PORT_WRITE_WORD", "write"), ("PORT_WRITE_CHECK_WORD", "writeCheck"),
                         ("PORT_PREPARE_HOOK_WORD", "prepareHook")):
        out.append("  static final int %s = %d;" % (name, words[member]))
    out += ["",
            "  // Name, selection bit, switch, bit, inverted, offset in PrinterSetting, in the",
            "  // order the command reference lists them.",
            "  static final OptionRow[] OPTIONS = {"]
    for row in tables["options"]:
        out.append("    new OptionRow(%s, 0x%08X, %d, %d, %s, %d),"
                   % (_cs_string(row["name"]), row["selectBit"], row["switch"], row["bit"],
                      "true" if row["inverted"] else "false", row["offset"]))
    unknown = tables["unknownResult"]
    out += ["  };", "",
            "  static final ResultRow UNKNOWN_RESULT =",
            "      new ResultRow(0, %s, %s, %s);" % (_cs_string(unknown["name"]),
                                                    _cs_string(unknown["meaning"]),
                                                    _cs_string(unknown["cause"])),
            "", "  // Code, name, meaning, cause.", "  static final ResultRow[] RESULTS = {"]
    for row in tables["results"]:
        out.append("    new ResultRow(%d, %s, %s, %s)," % (row["code"], _cs_string(row["name"]),
                                                        _cs_string(row["meaning"]),
                                                        _cs_string(row["cause"])))
    out += ["  };", "", "  // The results of opening a port: code, name, meaning.",
            "  static final ResultRow[] PORT_RESULTS = {"]
    for row in tables["portResults"]:
        out.append("    new ResultRow(%d, %s, %s, \"port\")," % (row["code"], _cs_string(row["name"]),
                                                              _cs_string(row["meaning"])))
    out += ["  };", "}", ""]
    return "\n".join(out)


def node(tables):
    """bindings/node/lib/tables.json: what the Node package reads, as JSON it ships."""
    chosen = {
        "written": "by bindings/generate/emit.py from bindings/tables.json; do not edit: "
                   "cmake --build BUILD --target prncfg_binding_tables",
        "version": tables["version"],
        "sizes": {key: tables["sizes"][key] for key in (
            "switchRecord", "setting", "selectMaskOffset", "skipEnterOffset", "skipExitOffset")},
        "bitKeep": tables["constants"]["PRNCFG_BIT_KEEP"],
        "options": tables["options"],
        "results": tables["results"],
        "unknownResult": tables["unknownResult"],
        "portResults": tables["portResults"],
    }
    return json.dumps(chosen, indent=1, ensure_ascii=False) + "\n"


# Each language: the function that writes its file and where the file is.
LANGUAGES = {
    "python": (python, "bindings/python/src/prncfg/_generated.py"),
    "dotnet": (dotnet, "bindings/dotnet/src/NativeTables.cs"),
    "java": (java, "bindings/java/src/org/prncfg/NativeTables.java"),
    "node": (node, "bindings/node/lib/tables.json"),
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
