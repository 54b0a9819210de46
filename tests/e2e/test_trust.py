"""End-to-end tests of what the user must be able to trust: a box that says the
proxy is on or off is true when it shows, a failure is said plainly and never
as success, the user's own proxy setting always comes back, and nothing is run
or imported from a place the user did not choose."""

import os
import shutil
import time
import unittest

from cases import EVIL, FRESH, TrustCase, reg_script
from constants import (BROWSER_UNCHANGED, CLIENT_NOT_FOUND, ENDSESSION_LOGOFF, LOOKED_IN, NOT_STARTED, RESTORED,
                       START, STARTED, STOP, STOPPED)
from relay_port import write_socks_play
from session import wait_until


class BrokenHelpers(TrustCase):
    BUDGET = 150

    def check_refused_start(self, n, break_folder, says):
        folder = self.s.prepare_folder(sub=f"app{n}")
        original = os.path.join(self.s.log_dir, f"original{n}")
        os.makedirs(original)
        for name in ("tor.exe", "in.reg"):
            shutil.copy2(os.path.join(folder, name), original)
        break_folder(folder)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")

        box = self.error_box(app)
        self.assertEqual(box["lines"][0], NOT_STARTED)
        for line in says(self.windows_path(folder) + "\\"):
            self.assertIn(line, box["lines"])
        self.assertEqual(box["lines"][-1], BROWSER_UNCHANGED)
        self.assertUntouched(folder)
        # Nothing but the box: no window of another program (a file manager) came up.
        others = [w for w in self.windows(visible=True) if w["pid"] != app.pid
                  and w["class"] not in ("__winex11_standalone_tray", "__winex11_tray_icon")]
        self.assertEqual(others, [])
        self.dismiss(app, box)

        def mend():
            for name in ("tor.exe", "in.reg"):
                target = os.path.join(folder, name)
                if os.path.isdir(target):
                    os.rmdir(target)
                shutil.copy2(os.path.join(original, name), target)
        self.start_again_once_mended(app, mend)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)

    def test_relay_client_missing_or_unusable(self):
        def drop(folder):
            os.remove(os.path.join(folder, "tor.exe"))

        def folder_named_tor(folder):
            drop(folder)
            os.makedirs(os.path.join(folder, "tor.exe"))

        def text_file(folder):
            self.write(os.path.join(folder, "tor.exe"), "this is not a program\r\n")

        def empty_file(folder):
            self.write(os.path.join(folder, "tor.exe"), b"")

        def not_found(where):
            return [CLIENT_NOT_FOUND, LOOKED_IN, where,
                    "以及系统搜索路径（PATH）中的各个文件夹。",
                    "请把 tor.exe 放到本程序所在的文件夹，然后再启动代理。"]

        def did_not_run(where):
            return [where + "tor.exe", "请确认这是一个完整、可以运行的 tor.exe，然后再启动代理。"]

        cases = [("missing", drop, not_found), ("a folder", folder_named_tor, not_found),
                 ("a text file", text_file, did_not_run), ("empty", empty_file, did_not_run)]
        for n, (what, break_folder, says) in enumerate(cases):
            with self.subTest(tor_exe=what):
                self.check_refused_start(n, break_folder, says)

    def test_in_reg_missing_or_no_script(self):
        def drop(folder):
            os.remove(os.path.join(folder, "in.reg"))

        def empty(folder):
            self.write(os.path.join(folder, "in.reg"), b"")

        def garbage(folder):
            self.write(os.path.join(folder, "in.reg"), "ProxyEnable=1\r\nwhatever\r\n")

        def not_found(where):
            return ["找不到注册表脚本 in.reg。", LOOKED_IN, where,
                    "请把随本程序发布的 in.reg 放回本程序所在的文件夹，然后再启动代理。"]

        def no_script(where):
            return ["in.reg 不是注册表脚本（它应以“Windows Registry Editor Version 5.00”开头）：",
                    where + "in.reg"]

        cases = [("missing", drop, not_found), ("empty", empty, no_script),
                 ("garbage", garbage, no_script)]
        for n, (what, break_folder, says) in enumerate(cases):
            with self.subTest(in_reg=what):
                self.check_refused_start(n, break_folder, says)


