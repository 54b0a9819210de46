#!/usr/bin/env python3
"""Draw the Quenvar program icon and write it as a Windows .ico file.

Usage: python3 tools/make_icon.py OUT.ico [--png-preview PREVIEW.png]

Standard library only, so the build needs no imaging packages.  Output is
byte-for-byte deterministic (no timestamps, no randomness).
"""
import argparse
import math
import struct
import zlib

# The shell's sizes at 100-200 %: small icons 16/20/24/32, large 32/40/48/64.
SIZES = (64, 48, 40, 32, 24, 20, 16)  # directory order: largest first
SUPERSAMPLE = 8               # 8x8 samples per pixel for anti-aliasing

DISC_TOP = (0x5A, 0xA6, 0xF8)
DISC_BOTTOM = (0x15, 0x57, 0xC4)
RIM = (0x0C, 0x3C, 0x94)
WHITE = (0xFF, 0xFF, 0xFF)

# Per-size geometry in pixels, tuned so edges land on the pixel grid at
# small sizes instead of smearing.  onion: (bulb centre y, bulb radius,
# neck radius, centre-to-tip height, shoulder blend); bands: widths of the
# alternating white/blue layers from the outside in (the rest is white core).
DESIGNS = {
    48: dict(disc=23.0, rim=1.5, onion=(29.0, 13.0, 1.5, 21.0, 9.0),
             bands=(3.0, 2.0, 2.5, 2.0), gloss=(17.0, 2.6, 0.55)),
    32: dict(disc=15.4, rim=1.1, onion=(19.0, 9.0, 1.0, 14.0, 6.0),
             bands=(2.0, 1.5, 2.0, 1.5), gloss=(11.3, 1.8, 0.55)),
    16: dict(disc=8.0, rim=1.0, onion=(9.0, 5.0, 1.0, 6.6, 3.0),
             bands=(1.8, 1.2), gloss=None),
}



def scaled_design(base, size):
    """A design drawn for `base` pixels, proportioned for `size`."""
    k = size / base
    d = DESIGNS[base]
    return dict(disc=d["disc"] * k, rim=d["rim"] * k,
                onion=tuple(v * k for v in d["onion"]),
                bands=tuple(v * k for v in d["bands"]),
                gloss=None if d["gloss"] is None else (d["gloss"][0] * k, d["gloss"][1] * k, d["gloss"][2]))


# The in-between sizes follow the nearest hand-tuned design below them.
DESIGNS.update({64: scaled_design(48, 64), 40: scaled_design(32, 40),
                24: scaled_design(16, 24), 20: scaled_design(16, 20)})


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, colour, alpha):
    """Composite a straight-alpha colour over a premultiplied RGBA sample."""
    r, g, b, a = dst
    k = 1.0 - alpha
    return (colour[0] * alpha + r * k, colour[1] * alpha + g * k,
            colour[2] * alpha + b * k, alpha + a * k)


def capsule_distance(x, y, x0, y0, x1, y1, r):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - r


def bulb_distance(x, y, r1, neck, h, k):
    """Distance-like field of an onion profile, y up: a round bulb of radius
    r1 smoothly merged (blend width k) into a thin neck reaching height h.
    The smooth union gives the concave shoulders that make it read as an
    onion rather than a water drop."""
    a = math.hypot(x, y) - r1
    b = capsule_distance(x, y, 0.0, r1 * 0.5, 0.0, h, neck)
    m = max(k - abs(a - b), 0.0) / k
    return min(a, b) - m * m * k / 4.0


def scene(size, d, x, y):
    """One sub-sample at (x, y): premultiplied RGB 0..255, alpha 0..1."""
    c = size / 2.0
    dist = math.hypot(x - c, y - c)
    px = (0.0, 0.0, 0.0, 0.0)
    if dist > d["disc"]:
        return px
    # Vertical gradient gives depth; the darker rim keeps the edge readable
    # on light taskbars.
    t = min(1.0, max(0.0, (y - (c - d["disc"])) / (2 * d["disc"])))
    px = over(px, lerp(DISC_TOP, DISC_BOTTOM, t), 1.0)
    if dist > d["disc"] - d["rim"]:
        px = over(px, RIM, 0.85)
    if d["gloss"]:
        # Short highlight arc in the upper-left, like light on a glass bead.
        radius, stroke, alpha = d["gloss"]
        ang = math.degrees(math.atan2(c - y, c - x))   # 0 = left, 90 = up
        if abs(dist - radius) <= stroke / 2 and 28 <= ang <= 62:
            px = over(px, WHITE, alpha)
    # Onion bulb: alternating white/blue inset layers of one outline.
    cy, r1, neck, h, k = d["onion"]
    sd = bulb_distance(x - c, cy - y, r1, neck, h, k)
    if sd <= 0.0:
        depth, layer = -sd, 0
        for w in d["bands"]:
            if depth < w:
                break
            depth -= w
            layer += 1
        if layer % 2 == 0:
            px = over(px, WHITE, 1.0)
    return px


def render(size):
    """Return rows (top-down) of straight-alpha RGBA byte tuples."""
    d = DESIGNS[size]
    n = SUPERSAMPLE
    offs = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(size):
        row = []
        for px_ in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offs:
                for ox in offs:
                    s = scene(size, d, px_ + ox, py + oy)
                    for k in range(4):
                        acc[k] += s[k]
            r, g, b, a = (v / (n * n) for v in acc)
            ab = int(round(a * 255))
            if ab == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(min(255, int(round(v / a))) for v in (r, g, b)) + (ab,))
        rows.append(row)
    return rows


def png_chunk(tag, data):
    return (struct.pack(">I", len(data)) + tag + data +
            struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))


def png_image(size, rows):
    """One icon frame as a PNG with its alpha: a third of the uncompressed
    bitmap-and-mask frame. Windows (Vista and later) and Wine load PNG frames
    of any size."""
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def build_ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, rows in images:
        assert len(rows) == size and all(len(row) == size for row in rows), size
        blob = png_image(size, rows)
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(blob),
                           offset)
        offset += len(blob)
        blobs.append(blob)
    out += b"".join(blobs)
    return out


def write_png(path, width, height, pixels):
    """pixels: list of rows of RGB tuples."""
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)
    png = (b"\x89PNG\r\n\x1a\n" +
           png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def write_preview(path, images, scale=4, pad=16):
    backgrounds = ((0xF3, 0xF3, 0xF3), (0x20, 0x22, 0x26))
    band = max(s for s, _ in images) * scale + 2 * pad
    width = pad + sum(s * scale + pad for s, _ in images)
    canvas = [[bg] * width for bg in backgrounds for _ in range(band)]
    for i, bg in enumerate(backgrounds):
        x0 = pad
        for size, rows in images:
            y0 = i * band + (band - size * scale) // 2
            for y in range(size * scale):
                for x in range(size * scale):
                    r, g, b, a = rows[y // scale][x // scale]
                    f = a / 255.0
                    canvas[y0 + y][x0 + x] = tuple(
                        int(round(c * f + k * (1 - f))) for c, k in zip((r, g, b), bg))
            x0 += size * scale + pad
    write_png(path, width, len(canvas), canvas)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", help="output .ico path")
    ap.add_argument("--png-preview", metavar="PNG",
                    help="also write an enlarged preview on light/dark backgrounds")
    args = ap.parse_args()
    images = [(s, render(s)) for s in SIZES]
    with open(args.out, "wb") as f:
        f.write(build_ico(images))
    if args.png_preview:
        write_preview(args.png_preview, images)


if __name__ == "__main__":
    main()
