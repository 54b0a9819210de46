"""End-to-end tests of the tray icon and its menu, driven with the real
mouse and keys under Wine."""

import os
import time
import unittest

from constants import (ABOUT, ERROR, INFO, OK, REFUSED, SC_MINIMIZE, STARTED, STOPPED, TRAY_CALLBACK, WM_SYSCOMMAND,
                       WS_EX_NOACTIVATE, WS_EX_TOPMOST, WS_MINIMIZE)
from constants import TRAY_ITEMS as ITEMS
from constants import (TRAY_ABOUT as ABOUT_ITEM, TRAY_EXIT as EXIT, TRAY_SHOW as SHOW, TRAY_START as START,
                       TRAY_STOP as STOP)
from session import wait_until
from ui_case import UiCase, centre


class TrayCase(UiCase):
    def start_relay_copy(self):
        """A relay double the program did not start, for a stop to end."""
        folder = os.path.join(self.s.log_dir, "other")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "tor.exe")
        with open(self.cfg.tor_exe, "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        proc = self.s.start_wine([path], cwd=folder, log_name="other.log")
        wait_until(lambda: self.tor_processes(), 20, what="the other relay copy to run")
        return proc

    def iconic(self, window):
        return bool(window["style"] & WS_MINIMIZE)


class TrayMenu(TrayCase):
    def test_right_press_opens_menu_and_keys_drive_it(self):
        app = self.start_and_confirm()
        point = self.tray_point()
        self.hover(point)
        self.press(point, 3)
        # Open on the press, before any release.
        menu = self.wait_menu(app)
        self.release(3)
        self.assertEqual(menu["rect"][:2], list(point), "menu not at the pointer")
        self.assertEqual(menu["exstyle"] & (WS_EX_TOPMOST | WS_EX_NOACTIVATE),
                         WS_EX_TOPMOST | WS_EX_NOACTIVATE)
        items = self.menu_items(menu)
        self.assertEqual([i["text"] for i in items], ITEMS)
        self.assertEqual([i["id"] for i in items], list(range(len(ITEMS))))
        self.assertEqual([i["rect"][3] - i["rect"][1] for i in items], [20, 20, 20, 20, 4, 20])
        self.wait_highlight(items, SHOW)
        # Only the exit item carries text at its right end: "Alt+F4".
        ends = [[r[2] - 45, r[1] + 3, r[2] - 5, r[3] - 3] for r in
                (items[ABOUT_ITEM]["rect"], items[EXIT]["rect"])]
        plain, shortcut = self.brightness(ends)
        self.assertGreater(shortcut, plain + 0.05, "no shortcut text drawn on the exit item")
        self.screenshot("tray_menu.png")

        self.give_keyboard(menu["hwnd"])
        steps = [("Down", START), ("Down", STOP), ("Down", ABOUT_ITEM), ("Down", EXIT),
                 ("Down", SHOW), ("Up", EXIT), ("Up", ABOUT_ITEM), ("Up", STOP), ("Up", START),
                 ("Up", SHOW)]
        for key, expected in steps:
            with self.subTest(key=key, to=ITEMS[expected]):
                self.key(key)
                self.wait_highlight(items, expected)

        self.key("Return")
        wait_until(lambda: self.main_window(app)["visible"], 5, what="the main window shown")
        self.assertEqual(self.menus(app), [])
        self.assertTrue(self.app_window(app)["visible"], "taskbar button missing")
        self.assertEqual(self.read_boxes(app), [])

    def test_items_act(self):
        app = self.start_and_confirm()
        tor = [p["pid"] for p in self.tor_processes()]
        cases = [
            # item, box caption, box text
            (ITEMS[START], ERROR, REFUSED),
            (ITEMS[STOP], INFO, STOPPED),
            (ITEMS[STOP], INFO, STOPPED),
            (ITEMS[ABOUT_ITEM], INFO, ABOUT),
            (ITEMS[EXIT], INFO, STOPPED),
        ]
        for n, (item, caption, text) in enumerate(cases):
            with self.subTest(f"{n}: {item}"):
                if n == 2:
                    # Stopped already: the stop runs whole again and ends this one too.
                    other = self.start_relay_copy()
                menu, _ = self.open_tray_menu(app)
                self.choose(menu, item)
                box = self.wait_box(app, text)
                self.assertEqual(self.menus(app), [], "menu still open under the box")
                self.assertEqual((box["caption"], box["button"]["text"]), (caption, OK))
                if item == ITEMS[START]:
                    self.assertEqual([p["pid"] for p in self.tor_processes()], tor)
                    self.assertEqual(len(self.relay_starts(app.folder)), 1)
                if text == STOPPED:
                    self.wait_no_tor()
                    self.assertEqual(self.wait_proxy(0)["ProxyEnable"], 0)
                if n == 2:
                    self.assertEqual(other.wait(10), 0, "the other relay copy was not ended")
                self.press_ok(box)
                if item == ITEMS[EXIT]:
                    self.assertEqual(self.wait_exit(app), 0)
                    self.assertEqual(self.tray_icons(), [])
                else:
                    self.wait_boxes_gone(app)
                    self.assertRunning(app)
                    self.assertNothingVisible(app)

    def test_menu_acts_while_a_box_is_open(self):
        app = self.launch()
        self.wait_box(app, STARTED)
        menu, _ = self.open_tray_menu(app)
        items = self.menu_items(menu)
        self.wait_highlight(items, SHOW)
        self.give_keyboard(menu["hwnd"])
        self.key("Down", "Down", "Down")
        self.wait_highlight(items, ABOUT_ITEM)
        self.key("Return")
        top, under = self.wait_boxes(app, ABOUT, STARTED)
        self.assertEqual((top["text"], under["text"]), (ABOUT, STARTED), "about not on top")
        self.assertEqual(top["caption"], INFO)
        self.assertTrue(top["box"]["enabled"])
        self.assertFalse(under["box"]["enabled"], "the box underneath still takes input")
        self.assertEqual(self.menus(app), [])
        self.press_ok(top)
        self.wait_boxes(app, STARTED)
        self.press_ok(under)
        self.wait_boxes_gone(app)
        self.assertRunning(app)
        self.assertEqual(len(self.tor_processes()), 1)

    def test_menu_closes_or_stays_without_choosing(self):
        app = self.start_and_confirm()
        tray = self.probe.call("window", hwnd=self.tray_icons()[0]["tray"])["window"]["rect"]

        def escape(menu):
            self.give_keyboard(menu["hwnd"])
            self.key("Escape")

        def right_click_item(menu):
            item = self.menu_items(menu)[STOP]
            self.s.xdotool("mousemove", *centre(item["rect"]))
            self.wait_highlight(self.menu_items(menu), STOP)
            self.click(centre(item["rect"]), button=3)

        def click_other_program(menu):
            # The caption of Wine's tray window, a window of another process.
            self.click((tray[0] + 60, tray[1] + 8))

        cases = [("Escape", escape, False), ("right click on an item", right_click_item, True),
                 ("click on another program's window", click_other_program, False)]
        for name, act, stays in cases:
            with self.subTest(name):
                menu, _ = self.open_tray_menu(app)
                act(menu)
                if stays:
                    time.sleep(1)
                    self.assertEqual(len(self.menus(app)), 1, "menu closed")
                    escape(menu)
                self.wait_no_menu(app)
                time.sleep(0.5)
                self.assertEqual(self.read_boxes(app), [], "an item was chosen")
                self.assertNothingVisible(app)

        with self.subTest("second right press on the icon"):
            first, _ = self.open_tray_menu(app, 4, 4)
            self.give_keyboard(first["hwnd"])
            self.key("Down")
            self.wait_highlight(self.menu_items(first), START)
            # Up and left of the open menu, still on the icon.
            second, point = self.open_tray_menu(app, -6, -6)
            wait_until(lambda: [m["rect"][:2] for m in self.menus(app)] == [list(point)], 5,
                       what="the one menu at the new place")
            self.wait_highlight(self.menu_items(self.wait_menu(app)), SHOW)
            escape(second)
            self.wait_no_menu(app)
        self.assertRunning(app)
        self.assertEqual(len(self.tor_processes()), 1)


class TrayRestore(TrayCase):
    def test_restore_way_decides_where_a_minimise_goes(self):
        app = self.start_and_confirm()

        def double_click():
            self.hover(self.tray_point())
            self.click(self.tray_point(), repeat=2)

        def show_item():
            menu, _ = self.open_tray_menu(app)
            self.choose(menu, ITEMS[SHOW])

        cases = [
            # restored by, the application's minimise leaves it on the taskbar
            (ITEMS[SHOW], show_item, False),
            ("double-click on the icon", double_click, True),
            ("double-click on the taskbar-minimised program's icon", double_click, True),
        ]
        for n, (way, restore, on_taskbar) in enumerate(cases):
            with self.subTest(f"{n}: {way}"):
                restore()

                def restored():
                    main, appwin = self.main_window(app), self.app_window(app)
                    return main["visible"] and appwin["visible"] and not self.iconic(appwin)
                wait_until(restored, 5, what="main window and taskbar button restored")
                self.assertEqual(self.menus(app), [])

                appwin = self.app_window(app)["hwnd"]
                self.probe.call("post", hwnd=appwin, msg=WM_SYSCOMMAND, wparam=SC_MINIMIZE)
                if on_taskbar:
                    wait_until(lambda: self.iconic(self.app_window(app)), 5, what="minimised")
                    time.sleep(0.5)
                    self.assertTrue(self.app_window(app)["visible"], "taskbar button gone")
                    self.assertFalse(self.main_window(app)["visible"])
                else:
                    self.wait_hidden_in_tray(app)
                self.assertEqual(len(self.tray_icons()), 1)
        self.assertRunning(app)

    def test_taskbar_created_adds_the_icon_again(self):
        app = self.start_and_confirm()
        owner = self.window(app, self.TRAY_CLASS)["hwnd"]
        created = self.probe.call("regmsg", name="TaskbarCreated")["msg"]

        # With the icon still there: no second one.
        self.probe.call("post", hwnd=owner, msg=created)
        time.sleep(1)
        self.assertEqual(len(self.tray_icons()), 1)

        # The shell lost it: the broadcast brings it back, and it works.
        removed = self.probe.call("untray", hwnd=owner)["removed"]
        self.assertEqual(len(removed), 1, removed)
        wait_until(lambda: not self.tray_icons(), 5, what="the icon removed")
        self.probe.call("post", hwnd=owner, msg=created)
        wait_until(lambda: len(self.tray_icons()) == 1, 5, what="the icon back")
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, ITEMS[EXIT])
        self.press_ok(self.wait_box(app, STOPPED))
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.tray_icons(), [])