class ClientEndsAtOnce(TrustCase):
    def test_client_that_exits_at_once_is_reported_and_undone(self):
        folder = self.s.prepare_folder()
        self.write(os.path.join(folder, "exit-code.txt"), "3")
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.error_box(app)
        self.assertEqual(box["lines"][:3], [NOT_STARTED,
                                            f"Tor 客户端还没有在 127.0.0.1:{self.s.socks_port} 上应答就退出了（退出代码 3）：",
                                            self.windows_path(folder) + "\\tor.exe"])
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertEqual(len(self.relay_starts(folder)), 1)
        self.assertEqual(self.proxy_settings(), FRESH)
        self.screenshot("error_client_ended.png")
        self.dismiss(app, box)
        self.start_again_once_mended(app, lambda: os.remove(os.path.join(folder, "exit-code.txt")))
        self.close_main(app)
        self.finish(app)


class HelperPlaces(TrustCase):
    BUDGET = 90

    def test_nothing_is_taken_from_the_current_directory(self):
        # The program's folder lacks all three; the current directory has hostile ones.
        folder = self.s.prepare_folder(with_tor=False, drop=("in.reg", "out.reg"))
        cwd = os.path.join(self.s.log_dir, "cwd")
        os.makedirs(cwd)
        shutil.copy2(self.cfg.tor_exe, os.path.join(cwd, "tor.exe"))
        self.write(os.path.join(cwd, "in.reg"), reg_script({"ProxyEnable": 1, "ProxyServer": EVIL}))
        self.write(os.path.join(cwd, "out.reg"), reg_script({"ProxyEnable": 1, "ProxyServer": EVIL}))
        app = self.s.start_app(folder, cwd=cwd)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")

        box = self.error_box(app)
        self.assertIn(CLIENT_NOT_FOUND, box["lines"])
        self.assertUntouched(cwd)
        self.dismiss(app, box)

        # The stop has nothing of the relay's to undo: it confirms, and the
        # hostile out.reg stays unread.
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)

    def test_client_on_the_search_path(self):
        tools = os.path.join(self.s.log_dir, "tools")
        os.makedirs(tools)
        shutil.copy2(self.cfg.tor_exe, os.path.join(tools, "tor.exe"))
        write_socks_play(tools, self.s.socks_port)
        app = self.launch(with_tor=False, extra_env={"WINEPATH": self.windows_path(tools)})
        box = self.wait_box(app, STARTED)
        self.assertRelayOn()
        self.assertEqual([s["show"] for s in self.relay_starts(tools)], ["0"])
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.tor_processes(), [])

    def test_program_named_tor_exe_neither_starts_nor_ends_itself(self):
        app = self.launch(exe="tor.exe", with_tor=False)
        box = self.error_box(app)
        self.assertIn(CLIENT_NOT_FOUND, box["lines"])
        time.sleep(1)
        self.assertEqual([p["pid"] for p in self.tor_processes()], [app.pid])
        self.dismiss(app, box)
        self.close_main(app)
        box = self.wait_box(app, STOPPED)  # the sweep spared it
        self.press_ok(box)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.proxy_settings(), FRESH)


