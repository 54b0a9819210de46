"""End-to-end tests of following Tor's bootstrap with the stand-in client,
which plays Tor's control port: "开启" only at 100 %, the progress in the
tray's tip meanwhile, a stall or a lost control connection said in words and
undone, and a stop that wins while Tor connects."""

import time
import unittest

from cases import FRESH, FaultCase
from constants import NOT_STARTED, RESTORED, START, STARTED, STOP, STOPPED
from relay_port import write_socks_play
from session import wait_until
from ui_case import UiCase

CONNECTING = "正在连接 Tor 网络"


class BootstrapCase(FaultCase):
    BUDGET = 120

    def tips_shown(self):
        """The texts of the tooltips on screen: the tray icon's tip once the pointer rests on it."""
        return [w["text"] for w in self.windows(cls="tooltips_class32", visible=True)]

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


class StopWins(BootstrapCase):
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


if __name__ == "__main__":
    unittest.main()
