"""Checks that what the end-to-end suites know of the program
(tests/e2e/constants.py) is what the program itself says in resources/:
window classes, control ids, private messages and texts. One row per name."""

import ast
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import constants  # noqa: E402

# Python name in constants.py (with an index for lists), header, C++ name.
TABLE = [
    ("APP_CLASS", "window_classes.h", "kApplication"),
    ("MAIN_CLASS", "window_classes.h", "kMainForm"),
    ("PANEL_CLASS", "window_classes.h", "kClientPanel"),
    ("TRAY_CLASS", "window_classes.h", "kTrayIcon"),
    ("BOX_CLASS", "window_classes.h", "kMessageBox"),
    ("MENU_CLASS", "window_classes.h", "kPopupMenu"),
    ("ITEM_CLASS", "window_classes.h", "kMenuItem"),
    ("START", "control_ids.h", "kStartButton"),
    ("STOP", "control_ids.h", "kStopButton"),
    ("EXIT", "control_ids.h", "kExitButton"),
    ("BOX_OK", "control_ids.h", "kBoxOk"),
    ("BOX_TEXT", "control_ids.h", "kBoxText"),
    ("SYSMENU", "control_ids.h", "kFirstTitleButton"),
    ("TRAY_CALLBACK", "window_messages.h", "kTrayCallback"),
    ("INFO", "texts.h", "kCaptionInformation"),
    ("ERROR", "texts.h", "kCaptionError"),
    ("OK", "texts.h", "kOk"),
    ("STARTED", "texts.h", "kStarted"),
    ("STOPPED", "texts.h", "kStopped"),
    ("REFUSED", "texts.h", "kAlreadyStarted"),
    ("ABOUT", "texts.h", "kAbout"),
    ("NOT_STARTED", "texts.h", "kStartFailed"),
    ("CLIENT_NOT_FOUND", "texts.h", "kClientNotFound"),
    ("LOOKED_IN", "texts.h", "kLookedIn"),
    ("BROWSER_UNCHANGED", "texts.h", "kBrowserUnchanged"),
    ("RESTORED", "texts.h", "kBrowserRestored"),
    ("LEFT_ALONE", "texts.h", "kBrowserNotOnRelayLeftAlone"),
    ("CONNECTIONS_UNREADABLE", "texts.h", "kBrowserRestoredButConnections"),
    ("STOP_AGAIN", "texts.h", "kStopAgain"),
    ("RELAY_UNUSABLE", "texts.h", "kRelayUnusable"),
    ("RELAY_NOT_CHECKED", "texts.h", "kRelayNotChecked"),
    ("TRAY_ITEMS[0]", "texts.h", "kShowWindow"),
    ("TRAY_ITEMS[1]", "texts.h", "kStartItem"),
    ("TRAY_ITEMS[2]", "texts.h", "kStopItem"),
    ("TRAY_ITEMS[3]", "texts.h", "kAboutItem"),
    ("TRAY_ITEMS[5]", "texts.h", "kExitItem"),
    ("TITLE_BUTTONS[SYSMENU]", "texts.h", "kSystemMenuButton"),
    ("TITLE_BUTTONS[TO_TRAY]", "texts.h", "kMinimizeToTrayButton"),
    ("TITLE_BUTTONS[ROLL]", "texts.h", "kRollUpButton"),
    ("TITLE_BUTTONS[MINIMISE]", "texts.h", "kMinimizeButton"),
    ("TITLE_BUTTONS[MAXIMISE]", "texts.h", "kMaximizeButton"),
    ("TITLE_BUTTONS[CLOSE]", "texts.h", "kCloseButton"),
    ("MINIMISE_ITEM", "texts.h", "kMenuMinimize"),
    ("MAXIMISE_ITEM", "texts.h", "kMenuMaximize"),
    ("RESTORE_ITEM", "texts.h", "kMenuRestore"),
    ("ROLL_ITEM", "texts.h", "kMenuRollUp"),
    ("TO_TRAY_ITEM", "texts.h", "kMenuMinimizeToTray"),
    ("CLOSE_ITEM", "texts.h", "kMenuClose"),
]

DEFINITION = re.compile(r"inline constexpr [^=;]*?\b(k\w+)\s*=\s*([^;]*);", re.S)


def header_values(name):
    """Every `inline constexpr ... kName = value;` of a header, evaluated:
    wide string literals (adjacent ones joined) and integer expressions."""
    with open(os.path.join(ROOT, "resources", name), encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    values = {}
    for cpp_name, expression in DEFINITION.findall(text):
        literals = re.findall(r'L"((?:[^"\\]|\\.)*)"', expression)
        if literals:
            values[cpp_name] = "".join(ast.literal_eval('"' + s + '"') for s in literals)
        else:
            values[cpp_name] = eval(expression, {"__builtins__": {}})  # numbers and + only
    return values


class ConstantsMatchTheProgram(unittest.TestCase):
    def test_every_row(self):
        headers = {}
        for python_name, header, cpp_name in TABLE:
            with self.subTest(python_name):
                values = headers.setdefault(header, header_values(header))
                self.assertIn(cpp_name, values, f"{cpp_name} not in resources/{header}")
                ours = eval(python_name, vars(constants))
                self.assertEqual(ours, values[cpp_name], f"{python_name} differs from {header}:{cpp_name}")

    def test_title_buttons_follow_in_order(self):
        first = header_values("control_ids.h")["kFirstTitleButton"]
        ids = [constants.SYSMENU, constants.TO_TRAY, constants.ROLL, constants.MINIMISE, constants.MAXIMISE,
               constants.CLOSE]
        self.assertEqual(ids, list(range(first, first + 6)))


if __name__ == "__main__":
    unittest.main()