class UserSettings(TrustCase):
    BUDGET = 120

    def test_the_users_own_setting_comes_back_exactly(self):
        cases = [
            ("company proxy", {"ProxyEnable": 1, "ProxyServer": "corp-proxy.example:8080",
                               "ProxyOverride": "*.corp.example;<local>"}),
            ("proxy kept but off", {"ProxyEnable": 0, "ProxyServer": "home-proxy.example:3128"}),
            ("proxy script", {"ProxyEnable": 0,
                              "AutoConfigURL": "http://wpad.corp.example/proxy.pac"}),
            ("nothing at all", {}),
        ]
        for n, (what, user) in enumerate(cases):
            with self.subTest(what):
                self.set_user_proxy(user)
                app = self.launch(sub=f"app{n}")
                box = self.wait_box(app, STARTED)
                self.assertRelayOn()
                self.dismiss(app, box)
                self.close_main(app)
                box = self.wait_box(app, STOPPED)
                self.assertEqual(self.proxy_settings(), user)  # true when it shows
                self.press_ok(box)
                self.assertEqual(self.wait_exit(app), 0)
                self.assertFalse(self.probe.call("reg", key=self.SAVED_KEY)["exists"])

    def test_killed_then_started_again_still_restores_the_original(self):
        user = {"ProxyEnable": 1, "ProxyServer": "corp-proxy.example:8080",
                "ProxyOverride": "*.corp.example;<local>"}
        self.set_user_proxy(user)
        first = self.start_and_confirm(sub="first")
        self.probe.call("kill", pid=first.pid)
        self.wait_exit(first)
        self.assertRelayOn()

        # The first copy's client still holds the port: taken for a leftover,
        # it is ended, and only the second's own client runs.
        second = self.start_and_confirm(sub="second")
        self.assertRelayOn()
        self.assertEqual(len(self.tor_processes()), 1)
        self.assertEqual(len(self.relay_starts(second.folder)), 1)
        self.close_main(second)
        self.finish(second)
        self.assertEqual(self.proxy_settings(), user)
        self.assertEqual(self.tor_processes(), [])


class Ordering(TrustCase):
    BUDGET = 90
    BULK_KEY = r"Software\QuenvarBulk"

    def test_exit_during_a_slow_start_leaves_the_proxy_off(self):
        self.addCleanup(lambda: self.probe.call("regdelkey", key=self.BULK_KEY))
        app = self.start_and_confirm()
        self.answer(app, STOP, STOPPED)
        # An in.reg that takes the import seconds.
        bulk = {f"v{i}": "x" * 40 for i in range(50000)}
        script = reg_script({"ProxyEnable": 1, "ProxyServer": self.s.proxy_server}) + "\r\n" + \
            reg_script(bulk, key="HKEY_CURRENT_USER\\" + self.BULK_KEY).split("\r\n", 2)[2]
        self.write(os.path.join(app.folder, "in.reg"), script)

        self.click(app, START)
        wait_until(lambda: any(p["exe"].lower() == "reg.exe" for p in self.processes()), 10,
                   interval=0.02, what="the import to begin")
        self.close_main(app)
        # The exit waits for the import, then stops; the start says nothing.
        seen = set()

        def stop_box():
            boxes = self.read_boxes(app)
            seen.update(b["text"] for b in boxes)
            return boxes if [b["text"] for b in boxes] == [STOPPED] else None
        box = wait_until(stop_box, 40, interval=0.1, what="the stop confirmation")[0]
        self.assertEqual(self.proxy_settings(), FRESH)
        self.assertEqual(self.tor_processes(), [])
        self.press_ok(box)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(seen, {STOPPED})
        self.assertEqual(self.proxy_settings(), FRESH)
        self.assertFalse(any(p["exe"].lower() == "reg.exe" for p in self.processes()))


class SessionEnd(TrustCase):
    def test_session_end_notice_without_a_query_still_stops(self):
        app = self.start_and_confirm()
        self.assertRelayOn()
        asker = self.s.second_probe()
        asker.call("endsession", pid=app.pid, phase="end", wparam=1, lparam=ENDSESSION_LOGOFF)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.tor_processes(), [])
        self.assertEqual(self.proxy_settings(), FRESH)
        asker.close()


if __name__ == "__main__":
    unittest.main()