class TrayKeyboard(TrayCase):
    """The icon's notices as the shell sends them with NOTIFYICON_VERSION_4:
    the event in the low word of lParam, the icon's place in wParam."""
    WM_CONTEXTMENU, WM_LBUTTONUP, WM_RBUTTONDBLCLK = 0x007B, 0x0202, 0x0206
    NIN_SELECT, NIN_KEYSELECT = 0x0400, 0x0401

    def notice(self, owner, event, at=(0, 0)):
        self.probe.call("post", hwnd=owner, msg=TRAY_CALLBACK, wparam=(at[1] << 16) | at[0],
                        lparam=(1 << 16) | event)

    def test_keyboard_reaches_the_window_and_the_menu_through_the_icon(self):
        app = self.start_and_confirm()
        owner = self.window(app, self.TRAY_CLASS)["hwnd"]
        anchor = self.tray_point()

        with self.subTest("a right click's own notices leave its menu as it is"):
            menu, _ = self.open_tray_menu(app)
            self.give_keyboard(menu["hwnd"])
            self.key("Down")
            self.wait_highlight(self.menu_items(menu), START)
            # The second press of a right double click, then the notice that
            # follows the release.
            self.notice(owner, self.WM_RBUTTONDBLCLK, anchor)
            self.notice(owner, self.WM_CONTEXTMENU, anchor)
            time.sleep(1)
            self.assertEqual(len(self.menus(app)), 1)
            self.assertEqual(self.highlighted(self.menu_items(self.wait_menu(app))), START,
                             "the menu was opened again")
            self.key("Escape")
            self.wait_no_menu(app)

        with self.subTest("Shift+F10 on the icon: the menu at the icon, Escape gives the focus back"):
            tray = self.probe.call("window", hwnd=self.tray_icons()[0]["tray"])["window"]
            self.click((tray["rect"][0] + 60, tray["rect"][1] + 8))
            wait_until(lambda: self.probe.call("focus")["foreground"] == tray["hwnd"], 5,
                       what="the shell's window in front")
            self.notice(owner, self.WM_CONTEXTMENU, anchor)
            menu = self.wait_menu(app)
            self.assertEqual(menu["rect"][:2], list(anchor), "menu not at the icon")
            self.wait_highlight(self.menu_items(menu), SHOW)
            self.give_keyboard(menu["hwnd"])
            self.key("Escape")
            self.wait_no_menu(app)
            wait_until(lambda: self.probe.call("focus")["foreground"] == tray["hwnd"], 5,
                       what="the foreground given back")
            self.assertNothingVisible(app)

        with self.subTest("a left click's select notice shows nothing"):
            self.notice(owner, self.WM_LBUTTONUP, anchor)
            self.notice(owner, self.NIN_SELECT, anchor)
            time.sleep(1)
            self.assertFalse(self.main_window(app)["visible"])

        main = self.main_window(app)["hwnd"]
        for name, event in [("Enter", self.NIN_SELECT), ("Space", self.NIN_KEYSELECT)]:
            with self.subTest(f"{name} on the icon shows the window"):
                self.notice(owner, event, anchor)
                wait_until(lambda: self.main_window(app)["visible"], 5, what="the main window shown")
                self.assertTrue(self.app_window(app)["visible"], "taskbar button missing")
                # A minimise as a system command (Win+Down) goes to the tray
                # like the title button's: no iconic window left behind.
                self.probe.call("post", hwnd=main, msg=WM_SYSCOMMAND, wparam=SC_MINIMIZE)
                self.wait_hidden_in_tray(app)
                self.assertFalse(self.iconic(self.main_window(app)), "minimised natively")
                self.assertFalse(self.app_window(app)["visible"], "taskbar button left")
        self.assertEqual(len(self.tray_icons()), 1)
        self.assertRunning(app)


