"""The user's journeys with the real Tor client: Debian's tor behind its
Windows face (real_tor/face_win.cpp, named tor.exe), on a private Tor
network on loopback, reached by a real Chromium through the proxy setting
the program put in place; the tray tip while Tor connects, a network that
refuses every connection, a bridge as the only way in, and a wake from
sleep (the client's wall clock moved, real_tor/clock_shift.c) where the bridge is gone,
in the tip until Tor is back; and, with the direct way blocked, a controller
switching the client to the Windows bundle's transports and this network's
bridges by SETCONF through the face, as the program does. Runs only inside a
network namespace that holds loopback alone (harness.py --loopback-only);
the network comes up once for the whole module."""

import contextlib
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

from cases import FRESH
from common import HERE, TIME_SCALE
from constants import NOT_STARTED, RESTORED, STARTED
from relay_port import read_script, write_script
from session import wait_until
from tor_control_link import CONTROLLER_TO_SERVER, SERVER_TO_CONTROLLER, ControlLink, safe_cookie_proof
from tor_network import (BRIDGE_OR_PORT, EXIT_CONNECTED, OBFS4_PORT, OBFS4PROXY, PAGE_MARK, TOR, UNANSWERED_PORT,
                         WEB_NAME, TorNetwork,
                         linux_tors, require_loopback_only, socks5_get)
from ui_case import UiCase, centre
from wine_config import Config

sys.path.insert(0, os.path.join(HERE, "..", "browser"))
from chromium_socks_test import FLAGS  # noqa: E402  (the browser suite's own switches)

BROWSER_TIMEOUT = 90
# The tray icon's tip while the start follows Tor's bootstrap.
CONNECTING_TIP = re.compile(r"^Quenvar 1\.0：正在连接 Tor 网络 (\d+)%（(.+)）$")
# Tor 0.4's progress figures, each with the words the tip gives its phase.
PHASE_WORDS = [
    (0, 0, "正在启动"),
    (5, 5, "正在连接中继"),
    (10, 10, "已连接中继"),
    (14, 14, "正在与中继握手"),
    (15, 15, "已与中继完成握手"),
    (20, 20, "正在建立加密的目录连接"),
    (25, 30, "正在下载网络目录"),
    (40, 40, "正在加载目录证书"),
    (45, 74, "正在下载中继信息"),
    (75, 75, "已获得足够的网络信息"),
    (80, 80, "正在连接中继"),
    (85, 85, "已连接中继"),
    (89, 89, "正在与中继握手"),
    (90, 90, "已与中继完成握手"),
    (95, 95, "正在建立 Tor 线路"),
]
TOOLTIP_CLASS = "tooltips_class32"
CAPTION = "Quenvar 1.0"
CLOCK_JUMPED_TIP = ("Quenvar 1.0：Tor 与网络的连接断了（电脑的时钟跳变了，例如刚从睡眠中醒来），正在重新连接；"
                    "网页暂时打不开")
# Longer than Tor's bound for a clock jump (100 s between its once-a-second checks).
SLEEP_S = 200
TIP_NUDGE = 2.0  # seconds between moves of the pointer resting on the icon
BOOTSTRAPPED = "Bootstrapped 100% (done)"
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


