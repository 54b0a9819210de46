"""End-to-end tests of following Tor's bootstrap with the stand-in client,
which plays Tor's control port: "开启" only at 100 %, the progress in the
tray's tip meanwhile, routine warnings on the way taken for what they are, a
stall or a lost control connection said in words and undone, a stop that wins
while Tor connects, and once on, Tor's lost network in the tip until it is
back, without a box."""

import os
import shutil
import time
import unittest

from cases import FRESH, FaultCase
from constants import NOT_STARTED, RESTORED, START, STARTED, STOP, STOPPED, TRAY_ITEMS, TRAY_START
from relay_port import write_socks_play
from session import wait_until
from ui_case import UiCase
from wine_config import PE_I386, pe_machine

CONNECTING = "正在连接 Tor 网络"
CAPTION = "Quenvar 1.0"
LOST_UNREACHABLE = "Quenvar 1.0：Tor 与网络的连接断了（连不上任何中继），正在重新连接；网页暂时打不开"
DIR_INFO_SHORT = "Quenvar 1.0：Tor 的网络目录信息不够用了，正在重新下载；网页暂时打不开"


class BootstrapCase(FaultCase):
    BUDGET = 120

    def assertUndone(self, app, box):
        self.assertEqual(box["lines"][0], NOT_STARTED)
        self.wait_no_tor()
        self.assertEqual(self.proxy_settings(), FRESH)
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)


class Progress(BootstrapCase, UiCase):
    def test_the_tip_shows_tors_progress_and_the_box_comes_only_at_100(self):
        app = self.launch(socks={"bootstrap_step_ms": 1500})
        self.wait_proxy(1)  # the switch is in while Tor connects: nothing goes around it
        self.hover(self.tray_point())
        seen = []

        def progress_tip():
            tips = [t for t in self.tips_shown() if CONNECTING in t]
            seen.extend(tips)
            return tips
        wait_until(progress_tip, 15, interval=0.1, what="the tip with Tor's progress")
        self.assertRegex(seen[0], r"^Quenvar 1\.0：正在连接 Tor 网络 \d+%（.+）$")
        self.assertEqual(self.read_boxes(app), [], "no box while Tor connects")
        self.screenshot("tray_tip_bootstrap.png")
        box = self.wait_box(app, STARTED, timeout=30)
        self.assertRelayOn()
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)


    def test_routine_warnings_on_the_way_are_no_stall(self):
        # Tor reports a relay it cannot reach at every phase, recommending
        # nothing be shown: the start goes on to 100 %.
        app = self.launch(socks={"bootstrap_routine": "CONNECTREFUSED", "bootstrap_step_ms": 300})
        box = self.wait_box(app, STARTED, timeout=30)
        self.assertRelayOn()
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)


class WhileOn(BootstrapCase, UiCase):
    def tell(self, app, *lines):
        """Tor's news of its network, sent by the stand-in as events."""
        news = os.path.join(app.folder, "news.txt")
        with open(news + ".tmp", "w") as f:
            f.write("".join(line + "\n" for line in lines))
        os.replace(news + ".tmp", news)
        wait_until(lambda: not os.path.exists(os.path.join(app.folder, "news.txt")), 10, what="the news taken")

    def test_a_lost_network_is_in_the_tip_until_tor_is_back_without_a_box(self):
        app = self.launch()
        self.dismiss(app, self.wait_box(app, STARTED, timeout=30))
        self.assertEqual(self.tip_now(), CAPTION)

        self.tell(app, "NOTICE CIRCUIT_NOT_ESTABLISHED REASON=DIR_ALL_UNREACHABLE")
        wait_until(lambda: self.tip_now() == LOST_UNREACHABLE, 15, what="the lost network in the tip")
        self.screenshot("tray_tip_network_lost.png")
        self.assertEqual(self.read_boxes(app), [], "no box while the user browses")
        self.tell(app, "WARN NOT_ENOUGH_DIR_INFO")
        self.assertEqual(self.tip_now(), LOST_UNREACHABLE, "lost circuits say more")
        self.tell(app, "NOTICE CIRCUIT_ESTABLISHED")
        wait_until(lambda: self.tip_now() == DIR_INFO_SHORT, 15, what="the directory information still short")
        self.tell(app, "NOTICE ENOUGH_DIR_INFO")
        wait_until(lambda: self.tip_now() == CAPTION, 15, what="the program's own tip once Tor is back")
        self.assertEqual(self.read_boxes(app), [])
        self.assertRelayOn()

        # A stop while Tor is in trouble gives the tip back too.
        self.tell(app, "NOTICE CIRCUIT_NOT_ESTABLISHED REASON=CLOCK_JUMPED")
        wait_until(lambda: "时钟跳变" in self.tip_now(), 15, what="the clock's jump in the tip")
        self.answer(app, STOP, STOPPED)
        self.assertEqual(self.tip_now(), CAPTION)
        self.close_main(app)
        self.finish(app)


class Trouble(BootstrapCase):
    def test_a_stall_that_tor_warns_of_is_said_with_where_and_why_and_undone(self):
        app = self.launch(socks={"bootstrap_stop_at": 5, "bootstrap_warn": "CONNECTREFUSED"})
        box = self.error_box(app, timeout=60)
        text = box["text"]
        self.assertIn("Tor 客户端连接 Tor 网络时停在了 5%（正在连接中继）", text)
        self.assertIn("中继拒绝了连接", text)
        self.assertIn("Connection refused", text)
        self.assertEqual(box["lines"][-1], RESTORED)
        self.screenshot("error_bootstrap_stalled.png")
        self.assertUndone(app, box)

    def test_a_control_connection_that_closes_on_the_way_is_said_and_undone(self):
        app = self.launch(socks={"control_close_at": 50})
        box = self.error_box(app, timeout=30)
        self.assertIn("断开了控制连接", box["text"])
        self.assertUndone(app, box)


    def test_a_control_port_that_cannot_prove_it_is_our_client_is_said_and_undone(self):
        for n, way in enumerate(("wrong_server_hash", "password_only")):
            with self.subTest(way):
                app = self.launch(sub=f"app{n}", socks={"control_auth": way})
                box = self.error_box(app, timeout=30)
                self.assertIn("在 Tor 客户端的控制端口上应答的程序无法证明它就是本程序启动的 Tor 客户端", box["text"])
                self.assertIn("可能有别的程序冒充了 Tor 客户端", box["text"])
                self.assertUndone(app, box)


