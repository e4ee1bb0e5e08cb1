"""The technician's screen over HTTP: its access rules, limits and API,
each against a real `prncfg ui` over the virtual printer's state file."""

import json
import os
import resource
import selectors
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

from screen import (Screen, fake_opener, profile, run_prncfg, state_bits, under_wrapper,
                    wait_for_file)

SWITCH_5_BIT_3 = {5: "22222122"}
SAFETY_HEADERS = {
    "content-security-policy": "default-src 'self'; frame-ancestors 'none'",
    "x-content-type-options": "nosniff",
    "referrer-policy": "no-referrer",
    "cache-control": "no-store",
}


class ScreenTest(unittest.TestCase):
    """Each test has its own printer state file and screen."""

    port_options = ""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.folder.name, "state.json")
        self.screen = Screen(port="sim:" + self.state + self.port_options)

    def tearDown(self):
        self.screen.close()
        self.folder.cleanup()

    def apply(self, wanted, **kwargs):
        return self.screen.request("POST", "/api/apply", body=profile(wanted), **kwargs)

    def release_port(self):
        """Switches the screen to its practice printer: the screen holds the
        port it serves, as it would a serial line, until another is chosen."""
        practice = len(self.screen.request("GET", "/api/ports").json()["ports"]) - 1
        answer = self.screen.request("POST", "/api/port", body='{"index": %d}' % practice)
        self.assertEqual(answer.status, 200)


@unittest.skipIf(under_wrapper(), "on Windows the address goes to ShellExecute")
class BrowserLaunch(unittest.TestCase):
    def test_the_browser_gets_a_private_forwarding_page_not_the_token(self):
        with tempfile.TemporaryDirectory() as folder:
            environment, record = fake_opener(folder)
            state = os.path.join(folder, "state.json")
            with Screen(port="sim:" + state, browser_env=environment) as screen:
                opened = wait_for_file(record)
                # Every local user can read a command line.
                self.assertEqual(len(opened), 1, opened)
                self.assertNotIn(screen.token, opened[0])
                address = urllib.parse.urlsplit(opened[0])
                self.assertEqual((address.scheme, address.netloc), ("file", ""))
                page = urllib.parse.unquote(address.path)
                self.assertEqual(stat.S_IMODE(os.stat(page).st_mode), 0o600)
                with open(page, encoding="utf-8") as f:
                    self.assertIn('content="0;url=%s"' % screen.url, f.read())
            self.assertFalse(os.path.exists(page))


class TokenRules(ScreenTest):
    def test_requests_without_the_token_get_401_and_change_nothing(self):
        wrong = "0" * len(self.screen.token)
        for auth in (None, ("bearer", wrong), ("cookie", wrong), ("bearer", ""),
                     ("cookie", self.screen.token[:-1])):
            for method, path, body in (("GET", "/", None), ("GET", "/app.js", None),
                                       ("GET", "/api/read", None), ("GET", "/api/backup", None),
                                       ("POST", "/api/apply", profile(SWITCH_5_BIT_3)),
                                       ("POST", "/api/port", '{"index": 0}'),
                                       ("GET", "/api/models", None),
                                       ("POST", "/api/model", '{"index": 0}')):
                with self.subTest(auth=auth, path=path):
                    answer = self.screen.request(method, path, body=body, auth=auth)
                    self.assertEqual(answer.status, 401)
                    self.assertFalse(answer.json()["ok"])
        self.assertEqual(state_bits(self.state), {})

    def test_the_token_in_the_address_sets_a_strict_cookie_and_leaves_the_address(self):
        answer = self.screen.request("GET", "/?token=" + self.screen.token, auth=None)
        self.assertEqual(answer.status, 200)
        self.assertIn("text/html", answer.header("content-type"))
        self.assertIn('<meta http-equiv="refresh" content="0;url=/">', answer.body)
        cookie = [part.strip() for part in answer.header("set-cookie").split(";")]
        self.assertEqual(cookie[0], "%s=%s" % (self.screen.cookie_name(), self.screen.token))
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        page = self.screen.request("GET", "/", auth="cookie")
        self.assertEqual(page.status, 200)
        self.assertIn("text/html", page.header("content-type"))
        self.assertEqual(self.screen.request("GET", "/api/read", auth="cookie").status, 200)

    def test_a_wrong_token_in_the_address_sets_no_cookie(self):
        answer = self.screen.request("GET", "/?token=" + "f" * len(self.screen.token), auth=None)
        self.assertEqual(answer.status, 401)
        self.assertIsNone(answer.header("set-cookie"))

    def test_the_bearer_token_is_enough_for_scripts(self):
        answer = self.screen.request("GET", "/api/read?switches=5")
        self.assertEqual(answer.status, 200)
        self.assertEqual([s["number"] for s in answer.json()["switches"]], [5])

    def test_each_run_has_its_own_token_of_at_least_128_bits(self):
        with Screen(port="sim:") as other:
            self.assertNotEqual(other.token, self.screen.token)
            self.assertGreaterEqual(len(other.token) * 4, 128)
            self.assertEqual(self.screen.request("GET", "/api/read",
                                                 auth=("bearer", other.token)).status, 401)


