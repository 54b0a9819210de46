"""The user's journeys with the real Tor client: Tor for Windows and the
bundle's transports as a user puts them beside the program (built here from
Debian's sources: tor_bundle.py), on a private Tor network on loopback,
reached by a real Chromium through the proxy setting the program put in
place; the tray tip while Tor connects, a network that refuses every
connection, a bridge as the only way in, a wake from sleep (the client's
wall clock moved, clock_shift.c) where the bridge is gone, in the tip until
Tor is back; and, with the direct way blocked, the program switching the
running client to the bundle's transports and this network's bridges. Runs
only inside a network namespace that holds loopback alone (harness.py
--loopback-only); the network comes up once for the whole module."""

import os
import re
import subprocess
import sys
import time
import unittest

from cases import FRESH
from common import TIME_SCALE
from constants import NOT_STARTED, RESTORED, STARTED
from real_tor_case import BOOTSTRAPPED, LYREBIRD, PrivateNetwork, RealTorCase
from relay_port import read_script, write_script
from session import wait_until
from test_bootstrap import DIR_INFO_SHORT
from tor_bundle import TOR_FOLDER, TRANSPORTS_FOLDER
from tor_network import BRIDGE_OR_PORT, EXIT_CONNECTED, OBFS4_PORT, PAGE_MARK, UNANSWERED_PORT, WEB_NAME, socks5_get
from ui_case import centre

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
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


def setUpModule():
    PrivateNetwork.start()


def tearDownModule():
    PrivateNetwork.stop()


class JourneyCase(RealTorCase):
    def start_program(self, folder, extra_env=None):
        app = self.s.start_app(folder, extra_env=extra_env)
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

    def assertOneClient(self, folder):
        """One TOR.EXE, the bundle's beside the program, on the user's torrc
        (its log is where the torrc says); returns its process id."""
        clients = self.clients()
        self.assertEqual(len(clients), 1, self.processes())
        self.assertEqual(clients[0]["path"].lower(),
                         self.windows_path(os.path.join(folder, TOR_FOLDER, "tor.exe")).lower())
        self.assertIn("opening new log file", self.notice_log(folder))
        return clients[0]["pid"]

    def exit_program(self, app):
        self.close_main(app)
        self.finish(app)
        self.assertAllEnded()

    def assertAllEnded(self):
        """True when a box says so: no client, no transport of one, the user's setting back."""
        self.assertEqual(self.clients(), [])
        self.assertEqual(self.transports(), [])
        self.assertEqual(self.proxy_settings(), FRESH)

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


class Journey(JourneyCase):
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
        self.assertOneClient(folder)

        exit_log_at = self.network.exit_log_size()
        page = self.browse(self.network.web.url)
        self.assertIn(PAGE_MARK, page)
        self.assertIn(f"{WEB_NAME}:{self.network.web.port}", self.network.web.hosts)
        wait_until(lambda: EXIT_CONNECTED.format(port=self.network.web.port)
                   in self.network.exit_log_since(exit_log_at), 10, what="the exit's stream")
        # The name reached the client itself, which mapped it: the browser
        # looked nothing up (its own lookups all fail, by its resolver rules).
        with open(os.path.join(folder, "tor-data", "app.log"), encoding="utf-8") as f:
            asked = f.read()
        self.assertIn(f'Addressmap: rewriting "{WEB_NAME}" to "127.0.0.1"', asked)

        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.exit_program(app)


class UnreachableNetwork(JourneyCase):
    # Tor recommends a warning after its tenth refused try (18 to 100 s seen)
    # and the program gives up 30 s later; without that warning it gives up
    # after 240 s without progress.
    STALL_TIMEOUT = 290
    BUDGET = STALL_TIMEOUT + 60

    def test_a_network_that_refuses_every_connection_is_reported_and_undone(self):
        folder = self.prepare_real_tor_folder(network_lines=self.network.unreachable_client_lines())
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
        self.assertAllEnded()
        self.screenshot("real_tor_stalled.png")

        self.dismiss(app, box)
        self.exit_program(app)