class NoControl(BootstrapCase):
    def test_a_client_without_a_control_port_is_on_at_its_socks_greeting_as_before(self):
        app = self.launch(socks={"control_never": 1})
        begun = time.monotonic()
        box = self.wait_box(app, STARTED, timeout=20)
        self.assertLess(time.monotonic() - begun, 10, "a moment for the port file, no more")
        self.assertRelayOn()
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)

    def test_control_files_that_cannot_be_had_cost_only_the_control_port(self):
        # A file where the program's per-user folder should be: no control
        # files, yet the user's torrc and the relay's port reach the client.
        users = os.path.join(self.cfg.prefix, "drive_c", "users")
        local = next(os.path.join(users, u, "AppData", "Local") for u in sorted(os.listdir(users))
                     if u != "Public")
        blocker = os.path.join(local, "Quenvar")
        shutil.rmtree(blocker, ignore_errors=True)
        open(blocker, "w").close()
        self.addCleanup(os.remove, blocker)
        folder = self.s.prepare_folder()
        write_socks_play(folder, None)  # its port from the command line, as Tor takes it
        open(os.path.join(folder, "torrc"), "w").close()
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.wait_box(app, STARTED, timeout=30)
        with open(os.path.join(folder, "args.txt"), encoding="utf-8") as f:
            args = f.read()
        self.assertIn(f'-f "{self.windows_path(folder)}\\torrc"', args)
        self.assertTrue(args.endswith(f" SocksPort 127.0.0.1:{self.s.socks_port}"), args)
        self.assertNotIn("ControlPort", args)
        self.assertRelayOn()
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)

    def test_a_32_bit_client_beside_the_release_is_started_watched_and_ended(self):
        # Tor's 32-bit bundle on a 32-bit Windows. Its stand-in plays SOCKS on
        # its one thread, so it runs where 32-bit programs are emulated too.
        if self.cfg.client32_exe is None:
            self.skipTest("the program here is the 64-bit build: no 32-bit client runs beside it")
        self.assertEqual(pe_machine(self.cfg.client32_exe), PE_I386)
        app = self.launch(client=self.cfg.client32_exe, socks={"control_never": 1})
        self.dismiss(app, self.wait_box(app, STARTED, timeout=30))
        self.assertRelayOn()
        self.assertEqual(len(self.tor_processes()), 1)
        self.answer(app, STOP, STOPPED)
        self.wait_no_tor()
        self.assertEqual(self.proxy_settings(), FRESH)
        self.close_main(app)
        self.finish(app)


class StopWins(BootstrapCase):
    def test_an_exit_during_the_start_at_launch_ends_the_program(self):
        app = self.launch(socks={"bootstrap_step_ms": 3000})
        self.wait_proxy(1)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)
        self.assertEqual(self.tor_processes(), [])

    def test_an_exit_while_tor_connects_stops_and_the_start_says_nothing(self):
        app = self.launch()
        self.dismiss(app, self.wait_box(app, STARTED, timeout=30))
        self.answer(app, STOP, STOPPED)
        write_socks_play(app.folder, self.s.socks_port, bootstrap_step_ms=3000)
        self.click(app, START)
        self.wait_proxy(1)
        self.close_main(app)
        # The exit waits for nothing: it stops; the start says nothing.
        box = self.wait_box(app, STOPPED, timeout=30)
        self.assertEqual(self.proxy_settings(), FRESH)
        self.press_ok(box)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.tor_processes(), [])


class StartDuringTheStopsBox(UiCase, BootstrapCase):
    def test_a_start_from_the_tray_while_the_stops_box_is_open_is_one_start_with_one_box(self):
        app = self.launch(socks={"bootstrap_step_ms": 3000})
        self.wait_proxy(1)
        # Takes the start over while Tor connects.
        self.probe.call("click", hwnd=self.controls(self.main_window(app)["hwnd"])[STOP]["hwnd"])
        stopped = self.wait_box(app, STOPPED, timeout=30)
        self.assertEqual(self.proxy_settings(), FRESH)
        write_socks_play(app.folder, self.s.socks_port)
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, TRAY_ITEMS[TRAY_START])
        started, under = self.wait_boxes(app, STARTED, STOPPED)
        self.assertEqual(under["box"]["hwnd"], stopped["box"]["hwnd"])
        self.press_ok(started)
        self.wait_boxes(app, STOPPED)
        self.press_ok(under)
        self.wait_boxes_gone(app)
        # The start the stop took over stays over: no second box, its client
        # and watches gone, the new start's in place.
        time.sleep(3)
        self.assertEqual(self.read_boxes(app), [])
        self.assertRelayOn()
        self.assertEqual(len(self.tor_processes()), 1)
        self.probe.call("click", hwnd=self.controls(self.main_window(app)["hwnd"])[STOP]["hwnd"])
        self.press_ok(self.wait_box(app, STOPPED))
        self.wait_no_tor()
        self.close_main(app)
        self.finish(app)


if __name__ == "__main__":
    unittest.main()
