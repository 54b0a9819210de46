"""A real browser given exactly the proxy setting that the shipped in.reg
writes: Chromium reads the Windows proxy string with the same parser as its
--proxy-server switch, and the bypass list with that of --proxy-bypass-list.
Host names must reach the relay by name, over SOCKS5 (address type 3), so that
the relay looks them up and not the browser beside it.

Usage: chromium_socks_test.py IN_REG [CHROMIUM]. Loopback only: the listener
answers every request with a refusal, so nothing leaves the machine."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

RELAY_PORT = "9050"
BROWSER_TIMEOUT = 60
FLAGS = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-extensions", "--disable-default-apps",
         # Every local lookup fails here, without a query leaving the machine:
         # a name reaches the listener only if the browser leaves it to the proxy.
         "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]


def script_values(path):
    """The string values of a registry script, by name (UTF-16 or 8-bit text)."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("utf-8-sig")
    return dict(re.findall(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"\s*$', text, re.M))


class SocksLog:
    """Listens on 127.0.0.1; for each connection notes the SOCKS version, the
    address type and the address asked for, then refuses it."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.requests = []
        self._lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self._one, args=(conn,), daemon=True).start()

    @staticmethod
    def _read(conn, n):
        data = b""
        while len(data) < n:
            chunk = conn.recv(n - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def _note(self, **request):
        with self._lock:
            self.requests.append(request)

    def _one(self, conn):
        with conn:
            conn.settimeout(10)
            try:
                version = self._read(conn, 1)[0]
                if version == 5:
                    methods = self._read(conn, self._read(conn, 1)[0])
                    conn.sendall(b"\x05\x00" if 0 in methods else b"\x05\xff")
                    _, _, _, atyp = self._read(conn, 4)
                    if atyp == 3:
                        address = self._read(conn, self._read(conn, 1)[0]).decode("ascii", "replace")
                    else:
                        address = socket.inet_ntop(socket.AF_INET if atyp == 1 else socket.AF_INET6,
                                                   self._read(conn, 4 if atyp == 1 else 16))
                    self._read(conn, 2)
                    self._note(version=5, atyp=atyp, address=address)
                    conn.sendall(b"\x05\x04\x00\x01" + bytes(6))  # host unreachable
                elif version == 4:
                    head = self._read(conn, 7)
                    self._note(version=4, atyp=None, address=socket.inet_ntoa(head[3:7]))
                    conn.sendall(b"\x00\x5b" + bytes(6))  # rejected
                else:
                    self._note(version=version, atyp=None, address=None)
            except (OSError, ConnectionError, ValueError):
                pass

    def seen(self):
        with self._lock:
            return list(self.requests)

    def close(self):
        self.server.close()


class ChromiumThroughInReg(unittest.TestCase):
    in_reg = None
    chromium = None

    def setUp(self):
        values = script_values(self.in_reg)
        self.server_value, self.bypass = values["ProxyServer"], values["ProxyOverride"]
        self.log = SocksLog()
        self.addCleanup(self.log.close)
        self.profile = tempfile.mkdtemp(prefix="quenvar-chromium-")
        self.addCleanup(shutil.rmtree, self.profile, True)

    def browse(self, url):
        value = self.server_value.replace(":" + RELAY_PORT, f":{self.log.port}")
        self.assertNotEqual(value, self.server_value, "in.reg names no port 9050")
        args = [self.chromium, *FLAGS, f"--user-data-dir={self.profile}", f"--proxy-server={value}",
                f"--proxy-bypass-list={self.bypass}", "--dump-dom", url]
        with open(os.path.join(self.profile, "chromium.log"), "ab") as log:
            proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                                    start_new_session=True)
            try:
                proc.wait(BROWSER_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, 9)
                proc.wait()
                self.fail(f"chromium did not finish within {BROWSER_TIMEOUT}s")

    def test_host_names_reach_the_relay_by_name_over_socks5(self):
        cases = [("a name that does not resolve here", "unresolvable.quenvar.test"),
                 ("a name without a dot", "quenvarintranet")]
        for what, host in cases:
            with self.subTest(what):
                self.browse(f"http://{host}/")
                asked = [r for r in self.log.seen() if r["address"] == host]
                self.assertTrue(asked, f"{host} never reached the listener: {self.log.seen()}")
                self.assertEqual({(r["version"], r["atyp"]) for r in asked}, {(5, 3)})


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ChromiumThroughInReg.in_reg = os.path.abspath(sys.argv[1])
    ChromiumThroughInReg.chromium = sys.argv[2] if len(sys.argv) > 2 else shutil.which("chromium")
    if not ChromiumThroughInReg.chromium:
        sys.exit("chromium is not installed (tools/install-deps.sh installs it)")
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
