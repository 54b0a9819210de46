"""End-to-end tests of the program in bad conditions: many or stubborn relay clients, a dying shell, a cancelled log-off, stacked boxes at
the end, a second copy, a damaged skin, a narrow screen and long use."""

import os
import selectors
import subprocess
import time
import unittest

from cases import FaultCase, SkinDamage
from constants import (ENDSESSION_LOGOFF, LEFT_ALONE, ERROR, EXIT, HWND_BROADCAST, INFO, OK, PANEL_CLASS,
                       REFUSED, RESTORED, SC_RESTORE, START, STARTED, STOP, STOPPED, WM_CLOSE, WM_SYSCOMMAND)
from probe_link import Probe, ProbeError
from relay_port import free_port
from session import Session, wait_until

# A stop that ended every client but one it was refused; the settings went back.
STUBBORN = "\r".join(["停止代理时出现了问题：", "有 1 个 tor.exe 进程无法结束。", RESTORED,
                       "请在任务管理器中结束 tor.exe。"])


class ManyClients(FaultCase):
    BUDGET = 120

    def test_one_stop_ends_twenty_clients(self):
        procs = []
        for n in range(10):
            name = "tor.exe" if n % 2 else "TOR.EXE"
            folder, path = self.copy_relay(f"dir{n}", name)
            for k in range(2):
                procs.append(self.s.start_wine([path], cwd=folder, log_name=f"relay{n}-{k}.log"))
        wait_until(lambda: len(self.tor_processes()) == len(procs), 60, interval=0.3,
                   what=f"{len(procs)} relay copies to run")

        app = self.start_and_confirm()
        self.assertEqual(len(self.tor_processes()), len(procs) + 1)
        self.answer(app, STOP, STOPPED)
        self.wait_no_tor()
        for n, p in enumerate(procs):
            self.assertEqual(p.wait(10), 0, f"exit code of relay copy {n}")
        self.wait_proxy(0)
        self.exit_by_button(app)


