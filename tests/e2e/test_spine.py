"""End-to-end tests of the program's core: start, stop, close, log-off and
its message boxes, run under Wine."""

import os
import time
import unittest

from cases import SpineCase
from constants import ENDSESSION_LOGOFF, SC_CLOSE, STARTED, STOPPED, WM_CLOSE, WM_SYSCOMMAND
from session import wait_until


class StartUp(SpineCase):
    def test_plain_start(self):
        app = self.s.start_app(self.s.prepare_folder(), "quenvar.exe")
        # Sample fast from the very start: box first, then the tray, so a box
        # seen before its icon cannot pass unnoticed.
        samples = []

        def sample():
            wins = self.probe.call("windows", exe="quenvar.exe")["windows"]
            icons = self.tray_icons()
            samples.append((wins, icons))
            return any(w["class"] == self.BOX_CLASS and w["visible"] for w in wins)
        wait_until(sample, 20, interval=0.005, what="start confirmation")
        for wins, icons in samples:
            shown = {w["class"] for w in wins if w["visible"]}
            self.assertNotIn(self.MAIN_CLASS, shown, "main window shown at start")
            if self.BOX_CLASS in shown:
                self.assertEqual(len(icons), 1, "start confirmation came before the tray icon")
        app.pid = samples[-1][0][0]["pid"]

        box = self.wait_box(app, STARTED)
        self.assertInformation(box, STARTED)
        self.assertCentred(box["box"])
        self.assertTrue(box["button"]["focus"], "OK button should hold the focus")
        self.screenshot("start_confirmation.png")

        appwin = self.app_window(app)
        self.assertEqual(appwin["text"], "quenvar")
        self.assertTrue(appwin["visible"], "taskbar button missing while the box is open")
        self.assertEqual(box["box"]["owner"], appwin["hwnd"])
        self.assertEqual(self.main_window(app)["text"], "Quenvar 1.0")
        tray_windows = self.windows(app, self.TRAY_CLASS)
        self.assertEqual([w["visible"] for w in tray_windows], [False])

        self.assertEqual(len(self.tor_processes()), 1, self.processes())
        starts = wait_until(lambda: self.relay_starts(app.folder), 5, what="relay launch record")
        self.assertEqual([s["show"] for s in starts], ["0"], "relay client not launched hidden once")
        settings = self.wait_proxy(1)
        self.assertEqual(settings["ProxyServer"], self.s.proxy_server)
        self.assertTrue(settings["ProxyOverride"].startswith("127.*;10.*;172.16.*;"),
                        settings["ProxyOverride"])
        self.assertTrue(settings["ProxyOverride"].endswith(";192.168.*;169.254.*"),
                        settings["ProxyOverride"])

        self.press_ok(box)
        self.wait_boxes_gone(app)
        time.sleep(0.5)  # let a stray show or hide after the box take effect
        self.assertNothingVisible(app)
        self.assertRunning(app)
        self.assertEqual(len(self.tray_icons()), 1)
        self.assertEqual(len(self.tor_processes()), 1)


class Close(SpineCase):
    def test_close_requests_stop_and_end_the_program(self):
        ways = [
            ("WM_CLOSE to the main window", self.MAIN_CLASS, WM_CLOSE, 0),
            ("WM_CLOSE to the application window", self.APP_CLASS, WM_CLOSE, 0),
            ("SC_CLOSE to the application window", self.APP_CLASS, WM_SYSCOMMAND, SC_CLOSE),
        ]
        for n, (way, cls, msg, wparam) in enumerate(ways):
            with self.subTest(way):
                app = self.start_and_confirm(sub=f"app{n}")
                self.assertEqual(len(self.tor_processes()), 1)
                self.probe.call("post", hwnd=self.window(app, cls)["hwnd"], msg=msg,
                                wparam=wparam)
                box = self.wait_box(app, STOPPED)
                self.assertInformation(box, STOPPED)
                self.assertCentred(box["box"])
                self.assertTrue(self.app_window(app)["visible"])
                # The sweep and the import come before the box.
                self.wait_no_tor()
                self.wait_proxy(0)
                self.assertRunning(app)
                self.press_ok(box)
                self.assertEqual(self.wait_exit(app), 0)
                self.assertEqual(self.tray_icons(), [])
                self.assertEqual(self.tor_processes(), [])

    def test_stop_ends_every_tor_exe_and_spares_other_names(self):
        # Copies of the relay double under other paths and names, not started
        # by the program.
        doomed = [("elsewhere", "tor.exe"), ("caps", "TOR.EXE"), ("mixed", "Tor.Exe")]
        spared = [("near", "tor2.exe"), ("backup", "tor.exe.bak"), ("bare", "tor")]
        procs = {}
        for sub, name in doomed + spared:
            folder = os.path.join(self.s.log_dir, "others", sub)
            os.makedirs(folder)
            path = os.path.join(folder, name)
            with open(self.cfg.tor_exe, "rb") as src, open(path, "wb") as dst:
                dst.write(src.read())
            procs[name] = self.s.start_wine([path], cwd=folder, log_name=f"{sub}.log")
        names = [name.lower() for _, name in doomed + spared]
        wait_until(lambda: sorted(p["exe"].lower() for p in self.processes()
                                  if p["exe"].lower() in names) == sorted(names),
                   20, what="the other relay copies to run")

        app = self.start_and_confirm()
        self.close_main(app)
        self.finish(app)

        self.assertEqual(self.tor_processes(), [])
        left = sorted(p["exe"].lower() for p in self.processes())
        for _, name in spared:
            self.assertIn(name.lower(), left)
            self.assertIsNone(procs[name].poll(), f"{name} was ended")
        for _, name in doomed:
            self.assertEqual(procs[name].wait(10), 0, f"exit code of the ended {name}")


