"""End-to-end tests of the user's setting and the relay's identity when the
world is hostile: another program answering on the relay's port, in.reg
naming a relay that cannot be checked, two copies changing the settings at
once, runs killed in the middle of a switch, and kept copies planted or
damaged. Whatever happens, no box says more than the program checked and the
user's own setting comes back."""

import glob
import os
import socket
import threading
import unittest

from cases import FRESH, TrustCase, reg_script
from constants import (CONNECTIONS_UNREADABLE, NOT_STARTED, RELAY_NOT_CHECKED, RELAY_UNUSABLE, STARTED, STOP,
                       STOP_AGAIN, STOPPED)
from relay_port import free_port, read_script, write_script, write_socks_play
from session import wait_until

COMPANY = {"ProxyEnable": 1, "ProxyServer": "corp-proxy.example:8080", "ProxyOverride": "*.corp.example;<local>"}
INET = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
BULK_KEY = r"Software\QuenvarBulk"
KEPT_KEY = r"Software\Quenvar\SavedProxySettings"


class SocksGreeter:
    """Another program's SOCKS5 server (an `ssh -D`, say) on a port: it
    accepts every greeting, and it is not the relay client."""

    def __init__(self, port):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(2)
                try:
                    if conn.recv(3)[:1] == b"\x05":
                        conn.sendall(b"\x05\x00")
                        conn.recv(64)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


class SurvivalCase(TrustCase):
    BUDGET = 120

    def greeter(self, port):
        g = SocksGreeter(port)
        self.addCleanup(g.close)
        return g

    def bulk_script(self, values, bulk_first=False, count=50000):
        """A registry script that takes the registry tool seconds to import:
        the values, and many others in a key of their own."""
        self.addCleanup(lambda: self.probe.call("regdelkey", key=BULK_KEY))
        bulk = reg_script({f"v{i}": "x" * 40 for i in range(count)}, key="HKEY_CURRENT_USER\\" + BULK_KEY)
        own = reg_script(values)
        if bulk_first:
            return bulk + "\r\n" + own.split("\r\n", 2)[2]
        return own + "\r\n" + bulk.split("\r\n", 2)[2]

    def importing(self):
        return any(p["exe"].lower() == "reg.exe" for p in self.processes())

    def wait_import_begun(self):
        wait_until(self.importing, 15, interval=0.02, what="an import to begin")

    def wait_mid_import(self, values):
        """Waits until values, which the script sets before its bulk, have
        landed while the tool still imports the rest: a kill then cuts the
        import itself short. (A kill at the very start of Wine's reg.exe can
        leave it asleep for good under qemu: it never brings up its console.)"""
        def mid_import():
            settings = self.proxy_settings()
            return self.importing() and all(settings.get(k) == v for k, v in values.items())
        wait_until(mid_import, 15, interval=0.02, what="the script's own values to land mid-import")

    def wait_import_done(self):
        wait_until(lambda: not self.importing(), 60, interval=0.1, what="the import to end")

    def kill(self, app):
        self.probe.call("kill", pid=app.pid)
        self.wait_exit(app)

    def exit_and_expect(self, app, settings):
        self.close_main(app)
        box = self.wait_box(app, STOPPED, timeout=40)
        self.assertEqual(self.proxy_settings(), settings)  # true when it shows
        self.press_ok(box)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.proxy_settings(), settings)
        self.assertFalse(self.probe.call("reg", key=r"Software\Quenvar")["exists"])


class ForeignListeners(SurvivalCase):
    def test_another_programs_socks_server_is_never_taken_for_the_relay(self):
        self.set_user_proxy(COMPANY)
        self.greeter(self.s.socks_port)
        # An unrelated client runs too, on a port of its own.
        other, other_exe = self.copy_relay("unrelated")
        write_socks_play(other, free_port())
        self.s.start_wine([other_exe], cwd=other, log_name="unrelated.log")
        wait_until(lambda: self.tor_processes(), 20, what="the unrelated client")
        # Ours needs a second before it tries the port, then gives up on it.
        app = self.launch(socks={"open_after_ms": 1000})
        box = self.error_box(app, timeout=30)
        self.assertEqual(box["lines"][:2], [NOT_STARTED, f"端口 127.0.0.1:{self.s.socks_port} 已被另一个程序占用，"
                                                         "Tor 客户端无法使用它："])
        self.assertEqual(self.relay_starts(app.folder), [])
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.dismiss(app, box)
        self.exit_and_expect(app, COMPANY)

    def test_a_late_relay_named_past_the_first_kilobytes_is_still_checked(self):
        self.set_user_proxy(COMPANY)
        self.greeter(self.s.socks_port)
        folder = self.s.prepare_folder()
        script = self.bulk_script({"ProxyEnable": 1, "ProxyServer": self.s.proxy_server}, bulk_first=True,
                                  count=1000)
        self.write(os.path.join(folder, "in.reg"), script)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.error_box(app, timeout=30)
        self.assertIn(f"端口 127.0.0.1:{self.s.socks_port} 已被另一个程序占用，Tor 客户端无法使用它：", box["lines"])
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.dismiss(app, box)
        self.exit_and_expect(app, COMPANY)

    def test_a_client_that_hands_over_to_a_child_and_exits_takes_the_child_with_it(self):
        app = self.launch(socks={"spawn_child": 1, "exit_code": 3})
        box = self.error_box(app, timeout=30)
        self.assertEqual(box["lines"][0], NOT_STARTED)
        self.assertIn(f"Tor 客户端还没有在 127.0.0.1:{self.s.socks_port} 上应答就退出了（退出代码 3）：", box["lines"])
        self.assertEqual(len(self.relay_starts(app.folder)), 2, "the child ran")
        self.wait_no_tor()
        self.assertEqual(self.proxy_settings(), FRESH)
        self.dismiss(app, box)
        self.exit_and_expect(app, FRESH)