class RealTorCase(UiCase):
    BUDGET = 150

    def face_exe(self):
        """The face of the stand-in clients' architecture (the native one
        where 32-bit programs are emulated)."""
        return os.path.join(self.cfg.client_tools_dir, "real-tor", "tor.exe")

    def place_face(self, folder):
        shutil.copy2(self.face_exe(), os.path.join(folder, "tor.exe"))
        with open(os.path.join(folder, "real-tor.txt"), "w") as f:
            f.write(f"tor={TOR}\n")
        return os.path.join(folder, "tor.exe")

    def move_clock_of_client(self, folder):
        """The face starts the Linux tor with real_tor/clock_shift.c preloaded:
        its wall clock movable, its monotonic clock left alone; returns what
        moves the wall clock that many seconds ahead."""
        shift = os.path.join(folder, "clock-shift")
        with open(shift, "w") as f:
            f.write("0\n")
        library = os.path.join(folder, "clock_shift.so")
        subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", library,
                        os.path.join(HERE, "real_tor", "clock_shift.c"), "-ldl"], check=True)
        wrapper = os.path.join(folder, "tor-clock-shift.sh")
        with open(wrapper, "w") as f:
            f.write(f"#!/bin/sh\nLD_PRELOAD={library} CLOCK_SHIFT_FILE={shift} exec {TOR} \"$@\"\n")
        os.chmod(wrapper, 0o755)
        with open(os.path.join(folder, "real-tor.txt"), "w") as f:
            f.write(f"tor={wrapper}\n")

        def move(seconds):
            with open(shift + ".new", "w") as f:
                f.write(f"{seconds}\n")
            os.replace(shift + ".new", shift)
        return move

    def prepare_real_tor_folder(self, sub="app", network_lines=None):
        """The program's folder with the face as tor.exe and a user's torrc
        beside it: the private network's client settings (or network_lines),
        with Windows paths."""
        folder = self.s.prepare_folder(sub=sub, with_tor=False)
        self.place_face(folder)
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
        lines += network_lines or network.client_lines()
        with open(torrc, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")

    def start_program(self, folder):
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="process quenvar.exe")
        return app

    def follow_start(self, app, timeout, enough=lambda tips: False):
        """Rests the pointer on the tray icon from the launch on and notes each
        tip it shows, until the program opens a box, enough(tips) holds or
        timeout runs out; returns the tips in order and the open boxes, read.
        Wine's tray keeps the tip of the icon under the pointer up to date while
        it shows. Tor may be through in a second or two: few calls a round."""
        tips = []
        icon, nudged, nudge = None, 0.0, 0
        deadline = time.monotonic() + timeout * TIME_SCALE
        while time.monotonic() < deadline and not enough(tips):
            if icon is None:
                icons = self.tray_icons()
                icon = icons[0] if len(icons) == 1 else None
            # Each move restarts the tip's half-second delay while it is
            # hidden, and its five-second time to go while it shows.
            if icon is not None and time.monotonic() - nudged >= TIP_NUDGE:
                x, y = centre(icon["rect"])
                nudge ^= 1
                self.s.xdotool("mousemove", x + nudge, y)
                nudged = time.monotonic()
            if icon is not None:
                for tip in self.windows(cls=TOOLTIP_CLASS, visible=True):
                    text = tip["text"]
                    if tip["pid"] == icon["pid"] and text and (not tips or tips[-1] != text):
                        tips.append(text)
            boxes = self.read_boxes(app)
            if boxes:
                return tips, boxes
            time.sleep(0.02)
        return tips, self.read_boxes(app)

    def assertConnectingTips(self, tips):
        """At least one tip tells the progress while the start waits; each
        such tip's words fit its figure, and the figures only grow."""
        shown = []
        for tip in tips:
            m = CONNECTING_TIP.match(tip)
            if not m:
                continue
            progress, words = int(m.group(1)), m.group(2)
            fitting = [w for low, high, w in PHASE_WORDS if low <= progress <= high]
            self.assertEqual(fitting, [words], f"tip {tip!r} of all {tips!r}")
            shown.append(progress)
        self.assertTrue(shown, f"no tip told the progress: {tips!r}")
        self.assertEqual(shown, sorted(shown), tips)
        self.assertLess(shown[-1], 100, tips)
        return shown

    def notice_log(self, folder):
        with open(os.path.join(folder, "tor-data", "notice.log"), encoding="utf-8") as f:
            return f.read()

    def exit_program(self, app, folder):
        self.close_main(app)
        self.finish(app)
        self.assertAllEnded(folder)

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
        tips, _ = self.follow_start(app, timeout=30)
        box = self.wait_box(app, STARTED)
        # The box comes once Tor is through, not when its SOCKS port first answers.
        self.assertIn(BOOTSTRAPPED, self.notice_log(folder))
        print(f"\ntips while connecting: {tips}", file=sys.stderr)
        self.assertConnectingTips(tips)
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
        self.exit_program(app, folder)