class HostAndOrigin(ScreenTest):
    def test_only_the_served_address_is_answered(self):
        port = self.screen.port
        for host, status in (("127.0.0.1:%d" % port, 200), ("localhost:%d" % port, 200),
                             ("LOCALHOST:%d" % port, 200), ("evil.example:%d" % port, 403),
                             ("localhost.evil.example:%d" % port, 403),
                             ("127.0.0.1:%d" % (port + 1), 403), ("127.0.0.1", 403), ("", 403)):
            with self.subTest(host=host):
                answer = self.screen.request("GET", "/api/read?switches=1", host=host)
                self.assertEqual(answer.status, status)

    def test_a_rebound_name_cannot_change_the_printer(self):
        answer = self.apply(SWITCH_5_BIT_3, auth="cookie", host="attacker.example:%d" %
                            self.screen.port)
        self.assertEqual(answer.status, 403)
        self.assertEqual(state_bits(self.state), {})

    def test_a_change_from_another_origin_is_refused_whatever_it_carries(self):
        port = self.screen.port
        for origin in ("http://evil.example", "null", "http://127.0.0.1:%d" % (port + 1),
                       "https://127.0.0.1:%d" % port, "http://127.0.0.1:%d.evil.example" % port):
            for auth in ("cookie", "bearer"):
                with self.subTest(origin=origin, auth=auth):
                    answer = self.apply(SWITCH_5_BIT_3, auth=auth, headers={"Origin": origin})
                    self.assertEqual(answer.status, 403)
                    answer = self.screen.request("POST", "/api/port", body='{"index": 0}',
                                                 auth=auth, headers={"Origin": origin})
                    self.assertEqual(answer.status, 403)
                    answer = self.screen.request("POST", "/api/model", body='{"index": 0}',
                                                 auth=auth, headers={"Origin": origin})
                    self.assertEqual(answer.status, 403)
        self.assertEqual(state_bits(self.state), {})
        self.assertIsNone(self.screen.request("GET", "/api/models").json()["current"])
        answer = self.apply(SWITCH_5_BIT_3, auth="cookie",
                            headers={"Origin": "http://127.0.0.1:%d" % port})
        self.assertEqual(answer.status, 200)
        self.assertEqual(state_bits(self.state)[5], "00000100")


class Limits(ScreenTest):
    LIMIT = 1 << 20

    def test_a_body_over_1_mib_gets_413_and_is_not_applied(self):
        document = profile(SWITCH_5_BIT_3)
        at_limit = document + " " * (self.LIMIT - len(document))
        answer = self.screen.request("POST", "/api/apply?check=1", body=at_limit)
        self.assertEqual(answer.status, 200)
        answer = self.screen.request("POST", "/api/apply", body=at_limit + " ")
        self.assertEqual(answer.status, 413)
        self.assertFalse(answer.json()["ok"])
        self.assertEqual(state_bits(self.state), {})

    def test_oversized_headers_get_431(self):
        answer = self.screen.request("GET", "/api/read", headers={"X-Filler": "x" * 9000})
        self.assertEqual(answer.status, 431)

    def test_malformed_json_gets_400_with_the_utilitys_sentence(self):
        answer = self.screen.request("POST", "/api/apply", body='{"format": "prncfg-profile",')
        self.assertEqual(answer.status, 400)
        error = answer.json()["error"]
        self.assertEqual(error["kind"], "file")
        self.assertEqual(error["message"], "The profile (uploaded) is not valid JSON at line 1, "
                         "column 29: the file ends before the JSON does.")
        answer = self.screen.request("POST", "/api/port", body="{index: 1}")
        self.assertEqual(answer.status, 400)
        self.assertIn("is not valid JSON at line 1, column 2", answer.json()["error"]["message"])
        # An upload is named by the file name the page gives, never a path.
        for name, shown in (("shop.json", "shop.json"), ("..%2F..%2Fetc%2Fshop.json", "shop.json"),
                            ("C%3A%5Cwork%5Cshop.json", "shop.json"), ("a%0Ab.json", "ab.json"),
                            ("", "(uploaded)")):
            with self.subTest(name=name):
                answer = self.screen.request("POST", "/api/apply?check=1&name=" + name,
                                             body="{")
                self.assertTrue(answer.json()["error"]["message"].startswith(
                    "The profile %s is not valid JSON" % shown), answer.body)

    def test_a_port_is_chosen_by_index_only(self):
        ports = self.screen.request("GET", "/api/ports").json()
        for body in ('{"index": %d}' % len(ports["ports"]), '{"index": -1}', '{"index": "0"}',
                     '{"uri": "sim:/tmp/x"}', '{"path": "/dev/ttyS0"}', "[0]"):
            with self.subTest(body=body):
                answer = self.screen.request("POST", "/api/port", body=body)
                self.assertEqual(answer.status, 400)
        self.assertEqual(self.screen.request("GET", "/api/ports").json(), ports)

    def test_switch_lists(self):
        for query, numbers in (("1,5,8", [1, 5, 8]), ("1-3,8", [1, 2, 3, 8]), ("7", [7]),
                               ("1-%38", list(range(1, 9))), ("%31%2C2", [1, 2]),
                               ("", None), ("0", None), ("9-3", None), ("1-300", None),
                               ("1,,2", None), ("a", None), ("1-", None)):
            with self.subTest(query=query):
                answer = self.screen.request("GET", "/api/read?switches=" + query)
                if numbers is None:
                    self.assertEqual(answer.status, 400)
                    self.assertEqual(answer.json()["error"]["kind"], "usage")
                else:
                    self.assertEqual(answer.status, 200)
                    self.assertEqual([s["number"] for s in answer.json()["switches"]], numbers)

    def test_every_answer_carries_the_safety_headers(self):
        for path, auth, host in (("/", "cookie", None), ("/app.js", "bearer", None),
                                 ("/api/read", "bearer", None), ("/api/read", None, None),
                                 ("/api/read", "bearer", "evil.example"), ("/nothing", "bearer",
                                                                           None)):
            with self.subTest(path=path, auth=auth, host=host):
                answer = self.screen.request("GET", path, auth=auth, host=host)
                for name, value in SAFETY_HEADERS.items():
                    self.assertEqual(answer.header(name), value, name)


