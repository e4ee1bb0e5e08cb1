"""Two printers used at once from two threads, and one printer shared by two."""

import threading

import pytest

PATTERNS = ["00000001", "10000000", "01010101", "10101010", "11110000"]


def exercise(printer, switch, errors):
    try:
        for pattern in PATTERNS * 3:
            printer.write_switches({switch: pattern})
            got = printer.read_switches([switch])
            if got != {switch: pattern}:
                errors.append("switch %d: wrote %s, read %s" % (switch, pattern, got))
    except Exception as error:  # reported by the test, not lost in a thread
        errors.append(repr(error))


@pytest.mark.parametrize("shared", [False, True], ids=["two printers", "one printer"])
def test_two_threads(connector, shared):
    first = connector.open()
    second = first if shared else connector.open()
    errors = []
    threads = [threading.Thread(target=exercise, args=(first, 5, errors)),
               threading.Thread(target=exercise, args=(second, 8, errors))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    assert not any(thread.is_alive() for thread in threads)
    assert errors == []
