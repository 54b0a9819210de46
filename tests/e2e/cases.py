"""The test-case bases the suites share: the program's start, stop and boxes
(SpineCase), its panel buttons and other copies (FaultCase), and what the
user must be able to trust (TrustCase)."""

import os
import threading
import zlib

from constants import ENDSESSION_LOGOFF, ERROR, EXIT, INFO, OK, START, STARTED, STOPPED, WM_CLOSE
from probe_link import ProbeError
from quenvar_case import QuenvarCase
from session import wait_until


class SpineCase(QuenvarCase):
    """The steps of starting, stopping and answering the program."""

    def start_and_confirm(self, **launch):
        app = self.launch(**launch)
        box = self.wait_box(app, STARTED)
        self.press_ok(box)
        self.wait_boxes_gone(app)
        return app

    def main_window(self, app):
        return self.window(app, self.MAIN_CLASS)

    def app_window(self, app):
        return self.window(app, self.APP_CLASS)

    def close_main(self, app):
        self.probe.call("post", hwnd=self.main_window(app)["hwnd"], msg=WM_CLOSE)

    def finish(self, app):
        """Dismisses the stop confirmation that is open and expects an orderly end."""
        box = self.wait_box(app, STOPPED)
        self.press_ok(box)
        self.assertEqual(self.wait_exit(app), 0)

    def ask_logoff(self, app):
        """Sends the log-off query from a second probe, since the answer waits
        for the stop box; returns that probe, the asking thread and where its
        answer lands."""
        asker = self.s.second_probe()
        answer = {}

        def query():
            try:
                answer["reply"] = asker.call("endsession", timeout=60, pid=app.pid,
                                             phase="query", lparam=ENDSESSION_LOGOFF)
            except ProbeError as e:
                answer["error"] = e
        t = threading.Thread(target=query, daemon=True)
        t.start()
        return asker, t, answer

    def error_box(self, app, timeout=20):
        """Waits for the one open box, an error; returns it read, its text split in lines."""
        def one_error():
            boxes = self.read_boxes(app)
            return boxes if len(boxes) == 1 and boxes[0]["caption"] == ERROR else None
        box = wait_until(one_error, timeout, what="an error box")[0]
        self.assertEqual(box["button"]["text"], OK)
        box["lines"] = box["text"].split("\r")
        return box

    def dismiss(self, app, box):
        self.press_ok(box)
        self.wait_boxes_gone(app)

    def assertRelayOn(self):
        settings = self.proxy_settings()
        self.assertEqual((settings.get("ProxyEnable"), settings.get("ProxyServer")), (1, self.s.proxy_server))

    def set_user_proxy(self, values):
        for name in self.PROXY_VALUES:
            self.probe.call("regdel", key=self.INET_KEY, value=name)
        for name, value in values.items():
            kind = "dword" if isinstance(value, int) else "sz"
            self.probe.call("regset", key=self.INET_KEY, value=name, **{kind: value})

    def wait_boxes_gone(self, app):
        wait_until(lambda: not self.boxes(app), 10, what="the boxes to close")

    def tor_processes(self):
        return [p for p in self.processes() if p["exe"].upper() == "TOR.EXE"]

    def wait_no_tor(self):
        # Ending a process is not instant: allow the sweep's kills to land.
        wait_until(lambda: not self.tor_processes(), 3, what="every TOR.EXE to end")

    def relay_starts(self, folder):
        """What the relay double in folder recorded about its launches."""
        try:
            with open(os.path.join(folder, "started.txt"), encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [dict(field.split("=", 1) for field in line.split(" ", 1)) for line in lines]

    def assertCentred(self, box):
        m = self.probe.call("metrics")
        left, top, right, bottom = box["rect"]
        self.assertLessEqual(abs((left + right) - m["width"]), 2, f"box {box['rect']} on {m}")
        self.assertLessEqual(abs((top + bottom) - m["height"]), 2, f"box {box['rect']} on {m}")

    def assertInformation(self, box, text):
        self.assertEqual(box["caption"], INFO)
        self.assertEqual(box["text"], text)
        self.assertEqual(box["button"]["text"], OK)
        # Besides text and button, one control: the 32-pixel icon, left of the text.
        self.assertEqual(len(box["others"]), 1, f"one icon control expected: {box['children']}")
        icon = box["others"][0]["rect"]
        self.assertEqual((icon[2] - icon[0], icon[3] - icon[1]), (32, 32))
        self.assertLessEqual(icon[2], box["label"]["rect"][0])

        # Wine's information icon is a blue disc: many colours, blue over red.
        def drawn():
            colours, red, _, blue = self.region_stats(icon)
            return colours >= 8 and blue > red + 0.1
        wait_until(drawn, 5, interval=0.2, what="the information icon on screen")

    def assertNothingVisible(self, app):
        self.assertEqual(self.visible_windows(app), [])

    def wait_proxy(self, enabled):
        """Waits until ProxyEnable has this value (the imports end before the box)."""
        def imported():
            settings = self.proxy_settings()
            return settings if settings.get("ProxyEnable") == enabled else None
        return wait_until(imported, 10, what=f"ProxyEnable={enabled}")


class FaultCase(SpineCase):
    def controls(self, app):
        main = self.main_window(app)["hwnd"]
        return {c["id"]: c for c in self.probe.call("children", hwnd=main)["children"]}

    def click(self, app, ident):
        self.probe.call("click", hwnd=self.controls(app)[ident]["hwnd"])

    def answer(self, app, ident, text, caption=INFO):
        """Clicks a panel button and dismisses the one box it must bring."""
        self.click(app, ident)
        box = self.wait_box(app, text)
        self.assertEqual((box["caption"], box["button"]["text"]), (caption, OK))
        self.press_ok(box)
        self.wait_boxes_gone(app)

    def exit_by_button(self, app):
        self.click(app, EXIT)
        self.finish(app)

    def dismiss_client_ended(self, app):
        """Waits for the copy's one box saying that its client was ended (by
        another copy's stop), dismisses it and returns its lines."""
        def client_ended():
            boxes = self.read_boxes(app)
            return boxes if [(b["caption"], b["text"].split("\r")[0]) for b in boxes] == [
                (ERROR, "Tor 客户端已经退出（退出代码 0），代理已经停止工作。")] else None
        box = wait_until(client_ended, 15, what="the copy's client-ended box")[0]
        self.press_ok(box)
        self.wait_boxes_gone(app)
        return box["text"].split("\r")

    def copy_relay(self, sub, name="tor.exe", source=None):
        folder = os.path.join(self.s.log_dir, "others", sub)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(source or self.cfg.tor_exe, "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        return folder, path

    def wait_no_tor(self, timeout=10):
        wait_until(lambda: not self.tor_processes(), timeout, what="every TOR.EXE to end")


FRESH = {"ProxyEnable": 0}  # the user's setting every test starts from


EVIL = "evil-proxy.example:666"


def reg_script(values, key=r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings"):
    lines = ["Windows Registry Editor Version 5.00", "", f"[{key}]"]
    for name, value in values.items():
        lines.append(f'"{name}"=' + (f"dword:{value:08x}" if isinstance(value, int) else f'"{value}"'))
    return "\r\n".join(lines) + "\r\n"


class TrustCase(FaultCase):
    def assertUntouched(self, folder=None):
        """Nothing was launched or imported: no client, the user's setting as it was."""
        self.assertEqual(self.tor_processes(), [])
        if folder:
            self.assertEqual(self.relay_starts(folder), [])
        self.assertEqual(self.proxy_settings(), FRESH)

    def write(self, path, content):
        with open(path, "w" if isinstance(content, str) else "wb") as f:
            f.write(content)

    def start_again_once_mended(self, app, mend):
        """After the cause is gone, the start command starts: the flag stayed 0."""
        mend()
        self.click(app, START)
        box = self.wait_box(app, STARTED)
        self.assertRelayOn()  # true when it shows
        self.assertEqual(len(self.tor_processes()), 1)
        self.dismiss(app, box)


class SkinDamage:
    """Finds and damages the skin stored in a copy of the program."""

    def damaged_copy(self, folder, damage):
        exe = os.path.join(folder, "quenvar.exe")
        with open(exe, "rb") as f:
            data = bytearray(f.read())
        at, size = self.stored_skin(data)
        damage(data, at, size)
        with open(exe, "wb") as f:
            f.write(data)

    def stored_skin(self, data):
        """Where the SKIN resource lies: the one complete zlib stream
        (header 78 DA) in the program that holds a skin (magic QVSK); the
        icon's PNG frames hold others."""
        found = []
        at = data.find(b"\x78\xda")
        while at >= 0:
            chunk = bytes(data[at:])
            z = zlib.decompressobj()
            try:
                inflated = z.decompress(chunk)
                if z.eof and inflated.startswith(b"QVSK"):
                    found.append((at, len(chunk) - len(z.unused_data)))
            except zlib.error:
                pass
            at = data.find(b"\x78\xda", at + 1)
        self.assertEqual(len(found), 1, "one zlib stream expected in the program")
        return found[0]
