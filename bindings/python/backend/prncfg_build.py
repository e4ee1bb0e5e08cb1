"""The build backend of the prncfg package, with nothing but the standard library.

pip (or any other front end) calls it through pyproject.toml's `backend-path`,
so the package builds offline with any Python 3.9 or later, with no setuptools
or wheel installed. It makes

- the wheel: the modules of src/prncfg, py.typed and the .dist-info folder
  (METADATA 2.1 from pyproject.toml's [project] table, WHEEL, RECORD with
  every file's hash and size);
- the sdist: what a wheel is built from, with PKG-INFO;
- an editable wheel, which points the interpreter at src/.

A wheel for one platform carries the native libraries beside the modules,
where the package's loader looks first: the config settings `platform` (the
wheel's platform tag, e.g. linux_x86_64, win32, win_amd64) and `library` (one
path or a list of paths; the file keeps its name) say which. The packaging
scripts run this file directly:

    python3 backend/prncfg_build.py wheel OUT_DIR [--platform TAG --library FILE...]
    python3 backend/prncfg_build.py sdist OUT_DIR
"""

import base64
import csv
import gzip
import hashlib
import io
import json
import os
import re
import sys
import tarfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "prncfg"
GENERATOR = "prncfg_build"

# The [project] keys this backend writes into METADATA; any other key is
# refused rather than left out of the distribution without a word.
_PROJECT_KEYS = {"name", "version", "description", "readme", "license", "requires-python",
                 "authors", "classifiers", "dependencies", "optional-dependencies", "urls",
                 "dynamic"}

# What a platform's wheel carries beside the modules, and the binary format
# and machine its libraries must be built for.
_PLATFORMS = {
    "linux_x86_64": (("libprncfg.so.0", "libprncfg-port.so.0"), ("elf", 0x3E)),
    "win32": (("prncfg.dll", "prncfg-port.dll"), ("pe", 0x14C)),
    "win_amd64": (("prncfg.dll", "prncfg-port.dll"), ("pe", 0x8664)),
}


class BuildError(Exception):
    """A fault in the project's files or in the config settings."""


# -- pyproject.toml ----------------------------------------------------------

_KEY = r"[A-Za-z0-9_-]+"
_STRING = r'"(?:[^"\\]|\\.)*"'


def _parse(text, position, where):
    """(value, next position) of one value at text[position:]: a string, true,
    false, a list or a table on one line, of those values."""
    while position < len(text) and text[position] in " \t":
        position += 1
    rest = text[position:]
    string = re.match(_STRING, rest)
    if string:
        try:
            value = json.loads(string.group(0))
        except ValueError as error:
            raise BuildError("%s: bad string %s" % (where, string.group(0))) from error
        return value, position + string.end()
    for word, value in (("true", True), ("false", False)):
        if rest.startswith(word):
            return value, position + len(word)
    if rest[:1] in ("[", "{"):
        closing = "]" if rest[0] == "[" else "}"
        items = [] if closing == "]" else {}
        position += 1
        while True:
            while position < len(text) and text[position] in " \t":
                position += 1
            if text[position:position + 1] == closing:
                return items, position + 1
            if closing == "]":
                item, position = _parse(text, position, where)
                items.append(item)
            else:
                key = re.match(_KEY, text[position:])
                if not key:
                    break
                position += key.end()
                equals = re.match(r"\s*=", text[position:])
                if not equals:
                    break
                item, position = _parse(text, position + equals.end(), where)
                items[key.group(0)] = item
            separator = re.match(r"\s*(,|(?=[\]}]))", text[position:])
            if not separator:
                break
            position += separator.end()
    raise BuildError("%s: a value this backend does not read: %s" % (where, text.strip()))


def _value(text, where):
    value, end = _parse(text, 0, where)
    if text[end:].strip():
        raise BuildError("%s: a value this backend does not read: %s" % (where, text.strip()))
    return value


def _strip_comment(line):
    """The line without a comment that is outside every string."""
    quoted = False
    escaped = False
    for index, char in enumerate(line):
        if escaped:
            escaped = False
        elif char == "\\" and quoted:
            escaped = True
        elif char == '"':
            quoted = not quoted
        elif char == "#" and not quoted:
            return line[:index]
    return line


