"""End-to-end tests of what Windows users meet and Wine would hide: no
registry editor (it needs elevation there), the user's own proxy setting
kept on every path, and the relay client started as a program, found in its
bundle's folder, without a console window, and told in words when Windows'
loader cannot bring it up."""

import os
import shutil
import threading

import prefix
from cases import FRESH, TrustCase
from constants import CLIENT_NOT_FOUND, NOT_STARTED, RESTORED, STARTED, STOP, STOPPED
from relay_port import free_port, write_socks_play
from session import wait_until

COMPANY = {"ProxyEnable": 1, "ProxyServer": "corp-proxy.example:8080",
           "ProxyOverride": "*.corp.example;<local>"}
BY_HAND = {"ProxyEnable": 1, "ProxyServer": "new-proxy.example:3128"}
# What an earlier version left behind when it was killed while on.
OLD_RELAY = {"ProxyEnable": 1, "ProxyServer": "socks=127.0.0.1:9050"}


class ProcessWatch:
    """Notes the name of every process seen while it runs, from a second probe."""

    def __init__(self, case):
        self.probe = case.s.second_probe()
        self.seen = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            for p in self.probe.call("procs")["procs"]:
                self.seen.add(p["exe"].lower())

    def stop(self):
        self._stop.set()
        self._thread.join(10)
        return self.seen


class NoRegistryEditor(TrustCase):
    BUDGET = 120

    def test_start_and_stop_switch_without_any_registry_editor(self):
        windows = os.path.join(self.cfg.prefix, "drive_c", "windows")
        self.assertEqual([e for e in prefix.REGISTRY_EDITORS if os.path.exists(os.path.join(windows, e))], [])
        watch = ProcessWatch(self)
        app = self.start_and_confirm()
        self.assertRelayOn()
        self.answer(app, STOP, STOPPED)
        self.assertEqual(self.proxy_settings(), {"ProxyEnable": 0})
        self.close_main(app)
        self.finish(app)
        seen = watch.stop()
        self.assertNotIn("regedit.exe", seen)
        self.assertIn("quenvar.exe", seen)  # the watch saw the program's processes


class UsersSettingOnEveryPath(TrustCase):
    BUDGET = 150

    def test_company_proxy_through_start_stop_exit(self):
        self.set_user_proxy(COMPANY)
        app = self.start_and_confirm()
        self.assertRelayOn()
        self.answer(app, STOP, STOPPED)
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), COMPANY)

    def test_company_proxy_through_a_failed_start_then_exit(self):
        self.set_user_proxy(COMPANY)
        app = self.launch(with_tor=False)
        box = self.error_box(app)
        self.assertIn(CLIENT_NOT_FOUND, box["lines"])
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)  # the stop is confirmed, not reported as trouble
        self.assertEqual(self.proxy_settings(), COMPANY)

    def test_two_copies_exited_in_either_order(self):
        for first_out in (0, 1):
            with self.subTest(first_out=first_out):
                self.set_user_proxy(COMPANY)
                # Each on its own port: a client on the other's would be taken for a leftover.
                port = free_port()
                apps = [self.start_and_confirm(sub=f"copy{first_out}0"),
                        self.start_and_confirm(sub=f"copy{first_out}1", port=port)]
                self.assertEqual(self.proxy_settings()["ProxyServer"],
                                 self.s.proxy_server.replace(f":{self.s.socks_port}", f":{port}"))
                first, second = apps[first_out], apps[1 - first_out]
                self.close_main(first)
                self.finish(first)
                self.assertEqual(self.proxy_settings(), COMPANY)
                self.dismiss_client_ended(second)  # the first one's stop ended every client
                self.close_main(second)
                self.finish(second)
                self.assertEqual(self.proxy_settings(), COMPANY)

    def test_a_setting_made_by_hand_after_a_kill_survives_the_next_start_and_exit(self):
        self.set_user_proxy(COMPANY)
        first = self.start_and_confirm(sub="first")
        self.probe.call("kill", pid=first.pid)
        self.wait_exit(first)
        self.set_user_proxy(BY_HAND)
        second = self.start_and_confirm(sub="second")
        self.assertRelayOn()
        self.close_main(second)
        self.finish(second)
        self.assertEqual(self.proxy_settings(), BY_HAND)

    def test_a_relay_setting_left_over_before_the_start_is_off_after_exit(self):
        self.set_user_proxy(OLD_RELAY)
        app = self.start_and_confirm()
        self.assertRelayOn()
        self.close_main(app)
        self.finish(app)
        settings = self.proxy_settings()
        self.assertEqual(settings["ProxyEnable"], 0, settings)
        self.assertFalse(self.probe.call("reg", key=r"Software\Quenvar")["exists"])