class Framing(ScreenTest):
    def post(self, lines, sent, path="/api/apply"):
        return self.screen.raw(b"POST " + path.encode() + b" HTTP/1.1\r\n" +
                               self.screen.header_lines(*lines) + b"\r\n" + sent)

    def test_a_request_whose_length_cannot_be_read_gets_400_and_is_not_applied(self):
        body = profile(SWITCH_5_BIT_3).encode()
        size = len(body)
        chunked = b"%x\r\n" % size + body + b"\r\n0\r\n\r\n"
        mib = 1 << 20
        for name, lines, sent, status in (
                ("negative length", ["Content-Length: -1"], body, 400),
                ("length and chunked", ["Content-Length: %d" % size,
                                        "Transfer-Encoding: chunked"], chunked, 400),
                ("two lengths", ["Content-Length: %d" % size, "Content-Length: %d" % (size + 1)],
                 body + b" ", 400),
                ("chunk size zz", ["Transfer-Encoding: chunked"], b"zz\r\n" + body, 400),
                ("chunk size beyond 64 bits", ["Transfer-Encoding: chunked"],
                 b"1" + b"0" * 20 + b"\r\n" + body, 400),
                ("chunks over 1 MiB", ["Transfer-Encoding: chunked"],
                 b"%x\r\n" % mib + b" " * mib + b"\r\n1\r\n \r\n0\r\n\r\n", 413)):
            with self.subTest(name):
                got, answer = self.post(lines, sent)
                self.assertEqual(got, status, answer[:200])
                self.assertFalse(json.loads(answer.split(b"\r\n\r\n", 1)[1])["ok"])
        self.assertEqual(state_bits(self.state), {})
        # Chunks that add up are a body like any other.
        got, answer = self.post(["Transfer-Encoding: chunked"], chunked)
        self.assertEqual(got, 200, answer[-300:])
        self.assertEqual(state_bits(self.state)[5], "00000100")

    def test_two_host_or_origin_headers_get_400(self):
        own = "127.0.0.1:%d" % self.screen.port
        body = profile(SWITCH_5_BIT_3).encode()
        for extra in (["Host: evil.example"], ["Host: " + own],
                      ["Origin: http://" + own, "Origin: http://evil.example"],
                      ["Origin: http://evil.example", "Origin: http://" + own]):
            with self.subTest(extra=extra):
                got, _ = self.post(extra + ["Content-Length: %d" % len(body)], body)
                self.assertEqual(got, 400)
        self.assertEqual(state_bits(self.state), {})

    def test_a_token_with_stray_bytes_signs_nobody_in(self):
        token = self.screen.token
        for target, status in (("/?token=%s%%00" % token, 401), ("/?token=%s%%0D" % token, 401),
                               ("/?token=%s\r" % token, 400), ("/?token=%s%%20" % token, 401)):
            with self.subTest(target=target):
                got, answer = self.screen.raw(b"GET " + target.encode() + b" HTTP/1.1\r\n" +
                                              self.screen.header_lines(bearer=False) + b"\r\n")
                self.assertEqual(got, status)
                self.assertNotIn(b"set-cookie", answer.lower())

    def test_a_planted_cookie_of_the_same_name_does_not_hide_the_real_one(self):
        name, real = self.screen.cookie_name(), self.screen.session_cookie()
        planted = "%s=x" % name
        for lines in (["Cookie: %s; %s=%s" % (planted, name, real)],
                      ["Cookie: other=1; %s; %s_9=x; %s=%s" % (planted, name, name, real)],
                      ["Cookie: " + planted, "Cookie: %s=%s" % (name, real)]):
            with self.subTest(lines=lines):
                got, _ = self.screen.raw(b"GET /api/progress HTTP/1.1\r\n" +
                                         self.screen.header_lines(*lines, bearer=False) +
                                         b"\r\n")
                self.assertEqual(got, 200)
        got, _ = self.screen.raw(b"GET /api/progress HTTP/1.1\r\n" + self.screen.header_lines(
            "Cookie: %s; %s_9=%s" % (planted, name, real), bearer=False) + b"\r\n")
        self.assertEqual(got, 401)

    def test_a_wrong_method_is_405_with_the_one_allowed(self):
        for method, path, allowed in (("POST", "/app.js", "GET"), ("POST", "/", "GET"),
                                      ("GET", "/api/apply", "POST"),
                                      ("POST", "/api/read", "GET")):
            with self.subTest(path=path):
                answer = self.screen.request(method, path, body="{}" if method == "POST" else None)
                self.assertEqual((answer.status, answer.header("allow")), (405, allowed))
        self.assertEqual(state_bits(self.state), {})


