"""End-to-end tests of the relay's port: "开启" shows only once the client
answers the SOCKS5 greeting there, a port held by another program or by a
client left over is told apart before the launch, the client's end is
noticed while the relay is on, and the program never ends with the relay on."""

import os
import socket
import time
import unittest

from constants import (ABOUT, BROWSER_UNCHANGED, ENDSESSION_LOGOFF, ERROR, NOT_STARTED, RESTORED, START, STARTED,
                       STOP, STOPPED, TRAY_ABOUT, TRAY_ITEMS, TRAY_START)
from relay_port import write_socks_play
from session import wait_until
from ui_case import UiCase

FRESH = {"ProxyEnable": 0}
COMPANY = {"ProxyEnable": 1, "ProxyServer": "corp-proxy.example:8080", "ProxyOverride": "*.corp.example;<local>"}
ELSEWHERE_KEY = r"Software\QuenvarElsewhere"


class PortCase(UiCase):
    BUDGET = 90

    def relay(self):
        return f"127.0.0.1:{self.s.socks_port}"

    def press_start(self, app):
        """The start button, hidden with its window or not: the same handler as the tray's item."""
        main = self.main_window(app)["hwnd"]
        button = [c for c in self.probe.call("children", hwnd=main)["children"] if c["id"] == START][0]
        self.probe.call("click", hwnd=button["hwnd"])

    def exit_and_check_off(self, app):
        self.close_main(app)
        self.finish(app)
        self.assertEqual(self.tor_processes(), [])


class LatePort(PortCase):
    def test_the_start_box_waits_for_the_port_and_the_tray_answers_meanwhile(self):
        app = self.launch(socks={"open_after_ms": 6000})
        launched = time.monotonic()
        # The client runs and the switch is in, yet no "开启" while the port is shut.
        wait_until(lambda: self.tor_processes(), 10, what="the client")
        self.wait_proxy(1)
        self.assertEqual(self.read_boxes(app), [])

        # The tray works meanwhile: its tip says what the program waits for,
        # and its menu brings the about box.
        self.hover(self.tray_point())
        time.sleep(1)
        self.screenshot("tray_tip_waiting.png")
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, TRAY_ITEMS[TRAY_ABOUT])
        about = self.wait_box(app, ABOUT)
        self.assertFalse(os.path.exists(os.path.join(app.folder, "accepted.txt")), "the port opened too soon")
        self.press_ok(about)

        box = self.wait_box(app, STARTED, timeout=20)
        self.assertGreaterEqual(time.monotonic() - launched, 6.0)
        self.assertTrue(os.path.exists(os.path.join(app.folder, "accepted.txt")), "the port was never asked")
        self.assertRelayOn()
        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.exit_and_check_off(app)
        self.assertEqual(self.proxy_settings(), FRESH)


class PortNeverAnswers(PortCase):
    def check_undone(self, app, says):
        box = self.error_box(app, timeout=40)
        self.assertEqual(box["lines"][0], NOT_STARTED)
        self.assertIn(says, box["lines"])
        self.assertIn(self.windows_path(app.folder) + "\\tor.exe", box["lines"])
        self.assertEqual(box["lines"][-1], RESTORED)
        # True when it shows: no client, the user's setting back.
        self.assertEqual(self.tor_processes(), [])
        self.assertEqual(self.proxy_settings(), FRESH)
        return box

    def test_a_port_that_never_opens_is_given_up_after_the_bound(self):
        app = self.launch(socks={"never_open": 1})
        launched = time.monotonic()
        box = self.check_undone(app, f"Tor 客户端在 20 秒内没有在 {self.relay()} 上应答：")
        self.assertGreaterEqual(time.monotonic() - launched, 19.0)
        self.screenshot("error_port_never_opened.png")
        self.dismiss(app, box)
        self.exit_and_check_off(app)

    def test_a_client_that_exits_before_answering_is_reported_with_its_code(self):
        app = self.launch(socks={"never_open": 1, "exit_after_ms": 2000, "exit_code": 7})
        box = self.check_undone(app, f"Tor 客户端还没有在 {self.relay()} 上应答就退出了（退出代码 7）：")
        self.screenshot("error_client_exited.png")
        self.dismiss(app, box)
        # Mended, the start goes through: the flag stayed 0.
        write_socks_play(app.folder, self.s.socks_port)
        self.press_start(app)
        box = self.wait_box(app, STARTED)
        self.assertRelayOn()
        self.dismiss(app, box)
        self.exit_and_check_off(app)


class PortHeld(PortCase):
    def test_a_port_held_by_another_program_stops_the_start_before_anything(self):
        holder = socket.socket()
        self.addCleanup(holder.close)
        holder.bind(("127.0.0.1", self.s.socks_port))
        holder.listen(8)
        app = self.launch()
        box = self.error_box(app)
        self.assertEqual(box["lines"], [
            NOT_STARTED, f"端口 {self.relay()} 已被另一个程序占用，Tor 客户端无法使用它：",
            "请关闭占用这个端口的程序（或在 in.reg 和 Tor 的配置中改用另一个端口），然后再启动代理。",
            BROWSER_UNCHANGED])
        self.assertEqual(self.relay_starts(app.folder), [])
        self.assertEqual(self.tor_processes(), [])
        self.assertEqual(self.proxy_settings(), FRESH)
        self.screenshot("error_port_held.png")
        self.dismiss(app, box)

        holder.close()
        self.press_start(app)
        self.dismiss(app, self.wait_box(app, STARTED))
        self.exit_and_check_off(app)