class ScriptRelay(SurvivalCase):
    def test_a_relay_without_a_usable_port_is_refused_before_anything(self):
        cases = [("port 0", "socks=socks5://127.0.0.1:0"), ("port 65536", "socks=socks5://127.0.0.1:65536"),
                 ("no port", "socks=socks5://127.0.0.1")]
        for n, (what, server) in enumerate(cases):
            with self.subTest(what):
                folder = self.s.prepare_folder(sub=f"app{n}")
                path = os.path.join(folder, "in.reg")
                text, utf16 = read_script(path)
                write_script(path, text.replace(self.s.proxy_server, server), utf16)
                app = self.s.start_app(folder)
                app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
                box = self.error_box(app)
                self.assertEqual(box["lines"][:3], [NOT_STARTED, RELAY_UNUSABLE,
                                                    self.windows_path(folder) + "\\in.reg"])
                self.assertUntouched(folder)
                self.dismiss(app, box)
                self.exit_and_expect(app, FRESH)

    def test_a_relay_on_another_machine_is_switched_to_but_not_called_on(self):
        folder = self.s.prepare_folder()
        path = os.path.join(folder, "in.reg")
        text, utf16 = read_script(path)
        remote = "socks=socks5://192.0.2.1:9050"  # TEST-NET-1: nothing answers, nothing leaves
        write_script(path, text.replace(self.s.proxy_server, remote), utf16)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.wait_box(app, f"浏览器的代理已经指向 192.0.2.1:9050。\r{RELAY_NOT_CHECKED}", timeout=20)
        settings = self.proxy_settings()
        self.assertEqual((settings["ProxyEnable"], settings["ProxyServer"]), (1, remote))
        self.dismiss(app, box)
        self.exit_and_expect(app, FRESH)

    def test_a_relay_named_localhost_is_on_where_tor_listens_at_its_address(self):
        # Tor names the address it listens at, 127.0.0.1, never the name.
        folder = self.s.prepare_folder()
        path = os.path.join(folder, "in.reg")
        text, utf16 = read_script(path)
        named = self.s.proxy_server.replace("127.0.0.1", "localhost")
        write_script(path, text.replace(self.s.proxy_server, named), utf16)
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.wait_box(app, STARTED, timeout=30)
        settings = self.proxy_settings()
        self.assertEqual((settings["ProxyEnable"], settings["ProxyServer"]), (1, named))
        self.dismiss(app, box)
        self.exit_and_expect(app, FRESH)


