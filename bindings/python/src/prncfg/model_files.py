"""Model files: a printer model's switches in its own words.

    import prncfg

    with prncfg.open("tcp:192.168.1.50", model="counter-80") as printer:
        printer.get_fields()                        # {"paperWidth": "80 mm", "autoCut": "on", ...}
        printer.set_fields({"paperWidth": "58 mm"})

    [model.id for model in prncfg.models()]         # every model on the search path

A model file names each bit or group of bits of a model's switches (a field),
the values it takes and its factory default; docs/model.md (prncfg-model(5))
describes the format. This module reads it by the same rules as the utility,
which the table of model files in the project's tests holds both readers to,
and looks it up on the same search path: PRNCFG_MODEL_PATH, the user's folder
($XDG_CONFIG_HOME/prncfg/models, %APPDATA%\\prncfg\\models), the machine's
(/etc/prncfg/models, %PROGRAMDATA%\\prncfg\\models), then the installed models
beside libprncfg-port.
"""

import ctypes
import json
import os
import re
import sys
import warnings
from typing import Any, Dict, Iterable, List, Mapping, Optional, Tuple

from . import _values
from .errors import Error

FORMAT = "prncfg-model"
VERSION = 1
MAX_FILE_BYTES = 1 << 20
_MAX_OBJECT_KEYS = 256
_MODEL_KEYS = ("format", "version", "model", "name", "description", "fields")
_FIELD_KEYS = ("name", "label", "switch", "bits", "on", "choices", "default", "readOnly",
               "description")
_ID = re.compile(r"[a-z0-9][a-z0-9._-]*")
_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
_TREE_MARKER = "prncfg-tree-models.txt"
_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


class ModelError(Error, ValueError):
    """A model file that cannot be used, or a model that cannot be found.

    The message names the file, the field and what is wrong, as the utility
    words it: ``counter-80.json: field paperWidth: choice "80 mm" has 1 digit
    for 2 bits``.
    """


class Field:
    """One field of a model: a flag of one bit, or choices over 1 to 8 bits.

    Attributes:
        name, label, description: as the file gives them ("" for no description).
        switch: the switch number.
        bits: the bit numbers, in the order the choices' digits spell them.
        choices: label to digits, in the file's order; empty for a flag.
        default: the factory value, or None.
        read_only: shown, never written.
    """

    def __init__(self, name: str, label: str, switch: int, bits: List[int]) -> None:
        self.name = name
        self.label = label
        self.description = ""
        self.switch = switch
        self.bits = bits
        self.choices: Dict[str, str] = {}
        self.on_digit = "1"
        self.default: Optional[str] = None
        self.read_only = False

    @property
    def is_flag(self) -> bool:
        return not self.choices

    @property
    def values(self) -> List[str]:
        """``["on", "off"]`` for a flag, the choices' labels otherwise."""
        return ["on", "off"] if self.is_flag else list(self.choices)

    def value_of(self, digits: str) -> str:
        """The value of the field's digits; ``"unknown (DIGITS)"`` for a pattern no choice names."""
        if self.is_flag:
            return "on" if digits == self.on_digit else "off"
        for label, pattern in self.choices.items():
            if pattern == digits:
                return label
        return "unknown (%s)" % digits

    def digits_of(self, value: str) -> Optional[str]:
        """The digits of one of the field's values, exactly as the model spells it; None else."""
        if self.is_flag:
            if value == "on":
                return self.on_digit
            if value == "off":
                return "0" if self.on_digit == "1" else "1"
            return None
        return self.choices.get(value)

    def __repr__(self) -> str:
        return "Field(%r, switch=%d, bits=%r)" % (self.name, self.switch, self.bits)


class Model:
    """A model file as read: its id, name, description, file and fields."""

    def __init__(self, model_id: str, name: str, description: str, file: str,
                 fields: List[Field]) -> None:
        self.id = model_id
        self.name = name
        self.description = description
        self.file = file
        self.fields = fields

    def field(self, name: str) -> Optional[Field]:
        """The field of exactly that name, or None."""
        for field in self.fields:
            if field.name == name:
                return field
        return None

    def __repr__(self) -> str:
        return "Model(%r, %d fields, file=%r)" % (self.id, len(self.fields), self.file)