class BridgeOnly(JourneyCase):
    def test_a_bridge_as_the_only_way_in_connects_and_carries_a_page(self):
        folder = self.prepare_real_tor_folder(network_lines=self.network.bridge_client_lines())
        app = self.start_program(folder)
        box = self.wait_box(app, STARTED, timeout=60)
        log = self.notice_log(folder)
        self.assertIn(BOOTSTRAPPED, log)
        # The directory came from the bridge: Tor learned its identity there.
        self.assertRegex(log, rf"Learned fingerprint \w+ for bridge 127\.0\.0\.1:{BRIDGE_OR_PORT}\b")
        self.assertRelayOn()
        self.assertOneClient(folder)
        self.page_through_the_client()
        self.dismiss(app, box)
        self.exit_program(app)

    def test_a_wake_from_sleep_without_the_bridge_is_in_the_tip_until_tor_is_back(self):
        # The machine wakes from sleep where the bridge is gone: the client's
        # clock jumps ahead of its monotonic one, Tor says its circuits no
        # longer work, and the tip says so until Tor has one again.
        folder = self.prepare_real_tor_folder(network_lines=self.network.bridge_client_lines())
        env, clock = self.clock_mover(folder)
        app = self.start_program(folder, extra_env=env)
        self.dismiss(app, self.wait_box(app, STARTED, timeout=60))
        self.assertEqual(self.tip_now(), CAPTION)

        self.network.end_bridge()
        try:
            clock(SLEEP_S)
            wait_until(lambda: self.tip_now() == CLOCK_JUMPED_TIP, 30, interval=1, what="the wake in the tip")
            self.assertIn("Your system clock just jumped", self.notice_log(folder))
            self.screenshot("real_tor_tip_after_sleep.png")
            self.page()
            self.assertEqual(self.tip_now(), CLOCK_JUMPED_TIP, "no circuit without the bridge")
            self.assertEqual(self.read_boxes(app), [], "no box while the user browses")
            self.assertRelayOn()
        finally:
            self.network.restart_bridge()
        # A page asked for has Tor try its bridge again: a circuit, and the tip is the program's again.
        self.assertIn(PAGE_MARK, wait_until(self.page, 120, interval=2, what="a page through the bridge back"))
        wait_until(lambda: self.tip_now() == CAPTION, 30, interval=1, what="the program's own tip once Tor is back")
        self.assertEqual(self.read_boxes(app), [])
        self.exit_program(app)


class KilledProgram(JourneyCase):
    def test_start_after_a_killed_run_leaves_one_client(self):
        # The second client starts on the first one's warm cache: Tor may say
        # 100 % before it answers the program's question for its phase.
        folder = self.prepare_real_tor_folder()
        first = self.start_program(folder)
        self.press_ok(self.wait_box(first, STARTED, timeout=30))
        self.wait_boxes_gone(first)
        old_client = self.assertOneClient(folder)
        self.probe.call("kill", pid=first.pid, code=1)
        self.wait_exit(first)
        # Killed, the program ended nothing: its client still runs.
        self.assertEqual([p["pid"] for p in self.clients()], [old_client])

        again = self.start_program(folder)
        box = self.wait_box(again, STARTED, timeout=30)
        self.assertRelayOn()
        self.assertNotEqual(self.assertOneClient(folder), old_client)
        self.page_through_the_client()

        self.press_ok(box)
        self.wait_boxes_gone(again)
        self.exit_program(again)


class RefusedTorrc(JourneyCase):
    def test_a_torrc_tor_refuses_is_named_with_tors_own_words(self):
        # The first thing a user gets wrong: bridges asked for, none given.
        folder = self.prepare_real_tor_folder(network_lines=["UseBridges 1"] + self.network.client_lines())
        app = self.start_program(folder)
        box = self.error_box(app, timeout=40)
        torrc = self.windows_path(os.path.join(folder, "torrc"))
        self.assertEqual(box["lines"][:4], [
            NOT_STARTED, "Tor 客户端不接受配置文件 torrc，启动后立即退出了（退出代码 1）：", torrc, "Tor 的说明："])
        self.assertEqual(box["lines"][-2:], ["请按 Tor 的说明修改这个 torrc（或者把它移开），然后再启动代理。", RESTORED])
        # Tor's own lines, in its order; before them, its warning about this
        # private network's own directory authorities.
        said = box["lines"][4:-2]
        self.assertEqual(said[-2:], [
            "Failed to parse/validate config: If you set UseBridges, you must specify at least one bridge.",
            "Reading config failed--see warnings above."])
        self.assertTrue(all(line.startswith("You have used DirAuthority") for line in said[:-2]), said)
        self.assertAllEnded()
        self.screenshot("real_tor_torrc_refused.png")
        self.dismiss(app, box)
        self.exit_program(app)