@unittest.skipIf(under_wrapper(), "the descriptor limit and the memory are a Linux process's")
class HostileLoad(unittest.TestCase):
    """A screen under a desktop's limit of 1024 descriptors, against many
    connections that have no token."""

    CONNECTIONS = 1100
    LIMIT = 1024

    def setUp(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        needed = self.CONNECTIONS + 100
        if hard != resource.RLIM_INFINITY and hard < needed:
            self.skipTest("this process may not open %d descriptors" % needed)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, needed), hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        limit = (self.LIMIT, hard)
        self.screen = Screen(port="sim:" + os.path.join(self.folder.name, "state.json"),
                             preexec=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, limit))
        self.addCleanup(self.screen.close)

    def flood(self, count, opening):
        """COUNT connections that each send OPENING (as far as it goes) and stay."""
        held = []
        self.addCleanup(lambda: [s.close() for s in held])
        for _ in range(count):
            connection = socket.create_connection((self.screen.host, self.screen.port), timeout=10)
            held.append(connection)
            if opening:
                connection.setblocking(False)
                try:
                    connection.send(opening)
                except OSError:
                    pass
        return held

    def assert_served(self):
        answer = self.screen.request("GET", "/api/read?switches=1", timeout=20)
        self.assertEqual(answer.status, 200)

    def test_a_good_client_is_served_beside_1100_connections_without_a_token(self):
        host = "Host: %s:%d\r\n" % (self.screen.host, self.screen.port)
        for kind, opening in (
                ("idle", b""),
                ("half a header", b"GET /api/read HTTP/1.1\r\n" + host.encode()),
                ("sending a body", ("POST /api/apply HTTP/1.1\r\n%sContent-Length: %d\r\n\r\n"
                                    % (host, 1 << 20)).encode() + b" " * 65536)):
            with self.subTest(kind):
                held = self.flood(self.CONNECTIONS, opening)
                self.assert_served()
                for connection in held:
                    connection.close()

    def test_a_smaller_limit_lowers_the_cap_to_fit(self):
        # 128 descriptors: the cap of 256 connections would run out of them.
        self.screen.close()
        hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        self.screen = Screen(port="sim:" + os.path.join(self.folder.name, "small.json"),
                             preexec=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                                (128, hard)))
        self.addCleanup(self.screen.close)
        self.flood(300, b"")
        # Within the time a header may take: no idle connection had to time
        # out to make room.
        answer = self.screen.request("GET", "/api/read?switches=1", timeout=4)
        self.assertEqual(answer.status, 200)

    def test_bodies_sent_without_the_token_are_not_held(self):
        mib = 1 << 20
        header = ("POST /api/apply HTTP/1.1\r\nHost: %s:%d\r\nContent-Length: %d\r\n\r\n" %
                  (self.screen.host, self.screen.port, mib)).encode()
        sockets = [socket.create_connection((self.screen.host, self.screen.port), timeout=10)
                   for _ in range(300)]
        self.addCleanup(lambda: [s.close() for s in sockets])
        # All at once, as attackers would: a screen that held the bodies
        # would hold all of them together.
        left = {s: memoryview(header + b" " * (mib - 1)) for s in sockets}
        with selectors.DefaultSelector() as selector:
            for connection in sockets:
                connection.setblocking(False)
                selector.register(connection, selectors.EVENT_WRITE)
            deadline = time.monotonic() + 30
            while left and time.monotonic() < deadline:
                for key, _ in selector.select(timeout=1):
                    connection = key.fileobj
                    try:
                        left[connection] = left[connection][connection.send(
                            left[connection][:65536]):]
                    except OSError:
                        left[connection] = b""  # refused and let go before the whole body
                    if not left[connection]:
                        del left[connection]
                        selector.unregister(connection)
        with open("/proc/%d/status" % self.screen.process.pid, encoding="utf-8") as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
        self.assertLess(peak, 100 * 1024, "the screen's memory peaked at %d KiB" % peak)
        self.assert_served()


