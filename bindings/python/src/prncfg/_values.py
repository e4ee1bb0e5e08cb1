"""The utility's notation for switches and options, checked before anything is sent."""

import difflib
from collections.abc import Iterable, Mapping
from typing import Any, Dict, List, Tuple

from . import _generated

#: The sixteen option names, in the order of the library's option table.
OPTION_NAMES: Tuple[str, ...] = tuple(row[0] for row in _generated.OPTIONS)
_SELECT_BITS: Dict[str, int] = {row[0]: row[1] for row in _generated.OPTIONS}


def switch_number(value: Any) -> int:
    """A switch number, 1 to 255."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("a switch number is an int, not %s" % type(value).__name__)
    if not 1 <= value <= 255:
        raise ValueError("switch %d does not exist; switches are numbered 1 to 255" % value)
    return value


def switch_numbers(switches: Any) -> List[int]:
    """A non-empty list of switch numbers from an iterable such as [1, 5] or range(1, 9)."""
    if isinstance(switches, (int, str, bytes)) or not isinstance(switches, Iterable):
        raise TypeError("switches are given as an iterable of numbers, e.g. [5] or range(1, 9)")
    numbers = [switch_number(value) for value in switches]
    if not numbers:
        raise ValueError("no switch given")
    return numbers


def bit_values(number: int, text: Any) -> List[int]:
    """The 8 characters of a write, bit 8 first, as bit values 1 to 8 (2 = leave)."""
    if not isinstance(text, str):
        raise TypeError("the bits of switch %d are a str of 8 characters, not %s"
                        % (number, type(text).__name__))
    if len(text) != 8 or any(character not in "012" for character in text):
        raise ValueError("switch %d: %r is not 8 characters 0, 1 or 2 (bit 8 first, 2 leaves "
                         "a bit as it is)" % (number, text))
    return [int(character) for character in reversed(text)]


def switch_writes(switches: Any) -> List[Tuple[int, List[int]]]:
    """(number, bit values) for every entry of a mapping such as {5: "22222122"}."""
    if not isinstance(switches, Mapping):
        raise TypeError("switches to write are a mapping of number to bits, e.g. {5: '22222122'}")
    writes = [(switch_number(number), bit_values(number, bits))
              for number, bits in switches.items()]
    if not writes:
        raise ValueError("no switch given")
    return writes


def bits_text(bits: Any) -> str:
    """Bit values 1 to 8 as the utility prints them: 8 characters, bit 8 first."""
    return "".join(str(bits[index]) for index in range(7, -1, -1))


def option_name(name: Any) -> str:
    """An option name of the table, or an error suggesting the nearest one."""
    if not isinstance(name, str):
        raise TypeError("an option name is a str, not %s" % type(name).__name__)
    if name in _SELECT_BITS:
        return name
    folded = {known.lower(): known for known in OPTION_NAMES}
    suggestion = folded.get(name.lower())
    if suggestion is None:
        close = difflib.get_close_matches(name, OPTION_NAMES, n=1, cutoff=0.6)
        suggestion = close[0] if close else None
    message = "unknown option %r" % name
    if suggestion:
        message += "; did you mean %r?" % suggestion
    else:
        message += "; the options are " + ", ".join(OPTION_NAMES)
    raise ValueError(message)


def option_names(names: Any) -> List[str]:
    """Option names to read: every one when names is None."""
    if names is None:
        return list(OPTION_NAMES)
    if isinstance(names, (str, bytes)) or not isinstance(names, Iterable):
        raise TypeError("option names are given as an iterable of str, e.g. ['switch5Bit3']")
    chosen = [option_name(name) for name in names]
    if not chosen:
        raise ValueError("no option given")
    return chosen


def option_values(values: Any) -> Dict[str, bool]:
    """Option name to on (True) or off (False), from a mapping."""
    if not isinstance(values, Mapping):
        raise TypeError("options to set are a mapping of name to bool, e.g. {'switch5Bit3': True}")
    checked: Dict[str, bool] = {}
    for name, value in values.items():
        name = option_name(name)
        if not isinstance(value, bool):
            raise TypeError("option %s is set with True or False, not %r" % (name, value))
        checked[name] = value
    if not checked:
        raise ValueError("no option given")
    return checked


def select_mask(names: Iterable) -> int:
    """The selectMask bits of the named options."""
    mask = 0
    for name in names:
        mask |= _SELECT_BITS[name]
    return mask


def flag(name: str, value: Any) -> bool:
    """A keyword argument that must be True or False."""
    if not isinstance(value, bool):
        raise TypeError("%s is True or False, not %r" % (name, value))
    return value


def timeout(value: Any) -> int:
    """A timeout in milliseconds: 1 to 2**32 - 2."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("timeout_ms is an int of milliseconds, not %s" % type(value).__name__)
    if not 1 <= value <= 0xFFFFFFFE:
        raise ValueError("timeout_ms must be 1 or more milliseconds, not %d" % value)
    return value
