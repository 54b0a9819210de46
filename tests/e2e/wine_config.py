"""Where the suites run: the folders and the Wine loader for each program
(read from the environment that CTest sets), and Wine's environment."""

import contextlib
import ctypes
import os
import shutil
import struct
import subprocess

from common import HarnessError, loader_runs
from emulation import SYSTEM_WINE32, emulated_loader, i386_emulated


# No Mono/Gecko installers and no desktop menu entries written outside the prefix.
DLL_OVERRIDES = "mscoree,mshtml,winemenubuilder.exe="

PE_I386, PE_AMD64 = 0x014C, 0x8664

ADDR_NO_RANDOMIZE = 0x0040000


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
        # The emulated suites run beside the others: displays of their own,
        # so that two starting at once never take the same number.
        self.display_first = 150 if self.emulated else 90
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
        self.watch_probe_exe = self.probe_exe
        # The stand-in clients serve their ports from threads of their own,
        # and qemu cannot run a 32-bit Wine program's threads at once: where
        # the program is emulated they are the native ones, a 64-bit client
        # beside a 32-bit program as on a 64-bit Windows. The 32-bit stand-in
        # stays for what needs no thread (client32_exe).
        self.client_tools_dir = self.tools_dir
        self.client32_exe = None
        if machine == PE_I386:
            self.client32_exe = os.path.join(self.tools_dir, "tor.exe")
        if self.emulated:
            native_tools = os.environ.get("QUENVAR_E2E_NATIVE_TOOLS_DIR")
            if not native_tools:
                raise HarnessError("QUENVAR_E2E_NATIVE_TOOLS_DIR is not set: emulated runs need "
                                   "the host's own probe and stand-in clients")
            self.client_tools_dir = os.path.abspath(native_tools)
            self.watch_probe_exe = os.path.join(self.client_tools_dir, "probe.exe")
        self.tor_exe = os.path.join(self.client_tools_dir, "tor.exe")
        for f in (self.probe_exe, self.tor_exe, self.watch_probe_exe, self.client32_exe):
            if f and not os.path.exists(f):
                raise HarnessError(f"missing {f}")


def loader_for(cfg, program):
    """The Wine loader that runs program (a Windows executable's path) as itself."""
    if cfg.wine32 and os.path.isfile(program):
        with contextlib.suppress(HarnessError, OSError):
            if pe_machine(program) == PE_I386:
                return cfg.wine32
    return cfg.wine


def fix_address_layout():
    """Debian's 64-bit Wine loader runs without a preloader, so where Linux
    puts each new process's libraries is left to chance, and now and then a
    Wine process dies as it starts (CreateProcess error 1359, a probe that
    ends before its first answer). Every process started from here, and every
    Wine process they start, gets the same fixed layout instead. Where the
    kernel refuses, the layout stays random."""
    libc = ctypes.CDLL(None, use_errno=True)
    current = libc.personality(0xFFFFFFFF)
    if current != -1 and not current & ADDR_NO_RANDOMIZE:
        libc.personality(current | ADDR_NO_RANDOMIZE)


def wine_env(cfg, display=None):
    fix_address_layout()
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


def kill_wineserver(cfg, env):
    subprocess.run([cfg.wineserver, "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    with contextlib.suppress(subprocess.TimeoutExpired):
        subprocess.run([cfg.wineserver, "-w"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15)
