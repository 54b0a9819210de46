"""The user's journey with the real Tor client: Debian's tor behind its
Windows face (real_tor/face_win.cpp, named tor.exe), on a private Tor
network on loopback, reached by a real Chromium through the proxy setting
the program put in place. Runs only inside a network namespace that holds
loopback alone (harness.py --loopback-only); the network comes up once for
the whole module."""

import contextlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

from cases import FRESH, SpineCase
from common import HERE, TIME_SCALE
from constants import STARTED
from session import wait_until
from tor_network import (EXIT_CONNECTED, PAGE_MARK, TOR, WEB_NAME, TorNetwork, linux_tors,
                         require_loopback_only, socks5_get)
from wine_config import Config

sys.path.insert(0, os.path.join(HERE, "..", "browser"))
from chromium_socks_test import FLAGS  # noqa: E402  (the browser suite's own switches)

BROWSER_TIMEOUT = 90
network = None


def setUpModule():
    global network
    require_loopback_only()
    cfg = Config()
    network = TorNetwork(os.path.join(cfg.work, "tor-network"))
    began = time.monotonic()
    try:
        network.start()
    except BaseException:
        network.stop()
        raise
    print(f"\nprivate Tor network ready in {time.monotonic() - began:.1f}s", file=sys.stderr)


def tearDownModule():
    if network:
        network.stop()


class RealTorCase(SpineCase):
    BUDGET = 150

    def face_exe(self):
        """The face of the program's architecture; where 32-bit programs are
        emulated, the native one, as the harness's own probe is."""
        native = os.environ.get("QUENVAR_E2E_NATIVE_TOOLS_DIR")
        tools = native if self.cfg.emulated and native else self.cfg.tools_dir
        return os.path.join(tools, "real-tor", "tor.exe")

    def place_face(self, folder):
        shutil.copy2(self.face_exe(), os.path.join(folder, "tor.exe"))
        with open(os.path.join(folder, "real-tor.txt"), "w") as f:
            f.write(f"tor={TOR}\n")
        return os.path.join(folder, "tor.exe")

    def prepare_real_tor_folder(self, sub="app"):
        """The program's folder with the face as tor.exe and a user's torrc
        beside it: the private network's client settings, with Windows paths."""
        folder = self.s.prepare_folder(sub=sub, with_tor=False)
        self.place_face(folder)
        self.write_torrc(os.path.join(folder, "torrc"), os.path.join(folder, "tor-data"))
        return folder

    def write_torrc(self, torrc, data):
        """A client torrc of the private network as a Windows user writes it."""
        lines = [f"DataDirectory {self.windows_path(data)}",
                 f"SocksPort 127.0.0.1:{self.s.socks_port}",
                 f"Log notice file {self.windows_path(os.path.join(data, 'notice.log'))}",
                 # Each stream's destination as the browser asked for it.
                 f"Log [app]info file {self.windows_path(os.path.join(data, 'app.log'))}",
                 "SafeLogging 0",
                 r"GeoIPFile Z:\dev\null", r"GeoIPv6File Z:\dev\null"] + network.client_lines()
        with open(torrc, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")

    def start_program(self, folder):
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="process quenvar.exe")
        return app

    def clients_of(self, folder):
        """The Linux tors started for the program in folder, by pid."""
        return {pid: argv for pid, argv in linux_tors().items()
                if pid not in network.pids() and any(folder in a for a in argv)}

    def face_log(self, folder):
        """What each face started from folder wrote, by its Windows process id."""
        logs = {}
        root = os.path.join(folder, "tor-face")
        for pid in os.listdir(root) if os.path.isdir(root) else []:
            # A face just started may not have written yet.
            with contextlib.suppress(FileNotFoundError), \
                    open(os.path.join(root, pid, "face.log"), encoding="utf-8") as f:
                logs[int(pid)] = f.read()
        return logs

    def assertOwnedClient(self, folder):
        """One TOR.EXE (the face) and one Linux tor behind it, owned over its
        control port, started from the user's torrc with Linux paths."""
        faces = self.tor_processes()
        self.assertEqual(len(faces), 1, self.processes())
        face = faces[0]["pid"]
        wait_until(lambda: "owning the client" in self.face_log(folder).get(face, ""), 20,
                   what="the face to own its client")
        clients = wait_until(lambda: self.clients_of(folder), 5, what="the Linux tor")
        self.assertEqual(len(clients), 1, clients)
        argv = next(iter(clients.values()))
        torrc = argv[argv.index("-f") + 1]
        self.assertTrue(torrc.endswith(f"/tor-face/{face}/torrc"), argv)
        with open(torrc) as f:
            copied = f.read()
        self.assertIn(f"DataDirectory {os.path.realpath(os.path.join(folder, 'tor-data'))}",
                      self.realpaths(copied))
        self.assertNotIn("Z:\\", copied)
        return face, next(iter(clients))

    @staticmethod
    def realpaths(text):
        """text with each absolute path resolved (the prefix's dosdevices links)."""
        return " ".join(os.path.realpath(w) if w.startswith("/") else w for w in text.split())

    def browse(self, url):
        """Chromium with exactly the proxy setting in the Wine registry; returns
        the page it got. Every local name lookup fails by its resolver rules."""
        settings = self.proxy_settings()
        profile = os.path.join(self.s.log_dir, "chromium")
        os.makedirs(profile, exist_ok=True)
        args = ["chromium", *FLAGS, f"--user-data-dir={profile}",
                f"--proxy-server={settings['ProxyServer']}",
                f"--proxy-bypass-list={settings['ProxyOverride']}", "--dump-dom", url]
        with open(os.path.join(profile, "chromium.log"), "ab") as log:
            proc = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=log, timeout=BROWSER_TIMEOUT * TIME_SCALE)
        return proc.stdout.decode("utf-8", "replace")

    def assertAllEnded(self, folder):
        self.assertEqual(self.tor_processes(), [])
        wait_until(lambda: not self.clients_of(folder), 5, what="the Linux tor to exit")
        self.assertEqual(self.proxy_settings(), FRESH)