class GuardedRelay(Probe):
    """A probe copy named tor.exe: a client process that, once guarded, no
    other process may open, so that a sweep cannot end it."""

    def __init__(self, session, path):
        self.timeout = 20
        folder = os.path.dirname(path)
        err = open(os.path.join(folder, "guarded.err"), "ab")
        self.proc = subprocess.Popen([session.cfg.wine, path], env=session.env, cwd=folder,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
        err.close()
        session.background.append(self.proc)
        self.buf = b""
        self.sel = selectors.DefaultSelector()
        self.sel.register(self.proc.stdout, selectors.EVENT_READ)


class UnendableClient(FaultCase):
    BUDGET = 90

    def test_stop_goes_on_past_a_client_it_cannot_end(self):
        # Started first, so the sweep meets it before the ones it can end.
        _, path = self.copy_relay("guarded", source=self.cfg.probe_exe)
        guarded = GuardedRelay(self.s, path)
        self.addCleanup(guarded.close)
        guarded_pid = guarded.call("ping")["pid"]
        guarded.call("guard")
        with self.assertRaises(ProbeError, msg="the guard did not keep others out"):
            self.probe.call("kill", pid=guarded_pid)
        folder, other_path = self.copy_relay("plain")
        other = self.s.start_wine([other_path], cwd=folder, log_name="plain.log")
        wait_until(lambda: len(self.tor_processes()) == 2, 20, what="both relay copies to run")

        app = self.start_and_confirm()
        self.wait_proxy(1)
        self.assertEqual(len(self.tor_processes()), 3)
        self.click(app, STOP)
        box = self.wait_box(app, STUBBORN)
        self.assertEqual(box["caption"], ERROR)
        self.wait_proxy(0)
        wait_until(lambda: [p["pid"] for p in self.tor_processes()] == [guarded_pid], 10,
                   what="only the guarded client left")
        self.assertEqual(other.wait(10), 0)
        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.assertEqual(guarded.call("ping")["pid"], guarded_pid)

        # A second stop meets the same refusal and still answers; with the
        # user's setting already back, it leaves the proxy setting alone.
        self.answer(app, STOP, STUBBORN.replace(RESTORED, LEFT_ALONE), caption=ERROR)
        guarded.close()
        self.exit_by_button(app)


class Shell(FaultCase):
    BUDGET = 90

    def test_program_outlives_the_shell(self):
        # Wine's explorer owns the notification area. Wine 8 cannot bring it
        # back in the same desktop (a new "explorer /desktop" ends at once),
        # so this covers the shell's death; the return is played below.
        app = self.start_and_confirm()
        shell = [p for p in self.processes() if p["exe"].lower() == "explorer.exe"]
        self.assertEqual(len(shell), 1, self.processes())
        self.probe.call("kill", pid=shell[0]["pid"])
        wait_until(lambda: not self.tray_icons(), 10, what="the tray gone with the shell")
        time.sleep(1)
        self.assertRunning(app)
        self.answer(app, STOP, STOPPED)
        self.answer(app, START, STARTED)
        self.assertEqual(len(self.tor_processes()), 1)
        self.exit_by_button(app)

    def test_taskbar_created_broadcast_brings_the_icon_back(self):
        # What a new shell does: it has no icons and tells every top-level window.
        app = self.start_and_confirm()
        created = self.probe.call("regmsg", name="TaskbarCreated")["msg"]
        cases = [("icon still there", False), ("icon lost", True), ("lost again", True)]
        for what, lose in cases:
            with self.subTest(what):
                if lose:
                    owner = self.window(app, self.TRAY_CLASS)["hwnd"]
                    self.assertEqual(len(self.probe.call("untray", hwnd=owner)["removed"]), 1)
                    wait_until(lambda: not self.tray_icons(), 5, what="the icon removed")
                self.probe.call("post", hwnd=HWND_BROADCAST, msg=created)
                wait_until(lambda: len(self.tray_icons()) == 1, 5, what="one icon")
                time.sleep(0.5)
                self.assertEqual(len(self.tray_icons()), 1, "a second icon came")
        self.answer(app, STOP, STOPPED)
        self.exit_by_button(app)
        self.assertEqual(self.tray_icons(), [])


class CancelledLogOff(FaultCase):
    BUDGET = 90

    def test_start_works_after_a_cancelled_logoff(self):
        app = self.start_and_confirm()
        asker, t, answer = self.ask_logoff(app)
        self.addCleanup(asker.close)
        self.press_ok(self.wait_box(app, STOPPED))
        t.join(30)
        self.assertFalse(t.is_alive(), "no answer to the log-off query")
        self.assertNotIn("error", answer)
        # Another program cancels: the session goes on.
        asker.call("endsession", pid=app.pid, phase="end", wparam=0, lparam=ENDSESSION_LOGOFF)
        time.sleep(1)
        self.assertRunning(app)
        self.assertEqual(len(self.tray_icons()), 1)
        self.assertEqual(self.read_boxes(app), [])
        self.wait_no_tor()

        # The program is not stuck in its ending: a start is a start, not a refusal.
        self.click(app, START)
        box = wait_until(lambda: self.read_boxes(app), 15, what="the start's box")
        self.assertEqual([b["text"] for b in box], [STARTED])
        self.press_ok(box[0])
        self.wait_boxes_gone(app)
        self.assertEqual(len(self.tor_processes()), 1)
        self.wait_proxy(1)
        self.exit_by_button(app)
        self.wait_no_tor()


class StackedBoxesAtTheEnd(FaultCase):
    BUDGET = 90

    def test_end_under_an_open_box(self):
        # first box's button and text, then how the end is asked for
        cases = [(START, REFUSED, "WM_CLOSE to the main window"),
                 (STOP, STOPPED, "exit button"),
                 (START, REFUSED, "WM_CLOSE to the application window")]
        for n, (first, first_text, way) in enumerate(cases):
            with self.subTest(first=first_text, end=way):
                app = self.start_and_confirm(sub=f"app{n}")
                self.click(app, first)
                self.wait_box(app, first_text)
                if way == "exit button":
                    self.click(app, EXIT)
                else:
                    cls = self.MAIN_CLASS if "main" in way else self.APP_CLASS
                    self.probe.call("post", hwnd=self.window(app, cls)["hwnd"], msg=WM_CLOSE)
                top, under = self.wait_boxes(app, STOPPED, first_text)
                self.assertEqual(top["text"], STOPPED, "the stop box is not on top")
                self.assertFalse(under["box"]["enabled"], "the box underneath still takes input")
                self.wait_no_tor()
                self.press_ok(top)
                # The earlier box goes by itself: nobody dismisses it.
                self.assertEqual(self.wait_exit(app, 10), 0)
                self.assertEqual(self.tray_icons(), [])


class SecondCopy(FaultCase):
    BUDGET = 90

    def test_two_copies_side_by_side(self):
        first = self.start_and_confirm(sub="first")
        # Its own relay port: a client on the first one would be taken for a leftover.
        second = self.start_and_confirm(sub="second", port=free_port())
        self.assertEqual(len(self.tray_icons()), 2)
        self.assertEqual(len(self.tor_processes()), 2, "each copy starts its own client")
        owners = {self.window(a, self.TRAY_CLASS)["hwnd"] for a in (first, second)}
        self.assertEqual(len(owners), 2)

        # One stop ends every client, the other copy's too.
        self.answer(first, STOP, STOPPED)
        self.wait_no_tor()
        self.wait_proxy(0)
        self.assertRunning(second)
        self.assertEqual(len(self.tray_icons()), 2)

        # The second copy notices that its client was ended and says so; it
        # no longer counts as running, so its start is not refused.
        self.dismiss_client_ended(second)
        self.assertEqual(self.tor_processes(), [])
        self.answer(second, START, STARTED)
        self.assertEqual(len(self.tor_processes()), 1)
        self.exit_by_button(first)
        self.assertEqual(len(self.tray_icons()), 1)
        self.wait_no_tor()
        self.assertRunning(second)
        self.dismiss_client_ended(second)
        self.exit_by_button(second)
        self.assertEqual(self.tray_icons(), [])


class DamagedSkin(FaultCase, SkinDamage):
    BUDGET = 120

    def test_damaged_skin_gives_the_plain_look(self):
        def flip_middle(d, at, n):
            for i in range(at + n // 2, at + n // 2 + 64):
                d[i] ^= 0xFF

        def break_header(d, at, n):
            d[at:at + 2] = b"\x00\x00"

        def cut_short(d, at, n):
            d[at + n // 3:at + n] = bytes(n - n // 3)

        # damage, expected button height: skinned 20, plain 25
        cases = [("intact", None, 20), ("bytes flipped", flip_middle, 25),
                 ("zlib header broken", break_header, 25), ("stream cut short", cut_short, 25)]
        for n, (what, damage, button_height) in enumerate(cases):
            with self.subTest(what):
                folder = self.s.prepare_folder(sub=f"app{n}")
                if damage:
                    self.damaged_copy(folder, damage)
                app = self.s.start_app(folder)
                app.pid = wait_until(lambda: self._pid_of(app), 20, what="the program")
                box = self.wait_box(app, STARTED)
                self.assertEqual((box["caption"], box["button"]["text"]), (INFO, OK))
                self.press_ok(box)
                self.wait_boxes_gone(app)

                main = self.main_window(app)
                ctl = self.controls(app)
                panel = [c for c in ctl.values() if c["class"] == PANEL_CLASS]
                self.assertEqual(len(panel), 1, ctl)
                p = panel[0]["rect"]
                self.assertEqual((p[2] - p[0], p[3] - p[1]), (390, 228))
                m = main["rect"]
                self.assertEqual((m[2] - m[0], m[3] - m[1]), (404, 265))
                for ident in (START, STOP, EXIT):
                    r = ctl[ident]["rect"]
                    self.assertEqual((r[2] - r[0], r[3] - r[1]), (99, button_height),
                                     f"button {ident}")

                # Everything still works: buttons, showing the window, exit.
                self.answer(app, START, REFUSED, caption=ERROR)
                self.answer(app, STOP, STOPPED)
                self.answer(app, START, STARTED)
                self.probe.call("post", hwnd=main["hwnd"], msg=WM_SYSCOMMAND, wparam=SC_RESTORE)
                wait_until(lambda: self.main_window(app)["visible"], 10, what="main window shown")
                if damage is flip_middle:
                    self.screenshot("plain_look.png")
                self.exit_by_button(app)


class NarrowScreen(FaultCase):
    BUDGET = 60

    def laid_out_box(self, app, text):
        """The box once Wine reports its final rectangle: on a freshly resized
        screen the first read can still give an empty one."""
        def read():
            box = self.wait_box(app, text)
            left, _, right, _ = box["box"]["rect"]
            return box if right > left else None
        return wait_until(read, 5, what=f"the box of {text} laid out")

    def boxes_on_screen(self):
        """The start box and the refusal (the widest one-line message), read."""
        app = self.launch()
        read = {}
        box = self.laid_out_box(app, STARTED)
        read[STARTED] = box
        self.press_ok(box)
        self.wait_boxes_gone(app)
        self.click(app, START)
        box = self.laid_out_box(app, REFUSED)
        read[REFUSED] = box
        self.press_ok(box)
        self.wait_boxes_gone(app)
        return read, self.probe.call("metrics")

    def test_box_cut_to_the_work_area_never_wrapped(self):
        wide, _ = self.boxes_on_screen()
        self.s.close()
        self.s = Session(self.cfg, self.id().split(".", 1)[-1] + "-narrow", self.BUDGET,
                         geometry="200x400x24")
        self.addCleanup(self.s.close)
        self.probe = self.s.probe
        narrow, metrics = self.boxes_on_screen()
        work = metrics["work"]

        def width(r):
            return r[2] - r[0]

        def height(r):
            return r[3] - r[1]
        # Without the cut, the refusal would not fit.
        self.assertGreater(width(wide[REFUSED]["box"]["rect"]), work[2] - work[0])
        for text in (STARTED, REFUSED):
            with self.subTest(text):
                box, label = narrow[text]["box"]["rect"], narrow[text]["label"]["rect"]
                self.assertGreaterEqual(box[0], work[0])
                self.assertLessEqual(box[2], work[2])
                self.assertEqual(height(label), height(wide[text]["label"]["rect"]), "wrapped")
                self.assertEqual(width(label), width(wide[text]["label"]["rect"]))
                button = narrow[text]["button"]["rect"]
                self.assertTrue(box[0] <= button[0] and button[2] <= box[2], f"OK button cut off: box {box} button {button} work {work}")


class LongUse(FaultCase):
    # Each cycle waits for two registry imports; a loaded machine needs the room.
    BUDGET = 360
    CYCLES = 200

    def resources(self, app):
        r = self.probe.call("guires", pid=app.pid)
        return {k: r[k] for k in ("gdi", "user", "handles", "listed_handles", "gdi_table",
                                  "windows")}

    def settled(self, app):
        """Counts once two readings half a second apart agree: a relay launch
        or registry import may still be finishing after the last box."""
        last = [None]

        def same():
            now = self.resources(app)
            agreed, last[0] = now == last[0], now
            return now if agreed else None
        time.sleep(0.5)
        return wait_until(same, 10, interval=0.5, what="steady resource counts")

    def test_200_start_stop_cycles_leak_nothing(self):
        app = self.start_and_confirm()
        buttons = {i: c["hwnd"] for i, c in self.controls(app).items()}

        def box_of(text):
            found = self.windows(app, self.BOX_CLASS, visible=True)
            if len(found) != 1:
                return None
            kids = {c["id"]: c for c in
                    self.probe.call("children", hwnd=found[0]["hwnd"])["children"]}
            return kids if kids.get(100, {}).get("text") == text else None

        def cycle():
            for ident, text in ((STOP, STOPPED), (START, STARTED)):
                self.probe.call("click", hwnd=buttons[ident])
                # Room for a machine loaded by the emulated suites beside this one.
                try:
                    kids = wait_until(lambda: box_of(text), 30, interval=0.01, what=text)
                except AssertionError as e:
                    raise AssertionError(f"{e}; open instead: {[b['text'] for b in self.read_boxes(app)]}") from None
                self.probe.call("click", hwnd=kids[1]["hwnd"])
                wait_until(lambda: not self.windows(app, self.BOX_CLASS, visible=True), 10,
                           interval=0.01, what="the box closed")
        # One cycle first: the box's class, fonts and images load on first use.
        cycle()
        before = self.settled(app)
        for _ in range(self.CYCLES):
            cycle()
        after = self.settled(app)
        print(f"\nresources before {before}, after {self.CYCLES} cycles {after}")
        # Wine answers GetGuiResources and GetProcessHandleCount with 0: the
        # counts come from the system's process list (kernel handles), Wine's
        # GDI handle table and the window tree (USER objects that leak most).
        # Tolerance: 2 kernel handles and 2 GDI objects for Wine's own lazily
        # made caches; a leak of one per cycle would show as 200.
        self.assertLessEqual(after["listed_handles"], before["listed_handles"] + 2)
        self.assertLessEqual(after["gdi_table"], before["gdi_table"] + 2)
        self.assertEqual(after["windows"], before["windows"])
        self.assertGreater(before["listed_handles"], 0, "no kernel handle count to compare")
        self.assertGreater(before["gdi_table"], 0, "no GDI count to compare")
        self.assertEqual(len(self.tor_processes()), 1)
        self.exit_by_button(app)


if __name__ == "__main__":
    unittest.main()
