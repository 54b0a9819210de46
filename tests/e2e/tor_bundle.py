"""Tor's Windows bundle as a user unpacks it beside the program: tor\\tor.exe
and tor\\pluggable_transports\\ with lyrebird.exe (one program for every
transport, as the bundle has it) and pt_config.json. The programs are Tor
for Windows and the transports built here from Debian's sources
(tools/build-tor-windows.sh), of the architecture of the suite's clients."""

import json
import os
import shutil

from common import HarnessError
from wine_config import pe_machine

TOR_FOLDER = "tor"
TRANSPORTS_FOLDER = "pluggable_transports"
# An argument lyrebird does not know: it then ends at once, at each start,
# with Go's status 2, before Tor hears a word from it.
UNKNOWN_FLAG = "-quenvar-test-unknown-flag"


def built_programs(cfg):
    """tor.exe and lyrebird.exe as built for this suite's clients, by name."""
    folder = os.environ.get("QUENVAR_E2E_TOR_WINDOWS")
    if not folder:
        raise HarnessError("QUENVAR_E2E_TOR_WINDOWS is not set: the real client's suites need "
                           "Tor for Windows (make build lays it out)")
    programs = {name: os.path.join(folder, name) for name in ("tor.exe", "lyrebird.exe")}
    for path in programs.values():
        if not os.path.exists(path):
            raise HarnessError(f"missing {path}: make build builds it (tools/build-tor-windows.sh)")
        if pe_machine(path) != pe_machine(cfg.tor_exe):
            raise HarnessError(f"{path} is not of the architecture of {cfg.tor_exe}")
    return programs


def place_tor(cfg, folder):
    """Tor for Windows as folder\\tor.exe; returns its path."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "tor.exe")
    shutil.copy2(built_programs(cfg)["tor.exe"], path)
    return path


def place_transports(cfg, tor_folder, config, lyrebird="present"):
    """The bundle's transports folder beside tor_folder's tor.exe: config as
    its pt_config.json and lyrebird.exe, "present", "keeps ending" (every
    plugin line gives it an argument it does not know) or "missing".
    Returns the path of lyrebird.exe."""
    folder = os.path.join(tor_folder, TRANSPORTS_FOLDER)
    os.makedirs(folder, exist_ok=True)
    lyrebird_exe = os.path.join(folder, "lyrebird.exe")
    if lyrebird != "missing":
        shutil.copy2(built_programs(cfg)["lyrebird.exe"], lyrebird_exe)
    if lyrebird == "keeps ending":
        config = dict(config, pluggableTransports={
            name: f"{line} {UNKNOWN_FLAG}" for name, line in config["pluggableTransports"].items()})
    with open(os.path.join(folder, "pt_config.json"), "w") as f:
        json.dump(config, f, indent=2)
    return lyrebird_exe