class Operations(ScreenTest):
    def test_progress_is_not_running_at_0_percent_when_idle(self):
        idle = {"running": False, "label": "", "percent": 0}
        progress = self.screen.request("GET", "/api/progress").json()
        self.assertEqual({k: progress[k] for k in idle}, idle)
        self.apply(SWITCH_5_BIT_3)
        progress = self.screen.request("GET", "/api/progress").json()
        self.assertEqual((progress["running"], progress["percent"]), (False, 0))

    def test_apply_then_read_gives_the_state_files_bits(self):
        answer = self.apply({5: "22222122", 8: "10000001"})
        self.assertEqual(answer.status, 200)
        doc = answer.json()
        self.assertEqual((doc["command"], doc["changed"], doc["check"]), ("apply", True, False))
        state = state_bits(self.state)
        self.assertEqual((state[5], state[8]), ("00000100", "10000001"))
        read = self.screen.request("GET", "/api/read?switches=1-8").json()
        self.assertEqual({s["number"]: s["bits"] for s in read["switches"]},
                         {n: state[n] for n in range(1, 9)})
        self.assertEqual(read["switches"][4]["hex"], "04")

    def test_check_mode_reports_and_changes_nothing(self):
        self.apply({1: "00000001"})
        before = state_bits(self.state)
        answer = self.screen.request("POST", "/api/apply?check=1", body=profile(SWITCH_5_BIT_3))
        doc = answer.json()
        self.assertEqual((doc["check"], doc["changed"]), (True, True))
        self.assertEqual(doc["switches"], [{"number": 5, "before": "00000000", "after": "00000100",
                                            "changed": True, "bits": [3]}])
        self.assertEqual(state_bits(self.state), before)

    def test_documents_are_those_the_utility_prints(self):
        self.apply({5: "22222122", 6: "11110000"})
        port = "sim:" + self.state
        calls = (("/api/read?switches=1-8", ["read"] + [str(n) for n in range(1, 9)]),
                 ("/api/read?switches=5,6", ["read", "5", "6"]),
                 ("/api/settings", ["settings", "get"]))
        answers = [self.screen.request("GET", path).json() for path, _ in calls]
        self.release_port()
        for (path, args), answer in zip(calls, answers):
            with self.subTest(path=path):
                utility = run_prncfg("--json", "--port", port, *args)
                self.assertEqual(utility.returncode, 0, utility.stderr)
                self.assertEqual(answer, json.loads(utility.stdout))

    def test_the_backup_download_is_a_file_restore_reads(self):
        self.apply({5: "22222122", 8: "10000000"})
        answer = self.screen.request("GET", "/api/backup")
        self.assertEqual(answer.status, 200)
        # Named after the port and the time it was made, as the file says.
        created = json.loads(answer.body)["created"].replace("-", "").replace(":", "")
        self.assertRegex(answer.header("content-disposition"),
                         r'^attachment; filename="prncfg-backup-sim-[\w.-]*-state\.json-%s\.json"$'
                         % created)
        backup = os.path.join(self.folder.name, "downloaded.json")
        with open(backup, "w", encoding="utf-8") as f:
            f.write(answer.body)
        self.release_port()
        other = "sim:" + os.path.join(self.folder.name, "other.json")
        # By its name in its folder: on Windows a word starting with / is an option.
        restored = run_prncfg("--port", other, "restore", "downloaded.json", cwd=self.folder.name)
        self.assertEqual(restored.returncode, 0, restored.stderr)
        compared = run_prncfg("--port", "sim:" + self.state, "diff", "downloaded.json",
                              cwd=self.folder.name)
        self.assertEqual(compared.returncode, 0, compared.stdout)
        self.assertEqual(state_bits(os.path.join(self.folder.name, "other.json"))[8], "10000000")

    def test_a_backup_file_applies_as_a_restore(self):
        backup = json.dumps({"format": "prncfg-switches", "version": 1,
                             "switches": [{"number": 2, "bits": "01010101"}]})
        answer = self.screen.request("POST", "/api/apply", body=backup)
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(state_bits(self.state)[2], "01010101")

    def test_a_printer_failure_is_the_utilitys_message(self):
        with Screen(port="sim:?silent", global_args=["--timeout", "200"]) as silent:
            answer = silent.request("GET", "/api/read?switches=1")
            self.assertEqual(answer.status, 502)
            utility = run_prncfg("--json", "--timeout", "200", "--port", "sim:?silent", "read", "1")
            self.assertEqual(answer.json(), json.loads(utility.stdout))


