"""End-to-end tests of the keyboard focus around the title bar, the menus'
widths and access keys, windows shown while a message box is open, and a
start request for a maximised window, with the real mouse and keys under Wine."""

import contextlib
import os
import time
import unittest

from cases import SkinDamage
from constants import (ABOUT, CLOSE_ITEM, HEIGHT, MAXIMISE, MINIMISE, REFUSED, ROLL, ROLLED, SC_MAXIMIZE,
                       START, STARTED, STOP, STOPPED, SYSMENU, TITLE, TO_TRAY, WIDTH,
                       WM_SYSCOMMAND, WS_MAXIMIZE)
from constants import TRAY_ABOUT as ABOUT_ITEM, TRAY_ITEMS as ITEMS, TRAY_SHOW as SHOW
from session import App, wait_until
from ui_case import FrameCase, centre, size
# Room an item keeps beside its texts: the glyph's at the left and between the
# caption and its shortcut; at the right, the stored skin's text inset, or the
# plain look's margin.
GLYPH_ROOM, SHORTCUT_GAP = 24, 24
SKIN_RIGHT_INSET, PLAIN_RIGHT_MARGIN = 14, 12
# The menus' fonts: the stored skin's, and the plain look's.
SKIN_MENU_FONT, PLAIN_MENU_FONT = ("Arial", 14), ("宋体", 14)


