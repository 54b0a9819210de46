"""32-bit programs where the kernel runs no 32-bit code: qemu-user through
a private user namespace's binfmt_misc, and a private copy of Wine's 32-bit
loader with Debian's preloader."""

import contextlib
import os
import shutil
import subprocess
import sys

from common import HERE, HarnessError, loader_runs, run_logged


SYSTEM_WINE32 = "/usr/lib/wine/wine"
BINFMT = "/proc/sys/fs/binfmt_misc"
QEMU_I386 = "qemu-i386-static"
# i386 ELF executables and shared objects, as the kernel's binfmt_misc takes them.
I386_MAGIC = r"\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00"
I386_MASK = r"\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"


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
    """Replaces this process with "python3 ARGS", run where i386 programs run:
    natively where the kernel runs them, unless QUENVAR_E2E_EMULATE=1 asks
    for the emulated path anyway."""
    command = [sys.executable, "-B"] + args
    forced = os.environ.get("QUENVAR_E2E_EMULATE") == "1"
    if i386_emulated() or (not forced and loader_runs(SYSTEM_WINE32)):
        os.execv(sys.executable, command)
    qemu = shutil.which(QEMU_I386)
    if not qemu:
        raise HarnessError(f"{QEMU_I386} is missing (make deps installs qemu-user-static)")
    # Own user and mount namespaces: the binfmt_misc mounted there is this
    # process's and its children's only; the host's is not touched.
    os.execvp("unshare", ["unshare", "--user", "--map-root-user", "--mount", "--",
                          sys.executable, "-B", os.path.join(HERE, "harness.py"), "--i386-inside",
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
