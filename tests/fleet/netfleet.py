"""A fleet of virtual printers on a network of their own: each prncfg-sim in
a network namespace with its own address, joined to a vde_switch through a
wirefilter per link (delay, jitter, loss), the controller on a tap in the
root namespace. Partitions are nftables rules inside a printer's namespace;
a printer can be killed and started again on the same address and state
file. The addresses are a private /24 that exists only on the switch and
the harness's tap.

Everything made here is undone by NetFleet.stop(): on success, on failure,
on Ctrl-C and on SIGTERM (both unwind as KeyboardInterrupt), and at exit.
What a harness killed outright left behind is removed by the next one: every
name carries the pid of its maker.

Needs root, network namespaces, /dev/net/tun, and Debian's vde2, nftables and
iproute2; unavailable() says which is missing."""

import atexit
import ctypes
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
CLI = os.environ.get("PRNCFG_CLI", str(ROOT / "build/host/cli/prncfg"))
SIM = os.environ.get("PRNCFG_SIM", str(ROOT / "build/host/sim/prncfg-sim"))
TOOLS = ["ip", "nft", "vde_switch", "vde_plug", "wirefilter", "dpipe"]
# Names of namespaces ("pfPID-N") and of the controller's tap ("pfPIDc").
NAME = re.compile(r"^pf(\d+)(?:-(\d+)|c)$")
NET_LOCKS = pathlib.Path(tempfile.gettempdir()) / "prncfg-fleet-nets"
PRINTER_PORT = 9100
STARTUP_TIMEOUT_S = 20

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    """In a child before exec: SIGKILL when the thread that started it ends.
    Only the main thread starts children so: it lives as long as the harness."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _on_main_thread():
    return threading.current_thread() is threading.main_thread()


def _stop_on_sigterm():
    """SIGTERM (a test runner's timeout) unwinds like Ctrl-C, so that every
    cleanup runs."""
    def handler(signum, frame):
        raise KeyboardInterrupt("SIGTERM")
    if threading.current_thread() is threading.main_thread():
        signal.signal(signal.SIGTERM, handler)


def _each(function, items, width=16):
    """function(item) for every item, width at a time, on plain threads,
    which (unlike an executor's) still start while the interpreter exits, as
    an atexit cleanup needs."""
    items = list(items)
    errors = []

    def work(part):
        for item in part:
            try:
                function(item)
            except Exception as error:
                errors.append(error)

    threads = [threading.Thread(target=work, args=(items[i::width],)) for i in range(width)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]


def run(*args, check=True, input=None):
    return subprocess.run(list(args), check=check, input=input, text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def unavailable():
    """Why the namespaced network cannot be made here, or None."""
    if os.geteuid() != 0:
        return "needs root (network namespaces, taps and nftables rules)"
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        return ("needs %s (scripts/install-deps fleet: vde2, nftables, iproute2)"
                % ", ".join(missing))
    if not os.path.exists("/dev/net/tun"):
        return "needs /dev/net/tun for the taps"
    probe = "pf%d-probe" % os.getpid()
    made = run("ip", "netns", "add", probe, check=False)
    if made.returncode != 0:
        return "cannot make a network namespace: " + made.stderr.strip()
    run("ip", "netns", "del", probe, check=False)
    return None



def run_tests():
    """unittest.main(), or exit status 77 with the reason where the network
    cannot be made: CTest counts it as skipped, never passed in silence."""
    import sys
    import unittest
    reason = unavailable()
    if reason:
        print("SKIPPED: the namespaced fleet network %s." % reason, file=sys.stderr)
        sys.exit(77)
    unittest.main(module="__main__")

def _remove_namespace(name):
    """The namespace and every process still in it."""
    for pid in run("ip", "netns", "pids", name, check=False).stdout.split():
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    run("ip", "netns", "del", name, check=False)


def remove_leftovers():
    """Namespaces and taps of harnesses that are gone (killed outright)."""
    listed = run("ip", "netns", "list", check=False).stdout.split()
    for name in listed:
        match = NAME.match(name)
        if match and not _alive(int(match.group(1))):
            _remove_namespace(name)
    for line in run("ip", "-o", "link", "show", check=False).stdout.splitlines():
        fields = line.split(": ")
        if len(fields) > 1:
            match = NAME.match(fields[1].split("@")[0])
            if match and not _alive(int(match.group(1))):
                run("ip", "link", "del", fields[1].split("@")[0], check=False)
    for leftover in pathlib.Path(tempfile.gettempdir()).glob("prncfg-netfleet-*-*"):
        match = re.match(r"prncfg-netfleet-(\d+)-", leftover.name)
        if match and not _alive(int(match.group(1))):
            shutil.rmtree(leftover, ignore_errors=True)
    if NET_LOCKS.is_dir():
        for lock in NET_LOCKS.iterdir():
            try:
                owner = int(lock.read_text())
            except (OSError, ValueError):
                continue
            if not _alive(owner):
                lock.unlink(missing_ok=True)


def _take_subnet():
    """A 10.213.N.0/24 that no interface or route of this machine uses,
    held by a lock file of this process's pid."""
    used = run("ip", "-4", "-o", "addr", "show").stdout + run("ip", "-4", "route").stdout
    NET_LOCKS.mkdir(exist_ok=True)
    for n in range(256):
        prefix = "10.213.%d." % n
        if prefix in used:
            continue
        lock = NET_LOCKS / str(n)
        try:
            fd = os.open(lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o644)
        except FileExistsError:
            continue
        os.write(fd, str(os.getpid()).encode())
        os.close(fd)
        return prefix, lock
    raise RuntimeError("no free 10.213.N.0/24 for the fleet's network")


class Printer:
    """One prncfg-sim in its namespace, with its link, state file and log."""

    def __init__(self, fleet, index, name, switches, sim_args, loss, delay_ms, jitter_ms):
        self.fleet = fleet
        self.index = index
        self.name = name
        self.namespace = "pf%d-%d" % (os.getpid(), index)
        self.address = fleet.prefix + str(index + 2)
        self.uri = "tcp:%s:%d" % (self.address, PRINTER_PORT)
        self.state_file = os.path.join(fleet.dir, name + ".state.json")
        self.log_file = os.path.join(fleet.dir, name + ".log")
        self.sim_args = list(sim_args)
        self.loss = loss
        self.delay_ms = delay_ms
        self.jitter_ms = jitter_ms
        self.process = None
        self.link = None
        self._log = None
        self.partitioned = False
        with open(self.state_file, "w") as out:
            json.dump({"switches": switches}, out)

    def make_namespace(self):
        run("ip", "netns", "add", self.namespace)
        run("ip", "-n", self.namespace, "link", "set", "lo", "up")

    def start_link(self):
        delay = "%d+%d" % (self.delay_ms, self.jitter_ms) if self.jitter_ms else str(self.delay_ms)
        # switch <-> wirefilter <-> a tap made inside the printer's namespace
        with open(os.path.join(self.fleet.dir, self.name + ".link.log"), "w") as log:
            self.link = subprocess.Popen(
                ["dpipe", "vde_plug", "vde://" + self.fleet.switch_socket, "=",
                 "wirefilter", "-d", delay, "-l", str(self.loss), "=",
                 "ip", "netns", "exec", self.namespace, "vde_plug", "tap://eth0"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                preexec_fn=_die_with_parent)

    def configure_link(self):
        deadline = time.monotonic() + STARTUP_TIMEOUT_S
        while run("ip", "-n", self.namespace, "link", "show", "eth0", check=False).returncode:
            if time.monotonic() > deadline or self.link.poll() is not None:
                raise RuntimeError("the link of %s did not come up" % self.name)
            time.sleep(0.01)
        run("ip", "-n", self.namespace, "addr", "add", self.address + "/24", "dev", "eth0")
        run("ip", "-n", self.namespace, "link", "set", "eth0", "up")

    def start(self):
        """Starts prncfg-sim on the printer's address; returns once it listens."""
        self.spawn()
        self.wait_until_listening()

    def spawn(self):
        self._log = open(self.log_file, "a")
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", self.namespace, SIM, "--tcp",
             "%s:%d" % (self.address, PRINTER_PORT), "--state", self.state_file,
             "--verbose"] + self.sim_args,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self._log, text=True,
            # A printer started again by a fault thread is stopped by stop(),
            # or by the next harness's remove_leftovers().
            preexec_fn=_die_with_parent if _on_main_thread() else None)

    def wait_until_listening(self):
        line = self.process.stdout.readline().strip()
        if not line.startswith("listening "):
            raise RuntimeError("prncfg-sim %s did not start: %r" % (self.name, line))

    def kill(self):
        """Gone at once, as a printer that loses power: no reply is finished."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process:
            self.process.stdout.close()
        if self._log:
            self._log.close()
            self._log = None

    def partition(self, on):
        """Drops every packet to and from the printer while on."""
        if on == self.partitioned:
            return
        if on:
            rules = ("table inet prncfg_partition {\n"
                     " chain input { type filter hook input priority 0; policy drop; }\n"
                     " chain output { type filter hook output priority 0; policy drop; }\n"
                     "}\n")
            run("ip", "netns", "exec", self.namespace, "nft", "-f", "-", input=rules)
        else:
            run("ip", "netns", "exec", self.namespace, "nft", "delete", "table", "inet",
                "prncfg_partition")
        self.partitioned = on

    def state(self):
        with open(self.state_file) as state:
            return json.load(state)["switches"]

    def log(self):
        return pathlib.Path(self.log_file).read_text().splitlines()

    def remove(self):
        self.kill()
        if self.link and self.link.poll() is None:
            try:
                os.killpg(self.link.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.link.wait()
        _remove_namespace(self.namespace)


class NetFleet:
    """count printers on the harness's network. switches_of(i) gives printer
    i's first switches; faults maps an index to a dict with "sim_args"
    (prncfg-sim options) and "loss" (percent of packets dropped on its link,
    each way)."""

    def __init__(self, count, switches_of, faults=None, delay_ms=20, jitter_ms=5,
                 name_of=lambda i: "printer%03d" % i):
        _stop_on_sigterm()
        reason = unavailable()
        if reason:
            raise RuntimeError(reason)
        remove_leftovers()
        self.dir = tempfile.mkdtemp(prefix="prncfg-netfleet-%d-" % os.getpid())
        self.printers = []
        self.switch = None
        self.controller = None
        self.tap = "pf%dc" % os.getpid()
        self._subnet_lock = None
        self._stopped = False
        atexit.register(self.stop)
        try:
            self.prefix, self._subnet_lock = _take_subnet()
            self.switch_socket = os.path.join(self.dir, "switch")
            # The switch reads commands on stdin: a pipe held open for its life.
            self.switch = subprocess.Popen(
                ["vde_switch", "-s", self.switch_socket, "-n", str(count + 8)],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_die_with_parent)
            self._wait_for(lambda: os.path.exists(os.path.join(self.switch_socket, "ctl")),
                           "the switch")
            self.controller = subprocess.Popen(
                ["vde_plug", "vde://" + self.switch_socket, "tap://" + self.tap],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_die_with_parent)
            self._wait_for(lambda: run("ip", "link", "show", self.tap, check=False).returncode == 0,
                           "the controller's tap")
            run("ip", "addr", "add", self.prefix + "1/24", "dev", self.tap)
            run("ip", "link", "set", self.tap, "up")
            faults = faults or {}
            for i in range(count):
                fault = faults.get(i, {})
                self.printers.append(Printer(self, i, name_of(i), switches_of(i),
                                             fault.get("sim_args", []), fault.get("loss", 0),
                                             delay_ms, jitter_ms))
            # Children are started on the main thread (see _die_with_parent);
            # the ip commands run side by side.
            _each(Printer.make_namespace, self.printers)
            for printer in self.printers:
                printer.start_link()
            _each(Printer.configure_link, self.printers)
            for printer in self.printers:
                printer.spawn()
            for printer in self.printers:
                printer.wait_until_listening()
            self.warm_up()
        except BaseException:
            self.stop()
            raise

    def warm_up(self):
        """Connects to every printer once, so that the first run does not
        pay for the switch learning where each printer is and the neighbour
        table filling (seconds for 250 printers on a loaded machine), which
        no test here is about."""
        def reach(printer):
            deadline = time.monotonic() + STARTUP_TIMEOUT_S
            while True:
                try:
                    socket.create_connection((printer.address, PRINTER_PORT), timeout=2).close()
                    return
                except OSError:
                    if time.monotonic() > deadline:
                        raise RuntimeError("%s cannot be reached" % printer.name)
                    time.sleep(0.1)
        _each(reach, self.printers, width=32)

    def _wait_for(self, ready, what):
        deadline = time.monotonic() + STARTUP_TIMEOUT_S
        while not ready():
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not come up" % what)
            time.sleep(0.01)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_inventory(self, name="inventory.json", host_vars=None):
        """One host per printer in the group "printers", run on this machine."""
        host_vars = host_vars or {}
        inventory = {"printers": {
            "hosts": {p.name: {"prncfg_port": p.uri, **host_vars.get(p.index, {})}
                      for p in self.printers},
            "vars": {"ansible_connection": "local",
                     "ansible_python_interpreter": "{{ ansible_playbook_python }}"},
        }}
        path = self.path(name)
        with open(path, "w") as out:
            json.dump(inventory, out)
        return path

    def write_port_list(self, name="ports.txt"):
        path = self.path(name)
        with open(path, "w") as out:
            out.writelines("%s\t%s\n" % (p.name, p.uri) for p in self.printers)
        return path

    def made(self):
        """What of the fleet's exists on the machine: namespaces, the tap."""
        names = run("ip", "netns", "list", check=False).stdout.split()
        mine = [n for n in names if n.startswith("pf%d-" % os.getpid())]
        tap = run("ip", "link", "show", self.tap, check=False).returncode == 0
        return mine + ([self.tap] if tap else [])

    def stop(self):
        if self._stopped:
            return
        self._stopped = True
        _each(Printer.remove, self.printers)
        for process in (self.controller, self.switch):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        if self.switch and self.switch.stdin:
            self.switch.stdin.close()
        run("ip", "link", "del", self.tap, check=False)
        if self._subnet_lock:
            self._subnet_lock.unlink(missing_ok=True)
        shutil.rmtree(self.dir, ignore_errors=True)


class FaultSchedule:
    """Faults during a run, on a thread of their own: a printer killed once
    the run has reached it and started again after down_s; printers cut off
    from the run's start for partition_s."""

    def __init__(self, killed=(), partitioned=(), down_s=1.0, partition_s=3.0):
        self.killed = list(killed)
        self.partitioned = list(partitioned)
        self.down_s = down_s
        self.partition_s = partition_s
        self._stop = threading.Event()
        self._thread = None
        self.errors = []

    def __enter__(self):
        for printer in self.partitioned:
            printer.partition(True)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def _run(self):
        try:
            start = time.monotonic()
            lengths = {p.name: len(p.log()) for p in self.killed}
            pending = list(self.killed)
            restart = []
            lifted = False
            while not self._stop.is_set() and (pending or restart or not lifted):
                now = time.monotonic()
                if not lifted and now - start >= self.partition_s:
                    for printer in self.partitioned:
                        printer.partition(False)
                    lifted = True
                for printer in list(pending):
                    # Killed once it has understood the run's first command.
                    if len(printer.log()) > lengths[printer.name]:
                        printer.kill()
                        pending.remove(printer)
                        restart.append((now + self.down_s, printer))
                for when, printer in list(restart):
                    if now >= when:
                        printer.start()
                        restart.remove((when, printer))
                time.sleep(0.005)
        except Exception as error:  # reported by __exit__
            self.errors.append(error)

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        # Whatever the run did, the fleet is left whole for the next one.
        for printer in self.partitioned:
            printer.partition(False)
        for printer in self.killed:
            if printer.process is None or printer.process.poll() is not None:
                printer.kill()
                printer.start()
        if self.errors and exc[0] is None:
            raise self.errors[0]
        return False