class TransportsEndWithTheClient(JourneyCase):
    """Tor's transports are its children: they end with the client, also one
    that hangs and would never notice Tor gone (held still here)."""

    def start_through_the_obfs4_bridge(self, folder):
        app = self.start_program(folder)
        self.dismiss(app, self.wait_box(app, STARTED, timeout=60))
        client = self.assertOneClient(folder)
        transports = self.transports_of(client)
        self.assertEqual(len(transports), 1, self.processes())
        self.probe.call("suspend", pid=transports[0]["pid"])
        return app, transports[0]["pid"]

    def assertTransportGone(self, pid):
        wait_until(lambda: pid not in {p["pid"] for p in self.transports()}, 10, what="the transport to end")

    def test_the_transport_ends_at_the_stop_and_when_the_client_is_killed(self):
        folder = self.prepare_real_tor_folder(network_lines=[
            "UseBridges 1",
            rf"ClientTransportPlugin obfs4 exec {TRANSPORTS_FOLDER}\{LYREBIRD}",
            f"Bridge {self.network.obfs4_bridge_line()}"] + self.network.switchable_client_lines())
        self.place_bundle(os.path.join(folder, TOR_FOLDER))

        app, transport = self.start_through_the_obfs4_bridge(folder)
        self.close_main(app)
        self.finish(app)
        self.assertTransportGone(transport)
        self.assertAllEnded()

        app, transport = self.start_through_the_obfs4_bridge(folder)
        self.probe.call("kill", pid=self.clients()[0]["pid"], code=1)
        box = self.error_box(app, timeout=20)
        self.assertEqual(box["lines"][0], "Tor 客户端已经退出（退出代码 1），代理已经停止工作。")
        self.assertTransportGone(transport)
        self.dismiss(app, box)
        self.exit_program(app)


class RelayNamedLocalhost(JourneyCase):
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
        self.assertOneClient(folder)
        self.assertIn(PAGE_MARK, socks5_get(self.s.socks_port, WEB_NAME, self.network.web.port))
        self.dismiss(app, box)
        self.exit_program(app)


