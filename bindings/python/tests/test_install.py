"""pip installs the package offline, from the tree, its wheel and its sdist,
into fresh virtual environments of every interpreter at hand and into a folder,
with no setuptools or wheel; a platform wheel brings its libraries."""

import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tarfile

import pytest

import prncfg
from wheel_check import check_wheel

BINDING = pathlib.Path(__file__).resolve().parent.parent
BACKEND = BINDING / "backend" / "prncfg_build.py"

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


def interpreters():
    """The first python3 on the PATH and Debian's, once each when they are one."""
    found = {}
    for candidate in (shutil.which("python3"), "/usr/bin/python3"):
        if not candidate or not os.path.exists(candidate):
            continue
        real = subprocess.run([candidate, "-c", "import os, sys; print(os.path.realpath(sys.executable))"],
                              capture_output=True, text=True, check=True).stdout.strip()
        found.setdefault(real, candidate)
    return sorted(found.values())


def fresh_venv(interpreter, folder):
    """A virtual environment with no pip, setuptools or wheel: only the
    interpreter's own pip, from outside (pip --python), installs into it."""
    subprocess.run([interpreter, "-m", "venv", "--without-pip", str(folder)], check=True)
    python = folder / "bin" / "python"
    absent = subprocess.run([str(python), "-c", "import setuptools"], capture_output=True)
    assert absent.returncode != 0
    absent = subprocess.run([str(python), "-c", "import wheel"], capture_output=True)
    assert absent.returncode != 0
    return python


def pip_into(interpreter, python, *arguments, command="install"):
    return subprocess.run([interpreter, "-m", "pip", "--python", str(python), command,
                           "--disable-pip-version-check", *arguments],
                          capture_output=True, text=True)


