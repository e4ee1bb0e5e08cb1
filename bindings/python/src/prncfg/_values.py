"""The utility's notation for switches and options, checked before anything is sent.

The rules and their words are those of docs/bindings.md, which every binding
keeps; tests/bindings/cases.json holds them.
"""

from . import _generated

# Mappings and iterables are told by what they do, not by collections.abc,
# whose import would cost more than this whole module.


def _is_mapping(value):
    return callable(getattr(value, "items", None))


def _is_iterable(value):
    try:
        iter(value)
    except TypeError:
        return False
    return True

#: The sixteen option names, in the order the command reference lists them
#: (by switch and bit), which is the order get_settings() returns them in.
OPTION_NAMES = tuple(row[0] for row in _generated.OPTIONS)
# Name to (select bit, switch, bit, inverted).
_OPTIONS = {row[0]: row[1:] for row in _generated.OPTIONS}

DEFAULT_SWITCHES = tuple(range(1, 9))
DEFAULT_TIMEOUT_MS = 2000
MAX_TIMEOUT_MS = 600000
# A near miss (a letter or two off, or only the case) is most likely a slip.
_MAX_SUGGESTION_DISTANCE = 2


def switch_number(value):
    """A switch number, 1 to 255."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("a switch number is an int, not %s" % type(value).__name__)
    if not 1 <= value <= 255:
        raise ValueError("switch %d: the switch number must be between 1 and 255" % value)
    return value


def _each_once(values, check, label):
    """Each of values as check() gives it, in the order given; one given twice is refused."""
    chosen = []
    for value in values:
        item = check(value)
        if item in chosen:
            raise ValueError("%s is given twice; give it once" % label(item))
        chosen.append(item)
    return chosen


def switch_numbers(switches):
    """The switches to read: 1 to 8 for None, else each number once, in the order given."""
    if switches is None:
        return list(DEFAULT_SWITCHES)
    if isinstance(switches, (str, bytes)) or _is_mapping(switches) or not _is_iterable(switches):
        raise TypeError("switches are given as an iterable of numbers, e.g. [5] or range(1, 9)")
    numbers = _each_once(switches, switch_number, lambda number: "switch %d" % number)
    if not numbers:
        raise ValueError("no switch to read; name at least one, or none for switches 1 to 8")
    return numbers


def bit_values(number, text):
    """The 8 characters of a write, bit 8 first, as bit values 1 to 8 (2 = leave)."""
    if not isinstance(text, str):
        raise TypeError("the bits of switch %d are a str of 8 characters, not %s"
                        % (number, type(text).__name__))
    if len(text) != 8 or any(character not in "012" for character in text):
        raise ValueError("switch %d: %r: the bits must be 8 characters, bit 8 first, each 0, 1 "
                         "or 2 (2 leaves the bit as it is)" % (number, text))
    return [int(character) for character in reversed(text)]


def switch_writes(switches):
    """(number, bit values) for every entry of a mapping such as {5: "22222122"}."""
    if not _is_mapping(switches):
        raise TypeError("switches to write are a mapping of number to bits, e.g. {5: '22222122'}")
    writes = [(switch_number(number), bit_values(number, bits))
              for number, bits in switches.items()]
    if not writes:
        raise ValueError("no switch to write; name at least one")
    return writes


def bits_text(bits):
    """Bit values 1 to 8 as the utility prints them: 8 characters, bit 8 first."""
    return "".join(str(bits[index]) for index in range(7, -1, -1))


def _distance(a, b):
    """Edits (insert, delete, change, ignoring case) from a to b."""
    a, b = a.lower(), b.lower()
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = above
    return row[len(b)]


def nearest_option(name):
    """The option name nearest to name within two edits, the first of equals; None for none."""
    best, nearest = _MAX_SUGGESTION_DISTANCE + 1, None
    for known in OPTION_NAMES:
        distance = _distance(name, known)
        if distance < best:
            best, nearest = distance, known
    return nearest


def option_name(name):
    """An option name of the table, exactly; else an error suggesting the nearest one."""
    if not isinstance(name, str):
        raise TypeError("an option name is a str, not %s" % type(name).__name__)
    if name in _OPTIONS:
        return name
    suggestion = nearest_option(name)
    if suggestion is not None:
        raise ValueError("%r is not a setting; did you mean %s?" % (name, suggestion))
    raise ValueError("%r is not a setting; the settings are %s" % (name, ", ".join(OPTION_NAMES)))


def option_names(names):
    """Option names to read: every one when names is None, else each once, in the order given."""
    if names is None:
        return list(OPTION_NAMES)
    if isinstance(names, (str, bytes)) or _is_mapping(names) or not _is_iterable(names):
        raise TypeError("option names are given as an iterable of str, e.g. ['switch5Bit3']")
    chosen = _each_once(names, option_name, str)
    if not chosen:
        raise ValueError("no setting to read; name at least one, or none for all sixteen")
    return chosen


def bit_value(name, on):
    """The value an option asks its switch bit to take."""
    return int(on != _OPTIONS[name][3])


def option_place(name):
    """(switch, bit) of an option."""
    return _OPTIONS[name][1], _OPTIONS[name][2]


def option_values(values):
    """Option name to on (True) or off (False), from a mapping.

    Two options of one bit that ask for different values of it are refused
    with the utility's words: the library would silently let one of them win.
    """
    if not _is_mapping(values):
        raise TypeError("options to set are a mapping of name to bool, e.g. {'switch5Bit3': True}")
    checked = {}
    for name, value in values.items():
        name = option_name(name)
        if not isinstance(value, bool):
            raise TypeError("option %s is set with True or False, not %r" % (name, value))
        for earlier, earlier_value in checked.items():
            if (option_place(earlier) == option_place(name)
                    and bit_value(earlier, earlier_value) != bit_value(name, value)):
                raise ValueError("%s and %s are the same bit of switch %d and ask for different "
                                 "values of it; give one of them." % (earlier, name,
                                                                       option_place(name)[0]))
        checked[name] = value
    if not checked:
        raise ValueError("no setting to write; name at least one")
    return checked


def select_mask(names):
    """The selectMask bits of the named options."""
    mask = 0
    for name in names:
        mask |= _OPTIONS[name][0]
    return mask


def flag(name, value):
    """A keyword argument that must be True or False."""
    if not isinstance(value, bool):
        raise TypeError("%s is True or False, not %r" % (name, value))
    return value


def timeout(value):
    """A timeout in milliseconds: 1 to 600000, as the utility's --timeout."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("timeout_ms is an int of milliseconds, not %s" % type(value).__name__)
    if not 1 <= value <= MAX_TIMEOUT_MS:
        raise ValueError("timeout_ms must be between 1 and %d milliseconds, not %d"
                         % (MAX_TIMEOUT_MS, value))
    return value
