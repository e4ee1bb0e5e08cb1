"""A real `prncfg ui` process for the screen's tests, and requests to it
over real sockets on 127.0.0.1.

The program is PRNCFG (the built prncfg); PRNCFG_WRAPPER, when set, is put
in front of it (for example a Wine binary, to serve prncfg.exe).
"""

import http.client
import json
import os
import select
import shlex
import signal
import socket
import subprocess
import time
import urllib.parse

PROFILE_FORMAT = "prncfg-profile"


def program():
    wrapper = shlex.split(os.environ.get("PRNCFG_WRAPPER", ""))
    return wrapper + [os.environ["PRNCFG"]]


def under_wrapper():
    return bool(os.environ.get("PRNCFG_WRAPPER"))


def run_prncfg(*args, cwd=None):
    """Runs the utility once, as a user would, and returns its result."""
    return subprocess.run(program() + list(args), capture_output=True, text=True, timeout=60,
                          cwd=cwd)


def profile(switches):
    """A profile document wanting {number: bits} ("22222122": bit 3 on)."""
    return json.dumps({
        "format": PROFILE_FORMAT,
        "version": 1,
        "switches": [{"number": n, "bits": b} for n, b in switches.items()],
    })


def state_bits(state_file):
    """The virtual printer's switches as its state file holds them."""
    if not os.path.exists(state_file):
        return {}
    with open(state_file, encoding="utf-8") as f:
        return {int(n): bits for n, bits in json.load(f)["switches"].items()}


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def header(self, name):
        return self.headers.get(name.lower())

    def json(self):
        return json.loads(self.body)


def fake_opener(folder):
    """A stand-in for xdg-open, in FOLDER/bin, that writes the arguments it was
    given, one to a line, to FOLDER/opened. Returns the environment that puts
    it first on PATH, with a display for the screen to see, and that file."""
    bin_folder = os.path.join(folder, "bin")
    os.mkdir(bin_folder)
    record = os.path.join(folder, "opened")
    opener = os.path.join(bin_folder, "xdg-open")
    with open(opener, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s.part" && mv "%s.part" "%s"\n' %
                (record, record, record))
    os.chmod(opener, 0o755)
    environment = {"PATH": bin_folder + os.pathsep + os.environ.get("PATH", ""),
                   "DISPLAY": ":0"}
    return environment, record


def wait_for_file(path, timeout=30):
    """The lines of PATH once it exists."""
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise RuntimeError("%s never appeared" % path)
        time.sleep(0.05)
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


class Screen:
    """`prncfg [--port PORT] ui --no-browser ARGS`, stopped on close. With
    BROWSER_ENV (added to the environment) the browser is opened instead."""

    def __init__(self, port=None, args=(), global_args=(), browser_env=None, preexec=None):
        """PREEXEC runs in the child before prncfg starts (a umask, a limit)."""
        command = program() + list(global_args)
        if port is not None:
            command += ["--port", port]
        command += ["ui"] + ([] if browser_env else ["--no-browser"]) + list(args)
        environment = dict(os.environ, **browser_env) if browser_env else None
        # Bytes, so that the first line's end is seen as it was written.
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=environment, preexec_fn=preexec)
        self.cookie = None
        try:
            self.raw_first_line = self._first_line()
            self.first_line = self.raw_first_line.decode("utf-8").strip()
            url = self.first_line
            if self.first_line.startswith("{"):
                url = json.loads(self.first_line)["url"]
            self.url = url
            parsed = urllib.parse.urlsplit(url)
            self.host = parsed.hostname
            self.port = parsed.port
            self.token = urllib.parse.parse_qs(parsed.query)["token"][0]
        except BaseException:
            # A screen whose address cannot be read is not left running.
            self.kill()
            raise

    def _first_line(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.2)
            if ready:
                line = self.process.stdout.readline()
                if line:
                    return line
            if self.process.poll() is not None:
                raise RuntimeError("prncfg ui ended with status %d: %s" %
                                   (self.process.returncode, self.stderr()))
        self.kill()
        raise RuntimeError("prncfg ui printed no address within %d s" % timeout)

    def request(self, method, path, body=None, auth="bearer", host=None, headers=None,
                address=None, timeout=60):
        """One request on a fresh connection. auth: "bearer", "cookie", None,
        or ("bearer" | "cookie", value) for a given secret."""
        sent = {"Host": "%s:%d" % (self.host, self.port) if host is None else host}
        kind, secret = (auth, self.token) if isinstance(auth, str) or auth is None else auth
        if kind == "bearer":
            sent["Authorization"] = "Bearer " + secret
        elif kind == "cookie":
            sent["Cookie"] = "%s=%s" % (self.cookie_name(), secret if isinstance(auth, tuple)
                                        else self.session_cookie())
        sent.update(headers or {})
        connection = http.client.HTTPConnection(address or self.host, self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=sent)
            response = connection.getresponse()
            return Answer(response.status, {k.lower(): v for k, v in response.getheaders()},
                          response.read().decode("utf-8", "replace"))
        finally:
            connection.close()

    def raw(self, data, timeout=10):
        """DATA as it is on a fresh connection; the status of the answer (None
        for none) and the whole answer."""
        connection = socket.create_connection((self.host, self.port), timeout=timeout)
        answer = b""
        try:
            connection.sendall(data)
            # All is sent: the screen need not wait for more before it closes.
            connection.shutdown(socket.SHUT_WR)
            while True:
                piece = connection.recv(65536)
                if not piece:
                    break
                answer += piece
        except OSError:
            pass
        finally:
            connection.close()
        first = answer.split(b"\r\n", 1)[0].split(b" ")
        return (int(first[1]) if len(first) > 1 and first[0].startswith(b"HTTP/") else None,
                answer)

    def header_lines(self, *lines, bearer=True):
        """The Host line and (with BEARER) the token's, then LINES, as raw bytes."""
        own = ("Host: %s:%d" % (self.host, self.port),)
        if bearer:
            own += ("Authorization: Bearer " + self.token,)
        return b"".join(line.encode() + b"\r\n" for line in own + lines)

    def cookie_name(self):
        return "prncfg_session_%d" % self.port

    def session_cookie(self):
        """The cookie's value as GET /?token=T sets it."""
        if self.cookie is None:
            answer = self.request("GET", "/?token=" + self.token, auth=None)
            cookie = answer.header("set-cookie")
            self.cookie = cookie.split(";")[0].split("=", 1)[1]
        return self.cookie

    def stop(self, timeout=30):
        """Ctrl-C, as a technician stops it; returns the exit status."""
        if self.process.poll() is None:
            if under_wrapper():
                self.process.terminate()
            else:
                self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise
        return self.process.returncode

    def stderr(self):
        return self.process.stderr.read().decode("utf-8", "replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close(self):
        # Stopped as a user stops it, so that it removes its practice
        # printer's folder; killed only when that does not work.
        try:
            self.stop(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self.kill()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