class Journey(RealTorCase):
    def test_browse_by_name_through_the_private_network_then_exit(self):
        folder = self.prepare_real_tor_folder()
        app = self.start_program(folder)
        # Today the box comes once the client's SOCKS port answers; once the
        # program follows bootstrap it must come only at 100 %.
        box = self.wait_box(app, STARTED, timeout=30)
        self.assertInformation(box, STARTED)
        self.screenshot("real_tor_started.png")
        self.assertRelayOn()
        self.assertOwnedClient(folder)

        exit_log_at = network.exit_log_size()
        page = self.browse(network.web.url)
        self.assertIn(PAGE_MARK, page)
        self.assertIn(f"{WEB_NAME}:{network.web.port}", network.web.hosts)
        wait_until(lambda: EXIT_CONNECTED.format(port=network.web.port)
                   in network.exit_log_since(exit_log_at), 10, what="the exit's stream")
        # The name reached the client itself, which mapped it: the browser
        # looked nothing up (its own lookups all fail, by its resolver rules).
        with open(os.path.join(folder, "tor-data", "app.log"), encoding="utf-8") as f:
            asked = f.read()
        self.assertIn(f'Addressmap: rewriting "{WEB_NAME}" to "127.0.0.1"', asked)

        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.close_main(app)
        self.finish(app)
        self.assertAllEnded(folder)


class KilledProgram(RealTorCase):
    def test_start_after_a_killed_run_leaves_one_client(self):
        folder = self.prepare_real_tor_folder()
        first = self.start_program(folder)
        self.press_ok(self.wait_box(first, STARTED, timeout=30))
        self.wait_boxes_gone(first)
        old_face, old_client = self.assertOwnedClient(folder)
        self.probe.call("kill", pid=first.pid, code=1)
        self.wait_exit(first)
        # Killed, the program ended nothing: its client still runs.
        self.assertEqual([p["pid"] for p in self.tor_processes()], [old_face])
        self.assertIn(old_client, self.clients_of(folder))

        again = self.start_program(folder)
        box = self.wait_box(again, STARTED, timeout=30)
        self.assertRelayOn()
        wait_until(lambda: old_client not in self.clients_of(folder), 10,
                   what="the earlier Linux tor to exit")
        face, client = self.assertOwnedClient(folder)
        self.assertNotEqual((face, client), (old_face, old_client))

        self.press_ok(box)
        self.wait_boxes_gone(again)
        self.close_main(again)
        self.finish(again)
        self.assertAllEnded(folder)


