"""The bindings' shared case table (tests/bindings/cases.json) through the Python binding.

Each case runs on a fresh printer opened by URI (the virtual printer in the
process, with the case's faults); a refusal also runs over a port object that
records every call, to show that nothing reached the port.
"""

import json
import pathlib

import pytest

import prncfg

from conftest import RecordingPort, needs_port_library, scaled_ms

SOURCE = pathlib.Path(__file__).resolve().parents[3]
CASES = json.loads((SOURCE / "tests" / "bindings" / "cases.json").read_text())["cases"]

METHODS = {"readSwitches": "read_switches", "writeSwitches": "write_switches",
           "getSettings": "get_settings", "setSettings": "set_settings"}
OPTIONS = {"timeoutMs": "timeout_ms", "verify": "verify", "skipEnter": "skip_enter",
           "skipExit": "skip_exit"}
REFUSALS = {"range": ValueError, "value": ValueError, "type": TypeError}
ERRORS = {"printer": prncfg.PrinterError, "readback": prncfg.ReadBackError,
          "port": prncfg.PortError}
FLAGS = {"mayHaveChanged": "may_have_changed",
         "mayBeInUserSettingMode": "may_be_in_user_setting_mode"}


def switches(table):
    """A switch table of the JSON (decimal keys) with the numbers as ints."""
    return {int(number): bits for number, bits in table.items()}


def call(printer, step):
    arguments = list(step["args"])
    if step["call"] == "writeSwitches" and arguments and isinstance(arguments[0], dict):
        arguments[0] = switches(arguments[0])
    options = {OPTIONS[name]: value for name, value in step.get("options", {}).items()}
    return getattr(printer, METHODS[step["call"]])(*arguments, **options)


def expect(expected, run):
    """Runs run() and checks what it returned or raised against the case's expect."""
    if "result" in expected:
        result = run()
        wanted = expected["result"]
        if isinstance(wanted, dict) and result and isinstance(next(iter(result)), int):
            assert result == switches(wanted)
        elif isinstance(wanted, dict):
            assert list(result.items()) == list(wanted.items())  # options: in order
        else:
            assert result == wanted
        return
    if "refused" in expected:
        with pytest.raises(REFUSALS[expected["refused"]]) as raised:
            run()
        assert isinstance(raised.value, (ValueError, TypeError))
        assert expected.get("message", "") in str(raised.value)
        return
    error = expected["error"]
    with pytest.raises(ERRORS[error["kind"]]) as raised:
        run()
    got = raised.value
    if error["kind"] == "printer":
        assert not isinstance(got, prncfg.ReadBackError)
    for key, attribute in FLAGS.items():
        if key in error:
            assert getattr(got, attribute) is error[key], key
    for key in ("code", "name", "meaning", "switch", "sent", "held"):
        if key in error:
            assert getattr(got, key) == error[key], key
    if "partial" in error:
        assert got.partial == switches(error["partial"])
    assert error.get("message", "") in str(got)


def run(case, uri):
    # A case's timeout is how long a printer may take to answer: scaled to
    # the machine, as the table's format says.
    timeout = {"timeout_ms": scaled_ms(case["timeoutMs"])} if "timeoutMs" in case else {}
    with prncfg.open(uri, **timeout) as printer:
        expect(case["expect"], lambda: call(printer, case))
        for step in case.get("then", []):
            expect(step["expect"], lambda: call(printer, step))


@needs_port_library
@pytest.mark.parametrize("case", CASES, ids=[case["id"] for case in CASES])
def test_case(case):
    if case["call"] == "open":
        options = {OPTIONS[name]: value for name, value in case.get("options", {}).items()}
        expect(case["expect"], lambda: prncfg.open(*case["args"], **options).close())
        return
    run(case, case.get("port", "sim:"))


def sim_flags(uri):
    """prncfg-sim's options for the faults of a sim: URI; None where they differ.

    A busy printer cannot be told over a line (it leaves the host's bytes
    unread instead of answering busy), so its cases run on sim: alone.
    """
    _, _, query = uri.partition("?")
    flags = []
    for option in filter(None, query.split("&")):
        name, _, value = option.partition("=")
        if name.startswith("busy"):
            return None
        flags += ["--" + {"noack": "no-ack"}.get(name, name)] + ([value] if value else [])
    return flags


OVER_TCP = [case for case in CASES
            if case["call"] != "open" and sim_flags(case.get("port", "sim:")) is not None]


@needs_port_library
@pytest.mark.parametrize("case", OVER_TCP, ids=[case["id"] for case in OVER_TCP])
def test_case_over_tcp(case, start_sim):
    # The same case against a prncfg-sim process with the same faults.
    run(case, start_sim(*sim_flags(case.get("port", "sim:"))).uri)


REFUSED = [case for case in CASES if "refused" in case["expect"]]


@pytest.mark.parametrize("case", REFUSED, ids=[case["id"] for case in REFUSED])
def test_a_refusal_sends_nothing(case):
    port = RecordingPort()
    if case["call"] == "open":
        if "timeoutMs" in case.get("options", {}):
            expect(case["expect"],
                   lambda: prncfg.Printer(port, timeout_ms=case["options"]["timeoutMs"]))
        assert port.calls == []
        return
    with prncfg.Printer(port) as printer:
        expect(case["expect"], lambda: call(printer, case))
    assert port.calls == []


def test_the_table_is_well_formed():
    # A typing slip in the table would make a case check nothing in every
    # binding: each case has one known call and exactly one expectation.
    seen = set()
    for case in CASES:
        assert case["id"] not in seen, case["id"]
        seen.add(case["id"])
        for step in [case] + case.get("then", []):
            assert step["call"] in set(METHODS) | {"open"}, case["id"]
            assert len(set(step["expect"]) & {"result", "refused", "error"}) == 1, case["id"]
            assert set(step.get("options", {})) <= set(OPTIONS), case["id"]
            if "refused" in step["expect"]:
                assert step["expect"]["refused"] in REFUSALS, case["id"]
            if "error" in step["expect"]:
                assert step["expect"]["error"]["kind"] in ERRORS, case["id"]
