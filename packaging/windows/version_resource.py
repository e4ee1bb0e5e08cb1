#!/usr/bin/env python3
"""Reads the version resource of Windows binaries.

    version_resource.py file-version FILE
        prints the file version of FILE as MSI writes it (0.1.0.0)
    version_resource.py string FILE NAME
        prints the StringFileInfo value NAME of FILE (LegalCopyright, ...)
    version_resource.py check VERSION COPYRIGHT FILE...
        checks each FILE against the project, one line per problem

scripts/package-windows writes the file versions into the MSI's File table,
which the installer compares before it replaces a file. The check is the
tests': for each .exe or .dll, the fixed file and product versions and the
FileVersion and ProductVersion strings are VERSION, ProductName is prncfg,
LegalCopyright is COPYRIGHT, OriginalFilename is the file's own name, the file
type matches its extension and FileDescription is not empty. The resource is
taken out of the file by wrestool (icoutils) and its VS_VERSIONINFO tree
parsed here.
"""
import os
import struct
import subprocess
import sys


def parse_node(data, offset):
    """One VS_VERSIONINFO node: (key, value, children, end offset)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    if value_type == 1:  # text, counted in characters with its terminator
        value = data[pos:pos + 2 * value_length].decode("utf-16-le").rstrip("\0")
        pos += 2 * value_length
    else:
        value = data[pos:pos + value_length]
        pos += value_length
    children = []
    pos = (pos + 3) & ~3
    while pos < end:
        child = parse_node(data, pos)
        children.append(child)
        pos = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(path):
    raw = subprocess.run(["wrestool", "-x", "--raw", "--type=16", path], check=True,
                         stdout=subprocess.PIPE).stdout
    if not raw:
        raise ValueError("no version resource")
    key, fixed, children, _ = parse_node(raw, 0)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        raise ValueError("not a VS_VERSION_INFO with a VS_FIXEDFILEINFO")
    fields = struct.unpack("<13I", fixed)
    if fields[0] != 0xFEEF04BD:
        raise ValueError("VS_FIXEDFILEINFO has a wrong signature")
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, entries, _ in tables:
                for name, text, _, _ in entries:
                    strings[name] = text
    return fields, strings


def split_version(version):
    parts = [int(p) for p in version.split(".")] + [0, 0, 0, 0]
    return parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]


def problems(path, version, copyright_line):
    fields, strings = version_info(path)
    name = os.path.basename(path)
    expected_type = {".exe": 1, ".dll": 2}[os.path.splitext(name)[1].lower()]
    expected = split_version(version)
    found = []
    if (fields[2], fields[3]) != expected:
        found.append("FILEVERSION is not %s" % version)
    if (fields[4], fields[5]) != expected:
        found.append("PRODUCTVERSION is not %s" % version)
    if fields[9] != expected_type:
        found.append("FILETYPE is %d, not %d" % (fields[9], expected_type))
    wanted = {"FileVersion": version, "ProductVersion": version, "ProductName": "prncfg",
              "LegalCopyright": copyright_line, "OriginalFilename": name}
    for key, value in wanted.items():
        if strings.get(key) != value:
            found.append("%s is %r, not %r" % (key, strings.get(key), value))
    if not strings.get("FileDescription"):
        found.append("FileDescription is empty")
    return found


def main(argv):
    if len(argv) == 3 and argv[1] == "file-version":
        fields, _ = version_info(argv[2])
        print("%d.%d.%d.%d" % (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF))
        return 0
    if len(argv) == 4 and argv[1] == "string":
        _, strings = version_info(argv[2])
        if argv[3] not in strings:
            sys.stderr.write("%s has no %s\n" % (argv[2], argv[3]))
            return 1
        print(strings[argv[3]])
        return 0
    if len(argv) < 5 or argv[1] != "check":
        sys.stderr.write(__doc__)
        return 2
    version, copyright_line, files = argv[2], argv[3], argv[4:]
    status = 0
    for path in files:
        try:
            found = problems(path, version, copyright_line)
        except (OSError, ValueError, KeyError, struct.error, subprocess.CalledProcessError) as error:
            found = [str(error)]
        for problem in found:
            print("%s: %s" % (path, problem))
            status = 1
        if not found:
            print("%s: version %s" % (path, version))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
