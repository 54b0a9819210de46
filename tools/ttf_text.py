"""Just enough TrueType to letter the skin preview: simple glyph outlines,
advance widths, anti-aliased fill.  No hinting, no kerning."""
import math
import struct

SUBSAMPLES = 4


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        count = self._u16(4)
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = offset
        head, hhea = self.tables["head"], self.tables["hhea"]
        self.units = self._u16(head + 18)
        self.long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        self.ascent, self.descent = struct.unpack_from(">hh", self.data, hhea + 4)
        self.metrics = self._u16(hhea + 34)
        self.cmap = self._find_unicode_map()

    def _u16(self, at):
        return struct.unpack_from(">H", self.data, at)[0]

    def _find_unicode_map(self):
        cmap = self.tables["cmap"]
        for i in range(self._u16(cmap + 2)):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, cmap + 4 + 8 * i)
            if (platform, encoding) == (3, 1) and self._u16(cmap + offset) == 4:
                return cmap + offset
        raise ValueError("no Unicode BMP character map")

    def glyph(self, ch):
        code, t = ord(ch), self.cmap
        segments = self._u16(t + 6) // 2
        ends = t + 14
        starts = ends + 2 * segments + 2
        deltas = starts + 2 * segments
        ranges = deltas + 2 * segments
        for i in range(segments):
            if self._u16(ends + 2 * i) < code:
                continue
            start = self._u16(starts + 2 * i)
            if start > code:
                return 0
            delta, offset = self._u16(deltas + 2 * i), self._u16(ranges + 2 * i)
            if offset == 0:
                return (code + delta) & 0xFFFF
            g = self._u16(ranges + 2 * i + offset + 2 * (code - start))
            return (g + delta) & 0xFFFF if g else 0
        return 0

    def advance(self, gid):
        hmtx = self.tables["hmtx"]
        return self._u16(hmtx + 4 * min(gid, self.metrics - 1))

    def contours(self, gid):
        """Outline as closed polylines in font units, y up."""
        loca = self.tables["loca"]
        if self.long_loca:
            start, end = struct.unpack_from(">II", self.data, loca + 4 * gid)
        else:
            start, end = (2 * v for v in struct.unpack_from(">HH", self.data, loca + 2 * gid))
        if start == end:
            return []
        at = self.tables["glyf"] + start
        count = struct.unpack_from(">h", self.data, at)[0]
        if count < 0:
            return []                     # composite glyphs are not needed here
        ends = struct.unpack_from(">%dH" % count, self.data, at + 10)
        points = ends[-1] + 1
        at += 10 + 2 * count
        at += 2 + self._u16(at)
        flags = []
        while len(flags) < points:
            flag = self.data[at]
            at += 1
            flags.append(flag)
            if flag & 8:
                flags += [flag] * self.data[at]
                at += 1
        xs, at = self._coordinates(flags, at, 2, 16)
        ys, _ = self._coordinates(flags, at, 4, 32)
        outlines, first = [], 0
        for last in ends:
            pts = [(xs[i], ys[i], flags[i] & 1) for i in range(first, last + 1)]
            outlines.append(_flatten(pts))
            first = last + 1
        return outlines

    def _coordinates(self, flags, at, short_bit, same_bit):
        value, out = 0, []
        for flag in flags:
            if flag & short_bit:
                step = self.data[at]
                at += 1
                value += step if flag & same_bit else -step
            elif not flag & same_bit:
                value += struct.unpack_from(">h", self.data, at)[0]
                at += 2
            out.append(value)
        return out, at


def _flatten(pts):
    """Quadratic contour to a polyline; off-curve neighbours imply an
    on-curve point midway."""
    expanded = []
    for i, (x, y, on) in enumerate(pts):
        px, py, pon = pts[i - 1]
        if not on and not pon:
            expanded.append(((x + px) / 2, (y + py) / 2, 1))
        expanded.append((x, y, on))
    start = next(i for i, p in enumerate(expanded) if p[2])
    ring = expanded[start:] + expanded[:start] + [expanded[start]]
    line = [ring[0][:2]]
    i = 1
    while i < len(ring):
        x, y, on = ring[i]
        if on:
            line.append((x, y))
            i += 1
            continue
        (ax, ay), (bx, by) = line[-1], ring[i + 1][:2]
        for k in range(1, 7):
            t = k / 6
            line.append(((1 - t) ** 2 * ax + 2 * t * (1 - t) * x + t * t * bx,
                         (1 - t) ** 2 * ay + 2 * t * (1 - t) * y + t * t * by))
        i += 2
    return line


def measure(font, text, cell_height):
    scale = cell_height / (font.ascent - font.descent)
    return sum(font.advance(font.glyph(ch)) for ch in text) * scale


def draw(canvas, font, text, x, top, cell_height, colour, clip=None):
    """Letters `text` with its cell's top-left at (x, top), nonzero fill."""
    scale = cell_height / (font.ascent - font.descent)
    baseline = top + font.ascent * scale
    edges = []
    pen = x
    for ch in text:
        gid = font.glyph(ch)
        for outline in font.contours(gid):
            pts = [(pen + px * scale, baseline - py * scale) for px, py in outline]
            edges += list(zip(pts, pts[1:]))
        pen += font.advance(gid) * scale
    x0, y0, x1, y1 = clip or (0, 0, canvas.width, canvas.height)
    n = SUBSAMPLES
    for row in range(max(y0, int(top)), min(y1, int(math.ceil(top + cell_height)) + 1)):
        cover = {}
        for sub in range(n):
            sy = row + (sub + 0.5) / n
            crossings = []
            for (ax, ay), (bx, by) in edges:
                if (ay <= sy < by) or (by <= sy < ay):
                    crossings.append((ax + (sy - ay) * (bx - ax) / (by - ay), 1 if by > ay else -1))
            crossings.sort()
            winding = 0
            for (xa, wa), (xb, _) in zip(crossings, crossings[1:]):
                winding += wa
                if winding == 0:
                    continue
                for k in range(math.ceil(xa * n - 0.5), math.ceil(xb * n - 0.5)):
                    cover[k // n] = cover.get(k // n, 0) + 1
        for col, hits in cover.items():
            if x0 <= col < x1:
                canvas.put(col, row, colour, min(1.0, hits / (n * n)))
