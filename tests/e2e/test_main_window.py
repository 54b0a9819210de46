"""End-to-end tests of the main window: its layout and texts, the keyboard
focus among its buttons and what the buttons do, run under Wine. UiCase, the
real mouse, keys and screen, serves the tray and frame tests too."""

import os
import subprocess
import time
import unittest

from constants import (CLOSE, ERROR, EXIT, HEIGHT, INFO, ITEM_CLASS, MENU_CLASS, OK, PANEL_CLASS, REFUSED,
                       SC_RESTORE, SIDE, START, STOP, STOPPED, SYSMENU, TITLE, TITLE_BUTTONS, WIDTH,
                       WM_SYSCOMMAND)
from harness import wait_until
from test_spine import SpineCase


USAGE_PARAGRAPH = (
    "\u3000\u3000先运行quenvar.exe，然后打开您的浏览器即可以无限制地访问互联网的内容。由于使用了Tor内核，"
    "使用自动代理的时候系统会自动设置浏览器通过127.0.0.1:9050代理服务器上网，您的上网IP地址也会每几分钟变换"
    "一次，这是正常的，因为系统会自动查找最快的代理服务器，退出程序系统会自动将浏览器的代理设置恢复。注意：第一"
    "次运行本程序系统需要检测网络配置，可能速度会慢些，第二次启动就没有此问题。")


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def size(rect):
    return (rect[2] - rect[0], rect[3] - rect[1])


def relative(rect, origin):
    return [rect[0] - origin[0], rect[1] - origin[1], rect[2] - origin[0], rect[3] - origin[1]]


class UiCase(SpineCase):
    """Real mouse and keys through the X server, and what the screen shows."""

    # -- windows ---------------------------------------------------------------

    def show_main(self, app):
        """Shows the main window from outside, as a restore command does, and
        gives it the keyboard once it is the foreground window."""
        hwnd = self.main_window(app)["hwnd"]
        self.probe.call("post", hwnd=hwnd, msg=WM_SYSCOMMAND, wparam=SC_RESTORE)
        wait_until(lambda: self.main_window(app)["visible"], 10, what="the main window shown")
        wait_until(lambda: self.probe.call("focus")["foreground"] == hwnd, 5,
                   what="the main window in the foreground")
        self.give_keyboard(hwnd)
        return self.main_window(app)

    def controls(self, hwnd):
        return {c["id"]: c for c in self.probe.call("children", hwnd=hwnd)["children"]}

    def focused(self, hwnd):
        return [c["id"] for c in self.probe.call("children", hwnd=hwnd)["children"] if c["focus"]]

    def wait_rect(self, app, rect, what):
        wait_until(lambda: self.main_window(app)["rect"] == list(rect), 5, what=what)

    def wait_hidden_in_tray(self, app):
        def hidden():
            return not self.main_window(app)["visible"] and not self.app_window(app)["visible"]
        wait_until(hidden, 5, what="main and application windows hidden")
        self.assertEqual(len(self.tray_icons()), 1, "the tray icon went too")

    # -- real input --------------------------------------------------------------

    def click(self, point, button=1, repeat=1):
        self.s.xdotool("mousemove", *point)
        time.sleep(0.1)
        self.s.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def press(self, point, button=1):
        self.s.xdotool("mousemove", *point)
        time.sleep(0.1)
        self.s.xdotool("mousedown", button)

    def release(self, button=1):
        self.s.xdotool("mouseup", button)

    def drag(self, start, end, steps=5):
        self.press(start)
        for i in range(1, steps + 1):
            self.s.xdotool("mousemove", start[0] + (end[0] - start[0]) * i // steps,
                           start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.05)
        self.release()

    def key(self, *keys):
        for k in keys:
            self.s.xdotool("key", k)
            time.sleep(0.1)

    def x_focus(self):
        env = dict(os.environ, DISPLAY=self.s.display.name)
        out = subprocess.run(["xdotool", "getwindowfocus"], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=15)
        return int(out.stdout) if out.returncode == 0 and out.stdout.strip() else None

    def x_window(self, hwnd):
        return self.probe.call("xwindow", hwnd=hwnd)["xwindow"]

    def wait_keyboard(self, hwnd):
        """Waits until X sends the keys to the window (keys typed earlier could
        go elsewhere)."""
        xwin = self.x_window(hwnd)
        wait_until(lambda: self.x_focus() == xwin, 5, what=f"keyboard focus on window {hwnd}")

    def give_keyboard(self, hwnd):
        """What a window manager does for the window that took the foreground.
        Without one, Wine moves the X keyboard focus itself only now and then
        (never for a program whose foreground window is hidden, the tray
        menu's case; for a window just shown, when no other program holds it)."""
        self.s.xdotool("windowfocus", self.x_window(hwnd))
        self.wait_keyboard(hwnd)

    # -- screen ------------------------------------------------------------------

    def brightness(self, rects):
        """Mean brightness (0 to 1) of each rect, from one capture of the screen."""
        path = os.path.join(self.s.log_dir, "screen.rgb")
        env = dict(os.environ, DISPLAY=self.s.display.name)
        subprocess.run(["import", "-window", "root", "-depth", "8", f"rgb:{path}"], env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30, check=True)
        width = self.probe.call("metrics")["width"]
        with open(path, "rb") as f:
            data = f.read()
        means = []
        for left, top, right, bottom in rects:
            total = sum(sum(data[(y * width + left) * 3:(y * width + right) * 3])
                        for y in range(top, bottom))
            means.append(total / (255 * 3 * (right - left) * (bottom - top)))
        return means

    # -- menus -------------------------------------------------------------------

    def menus(self, app):
        return self.windows(app, MENU_CLASS, visible=True)

    def wait_menu(self, app):
        """The one open menu, once it has stopped moving (it shows, then moves)."""
        seen = []

        def settled():
            found = self.menus(app)
            seen.append(found[0]["rect"] if len(found) == 1 else None)
            return found[0] if seen[-1] and seen[-2:] == [seen[-1]] * 2 else None
        return wait_until(settled, 5, what="one open menu")

    def wait_no_menu(self, app):
        wait_until(lambda: not self.menus(app), 5, what="the menu to close")

    def menu_items(self, menu):
        items = [c for c in self.probe.call("children", hwnd=menu["hwnd"])["children"]
                 if c["class"] == ITEM_CLASS]
        return sorted(items, key=lambda c: c["id"])

    def highlighted(self, items):
        """Index of the one item drawn unlike all the others (separators aside),
        or None."""
        rows = [i for i in items if size(i["rect"])[1] > 10]
        levels = self.brightness([i["rect"] for i in rows])
        for n, level in enumerate(levels):
            others = levels[:n] + levels[n + 1:]
            if all(abs(level - v) > 0.2 for v in others) and max(others) - min(others) < 0.1:
                return rows[n]["id"]
        return None

    def wait_highlight(self, items, index):
        wait_until(lambda: self.highlighted(items) == index, 5, interval=0.1,
                   what=f"item {index} highlighted")

    def tray_point(self, dx=0, dy=0):
        icons = self.tray_icons()
        self.assertEqual(len(icons), 1, icons)
        x, y = centre(icons[0]["rect"])
        return (x + dx, y + dy)

    def hover(self, point):
        # Pressed at once after the pointer jumps onto it, Wine's tray icon now
        # and then never passes the press on (seen after a stop); a short rest
        # first, as a hand makes, avoids that.
        self.s.xdotool("mousemove", *point)
        time.sleep(0.4)

    def open_tray_menu(self, app, dx=0, dy=0):
        """A real right press (and release) on the tray icon; returns the menu."""
        point = self.tray_point(dx, dy)
        self.hover(point)
        self.press(point, 3)
        self.release(3)
        return self.wait_menu(app), point

    def choose(self, menu, caption):
        """A real left click on the item with caption."""
        item = [i for i in self.menu_items(menu) if i["text"] == caption]
        self.assertEqual(len(item), 1, f"one item {caption!r} expected")
        self.click(centre(item[0]["rect"]))