def backend(*arguments):
    result = subprocess.run([sys.executable, str(BACKEND), *arguments], capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr
    return pathlib.Path(result.stdout.strip())


def stripped_environment():
    """The environment without anything that names the libraries."""
    return {key: value for key, value in os.environ.items()
            if key not in ("PRNCFG_LIBRARY", "PRNCFG_PORT_LIBRARY", "LD_LIBRARY_PATH",
                           "PYTHONPATH")}


def pip(python, *arguments):
    # --no-index: nothing is fetched; the package's own backend needs nothing.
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


@pytest.mark.parametrize("interpreter", interpreters())
@pytest.mark.parametrize("form", ["tree", "tree, no build isolation", "wheel", "sdist", "editable"])
def test_offline_into_a_venv_with_no_build_tools(tmp_path, source, start_sim, interpreter, form):
    arguments = ["--no-index", "--quiet"]
    if form == "tree":
        arguments.append(str(source))
    elif form == "tree, no build isolation":
        arguments += ["--no-build-isolation", str(source)]
    elif form == "editable":
        arguments += ["--editable", str(source)]
    else:
        arguments.append(str(backend("wheel" if form == "wheel" else "sdist", str(tmp_path / "dist"))))
    python = fresh_venv(interpreter, tmp_path / "venv")
    result = pip_into(interpreter, python, *arguments)
    assert result.returncode == 0, result.stderr
    run_example(python, start_sim(), source if form == "editable" else tmp_path / "venv")
    if form != "editable":
        # The typing marker is installed with the modules.
        assert list((tmp_path / "venv").glob("lib/python3*/site-packages/prncfg/py.typed"))
    checked = pip_into(interpreter, python, command="check")
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_pure_wheel_and_the_sdist(tmp_path):
    wheel = backend("wheel", str(tmp_path))
    tag, fields, metadata, files = check_wheel(str(wheel))
    assert tag == "any" and fields["Root-Is-Purelib"] == "true"
    modules = sorted([path.name for path in (BINDING / "src" / "prncfg").iterdir()
                      if path.suffix == ".py" or path.name == "py.typed"] +
                     ["models/" + path.name for path in (BINDING.parent.parent / "models").iterdir()
                      if path.suffix == ".json"])
    assert sorted(name.split("/", 1)[1] for name in files if name.startswith("prncfg/")) == modules
    # Debian's python3-prncfg carries METADATA.in; the wheel's says the same and more.
    debian = (BINDING / "METADATA.in").read_text().replace("@PROJECT_VERSION@", prncfg.__version__)
    header = metadata.as_string()
    for line in debian.splitlines():
        assert line in header.splitlines()
    assert metadata.get_all("Requires-Dist") == ['pyserial; extra == "serial"']
    assert metadata.get_payload() == (BINDING / "README.md").read_text()
    # The same tree at the same SOURCE_DATE_EPOCH gives the same bytes.
    again = subprocess.run([sys.executable, str(BACKEND), "wheel", str(tmp_path / "again")],
                           capture_output=True, text=True, check=True)
    assert pathlib.Path(again.stdout.strip()).read_bytes() == wheel.read_bytes()
    sdist = backend("sdist", str(tmp_path))
    with tarfile.open(sdist) as archive:
        names = archive.getnames()
    base = "prncfg-%s/" % prncfg.__version__
    assert all(name.startswith(base) for name in names)
    for needed in ("pyproject.toml", "backend/prncfg_build.py", "PKG-INFO", "README.md",
                   "LICENSE", "src/prncfg/py.typed", "src/prncfg/__init__.py",
                   "models/virtual.json"):
        assert base + needed in names


def linux_libraries():
    core, port = os.environ.get("PRNCFG_LIBRARY"), os.environ.get("PRNCFG_PORT_LIBRARY")
    if not core or not port:
        pytest.skip("PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY name no built libraries")
    return core, port


def test_the_linux_wheel_reads_the_printer_with_no_variables(tmp_path, start_sim):
    core, port = linux_libraries()
    wheel = backend("wheel", str(tmp_path / "dist"), "--platform", "linux_x86_64",
                    "--library", core, "--library", port)
    assert wheel.name == "prncfg-%s-py3-none-linux_x86_64.whl" % prncfg.__version__
    tag, fields, _, files = check_wheel(str(wheel))
    assert fields["Root-Is-Purelib"] == "false"
    assert files["prncfg/libprncfg.so.0"] == pathlib.Path(core).read_bytes()
    assert files["prncfg/libprncfg-port.so.0"] == pathlib.Path(port).read_bytes()

    interpreter = interpreters()[0]
    python = fresh_venv(interpreter, tmp_path / "venv")
    result = pip_into(interpreter, python, "--no-index", "--quiet", str(wheel))
    assert result.returncode == 0, result.stderr
    code = ("import sys, prncfg\n"
            "from prncfg import _library\n"
            "with prncfg.open(sys.argv[1]) as printer:\n"
            "    print(printer.read_switches([1]))\n"
            # The models the wheel carries, for the package and its sim: port.
            "with prncfg.open('sim:?model=virtual', model='virtual') as printer:\n"
            "    print(printer.get_fields(['paperWidth']))\n"
            "print(_library.core()._name)\n"
            "print(_library.port()._name)\n")
    ran = subprocess.run([str(python), "-c", code, "sim:"], capture_output=True, text=True,
                         env=stripped_environment(), cwd="/")
    assert ran.returncode == 0, ran.stderr
    lines = ran.stdout.splitlines()
    assert lines[0] == "{1: '00000000'}"
    assert lines.pop(1) == "{'paperWidth': '80 mm'}"
    for line, name in zip(lines[1:], ("libprncfg.so.0", "libprncfg-port.so.0")):
        assert line.startswith(str(tmp_path / "venv")) and line.endswith("/prncfg/" + name)
    checked = pip_into(interpreter, python, command="check")
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_linux_libraries_need_no_more_than_the_readme_says():
    # The wheel's libraries may need the C library and the C++ runtime, and a
    # glibc no newer than bindings/python/README.md names.
    readme = (BINDING / "README.md").read_text()
    stated = re.search(r"glibc 2\.([0-9]+) or later", readme)
    stated_cxx = re.search(r"GLIBCXX_3\.4\.([0-9]+)", readme)
    assert stated and stated_cxx, "bindings/python/README.md names no glibc or C++ runtime"
    for library in linux_libraries():
        dump = subprocess.run(["objdump", "-p", library], capture_output=True, text=True,
                              check=True).stdout
        needed = set(re.findall(r"^\s*NEEDED\s+(\S+)", dump, re.M))
        assert needed <= {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1",
                          "ld-linux-x86-64.so.2"}, needed
        for pattern, newest in ((r"\bGLIBC_2\.([0-9]+)\b", stated),
                                (r"\bGLIBCXX_3\.4\.([0-9]+)\b", stated_cxx)):
            versions = [int(minor) for minor in re.findall(pattern, dump)]
            assert versions and max(versions) <= int(newest.group(1)), (library, pattern)


@pytest.mark.parametrize("settings, fault", [
    (["--platform", "linux_aarch64"], "none of"),
    (["--library", "CORE"], "needs platform"),
    (["--platform", "linux_x86_64", "--library", "CORE"], "each once"),
    (["--platform", "linux_x86_64", "--library", "CORE", "--library", "CORE"], "each once"),
    (["--platform", "win_amd64", "--library", "CORE", "--library", "PORT"], "carries"),
    (["--platform", "win_amd64", "--library", "ELF_DLL", "--library", "PORT_DLL"],
     "not a library for win_amd64"),
])
def test_a_platform_wheel_refuses_wrong_libraries(tmp_path, settings, fault):
    core, port = linux_libraries()
    # A Linux library under a Windows library's name.
    shutil.copy(core, tmp_path / "prncfg.dll")
    shutil.copy(port, tmp_path / "prncfg-port.dll")
    names = {"CORE": core, "PORT": port, "ELF_DLL": str(tmp_path / "prncfg.dll"),
             "PORT_DLL": str(tmp_path / "prncfg-port.dll")}
    out = tmp_path / "dist"
    result = subprocess.run([sys.executable, str(BACKEND), "wheel", str(out),
                             *[names.get(item, item) for item in settings]],
                            capture_output=True, text=True)
    assert result.returncode == 1 and fault in result.stderr, result.stderr
    assert not out.exists() or not list(out.iterdir())


def test_the_toml_reader_for_pythons_before_3_11():
    sys.path.insert(0, str(BACKEND.parent))
    try:
        import prncfg_build
    finally:
        sys.path.pop(0)
    tomllib = pytest.importorskip("tomllib")
    text = (BINDING / "pyproject.toml").read_text()
    assert prncfg_build.read_toml_subset(text) == tomllib.loads(text)
    for unread in ['a = 1', 'a = ["x", 2]', 'a = {b = "c"} d', 'a = "x"\na = "y"',
                   'a = [\n"x",\n', "a = 'literal'"]:
        with pytest.raises(prncfg_build.BuildError):
            prncfg_build.read_toml_subset(unread)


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
