"""The harness leaves nothing behind: after a run that ends well, fails,
is interrupted or is terminated, no namespace, tap, process or subnet lock
of it is left; and what a harness killed outright left is removed by the
next one."""

import os
import signal
import subprocess
import sys
import time
import unittest

import netfleet

# A harness with three printers that says when it is up, then waits to be
# told how to end.
CHILD = r"""
import sys, time
import netfleet
fleet = netfleet.NetFleet(3, lambda i: {"5": "00000000"}, {1: {"loss": 5}})
fleet.printers[2].partition(True)
print("ready", fleet.dir, flush=True)
how = sys.stdin.readline().strip()
if how == "fail":
    raise RuntimeError("a failing test")
if how == "stop":
    fleet.stop()
time.sleep(60)
"""


def processes_of(pid, directory):
    """Processes whose command line names the harness's namespaces or files."""
    out = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
    return [line for line in out.splitlines()
            if "pf%d-" % pid in line or directory in line]


def made_by(child):
    pid, directory = child.pid, child.fleet_dir
    names = netfleet.run("ip", "netns", "list", check=False).stdout.split()
    taps = netfleet.run("ip", "-o", "link", "show", check=False).stdout
    return ([n for n in names if n.startswith("pf%d-" % pid)] +
            (["tap"] if "pf%dc" % pid in taps else []) + processes_of(pid, directory) +
            (["directory"] if os.path.exists(directory) else []) +
            ["subnet lock " + lock.name for lock in netfleet.NET_LOCKS.glob("*")
             if lock.read_text() == str(pid)])


@unittest.skipIf(netfleet.unavailable(), "the namespaced network: %s" % netfleet.unavailable())
class TeardownTest(unittest.TestCase):

    def start(self):
        child = subprocess.Popen([sys.executable, "-c", CHILD], cwd=str(netfleet.HERE),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        ready, child.fleet_dir = child.stdout.readline().split()
        self.assertEqual(ready, "ready")
        self.assertIn("prncfg-sim", "\n".join(processes_of(child.pid, child.fleet_dir)))
        self.assertTrue(made_by(child))
        return child

    def test_nothing_is_left_however_the_harness_ends(self):
        for how in ["stop", "fail", "interrupt", "terminate"]:
            with self.subTest(how):
                child = self.start()
                if how in ("stop", "fail"):
                    child.stdin.write(how + "\n")
                    child.stdin.flush()
                    if how == "stop":
                        time.sleep(0.5)
                        self.assertEqual(made_by(child), [])
                        child.kill()
                else:
                    child.send_signal(signal.SIGINT if how == "interrupt" else signal.SIGTERM)
                child.wait(timeout=60)
                self.assertEqual(made_by(child), [])

    def test_the_next_harness_removes_what_a_killed_one_left(self):
        child = self.start()
        child.kill()
        child.wait()
        self.assertTrue(made_by(child))
        netfleet.remove_leftovers()
        self.assertEqual(made_by(child), [])


if __name__ == "__main__":
    netfleet.run_tests()