class _Refusal(Exception):
    pass


def _fold(text: str) -> str:
    return text.translate(_ASCII_LOWER)


def _whole(value: Any) -> Optional[float]:
    """A whole number (5.0 is 5, as JSON Schema's integer counts it); None else."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    if isinstance(value, int):
        return float(value) if abs(value) < 1 << 53 else None
    if isinstance(value, float) and (value != value or value in (float("inf"), float("-inf"))
                                     or value != int(value)):
        return None
    return float(value)


def _quoted(text: str) -> str:
    return '"%s"' % text


def _strict_json(text: str) -> Tuple[Any, int]:
    """The document and the most keys of one object; raises _Refusal with the file's flaw."""
    if any(ord(c) < 0x20 and c not in "\t\n\r" for c in text):
        raise _Refusal("the file is not a JSON file")
    state = {"widest": 0, "duplicate": None}

    def pairs(items: List[Tuple[str, Any]]) -> Dict[str, Any]:
        seen: Dict[str, Any] = {}
        for key, value in items:
            if key in seen and state["duplicate"] is None:
                state["duplicate"] = key
            seen[key] = value
        state["widest"] = max(state["widest"], len(seen))
        return seen

    def constant(name: str) -> Any:
        raise ValueError(name)

    try:
        document = json.loads(text, object_pairs_hook=pairs, parse_constant=constant)
    except json.JSONDecodeError as error:
        at = "the file ends before the JSON does" if error.pos >= len(text) \
            else "unexpected '%s'" % text[error.pos]
        raise _Refusal("the file is not valid JSON at line %d, column %d: %s"
                       % (error.lineno, error.colno, at)) from None
    except (ValueError, RecursionError):
        raise _Refusal("the file is not valid JSON") from None
    if state["duplicate"] is not None:
        raise _Refusal('the file gives the key "%s" twice in one object' % state["duplicate"])
    return document, state["widest"]


def _read_model(doc: Any) -> Model:
    if not isinstance(doc, dict):
        raise _Refusal("the model must be a JSON object")
    for key in doc:
        if key not in _MODEL_KEYS:
            raise _Refusal('"%s" is not a model key (known: %s)' % (key, ", ".join(_MODEL_KEYS)))
    if doc.get("format") != FORMAT or not isinstance(doc.get("format"), str):
        raise _Refusal('format must be "%s"' % FORMAT)
    if "version" not in doc or _whole(doc["version"]) != VERSION:
        raise _Refusal("version must be %d" % VERSION)
    model_id = doc.get("model")
    if not isinstance(model_id, str) or len(model_id) > 64 or not _ID.fullmatch(model_id):
        raise _Refusal("model must be an id of lowercase letters, digits, '.', '_' and '-', "
                       "starting with a letter or digit, at most 64 characters")
    name = doc.get("name")
    if not isinstance(name, str) or not name:
        raise _Refusal("name must be a non-empty string")
    description = doc.get("description", "")
    if not isinstance(description, str):
        raise _Refusal("description must be a string")
    entries = doc.get("fields")
    if not isinstance(entries, list) or not entries:
        raise _Refusal("fields must be a list of at least one field")
    fields: List[Field] = []
    owners: Dict[Tuple[int, int], str] = {}
    for place, entry in enumerate(entries, 1):
        fields.append(_read_field(entry, place, fields, owners))
    return Model(model_id, name, description, "", fields)


