"""End-to-end tests of the main window: its layout and texts, the keyboard
focus among its buttons and what the buttons do, run under Wine."""

import time
import unittest

from constants import (CLOSE, ERROR, EXIT, HEIGHT, INFO, OK, PANEL_CLASS, REFUSED, SIDE, START, STOP, STOPPED,
                       SYSMENU, TITLE, TITLE_BUTTONS, WIDTH)
from session import wait_until
from ui_case import UiCase, centre, relative, size

USAGE_PARAGRAPH = (
    "\u3000\u3000先运行quenvar.exe，然后打开您的浏览器即可以无限制地访问互联网的内容。由于使用了Tor内核，"
    "使用自动代理的时候系统会自动设置浏览器通过127.0.0.1:9050代理服务器上网，您的上网IP地址也会每几分钟变换"
    "一次，这是正常的，因为系统会自动查找最快的代理服务器，退出程序系统会自动将浏览器的代理设置恢复。注意：第一"
    "次运行本程序系统需要检测网络配置，可能速度会慢些，第二次启动就没有此问题。")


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
