"""What the real client's suites share: the private Tor network their module
brings up once, Tor for Windows laid out as the user's bundle
(tor_bundle.py), a client torrc as a Windows user writes it, and the client
seen from Wine's process list."""

import contextlib
import os
import subprocess
import sys
import time

from common import HERE, TIME_SCALE
from session import wait_until
from tor_bundle import TOR_FOLDER, built_programs, place_tor, place_transports
from tor_network import EXIT_CONNECTED, PAGE_MARK, WEB_NAME, TorNetwork, require_loopback_only, socks5_get
from ui_case import UiCase
from wine_config import PE_I386, Config, pe_machine

BOOTSTRAPPED = "Bootstrapped 100% (done)"
LYREBIRD = "lyrebird.exe"


class PrivateNetwork:
    """The module's network, up from setUpModule to tearDownModule."""
    network = None

    @classmethod
    def start(cls):
        require_loopback_only()
        cls.network = TorNetwork(os.path.join(Config().work, "tor-network"))
        began = time.monotonic()
        try:
            cls.network.start()
        except BaseException:
            cls.network.stop()
            raise
        print(f"\nprivate Tor network ready in {time.monotonic() - began:.1f}s", file=sys.stderr)

    @classmethod
    def stop(cls):
        if cls.network:
            cls.network.stop()


class RealTorCase(UiCase):
    BUDGET = 150

    @property
    def network(self):
        return PrivateNetwork.network

    def place_bundle(self, tor_folder, lyrebird="present", config=None):
        """Tor for Windows in tor_folder, the bundle's transports beside it
        (config: its pt_config.json, by default this network's); returns
        lyrebird.exe's path."""
        place_tor(self.cfg, tor_folder)
        return place_transports(self.cfg, tor_folder, config or self.network.bundle_config(), lyrebird)

    def prepare_real_tor_folder(self, sub="app", network_lines=None):
        """The program's folder with Tor for Windows in tor\\ and a user's
        torrc beside the program: the private network's client settings (or
        network_lines)."""
        folder = self.s.prepare_folder(sub=sub, with_tor=False)
        place_tor(self.cfg, os.path.join(folder, TOR_FOLDER))
        self.write_torrc(os.path.join(folder, "torrc"), os.path.join(folder, "tor-data"), network_lines)
        return folder

    def write_torrc(self, torrc, data, network_lines=None):
        """A client torrc as a Windows user writes it, by default one of the
        private network."""
        lines = [f"DataDirectory {self.windows_path(data)}",
                 f"SocksPort 127.0.0.1:{self.s.socks_port}",
                 f"Log notice file {self.windows_path(os.path.join(data, 'notice.log'))}",
                 # Each stream's destination as the browser asked for it.
                 f"Log [app]info file {self.windows_path(os.path.join(data, 'app.log'))}",
                 "SafeLogging 0",
                 r"GeoIPFile Z:\dev\null", r"GeoIPv6File Z:\dev\null"]
        lines += network_lines or self.network.client_lines()
        with open(torrc, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")

    def notice_log(self, folder):
        with open(os.path.join(folder, "tor-data", "notice.log"), encoding="utf-8") as f:
            return f.read()

    def clients(self):
        return self.tor_processes()

    def transports(self):
        return self.processes(LYREBIRD)

    def transports_of(self, client):
        return [p for p in self.transports() if p["ppid"] == client]

    def end_client(self, pid):
        """Ends a client started here, and its transports with it."""
        children = [p["pid"] for p in self.transports_of(pid)]
        for process in [pid] + children:
            with contextlib.suppress(Exception):
                self.probe.call("kill", pid=process, code=1)
        wait_until(lambda: not {p["pid"] for p in self.clients() + self.transports()} & {pid, *children}, 10,
                   what="the client and its transports to end")

    def page(self, timeout=10):
        """The network's page through the client's SOCKS port, or None."""
        with contextlib.suppress(OSError):
            return socks5_get(self.s.socks_port, WEB_NAME, self.network.web.port, timeout=timeout)
        return None

    def page_through_the_client(self):
        exit_log_at = self.network.exit_log_size()
        self.assertIn(PAGE_MARK, wait_until(self.page, 30, interval=0.5, what="a page through the client"))
        wait_until(lambda: EXIT_CONNECTED.format(port=self.network.web.port)
                   in self.network.exit_log_since(exit_log_at), 10, what="the exit's stream")

    def clock_mover(self, folder):
        """A wall clock movable for the client alone: its monotonic clock,
        and every other program's clocks, left alone, as a machine waking
        from sleep shows Tor (clock_shift.c, preloaded into every process the
        program starts, moves the clock of tor.exe's). Returns Wine's added
        environment and what moves the wall clock that many seconds ahead."""
        shift = os.path.join(folder, "clock-shift")
        with open(shift, "w") as f:
            f.write("0\n")
        library = os.path.join(folder, "clock_shift.so")
        bits = "-m32" if pe_machine(built_programs(self.cfg)["tor.exe"]) == PE_I386 else "-m64"
        subprocess.run(["gcc", bits, "-shared", "-fPIC", "-O2", "-o", library,
                        os.path.join(HERE, "clock_shift.c"), "-ldl"], check=True)
        env = {"LD_PRELOAD": library, "CLOCK_SHIFT_FILE": shift, "CLOCK_SHIFT_PROGRAM": "tor.exe"}

        def move(seconds):
            with open(shift + ".new", "w") as f:
                f.write(f"{seconds}\n")
            os.replace(shift + ".new", shift)
        return env, move


def control_quoted(value):
    """A value as Tor's control port reads a quoted string."""
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def some(events, shown=6):
    """events, long runs of them cut short, for a failure's message."""
    return events if len(events) <= shown else events[:shown] + [f"... {len(events) - shown} more"]


def events_for(link, seconds, until=lambda e: False):
    """Every event for that long (scaled), or up to the first for which until holds."""
    seen = []
    deadline = time.monotonic() + seconds * TIME_SCALE
    while time.monotonic() < deadline and not (seen and until(seen[-1])):
        event = link.event(max(deadline - time.monotonic(), 0.01))
        if event is not None:
            seen.append(event)
    return seen