def _read_field(entry: Any, place: int, fields: List[Field],
                owners: Dict[Tuple[int, int], str]) -> Field:
    where = "fields[%d]" % place
    if not isinstance(entry, dict):
        raise _Refusal(where + " must be an object")
    name = entry.get("name")
    if not isinstance(name, str) or len(name) > 64 or not _IDENTIFIER.fullmatch(name):
        raise _Refusal(where + ".name must be an identifier of letters, digits and _, not "
                       "starting with a digit, at most 64 characters")

    def bad(why: str) -> _Refusal:
        return _Refusal("field %s: %s" % (name, why))

    for key in entry:
        if key not in _FIELD_KEYS:
            raise bad('"%s" is not a field key (known: %s)' % (key, ", ".join(_FIELD_KEYS)))
    for other in fields:
        if _fold(other.name) == _fold(name):
            raise bad("the name is already that of field " + other.name)
    for option in _values.OPTION_NAMES:
        if _fold(option) == _fold(name):
            raise bad("the name is that of the option " + option)
    label = entry.get("label")
    if not isinstance(label, str) or not label:
        raise bad("label must be a non-empty string")
    description = entry.get("description", "")
    if not isinstance(description, str):
        raise bad("description must be a string")
    switch = _whole(entry.get("switch"))
    if switch is None or not 1 <= switch <= 255:
        raise bad("switch must be a switch number from 1 to 255")
    bits_given = entry.get("bits")
    if not isinstance(bits_given, list) or not 1 <= len(bits_given) <= 8:
        raise bad("bits must be a list of 1 to 8 bit numbers from 1 to 8")
    bits: List[int] = []
    for bit in bits_given:
        number = _whole(bit)
        if number is None or not 1 <= number <= 8:
            raise bad("bits must be a list of 1 to 8 bit numbers from 1 to 8")
        if int(number) in bits:
            raise bad("bits names bit %d twice" % number)
        bits.append(int(number))
    field = Field(name, label, int(switch), bits)
    field.description = description
    if "choices" not in entry:
        if len(bits) != 1:
            raise bad("a flag (a field without choices) has exactly one bit, not %d" % len(bits))
        if "on" in entry:
            if entry["on"] not in ("0", "1") or not isinstance(entry["on"], str):
                raise bad('on must be "0" or "1"')
            field.on_digit = entry["on"]
    else:
        if "on" in entry:
            raise bad("on is for flags; a field with choices spells each value's digits")
        _read_choices(entry["choices"], field, bad)
    if "default" in entry:
        value = entry["default"]
        if not isinstance(value, str) or value not in field.values:
            raise bad("default %s is not one of its values (%s)"
                      % (json.dumps(value, ensure_ascii=False), ", ".join(field.values)))
        field.default = value
    if "readOnly" in entry:
        if not isinstance(entry["readOnly"], bool):
            raise bad("readOnly must be true or false")
        field.read_only = entry["readOnly"]
    for bit in bits:
        owner = owners.setdefault((field.switch, bit), name)
        if owner != name:
            raise bad("bit %d of switch %d is also in field %s" % (bit, field.switch, owner))
    return field


def _read_choices(choices: Any, field: Field, bad: Any) -> None:
    n = len(field.bits)
    most = 1 << n
    if not isinstance(choices, dict) or not choices or len(choices) > most:
        raise bad("choices must map 1 to %d labels to %d %s each"
                  % (most, n, "digit" if n == 1 else "digits"))
    for label, digits in choices.items():
        if not label:
            raise bad("a choice's label must not be empty")
        if label.startswith("unknown ("):
            raise bad("choice %s would read as a pattern no choice names" % _quoted(label))
        if not isinstance(digits, str) or digits.strip("01"):
            raise bad("choice %s must be a string of digits 0 and 1" % _quoted(label))
        if len(digits) != n:
            raise bad("choice %s has %d %s for %d %s"
                      % (_quoted(label), len(digits), "digit" if len(digits) == 1 else "digits",
                         n, "bit" if n == 1 else "bits"))
        for other, pattern in field.choices.items():
            if _fold(other) == _fold(label):
                raise bad("choices %s and %s differ only in case" % (_quoted(other), _quoted(label)))
            if pattern == digits:
                raise bad("choices %s and %s are both %s" % (_quoted(other), _quoted(label), digits))
        field.choices[label] = digits


def parse_model(text: str, file: str) -> Model:
    """Reads a model file's text; ``file`` names it in messages and in Model.file.

    Raises:
        ModelError: ``FILE: REASON``, the reason naming the field and what is wrong.
    """
    try:
        document, widest = _strict_json(text)
        if widest > _MAX_OBJECT_KEYS:
            raise _Refusal("it holds an object of %d keys, more than any object of a model "
                           "has (%d)" % (widest, _MAX_OBJECT_KEYS))
        model = _read_model(document)
    except _Refusal as refusal:
        raise ModelError("%s: %s" % (file, refusal)) from None
    model.file = file
    return model