class UnreachableNetwork(RealTorCase):
    # Tor recommends a warning after its tenth refused try (18 to 100 s seen)
    # and the program gives up 30 s later; without that warning it gives up
    # after 240 s without progress.
    STALL_TIMEOUT = 290
    BUDGET = STALL_TIMEOUT + 60

    def test_a_network_that_refuses_every_connection_is_reported_and_undone(self):
        folder = self.prepare_real_tor_folder(network_lines=network.unreachable_client_lines())
        app = self.start_program(folder)
        launched = time.monotonic()
        tips, _ = self.follow_start(app, timeout=30, enough=lambda tips: any(
            (m := CONNECTING_TIP.match(t)) and m.group(1) == "5" for t in tips))
        self.assertEqual(self.assertConnectingTips(tips)[-1], 5)
        box = self.error_box(app, timeout=self.STALL_TIMEOUT)
        took = time.monotonic() - launched
        print(f"\nthe stall was reported {took:.0f}s after the launch", file=sys.stderr)

        stalled = re.fullmatch(r"Tor 客户端连接 Tor 网络时停在了 5%（正在连接中继），(\d+) 秒没有任何进展。",
                               box["lines"][1])
        self.assertTrue(stalled, box["lines"])
        # Counted from Tor's last progress: at most the whole wait, at least the
        # half minute the program still gives Tor after its warning.
        self.assertGreaterEqual(int(stalled.group(1)), 30)
        self.assertLessEqual(int(stalled.group(1)), took)
        self.assertEqual(box["lines"][:1] + box["lines"][2:], [
            NOT_STARTED,
            "Tor 报告的原因：中继拒绝了连接（Connection refused）。",
            "请检查这台电脑能否正常上网（网线、无线网络、防火墙），然后再启动代理。",
            RESTORED])
        # True when the box shows: no client of either kind, the user's setting back.
        self.assertEqual(self.tor_processes(), [])
        wait_until(lambda: not self.clients_of(folder), 5, what="the Linux tor to exit")
        self.assertEqual(self.proxy_settings(), FRESH)
        self.screenshot("real_tor_stalled.png")

        self.dismiss(app, box)
        self.exit_program(app, folder)


class BridgeOnly(RealTorCase):
    def test_a_bridge_as_the_only_way_in_connects_and_carries_a_page(self):
        folder = self.prepare_real_tor_folder(network_lines=network.bridge_client_lines())
        app = self.start_program(folder)
        box = self.wait_box(app, STARTED, timeout=60)
        log = self.notice_log(folder)
        self.assertIn(BOOTSTRAPPED, log)
        # The directory came from the bridge: Tor learned its identity there.
        self.assertRegex(log, rf"Learned fingerprint \w+ for bridge 127\.0\.0\.1:{BRIDGE_OR_PORT}\b")
        self.assertRelayOn()
        self.assertOwnedClient(folder)

        exit_log_at = network.exit_log_size()

        def page():
            try:
                return socks5_get(self.s.socks_port, WEB_NAME, network.web.port)
            except OSError:
                return None
        self.assertIn(PAGE_MARK, wait_until(page, 30, interval=0.5, what="a page through the bridge"))
        wait_until(lambda: EXIT_CONNECTED.format(port=network.web.port)
                   in network.exit_log_since(exit_log_at), 10, what="the exit's stream")

        self.dismiss(app, box)
        self.exit_program(app, folder)

    def test_a_wake_from_sleep_without_the_bridge_is_in_the_tip_until_tor_is_back(self):
        # The machine wakes from sleep where the bridge is gone: the client's
        # clock jumps ahead of its monotonic one, Tor says its circuits no
        # longer work, and the tip says so until Tor has one again.
        folder = self.prepare_real_tor_folder(network_lines=network.bridge_client_lines())
        clock = self.move_clock_of_client(folder)
        app = self.start_program(folder)
        self.dismiss(app, self.wait_box(app, STARTED, timeout=60))
        self.assertEqual(self.tip_now(), CAPTION)

        def page():
            try:
                return socks5_get(self.s.socks_port, WEB_NAME, network.web.port, timeout=5)
            except OSError:
                return None
        network.end_bridge()
        try:
            clock(SLEEP_S)
            wait_until(lambda: self.tip_now() == CLOCK_JUMPED_TIP, 30, interval=1, what="the wake in the tip")
            self.assertIn("Your system clock just jumped", self.notice_log(folder))
            self.screenshot("real_tor_tip_after_sleep.png")
            page()
            self.assertEqual(self.tip_now(), CLOCK_JUMPED_TIP, "no circuit without the bridge")
            self.assertEqual(self.read_boxes(app), [], "no box while the user browses")
            self.assertRelayOn()
        finally:
            network.restart_bridge()
        # A page asked for has Tor try its bridge again: a circuit, and the tip is the program's again.
        self.assertIn(PAGE_MARK, wait_until(page, 120, interval=2, what="a page through the bridge back"))
        wait_until(lambda: self.tip_now() == CAPTION, 30, interval=1, what="the program's own tip once Tor is back")
        self.assertEqual(self.read_boxes(app), [])
        self.exit_program(app, folder)