class LogOff(SpineCase):
    def test_logoff_stops_once_and_ends(self):
        app = self.start_and_confirm()
        wineboot = self.s.start_wine(["wineboot", "-e"], log_name="wineboot.log")
        box = self.wait_box(app, STOPPED)
        self.assertInformation(box, STOPPED)
        self.wait_no_tor()
        time.sleep(1.5)
        self.assertIsNone(wineboot.poll(), "log-off went on before the box was dismissed")
        self.assertRunning(app)
        self.press_ok(box)

        # Until the end no second stop box may appear.
        seen = []

        def ended():
            seen.extend(b["text"] for b in self.read_boxes(app))
            return app.proc.poll() is not None
        wait_until(ended, 30, interval=0.05, what="the program to end")
        self.assertEqual(seen, [])
        self.assertEqual(app.proc.returncode, 0)
        self.assertEqual(wineboot.wait(30), 0)

    def test_cancelled_logoff_keeps_it_running(self):
        app = self.start_and_confirm()
        asker, t, answer = self.ask_logoff(app)
        box = self.wait_box(app, STOPPED)
        time.sleep(1)
        self.assertTrue(t.is_alive(), f"query answered before the box was dismissed: {answer}")
        self.press_ok(box)
        t.join(30)
        self.assertFalse(t.is_alive(), "no answer to the log-off query")
        self.assertNotIn("error", answer)
        answers = answer["reply"]["answers"]
        self.assertIn(self.MAIN_CLASS, [a["class"] for a in answers])
        for a in answers:
            self.assertTrue(a["answered"] and a["result"] != 0, f"log-off refused: {a}")

        asker.call("endsession", pid=app.pid, phase="end", wparam=0, lparam=ENDSESSION_LOGOFF)
        time.sleep(1.5)
        self.assertRunning(app)
        self.assertEqual(len(self.tray_icons()), 1)
        self.assertNothingVisible(app)
        # The stop that the query ran stays done.
        self.wait_no_tor()
        self.wait_proxy(0)
        asker.close()
        # A later close stops again and ends as usual.
        self.close_main(app)
        self.finish(app)


class Boxes(SpineCase):
    def test_stacked_boxes_inner_dismissed_first(self):
        app = self.launch()
        self.wait_box(app, STARTED)
        self.close_main(app)
        top, under = self.wait_boxes(app, STARTED, STOPPED)
        self.assertEqual((top["text"], under["text"]), (STOPPED, STARTED), "stop box not on top")
        self.assertTrue(top["box"]["enabled"])
        self.assertFalse(under["box"]["enabled"], "the box underneath still takes input")
        self.assertCentred(top["box"])
        self.wait_no_tor()

        self.press_ok(top)
        self.wait_boxes(app, STARTED)
        self.assertRunning(app)
        self.press_ok(under)
        self.wait_boxes_gone(app)
        time.sleep(1)
        # The close came before the program was fully up: it stopped, but stays.
        self.assertRunning(app)
        self.assertNothingVisible(app)
        self.assertEqual(len(self.tray_icons()), 1)
        self.assertEqual(self.tor_processes(), [])
        self.wait_proxy(0)

        self.close_main(app)
        self.finish(app)

    def test_close_of_application_window_ignored_during_start(self):
        app = self.launch()
        box = self.wait_box(app, STARTED)
        self.wait_proxy(1)
        appwin = self.app_window(app)["hwnd"]
        self.probe.call("post", hwnd=appwin, msg=WM_CLOSE)
        self.probe.call("post", hwnd=appwin, msg=WM_SYSCOMMAND, wparam=SC_CLOSE)
        time.sleep(1.5)
        self.assertEqual([b["text"] for b in self.read_boxes(app)], [STARTED])
        self.assertEqual(len(self.tor_processes()), 1)
        self.press_ok(box)
        self.wait_boxes_gone(app)
        time.sleep(1)
        self.assertRunning(app)
        self.assertEqual(self.proxy_settings().get("ProxyEnable"), 1)
        self.close_main(app)
        self.finish(app)

    def test_real_keys_and_click_dismiss_a_box(self):
        # Real input through the X server: the pointer rests on the box (the
        # keyboard follows it without a window manager), then the key or click.
        ways = [("Return", None), ("Escape", None), ("space", None), (None, "click")]
        for n, (key, click) in enumerate(ways):
            with self.subTest(key or click):
                app = self.launch(sub=f"app{n}")
                box = self.wait_box(app, STARTED)
                self.assertTrue(box["button"]["focus"])
                if key:
                    left, top, right, _ = box["box"]["client"]
                    self.s.xdotool("mousemove", (left + right) // 2, top + 5)
                    time.sleep(0.2)
                    self.s.xdotool("key", key)
                else:
                    left, top, right, bottom = box["button"]["rect"]
                    self.s.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2)
                    time.sleep(0.2)
                    self.s.xdotool("click", 1)
                wait_until(lambda: not self.boxes(app), 10, what=f"box to close by {key or click}")
                self.assertRunning(app)
                self.close_main(app)
                self.finish(app)


class Title(SpineCase):
    def test_application_window_title_follows_the_file_name(self):
        cases = [("MY.TOOL.EXE", "My"), ("QUENVAR.EXE", "Quenvar"), ("qUeNvAr.exe", "quenvar")]
        for n, (exe, title) in enumerate(cases):
            with self.subTest(exe):
                app = self.launch(exe=exe, sub=f"app{n}")
                self.wait_box(app, STARTED)
                self.assertEqual(self.app_window(app)["text"], title)
                self.probe.call("kill", pid=app.pid, code=0)
                self.wait_exit(app)


if __name__ == "__main__":
    unittest.main()
