"""pip installs the package offline, into a virtual environment and into a folder."""

import os
import pathlib
import shutil
import socket
import subprocess
import sys

import pytest

import prncfg

BINDING = pathlib.Path(__file__).resolve().parent.parent

README = BINDING.parent.parent / "README.md"
README_URI = "serial:/dev/ttyUSB0?baud=38400"


def readme_example():
    """The first Python block of the README's Python section."""
    section = README.read_text().split("\n## Python\n", 1)[1]
    code = section.split("```python\n", 1)[1].split("```", 1)[0]
    assert README_URI in code
    return code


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


def run_example(python, simulator, installed_under, path=None):
    """Runs the README's example on the simulator with the installed package."""
    # Only the installed copy may be found, not the source tree the tests import.
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    if path is not None:
        environment["PYTHONPATH"] = path
    code = readme_example().replace(README_URI, simulator.uri)
    code += "\nprint(prncfg.__version__, prncfg.__file__)\n"
    result = subprocess.run([str(python), "-c", code], capture_output=True, text=True,
                            env=environment, cwd="/")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    # progress=print: the read's, the write's, the settings' read and write.
    assert lines[:11] == ["0", "0", "33", "66", "100", "0", "20", "40", "60", "80", "100"]
    version, location = lines[-1].split(" ", 1)
    assert version == prncfg.__version__
    assert location.startswith(str(installed_under))
    # The example's writes reached the printer.
    with socket.create_connection(simulator.address) as connection:
        with prncfg.Printer(prncfg.SocketPort(connection)) as printer:
            assert printer.read_switches([5]) == {5: "00000100"}


def test_a_virtual_environment(tmp_path, source, start_sim):
    environment = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(environment)],
                   check=True)
    python = environment / "bin" / "python"
    pip(python, str(source))
    run_example(python, start_sim(), environment)
    # The typing marker is installed with the modules.
    assert list(environment.glob("lib/python3*/site-packages/prncfg/py.typed"))


def test_a_target_folder(tmp_path, source, start_sim):
    target = tmp_path / "target"
    pip(sys.executable, "--target", str(target), str(source))
    run_example(sys.executable, start_sim(), target, str(target))


def test_libraries_bundled_beside_the_package_come_first(tmp_path, start_sim):
    # A bundle (a wheel or an application folder) puts the libraries into
    # the package's folder; they are used without any variable set.
    core, port = os.environ.get("PRNCFG_LIBRARY"), os.environ.get("PRNCFG_PORT_LIBRARY")
    if not core or not port:
        pytest.skip("PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY name no built libraries")
    bundle = tmp_path / "bundle"
    shutil.copytree(pathlib.Path(prncfg.__file__).parent, bundle / "prncfg",
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(core, bundle / "prncfg" / "libprncfg.so.0")
    shutil.copy(port, bundle / "prncfg" / "libprncfg-port.so.0")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PRNCFG_LIBRARY", "PRNCFG_PORT_LIBRARY", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(bundle)
    code = ("import sys, prncfg\n"
            "from prncfg import _library\n"
            "with prncfg.open(sys.argv[1]) as printer:\n"
            "    print(printer.read_switches([1]))\n"
            "print(_library.core()._name)\n"
            "print(_library.port()._name)\n")
    result = subprocess.run([sys.executable, "-c", code, start_sim().uri], capture_output=True,
                            text=True, env=environment, cwd="/")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "{1: '00000000'}", str(bundle / "prncfg" / "libprncfg.so.0"),
        str(bundle / "prncfg" / "libprncfg-port.so.0")]