def read_toml_subset(text):
    """Reads the part of TOML that pyproject.toml uses, for Pythons without
    tomllib (before 3.11): [tables], key = value with the values of _parse (a
    list may go over several lines), comments. Anything else is a BuildError."""
    document = {}
    table = document
    pending = None
    for number, raw in enumerate(text.splitlines(), 1):
        where = "pyproject.toml:%d" % number
        line = _strip_comment(raw).strip()
        if pending is not None:
            pending[1].append(line)
            if line.endswith("]"):
                key, parts, start = pending
                pending = None
                table[key] = _value(" ".join(parts), "pyproject.toml:%d" % start)
            continue
        if not line:
            continue
        header = re.fullmatch(r"\[\s*(" + _KEY + r"(?:\." + _KEY + r")*)\s*\]", line)
        if header:
            table = document
            for part in header.group(1).split("."):
                table = table.setdefault(part, {})
            continue
        pair = re.fullmatch(r"(" + _KEY + r'|"[^"]*")\s*=\s*(.+)', line)
        if not pair:
            raise BuildError("%s: a line this backend does not read: %s" % (where, raw))
        key = pair.group(1).strip('"')
        if key in table:
            raise BuildError("%s: %s given twice" % (where, key))
        if pair.group(2).startswith("[") and not pair.group(2).endswith("]"):
            pending = (key, [pair.group(2)], number)
            continue
        table[key] = _value(pair.group(2), where)
    if pending is not None:
        raise BuildError("pyproject.toml:%d: a list without its end" % pending[2])
    return document


def _read_pyproject(root):
    with open(os.path.join(root, "pyproject.toml"), encoding="utf-8") as stream:
        text = stream.read()
    try:
        import tomllib  # Python 3.11 and later
    except ImportError:
        return read_toml_subset(text)
    return tomllib.loads(text)


def _version(root):
    """The version bindings/generate/emit.py wrote into the package."""
    path = os.path.join(root, "src", PACKAGE, "_generated.py")
    with open(path, encoding="utf-8") as stream:
        found = re.search(r"^VERSION = ['\"]([0-9][0-9A-Za-z.+-]*)['\"]$", stream.read(), re.M)
    if not found:
        raise BuildError("%s: no VERSION" % path)
    return found.group(1)


class Project:
    """The distribution's name, version and METADATA, from the project's files."""

    def __init__(self, root=ROOT):
        self.root = root
        project = _read_pyproject(root).get("project")
        if not isinstance(project, dict):
            raise BuildError("pyproject.toml: no [project] table")
        unknown = sorted(set(project) - _PROJECT_KEYS)
        if unknown:
            raise BuildError("pyproject.toml: [project] keys this backend does not write: %s" %
                             ", ".join(unknown))
        if project.get("dynamic", []) != ["version"] or "version" in project:
            raise BuildError("pyproject.toml: the version must be dynamic, and nothing else")
        self.project = project
        self.name = project["name"]
        if self.name != PACKAGE:
            raise BuildError("pyproject.toml: the project is %s, not %s" % (self.name, PACKAGE))
        self.version = _version(root)

    def metadata(self):
        """METADATA (and PKG-INFO) in the core metadata format 2.1."""
        project = self.project
        lines = [("Metadata-Version", "2.1"), ("Name", self.name), ("Version", self.version)]
        if "description" in project:
            lines.append(("Summary", project["description"]))
        for author in project.get("authors", []):
            if "name" in author:
                lines.append(("Author", author["name"]))
            if "email" in author:
                lines.append(("Author-email", author["email"]))
        license_ = project.get("license")
        if isinstance(license_, dict) and "text" in license_:
            lines.append(("License", license_["text"]))
        elif license_ is not None:
            raise BuildError("pyproject.toml: license must be {text = ...}")
        for label, url in sorted(project.get("urls", {}).items()):
            lines.append(("Project-URL", "%s, %s" % (label, url)))
        if "requires-python" in project:
            lines.append(("Requires-Python", project["requires-python"]))
        for classifier in project.get("classifiers", []):
            lines.append(("Classifier", classifier))
        for requirement in project.get("dependencies", []):
            lines.append(("Requires-Dist", requirement))
        for extra, requirements in sorted(project.get("optional-dependencies", {}).items()):
            lines.append(("Provides-Extra", extra))
            for requirement in requirements:
                lines.append(("Requires-Dist", '%s; extra == "%s"' % (requirement, extra)))
        body = ""
        readme = project.get("readme")
        if readme is not None:
            if not isinstance(readme, str) or not readme.endswith(".md"):
                raise BuildError("pyproject.toml: readme must name a .md file")
            with open(os.path.join(self.root, readme), encoding="utf-8") as stream:
                body = stream.read()
            lines.append(("Description-Content-Type", "text/markdown"))
        for key, value in lines:
            if "\n" in value:
                raise BuildError("pyproject.toml: %s has a line break" % key)
        text = "".join("%s: %s\n" % pair for pair in lines)
        return text + ("\n" + body if body else "")

    def modules(self):
        """(name in the wheel, path) of the package's files: its modules and py.typed."""
        folder = os.path.join(self.root, "src", PACKAGE)
        files = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".py") or name == "py.typed":
                files.append(("%s/%s" % (PACKAGE, name), os.path.join(folder, name)))
        if ("%s/py.typed" % PACKAGE) not in (name for name, _ in files):
            raise BuildError("src/%s/py.typed is missing" % PACKAGE)
        return files

    def model_files(self):
        """(name, path) of the model files prncfg ships: the sdist's models/,
        or the repository's two folders up; none when neither is there."""
        for folder in (os.path.join(self.root, "models"),
                       os.path.join(self.root, os.pardir, os.pardir, "models")):
            if os.path.isdir(folder):
                return [(name, os.path.join(folder, name)) for name in sorted(os.listdir(folder))
                        if name.endswith(".json")]
        return []

    def license_file(self):
        """LICENSE: the sdist's own, or the repository's two folders up."""
        for path in (os.path.join(self.root, "LICENSE"),
                     os.path.join(self.root, os.pardir, os.pardir, "LICENSE")):
            if os.path.isfile(path):
                return path
        return None