class KilledProgram(RealTorCase):
    def test_start_after_a_killed_run_leaves_one_client(self):
        # The second client starts on the first one's warm cache: Tor may say
        # 100 % before it answers the program's question for its phase.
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
        self.exit_program(again, folder)


class RelayNamedLocalhost(RealTorCase):
    def test_a_relay_named_localhost_is_on_and_carries_a_page(self):
        # Tor says it listens at 127.0.0.1, the address the browser's name resolves to.
        folder = self.prepare_real_tor_folder()
        path = os.path.join(folder, "in.reg")
        text, utf16 = read_script(path)
        named = self.s.proxy_server.replace("127.0.0.1", "localhost")
        write_script(path, text.replace(self.s.proxy_server, named), utf16)
        app = self.start_program(folder)
        box = self.wait_box(app, STARTED, timeout=30)
        self.assertIn(BOOTSTRAPPED, self.notice_log(folder))
        settings = self.proxy_settings()
        self.assertEqual((settings["ProxyEnable"], settings["ProxyServer"]), (1, named))
        self.assertOwnedClient(folder)
        self.assertIn(PAGE_MARK, socks5_get(self.s.socks_port, WEB_NAME, network.web.port))
        self.dismiss(app, box)
        self.exit_program(app, folder)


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
        _, pid, folder, given, files, (_, argv) = self.start_face()
        # Tor tells the face its port; the face relays the program's (BridgesBySetconf).
        self.assertEqual(os.path.realpath(argv[argv.index("ControlPortWriteToFile") + 1]),
                         os.path.realpath(os.path.join(folder, "tor-face", str(pid), "control-port")))
        self.assertEqual(argv[argv.index("CookieAuthFile") + 1], os.path.abspath(files["cookie"]))
        self.assertEqual(argv[argv.index("SocksPort") + 1], f"127.0.0.1:{self.s.socks_port}")
        self.assertEqual(argv.count("ControlPort"), 1, argv)
        # The port file is where the program asked, as Tor would write it on Windows.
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


def control_quoted(value):
    """A value as Tor's control port reads a quoted string."""
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def some(events, shown=6):
    """events, long runs of them cut short, for a failure's message."""
    return events if len(events) <= shown else events[:shown] + [f"... {len(events) - shown} more"]


