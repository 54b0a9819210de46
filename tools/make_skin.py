#!/usr/bin/env python3
"""Draw the Quenvar skin and pack it into the stream the program embeds.

Usage: python3 tools/make_skin.py OUT.bin [--preview PREVIEW.png]

Standard library only; the output is byte-for-byte deterministic.

The stream, its container and the description's sections and keys are
laid down in skin/FORMAT.md; this script writes that format and nothing else.
"""
import argparse
import struct
import zlib

import skin_art as art

MAGIC = b"QVSK"
VERSION = 1
FADE_MS = 150

# Title-bar buttons: the gap from the window's near edge to the button.
# Right-hand buttons sit 2 px apart, close rightmost.
BUTTON_STEP = art.GLYPH_BUTTON + 2
RIGHT_BUTTONS = ("close", "maximize", "minimize", "rollup", "tray")   # right to left
FIRST_RIGHT_GAP = 8
SYSTEM_GAP = 8


def rect(x, y, w, h):
    return f"{x},{y},{w},{h}"


def colour(rgb):
    return "#%02X%02X%02X" % rgb


def faces(name, prefix=""):
    row = art.TITLE_GLYPH_ORDER.index(name)
    n = art.GLYPH_BUTTON
    return {prefix + state: rect(col * n, row * n, n, n) for col, state in enumerate(art.TITLE_STATES)}


def description():
    """Sections in file order, each an ordered dict of keys."""
    sections = {
        "skin": {"name": "Quenvar Blue"},
        "frame": {
            "picture": "frame",
            "mask": "frame.mask",
            "borders": f"{art.SIDE},{art.TITLE},{art.SIDE},{art.BOTTOM}",
            "edges": "stretch",
        },
        "client": {"picture": "client", "rect": rect(0, 0, art.CLIENT_TILE, art.CLIENT_TILE), "fill": "tile"},
        "caption": {
            "font": "Arial,14,bold",
            "color.active": colour((0xFF, 0xFF, 0xFF)),
            "color.inactive": colour((0xC0, 0xC0, 0xC0)),
            "align": "center",
            "inset": "6,2,6,2",
            "fade": str(FADE_MS),
        },
        "titlebuttons": {"picture": "titlebuttons", "fade": str(FADE_MS)},
        "titlebutton.system": {"side": "left", "offset": f"{SYSTEM_GAP},{art.GLYPH_TOP}", **faces("system")},
    }
    for i, name in reversed(list(enumerate(RIGHT_BUTTONS))):
        keys = {"side": "right", "offset": f"{FIRST_RIGHT_GAP + i * BUTTON_STEP},{art.GLYPH_TOP}", **faces(name)}
        if name == "maximize":
            keys.update(faces("restore", "restore."))
        sections["titlebutton." + name] = keys
    s, w = art.POPUP_SIZE, art.MENU_ITEM_WIDTH
    b, m = art.POPUP_BORDER, art.MENU_ITEM_MARGIN
    sections["popup"] = {
        "picture": "popup",
        "frame": rect(0, 0, s, s),
        "borders": f"{b},{b},{b},{b}",
        "item.normal": rect(s, 0, w, art.MENU_ITEM_HEIGHT),
        "item.hover": rect(s + w, 0, w, art.MENU_ITEM_HEIGHT),
        "item.margins": f"{m},{m}",
        "divider": rect(s, art.MENU_ITEM_HEIGHT, w, art.MENU_DIVIDER_HEIGHT),
        "divider.margins": f"{m},{m}",
        "text.inset": "22,14",
        "font": "Arial,14,regular",
        "color.normal": colour((0xFF, 0xFF, 0xFF)),
        "color.hover": colour((0x00, 0x00, 0x00)),
        "color.disabled": colour((0x80, 0x80, 0x80)),
    }
    h = art.PUSH_HEIGHT
    sections["button"] = {
        "picture": "button",
        "normal": rect(0, 0, art.PUSH_WIDTH, h),
        "hover": rect(0, h, art.PUSH_WIDTH, h),
        "pressed": rect(0, 2 * h, art.PUSH_WIDTH, h),
        "disabled": rect(0, 3 * h, art.PUSH_WIDTH, h),
        "margins": f"{art.PUSH_MARGIN},{art.PUSH_MARGIN}",
        "font": "Arial,14,regular",
        "color.normal": colour((0x00, 0x00, 0x00)),
        "color.hover": colour((0xFF, 0xFF, 0xFF)),
        "color.pressed": colour((0xFF, 0xFF, 0xFF)),
        "color.disabled": colour((0x80, 0x80, 0x80)),
        "fade": str(FADE_MS),
    }
    sections["stdlabel"] = {"font": "Arial,14,regular", "color": colour((0x00, 0x00, 0x00))}
    return sections


def ini_text(sections):
    lines = ["; Quenvar skin description, drawn by tools/make_skin.py"]
    for name, keys in sections.items():
        lines.append(f"[{name}]")
        lines += [f"{k}={v}" for k, v in keys.items()]
    return ("\n".join(lines) + "\n").encode("ascii")


def entry(kind, name, payload):
    name = name.encode("ascii")
    return kind + struct.pack("<B", len(name)) + name + struct.pack("<I", len(payload)) + payload


def container(text, pictures):
    entries = [entry(b"TEXT", "skin", text)]
    for name, pic in pictures.items():
        entries.append(entry(b"PICT", name, struct.pack("<HH", pic.width, pic.height) + pic.bgra()))
    return MAGIC + struct.pack("<HH", VERSION, len(entries)) + b"".join(entries)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", help="output path of the packed skin")
    ap.add_argument("--preview", metavar="PNG", help="also compose a preview window")
    args = ap.parse_args()
    sections = description()
    pictures = art.draw_all()
    stream = zlib.compress(container(ini_text(sections), pictures), 9)
    assert stream[:2] == b"\x78\xda"
    with open(args.out, "wb") as f:
        f.write(stream)
    if args.preview:
        import skin_preview
        skin_preview.write(args.preview, sections, pictures)


if __name__ == "__main__":
    main()
