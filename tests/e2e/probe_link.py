"""The probe: a Win32 program in the prefix that answers JSON commands about
windows, processes and the registry."""

import contextlib
import json
import os
import selectors
import subprocess
import time

from common import TIME_SCALE, HarnessError
from wine_config import loader_for


class ProbeError(HarnessError):
    pass


class Probe:
    """One probe process in the prefix; call() sends a command and returns its
    JSON answer."""

    def __init__(self, session, timeout=20):
        self.timeout = timeout * TIME_SCALE
        err = open(os.path.join(session.log_dir, "probe.err"), "ab")
        cfg = session.cfg
        self.proc = subprocess.Popen([loader_for(cfg, cfg.watch_probe_exe), cfg.watch_probe_exe],
                                     env=session.env,
                                     cwd=session.log_dir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=err)
        err.close()
        self.buf = b""
        self.sel = selectors.DefaultSelector()
        self.sel.register(self.proc.stdout, selectors.EVENT_READ)

    def call(self, cmd, timeout=None, **args):
        fields = [cmd] + [f"{k}={v}" for k, v in args.items()]
        for f in fields:
            if "\t" in f or "\n" in f:
                raise ValueError(f"bad probe argument {f!r}")
        try:
            self.proc.stdin.write(("\t".join(fields) + "\n").encode())
            self.proc.stdin.flush()
        except (OSError, ValueError) as e:
            raise ProbeError(f"probe is gone ({e})") from None
        line = self._read_line(timeout * TIME_SCALE if timeout else self.timeout)
        reply = json.loads(line)
        if not reply.get("ok"):
            raise ProbeError(f"probe {cmd}: {reply.get('error')}")
        return reply

    def _read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProbeError("probe did not answer in time")
            if self.sel.select(left):
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    with contextlib.suppress(subprocess.TimeoutExpired):
                        self.proc.wait(5)
                    raise ProbeError(f"probe ended (exit code {self.proc.returncode})")
                self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode("utf-8")

    def close(self):
        if self.proc.poll() is None:
            with contextlib.suppress(OSError):
                self.proc.stdin.write(b"exit\n")
                self.proc.stdin.flush()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.sel.close()
        for f in (self.proc.stdin, self.proc.stdout):
            with contextlib.suppress(OSError):
                f.close()
