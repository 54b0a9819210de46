"""The test-case bases that drive the real mouse, keys and screen through the X
server (UiCase), and the skinned frame's title bar (FrameCase)."""

import os
import subprocess
import time

from cases import SpineCase
from constants import ITEM_CLASS, MENU_CLASS, SC_RESTORE, TITLE, WM_SYSCOMMAND
from session import wait_until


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

    def tips_shown(self):
        """The texts of the tooltips on screen: the tray icon's tip once the pointer rests on it."""
        return [w["text"] for w in self.windows(cls="tooltips_class32", visible=True)]

    def tip_now(self):
        """The tray icon's tip as it shows when the pointer comes to rest on
        the icon afresh (a tip left standing goes after a few seconds)."""
        x, y = self.tray_point()
        self.s.xdotool("mousemove", x, y - 120)
        time.sleep(0.2)
        self.hover((x, y))
        return wait_until(self.tips_shown, 5, interval=0.1, what="the tray icon's tip")[-1]

    def open_tray_menu(self, app, dx=0, dy=0):
        """A real right press (and release) on the tray icon; returns the menu.
        Here the menu is only the way to an item: Wine's tray icon still drops
        a press now and then after the rest (rarely; also while a box is open),
        so a second press follows one that opened nothing, or a menu that did
        not stay. The tests of the press itself press on their own."""
        point = self.tray_point(dx, dy)
        for attempt in range(2):
            self.hover(point)
            self.press(point, 3)
            self.release(3)
            try:
                wait_until(lambda: self.menus(app), 3, interval=0.1, what="a menu")
                return self.wait_menu(app), point
            except AssertionError:
                if attempt:
                    raise

    def choose(self, menu, caption):
        """A real left click on the item with caption."""
        item = [i for i in self.menu_items(menu) if i["text"] == caption]
        self.assertEqual(len(item), 1, f"one item {caption!r} expected")
        self.click(centre(item[0]["rect"]))


class FrameCase(UiCase):
    def title_point(self, app):
        """Middle of the title bar, where the caption is drawn."""
        left, top, right, _ = self.main_window(app)["rect"]
        return ((left + right) // 2, top + TITLE // 2)

    def title_button(self, app, ident):
        return self.controls(self.main_window(app)["hwnd"])[ident]

    def double_click_title(self, app):
        self.click(self.title_point(app), repeat=2)

    def click_title_button(self, app, ident):
        self.click(centre(self.title_button(app, ident)["rect"]))

    def shown_main(self):
        app = self.start_and_confirm()
        return app, self.show_main(app)