# -- archives ----------------------------------------------------------------

def _timestamp():
    """SOURCE_DATE_EPOCH when it is set, so that a rebuild gives the same bytes."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        return max(int(epoch), 315532800)  # zip's dates begin in 1980
    return 315532800


def _record_hash(data):
    digest = hashlib.sha256(data).digest()
    return "sha256=" + base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class _Wheel:
    """A wheel being written: every file goes into RECORD, RECORD last."""

    def __init__(self, path, dist_info):
        self.zip = zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED)
        self.dist_info = dist_info
        self.records = []
        self.date = time.gmtime(_timestamp())[:6]

    def add(self, name, data, mode=0o644):
        info = zipfile.ZipInfo(name, self.date)
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        self.zip.writestr(info, data)
        self.records.append((name, _record_hash(data), str(len(data))))

    def close(self):
        record = self.dist_info + "/RECORD"
        text = io.StringIO()
        writer = csv.writer(text, lineterminator="\n")
        writer.writerows(self.records)
        writer.writerow((record, "", ""))
        info = zipfile.ZipInfo(record, self.date)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        self.zip.writestr(info, text.getvalue().encode("utf-8"))
        self.zip.close()


def _read(path):
    with open(path, "rb") as stream:
        return stream.read()


def _check_library(path, tag):
    """Refuses a library of another name, format or machine than the platform's."""
    names, (kind, machine) = _PLATFORMS[tag]
    name = os.path.basename(path)
    if name not in names:
        raise BuildError("%s: a %s wheel carries %s" % (path, tag, " and ".join(names)))
    data = _read(path)
    found = None
    if kind == "elf" and data[:4] == b"\x7fELF" and data[4] == 2:
        found = int.from_bytes(data[18:20], "little")
    elif kind == "pe" and data[:2] == b"MZ" and len(data) > 0x40:
        offset = int.from_bytes(data[0x3C:0x40], "little")
        if data[offset:offset + 4] == b"PE\0\0":
            found = int.from_bytes(data[offset + 4:offset + 6], "little")
    if found != machine:
        raise BuildError("%s is not a library for %s" % (path, tag))
    return name, data


def _libraries(config_settings):
    """The platform tag and the (name, bytes) of the libraries the settings ask for."""
    settings = config_settings or {}
    tag = settings.get("platform")
    paths = settings.get("library", [])
    if isinstance(paths, str):
        paths = [paths]
    if tag is None:
        if paths:
            raise BuildError("config setting library needs platform")
        return "any", []
    if tag not in _PLATFORMS:
        raise BuildError("config setting platform: %s is none of %s" %
                         (tag, ", ".join(sorted(_PLATFORMS))))
    libraries = sorted(_check_library(path, tag) for path in paths)
    wanted = sorted(_PLATFORMS[tag][0])
    if [name for name, _ in libraries] != wanted:
        raise BuildError("a %s wheel carries %s, each once" % (tag, " and ".join(wanted)))
    return tag, libraries