class TwoCopies(SurvivalCase):
    def test_a_stop_in_one_during_the_others_import_keeps_the_users_setting(self):
        self.set_user_proxy(COMPANY)
        first = self.start_and_confirm(sub="first")
        port = free_port()
        folder = self.s.prepare_folder(sub="second", port=port)
        server = self.s.proxy_server.replace(f":{self.s.socks_port}", f":{port}")
        self.write(os.path.join(folder, "in.reg"), self.bulk_script({"ProxyEnable": 1, "ProxyServer": server}))
        second = self.s.start_app(folder)
        second.pid = wait_until(lambda: self._pid_of(second), 20, what="the second copy")
        self.wait_import_begun()
        self.close_main(first)
        self.finish(first)
        # The second's client went with the first one's stop: its start fails
        # and is undone, whichever of the two got the settings first.
        box = self.error_box(second, timeout=60)
        self.assertEqual(box["lines"][0], NOT_STARTED)
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.dismiss(second, box)
        self.exit_and_expect(second, COMPANY)


    def test_a_second_copy_from_the_same_folder_leaves_the_firsts_client_alone(self):
        self.set_user_proxy(COMPANY)
        folder = self.s.prepare_folder()
        self.write(os.path.join(folder, "in.reg"),
                   self.bulk_script({"ProxyEnable": 1, "ProxyServer": self.s.proxy_server}))
        first = self.s.start_app(folder)
        first.pid = wait_until(lambda: self._pid_of(first), 20, what="the first copy")
        self.wait_import_begun()
        second = self.s.start_app(folder)
        second.pid = wait_until(lambda: self._pid_of(second), 20, what="the second copy")
        # The port is the first copy's client's: the second changes nothing.
        box = self.error_box(second, timeout=60)
        self.assertEqual(box["lines"][:2], [NOT_STARTED, f"端口 127.0.0.1:{self.s.socks_port} 已被另一个程序占用，"
                                                        "Tor 客户端无法使用它："])
        self.dismiss(second, box)
        self.dismiss(first, self.wait_box(first, STARTED, timeout=60))
        self.assertRelayOn()
        self.assertEqual(len(self.tor_processes()), 1)
        self.close_main(second)
        self.finish(second)  # its stop ends every client and puts the user's setting back
        self.dismiss_client_ended(first)
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.close_main(first)
        self.finish(first)
        self.assertEqual(self.proxy_settings(), COMPANY)

    def test_two_copies_on_two_relays_started_together_one_has_the_browser_the_other_says_so(self):
        ports = [self.s.socks_port, free_port()]
        apps = [self.s.start_app(self.s.prepare_folder(sub=f"copy{n}", port=port)) for n, port in enumerate(ports)]
        for app in apps:
            app.pid = wait_until(lambda: self._pid_of(app), 20, what="both copies")
        boxes = [wait_until(lambda: self.read_boxes(app), 40, what="the copy's box")[0] for app in apps]
        texts = [box["text"] for box in boxes]
        self.assertEqual(sum(text == STARTED for text in texts), 1, texts)
        on = texts.index(STARTED)
        off = 1 - on
        self.assertTrue(boxes[off]["text"].split("\r")[1].startswith(
            f"启动期间浏览器的代理设置被改掉了，不再指向 Tor 代理 127.0.0.1:{ports[off]}"), texts)
        self.assertEqual(self.proxy_settings()["ProxyServer"],
                         self.s.proxy_server.replace(f":{self.s.socks_port}", f":{ports[on]}"))
        for app, box in zip(apps, boxes):
            self.dismiss(app, box)
        for app, port in zip(apps, ports):
            with open(os.path.join(app.folder, "args.txt"), encoding="utf-8") as f:
                self.assertIn(f"\\control-port-{port}.txt", f.read())
        self.assertEqual(len(self.tor_processes()), 1)
        for app in (apps[on], apps[off]):
            self.close_main(app)
            self.finish(app)
        self.assertEqual(self.proxy_settings(), FRESH)
        # Each launch's control files went with it.
        folders = glob.glob(os.path.join(self.cfg.prefix, "drive_c", "users", "*", "AppData", "Local", "Quenvar"))
        self.assertEqual([name for folder in folders for name in os.listdir(folder)
                          if any(name.endswith(f"-{port}") or name.endswith(f"-{port}.txt") for port in ports)], [])


class CrashAndRestart(SurvivalCase):
    def test_killed_during_the_in_reg_import_then_started_and_exited(self):
        self.set_user_proxy(COMPANY)
        folder = self.s.prepare_folder(sub="first")
        self.write(os.path.join(folder, "in.reg"),
                   self.bulk_script({"ProxyEnable": 1, "ProxyServer": self.s.proxy_server}))
        first = self.s.start_app(folder)
        first.pid = wait_until(lambda: self._pid_of(first), 20, what="the first run")
        self.wait_mid_import({"ProxyEnable": 1, "ProxyServer": self.s.proxy_server})
        self.kill(first)
        self.wait_import_done()
        self.assertRelayOn()

        second = self.start_and_confirm(sub="second")
        self.assertRelayOn()
        self.exit_and_expect(second, COMPANY)

    def test_killed_during_the_out_reg_import_then_started_and_exited(self):
        self.set_user_proxy(COMPANY)
        first = self.start_and_confirm(sub="first")
        self.write(os.path.join(first.folder, "out.reg"), self.bulk_script({"ProxyEnable": 0}))
        self.click(first, STOP)
        self.wait_mid_import({"ProxyEnable": 0})
        self.kill(first)
        self.wait_import_done()

        second = self.start_and_confirm(sub="second")
        self.assertRelayOn()
        self.exit_and_expect(second, COMPANY)


class PlantedCopies(SurvivalCase):
    def test_a_copy_without_its_record_never_overwrites_the_users_setting(self):
        self.set_user_proxy(COMPANY)
        # Left by a start cut short, or by an older version: no record of the relay's setting.
        self.probe.call("regset", key=KEPT_KEY, value="ProxyEnable", dword=0)
        self.probe.call("regset", key=KEPT_KEY, value="SavedCopyComplete", dword=1)
        app = self.launch(with_tor=False)
        self.dismiss(app, self.error_box(app))
        self.exit_and_expect(app, COMPANY)

    def test_an_unreadable_connections_copy_still_lets_the_plain_values_come_back(self):
        self.set_user_proxy(COMPANY)
        app = self.start_and_confirm()
        self.probe.call("regset", key=KEPT_KEY, value="Connections", sz="not a copy of the connections")
        self.click(app, STOP)
        box = self.error_box(app, timeout=30)
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.assertIn(CONNECTIONS_UNREADABLE, box["lines"])
        self.assertNotIn(STOP_AGAIN, box["lines"])
        self.dismiss(app, box)
        self.exit_and_expect(app, COMPANY)


if __name__ == "__main__":
    unittest.main()
