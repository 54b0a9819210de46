"""The shared Wine prefix: made once by the recipe, then checked by a marker."""

import contextlib
import fcntl
import hashlib
import os
import shutil

from common import HERE, HarnessError, run_logged
from display import Display
from emulation import ensure_emulated_loader
from wine_config import kill_wineserver, wine_env

PREFIX_SCRIPT = os.path.join(HERE, "..", "..", "tools", "wine-prefix.sh")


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
        display = Display(cfg.work, first=cfg.display_first)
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
