#!/usr/bin/env python3
"""The Java binding's dist jar: the plain jar with the native libraries inside.

JNA's resource folders hold each platform's libraries under the names the
binding looks for: linux-x86-64/libprncfg.so and libprncfg-port.so,
win32-x86/ and win32-x86-64/ prncfg.dll and prncfg-port.dll (with any DLL
they import that Windows does not have), so that one jar works on Linux and
on both Windows architectures.

    dist_jar.py make PLAIN_JAR OUT_JAR [--FOLDER DIR]...
    dist_jar.py check JAR [FOLDER...]

`make` takes each FOLDER's libraries (linux-x86-64: libprncfg.so.0 and
libprncfg-port.so.0) from the DIRs given for it; a FOLDER may be given more
than once. `check` fails unless the jar holds the binding's classes, as
Java 11 bytecode, and each FOLDER (default: all three) with both libraries,
each built for its folder's machine (ELF e_machine, PE Machine), and every
DLL a folder holds imports only DLLs of that folder or of Windows itself.
"""

import pathlib
import struct
import sys
import zipfile

# Folder: (the libraries by the names the binding looks for, the format and machine).
FOLDERS = {
    "linux-x86-64": (("libprncfg.so", "libprncfg-port.so"), ("elf", 62)),
    "win32-x86": (("prncfg.dll", "prncfg-port.dll"), ("pe", 0x14C)),
    "win32-x86-64": (("prncfg.dll", "prncfg-port.dll"), ("pe", 0x8664)),
}
JAVA_11 = 55
# Where make finds each library of a Linux build folder: its soname's file.
LINUX_SOURCES = {"libprncfg.so": "libprncfg.so.0", "libprncfg-port.so": "libprncfg-port.so.0"}
# DLLs every Windows has (and the C runtime's API sets).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "ws2_32.dll", "setupapi.dll",
               "msvcrt.dll", "ntdll.dll", "shell32.dll", "ole32.dll", "cfgmgr32.dll",
               "bcrypt.dll", "iphlpapi.dll", "shlwapi.dll"}


def elf_machine(data):
    if data[:4] != b"\x7fELF" or len(data) < 20:
        return None
    order = "<" if data[5] == 1 else ">"
    return struct.unpack(order + "H", data[18:20])[0]


def _pe_header(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    offset = struct.unpack("<I", data[0x3C:0x40])[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return offset + 4


def pe_machine(data):
    header = _pe_header(data)
    return None if header is None else struct.unpack("<H", data[header:header + 2])[0]


def pe_imports(data):
    """The names of the DLLs a PE file imports, lower case."""
    header = _pe_header(data)
    sections_count = struct.unpack("<H", data[header + 2:header + 4])[0]
    optional_size = struct.unpack("<H", data[header + 16:header + 18])[0]
    optional = header + 20
    magic = struct.unpack("<H", data[optional:optional + 2])[0]
    directories = optional + (96 if magic == 0x10B else 112)
    import_rva = struct.unpack("<I", data[directories + 8:directories + 12])[0]
    sections = []
    table = optional + optional_size
    for index in range(sections_count):
        entry = table + 40 * index
        size, address, _, raw = struct.unpack("<IIII", data[entry + 8:entry + 24])
        sections.append((address, size, raw))

    def file_offset(rva):
        for address, size, raw in sections:
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError("RVA %#x is in no section" % rva)

    names = []
    if import_rva == 0:
        return names
    descriptor = file_offset(import_rva)
    while True:
        name_rva = struct.unpack("<I", data[descriptor + 12:descriptor + 16])[0]
        if name_rva == 0:
            break
        start = file_offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii").lower())
        descriptor += 20
    return names


def _find(folders, name):
    for folder in folders:
        if (folder / name).exists():
            return folder / name
    raise SystemExit("dist_jar.py: %s is in none of %s" % (name, ", ".join(map(str, folders))))


def make(arguments):
    plain, out = pathlib.Path(arguments[0]), pathlib.Path(arguments[1])
    given = {}
    rest = arguments[2:]
    while len(rest) >= 2:
        name = rest[0][2:]
        if not rest[0].startswith("--") or name not in FOLDERS:
            raise SystemExit("dist_jar.py: unknown option %s" % rest[0])
        given.setdefault(name, []).append(pathlib.Path(rest[1]))
        rest = rest[2:]
    if rest:
        raise SystemExit("dist_jar.py: %s needs a folder" % rest[0])
    sources = {}
    for name, folders in given.items():
        if name == "linux-x86-64":
            files = {target: _find(folders, source) for target, source in LINUX_SOURCES.items()}
        else:
            files = {target: _find(folders, target) for target in FOLDERS[name][0]}
            # What the two libraries import from outside Windows travels with them.
            for target in list(files):
                for imported in pe_imports(files[target].read_bytes()):
                    if imported not in SYSTEM_DLLS and not imported.startswith("api-ms-"):
                        files.setdefault(imported, _find(folders, imported))
        sources[name] = files
    out.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(plain) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as jar:
        # The manifest stays first, as the jar tool writes it.
        for item in source.infolist():
            jar.writestr(item, source.read(item.filename))
        for name, files in sources.items():
            folder = zipfile.ZipInfo(name + "/", date_time=(1980, 1, 1, 0, 0, 0))
            jar.writestr(folder, b"")
            for target, path in sorted(files.items()):
                info = zipfile.ZipInfo(name + "/" + target, date_time=(1980, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                jar.writestr(info, path.read_bytes())
    print("%s: %s" % (out, ", ".join(sorted(sources)) or "no native folders"))
    return 0


def check(arguments):
    jar_path = arguments[0]
    wanted = arguments[1:] or list(FOLDERS)
    problems = []
    with zipfile.ZipFile(jar_path) as jar:
        names = set(jar.namelist())
        if "org/prncfg/Printer.class" not in names:
            problems.append("no org/prncfg/Printer.class")
        else:
            # Class files of Java 11 carry major version 55.
            major = struct.unpack(">H", jar.read("org/prncfg/Printer.class")[6:8])[0]
            if major != JAVA_11:
                problems.append("org/prncfg/Printer.class is of class file version %d, not %d"
                                % (major, JAVA_11))
        for folder in wanted:
            libraries, (kind, machine) = FOLDERS[folder]
            held = {name.split("/", 1)[1].lower() for name in names
                    if name.startswith(folder + "/") and not name.endswith("/")}
            for library in libraries:
                if library not in held:
                    problems.append("%s/%s is missing" % (folder, library))
            for library in sorted(held):
                data = jar.read(folder + "/" + library)
                found = elf_machine(data) if kind == "elf" else pe_machine(data)
                if found != machine:
                    problems.append("%s/%s is for machine %s, not %#x" % (
                        folder, library, "none" if found is None else hex(found), machine))
                    continue
                if kind == "pe":
                    for imported in pe_imports(data):
                        if (imported not in SYSTEM_DLLS and not imported.startswith("api-ms-")
                                and imported not in held):
                            problems.append("%s/%s imports %s, which the folder lacks"
                                            % (folder, library, imported))
    for problem in problems:
        print("dist_jar.py: %s: %s" % (jar_path, problem), file=sys.stderr)
    if not problems:
        print("%s: %s hold the libraries for their machines" % (jar_path, ", ".join(wanted)))
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "make":
        return make(argv[1:])
    if len(argv) >= 2 and argv[0] == "check" and all(f in FOLDERS for f in argv[2:]):
        return check(argv[1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
