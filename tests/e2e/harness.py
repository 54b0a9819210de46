"""End-to-end harness: runs the Windows build of Quenvar under Wine on a
private X display and looks at it from the inside with the probe program.

Configuration comes from the environment (CTest sets it):
  QUENVAR_E2E_APP_DIR    folder with quenvar.exe, in.reg, out.reg (or several, ':'-separated)
  QUENVAR_E2E_TOOLS_DIR  folder with probe.exe and tor.exe, the relay double (likewise)
  QUENVAR_E2E_WINE       Wine loader; by default /usr/lib/wine/wine for a 32-bit
                         program, /usr/lib/wine/wine64 for a 64-bit one
  QUENVAR_E2E_WORK       work folder (Wine prefix, per-test copies, screenshots)
  QUENVAR_E2E_NATIVE_TOOLS_DIR  folder with a probe.exe of the host's own
                         architecture: the harness looks through it where
                         32-bit programs are emulated (optional)
  QUENVAR_E2E_TIME_SCALE factor on every time limit of the harness (default 1)

Command line:
  harness.py --list MODULE     print the test ids of MODULE, one a line
  harness.py --prepare         create the shared Wine prefix if it is missing
  harness.py --cleanup         end what a killed run left running in the prefix
  harness.py --i386 ARGS...    run "python3 ARGS..." where 32-bit programs run:
                               directly where the kernel runs them, else in a
                               private user namespace whose binfmt_misc hands
                               every i386 ELF to qemu-i386-static

Where 32-bit programs are emulated, Wine's own services run natively from a
64-bit prefix and each 32-bit Windows program (and its Wine loader) under qemu;
the loader folder is a private copy beside the prefix, with Debian's 32-bit
preloader unpacked into it, since the plain 32-bit loader hangs under qemu.
"""

import contextlib
import fcntl
import hashlib
import json
import os
import selectors
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

import constants

PREFIX_SCRIPT = os.path.join(HERE, "..", "..", "tools", "wine-prefix.sh")
# No Mono/Gecko installers and no desktop menu entries written outside the prefix.
DLL_OVERRIDES = "mscoree,mshtml,winemenubuilder.exe="

PE_I386, PE_AMD64 = 0x014C, 0x8664

# Every limit in time is multiplied by this: emulation runs programs slower.
TIME_SCALE = float(os.environ.get("QUENVAR_E2E_TIME_SCALE") or 1)

SYSTEM_WINE32 = "/usr/lib/wine/wine"
BINFMT = "/proc/sys/fs/binfmt_misc"
QEMU_I386 = "qemu-i386-static"
# i386 ELF executables and shared objects, as the kernel's binfmt_misc takes them.
I386_MAGIC = r"\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00"
I386_MASK = r"\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"


class HarnessError(RuntimeError):
    pass


# --------------------------------------------------------------------------
# Configuration


