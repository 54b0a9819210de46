"""End-to-end tests of the main window's skinned frame: its title bar, title
buttons and system menu, driven with the real mouse and keys under Wine."""

import time
import unittest

from constants import (CLOSE, CLOSE_ITEM, HEIGHT, MAXIMISE, MAXIMISE_ITEM, MINIMISE, MINIMISE_ITEM,
                       RESTORE_ITEM, ROLL_ITEM, ROLLED, STOPPED, SYSMENU, TITLE, TO_TRAY, TO_TRAY_ITEM,
                       WIDTH)
from session import wait_until
from ui_case import FrameCase, centre, size


class RollAndMaximise(FrameCase):
    def test_title_double_click_rolls_up_and_back(self):
        app, main = self.shown_main()
        left, top, right, _ = main["rect"]
        self.screenshot("frame_normal.png")
        self.double_click_title(app)
        self.wait_rect(app, [left, top, right, top + ROLLED], "rolled up to the title bar")
        self.screenshot("frame_rolled_up.png")
        self.double_click_title(app)
        self.wait_rect(app, main["rect"], "rolled back down")
        self.assertTrue(self.controls(main["hwnd"])[0]["visible"], "client panel hidden")

    def test_maximise_fills_the_work_area_and_restore_returns(self):
        app, main = self.shown_main()
        # Away from the first place, so that the restore's place means something.
        start = self.title_point(app)
        self.drag(start, (start[0] - 70, start[1] + 45))
        moved = [main["rect"][0] - 70, main["rect"][1] + 45, main["rect"][2] - 70,
                 main["rect"][3] + 45]
        self.wait_rect(app, moved, "the window moved by the drag")

        work = self.probe.call("metrics")["work"]
        self.click_title_button(app, MAXIMISE)
        self.wait_rect(app, work, "maximised to the work area")
        self.assertEqual(self.title_button(app, MAXIMISE)["text"], "恢复")
        self.click_title_button(app, MAXIMISE)
        self.wait_rect(app, moved, "restored to the former place")
        self.assertEqual(self.title_button(app, MAXIMISE)["text"], "最大化")

    def test_edges_do_not_resize(self):
        app, main = self.shown_main()
        left, top, right, bottom = main["rect"]
        middle_x, middle_y = centre(main["rect"])
        edges = [
            # name, press point, drag by
            ("left", (left + 1, middle_y), (-40, 0)),
            ("right", (right - 2, middle_y), (40, 0)),
            ("bottom", (middle_x, bottom - 2), (0, 40)),
            ("bottom-right corner", (right - 2, bottom - 2), (40, 40)),
            ("bottom-left corner", (left + 1, bottom - 2), (-40, 40)),
            ("top", (middle_x, top + 1), (0, -40)),
        ]
        for name, point, (dx, dy) in edges:
            with self.subTest(name):
                before = self.main_window(app)["rect"]
                self.drag(point, (point[0] + dx, point[1] + dy))
                time.sleep(0.5)
                self.assertEqual(size(self.main_window(app)["rect"]), (WIDTH, HEIGHT),
                                 f"resized from the {name}")
                if name != "top":
                    self.assertEqual(self.main_window(app)["rect"], before, "moved")


class ToTray(FrameCase):
    def test_minimise_buttons_leave_only_the_tray_icon(self):
        app, _ = self.shown_main()
        for ident, name in [(MINIMISE, "最小化"), (TO_TRAY, "最小化到系统托盘区")]:
            with self.subTest(name):
                if not self.main_window(app)["visible"]:
                    self.show_main(app)
                self.assertEqual(self.title_button(app, ident)["text"], name)
                self.click_title_button(app, ident)
                self.wait_hidden_in_tray(app)
                self.assertRunning(app)
                self.assertEqual(self.read_boxes(app), [])


class CloseWays(FrameCase):
    def test_close_ways_stop_and_end(self):
        def close_button(app):
            self.click_title_button(app, CLOSE)

        def system_menu_item(app):
            self.press(self.title_point(app), 3)
            self.release(3)
            self.choose(self.wait_menu(app), CLOSE_ITEM)

        def system_button_double_click(app):
            self.click(centre(self.title_button(app, SYSMENU)["rect"]), repeat=2)

        ways = [("title-bar close button", close_button),
                ("system menu's close item", system_menu_item),
                ("double-click on the system-menu button", system_button_double_click)]
        for n, (way, close) in enumerate(ways):
            with self.subTest(way):
                app = self.start_and_confirm(sub=f"app{n}")
                self.show_main(app)
                close(app)
                box = self.wait_box(app, STOPPED)
                self.assertInformation(box, STOPPED)
                self.assertEqual(self.menus(app), [])
                self.assertFalse(self.main_window(app)["enabled"],
                                 "main window takes input while the box is open")
                if n == 0:
                    self.screenshot("frame_message_box.png")
                    # Never narrower than 216 pixels, caption bar included.
                    self.assertGreaterEqual(size(box["box"]["rect"])[0], 216)
                    self.assertGreaterEqual(box["label"]["rect"][1] - box["box"]["rect"][1],
                                            TITLE)
                self.wait_no_tor()
                self.wait_proxy(0)
                self.press_ok(box)
                self.assertEqual(self.wait_exit(app), 0)
                self.assertEqual(self.tray_icons(), [])


class SystemMenu(FrameCase):
    def test_items_follow_the_window_state(self):
        app, _ = self.shown_main()

        def roll():
            height = size(self.main_window(app)["rect"])[1]
            self.double_click_title(app)
            wait_until(lambda: size(self.main_window(app)["rect"])[1] != height, 5,
                       what="roll up or down")

        def maximise():
            self.click_title_button(app, MAXIMISE)
            wait_until(lambda: self.main_window(app)["rect"][2] - self.main_window(app)["rect"][0]
                       != WIDTH, 5, what="maximised")

        states = [
            ("normal", [], [MINIMISE_ITEM, MAXIMISE_ITEM, ROLL_ITEM, TO_TRAY_ITEM]),
            ("rolled up", [roll], [MINIMISE_ITEM, MAXIMISE_ITEM, RESTORE_ITEM, TO_TRAY_ITEM]),
            ("maximised", [roll, maximise], [MINIMISE_ITEM, RESTORE_ITEM, ROLL_ITEM, TO_TRAY_ITEM]),
            ("maximised and rolled up", [roll], [MINIMISE_ITEM, RESTORE_ITEM, TO_TRAY_ITEM]),
        ]

        def title():
            point = self.title_point(app)
            return point, point

        def system_button():
            rect = self.title_button(app, SYSMENU)["rect"]
            return centre(rect), (rect[0], rect[3])

        ways = [("right press on the title", 3, title, "at the pointer"),
                ("left press on the system-menu button", 1, system_button, "below the button")]
        for state, enter, expected in states:
            for step in enter:
                step()
            for way, button, where, place in ways:
                with self.subTest(state=state, by=way):
                    point, corner = where()
                    self.press(point, button)
                    try:
                        # Open on the press.
                        menu = self.wait_menu(app)
                    finally:
                        self.release(button)
                    try:
                        self.assertEqual([i["text"] for i in self.menu_items(menu)],
                                         expected + ["-", CLOSE_ITEM])
                        self.assertEqual(menu["rect"][:2], list(corner), f"not {place}")
                        if state == "normal" and button == 3:
                            self.screenshot("frame_system_menu.png")
                    finally:
                        # A press elsewhere would only close it: leave none open.
                        self.key("Escape")
                        self.wait_no_menu(app)
        self.assertRunning(app)


if __name__ == "__main__":
    unittest.main()
