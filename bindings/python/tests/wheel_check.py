"""Checks a wheel the way an installer reads it: every file in RECORD once with
its hash and size, METADATA 2.1 and WHEEL naming the wheel's own name, version
and tag.

    wheel_check.py WHEEL TAG [FILE...]
        checks WHEEL, that its tag is py3-none-TAG and that each FILE is in it,
        byte for byte, as prncfg/NAME; prints the wheel's file names
The Windows package checks (scripts/test-windows-package) run it on the
Windows wheels; the python tests import it.
"""

import base64
import csv
import email.parser
import hashlib
import io
import os
import re
import sys
import zipfile


class WheelFault(Exception):
    pass


def check_wheel(path):
    """The wheel's (tag, WHEEL fields, METADATA fields, {name: bytes}); WheelFault when it is wrong."""
    match = re.fullmatch(r"([a-z0-9_]+)-([0-9][^-]*)-(py3)-(none)-([a-z0-9_]+)\.whl",
                         os.path.basename(path))
    if not match:
        raise WheelFault("%s: not a wheel's file name" % path)
    name, version, _, _, tag = match.groups()
    dist_info = "%s-%s.dist-info" % (name, version)
    with zipfile.ZipFile(path) as archive:
        files = {info.filename: archive.read(info) for info in archive.infolist()
                 if not info.is_dir()}
    record_name = dist_info + "/RECORD"
    if record_name not in files:
        raise WheelFault("%s: no %s" % (path, record_name))
    rows = list(csv.reader(io.StringIO(files[record_name].decode("utf-8"))))
    listed = [row[0] for row in rows]
    if sorted(listed) != sorted(files) or len(set(listed)) != len(listed):
        raise WheelFault("%s: RECORD lists %s, the wheel holds %s" %
                         (path, sorted(listed), sorted(files)))
    for row in rows:
        if len(row) != 3:
            raise WheelFault("%s: RECORD row %r" % (path, row))
        file_name, digest, size = row
        if file_name == record_name:
            if digest or size:
                raise WheelFault("%s: RECORD gives itself a hash" % path)
            continue
        data = files[file_name]
        expected = "sha256=" + base64.urlsafe_b64encode(
            hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
        if digest != expected or size != str(len(data)):
            raise WheelFault("%s: %s is not as RECORD says" % (path, file_name))
    parser = email.parser.BytesParser()
    wheel = parser.parsebytes(files.get(dist_info + "/WHEEL", b""))
    metadata = parser.parsebytes(files.get(dist_info + "/METADATA", b""))
    if wheel["Wheel-Version"] != "1.0" or wheel.get_all("Tag") != ["py3-none-" + tag]:
        raise WheelFault("%s: WHEEL says %s" % (path, dict(wheel.items())))
    if (metadata["Metadata-Version"], metadata["Name"], metadata["Version"]) != (
            "2.1", name, version):
        raise WheelFault("%s: METADATA says %s" % (path, dict(metadata.items())))
    return tag, wheel, metadata, files


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        tag, _, _, files = check_wheel(argv[1])
        if tag != argv[2]:
            raise WheelFault("%s: tag %s, not %s" % (argv[1], tag, argv[2]))
        for path in argv[3:]:
            with open(path, "rb") as stream:
                if files.get("prncfg/" + os.path.basename(path)) != stream.read():
                    raise WheelFault("%s: prncfg/%s is not %s" %
                                     (argv[1], os.path.basename(path), path))
    except WheelFault as fault:
        print("FAIL: %s" % fault)
        return 1
    for name in sorted(files):
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