class TrayPicture(TrayCase):
    def test_icon_shows_the_program_picture(self):
        # The icon's frames decode: the tray shows the blue disc with its
        # white onion, not an empty or one-colour square.
        self.start_and_confirm()
        colours, red, green, blue = self.region_stats(self.tray_icons()[0]["rect"])
        self.assertGreaterEqual(colours, 12, "hardly any colours: no picture in the tray")
        self.assertGreater(blue, red + 0.15, f"not the blue disc: mean red {red:.2f}, blue {blue:.2f}")

    def test_every_size_the_shell_asks_for_has_its_own_frame(self):
        # Small icons at 100/125/150/200 % and large ones likewise: the frame
        # Windows picks for each size is drawn at that size, never scaled.
        exe = self.windows_path(os.path.join(self.s.prepare_folder(), "quenvar.exe"))
        for px in (16, 20, 24, 32, 40, 48, 64):
            with self.subTest(size=px):
                frame = self.probe.call("iconframe", path=exe, size=px)
                self.assertEqual((frame["width"], frame["frames"]), (px, 7))


class TrayAtLogOn(TrayCase):
    def test_icon_added_once_the_shell_takes_it(self):
        # A notification area that is not ready refuses the first adds.
        tray = self.probe.call("refusingtray", refuse=3)
        self.assertTrue(tray["in_front"], "shell32 would not reach the stand-in")
        app = self.launch()
        self.wait_box(app, STARTED)
        wait_until(lambda: self.probe.call("refusingtray")["refused"] == 3, 10, what="three adds refused")
        wait_until(lambda: len(self.tray_icons()) == 1, 15, what="the icon added at a later try")
        box = self.wait_box(app, STARTED)
        self.press_ok(box)
        self.wait_boxes_gone(app)
        # The icon is the program's, and works.
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, ITEMS[EXIT])
        self.press_ok(self.wait_box(app, STOPPED))
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.tray_icons(), [])

if __name__ == "__main__":
    unittest.main()