def _read_file(path: str) -> Model:
    """The model in the file `path`; FileNotFoundError when there is none."""
    try:
        with open(path, "rb") as stream:
            content = stream.read(MAX_FILE_BYTES + 1)
    except FileNotFoundError:
        raise
    except OSError as error:
        raise ModelError("%s: the file cannot be read: %s" % (path, error.strerror or error)) from None
    if len(content) > MAX_FILE_BYTES:
        raise ModelError("%s: the file is larger than 1 MiB, far more than a model file holds" % path)
    try:
        text = content.decode("utf-8")
    except UnicodeDecodeError:
        raise ModelError("%s: the file is not valid JSON: it is not UTF-8 text" % path) from None
    return parse_model(text, path)


def _named_after(model: Model, path: str) -> None:
    stem = os.path.basename(path)[:-len(".json")]
    if model.id != stem:
        raise ModelError('%s: its model is "%s", but its file name says "%s"'
                         % (path, model.id, stem))


def _library_folder() -> Optional[str]:
    """The folder of the loaded libprncfg-port, or None."""
    try:
        from . import _library
        library = _library.port()
    except Exception:  # noqa: BLE001 - no library: no installed folder beside it
        return None
    if sys.platform == "win32":
        buffer = ctypes.create_unicode_buffer(32768)
        kernel = ctypes.WinDLL("kernel32")  # type: ignore[attr-defined]
        if kernel.GetModuleFileNameW(ctypes.c_void_p(library._handle), buffer, len(buffer)):
            return os.path.dirname(buffer.value)
        return None

    class DlInfo(ctypes.Structure):
        _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                    ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]

    info = DlInfo()
    try:
        dladdr = ctypes.CDLL(None).dladdr
    except (OSError, AttributeError):
        return None
    address = ctypes.cast(library.PrncfgPortOpen, ctypes.c_void_p)
    if not dladdr(address, ctypes.byref(info)) or not info.dli_fname:
        return None
    return os.path.dirname(os.path.realpath(os.fsdecode(info.dli_fname)))


def _tree_models(folder: str) -> Optional[str]:
    """The build tree's models, named by its marker file in `folder` or the three above it."""
    for _ in range(4):
        try:
            with open(os.path.join(folder, _TREE_MARKER), encoding="utf-8") as marker:
                return marker.read().strip("\r\n")
        except OSError:
            pass
        parent = os.path.dirname(folder)
        if parent == folder:
            break
        folder = parent
    return None


def model_folders() -> List[str]:
    """The folders models are looked for in, in order; the first match wins."""
    folders = [entry for entry in os.environ.get("PRNCFG_MODEL_PATH", "").split(os.pathsep)
               if entry]
    library = _library_folder()
    if sys.platform == "win32":
        for variable in ("APPDATA", "PROGRAMDATA"):
            if os.environ.get(variable):
                folders.append(os.path.join(os.environ[variable], "prncfg", "models"))
        if library:
            folders.append(os.path.join(library, "models"))
    else:
        config = os.environ.get("XDG_CONFIG_HOME", "")
        if config.startswith("/"):
            folders.append(os.path.join(config, "prncfg", "models"))
        elif os.environ.get("HOME"):
            folders.append(os.path.join(os.environ["HOME"], ".config", "prncfg", "models"))
        folders.append("/etc/prncfg/models")
        if library:
            # lib/ or lib/ARCH/ of the prefix whose share/ holds them.
            for up in ("..", os.path.join("..", "..")):
                folders.append(os.path.join(library, up, "share", "prncfg", "models"))
    # A wheel carries the shipped models beside the package.
    folders.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "models"))
    if library:
        tree = _tree_models(library)
        if tree:
            folders.append(tree)
    unique: List[str] = []
    for folder in folders:
        folder = os.path.normpath(folder)
        if folder not in unique:
            unique.append(folder)
    return unique