class Face(RealTorCase):
    """The face alone, started as the program will start it once it passes
    the client options of its own: a control port written to a file, a
    cookie, the SOCKS port and a torrc named with -f, all Windows paths."""

    def start_face(self, *extra):
        folder = os.path.join(self.s.log_dir, "face")
        given = os.path.join(self.s.log_dir, "given")
        os.makedirs(folder)
        os.makedirs(given)
        face = self.place_face(folder)
        torrc = os.path.join(given, "client.torrc")
        self.write_torrc(torrc, os.path.join(given, "tor-data"))
        files = {name: os.path.join(given, name) for name in ("control-port", "cookie")}
        args = ["ControlPort", "auto", "ControlPortWriteToFile", self.windows_path(files["control-port"]),
                "CookieAuthentication", "1", "CookieAuthFile", self.windows_path(files["cookie"]),
                "SocksPort", f"127.0.0.1:{self.s.socks_port}", "-f", self.windows_path(torrc), *extra]
        proc = self.s.start_wine([face] + args, cwd=folder, log_name="face.log")
        pid = wait_until(lambda: [p["pid"] for p in self.tor_processes()], 20, what="the face")[0]
        wait_until(lambda: "owning the client" in self.face_log(folder).get(pid, ""), 20,
                   what="the face to own its client")
        clients = wait_until(lambda: self.clients_of(given), 5, what="the Linux tor")
        self.assertEqual(len(clients), 1, clients)
        return proc, pid, folder, given, files, next(iter(clients.items()))

    def test_given_options_reach_tor_with_linux_paths_and_the_client_serves(self):
        _, _, _, given, files, (_, argv) = self.start_face()
        self.assertEqual(argv[argv.index("ControlPortWriteToFile") + 1],
                         os.path.abspath(files["control-port"]))
        self.assertEqual(argv[argv.index("CookieAuthFile") + 1], os.path.abspath(files["cookie"]))
        self.assertEqual(argv[argv.index("SocksPort") + 1], f"127.0.0.1:{self.s.socks_port}")
        self.assertEqual(argv.count("ControlPort"), 1, argv)
        # Tor wrote where the program asked, as it would on Windows.
        with open(files["control-port"]) as f:
            self.assertRegex(f.read(), r"^PORT=127\.0\.0\.1:\d+\n")
        mode = os.stat(files["cookie"])
        self.assertEqual((mode.st_size, stat.S_IMODE(mode.st_mode)), (32, 0o600))
        # The torrc named with -f reached tor translated: its data folder is the given one.
        self.assertTrue(os.path.isdir(os.path.join(given, "tor-data", "keys")))

        def page():
            try:
                return socks5_get(self.s.socks_port, WEB_NAME, network.web.port)
            except OSError:
                return None
        self.assertIn(PAGE_MARK, wait_until(page, 30, interval=0.5, what="a page through the client"))

    def test_the_client_ends_with_its_face_killed(self):
        proc, pid, _, given, _, (client, _) = self.start_face()
        self.probe.call("kill", pid=pid, code=1)
        self.assertEqual(proc.wait(10 * TIME_SCALE), 1)
        began = time.monotonic()
        wait_until(lambda: client not in linux_tors(), 5, what="the Linux tor to exit")
        self.assertLess(time.monotonic() - began, 2, "tor waited for its owner's poll, not its connection")

    def test_a_windows_owner_process_is_followed_by_face_and_client(self):
        # A Windows program stands for the program that asks tor to end with it.
        folder = os.path.join(self.s.log_dir, "owner")
        os.makedirs(folder)
        shutil.copy2(self.cfg.tor_exe, os.path.join(folder, "owner.exe"))
        self.s.start_wine([os.path.join(folder, "owner.exe")], cwd=folder, log_name="owner.log")
        owner = wait_until(lambda: self.processes("owner.exe"), 20, what="the owner")[0]["pid"]
        proc, _, _, _, _, (client, argv) = self.start_face("__OwningControllerProcess", str(owner))
        self.assertNotIn("__OwningControllerProcess", argv)
        time.sleep(1)
        self.assertIsNone(proc.poll(), "the face ended while its owner runs")
        self.probe.call("kill", pid=owner, code=1)
        self.assertEqual(proc.wait(10 * TIME_SCALE), 0)
        wait_until(lambda: client not in linux_tors(), 5, what="the Linux tor to exit")

    def test_the_face_ends_with_its_client(self):
        proc, pid, folder, _, _, (client, _) = self.start_face()
        os.kill(client, signal.SIGTERM)
        self.assertEqual(proc.wait(10 * TIME_SCALE), 0)
        self.assertEqual(self.tor_processes(), [])
        self.assertIn("the client ended", self.face_log(folder)[pid])


if __name__ == "__main__":
    unittest.main()