def flip_middle(data, at, n):
    """Damages the stored skin so that the program falls back to the plain look."""
    for i in range(at + n // 2, at + n // 2 + 64):
        data[i] ^= 0xFF


class KeyboardCase(FrameCase):
    BUDGET = 150

    def double_click_icon(self):
        self.hover(self.tray_point())
        self.click(self.tray_point(), repeat=2)

    def system_menu(self, app):
        """Opens the system menu with a right press on the title; returns it."""
        self.press(self.title_point(app), 3)
        self.release(3)
        return self.wait_menu(app)

    def wait_box_texts(self, app, texts):
        """Waits until exactly these boxes are open, topmost first."""
        seen = []

        def match():
            seen.append([b["text"] for b in self.read_boxes(app)])
            return seen[-1] == texts
        try:
            wait_until(match, 5, what="the boxes")
        except AssertionError:
            self.fail(f"boxes {texts!r} expected, last seen {seen[-1]!r}")

    def end_app(self, app):
        """Ends a copy of the program whatever state a case left it in: every
        box answered, then the main window closed and its stop confirmed."""
        closed = False
        deadline = time.monotonic() + 20
        while app.proc.poll() is None and time.monotonic() < deadline:
            with contextlib.suppress(Exception):
                for box in self.read_boxes(app):
                    self.press_ok(box)
                if not closed:
                    self.close_main(app)
                    closed = True
            time.sleep(0.5)

    def system_menu_from_button(self, app):
        """Opens the system menu with a left press on its button; returns it."""
        # The pointer rests on the button first: a press right after a jump
        # is now and then lost under Wine.
        point = centre(self.title_button(app, SYSMENU)["rect"])
        self.hover(point)
        self.press(point)
        self.release()
        return self.wait_menu(app)

    def answer_box(self, app, text):
        box = self.wait_box(app, text)
        self.press_ok(box)
        self.wait_boxes_gone(app)


class TitleButtonsLeaveTheFocus(KeyboardCase):
    def test_click_on_each_title_button_keeps_the_client_focus(self):
        app, main = self.shown_main()
        hwnd = main["hwnd"]
        wait_until(lambda: self.focused(hwnd) == [START], 5, what="start button focused")
        self.key("Tab", "Tab")
        wait_until(lambda: self.focused(hwnd) == [STOP], 5, what="stop button focused")
        away = centre(self.controls(hwnd)[100]["rect"])  # the usage text
        self.s.xdotool("mousemove", *away)
        time.sleep(0.5)
        idle = {ident: self.brightness([self.title_button(app, ident)["rect"]])[0]
                for ident in (ROLL, MAXIMISE, TO_TRAY, MINIMISE)}

        def click_again(ident):
            return lambda: self.click_title_button(app, ident)

        cases = [
            # title button, what brings the window back as it was
            ("roll up", ROLL, click_again(ROLL)),
            ("maximise", MAXIMISE, click_again(MAXIMISE)),
            ("minimise to the tray", TO_TRAY, self.double_click_icon),
            ("minimise", MINIMISE, self.double_click_icon),
        ]
        for name, ident, back in cases:
            with self.subTest(name):
                self.click_title_button(app, ident)
                time.sleep(0.5)
                back()
                self.wait_rect(app, main["rect"], "the window back as it was")
                wait_until(lambda: self.main_window(app)["visible"], 5, what="shown")
                self.s.xdotool("mousemove", *away)
                wait_until(lambda: self.focused(hwnd) == [STOP], 5,
                           what="the focus back on the stop button")
                # The highlight follows the pointer alone: away from it, the
                # button looks as it did before the click.
                wait_until(lambda: abs(self.brightness([self.title_button(app, ident)["rect"]])[0]
                                       - idle[ident]) < 0.02, 3, interval=0.2,
                           what="the title button's normal look")
                for key in ("Return", "space"):
                    self.give_keyboard(hwnd)
                    self.key(key)
                    self.answer_box(app, STOPPED)
                    self.assertEqual(self.main_window(app)["rect"], main["rect"],
                                     f"{key} ran the title-bar command again")
                    self.assertTrue(self.main_window(app)["visible"])
                    wait_until(lambda: self.focused(hwnd) == [STOP], 5, what="focus kept")
                if ident == ROLL:
                    self.screenshot("focus_after_roll_up.png")
        self.assertRunning(app)


class MenusDrawnWhole(KeyboardCase, SkinDamage):
    # The plain look comes from a damaged copy of the program.

    def open_each_menu(self, app):
        """The system menu and the tray menu, each while it is open."""
        menu = self.system_menu(app)
        yield "system", menu
        self.key("Escape")
        self.wait_no_menu(app)
        menu, _ = self.open_tray_menu(app)
        yield "tray", menu
        self.give_keyboard(menu["hwnd"])
        self.key("Escape")
        self.wait_no_menu(app)

    def needed(self, font, text):
        face, height = font
        return self.probe.call("extent", face=face, height=height, text=text)["width"]

    def test_items_are_wide_enough_for_caption_and_shortcut(self):
        looks = [("skinned", None, SKIN_MENU_FONT, SKIN_RIGHT_INSET),
                 ("plain", flip_middle, PLAIN_MENU_FONT, PLAIN_RIGHT_MARGIN)]
        for n, (look, damage, font, right) in enumerate(looks):
            folder = self.s.prepare_folder(sub=f"app{n}")
            if damage:
                self.damaged_copy(folder, damage)
            app = self.s.start_app(folder)
            app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
            self.answer_box(app, STARTED)
            self.show_main(app)
            for which, menu in self.open_each_menu(app):
                with self.subTest(look=look, menu=which):
                    self.screenshot(f"menu_{which}_{look}.png")
                    for item in self.menu_items(menu):
                        caption = item["text"]
                        if caption == "-":
                            continue
                        shortcut = "Alt+F4" if caption in (CLOSE_ITEM, ITEMS[-1]) else ""
                        need = GLYPH_ROOM + self.needed(font, caption.replace("&", "")) + right
                        if shortcut:
                            need += SHORTCUT_GAP + self.needed(font, shortcut)
                        self.assertGreaterEqual(size(item["rect"])[0], need,
                                                f"{caption!r} cut in {which} menu ({look})")
            self.close_main(app)
            self.finish(app)


class AccessKeys(KeyboardCase):
    def test_underlined_letters_choose_their_items(self):
        app, main = self.shown_main()
        normal = main["rect"]
        work = self.probe.call("metrics")["work"]
        rolled = [normal[0], normal[1], normal[2], normal[1] + ROLLED]

        def hidden_in_tray():
            self.wait_hidden_in_tray(app)
            self.double_click_icon()
            wait_until(lambda: self.main_window(app)["visible"], 5, what="shown again")

        cases = [
            # key, the window afterwards
            ("l", lambda: self.wait_rect(app, rolled, "rolled up")),
            ("r", lambda: self.wait_rect(app, normal, "rolled down")),
            ("X", lambda: self.wait_rect(app, work, "maximised")),
            ("r", lambda: self.wait_rect(app, normal, "restored")),
            ("t", hidden_in_tray),
            ("n", hidden_in_tray),
        ]
        for key, check in cases:
            with self.subTest(key=key):
                menu = self.system_menu_from_button(app)
                self.give_keyboard(menu["hwnd"])
                self.key(key)
                self.wait_no_menu(app)
                check()
                # The menu held the keyboard: X now gives it back to the window,
                # as a window manager does.
                self.give_keyboard(main["hwnd"])
        menu = self.system_menu(app)
        self.give_keyboard(menu["hwnd"])
        self.key("q")  # no item has it: the menu stays
        time.sleep(0.5)
        self.assertEqual(len(self.menus(app)), 1)
        self.key("c")
        self.finish(app)


class ShownDuringABox(KeyboardCase):
    def test_window_shown_while_a_box_is_open_stays_behind_it_disabled(self):
        def show_item(app):
            menu, _ = self.open_tray_menu(app)
            self.choose(menu, ITEMS[SHOW])

        def about_box(app, texts):
            menu, _ = self.open_tray_menu(app)
            self.choose(menu, ITEMS[ABOUT_ITEM])
            self.wait_boxes(app, *texts)

        cases = [
            # way of showing, boxes open (topmost first)
            ("显示窗口 over the about box", show_item, [ABOUT]),
            ("double-click on the icon over the about box", lambda app: self.double_click_icon(),
             [ABOUT]),
            ("显示窗口 over two stacked boxes", show_item, [ABOUT, STARTED]),
        ]
        for n, (way, show, texts) in enumerate(cases):
            with self.subTest(way):
                if len(texts) == 2:
                    app = self.launch(sub=f"app{n}")
                    self.wait_box(app, STARTED)
                else:
                    app = self.start_and_confirm(sub=f"app{n}")
                # The next case needs the tray to itself.
                try:
                    about_box(app, texts)
                    show(app)
                    wait_until(lambda: self.main_window(app)["visible"], 5,
                               what="the main window shown")
                    time.sleep(0.5)
                    if n == 0:
                        self.screenshot("shown_during_a_box.png")
                    main = self.main_window(app)
                    self.assertFalse(main["enabled"], "the main window takes input")
                    order = [w["hwnd"] for w in self.windows(app, visible=True)]
                    boxes = self.wait_boxes(app, *texts)
                    self.assertLess(order.index(boxes[0]["box"]["hwnd"]),
                                    order.index(main["hwnd"]), "the main window covers the box")
                    self.assertEqual(self.probe.call("focus")["foreground"],
                                     boxes[0]["box"]["hwnd"])
                    # A real click on its start button does nothing.
                    self.click(centre(self.controls(main["hwnd"])[START]["rect"]))
                    time.sleep(1)
                    self.assertEqual([b["text"] for b in self.read_boxes(app)], texts)
                    for box in boxes:
                        self.assertFalse(self.main_window(app)["enabled"], "enabled too early")
                        self.press_ok(box)
                        wait_until(lambda: box["box"]["hwnd"] not in
                                   [b["box"]["hwnd"] for b in self.read_boxes(app)], 5,
                                   what="the box dismissed")
                    wait_until(lambda: self.main_window(app)["enabled"], 5, what="enabled again")
                    self.click(centre(self.controls(main["hwnd"])[START]["rect"]))
                    self.answer_box(app, REFUSED)
                    self.close_main(app)
                    self.finish(app)
                finally:
                    self.end_app(app)


class StackedBoxesKeepTheKeys(KeyboardCase):
    def test_box_uncovered_gives_ok_the_focus_and_space_presses_it(self):
        app = self.launch()
        self.wait_box(app, STARTED)
        self.close_main(app)
        top, under = self.wait_boxes(app, STARTED, STOPPED)
        self.press_ok(top)
        under = self.wait_boxes(app, STARTED)[0]
        box = under["box"]["hwnd"]
        wait_until(lambda: self.probe.call("focus").get("active") == box, 5, what="the box underneath active")
        wait_until(lambda: self.focused(box) == [1], 5, what="OK focused again")
        self.give_keyboard(box)
        self.key("space")
        self.wait_boxes_gone(app)
        self.assertRunning(app)
        self.close_main(app)
        self.finish(app)


class TrayAfterStackedBoxes(KeyboardCase):
    def test_first_right_press_after_stacked_boxes_opens_the_menu(self):
        app = self.launch()
        self.wait_box(app, STARTED)
        for round_ in range(2):
            with self.subTest(round=round_):
                if round_:
                    # The same again over the start refusal.
                    self.click(centre(self.controls(self.main_window(app)["hwnd"])[START]["rect"]))
                menu, _ = self.open_tray_menu(app)
                self.give_keyboard(menu["hwnd"])
                self.key("Down", "Down", "Down", "Return")
                first = REFUSED if round_ else STARTED
                top, under = self.wait_boxes(app, ABOUT, first)
                self.assertEqual(top["text"], ABOUT)
                for box, left in [(top, [first]), (under, [])]:
                    self.click(centre(box["button"]["rect"]))
                    self.wait_box_texts(app, left)
                # A hand turns back to the icon after a second or so.
                time.sleep(1.2)
                point = self.tray_point()
                self.hover(point)
                self.press(point, 3)
                try:
                    wait_until(lambda: len(self.menus(app)) == 1, 2, interval=0.1,
                               what="the menu opened by the first right press")
                finally:
                    self.release(3)
                menu = self.wait_menu(app)
                self.give_keyboard(menu["hwnd"])
                if round_:
                    self.key("Escape")
                    self.wait_no_menu(app)
                else:
                    # Shows the window, so that its start button can be clicked.
                    self.key("Return")
                    wait_until(lambda: self.main_window(app)["visible"], 5, what="shown")
        self.assertRunning(app)


class ScaledWithTheDpi(KeyboardCase):
    BUDGET = 300
    DESKTOP = r"Control Panel\Desktop"

    def test_boxes_and_menus_grow_with_the_system_dpi(self):
        # The system's DPI as Wine reads it for each new process; the shared
        # prefix gets its 96 back whatever happens.
        self.addCleanup(self.probe.call, "regset", key=self.DESKTOP, value="LogPixels", dword=96)

        def scaled(px, dpi):
            return px if dpi <= 96 else (px * dpi + 48) // 96

        for dpi in (96, 120, 144, 192):
            with self.subTest(dpi=dpi):
                self.probe.call("regset", key=self.DESKTOP, value="LogPixels", dword=dpi)
                app = self.launch(sub=f"app{dpi}")
                box = self.wait_box(app, STARTED)
                self.assertEqual(size(box["button"]["rect"]), (scaled(75, dpi), scaled(23, dpi)), "OK button")
                icon = [c for c in box["children"] if c["id"] == 101][0]
                self.assertEqual(size(icon["rect"]), (scaled(32, dpi),) * 2, "icon")
                # The text's line height follows the font: 14 px cells at 96 dpi.
                lines = box["text"].count("\r") + 1
                self.assertGreaterEqual(size(box["label"]["rect"])[1], lines * scaled(14, dpi) - lines)
                self.assertLessEqual(size(box["label"]["rect"])[1], lines * (scaled(14, dpi) + 2))
                time.sleep(0.5)
                self.screenshot(f"dpi_{dpi}_box.png")
                self.press_ok(box)
                self.wait_boxes_gone(app)

                menu, _ = self.open_tray_menu(app)
                items = self.menu_items(menu)
                self.assertEqual([size(i["rect"])[1] for i in items],
                                 [scaled(20, dpi)] * 4 + [scaled(4, dpi), scaled(20, dpi)])
                self.assertGreaterEqual(size(menu["rect"])[0], scaled(100, dpi))
                time.sleep(0.3)
                self.screenshot(f"dpi_{dpi}_menu.png")
                self.choose(menu, ITEMS[-1])
                self.press_ok(self.wait_box(app, STOPPED))
                self.assertEqual(self.wait_exit(app), 0)


class MaximisedStart(KeyboardCase):
    def start_maximised(self):
        """The program started as a shortcut set to run maximised starts it."""
        folder = self.s.prepare_folder()
        exe = os.path.join(folder, "quenvar.exe")
        proc = self.s.start_wine(["start", "/max", "/d", self.windows_path(folder),
                                  self.windows_path(exe)])
        app = App(proc, folder, "quenvar.exe")
        self.s.apps.append(app)
        app.pid = wait_until(lambda: (self.processes("quenvar.exe") or [{}])[0].get("pid"), 20,
                             what="the program")
        return app

    def test_start_maximised_request_takes_effect_at_a_first_show_from_the_icon(self):
        app = self.start_maximised()
        self.press_ok(self.wait_box(app, STARTED))
        self.wait_boxes_gone(app)
        self.double_click_icon()
        work = self.probe.call("metrics")["work"]
        self.wait_rect(app, work, "maximised at the first show")
        self.assertFalse(self.main_window(app)["style"] & WS_MAXIMIZE, "the platform's maximised mark set")
        self.assertEqual(self.title_button(app, MAXIMISE)["text"], "恢复")
        # Only the first show: restored, a later show keeps the normal size.
        self.click_title_button(app, MAXIMISE)
        wait_until(lambda: size(self.main_window(app)["rect"]) == (WIDTH, HEIGHT), 5, what="restored")
        self.click_title_button(app, TO_TRAY)
        self.wait_hidden_in_tray(app)
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, ITEMS[SHOW])
        wait_until(lambda: self.main_window(app)["visible"], 5, what="shown again")
        time.sleep(0.5)
        self.assertEqual(size(self.main_window(app)["rect"]), (WIDTH, HEIGHT))
        self.close_main(app)
        self.finish(app)

    def test_start_maximised_request_gives_a_whole_skinned_maximised_window(self):
        app = self.start_maximised()
        box = self.wait_box(app, STARTED)
        metrics = self.probe.call("metrics")

        def box_rect():
            return self.probe.call("window", hwnd=box["box"]["hwnd"])["window"]["rect"]
        # Wine reports the box's final rectangle a moment after it shows.
        wait_until(lambda: box_rect()[2] > box_rect()[0], 5, what="the box laid out")
        self.assertCentred({"rect": box_rect()})
        self.assertLess(size(box_rect())[0], metrics["width"] // 2, "the box maximised")
        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.assertFalse(self.main_window(app)["visible"], "shown at start")

        menu, _ = self.open_tray_menu(app)
        self.choose(menu, ITEMS[SHOW])
        work = self.probe.call("metrics")["work"]
        self.wait_rect(app, work, "maximised to the work area")
        time.sleep(0.5)
        self.screenshot("maximised_start.png")

        def check_maximised_look():
            main = self.main_window(app)
            self.assertFalse(main["style"] & WS_MAXIMIZE, "the platform's maximised mark set")
            self.assertEqual(self.title_button(app, MAXIMISE)["text"], "恢复")
            self.assertEqual(main["text"], "Quenvar 1.0")
            left, top, right, bottom = main["rect"]
            title = [left + 60, top + 4, right - 160, top + TITLE - 4]
            corner = [right - 60, bottom - 60, right - 10, bottom - 10]
            colours, *_ = self.region_stats(title)
            self.assertGreater(colours, 2, "no title text")
            colours, r, g, b = self.region_stats(corner)
            self.assertGreater(r + g + b, 0.1, "the bottom-right corner is not painted")
            self.assertEqual(self.controls(main["hwnd"])[0]["rect"],
                             [left + 7, top + TITLE, right - 7, bottom - 7], "client panel")

        check_maximised_look()
        # Restored, the window is its normal size at the centre and can be dragged.
        self.click_title_button(app, MAXIMISE)
        wait_until(lambda: size(self.main_window(app)["rect"]) == (WIDTH, HEIGHT), 5,
                   what="restored")
        restored = self.main_window(app)["rect"]
        self.assertCentred(self.main_window(app))
        start = self.title_point(app)
        self.drag(start, (start[0] - 50, start[1] + 30))
        self.wait_rect(app, [restored[0] - 50, restored[1] + 30, restored[2] - 50,
                             restored[3] + 30], "dragged")
        # Maximised again, by the button and by a platform request.
        for name, maximise in [
                ("button", lambda: self.click_title_button(app, MAXIMISE)),
                ("platform request", lambda: self.probe.call(
                    "post", hwnd=self.main_window(app)["hwnd"], msg=WM_SYSCOMMAND,
                    wparam=SC_MAXIMIZE))]:
            with self.subTest(name):
                maximise()
                self.wait_rect(app, work, "maximised again")
                time.sleep(0.5)
                check_maximised_look()
                self.click_title_button(app, MAXIMISE)
                wait_until(lambda: size(self.main_window(app)["rect"]) == (WIDTH, HEIGHT), 5,
                           what="restored")
        self.close_main(app)
        self.finish(app)


if __name__ == "__main__":
    unittest.main()