def _dist_info_files(project, tag, purelib):
    wheel = ("Wheel-Version: 1.0\nGenerator: %s\nRoot-Is-Purelib: %s\nTag: py3-none-%s\n" %
             (GENERATOR, "true" if purelib else "false", tag))
    files = [("METADATA", project.metadata().encode("utf-8")), ("WHEEL", wheel.encode("ascii"))]
    license_path = project.license_file()
    if license_path:
        files.append(("LICENSE", _read(license_path)))
    return files


def _dist_info_name(project):
    return "%s-%s.dist-info" % (project.name, project.version)


def _build(wheel_directory, config_settings, editable):
    project = Project()
    tag, libraries = _libraries(config_settings)
    if editable and libraries:
        raise BuildError("an editable install carries no libraries")
    dist_info = _dist_info_name(project)
    filename = "%s-%s-py3-none-%s.whl" % (project.name, project.version, tag)
    os.makedirs(wheel_directory, exist_ok=True)
    wheel = _Wheel(os.path.join(wheel_directory, filename), dist_info)
    try:
        if editable:
            source = os.path.join(project.root, "src")
            wheel.add("__editable__.%s-%s.pth" % (project.name, project.version),
                      (source + "\n").encode("utf-8"))
        else:
            for name, path in project.modules():
                wheel.add(name, _read(path))
            # Beside the package, where the package and a bundled
            # libprncfg-port look for installed models.
            for name, path in project.model_files():
                wheel.add("%s/models/%s" % (PACKAGE, name), _read(path))
            for name, data in libraries:
                wheel.add("%s/%s" % (PACKAGE, name), data, 0o755)
        for name, data in _dist_info_files(project, tag, not libraries):
            wheel.add("%s/%s" % (dist_info, name), data)
        wheel.close()
    except BaseException:
        wheel.zip.close()
        os.unlink(os.path.join(wheel_directory, filename))
        raise
    return filename


# -- the hooks ---------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = Project()
    tag, libraries = _libraries(config_settings)
    folder = os.path.join(metadata_directory, _dist_info_name(project))
    os.makedirs(folder, exist_ok=True)
    for name, data in _dist_info_files(project, tag, not libraries):
        with open(os.path.join(folder, name), "wb") as stream:
            stream.write(data)
    return os.path.basename(folder)


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _build(wheel_directory, config_settings, editable=False)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    return _build(wheel_directory, config_settings, editable=True)


def build_sdist(sdist_directory, config_settings=None):
    project = Project()
    base = "%s-%s" % (project.name, project.version)
    files = [("pyproject.toml", os.path.join(project.root, "pyproject.toml")),
             ("backend/prncfg_build.py", os.path.abspath(__file__))]
    readme = project.project.get("readme")
    if readme:
        files.append((readme, os.path.join(project.root, readme)))
    files += [("src/" + name, path) for name, path in project.modules()]
    files += [("models/" + name, path) for name, path in project.model_files()]
    if project.license_file():
        files.append(("LICENSE", project.license_file()))
    files.append(("PKG-INFO", None))
    filename = base + ".tar.gz"
    os.makedirs(sdist_directory, exist_ok=True)
    mtime = _timestamp()
    path = os.path.join(sdist_directory, filename)
    with open(path, "wb") as raw, \
            gzip.GzipFile(fileobj=raw, mode="wb", mtime=mtime, filename="") as compressed, \
            tarfile.open(fileobj=compressed, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, source in sorted(files):
            data = project.metadata().encode("utf-8") if source is None else _read(source)
            info = tarfile.TarInfo("%s/%s" % (base, name))
            info.size = len(data)
            info.mtime = mtime
            info.mode = 0o644
            tar.addfile(info, io.BytesIO(data))
    return filename


def main(argv):
    usage = ("usage: prncfg_build.py wheel OUT_DIR [--platform TAG --library FILE...]\n"
             "       prncfg_build.py sdist OUT_DIR")
    if len(argv) < 3 or argv[1] not in ("wheel", "sdist"):
        print(usage, file=sys.stderr)
        return 2
    settings = {}
    rest = argv[3:]
    while rest:
        if len(rest) < 2 or rest[0] not in ("--platform", "--library"):
            print(usage, file=sys.stderr)
            return 2
        if rest[0] == "--platform":
            settings["platform"] = rest[1]
        else:
            settings.setdefault("library", []).append(rest[1])
        rest = rest[2:]
    try:
        if argv[1] == "wheel":
            name = build_wheel(argv[2], settings)
        else:
            if settings:
                print(usage, file=sys.stderr)
                return 2
            name = build_sdist(argv[2])
    except (BuildError, OSError) as error:
        print("prncfg_build.py: %s" % error, file=sys.stderr)
        return 1
    print(os.path.join(argv[2], name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
