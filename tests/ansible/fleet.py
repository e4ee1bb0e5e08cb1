"""What the Ansible tests share: a fleet of prncfg-sim processes on 127.0.0.1,
each with its own port, state file and command log, an inventory with one
host per printer, and ansible-playbook runs whose every file stays in a
temporary directory. Every process started here is stopped by its owner, and
dies with the test process if that is killed."""

import atexit
import ctypes
import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
COLLECTIONS = ROOT / "contrib" / "ansible"
CLI = os.environ.get("PRNCFG_CLI", str(ROOT / "build/host/cli/prncfg"))
SIM = os.environ.get("PRNCFG_SIM", str(ROOT / "build/host/sim/prncfg-sim"))
PLAYBOOK_TIMEOUT_S = 180

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    """In the child before exec: SIGKILL when the test process ends."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _stop_on_sigterm():
    """A SIGTERM (a test runner's timeout) unwinds like Ctrl-C, so that the
    cleanups run."""
    def handler(signum, frame):
        raise KeyboardInterrupt("SIGTERM")
    signal.signal(signal.SIGTERM, handler)


_stop_on_sigterm()


def bits_of(value):
    """Bits 8..1 of a switch value, bit 8 first."""
    return format(value, "08b")


class Printer:
    """One prncfg-sim process with its state file and its --verbose log."""

    def __init__(self, name, directory, switches, sim_args):
        self.name = name
        self.state_file = os.path.join(directory, name + ".state.json")
        self.log_file = os.path.join(directory, name + ".log")
        with open(self.state_file, "w") as out:
            json.dump({"switches": switches}, out)
        self._log = open(self.log_file, "w")
        self.process = subprocess.Popen(
            [SIM, "--tcp", "127.0.0.1:0", "--state", self.state_file, "--verbose"] + sim_args,
            stdout=subprocess.PIPE, stderr=self._log, text=True,
            preexec_fn=_die_with_parent)
        self.uri = None

    def wait_until_listening(self):
        line = self.process.stdout.readline().strip()
        if not line.startswith("listening "):
            raise RuntimeError("prncfg-sim %s did not start: %r, log: %s"
                               % (self.name, line, pathlib.Path(self.log_file).read_text()))
        self.uri = line[len("listening "):]

    def state(self):
        with open(self.state_file) as state:
            return json.load(state)["switches"]

    def state_bytes(self):
        return pathlib.Path(self.state_file).read_bytes()

    def log(self):
        return pathlib.Path(self.log_file).read_text().splitlines()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self._log.close()


class Fleet:
    """count virtual printers in a fresh temporary directory.
    switches_of(i) gives printer i's first state (switch number string to
    bits); faults maps a printer index to extra prncfg-sim options."""

    def __init__(self, count, switches_of, faults=None):
        self.dir = tempfile.mkdtemp(prefix="prncfg-fleet-")
        self.printers = []
        self._stopped = False
        atexit.register(self.stop)
        try:
            for i in range(count):
                self.printers.append(Printer("printer%02d" % i, self.dir, switches_of(i),
                                             (faults or {}).get(i, [])))
            for printer in self.printers:
                printer.wait_until_listening()
        except BaseException:
            self.stop()
            raise

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_inventory(self, name="inventory.json"):
        """One host per printer in the group "printers", run on this machine."""
        inventory = {"printers": {
            "hosts": {p.name: {"prncfg_port": p.uri} for p in self.printers},
            "vars": {"ansible_connection": "local",
                     "ansible_python_interpreter": "{{ ansible_playbook_python }}"},
        }}
        path = self.path(name)
        with open(path, "w") as out:
            json.dump(inventory, out)
        return path

    def stop(self):
        if self._stopped:
            return
        self._stopped = True
        for printer in self.printers:
            printer.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class PlaybookRun:
    """The outcome of one ansible-playbook run."""

    def __init__(self, returncode, stdout, stderr, report):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.results = report.get("results", [])
        self.stats = report.get("stats", {})

    def result(self, host, task):
        for entry in self.results:
            if entry["host"] == host and entry["task"] == task:
                return entry
        raise KeyError("no result of task %r on %s" % (task, host))

    def hosts_where(self, key):
        """The hosts whose totals count `key` (changed, failures, ok, ...)."""
        return sorted(host for host, totals in self.stats.items() if totals.get(key))


class Ansible:
    """ansible-playbook and ansible-doc with every file Ansible writes in a
    temporary directory, the collection taken from this source tree (or from
    `collections`), and the built prncfg on PATH."""

    def __init__(self, collections=COLLECTIONS):
        self.dir = tempfile.mkdtemp(prefix="prncfg-ansible-")
        atexit.register(shutil.rmtree, self.dir, True)
        config = os.path.join(self.dir, "ansible.cfg")
        pathlib.Path(config).write_text("[defaults]\n")
        self.runs = 0
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.dir, "home"),
            "ANSIBLE_CONFIG": config,
            "ANSIBLE_HOME": os.path.join(self.dir, "ansible-home"),
            "ANSIBLE_LOCAL_TEMP": os.path.join(self.dir, "local-tmp"),
            "ANSIBLE_REMOTE_TEMP": os.path.join(self.dir, "remote-tmp"),
            "ANSIBLE_GALAXY_CACHE_DIR": os.path.join(self.dir, "galaxy-cache"),
            # Nothing is fetched: only the collection given is used.
            "ANSIBLE_GALAXY_SERVER": "http://127.0.0.1:9/",
            "ANSIBLE_COLLECTIONS_PATH": str(collections),
            "ANSIBLE_COLLECTIONS_SCAN_SYS_PATH": "false",
            "ANSIBLE_CALLBACK_PLUGINS": str(HERE / "callback_plugins"),
            "ANSIBLE_CALLBACKS_ENABLED": "prncfg_results",
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_RETRY_FILES_ENABLED": "false",
            "ANSIBLE_LOCALHOST_WARNING": "false",
            "PYTHONDONTWRITEBYTECODE": "1",
            # Modules unpack themselves under TMPDIR.
            "TMPDIR": os.path.join(self.dir, "tmp"),
            "PATH": os.path.dirname(CLI) + os.pathsep + os.environ.get("PATH", ""),
        })
        os.makedirs(self.env["HOME"])
        os.makedirs(self.env["TMPDIR"])

    def run(self, program, args, timeout=PLAYBOOK_TIMEOUT_S, env=None):
        """Runs an Ansible program in its own process group, which is killed
        whole if the test is interrupted or the run takes too long."""
        process = subprocess.Popen([program] + args, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=env or self.env,
                                   start_new_session=True, preexec_fn=_die_with_parent)
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except BaseException:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise
        return process.returncode, stdout, stderr

    def playbook(self, playbook, inventory, *args, forks=10, extra_vars=None):
        self.runs += 1
        report_file = os.path.join(self.dir, "results-%d.json" % self.runs)
        env = dict(self.env, PRNCFG_TEST_RESULTS=report_file)
        command = ["-i", inventory, "--forks", str(forks), str(playbook)] + list(args)
        if extra_vars:
            command += ["--extra-vars", json.dumps(extra_vars)]
        returncode, stdout, stderr = self.run("ansible-playbook", command, env=env)
        report = {}
        if os.path.exists(report_file):
            with open(report_file) as results:
                report = json.load(results)
        return PlaybookRun(returncode, stdout, stderr, report)
