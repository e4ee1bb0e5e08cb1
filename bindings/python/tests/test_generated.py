"""The generated tables match the headers, and the library agrees with them."""

import pathlib
import subprocess
import sys

import pytest

import prncfg
from prncfg import _generated

BINDING = pathlib.Path(__file__).resolve().parent.parent
SOURCE = BINDING.parent.parent


def test_generated_module_matches_the_headers(tmp_path):
    # The module the tests import, source or installed, is compared with a
    # fresh generation from this tree's headers.
    fresh = tmp_path / "_generated.py"
    subprocess.run([sys.executable, str(BINDING / "tools" / "generate.py"), "--root", str(SOURCE),
                    "--output", str(fresh)], check=True)
    assert pathlib.Path(_generated.__file__).read_text() == fresh.read_text(), \
        "run bindings/python/tools/generate.py and commit src/prncfg/_generated.py"


def test_check_mode_fails_on_a_stale_module(tmp_path):
    stale = tmp_path / "_generated.py"
    stale.write_text(pathlib.Path(_generated.__file__).read_text().replace("switch5Bit3", "x"))
    result = subprocess.run([sys.executable, str(BINDING / "tools" / "generate.py"), "--root",
                             str(SOURCE), "--output", str(stale), "--check"],
                            capture_output=True, text=True)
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