def pe_machine(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ":
        raise HarnessError(f"{path} is not a Windows program")
    (pe,) = struct.unpack_from("<I", head, 0x3C)
    if head[pe:pe + 4] != b"PE\0\0":
        raise HarnessError(f"{path} has no PE header")
    (machine,) = struct.unpack_from("<H", head, pe + 4)
    return machine


def loader_runs(path):
    try:
        r = subprocess.run([path, "--version"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class Config:
    """What to test with what. QUENVAR_E2E_APP_DIR and QUENVAR_E2E_TOOLS_DIR may
    each name several folders (separated by ':'); the first program whose
    architecture this machine's Wine can run is tested, so a machine that runs
    32-bit code tests the 32-bit build."""

    def __init__(self):
        def need(name):
            value = os.environ.get(name)
            if not value:
                raise HarnessError(f"{name} is not set")
            return [os.path.abspath(v) for v in value.split(os.pathsep) if v]

        app_dirs = need("QUENVAR_E2E_APP_DIR")
        tools_dirs = need("QUENVAR_E2E_TOOLS_DIR")
        if len(tools_dirs) == 1:
            tools_dirs *= len(app_dirs)
        if len(tools_dirs) != len(app_dirs):
            raise HarnessError("QUENVAR_E2E_TOOLS_DIR must name one folder per program folder")
        self.work = need("QUENVAR_E2E_WORK")[0]
        given = os.environ.get("QUENVAR_E2E_WINE")
        self.emulated = False
        refused = []
        for app_dir, tools_dir in zip(app_dirs, tools_dirs):
            machine = pe_machine(os.path.join(app_dir, "quenvar.exe"))
            if machine not in (PE_I386, PE_AMD64):
                raise HarnessError(f"unexpected machine type {machine:#x} in {app_dir}")
            arch = "win32" if machine == PE_I386 else "win64"
            if arch == "win32" and not given and i386_emulated():
                # The prefix is 64-bit: its services run natively, only the
                # 32-bit programs under qemu.
                self.emulated = True
                arch, wine = "win64", emulated_loader(self.work)
                break
            wine = given or (SYSTEM_WINE32 if arch == "win32" else "/usr/lib/wine/wine64")
            # wine64 alone never runs 32-bit programs.
            if loader_runs(wine) and not (arch == "win32" and os.path.basename(wine) == "wine64"):
                break
            refused.append(f"{app_dir} ({arch}): {wine} does not run here")
        else:
            raise HarnessError("no program this Wine can run: " + "; ".join(refused)
                               + " (a 32-bit program runs under harness.py --i386)")
        self.app_dir, self.tools_dir, self.arch, self.wine = app_dir, tools_dir, arch, wine
        # wine64 would start a 32-bit program as a start.exe that runs it, and
        # the first moment the process list shows that start.exe under the
        # program's name; the 32-bit loader runs it as one process.
        self.wine32 = os.path.join(os.path.dirname(wine), "wine") if self.emulated else None
        sibling = os.path.join(os.path.dirname(wine), "wineserver")
        self.wineserver = sibling if os.path.exists(sibling) else (
            shutil.which("wineserver") or "/usr/lib/wine/wineserver")
        self.prefix = os.path.join(self.work, f"prefix-{self.arch}")
        # The probe of the program's architecture is also what tests copy as
        # a relay client; the harness itself looks through a native one where
        # emulation would slow every look.
        self.probe_exe = os.path.join(self.tools_dir, "probe.exe")
        self.tor_exe = os.path.join(self.tools_dir, "tor.exe")
        self.watch_probe_exe = self.probe_exe
        native_tools = os.environ.get("QUENVAR_E2E_NATIVE_TOOLS_DIR")
        if self.emulated and native_tools:
            self.watch_probe_exe = os.path.join(os.path.abspath(native_tools), "probe.exe")
        for f in (self.probe_exe, self.tor_exe, self.watch_probe_exe):
            if not os.path.exists(f):
                raise HarnessError(f"missing {f}")


def loader_for(cfg, program):
    """The Wine loader that runs program (a Windows executable's path) as itself."""
    if cfg.wine32 and os.path.isfile(program):
        with contextlib.suppress(HarnessError, OSError):
            if pe_machine(program) == PE_I386:
                return cfg.wine32
    return cfg.wine


def wine_env(cfg, display=None):
    env = dict(os.environ)
    overrides = DLL_OVERRIDES
    if cfg.emulated:
        # A crashing emulated process would start the debugger under qemu,
        # and the session's end would wait minutes for it.
        overrides += ";winedbg.exe=d"
    env.update(WINEPREFIX=cfg.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=overrides)
    for var in ("WINELOADER", "WINEARCH", "WINESERVER"):
        env.pop(var, None)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def run_logged(args, env, log, timeout, cwd=None):
    """Runs a command to its end with its output in a file, never in a pipe."""
    with open(log, "ab") as out:
        r = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT, timeout=timeout)
    return r.returncode


def kill_wineserver(cfg, env):
    subprocess.run([cfg.wineserver, "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    with contextlib.suppress(subprocess.TimeoutExpired):
        subprocess.run([cfg.wineserver, "-w"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15)


# --------------------------------------------------------------------------
# 32-bit programs where the kernel runs no 32-bit code


def i386_emulated():
    """True where i386 ELF programs run through qemu (this namespace's binfmt_misc)."""
    try:
        with open(os.path.join(BINFMT, "qemu-i386")) as f:
            return f.readline().strip() == "enabled"
    except OSError:
        return False


def emulated_loader(work):
    return os.path.join(work, "wine-qemu", "lib", "wine", "wine64")


def _wine32_version():
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "wine32:i386"],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if r.returncode != 0 or not r.stdout:
        raise HarnessError("wine32:i386 is not installed (make deps)")
    return r.stdout


def ensure_emulated_loader(cfg):
    """Lays out the private loader folder once: a copy of /usr/lib/wine with
    the 32-bit preloader of the installed Wine's version, unpacked from its
    Debian package, and links to the system's Wine libraries and data, at the
    places the loaders look for them relative to themselves."""
    bindir = os.path.dirname(cfg.wine)
    root = os.path.dirname(os.path.dirname(bindir))
    version = _wine32_version()
    marker = os.path.join(root, ".ready")
    with contextlib.suppress(OSError), open(marker) as f:
        if f.read().strip() == version:
            return
    shutil.rmtree(root, ignore_errors=True)
    debs = os.path.join(root, "debs")
    os.makedirs(debs)
    log = os.path.join(cfg.work, "wine-qemu.log")
    # As root apt hands downloads to its _apt user, who cannot write here.
    rc = run_logged(["apt-get", "-o", "APT::Sandbox::User=root", "download",
                     f"wine32-preloader:i386={version}"], dict(os.environ), log, timeout=300,
                    cwd=debs)
    found = [f for f in os.listdir(debs) if f.endswith(".deb")]
    if rc != 0 or len(found) != 1:
        raise HarnessError(f"downloading wine32-preloader:i386={version} failed, see {log}")
    unpacked = os.path.join(root, "unpacked")
    rc = run_logged(["dpkg-deb", "-x", os.path.join(debs, found[0]), unpacked],
                    dict(os.environ), log, timeout=60)
    preloader = os.path.join(unpacked, "usr", "lib", "wine", "wine-preloader.static")
    if rc != 0 or not os.path.exists(preloader):
        raise HarnessError(f"no wine-preloader.static in {found[0]}, see {log}")
    os.makedirs(bindir)
    # Copies, not links: a loader finds its preloader and libraries from its own path.
    for name in ("wine", "wine64"):
        shutil.copy2(os.path.join("/usr/lib/wine", name), os.path.join(bindir, name))
    shutil.copy2(preloader, os.path.join(bindir, "wine-preloader"))
    os.symlink("/usr/lib/wine/wineserver", os.path.join(bindir, "wineserver"))
    for lib in ("i386-linux-gnu", "x86_64-linux-gnu"):
        os.symlink(os.path.join("/usr/lib", lib), os.path.join(root, "lib", lib))
    os.symlink("/usr/share", os.path.join(root, "share"))
    with open(marker, "w") as f:
        f.write(version + "\n")


def exec_i386(args):
    """Replaces this process with "python3 ARGS", run where i386 programs run."""
    command = [sys.executable, "-B"] + args
    if loader_runs(SYSTEM_WINE32) and not i386_emulated():
        os.execv(sys.executable, command)
    qemu = shutil.which(QEMU_I386)
    if not qemu:
        raise HarnessError(f"{QEMU_I386} is missing (make deps installs qemu-user-static)")
    # Own user and mount namespaces: the binfmt_misc mounted there is this
    # process's and its children's only; the host's is not touched.
    os.execvp("unshare", ["unshare", "--user", "--map-root-user", "--mount", "--",
                          sys.executable, "-B", os.path.abspath(__file__), "--i386-inside",
                          qemu] + args)


def exec_i386_inside(qemu, args):
    if subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT],
                      stdin=subprocess.DEVNULL).returncode != 0:
        raise HarnessError("cannot mount binfmt_misc in a user namespace (Linux 6.7 or later "
                           "with user namespaces allowed is needed to emulate 32-bit programs)")
    # F: the kernel opens qemu now, so that it runs in any mount namespace below.
    with open(os.path.join(BINFMT, "register"), "w") as f:
        f.write(f":qemu-i386:M::{I386_MAGIC}:{I386_MASK}:{qemu}:F")
    if not i386_emulated():
        raise HarnessError("registering qemu for i386 programs failed")
    os.execv(sys.executable, [sys.executable, "-B"] + args)


# --------------------------------------------------------------------------
# X display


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


# --------------------------------------------------------------------------
# Wine prefix


# Follows the prefix recipe and this file's additions to it, so that a changed
# recipe rebuilds old prefixes.
PREFIX_EXTRAS = "managed=N;no-regedit"
# The program must never need the registry editor (it asks for elevation on
# Windows): every copy of it is taken out of the prefix.
REGISTRY_EDITORS = ("regedit.exe", "system32/regedit.exe", "syswow64/regedit.exe")


def _prefix_version():
    with open(PREFIX_SCRIPT, "rb") as f:
        return hashlib.sha256(f.read() + PREFIX_EXTRAS.encode()).hexdigest()[:16]


def prefix_ready(marker):
    try:
        with open(marker) as f:
            return f.read().strip() == _prefix_version()
    except OSError:
        return False


def ensure_prefix(cfg):
    """Creates the shared prefix once; a marker tells a finished one, a lock
    keeps two creators from racing."""
    os.makedirs(cfg.work, exist_ok=True)
    if cfg.emulated:
        ensure_emulated_loader(cfg)
    marker = os.path.join(cfg.prefix, ".quenvar-e2e-ready")
    if prefix_ready(marker):
        return
    with open(cfg.prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if prefix_ready(marker):
            return
        kill_wineserver(cfg, wine_env(cfg))
        shutil.rmtree(cfg.prefix, ignore_errors=True)
        log = cfg.prefix + ".log"
        display = Display(cfg.work)
        env = wine_env(cfg, display.name)
        env["WINEARCH"] = cfg.arch
        try:
            # The project's own prefix recipe (Chinese fonts), then what tests need.
            rc = run_logged(["bash", PREFIX_SCRIPT, cfg.wine, cfg.prefix], env, log, timeout=240)
            if rc != 0:
                raise HarnessError(f"{PREFIX_SCRIPT} failed, see {log}")
            # Xvfb has no window manager: unmanaged windows spare Wine a 2 s
            # wait for the manager at every hide.
            rc = run_logged([cfg.wine, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v",
                             "Managed", "/d", "N", "/f"], env, log, timeout=60)
            if rc != 0:
                raise HarnessError(f"setting up the Wine prefix failed, see {log}")
            for editor in REGISTRY_EDITORS:
                with contextlib.suppress(FileNotFoundError):
                    os.remove(os.path.join(cfg.prefix, "drive_c", "windows", editor))
        finally:
            kill_wineserver(cfg, env)
            display.stop()
        if not os.path.exists(os.path.join(cfg.prefix, "system.reg")):
            raise HarnessError(f"Wine prefix creation failed, see {log}")
        with open(marker, "w") as f:
            f.write(_prefix_version() + "\n")


# --------------------------------------------------------------------------
# Probe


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
                    raise ProbeError("probe ended")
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


# --------------------------------------------------------------------------
# The relay's port


SHIPPED_RELAY = "127.0.0.1:9050"


def free_port():
    """A port nothing listens on now; Wine's sockets are the host's."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_script(path):
    """A registry script's text and whether it is UTF-16."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xff\xfe"):
        return raw[2:].decode("utf-16-le"), True
    return raw.decode("latin-1"), False


def write_script(path, text, utf16):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("latin-1"))


def write_socks_play(folder, port, **play):
    """What the relay double in folder does with its SOCKS port (fake_tor/tor.cpp)."""
    with open(os.path.join(folder, "socks.txt"), "w") as f:
        f.write(f"port={port}\n" + "".join(f"{k}={v}\n" for k, v in play.items()))


# --------------------------------------------------------------------------
# Session: display + prefix + probe, for one test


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
            self.display = Display(self.log_dir, geometry=geometry,
                                   pid_file=os.path.join(cfg.work, "xvfb.pid"))
            self.env = wine_env(cfg, self.display.name)
            # Start the Wine session (server, services, explorer) from a process
            # whose output goes to a file, so none of them holds a pipe of ours.
            warmup = os.path.join(self.log_dir, "warmup.in")
            with open(warmup, "w") as f:
                f.write("windows\nexit\n")
            # A Wine session that is still going down may refuse the first start.
            for _ in range(3):
                with open(warmup, "rb") as stdin, \
                        open(os.path.join(self.log_dir, "warmup.out"), "ab") as out:
                    rc = subprocess.run([loader_for(cfg, cfg.watch_probe_exe),
                                         cfg.watch_probe_exe], env=self.env,
                                        cwd=self.log_dir, stdin=stdin, stdout=out,
                                        stderr=subprocess.STDOUT, timeout=60).returncode
                if rc == 0:
                    break
                kill_wineserver(cfg, self.env)
            else:
                raise HarnessError(f"Wine would not start, see {self.log_dir}/warmup.out")
            self.probe = Probe(self)
            self.probe.call("ping")
        except BaseException:
            self.close()
            raise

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

    def prepare_folder(self, sub="app", exe="quenvar.exe", with_tor=True, drop=(), port=None, socks=None):
        """A fresh copy of the program's folder; drop names files to leave out.
        Its in.reg names the test's relay port (or port), and its relay double
        answers there, as socks (open_after_ms=..., say) asks."""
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
            shutil.copy2(self.cfg.tor_exe, os.path.join(folder, "tor.exe"))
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


# --------------------------------------------------------------------------
# Test case base with the program's vocabulary


class QuenvarCase(unittest.TestCase):
    BUDGET = 60  # seconds a test may take, all included
    APP_CLASS = constants.APP_CLASS
    MAIN_CLASS = constants.MAIN_CLASS
    TRAY_CLASS = constants.TRAY_CLASS
    BOX_CLASS = constants.BOX_CLASS
    INET_KEY = r"Software\Microsoft\Windows\CurrentVersion\Internet Settings"
    # Where the program keeps the user's own proxy settings while the relay is on.
    SAVED_KEY = r"Software\Quenvar\SavedProxySettings"
    PROXY_VALUES = ("ProxyEnable", "ProxyServer", "ProxyOverride", "AutoConfigURL")

    cfg = None

    def setUp(self):
        if QuenvarCase.cfg is None:
            QuenvarCase.cfg = Config()
        self.s = Session(self.cfg, self.id().split(".", 1)[-1], self.BUDGET)
        self.addCleanup(self.s.close)
        self.probe = self.s.probe
        # Each test sees the program's own registry import, not a former one,
        # and no copy of settings kept by a former run.
        # The user's own setting is a fresh system's: a proxy switched off.
        for v in self.PROXY_VALUES:
            self.probe.call("regdel", key=self.INET_KEY, value=v)
        self.probe.call("regset", key=self.INET_KEY, value="ProxyEnable", dword=0)
        self.probe.call("regdelkey", key=r"Software\Quenvar")

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not getattr(outcome, "success", True) and not self.s.expired:
            with contextlib.suppress(Exception):
                self.s.screenshot(os.path.join(self.s.log_dir, "failure.png"))
                with open(os.path.join(self.s.log_dir, "failure-windows.json"), "w") as f:
                    json.dump(self.probe.call("windows"), f, ensure_ascii=False, indent=1)
            print(f"\nscreenshot, windows and logs of the failure: {self.s.log_dir}",
                  file=sys.stderr)
        if self.s.expired:
            self.fail(f"test ran over its budget of {self.BUDGET * TIME_SCALE}s")

    # -- program -------------------------------------------------------------

    def launch(self, exe="quenvar.exe", sub="app", cwd=None, extra_env=None, **folder_opts):
        folder = self.s.prepare_folder(sub=sub, exe=exe, **folder_opts)
        app = self.s.start_app(folder, exe, cwd=cwd, extra_env=extra_env)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what=f"process {exe}")
        return app

    def _pid_of(self, app):
        if app.proc.poll() is not None:
            raise AssertionError(f"{app.exe} ended early with code {app.proc.returncode}")
        known = {a.pid for a in self.s.apps if a.pid}
        for p in self.processes(app.exe):
            if p["pid"] not in known:
                return p["pid"]
        return None

    def wait_exit(self, app, timeout=20):
        try:
            return app.proc.wait(timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{app.exe} still running after {timeout * TIME_SCALE}s") from None

    def assertRunning(self, app):
        self.assertIsNone(app.proc.poll(), f"{app.exe} ended with code {app.proc.returncode}")

    # -- windows -------------------------------------------------------------

    def windows(self, app=None, cls=None, visible=None):
        args = {}
        if app is not None:
            args["pid"] = app.pid
        if cls is not None:
            args["class"] = cls
        found = self.probe.call("windows", **args)["windows"]
        if visible is not None:
            found = [w for w in found if w["visible"] == visible]
        return found

    def window(self, app, cls):
        found = self.windows(app, cls)
        self.assertEqual(len(found), 1, f"one window of class {cls} expected: {found}")
        return found[0]

    def visible_windows(self, app):
        return self.windows(app, visible=True)

    def boxes(self, app):
        """The program's visible message boxes, topmost first (EnumWindows order)."""
        return self.windows(app, self.BOX_CLASS, visible=True)

    def read_box(self, box):
        children = self.probe.call("children", hwnd=box["hwnd"])["children"]
        by_id = {c["id"]: c for c in children}
        self.assertIn(100, by_id, f"message text control missing: {children}")
        self.assertIn(1, by_id, f"OK button missing: {children}")
        others = [c for c in children if c["id"] not in (1, 100)]
        return {"caption": box["text"], "text": by_id[100]["text"], "label": by_id[100],
                "button": by_id[1], "others": others, "children": children, "box": box}

    def read_boxes(self, app):
        """The program's visible boxes, read, topmost first; a box that goes
        away while being read is left out."""
        read = []
        for box in self.boxes(app):
            try:
                read.append(self.read_box(box))
            except ProbeError:
                pass
        return read

    def wait_boxes(self, app, *texts, timeout=15):
        """Waits until the program's visible boxes carry exactly these texts
        (in any order); returns them topmost first."""
        def laid_out(b):
            left, top, right, bottom = b["box"]["rect"]
            return right > left and bottom > top

        # Wine can show another process's freshly shown box at an empty
        # rectangle for some milliseconds (seen on both builds, more often
        # under emulation): a box counts once it has its place.
        seen = []

        def ready():
            found = self.read_boxes(app)
            seen[:] = [b["text"] for b in found]
            texts_match = sorted(seen) == sorted(texts)
            return found if texts_match and all(laid_out(b) for b in found) else None
        try:
            return wait_until(ready, timeout, what=f"boxes {texts!r}")
        except AssertionError as e:
            raise AssertionError(f"{e}; open instead: {seen!r}") from None

    def wait_box(self, app, text, timeout=15):
        return self.wait_boxes(app, text, timeout=timeout)[0]

    def press_ok(self, box):
        self.probe.call("click", hwnd=box["button"]["hwnd"])

    # -- tray ------------------------------------------------------------------

    def tray_icons(self):
        return self.probe.call("tray")["icons"]

    # -- processes and registry ----------------------------------------------

    def processes(self, exe=None):
        procs = self.probe.call("procs")["procs"]
        if exe is not None:
            procs = [p for p in procs if p["exe"].lower() == exe.lower()]
        return procs

    def proxy_settings(self):
        """The browser's proxy values, by name (the others in the key left out)."""
        reply = self.probe.call("reg", key=self.INET_KEY)
        return {v["name"]: v.get("data", v.get("hex")) for v in reply["values"]
                if v["name"] in self.PROXY_VALUES}

    @staticmethod
    def windows_path(path):
        """A Linux path as the program sees it under Wine."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def screenshot(self, name):
        return self.s.screenshot(os.path.join(self.cfg.work, "screenshots", name))

    def region_stats(self, rect):
        """What the screen shows in rect: count of distinct colours and the
        mean red, green and blue (0 to 1)."""
        left, top, right, bottom = rect
        shot = self.s.screenshot(os.path.join(self.s.log_dir, "region.png"))
        out = subprocess.run(
            ["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
             "-format", "%k %[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:"],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30, check=True)
        colours, r, g, b = out.stdout.split()
        return int(colours), float(r), float(g), float(b)


# --------------------------------------------------------------------------
# Command line


def list_tests(module):
    sys.path.insert(0, HERE)
    suite = unittest.defaultTestLoader.loadTestsFromName(module)

    def walk(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                yield from walk(t)
            else:
                yield t.id()
    for tid in walk(suite):
        print(tid)


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        list_tests(argv[2])
        return 0
    if len(argv) == 2 and argv[1] == "--prepare":
        ensure_prefix(Config())
        return 0
    if len(argv) == 2 and argv[1] == "--cleanup":
        cleanup(Config())
        return 0
    if len(argv) >= 3 and argv[1] == "--i386":
        exec_i386(argv[2:])
    if len(argv) >= 4 and argv[1] == "--i386-inside":
        exec_i386_inside(argv[2], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