class ClientAsProgram(TrustCase):
    BUDGET = 150

    def tool(self, name):
        return os.path.join(self.cfg.client_tools_dir, name)

    def test_client_starts_in_its_own_folder_wherever_it_is(self):
        cases = [("beside, folder named like a variable", "%TEMP%", ""),
                 ("in the bundle's tor folder", "bundle", "tor")]
        for n, (what, sub, client_sub) in enumerate(cases):
            with self.subTest(what):
                folder = self.s.prepare_folder(sub=f"{n}{sub}", with_tor=False)
                client_folder = os.path.join(folder, client_sub)
                os.makedirs(client_folder, exist_ok=True)
                shutil.copy2(self.cfg.tor_exe, os.path.join(client_folder, "tor.exe"))
                write_socks_play(client_folder, self.s.socks_port)
                app = self.s.start_app(folder)
                app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
                box = self.wait_box(app, STARTED)
                self.assertRelayOn()
                starts = self.relay_starts(client_folder)
                self.assertEqual(len(starts), 1)
                self.assertEqual(starts[0]["cwd"].rstrip("\\"), self.windows_path(client_folder).rstrip("\\"))
                self.dismiss(app, box)
                self.close_main(app)
                self.finish(app)
                self.assertEqual(self.tor_processes(), [])

    def test_a_torrc_in_a_folder_tor_cannot_read_is_said_before_the_launch(self):
        # Tor reads its command line in the ANSI code page, 1252 in this
        # prefix: a Chinese folder name would reach it as other characters.
        folder = self.s.prepare_folder(sub="代理")
        open(os.path.join(folder, "torrc"), "w").close()
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.error_box(app, timeout=20)
        self.assertEqual(box["lines"][1:4], [
            "Tor 客户端读不了这个文件夹里的文件：它的路径中有本系统的语言设置无法表示的字符。",
            self.windows_path(folder) + "\\",
            "请把本程序连同 torrc 放到路径只含英文字母和数字的文件夹中，然后再启动代理。"])
        self.assertEqual(self.tor_processes(), [])
        self.assertEqual(self.proxy_settings(), FRESH)
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)

    def test_console_client_has_no_console_window(self):
        folder = self.s.prepare_folder(with_tor=False)
        shutil.copy2(self.tool("tor_console.exe"), os.path.join(folder, "tor.exe"))
        write_socks_play(folder, self.s.socks_port)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.wait_box(app, STARTED)
        starts = wait_until(lambda: self.relay_starts(folder), 5, what="the client's record")
        self.assertEqual(starts[0]["console-window"], "0", starts)
        others = [w for w in self.windows(visible=True) if w["pid"] != app.pid
                  and w["class"] not in ("__winex11_standalone_tray", "__winex11_tray_icon")]
        self.assertEqual(others, [])
        self.dismiss(app, box)
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.tor_processes(), [])

    def test_client_without_its_dll_is_told_in_words(self):
        folder = self.s.prepare_folder(with_tor=False)
        bundle = os.path.join(folder, "tor")
        os.makedirs(bundle)
        shutil.copy2(self.tool("tor_needs_dll.exe"), os.path.join(bundle, "tor.exe"))
        write_socks_play(bundle, self.s.socks_port)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.error_box(app)
        self.assertEqual(box["lines"][:4], [
            NOT_STARTED, "Tor 客户端无法启动：找不到它需要的 DLL（状态代码 0xC0000135）：",
            self.windows_path(bundle) + "\\tor.exe",
            "请把 Tor 客户端的整个文件夹（tor.exe 连同它旁边的所有 DLL）放到本程序旁边，命名为 tor，然后再启动代理。"])
        self.assertEqual(box["lines"][-1], RESTORED)
        self.assertEqual(self.proxy_settings(), {"ProxyEnable": 0})
        self.screenshot("error_client_dll_missing.png")
        self.dismiss(app, box)
        self.start_again_once_mended(app, lambda: shutil.copy2(self.tool("tordep.dll"), bundle))
        self.close_main(app)
        self.finish(app)