class MainWindow(UiCase):
    def test_layout_and_texts(self):
        app = self.start_and_confirm()
        main = self.show_main(app)
        self.assertTrue(self.app_window(app)["visible"], "taskbar button missing")
        self.assertEqual(main["text"], "Quenvar 1.0")
        self.assertEqual(size(main["rect"]), (WIDTH, HEIGHT))
        # No platform frame: the client area is the whole window.
        self.assertEqual(main["client"], main["rect"])
        self.assertCentred(main)
        self.screenshot("main_window.png")

        origin = main["rect"][:2]
        ctl = self.controls(main["hwnd"])
        panel = ctl[0]
        self.assertEqual(panel["class"], PANEL_CLASS)
        self.assertEqual(relative(panel["rect"], origin),
                         [SIDE, TITLE, WIDTH - SIDE, HEIGHT - SIDE])

        title = [ctl[i] for i in TITLE_BUTTONS]
        for b in title:
            with self.subTest(title_button=b["id"]):
                self.assertEqual((b["class"], b["text"], b["parent"]),
                                 ("Button", TITLE_BUTTONS[b["id"]], main["hwnd"]))
                top, bottom = relative(b["rect"], origin)[1::2]
                self.assertTrue(0 <= top and bottom <= TITLE, f"outside the title bar: {b['rect']}")
        lefts = [b["rect"][0] for b in title]
        self.assertEqual(lefts, sorted(lefts), "title buttons out of order")
        self.assertLess(centre(ctl[SYSMENU]["rect"])[0], centre(main["rect"])[0])
        self.assertLessEqual(ctl[CLOSE]["rect"][2], main["rect"][2] - SIDE)

        label = ctl[100]
        self.assertEqual((label["class"], label["parent"]), ("Static", panel["hwnd"]))
        lines = label["text"].split("\r\n")
        self.assertEqual(len(lines), 6, lines)
        self.assertEqual(lines[0], "使用说明：")
        # The program's own file is named; the rest of the paragraph is kept word for word.
        self.assertEqual(lines[1], USAGE_PARAGRAPH)
        self.assertNotIn("kelvane", label["text"])
        self.assertEqual(lines[2:], ["", " " * 18, " " * 26 + "Url:https://www.example.org/",
                                     " " * 25 + "Mail:quenvar@example.org"])

        buttons = [(START, "启动代理", 41), (STOP, "停止代理", 145), (EXIT, "退出系统", 249)]
        for ident, caption, left in buttons:
            with self.subTest(button=caption):
                b = ctl[ident]
                self.assertEqual((b["class"], b["text"], b["parent"]),
                                 ("Button", caption, panel["hwnd"]))
                self.assertEqual(relative(b["rect"], panel["rect"][:2]),
                                 [left, 198, left + 99, 198 + 20])
                self.assertTrue(b["visible"] and b["enabled"])
        # The tab order is the z-order of the panel's children.
        in_panel = [c["id"] for c in self.probe.call("children", hwnd=panel["hwnd"])["children"]
                    if c["class"] == "Button"]
        self.assertEqual(in_panel, [START, EXIT, STOP])

    def test_keyboard_focus_and_keys(self):
        app = self.start_and_confirm()
        main = self.show_main(app)["hwnd"]
        wait_until(lambda: self.focused(main) == [START], 5, what="start button focused")

        for key, expected in [("Tab", EXIT), ("Tab", STOP), ("Tab", START), ("shift+Tab", STOP),
                              ("shift+Tab", EXIT), ("shift+Tab", START)]:
            with self.subTest(key=key, to=expected):
                self.key(key)
                wait_until(lambda: self.focused(main) == [expected], 5, what=f"focus on {expected}")

        # Enter clicks the focused button at once: start while running is refused.
        self.key("Return")
        box = self.wait_box(app, REFUSED)
        self.assertEqual((box["caption"], box["button"]["text"]), (ERROR, OK))
        self.press_ok(box)
        self.wait_boxes_gone(app)

        # The box leaves the activation elsewhere: a click on the label brings it back.
        label = self.controls(main)[100]
        self.click(centre(label["rect"]))
        self.wait_keyboard(main)
        self.key("Tab", "Tab")
        wait_until(lambda: self.focused(main) == [STOP], 5, what="focus on the stop button")
        # Space clicks on its release, not on its press.
        self.s.xdotool("keydown", "space")
        time.sleep(1)
        self.assertEqual(self.boxes(app), [], "clicked on the press of space")
        self.s.xdotool("keyup", "space")
        box = self.wait_box(app, STOPPED)
        self.wait_no_tor()
        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.assertRunning(app)

    def test_buttons(self):
        app = self.start_and_confirm()
        main = self.show_main(app)
        tor = [p["pid"] for p in self.tor_processes()]
        cases = [
            # caption, id, box caption, box text, program ends
            ("启动代理", START, ERROR, REFUSED, False),
            ("停止代理", STOP, INFO, STOPPED, False),
            ("退出系统", EXIT, INFO, STOPPED, True),
        ]
        for caption, ident, box_caption, text, ends in cases:
            with self.subTest(caption):
                self.click(centre(self.controls(main["hwnd"])[ident]["rect"]))
                box = self.wait_box(app, text)
                self.assertEqual((box["caption"], box["button"]["text"]), (box_caption, OK))
                self.assertFalse(self.main_window(app)["enabled"],
                                 "main window takes input while the box is open")
                if ident == START:
                    # Refused: the running relay is left alone.
                    self.assertEqual([p["pid"] for p in self.tor_processes()], tor)
                    self.assertEqual(len(self.relay_starts(app.folder)), 1)
                    self.assertEqual(self.proxy_settings().get("ProxyEnable"), 1)
                else:
                    self.wait_no_tor()
                    self.wait_proxy(0)
                self.press_ok(box)
                if ends:
                    self.assertEqual(self.wait_exit(app), 0)
                    self.assertEqual(self.tray_icons(), [])
                else:
                    self.wait_boxes_gone(app)
                    self.assertTrue(self.main_window(app)["enabled"])
                    self.assertRunning(app)

    def test_press_released_outside_clicks_nothing(self):
        app = self.start_and_confirm()
        main = self.show_main(app)
        stop = self.controls(main["hwnd"])[STOP]["rect"]
        inside, away = centre(stop), (centre(stop)[0], stop[1] - 40)
        cases = [
            # pointer path after the press, box expected
            ("released outside", [away], False),
            ("moved back in before the release", [away, (inside[0] + 3, inside[1])], True),
        ]
        for name, path, clicks in cases:
            with self.subTest(name):
                self.press(inside)
                for point in path:
                    time.sleep(0.2)
                    self.s.xdotool("mousemove", *point)
                time.sleep(0.2)
                self.release()
                if clicks:
                    box = self.wait_box(app, STOPPED)
                    self.press_ok(box)
                    self.wait_boxes_gone(app)
                else:
                    time.sleep(1)
                    self.assertEqual(self.read_boxes(app), [])
                    self.assertEqual(len(self.tor_processes()), 1)
        self.assertRunning(app)


if __name__ == "__main__":
    unittest.main()