def processes_of(parent, program):
    """Running children of the Linux process parent whose program is program."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(OSError):
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == parent and os.readlink(f"/proc/{entry}/exe") == os.path.realpath(program):
                found.append(int(entry))
    return found


class BridgesBySetconf(RealTorCase):
    """The direct way to the relays blocked, the face started from the
    bundle's tor\\ folder as the program starts it; a controller on the port
    the face relays stalls with the client, then sends the bundle's
    transports and bridges by SETCONF, as the program will."""

    BUDGET = 180
    STALL_TIMEOUT = 20
    # From the SETCONF: Tor launches a transport on its once-a-second tick.
    BRIDGED_TIMEOUT = 60
    FAILING_WATCH = 20
    SNOWFLAKE_TIMEOUT = 40
    SNOWFLAKE_CLIENT = shutil.which("snowflake-client") or "/usr/bin/snowflake-client"
    LYREBIRD_LINE = "meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel exec {}"
    STALLED = re.compile(r"^650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn .*REASON=CONNECTREFUSED")
    DONE = re.compile(r"^650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 ")

    def setUp(self):
        super().setUp()
        network.block_direct_way()
        self.addCleanup(network.unblock_direct_way)

    def start_client(self, app_name="app", lyrebird="present", torrc_lines=(), args=()):
        """The program's folder app_name with the bundle in tor\\: the face as
        tor.exe and the transports (write_bundle); the face started from
        there with the program's options (and args), its torrc the network's
        (and torrc_lines, where "{lyrebird}" stands for lyrebird.exe's
        Windows path). Returns a controller authenticated on the port the
        face wrote where the program asked, the Linux client's pid and the
        tor folder."""
        tor_folder = os.path.join(self.s.log_dir, app_name, "tor")
        os.makedirs(tor_folder)
        face = self.place_face(tor_folder)
        lyrebird_exe = self.windows_path(network.write_bundle(tor_folder, lyrebird))
        given = os.path.join(self.s.log_dir, app_name.replace(" ", "-") + "-files")
        os.makedirs(given)
        torrc = os.path.join(given, "client.torrc")
        self.write_torrc(torrc, os.path.join(given, "tor-data"), network.switchable_client_lines()
                         + [line.format(lyrebird=lyrebird_exe) for line in torrc_lines])
        port_file, cookie = os.path.join(given, "control-port"), os.path.join(given, "cookie")
        self.s.start_wine([face, "ControlPort", "auto", "ControlPortWriteToFile", self.windows_path(port_file),
                           "CookieAuthentication", "1", "CookieAuthFile", self.windows_path(cookie),
                           "SocksPort", f"127.0.0.1:{self.s.socks_port}", "-f", self.windows_path(torrc), *args],
                          cwd=tor_folder, log_name=f"face-{app_name}.log")

        def port():
            with contextlib.suppress(FileNotFoundError), open(port_file, "rb") as f:
                m = re.fullmatch(rb"PORT=127\.0\.0\.1:(\d+)\r\n", f.read())
                return m and int(m.group(1))
        relayed = wait_until(port, 30, what="the face's port in the program's file")
        clients = wait_until(lambda: self.clients_of(given), 5, what="the Linux tor")
        self.assertEqual(len(clients), 1, clients)
        client, argv = next(iter(clients.items()))
        # Tor told the face its own port in a file of the face's.
        tor_file = argv[argv.index("ControlPortWriteToFile") + 1]
        self.assertNotEqual(os.path.realpath(tor_file), os.path.realpath(port_file))
        with open(tor_file) as f:
            self.assertNotEqual(f.read(), f"PORT=127.0.0.1:{relayed}\n")
        link = ControlLink(relayed)
        self.addCleanup(self.end_client, link, client)
        self.authenticate(link, cookie)
        return link, client, tor_folder

    def authenticate(self, link, cookie_file):
        """SAFECOOKIE through the relay, the cookie file named as on Windows."""
        info = link.command("PROTOCOLINFO 1")
        self.assertIn(f"COOKIEFILE={control_quoted(self.windows_path(cookie_file))}", " ".join(info))
        with open(cookie_file, "rb") as f:
            cookie = f.read()
        nonce = os.urandom(32)
        reply = link.command("AUTHCHALLENGE SAFECOOKIE " + nonce.hex())
        m = re.fullmatch(r"250 AUTHCHALLENGE SERVERHASH=([0-9A-F]{64}) SERVERNONCE=([0-9A-F]{64})", reply[0])
        self.assertIsNotNone(m, reply)
        server_nonce = bytes.fromhex(m.group(2))
        self.assertEqual(bytes.fromhex(m.group(1)),
                         safe_cookie_proof(SERVER_TO_CONTROLLER, cookie, nonce, server_nonce))
        proof = safe_cookie_proof(CONTROLLER_TO_SERVER, cookie, nonce, server_nonce)
        self.assertEqual(link.command("AUTHENTICATE " + proof.hex()), ["250 OK"])

    def end_client(self, link, client):
        """The face ended, so is its client, before the next one takes the SOCKS port."""
        link.close()
        for face in self.tor_processes():
            self.probe.call("kill", pid=face["pid"], code=1)
        wait_until(lambda: client not in linux_tors(), 10, what="the Linux tor to exit")

    def watch_stall(self, link):
        self.assertEqual(link.command("GETCONF UseBridges"), ["250 UseBridges=0"])
        self.assertEqual(link.command("SETEVENTS STATUS_CLIENT WARN NOTICE"), ["250 OK"])
        began = time.monotonic()
        link.events_until(lambda e: self.STALLED.match(e), self.STALL_TIMEOUT)
        return time.monotonic() - began

    def bundle_setconf(self, link, tor_folder, program_folder, transports=("lyrebird", "snowflake"),
                       bridges=("obfs4",)):
        """The SETCONF the program makes of the bundle's pt_config.json, with
        its transports' folder as program_folder (absolute or relative)."""
        with open(os.path.join(tor_folder, "pluggable_transports", "pt_config.json")) as f:
            config = json.load(f)
        words = ["UseBridges=1"]
        for name in transports:
            line = config["pluggableTransports"][name].replace("${pt_path}", program_folder + "\\")
            words.append("ClientTransportPlugin=" + control_quoted(line.split(" ", 1)[1]))
        words += ["Bridge=" + control_quoted(line) for kind in bridges for line in config["bridges"][kind]]
        sent = time.monotonic()
        self.assertEqual(link.command("SETCONF " + " ".join(words)), ["250 OK"])
        return sent

    def events_for(self, link, seconds, until=lambda e: False):
        """Every event for that long, or up to the first for which until holds."""
        seen = []
        deadline = time.monotonic() + seconds * TIME_SCALE
        while time.monotonic() < deadline and not (seen and until(seen[-1])):
            event = link.event(max(deadline - time.monotonic(), 0.01))
            if event is not None:
                seen.append(event)
        return seen

    def test_the_bundles_lyrebird_and_obfs4_bridge_connect_a_blocked_client_and_carry_a_page(self):
        # As the program names it: absolute, or relative to tor.exe's folder
        # when the absolute path holds a space.
        for app_name, relative in (("app", False), ("my app", True)):
            with self.subTest(app_name=app_name):
                link, client, tor_folder = self.start_client(app_name)
                stalled = self.watch_stall(link)
                program_folder = ("pluggable_transports" if relative
                                  else self.windows_path(os.path.join(tor_folder, "pluggable_transports")))
                sent = self.bundle_setconf(link, tor_folder, program_folder)
                link.events_until(lambda e: self.DONE.match(e), self.BRIDGED_TIMEOUT)
                took = time.monotonic() - sent
                print(f"\n{app_name}: SETCONF to 100 % in {took:.1f}s (stalled {stalled:.1f}s first)",
                      file=sys.stderr)
                # The bundle's lyrebird.exe ran as Debian's obfs4proxy, under the client.
                self.assertTrue(processes_of(client, OBFS4PROXY), "no obfs4proxy under the client")
                self.page_through_the_client()
                self.end_client(link, client)

    def page_through_the_client(self):
        exit_log_at = network.exit_log_size()

        def page():
            with contextlib.suppress(OSError):
                return socks5_get(self.s.socks_port, WEB_NAME, network.web.port)
        self.assertIn(PAGE_MARK, wait_until(page, 30, interval=0.5, what="a page through the bridge"))
        wait_until(lambda: EXIT_CONNECTED.format(port=network.web.port)
                   in network.exit_log_since(exit_log_at), 10, what="the exit's stream")

    def test_lyrebird_in_the_torrc_or_on_the_command_line_connects_a_blocked_client_at_launch(self):
        bridge = ["UseBridges 1", f"Bridge {network.obfs4_bridge_line()}"]
        cases = (("torrc", bridge + ["ClientTransportPlugin obfs4 exec {lyrebird}"], ()),
                 ("command line", bridge, ("ClientTransportPlugin", r"obfs4 exec pluggable_transports\lyrebird.exe")))
        for where, lines, args in cases:
            with self.subTest(where=where):
                began = time.monotonic()
                link, client, _ = self.start_client(where.replace(" ", "-"), torrc_lines=lines, args=args)
                wait_until(lambda: "PROGRESS=100" in link.command("GETINFO status/bootstrap-phase")[0],
                           self.BRIDGED_TIMEOUT, interval=0.5, what="100 % through the bridge")
                print(f"\n{where}: 100 % {time.monotonic() - began:.1f}s after the face's start", file=sys.stderr)
                self.assertTrue(processes_of(client, OBFS4PROXY), "no obfs4proxy under the client")
                self.page_through_the_client()
                self.end_client(link, client)

    def test_a_missing_or_ending_lyrebird_is_a_failing_transport_and_no_bootstrap(self):
        # Tor on Linux says "terminated" for a program it cannot start; the
        # missing file's path reaches it unchanged, an ending one runs as the face's script.
        cases = (("missing", r'"Z:\\.*\\pluggable_transports\\lyrebird\.exe"', r"\d+"),
                 ("keeps ending", r'"/bin/sh"', "2"))
        for lyrebird, proxy, status in cases:
            with self.subTest(lyrebird=lyrebird):
                link, client, tor_folder = self.start_client(f"app-{lyrebird.replace(' ', '-')}", lyrebird)
                self.watch_stall(link)
                self.bundle_setconf(link, tor_folder, self.windows_path(
                    os.path.join(tor_folder, "pluggable_transports")))
                failing = re.compile(rf"^650 WARN Managed proxy {proxy} having PID \d+ terminated with "
                                     rf"status code {status}$")
                seen = self.events_for(link, self.FAILING_WATCH)
                self.assertTrue([e for e in seen if failing.match(e)], some(seen))
                self.assertFalse([e for e in seen if self.DONE.match(e)], some(seen))
                phase = link.command("GETINFO status/bootstrap-phase")[0]
                self.assertNotIn("PROGRESS=100", phase)
                self.end_client(link, client)

    def test_snowflake_whose_broker_nothing_answers_reports_broker_failures(self):
        link, client, tor_folder = self.start_client()
        self.watch_stall(link)
        sent = self.bundle_setconf(link, tor_folder, self.windows_path(
            os.path.join(tor_folder, "pluggable_transports")), transports=("snowflake",), bridges=("snowflake",))
        failure = re.compile(r'^650 NOTICE Managed proxy "/bin/sh": broker failure ')
        seen = self.events_for(link, self.SNOWFLAKE_TIMEOUT, until=lambda e: failure.match(e))
        self.assertTrue(failure.match(seen[-1]) if seen else False, some(seen))
        print(f"\nthe first broker failure {time.monotonic() - sent:.1f}s after the SETCONF", file=sys.stderr)
        self.assertFalse([e for e in seen if self.DONE.match(e)], some(seen))
        # The bundle's lyrebird.exe ran as snowflake-client for snowflake alone.
        self.assertTrue(processes_of(client, self.SNOWFLAKE_CLIENT), "no snowflake-client under the client")