class OneOperationAtATime(ScreenTest):
    # The first writes answer busy, 500 ms apart: an operation that lasts.
    port_options = "?busy=5"

    def test_a_second_operation_while_one_runs_gets_409(self):
        first = {}
        thread = threading.Thread(target=lambda: first.update(answer=self.apply(SWITCH_5_BIT_3)))
        thread.start()
        deadline = time.monotonic() + 10
        while not self.screen.request("GET", "/api/progress").json()["running"]:
            self.assertLess(time.monotonic(), deadline, "the operation never started")
            time.sleep(0.02)
        # Progress is answered meanwhile: the library's report of the step under way.
        progress = self.screen.request("GET", "/api/progress").json()
        self.assertIn(progress["label"], ("Reading", "Writing"))
        self.assertTrue(0 <= progress["percent"] <= 100)
        for method, path, body in (("GET", "/api/read", None), ("GET", "/api/settings", None),
                                   ("GET", "/api/backup", None),
                                   ("POST", "/api/apply", profile({5: "22222022"})),
                                   ("POST", "/api/port", '{"index": 1}')):
            with self.subTest(path=path):
                self.assertEqual(self.screen.request(method, path, body=body).status, 409)
        self.assertEqual(self.screen.request("GET", "/api/ports").json()["current"], 0)
        thread.join(30)
        self.assertEqual(first["answer"].status, 200)
        self.assertEqual(state_bits(self.state)[5], "00000100")


