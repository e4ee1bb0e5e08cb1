"""Bad arguments raise TypeError or ValueError before anything is sent."""

import pytest

import prncfg


class SilentPort:
    """A port object that records every call and answers nothing."""

    def __init__(self):
        self.calls = []

    def read(self, size, timeout_ms):
        self.calls.append("read")
        return b""

    def write(self, data, timeout_ms):
        self.calls.append("write")
        return len(data)


BAD_CALLS = [
    ("read_switches", ([0],), ValueError, "1 to 255"),
    ("read_switches", ([256],), ValueError, "1 to 255"),
    ("read_switches", (["5"],), TypeError, "int"),
    ("read_switches", ([True],), TypeError, "int"),
    ("read_switches", (5,), TypeError, "iterable"),
    ("read_switches", ([],), ValueError, "no switch"),
    ("write_switches", ({5: "2222212"},), ValueError, "8 characters"),
    ("write_switches", ({5: "222221223"},), ValueError, "8 characters"),
    ("write_switches", ({5: "22222132"},), ValueError, "0, 1 or 2"),
    ("write_switches", ({5: 4},), TypeError, "str"),
    ("write_switches", ({0: "22222122"},), ValueError, "1 to 255"),
    ("write_switches", ({256: "22222122"},), ValueError, "1 to 255"),
    ("write_switches", ([(5, "22222122")],), TypeError, "mapping"),
    ("write_switches", ({},), ValueError, "no switch"),
    ("get_settings", (["switch5bit3"],), ValueError, "did you mean 'switch5Bit3'"),
    ("get_settings", (["swich8Bit6Invertd"],), ValueError, "did you mean 'switch8Bit6Inverted'"),
    ("get_settings", (["paperWidth"],), ValueError, "the options are switch1Bit1"),
    ("get_settings", ("switch5Bit3",), TypeError, "iterable"),
    ("get_settings", ([],), ValueError, "no option"),
    ("set_settings", ({"switch5Bit3": 1},), TypeError, "True or False"),
    ("set_settings", ({"Switch5Bit3": True},), ValueError, "did you mean 'switch5Bit3'"),
    ("set_settings", ({},), ValueError, "no option"),
    ("set_settings", ({"switch5Bit3": True}, "yes"), TypeError, "skip_enter"),
]


@pytest.mark.parametrize("method, arguments, error, words", BAD_CALLS)
def test_bad_arguments_are_refused_before_the_port_is_used(method, arguments, error, words):
    port = SilentPort()
    with prncfg.Printer(port) as printer:
        with pytest.raises(error, match=words.replace("(", r"\(")):
            getattr(printer, method)(*arguments)
    assert port.calls == []


@pytest.mark.parametrize("arguments, error", [
    ({"timeout_ms": 0}, ValueError),
    ({"timeout_ms": 2.5}, TypeError),
    ({"progress": 5}, TypeError),
])
def test_bad_printer_arguments(arguments, error):
    with pytest.raises(error):
        prncfg.Printer(SilentPort(), **arguments)


@pytest.mark.parametrize("port", [object(), type("OnlyRead", (), {"read": lambda s, n, t: b""})(),
                                  type("BadCheck", (SilentPort,), {"write_check": 5})()])
def test_a_port_without_its_methods_is_refused(port):
    with pytest.raises(TypeError):
        prncfg.Printer(port)


@pytest.mark.parametrize("uri, error", [(b"tcp:127.0.0.1", TypeError),
                                        ("tcp:127.0.0.1\0:9100", ValueError)])
def test_bad_uris_are_refused_before_the_port_library(uri, error):
    with pytest.raises(error):
        prncfg.open(uri)

