"""A controller's end of Tor's control port, for tests that talk to a client
themselves: commands and their replies, events kept apart, the other side's
close; and the SAFECOOKIE proofs, computed with Python's own HMAC."""

import hashlib
import hmac
import socket
import time

from common import TIME_SCALE

SERVER_TO_CONTROLLER = b"Tor safe cookie authentication server-to-controller hash"
CONTROLLER_TO_SERVER = b"Tor safe cookie authentication controller-to-server hash"
EVENT = "650"


def safe_cookie_proof(key, cookie, client_nonce, server_nonce):
    return hmac.new(key, cookie + client_nonce + server_nonce, hashlib.sha256).digest()


class ControlLink:
    """One connection; every line is read as text without its CRLF."""

    def __init__(self, port, timeout=10):
        self.timeout = timeout * TIME_SCALE
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=self.timeout)
        self.buf = b""
        self.events = []

    def close(self):
        self.sock.close()

    def _line(self, timeout=None):
        """The next line; None once the other side has closed."""
        self.sock.settimeout(timeout if timeout is not None else self.timeout)
        while b"\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                return None
            self.buf += chunk
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line.decode("utf-8")

    def send(self, line):
        self.sock.sendall(line.encode("utf-8") + b"\r\n")

    def reply(self):
        """The lines of the next reply; events that come first are kept."""
        lines = []
        while True:
            line = self._line()
            if line is None:
                raise AssertionError(f"connection closed in the middle of a reply: {lines!r}")
            if line.startswith(EVENT) and not lines:
                self.events.append(line)
                continue
            lines.append(line)
            if len(line) >= 4 and line[3] == " ":
                return lines

    def command(self, line):
        self.send(line)
        return self.reply()

    def event(self, timeout=None):
        """The next event, or None when none comes within timeout."""
        if self.events:
            return self.events.pop(0)
        try:
            line = self._line(timeout)
        except socket.timeout:
            return None
        if line is None:
            raise AssertionError("connection closed while waiting for an event")
        if not line.startswith(EVENT):
            raise AssertionError(f"a reply line where an event was due: {line!r}")
        return line

    def events_until(self, done, timeout=10):
        """Events up to and with the first for which done() holds."""
        seen = []
        deadline = time.monotonic() + timeout * TIME_SCALE
        while not seen or not done(seen[-1]):
            left = deadline - time.monotonic()
            event = self.event(max(left, 0.01))
            if event is None:
                raise AssertionError(f"timed out after {seen!r}")
            seen.append(event)
        return seen

    def closed_by_peer(self, timeout=5):
        """True once the other side closed; anything it still sent is dropped."""
        deadline = time.monotonic() + timeout * TIME_SCALE
        while time.monotonic() < deadline:
            self.sock.settimeout(max(deadline - time.monotonic(), 0.01))
            try:
                chunk = self.sock.recv(4096)
            except socket.timeout:
                return False
            except ConnectionError:
                return True
            if not chunk:
                return True
        return False
