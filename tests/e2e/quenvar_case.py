"""The test-case base with the program's vocabulary: its windows, boxes,
processes and settings, read through the probe."""

import contextlib
import json
import os
import subprocess
import sys
import unittest

import constants
from common import TIME_SCALE
from constants import BOX_OK, BOX_TEXT
from probe_link import ProbeError
from session import Session, wait_until
from wine_config import Config


class BoxIncomplete(AssertionError):
    """A box without its text or its OK button."""


class QuenvarCase(unittest.TestCase):
    BUDGET = 60  # seconds a test may take, all included
    APP_CLASS = constants.APP_CLASS
    MAIN_CLASS = constants.MAIN_CLASS
    TRAY_CLASS = constants.TRAY_CLASS
    BOX_CLASS = constants.BOX_CLASS
    INET_KEY = r"Software\Microsoft\Windows\CurrentVersion\Internet Settings"
    # Where the program keeps the user's own proxy settings while the relay is on.
    SAVED_KEY = r"Software\Quenvar\SavedProxySettings"
    PROXY_VALUES = ("ProxyEnable", "ProxyServer", "ProxyOverride", "AutoConfigURL")

    cfg = None

    def setUp(self):
        if QuenvarCase.cfg is None:
            QuenvarCase.cfg = Config()
        self.s = Session(self.cfg, self.id().split(".", 1)[-1], self.BUDGET)
        self.addCleanup(self.s.close)
        self.probe = self.s.probe
        # Each test sees the program's own registry import, not a former one,
        # and no copy of settings kept by a former run.
        # The user's own setting is a fresh system's: a proxy switched off.
        for v in self.PROXY_VALUES:
            self.probe.call("regdel", key=self.INET_KEY, value=v)
        self.probe.call("regset", key=self.INET_KEY, value="ProxyEnable", dword=0)
        self.probe.call("regdelkey", key=r"Software\Quenvar")

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not getattr(outcome, "success", True) and not self.s.expired:
            with contextlib.suppress(Exception):
                self.s.screenshot(os.path.join(self.s.log_dir, "failure.png"))
                with open(os.path.join(self.s.log_dir, "failure-windows.json"), "w") as f:
                    json.dump(self.probe.call("windows"), f, ensure_ascii=False, indent=1)
            print(f"\nscreenshot, windows and logs of the failure: {self.s.log_dir}",
                  file=sys.stderr)
        if self.s.expired:
            self.fail(f"test ran over its budget of {self.BUDGET * TIME_SCALE}s")

    # -- program -------------------------------------------------------------

    def launch(self, exe="quenvar.exe", sub="app", cwd=None, extra_env=None, **folder_opts):
        folder = self.s.prepare_folder(sub=sub, exe=exe, **folder_opts)
        app = self.s.start_app(folder, exe, cwd=cwd, extra_env=extra_env)
        app.pid = wait_until(lambda: self._pid_of(app), 20, what=f"process {exe}")
        return app

    def _pid_of(self, app):
        if app.proc.poll() is not None:
            raise AssertionError(f"{app.exe} ended early with code {app.proc.returncode}")
        # Copies started together show up in any order: each is known by its folder.
        known = {a.pid for a in self.s.apps if a.pid}
        tail = f"/{os.path.basename(app.folder.rstrip('/'))}/{app.exe}".lower()
        for p in self.processes(app.exe):
            if p["pid"] not in known and p["path"].replace("\\", "/").lower().endswith(tail):
                return p["pid"]
        return None

    def wait_exit(self, app, timeout=20):
        try:
            return app.proc.wait(timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{app.exe} still running after {timeout * TIME_SCALE}s") from None

    def assertRunning(self, app):
        self.assertIsNone(app.proc.poll(), f"{app.exe} ended with code {app.proc.returncode}")

    # -- windows -------------------------------------------------------------

    def windows(self, app=None, cls=None, visible=None):
        args = {}
        if app is not None:
            args["pid"] = app.pid
        if cls is not None:
            args["class"] = cls
        found = self.probe.call("windows", **args)["windows"]
        if visible is not None:
            found = [w for w in found if w["visible"] == visible]
        return found

    def window(self, app, cls):
        found = self.windows(app, cls)
        self.assertEqual(len(found), 1, f"one window of class {cls} expected: {found}")
        return found[0]

    def visible_windows(self, app):
        return self.windows(app, visible=True)

    def boxes(self, app):
        """The program's visible message boxes, topmost first (EnumWindows order)."""
        return self.windows(app, self.BOX_CLASS, visible=True)

    def read_box(self, box):
        children = self.probe.call("children", hwnd=box["hwnd"])["children"]
        by_id = {c["id"]: c for c in children}
        for ident, what in ((BOX_TEXT, "message text control"), (BOX_OK, "OK button")):
            if ident not in by_id:
                raise BoxIncomplete(f"{what} missing: {children}")
        others = [c for c in children if c["id"] not in (BOX_OK, BOX_TEXT)]
        return {"caption": box["text"], "text": by_id[BOX_TEXT]["text"], "label": by_id[BOX_TEXT],
                "button": by_id[BOX_OK], "others": others, "children": children, "box": box}

    def read_boxes(self, app):
        """The program's visible boxes, read, topmost first; a box that goes
        away while being read is left out, as is one caught while its
        controls are being destroyed (seen on a loaded machine: the OK button
        already gone, the box not yet hidden)."""
        read = []
        for box in self.boxes(app):
            try:
                read.append(self.read_box(box))
            except (ProbeError, BoxIncomplete):
                pass
        return read

    def wait_boxes(self, app, *texts, timeout=15):
        """Waits until the program's visible boxes carry exactly these texts
        (in any order); returns them topmost first."""
        def laid_out(b):
            left, top, right, bottom = b["box"]["rect"]
            return right > left and bottom > top

        # Wine can show another process's freshly shown box at an empty
        # rectangle for some milliseconds (seen on both builds, more often
        # under emulation): a box counts once it has its place.
        seen = []

        def ready():
            found = self.read_boxes(app)
            seen[:] = [b["text"] for b in found]
            texts_match = sorted(seen) == sorted(texts)
            return found if texts_match and all(laid_out(b) for b in found) else None
        try:
            return wait_until(ready, timeout, what=f"boxes {texts!r}")
        except AssertionError as e:
            raise AssertionError(f"{e}; open instead: {seen!r}") from None

    def wait_box(self, app, text, timeout=15):
        return self.wait_boxes(app, text, timeout=timeout)[0]

    def press_ok(self, box):
        self.probe.call("click", hwnd=box["button"]["hwnd"])

    # -- tray ------------------------------------------------------------------

    def tray_icons(self):
        return self.probe.call("tray")["icons"]

    # -- processes and registry ----------------------------------------------

    def processes(self, exe=None):
        procs = self.probe.call("procs")["procs"]
        if exe is not None:
            procs = [p for p in procs if p["exe"].lower() == exe.lower()]
        return procs

    def proxy_settings(self):
        """The browser's proxy values, by name (the others in the key left out)."""
        reply = self.probe.call("reg", key=self.INET_KEY)
        return {v["name"]: v.get("data", v.get("hex")) for v in reply["values"]
                if v["name"] in self.PROXY_VALUES}

    @staticmethod
    def windows_path(path):
        """A Linux path as the program sees it under Wine."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def screenshot(self, name):
        return self.s.screenshot(os.path.join(self.cfg.work, "screenshots", name))

    def region_stats(self, rect):
        """What the screen shows in rect: count of distinct colours and the
        mean red, green and blue (0 to 1)."""
        left, top, right, bottom = rect
        shot = self.s.screenshot(os.path.join(self.s.log_dir, "region.png"))
        out = subprocess.run(
            ["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
             "-format", "%k %[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:"],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30, check=True)
        colours, r, g, b = out.stdout.split()
        return int(colours), float(r), float(g), float(b)
