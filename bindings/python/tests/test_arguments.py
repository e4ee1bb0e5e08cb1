"""Bad arguments raise TypeError or ValueError before anything is sent."""

import pytest

import prncfg

from conftest import RecordingPort


# The refusals every binding makes are cases of tests/bindings/cases.json
# (test_cases.py); these are the Python forms of arguments beside them.
BAD_CALLS = [
    ("read_switches", (5,), TypeError, "iterable"),
    ("read_switches", ({5: "00000000"},), TypeError, "iterable"),
    ("read_switches", ([],), ValueError, "no switch to read"),
    ("write_switches", ([(5, "22222122")],), TypeError, "mapping"),
    ("write_switches", ({5: "22222122"}, "no"), TypeError, "verify"),
    ("get_settings", (["swich8Bit6Invertd"],), ValueError, "did you mean switch8Bit6Inverted?"),
    ("get_settings", ("switch5Bit3",), TypeError, "iterable"),
    ("get_settings", ([],), ValueError, "no setting to read"),
    ("set_settings", ({"switch5Bit3": True}, "yes"), TypeError, "skip_enter"),
    ("set_settings", ({"switch5Bit3": True}, False, False, 1), TypeError, "verify"),
]


@pytest.mark.parametrize("method, arguments, error, words", BAD_CALLS)
def test_bad_arguments_are_refused_before_the_port_is_used(method, arguments, error, words):
    port = RecordingPort()
    with prncfg.Printer(port) as printer:
        with pytest.raises(error, match=words.replace("(", r"\(")):
            getattr(printer, method)(*arguments)
    assert port.calls == []


@pytest.mark.parametrize("arguments, error", [
    ({"timeout_ms": 2.5}, TypeError),
    ({"progress": 5}, TypeError),
])
def test_bad_printer_arguments(arguments, error):
    with pytest.raises(error):
        prncfg.Printer(RecordingPort(), **arguments)


@pytest.mark.parametrize("port", [object(), type("OnlyRead", (), {"read": lambda s, n, t: b""})(),
                                  type("BadCheck", (RecordingPort,), {"write_check": 5})()])
def test_a_port_without_its_methods_is_refused(port):
    with pytest.raises(TypeError):
        prncfg.Printer(port)


@pytest.mark.parametrize("uri, error", [(b"tcp:127.0.0.1", TypeError),
                                        ("tcp:127.0.0.1\0:9100", ValueError)])
def test_bad_uris_are_refused_before_the_port_library(uri, error):
    with pytest.raises(error):
        prncfg.open(uri)

