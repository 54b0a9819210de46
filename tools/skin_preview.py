"""Composes a picture of the skin in use, read back from its own description
so it shows what the program will draw: the main window with its title-bar
buttons, a label and push buttons in three states, a popup menu, and a
rolled-up inactive window.  Text is lettered with DejaVu Sans as a stand-in
for Arial."""
import os
import struct
import zlib

import skin_art as art
import ttf_text

FONTS = {False: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         True: "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}
DESKTOP = (0xDA, 0xE0, 0xE8)
PAD = 16
MAIN = (404, 265)
MENU_WIDTH = 170
TITLE_BUTTONS = ("system", "tray", "rollup", "minimize", "maximize", "close")


def numbers(value):
    return [int(v) for v in value.split(",")]


def colour(value):
    return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))


class Lettering:
    def __init__(self):
        missing = [path for path in FONTS.values() if not os.path.exists(path)]
        if missing:
            raise SystemExit("the preview letters with DejaVu Sans (fonts-dejavu-core): missing " + ", ".join(missing))
        self.fonts = {bold: ttf_text.Font(path) for bold, path in FONTS.items()}

    def font(self, font_value):
        name, height, style = font_value.split(",")
        return self.fonts["bold" in style], int(height)

    def draw(self, canvas, font_value, text, box, rgb, align="center"):
        font, height = self.font(font_value)
        x0, y0, x1, y1 = box
        # Too long for its box: cut with an ellipsis, as the program does.
        while len(text) > 1 and ttf_text.measure(font, text, height) > x1 - x0:
            text = text.rstrip("\u2026")[:-1].rstrip() + "\u2026"
        w = ttf_text.measure(font, text, height)
        x = {"left": x0, "center": x0 + (x1 - x0 - w) / 2, "right": x1 - w}[align]
        ttf_text.draw(canvas, font, text, round(x), y0 + (y1 - y0 - height) // 2, height, rgb, clip=box)


def axis(dst, size, low, high, src_size, tile):
    """Source coordinate of destination `dst` along one 9-slice axis."""
    if dst < low:
        return dst
    if dst >= size - high:
        return src_size - (size - dst)
    middle = src_size - low - high
    if tile:
        return low + (dst - low) % middle
    return low + (dst - low) * middle // (size - low - high)


def nine(canvas, pic, src, margins, dst, tile=False, mask=None):
    sx, sy, sw, sh = src
    dx, dy, dw, dh = dst
    left, top, right, bottom = margins
    for y in range(dh):
        v = sy + axis(y, dh, top, bottom, sh, tile)
        for x in range(dw):
            u = sx + axis(x, dw, left, right, sw, tile)
            if mask is None or mask.get(u, v)[0] > 0:
                canvas.put(dx + x, dy + y, pic.get(u, v))


def title_button_boxes(sections, width, maximized):
    boxes = {}
    for name in TITLE_BUTTONS:
        keys = sections["titlebutton." + name]
        gap, top = numbers(keys["offset"])
        _, _, w, h = numbers(keys["normal"])
        left = gap if keys["side"] == "left" else width - gap - w
        face = "restore." if name == "maximize" and maximized else ""
        boxes[name] = ((left, top, w, h), face)
    return boxes


def window(canvas, sections, pictures, letters, origin, size, caption, active=True, states=None,
           maximized=False, client=None):
    ox, oy = origin
    w, h = size
    frame = sections["frame"]
    borders = numbers(frame["borders"])
    pic = pictures[frame["picture"]]
    nine(canvas, pic, (0, 0, pic.width, pic.height), borders, (ox, oy, w, h),
         mask=pictures[frame["mask"]])
    left, title, right, bottom = borders
    client_box = (ox + left, oy + title, w - left - right, h - title - bottom)
    if client_box[3] > 0:
        tile = sections["client"]
        cx, cy, cw, ch = numbers(tile["rect"])
        nine(canvas, pictures[tile["picture"]], (cx, cy, cw, ch), (0, 0, 0, 0), client_box, tile=True)
    atlas = pictures[sections["titlebuttons"]["picture"]]
    states = states or {}
    boxes = title_button_boxes(sections, w, maximized)
    for name, ((bx, by, bw, bh), face) in boxes.items():
        src = numbers(sections["titlebutton." + name][face + states.get(name, "normal")])
        nine(canvas, atlas, src, (0, 0, 0, 0), (ox + bx, oy + by, bw, bh))
    cap = sections["caption"]
    il, it, ir, ib = numbers(cap["inset"])
    text_left = max(x + bw for (x, _, bw, _), _ in
                    (boxes[n] for n in TITLE_BUTTONS if sections["titlebutton." + n]["side"] == "left"))
    text_right = min(x for (x, _, _, _), _ in
                     (boxes[n] for n in TITLE_BUTTONS if sections["titlebutton." + n]["side"] == "right"))
    letters.draw(canvas, cap["font"], caption,
                 (ox + text_left + il, oy + it, ox + text_right - ir, oy + title - ib),
                 colour(cap["color.active" if active else "color.inactive"]), cap["align"])
    if client:
        client(ox + left, oy + title, client_box[2], client_box[3])


def push_button(canvas, sections, pictures, letters, box, text, state):
    keys = sections["button"]
    margin_left, margin_right = numbers(keys["margins"])
    nine(canvas, pictures[keys["picture"]], numbers(keys[state]), (margin_left, 0, margin_right, 0), box)
    x, y, w, h = box
    letters.draw(canvas, keys["font"], text, (x, y, x + w, y + h), colour(keys["color." + state]))


def menu(canvas, sections, pictures, letters, origin, items):
    keys = sections["popup"]
    pic = pictures[keys["picture"]]
    bl, bt, br, bb = numbers(keys["borders"])
    item_h = numbers(keys["item.normal"])[3]
    div_h = numbers(keys["divider"])[3]
    height = bt + bb + sum(div_h if text is None else item_h for text, _ in items)
    x0, y0 = origin
    nine(canvas, pic, numbers(keys["frame"]), (bl, bt, br, bb), (x0, y0, MENU_WIDTH, height))
    ml, mr = numbers(keys["item.margins"])
    dl, dr = numbers(keys["divider.margins"])
    tl, tr = numbers(keys["text.inset"])
    y = y0 + bt
    inner = MENU_WIDTH - bl - br
    for text, state in items:
        if text is None:
            nine(canvas, pic, numbers(keys["divider"]), (dl, 0, dr, 0), (x0 + bl, y, inner, div_h))
            y += div_h
            continue
        face = "item.hover" if state == "hover" else "item.normal"
        nine(canvas, pic, numbers(keys[face]), (ml, 0, mr, 0), (x0 + bl, y, inner, item_h))
        letters.draw(canvas, keys["font"], text, (x0 + bl + tl, y, x0 + bl + inner - tr, y + item_h),
                     colour(keys["color." + state]), "left")
        y += item_h


def shadow(canvas, box, depth=4):
    """A soft drop shadow, so windows stand off the desktop."""
    x0, y0, w, h = box
    for d in range(depth, 0, -1):
        for y in range(y0 + d, y0 + h + d):
            for x in range(x0 + d, x0 + w + d):
                if 0 <= x < canvas.width and 0 <= y < canvas.height:
                    canvas.put(x, y, (0, 0, 0), 0.05)


def compose(sections, pictures):
    letters = Lettering()
    rolled_up = numbers(sections["frame"]["borders"])
    rolled_height = rolled_up[1] + rolled_up[3]
    small = pictures[sections["frame"]["picture"]].width
    width = PAD + MAIN[0] + PAD + max(MENU_WIDTH, small) + PAD
    height = PAD + MAIN[1] + PAD
    canvas = art.Picture(width, height, DESKTOP)

    def main_client(x, y, w, h):
        label = sections["stdlabel"]
        letters.draw(canvas, label["font"], "Usage: click Start to browse through Tor,",
                     (x + 16, y + 18, x + w - 16, y + 36), colour(label["color"]), "left")
        letters.draw(canvas, label["font"], "Stop to browse directly again.",
                     (x + 16, y + 36, x + w - 16, y + 54), colour(label["color"]), "left")
        bh = numbers(sections["button"]["normal"])[3]
        bw, gap = 100, 17
        left = x + (w - 3 * bw - 2 * gap) // 2
        for i, (text, state) in enumerate((("Start", "normal"), ("Stop", "hover"), ("Exit", "pressed"))):
            push_button(canvas, sections, pictures, letters, (left + i * (bw + gap), y + h - 40, bw, bh), text, state)
        push_button(canvas, sections, pictures, letters, (x + 16, y + 70, 120, bh), "Disabled", "disabled")

    shadow(canvas, (PAD, PAD, *MAIN))
    window(canvas, sections, pictures, letters, (PAD, PAD), MAIN, "Quenvar 1.0",
           states={"minimize": "hover", "close": "hover"}, client=main_client)
    side = PAD + MAIN[0] + PAD
    items = [("Restore", "disabled"), ("Minimize to tray", "normal"), ("Roll up", "hover"),
             ("Minimize", "normal"), (None, None), ("Close", "normal")]
    menu(canvas, sections, pictures, letters, (side, PAD + 2), items)
    window(canvas, sections, pictures, letters, (side, PAD + MAIN[1] - rolled_height), (small, rolled_height),
           "Quenvar 1.0", active=False, maximized=True, states={"rollup": "pressed"})
    return canvas


def write_png(path, pic):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    rows = []
    for y in range(pic.height):
        row = bytearray(b"\x00")
        for x in range(pic.width):
            row += bytes(int(round(v)) for v in pic.get(x, y))
        rows.append(bytes(row))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", pic.width, pic.height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def write(path, sections, pictures):
    write_png(path, compose(sections, pictures))
