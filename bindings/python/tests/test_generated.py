"""The generated tables match the headers, and the library agrees with them."""

import pathlib
import subprocess
import sys

import pytest

import prncfg
from prncfg import _generated

BINDING = pathlib.Path(__file__).resolve().parent.parent
SOURCE = BINDING.parent.parent
EMIT = SOURCE / "bindings" / "generate" / "emit.py"


def test_generated_module_matches_the_tables():
    # The module the tests import, source or installed, is compared with what
    # this tree's bindings/tables.json gives (bindings.tables holds that file
    # to the headers).
    fresh = subprocess.run([sys.executable, "-c",
                            "import json, runpy, sys; emit = runpy.run_path(sys.argv[1]); "
                            "print(emit['python'](json.load(open(sys.argv[2]))), end='')",
                            str(EMIT), str(SOURCE / "bindings" / "tables.json")],
                           check=True, capture_output=True, text=True).stdout
    assert pathlib.Path(_generated.__file__).read_text() == fresh, \
        "run `cmake --build BUILD --target prncfg_binding_tables` and commit the result"


def test_check_mode_fails_on_a_stale_module(tmp_path):
    stale = tmp_path / "bindings" / "python" / "src" / "prncfg" / "_generated.py"
    stale.parent.mkdir(parents=True)
    stale.write_text(pathlib.Path(_generated.__file__).read_text().replace("switch5Bit3", "x"))
    result = subprocess.run([sys.executable, str(EMIT), "--root", str(tmp_path), "--check",
                             "python"], capture_output=True, text=True)
    assert result.returncode == 1
    assert "out of date" in result.stderr


def test_version_is_the_projects():
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    assert "project(prncfg VERSION %s " % prncfg.__version__ in cmake


@pytest.mark.parametrize("name, switch, bit, inverted",
                         [(row[0], row[2], row[3], row[4]) for row in _generated.OPTIONS])
def test_each_option_reaches_its_bit_through_the_library(socket_connector, name, switch, bit,
                                                          inverted):
    # Writing one option on a printer of all zeros through the library's
    # record shows that the generated layout, select bit, switch, bit and
    # polarity are those the library uses.
    printer = socket_connector.open({switch: "00000000"})
    printer.set_settings({name: True})
    bits = printer.read_switches([switch])[switch]
    expected = ["0"] * 8
    expected[8 - bit] = "0" if inverted else "1"
    assert bits == "".join(expected)
    assert printer.get_settings([name]) == {name: True}
