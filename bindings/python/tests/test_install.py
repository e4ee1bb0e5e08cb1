"""pip installs the package offline, into a virtual environment and into a folder."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

BINDING = pathlib.Path(__file__).resolve().parent.parent

# The README's example, on the printer that the test starts.
EXAMPLE = """
import sys
import prncfg

with prncfg.open(sys.argv[1], timeout_ms=2000, progress=print) as printer:
    print(printer.read_switches([1, 5, 8]))
    printer.write_switches({5: "22222122"})
    print(printer.get_settings(["switch5Bit3"]))
    printer.set_settings({"switch5Bit3": False}, skip_enter=False, skip_exit=False)
    print(printer.read_switches([5]))
print(prncfg.__version__, prncfg.__file__)
"""


@pytest.fixture
def source(tmp_path):
    """A copy of the binding's folder, so that pip's build leaves nothing in the tree."""
    copy = tmp_path / "source"
    shutil.copytree(BINDING, copy, ignore=shutil.ignore_patterns(
        "build", "*.egg-info", "__pycache__", "tests", "tools"))
    return copy


def pip(python, *arguments):
    # --no-index: nothing is fetched; setuptools comes from the system.
    subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
                    "--disable-pip-version-check", "--quiet", *arguments], check=True)


def run_example(python, uri, environment, path=None):
    # Only the installed copy may be found, not the source tree the tests import.
    environment = {key: value for key, value in environment.items() if key != "PYTHONPATH"}
    if path is not None:
        environment["PYTHONPATH"] = path
    result = subprocess.run([str(python), "-c", EXAMPLE, uri], capture_output=True, text=True,
                            env=environment, cwd="/")
    assert result.returncode == 0, result.stderr
    return result.stdout.splitlines()


def expect_example_output(lines, installed_under):
    assert lines[:5] == ["0", "0", "33", "66", "100"]
    assert "{1: '00000000', 5: '00000000', 8: '00000000'}" in lines
    assert "{'switch5Bit3': True}" in lines
    assert lines[-2] == "{5: '00000000'}"
    version, location = lines[-1].split(" ", 1)
    assert version == __import__("prncfg").__version__
    assert location.startswith(str(installed_under))


def test_a_virtual_environment(tmp_path, source, start_sim):
    environment = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(environment)],
                   check=True)
    python = environment / "bin" / "python"
    pip(python, str(source))
    expect_example_output(run_example(python, start_sim().uri, dict(os.environ)), environment)
    # The typing marker is installed with the modules.
    assert list(environment.glob("lib/python3*/site-packages/prncfg/py.typed"))


def test_a_target_folder(tmp_path, source, start_sim):
    target = tmp_path / "target"
    pip(sys.executable, "--target", str(target), str(source))
    lines = run_example(sys.executable, start_sim().uri, dict(os.environ), str(target))
    expect_example_output(lines, target)