class BlockedNetwork(JourneyCase):
    """The user's journeys where the network blocks the direct way to the
    relays: Tor's bundle beside the program (tor\\ with its transports
    folder naming this network's bridges), the program switching the
    running client from way to way on its own."""

    BUDGET = 480
    # Direct is left at the first relay's bound (40 s) at the latest, the bridge
    # ways at once on their transports' word; the measured whole is asked of
    # the program within 90 s.
    BLOCKED_START_S = 90
    WAY_TIP = re.compile(r"^Quenvar 1\.0：(直连被阻断，)?正在通过内置网桥（(\w+)，(\d)/4）连接 \d+%$")
    ON_THROUGH_OBFS4 = "Quenvar 1.0（经内置网桥 obfs4 连接）"

    def setUp(self):
        super().setUp()
        self.network.block_direct_way()
        self.addCleanup(self.network.unblock_direct_way)

    def prepare_bundle_folder(self, sub="app", lyrebird="present", obfs4_line=None):
        """The program's folder, the bundle in tor\\ beside it (this network's
        bridges in its pt_config.json), and a torrc of the direct way
        (nothing about bridges)."""
        folder = self.prepare_real_tor_folder(sub=sub, network_lines=self.network.switchable_client_lines())
        config = self.network.bundle_config()
        if obfs4_line:
            config["bridges"]["obfs4"] = [obfs4_line]
        self.place_bundle(os.path.join(folder, TOR_FOLDER), lyrebird, config)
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
        client = self.assertOneClient(folder)
        # The bundle's one transport program, started by Tor for every way.
        self.assertEqual(len(self.transports_of(client)), 1, self.processes())
        self.assertIn(PAGE_MARK, self.browse(self.network.web.url))
        self.dismiss(app, box)
        # Tor counts the bundle's dead bridges among its primary guards until
        # it has tried them again, and may say meanwhile that its directory
        # information is short: the tip then carries that news instead.
        self.assertIn(self.tip_now(), (self.ON_THROUGH_OBFS4, DIR_INFO_SHORT))
        self.exit_program(app)

        # The way that worked goes first: straight to obfs4.
        again, tips, _, remembered_took = self.start_and_time(folder, self.BLOCKED_START_S)
        box = self.wait_box(again, STARTED, timeout=5)
        print(f"remembered: launch -> 开启 {remembered_took:.1f}s; ways in the tip: {self.way_tips(tips)}",
              file=sys.stderr)
        self.assertEqual({way for way, _, _ in self.way_tips(tips)} - {"obfs4"}, set(), tips)
        self.assertIn(PAGE_MARK, socks5_get(self.s.socks_port, WEB_NAME, self.network.web.port))
        self.dismiss(again, box)
        self.exit_program(again)

        # No slower than a direct start on an open network.
        self.network.unblock_direct_way()
        direct_folder = self.prepare_real_tor_folder(sub="direct",
                                                     network_lines=self.network.switchable_client_lines())
        direct, _, _, direct_took = self.start_and_time(direct_folder, 60)
        print(f"open network, direct: launch -> 开启 {direct_took:.1f}s", file=sys.stderr)
        self.dismiss(direct, self.wait_box(direct, STARTED, timeout=5))
        self.exit_program(direct)
        self.assertLessEqual(remembered_took, direct_took + 3.0 * TIME_SCALE)

    def test_without_the_transport_program_its_ways_are_named_and_the_box_advises_a_private_bridge(self):
        folder = self.prepare_bundle_folder(lyrebird="missing")
        # No transport can run: direct is the only way, under Tor's own stall
        # rule as without a bundle.
        app, _, _, took = self.start_and_time(folder, UnreachableNetwork.STALL_TIMEOUT)
        box = self.error_box(app, timeout=5)
        print(f"\nno lyrebird: launch -> box {took:.1f}s", file=sys.stderr)
        lyrebird = self.windows_path(os.path.join(folder, TOR_FOLDER, TRANSPORTS_FOLDER, "lyrebird.exe"))
        self.assertEqual(box["lines"][:2], [NOT_STARTED, "直连和 Tor 自带的内置网桥都没能连上 Tor 网络："])
        self.assertRegex(box["lines"][2], r"^直连：停在了 5%（正在连接中继），")
        self.assertEqual(box["lines"][3:6], [f"内置网桥 {way}：找不到它的传输插件 {lyrebird}。"
                                             for way in ("snowflake", "obfs4", "meek")])
        self.assertIn("@GetBridgesBot", box["lines"][6])
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertAllEnded()
        self.dismiss(app, box)
        self.exit_program(app)

    def test_with_the_bridge_down_every_way_fails_and_everything_is_put_back(self):
        folder = self.prepare_bundle_folder(obfs4_line=self.network.obfs4_bridge_line().replace(
            f":{OBFS4_PORT} ", f":{UNANSWERED_PORT} "))
        # Every way to its end, at the latest at its bound: 40 s for direct to
        # reach a relay, 90 s for snowflake and meek, 60 s for obfs4.
        app, tips, _, took = self.start_and_time(folder, 40 + 90 + 60 + 90 + 30)
        box = self.error_box(app, timeout=5)
        print(f"\nbridge down: launch -> box {took:.1f}s; ways in the tip: {self.way_tips(tips)}", file=sys.stderr)
        self.assertEqual(box["lines"][:2], [NOT_STARTED, "直连和 Tor 自带的内置网桥都没能连上 Tor 网络："])
        self.assertEqual([line.split("：", 1)[0] for line in box["lines"][2:6]],
                         ["直连", "内置网桥 snowflake", "内置网桥 obfs4", "内置网桥 meek"])
        # Each way says what it did itself: direct reached 5 %, and obfs4,
        # whose bridge is down, brought Tor no further than the ways before.
        self.assertRegex(box["lines"][2], r"^直连：停在了 5%（正在连接中继），")
        self.assertIn("一再连不上 snowflake 的中介服务器（broker）", box["lines"][3])
        self.assertEqual(box["lines"][4], "内置网桥 obfs4：没有带来新的进展，连不上其中任何一个网桥。")
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertAllEnded()
        self.assertIsNone(self.remembered_way())
        self.screenshot("real_tor_every_way_failed.png")
        self.dismiss(app, box)
        self.exit_program(app)


if __name__ == "__main__":
    unittest.main()