def load_model(value: Any) -> Model:
    """The model `value` names: a Model, a file (a path with / or \\, or ending
    in .json), or an id looked up on the search path.

    Raises:
        TypeError: value is not a str or a Model.
        ModelError: the file is refused (file, field and reason), or no folder holds the id.
    """
    if isinstance(value, Model):
        return value
    if not isinstance(value, str):
        raise TypeError("model is a model id or a model file's path, not %s" % type(value).__name__)
    if "/" in value or "\\" in value or value.endswith(".json"):
        try:
            return _read_file(value)
        except FileNotFoundError:
            raise ModelError("%s: no such file" % value) from None
    if len(value) > 64 or not _ID.fullmatch(value):
        raise ModelError('"%s" is neither a model id (lowercase letters, digits, \'.\', \'_\' and '
                         "'-') nor a model file (a path with / or \\, or ending in .json)" % value)
    folders = model_folders()
    for folder in folders:
        path = os.path.join(folder, value + ".json")
        try:
            model = _read_file(path)
        except FileNotFoundError:
            continue
        _named_after(model, path)
        return model
    raise ModelError('no model "%s" is in the model folders (%s); prncfg models lists the '
                     "models found" % (value, ", ".join(folders)))


def models() -> List[Model]:
    """Every model on the search path, the first of each id, in folder and name order.

    A file that cannot be used is left out with a warning (a RuntimeWarning
    naming the file and the reason), so that a broken file hides no other.
    """
    found: List[Model] = []
    seen = set()
    for folder in model_folders():
        try:
            names = sorted(name for name in os.listdir(folder) if name.endswith(".json"))
        except OSError:
            continue
        for name in names:
            path = os.path.join(folder, name)
            try:
                model = _read_file(path)
                _named_after(model, path)
            except (ModelError, FileNotFoundError) as error:
                warnings.warn(str(error), RuntimeWarning, stacklevel=2)
                continue
            if model.id not in seen:
                seen.add(model.id)
                found.append(model)
    return found


def _require(model: Optional[Model]) -> Model:
    if model is None:
        raise ValueError("the printer was opened without a model: give model= to prncfg.open")
    return model


def _field_named(model: Model, name: Any) -> Field:
    if not isinstance(name, str):
        raise TypeError("a field name is a str, not %s" % type(name).__name__)
    field = model.field(name)
    if field is None:
        names = [f.name for f in model.fields]
        near = [f.name for f in model.fields if _fold(f.name) == _fold(name)]
        if not near:
            import difflib
            near = difflib.get_close_matches(name, names, n=1, cutoff=0.6)
        raise ValueError("%r is not a field of the model %s%s; its fields are %s"
                         % (name, model.id, "; did you mean %s?" % near[0] if near else "",
                            ", ".join(names)))
    return field


def field_names(model: Optional[Model], names: Optional[Iterable[str]]) -> List[Field]:
    """The fields to read: every one when names is None."""
    model = _require(model)
    if names is None:
        return list(model.fields)
    if isinstance(names, str):
        raise TypeError("names is a list of field names, not one str")
    chosen: List[Field] = []
    for name in names:
        field = _field_named(model, name)
        if field not in chosen:
            chosen.append(field)
    return chosen


def read_fields(fields: List[Field], switches: Mapping[int, str]) -> Dict[str, str]:
    """The fields' values from switches read as the utility prints them (bit 8 first)."""
    values = {}
    for field in fields:
        bits = switches[field.switch]
        values[field.name] = field.value_of("".join(bits[8 - bit] for bit in field.bits))
    return values


def field_writes(model: Optional[Model], values: Mapping[str, str]) -> Dict[int, str]:
    """The switch writes (8 characters, '2' leaving a bit) that set the fields to `values`.

    Raises:
        TypeError, ValueError: an unknown field, a value it does not take (the
            message lists its values), or a read-only field; nothing is sent.
    """
    model = _require(model)
    if not isinstance(values, Mapping):
        raise TypeError("values maps field names to values, not %s" % type(values).__name__)
    if not values:
        raise ValueError("values names no field")
    writes: Dict[int, List[str]] = {}
    for name, value in values.items():
        field = _field_named(model, name)
        if field.read_only:
            raise ValueError("%s (%s) is read-only in the model %s" % (field.name, field.label,
                                                                        model.id))
        digits = field.digits_of(value) if isinstance(value, str) else None
        if digits is None:
            raise ValueError("%s (%s) takes %s, not %r" % (
                field.name, field.label, " or ".join(_quoted(v) for v in field.values), value))
        bits = writes.setdefault(field.switch, ["2"] * 8)
        for bit, digit in zip(field.bits, digits):
            bits[8 - bit] = digit
    return {number: "".join(bits) for number, bits in writes.items()}