class SwitchedMeansOnTheRelay(PortCase):
    def test_an_in_reg_that_cannot_take_effect_under_a_company_proxy_is_an_error(self):
        self.addCleanup(lambda: self.probe.call("regdelkey", key=ELSEWHERE_KEY))
        self.set_user_proxy(COMPANY)
        folder = self.s.prepare_folder()
        # Imports fine, but writes where the browser does not look.
        with open(os.path.join(folder, "in.reg"), "w") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n"
                    f"[HKEY_CURRENT_USER\\{ELSEWHERE_KEY}]\r\n\"ProxyEnable\"=dword:00000001\r\n"
                    f"\"ProxyServer\"=\"{self.s.proxy_server}\"\r\n")
        app = self.s.start_app(folder)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
        box = self.error_box(app)
        self.assertEqual(box["lines"][:3], [NOT_STARTED, "导入 in.reg 之后，浏览器的代理仍然没有指向 Tor：",
                                            self.windows_path(folder) + "\\in.reg"])
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.assertEqual(self.tor_processes(), [])
        self.dismiss(app, box)
        self.exit_and_check_off(app)


class ClientEndsWhileOn(PortCase):
    def test_the_end_is_reported_the_browser_stays_on_the_relay_and_a_start_works_again(self):
        app = self.launch(socks={"exit_after_ms": 3000, "exit_code": 5})
        self.dismiss(app, self.wait_box(app, STARTED))
        box = self.error_box(app, timeout=15)
        self.assertEqual(box["lines"], [
            "Tor 客户端已经退出（退出代码 5），代理已经停止工作。",
            f"浏览器仍然指向 Tor 代理 {self.relay()}，所以不会绕过 Tor 直接上网，但现在打不开网页。",
            "请重新启动代理；如果想不经过 Tor 直接上网，请停止代理。"])
        self.assertEqual(self.tor_processes(), [])
        self.assertRelayOn()  # failing closed, on purpose
        self.screenshot("error_client_ended_while_on.png")
        self.dismiss(app, box)

        # The flag went to 0: a start is not refused as "already on".
        write_socks_play(app.folder, self.s.socks_port)
        self.press_start(app)
        self.dismiss(app, self.wait_box(app, STARTED))
        self.assertEqual(len(self.tor_processes()), 1)
        self.exit_and_check_off(app)
        self.assertEqual(self.proxy_settings(), FRESH)


class NeverEndsOn(PortCase):
    def test_a_start_from_the_tray_during_the_exits_box_is_refused(self):
        app = self.start_and_confirm()
        self.close_main(app)
        self.wait_box(app, STOPPED)
        menu, _ = self.open_tray_menu(app)
        self.choose(menu, TRAY_ITEMS[TRAY_START])
        refused, _ = self.wait_boxes(app, "代理没有开启。\r本程序正在退出（或系统正在注销），所以不再启动代理。",
                                         STOPPED)
        self.assertEqual(refused["caption"], ERROR)
        self.screenshot("error_start_refused_during_exit.png")
        self.assertEqual(self.tor_processes(), [])
        self.press_ok(refused)
        self.press_ok(self.wait_box(app, STOPPED))
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.tor_processes(), [])
        self.assertEqual(self.proxy_settings(), FRESH)

    def test_a_logoff_during_a_slow_stop_import_is_answered_once_the_stop_is_done(self):
        bulk_key = r"Software\QuenvarBulk"
        self.addCleanup(lambda: self.probe.call("regdelkey", key=bulk_key))
        self.set_user_proxy(COMPANY)
        app = self.start_and_confirm()
        # An out.reg that takes the registry tool seconds to import.
        with open(os.path.join(app.folder, "out.reg"), "a") as f:
            f.write(f"\r\n[HKEY_CURRENT_USER\\{bulk_key}]\r\n")
            f.writelines(f'"v{i}"="{"x" * 40}"\r\n' for i in range(50000))
        self.probe.call("click", hwnd=[c for c in self.probe.call(
            "children", hwnd=self.main_window(app)["hwnd"])["children"] if c["id"] == STOP][0]["hwnd"])
        wait_until(lambda: any(p["exe"].lower() == "reg.exe" for p in self.processes()), 10,
                   interval=0.02, what="the stop's import to begin")
        asker, thread, answer = self.ask_logoff(app)
        thread.join(40)
        self.assertIn("reply", answer, answer.get("error"))
        self.assertEqual([a["result"] for a in answer["reply"]["answers"] if a["class"] == self.MAIN_CLASS], [1])
        # Answered only now: the stop is done, the user's own setting is back.
        self.assertFalse(any(p["exe"].lower() == "reg.exe" for p in self.processes()))
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.assertFalse(self.probe.call("reg", key=self.SAVED_KEY)["exists"])
        asker.call("endsession", pid=app.pid, phase="end", wparam=1, lparam=ENDSESSION_LOGOFF)
        self.assertEqual(self.wait_exit(app), 0)
        self.assertEqual(self.proxy_settings(), COMPANY)
        self.assertEqual(self.tor_processes(), [])
        asker.close()


if __name__ == "__main__":
    unittest.main()
