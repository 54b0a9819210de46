"""One test's world: display, prefix, probe and the programs it started,
under a watchdog; and the polling wait every test uses."""

import contextlib
import os
import shutil
import subprocess
import threading
import time

from common import TIME_SCALE, HarnessError
from display import Display, cleanup
from prefix import ensure_prefix
from probe_link import Probe, ProbeError
from relay_port import SHIPPED_RELAY, free_port, read_script, write_script, write_socks_play
from wine_config import kill_wineserver, loader_for, wine_env


class App:
    """One running copy of the program."""

    def __init__(self, proc, folder, exe):
        self.proc, self.folder, self.exe = proc, folder, exe
        self.pid = None  # Windows process id, known once it shows up


class Session:
    def __init__(self, cfg, name, budget, geometry="1280x800x24"):
        self.cfg = cfg
        self.name = name
        self.log_dir = os.path.join(cfg.work, "runs", name)
        shutil.rmtree(self.log_dir, ignore_errors=True)
        os.makedirs(self.log_dir)
        self.display = None
        self.probe = None
        self.apps = []
        self.background = []
        self._closed = False
        self._lock = threading.Lock()
        # The relay's port of this test: parallel build trees never share one.
        self.socks_port = free_port()
        ensure_prefix(cfg)
        # A run killed from outside may have left its processes behind.
        cleanup(cfg)
        self._watchdog = threading.Timer(budget * TIME_SCALE, self._expire)
        self._watchdog.daemon = True
        self._watchdog.start()
        self.expired = False
        try:
            self.display = Display(self.log_dir, first=cfg.display_first, geometry=geometry,
                                   pid_file=os.path.join(cfg.work, "xvfb.pid"))
            self.env = wine_env(cfg, self.display.name)
            self._start_wine()
        except BaseException:
            self.close()
            raise

    def _start_wine(self):
        """The Wine session (server, services, explorer) and the probe. Wine
        now and then loses a process as the session comes up; the test has
        not begun yet, so a fresh session is tried before giving up."""
        warmup = os.path.join(self.log_dir, "warmup.in")
        with open(warmup, "w") as f:
            f.write("windows\nexit\n")
        failures = []
        for _ in range(3):
            # Started from a process whose output goes to a file, so none of
            # the session's processes holds a pipe of ours.
            with open(warmup, "rb") as stdin, \
                    open(os.path.join(self.log_dir, "warmup.out"), "ab") as out:
                rc = subprocess.run([loader_for(self.cfg, self.cfg.watch_probe_exe),
                                     self.cfg.watch_probe_exe], env=self.env,
                                    cwd=self.log_dir, stdin=stdin, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=60).returncode
            if rc == 0:
                self.probe = Probe(self)
                try:
                    self.probe.call("ping")
                    if failures:
                        with open(os.path.join(self.log_dir, "wine-start.txt"), "w") as f:
                            f.write("started afresh after: " + "; ".join(failures) + "\n")
                    return
                except ProbeError as e:
                    failures.append(f"probe: {e}")
                    self.probe.close()
                    self.probe = None
            else:
                failures.append(f"warm-up exit code {rc}")
            kill_wineserver(self.cfg, self.env)
        raise HarnessError(f"Wine would not start ({'; '.join(failures)}), "
                           f"see {self.log_dir}/warmup.out and probe.err")

    def _expire(self):
        self.expired = True
        self.close()

    def close(self):
        # Held throughout: a second caller (the test's clean-up after the
        # watchdog fired) returns only once everything has ended.
        with self._lock:
            if self._closed:
                return
            self._closed = True
            self._watchdog.cancel()
            if self.probe:
                with contextlib.suppress(Exception):
                    self.probe.close()
            kill_wineserver(self.cfg, self.env if self.display else wine_env(self.cfg))
            for p in self.background:
                if p.poll() is None:
                    p.kill()
                with contextlib.suppress(subprocess.TimeoutExpired):
                    p.wait(5)
            if self.display:
                self.display.stop()

    def _check_open(self):
        if self._closed:
            raise HarnessError("the test's Wine session has ended (over its time budget?)")

    # -- starting things -----------------------------------------------------

    def prepare_folder(self, sub="app", exe="quenvar.exe", with_tor=True, drop=(), port=None, socks=None,
                       client=None):
        """A fresh copy of the program's folder; drop names files to leave out.
        Its in.reg names the test's relay port (or port), and its relay double
        (client, by default the configured stand-in) answers there, as socks
        (open_after_ms=..., say) asks."""
        folder = os.path.join(self.log_dir, sub)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        port = port or self.socks_port
        files = {"quenvar.exe": exe, "in.reg": "in.reg", "out.reg": "out.reg"}
        for src, dst in files.items():
            if src not in drop:
                shutil.copy2(os.path.join(self.cfg.app_dir, src), os.path.join(folder, dst))
        if "in.reg" not in drop:
            path = os.path.join(folder, "in.reg")
            text, utf16 = read_script(path)
            write_script(path, text.replace(SHIPPED_RELAY, f"127.0.0.1:{port}"), utf16)
        if with_tor and "tor.exe" not in drop:
            shutil.copy2(client or self.cfg.tor_exe, os.path.join(folder, "tor.exe"))
            write_socks_play(folder, port, **(socks or {}))
        return folder

    @property
    def proxy_server(self):
        """The ProxyServer value in.reg puts in place for this test's port."""
        text, _ = read_script(os.path.join(self.cfg.app_dir, "in.reg"))
        line = next(l for l in text.splitlines() if l.lower().startswith('"proxyserver"='))
        return line.split("=", 1)[1].strip().strip('"').replace(SHIPPED_RELAY, f"127.0.0.1:{self.socks_port}")

    def _spawn(self, args, cwd, log_path, env=None):
        # Under the lock, so that nothing starts once close() has begun.
        with self._lock:
            self._check_open()
            with open(log_path, "ab") as log:
                proc = subprocess.Popen([loader_for(self.cfg, args[0])] + list(args),
                                        env=env or self.env, cwd=cwd,
                                        stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT)
            self.background.append(proc)
            return proc

    def start_app(self, folder, exe="quenvar.exe", cwd=None, extra_env=None):
        """Starts the program in folder; its current directory is the folder
        unless cwd names another, and extra_env adds to Wine's environment
        (WINEPATH, say, for the program's search path)."""
        env = dict(self.env, **extra_env) if extra_env else None
        proc = self._spawn([os.path.join(folder, exe)], cwd or folder,
                           os.path.join(folder, exe + ".log"), env)
        app = App(proc, folder, exe)
        self.apps.append(app)
        return app

    def start_wine(self, args, cwd=None, log_name="wine.log"):
        """Any other program in the prefix, in the background."""
        return self._spawn(args, cwd or self.log_dir, os.path.join(self.log_dir, log_name))

    def second_probe(self):
        """Another probe, e.g. for a call that blocks until the program answers."""
        with self._lock:
            self._check_open()
            p = Probe(self, timeout=60)
            self.background.append(p.proc)
        p.call("ping")
        return p

    # -- looking -------------------------------------------------------------

    def screenshot(self, path):
        self._check_open()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["import", "-window", "root", path], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=True)
        return path

    def xdotool(self, *args):
        self._check_open()
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["xdotool"] + [str(a) for a in args], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15,
                       check=True)


def wait_until(fn, timeout=10.0, interval=0.05, what="condition"):
    """Polls fn until it returns something true; returns that, or fails."""
    timeout *= TIME_SCALE
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = fn()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}; last: {last!r}")
        time.sleep(interval)
