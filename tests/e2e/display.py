"""A private X display for each test, and what a killed run left behind."""

import contextlib
import os
import signal
import subprocess
import time

from common import HarnessError
from wine_config import kill_wineserver, wine_env


class Display:
    """A private Xvfb server on the first free display number from :90 up."""

    def __init__(self, log_dir, first=90, geometry="1280x800x24", pid_file=None):
        self.proc = None
        self.name = None
        self.pid_file = None
        for n in range(first, first + 60):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            log = open(os.path.join(log_dir, "xvfb.log"), "ab")
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", geometry, "-nolisten", "tcp"],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            log.close()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and proc.poll() is None:
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.proc, self.name = proc, f":{n}"
                    if pid_file:
                        with open(pid_file, "w") as f:
                            f.write(f"{proc.pid}\n")
                    self.pid_file = pid_file
                    return
                time.sleep(0.05)
            proc.kill()
            proc.wait()
        raise HarnessError("no free X display")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.pid_file:
            with contextlib.suppress(OSError):
                os.unlink(self.pid_file)


def kill_stale_display(pid_file):
    """Ends an Xvfb that a run killed from outside left behind."""
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            is_xvfb = os.path.basename(f.read().split(b"\0")[0]) == b"Xvfb"
    except (OSError, ValueError):
        is_xvfb = False
    if is_xvfb:
        with contextlib.suppress(OSError):
            os.kill(pid, signal.SIGTERM)
    with contextlib.suppress(OSError):
        os.unlink(pid_file)


def cleanup(cfg):
    kill_wineserver(cfg, wine_env(cfg))
    kill_stale_display(os.path.join(cfg.work, "xvfb.pid"))