class Models(unittest.TestCase):
    """The models the screen offers: a user's folder of its own with one
    model and one broken file, beside the tree's own virtual printer."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.saved = {name: os.environ.get(name) for name in ("XDG_CONFIG_HOME", "PRNCFG_MODEL_PATH")}
        models = os.path.join(self.folder.name, "config", "prncfg", "models")
        if under_wrapper():
            # prncfg.exe's own folder of the user is under %APPDATA%, which
            # Wine sets for itself: the user's models come by the search path.
            os.environ["PRNCFG_MODEL_PATH"] = models
        else:
            os.environ["XDG_CONFIG_HOME"] = os.path.join(self.folder.name, "config")
            os.environ.pop("PRNCFG_MODEL_PATH", None)
        os.makedirs(models)
        with open(os.path.join(models, "counter.json"), "w", encoding="utf-8") as f:
            json.dump({"format": "prncfg-model", "version": 1, "model": "counter", "name": "Ours",
                       "fields": [{"name": "cutter", "label": "Cutter", "switch": 5,
                                   "bits": [3]}]}, f)
        with open(os.path.join(models, "broken.json"), "w", encoding="utf-8") as f:
            f.write("{")
        self.state = os.path.join(self.folder.name, "state.json")

    def tearDown(self):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self.folder.cleanup()

    def test_models_are_offered_and_chosen_by_index_only(self):
        with Screen(port="sim:" + self.state) as screen:
            models = screen.request("GET", "/api/models").json()
            self.assertEqual((models["current"], models["fields"]), (None, None))
            found = {m["model"]: m["index"] for m in models["models"]}
            self.assertEqual([m["index"] for m in models["models"]], list(range(len(found))))
            self.assertIn("counter", found)
            self.assertIn("virtual", found)
            self.assertEqual(len(models["refused"]), 1)
            self.assertIn("broken.json: the file is not valid JSON", models["refused"][0]["reason"])
            self.assertNotIn("fields", screen.request("GET", "/api/read?switches=2").json())
            for body in ('{"index": %d}' % len(found), '{"index": -1}', '{"index": "0"}',
                         '{"model": "virtual"}', '{"file": "/etc/passwd"}', "[0]", "{index: 0}"):
                with self.subTest(body=body):
                    answer = screen.request("POST", "/api/model", body=body)
                    self.assertEqual(answer.status, 400)
                    self.assertFalse(answer.json()["ok"])
            self.assertEqual(screen.request("GET", "/api/models").json(), models)

            chosen = screen.request("POST", "/api/model",
                                    body='{"index": %d}' % found["virtual"]).json()
            self.assertEqual(chosen["current"], found["virtual"])
            width = [f for f in chosen["fields"] if f["name"] == "paperWidth"][0]
            self.assertEqual(width["values"], [{"value": "58 mm", "digits": "00"},
                                               {"value": "80 mm", "digits": "01"}])
            self.assertEqual((width["default"], width["bits"]), ("80 mm", [2, 1]))
            read = screen.request("GET", "/api/read?switches=2,5").json()
            self.assertEqual([(f["name"], f["value"]) for f in read["fields"]],
                             [("paperWidth", "58 mm"), ("autoCut", "off")])
        # The document is the utility's own, for the same model (once the
        # screen, which holds the port it serves, has let it go).
        self.assertEqual(read, json.loads(run_prncfg("--json", "--port", "sim:" + self.state,
                                                     "--model", "virtual", "read", "2",
                                                     "5").stdout))

    def test_the_model_given_is_chosen_from_the_start_and_a_broken_one_is_refused(self):
        with Screen(port="sim:" + self.state, global_args=["--model", "counter"]) as screen:
            models = screen.request("GET", "/api/models").json()
            self.assertEqual(models["models"][models["current"]]["model"], "counter")
            self.assertEqual([f["name"] for f in models["fields"]], ["cutter"])
        broken = os.path.join(self.folder.name, "bad.json")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('{"format": "prncfg-model", "version": 2}')
        with self.assertRaises(RuntimeError) as raised:
            Screen(port="sim:" + self.state, global_args=["--model", broken])
        self.assertIn("ended with status 2", str(raised.exception))
        self.assertIn("bad.json: version must be 1", str(raised.exception))

    def test_an_uploaded_profile_names_its_model_by_id_only(self):
        with Screen(port="sim:" + self.state) as screen:
            wanted = {"format": "prncfg-profile", "version": 1, "fields": {"cutter": "on"}}
            for named in ("/etc/passwd", "../counter.json"):
                with self.subTest(model=named):
                    answer = screen.request("POST", "/api/apply",
                                            body=json.dumps(dict(wanted, model=named)))
                    self.assertEqual(answer.status, 400)
                    self.assertIn("names a file; an uploaded profile names its model by its id",
                                  answer.json()["error"]["message"])
            answer = screen.request("POST", "/api/apply", body=json.dumps(dict(wanted,
                                                                               model="counter")))
            self.assertEqual(answer.status, 200, answer.body)
            self.assertEqual(answer.json()["fields"][0]["after"], "on")
            self.assertEqual(state_bits(self.state)[5], "00000100")


class Ports(unittest.TestCase):
    def test_without_port_the_screen_starts_on_the_list_with_the_practice_printer(self):
        found = json.loads(run_prncfg("--json", "ports").stdout)["ports"]
        with Screen() as screen:
            ports = screen.request("GET", "/api/ports").json()
            self.assertIsNone(ports["current"])
            # The machine's ports as `prncfg ports` finds them, then the practice printer.
            self.assertEqual([p["uri"] for p in ports["ports"][:-1]], [p["uri"] for p in found])
            self.assertEqual([p["index"] for p in ports["ports"]], list(range(len(found) + 1)))
            self.assertTrue(ports["ports"][-1]["uri"].startswith("sim:"))
            practice = len(found)
            answer = screen.request("GET", "/api/read")
            self.assertEqual(answer.status, 400)
            self.assertIn("No port is chosen", answer.json()["error"]["message"])
            chosen = screen.request("POST", "/api/port", body='{"index": %d}' % practice)
            self.assertEqual(chosen.json()["current"], practice)
            # The practice printer keeps its switches from one request to the next.
            screen.request("POST", "/api/apply", body=profile(SWITCH_5_BIT_3))
            read = screen.request("GET", "/api/read?switches=5").json()
            self.assertEqual(read["switches"][0]["bits"], "00000100")

    def test_the_port_given_comes_first_and_the_practice_printer_after_it(self):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state.json")
            with Screen(port="sim:" + state) as screen:
                ports = screen.request("GET", "/api/ports").json()
                self.assertEqual(ports["current"], 0)
                self.assertEqual(ports["ports"][0]["uri"], "sim:" + state)
                practice = len(ports["ports"]) - 1
                self.assertTrue(ports["ports"][practice]["uri"].startswith("sim:"))
                self.assertNotEqual(ports["ports"][practice]["uri"], "sim:" + state)
                screen.request("POST", "/api/port", body='{"index": %d}' % practice)
                screen.request("POST", "/api/apply", body=profile(SWITCH_5_BIT_3))
                self.assertEqual(state_bits(state), {})


class PracticeFolder(unittest.TestCase):
    @unittest.skipIf(under_wrapper(), "a umask is a Linux process's")
    def test_the_practice_folder_is_this_users_alone_whatever_the_umask(self):
        with Screen(preexec=lambda: os.umask(0)) as screen:
            ports = screen.request("GET", "/api/ports").json()["ports"]
            folder = os.path.dirname(ports[-1]["uri"][len("sim:"):])
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        self.assertFalse(os.path.exists(folder))


class KeptPort(unittest.TestCase):
    """The screen keeps the chosen port open while it serves it."""

    def test_a_printer_without_a_state_file_keeps_its_switches_for_the_screens_life(self):
        with Screen(port="sim:?chunk=4") as screen:
            self.assertEqual(screen.request("POST", "/api/apply",
                                            body=profile(SWITCH_5_BIT_3)).status, 200)
            read = screen.request("GET", "/api/read?switches=5").json()
            self.assertEqual(read["switches"][0]["bits"], "00000100")

    @unittest.skipUnless(os.environ.get("PRNCFG_SIM") and not under_wrapper(),
                         "needs the Linux prncfg-sim (PRNCFG_SIM)")
    def test_the_port_stays_open_until_another_is_chosen_and_reopens_after_a_hang_up(self):
        with tempfile.TemporaryDirectory() as folder:
            # prncfg-sim serves one client at a time and drops one idle for 1 s.
            sim = subprocess.Popen([os.environ["PRNCFG_SIM"], "--tcp", "127.0.0.1:0",
                                    "--idle-timeout", "1000"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
            self.addCleanup(sim.wait)
            self.addCleanup(sim.kill)
            uri = sim.stdout.readline().split()[-1]
            other = lambda wait_ms=300: run_prncfg("--port", uri, "--timeout", str(wait_ms),
                                                   "read", "1")
            with Screen(port=uri) as screen:
                for _ in range(5):
                    self.assertEqual(screen.request("GET", "/api/read?switches=1").status, 200)
                # The screen's connection is the one prncfg-sim serves.
                self.assertNotEqual(other().returncode, 0)
                # Dropped while idle: the next request opens the port again.
                time.sleep(1.5)
                self.assertEqual(screen.request("GET", "/api/read?switches=1").status, 200)
                practice = len(screen.request("GET", "/api/ports").json()["ports"]) - 1
                screen.request("POST", "/api/port", body='{"index": %d}' % practice)
                result = other(2000)
                self.assertEqual(result.returncode, 0, result.stderr)


class Lifecycle(unittest.TestCase):
    def test_the_first_line_is_the_address_and_with_json_a_document(self):
        with Screen(port="sim:") as screen:
            self.assertRegex(screen.first_line, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{64}$")
            # LF alone on every system: `head -1` must not keep a CR in the token.
            self.assertEqual(screen.raw_first_line, screen.first_line.encode() + b"\n")
        with Screen(port="sim:", global_args=["--json"]) as screen:
            doc = json.loads(screen.first_line)
            self.assertEqual((doc["ok"], doc["command"]), (True, "ui"))
            self.assertTrue(doc["url"].startswith("http://127.0.0.1:"))

    @unittest.skipIf(under_wrapper(), "Ctrl-C reaches a program under Wine in its own way")
    def test_ctrl_c_stops_with_status_0_and_closes_the_port(self):
        with Screen(port="sim:") as screen:
            self.assertEqual(screen.request("GET", "/api/read").status, 200)
            self.assertEqual(screen.stop(), 0)
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", screen.port), timeout=2).close()

    @unittest.skipIf(under_wrapper(), "Ctrl-C reaches a program under Wine in its own way")
    def test_ctrl_c_during_a_write_lets_it_finish(self):
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state.json")
            with Screen(port="sim:" + state + "?busy=4") as screen:
                answers = {}
                thread = threading.Thread(target=lambda: answers.update(
                    write=screen.request("POST", "/api/apply", body=profile(SWITCH_5_BIT_3))))
                thread.start()
                while not screen.request("GET", "/api/progress").json()["running"]:
                    time.sleep(0.02)
                self.assertEqual(screen.stop(), 0)
                thread.join(30)
                self.assertIn(answers["write"].status, (200, 503))
                # The write went out whole: the printer left user setting mode.
                self.assertEqual(state_bits(state)[5], "00000100")
                self.assertIn("stopping once the operation under way is done", screen.stderr())

    @unittest.skipIf(under_wrapper(), "Ctrl-C reaches a program under Wine in its own way")
    def test_ctrl_c_before_the_library_call_still_lets_the_operation_finish(self):
        # The operation has begun (the page is told so) but waits for its
        # port: another program holds the state file. An interrupt then is
        # one during the operation, not one between operations.
        import fcntl
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state.json")
            with open(state + ".lock", "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                with Screen(port="sim:" + state, global_args=["--timeout", "20000"]) as screen:
                    answers = {}
                    thread = threading.Thread(target=lambda: answers.update(
                        write=screen.request("POST", "/api/apply", body=profile(SWITCH_5_BIT_3))))
                    thread.start()
                    while not screen.request("GET", "/api/progress").json()["running"]:
                        time.sleep(0.02)
                    screen.process.send_signal(signal.SIGINT)
                    time.sleep(0.5)  # the interrupt is taken while the port is still waited for
                    fcntl.flock(lock, fcntl.LOCK_UN)
                    self.assertEqual(screen.process.wait(30), 0)
                    thread.join(30)
                    stderr = screen.stderr()
            self.assertIn("stopping once the operation under way is done", stderr)
            self.assertEqual(answers["write"].status, 200)
            self.assertEqual(state_bits(state)[5], "00000100")

    def test_wildcards_and_names_are_refused_for_listen(self):
        for listen in ("0.0.0.0:0", "[::]:0", "localhost:0", "127.0.0.1", "127.0.0.1:99999",
                       "127.0.0.1:", "127.0.0.1:0x50",
                       "::1:0"):
            with self.subTest(listen=listen):
                result = run_prncfg("ui", "--no-browser", "--listen", listen)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--listen", result.stderr)

    def test_another_address_is_served_with_a_warning_and_answers_to_it_only(self):
        address = non_loopback_address()
        if address is None:
            self.skipTest("this machine has no address beside loopback")
        with Screen(port="sim:", args=["--listen", address + ":0"]) as screen:
            self.assertEqual(screen.host, address)
            answer = screen.request("GET", "/api/read?switches=1")
            self.assertEqual(answer.status, 200)
            answer = screen.request("GET", "/api/read?switches=1",
                                    host="127.0.0.1:%d" % screen.port)
            self.assertEqual(answer.status, 403)
            screen.stop()
            self.assertIn("anyone who can reach that address and has the token can change the "
                          "printer", screen.stderr())


def non_loopback_address():
    """An IPv4 address of this machine's own beside 127.0.0.1, if any."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # no packet is sent for a UDP connect
        address = probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()
    return None if address.startswith("127.") else address


if __name__ == "__main__":
    unittest.main()