if __name__ == "__main__":
    unittest.main()


class BlockedNetwork(RealTorCase):
    """The user's journeys where the network blocks the direct way to the
    relays: Tor's bundle beside the program (the face as tor.exe, the
    bundle's transports folder naming this network's bridges), the program
    switching the running client from way to way on its own."""

    BUDGET = 480
    # Direct is left at the first relay's bound (40 s) at the latest, the bridge
    # ways at once on their transports' word; the measured whole is asked of
    # the program within 90 s.
    BLOCKED_START_S = 90
    WAY_TIP = re.compile(r"^Quenvar 1\.0：(直连被阻断，)?正在通过内置网桥（(\w+)，(\d)/4）连接 \d+%$")
    ON_THROUGH_OBFS4 = "Quenvar 1.0（经内置网桥 obfs4 连接）"

    def setUp(self):
        super().setUp()
        network.block_direct_way()
        self.addCleanup(network.unblock_direct_way)

    def prepare_bundle_folder(self, sub="app", lyrebird="present", obfs4_line=None):
        """The program's folder, the face as tor.exe beside it, its
        pluggable_transports with the network's bridges, and a torrc of the
        direct way (nothing about bridges)."""
        folder = self.prepare_real_tor_folder(sub=sub, network_lines=network.switchable_client_lines())
        network.write_bundle(folder, lyrebird)
        if obfs4_line:
            config_path = os.path.join(folder, "pluggable_transports", "pt_config.json")
            with open(config_path) as f:
                config = json.load(f)
            config["bridges"]["obfs4"] = [obfs4_line]
            with open(config_path, "w") as f:
                json.dump(config, f)
        return folder

    def way_tips(self, tips):
        return [(m.group(2), int(m.group(3)), bool(m.group(1))) for m in map(self.WAY_TIP.match, tips) if m]

    def remembered_way(self):
        values = self.probe.call("reg", key=r"Software\Quenvar").get("values", [])
        return next((v.get("data") for v in values if v["name"] == "WayIn"), None)

    def start_and_time(self, folder, timeout):
        app = self.start_program(folder)
        launched = time.monotonic()
        tips, _ = self.follow_start(app, timeout=timeout)
        boxes = self.read_boxes(app)
        took = time.monotonic() - launched
        return app, tips, boxes, took

    def test_blocked_the_start_goes_through_the_bundles_bridges_and_the_next_start_goes_straight_there(self):
        folder = self.prepare_bundle_folder()
        app, tips, _, took = self.start_and_time(folder, self.BLOCKED_START_S)
        box = self.wait_box(app, STARTED, timeout=5)
        print(f"\nblocked: launch -> 开启 {took:.1f}s; ways in the tip: {self.way_tips(tips)}", file=sys.stderr)
        self.assertLessEqual(took, self.BLOCKED_START_S * TIME_SCALE)
        # Snowflake's broker answers nothing: it was tried, then obfs4, which connected.
        ways = [way for way, _, _ in self.way_tips(tips)]
        self.assertIn("obfs4", ways, tips)
        self.assertTrue(all(after_direct for _, _, after_direct in self.way_tips(tips)), tips)
        self.assertEqual(self.remembered_way(), "obfs4")
        self.assertRelayOn()
        self.assertOwnedClient(folder)
        self.assertIn(PAGE_MARK, self.browse(network.web.url))
        self.dismiss(app, box)
        self.assertEqual(self.tip_now(), self.ON_THROUGH_OBFS4)
        self.exit_program(app, folder)

        # The way that worked goes first: straight to obfs4.
        again, tips, _, remembered_took = self.start_and_time(folder, self.BLOCKED_START_S)
        box = self.wait_box(again, STARTED, timeout=5)
        print(f"remembered: launch -> 开启 {remembered_took:.1f}s; ways in the tip: {self.way_tips(tips)}",
              file=sys.stderr)
        self.assertEqual({way for way, _, _ in self.way_tips(tips)} - {"obfs4"}, set(), tips)
        self.assertIn(PAGE_MARK, socks5_get(self.s.socks_port, WEB_NAME, network.web.port))
        self.dismiss(again, box)
        self.exit_program(again, folder)

        # No slower than a direct start on an open network.
        network.unblock_direct_way()
        direct_folder = self.prepare_real_tor_folder(sub="direct", network_lines=network.switchable_client_lines())
        direct, _, _, direct_took = self.start_and_time(direct_folder, 60)
        print(f"open network, direct: launch -> 开启 {direct_took:.1f}s", file=sys.stderr)
        self.dismiss(direct, self.wait_box(direct, STARTED, timeout=5))
        self.exit_program(direct, direct_folder)
        self.assertLessEqual(remembered_took, direct_took + 3.0 * TIME_SCALE)

    def test_without_the_transport_program_its_ways_are_named_and_the_box_advises_a_private_bridge(self):
        folder = self.prepare_bundle_folder(lyrebird="missing")
        app, _, _, took = self.start_and_time(folder, self.BLOCKED_START_S)
        box = self.error_box(app, timeout=5)
        print(f"\nno lyrebird: launch -> box {took:.1f}s", file=sys.stderr)
        lyrebird = self.windows_path(os.path.join(folder, "pluggable_transports", "lyrebird.exe"))
        self.assertEqual(box["lines"][:2], [NOT_STARTED, "直连和 Tor 自带的内置网桥都没能连上 Tor 网络："])
        self.assertRegex(box["lines"][2], r"^直连：停在了 5%（正在连接中继），")
        self.assertEqual(box["lines"][3:6], [f"内置网桥 {way}：找不到它的传输插件 {lyrebird}。"
                                             for way in ("snowflake", "obfs4", "meek")])
        self.assertIn("@GetBridgesBot", box["lines"][6])
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertAllEnded(folder)
        self.dismiss(app, box)
        self.exit_program(app, folder)

    def test_with_the_bridge_down_every_way_fails_and_everything_is_put_back(self):
        folder = self.prepare_bundle_folder(obfs4_line=network.obfs4_bridge_line().replace(
            f":{OBFS4_PORT} ", f":{UNANSWERED_PORT} "))
        # Every way to its end, at the latest at its bound: 40 s for direct to
        # reach a relay, 90 s for snowflake and meek, 60 s for obfs4.
        app, tips, _, took = self.start_and_time(folder, 40 + 90 + 60 + 90 + 30)
        box = self.error_box(app, timeout=5)
        print(f"\nbridge down: launch -> box {took:.1f}s; ways in the tip: {self.way_tips(tips)}", file=sys.stderr)
        self.assertEqual(box["lines"][:2], [NOT_STARTED, "直连和 Tor 自带的内置网桥都没能连上 Tor 网络："])
        self.assertEqual([line.split("：", 1)[0] for line in box["lines"][2:6]],
                         ["直连", "内置网桥 snowflake", "内置网桥 obfs4", "内置网桥 meek"])
        self.assertIn("连不上 snowflake 的中介服务器（broker）", box["lines"][3])
        self.assertIn("连不上网桥", box["lines"][4])
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertAllEnded(folder)
        self.assertIsNone(self.remembered_way())
        self.screenshot("real_tor_every_way_failed.png")
        self.dismiss(app, box)
        self.exit_program(app, folder)
