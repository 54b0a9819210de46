"""The artwork of the Quenvar skin: every picture the skin stores, drawn with
the standard library only.  Shapes are distance fields sampled several times
per pixel, so edges are anti-aliased and the output stays deterministic."""
import math

SUPERSAMPLE = 4

# Frame measures fixed by the program's window design.
FRAME_WIDTH, FRAME_HEIGHT = 216, 167
TITLE, SIDE, BOTTOM = 30, 7, 7
CORNER_RADIUS = 6
GLYPH_BUTTON = 18           # title-bar buttons are square
GLYPH_TOP = (TITLE - GLYPH_BUTTON) // 2
PUSH_HEIGHT, PUSH_WIDTH, PUSH_MARGIN = 20, 40, 4
MENU_ITEM_HEIGHT, MENU_DIVIDER_HEIGHT = 20, 4
POPUP_SIZE, POPUP_BORDER, MENU_ITEM_WIDTH, MENU_ITEM_MARGIN = 16, 3, 16, 3
CLIENT_TILE = 32

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
TITLE_TOP = (0x4F, 0x95, 0xEB)
TITLE_BOTTOM = (0x23, 0x62, 0xC8)
BORDER = (0x23, 0x62, 0xC8)
OUTLINE = (0x12, 0x3C, 0x82)
CLIENT_EDGE = (0x1A, 0x4E, 0xA6)
CLIENT_BASE = (0xF4, 0xF7, 0xFC)
CLIENT_STRIPE = (0xEA, 0xF0, 0xF8)
GLYPH = (0xFF, 0xFF, 0xFF)
HOVER_WASH = (0xFF, 0xFF, 0xFF, 0.24)
PRESSED_WASH = (0x0C, 0x2E, 0x6A, 0.55)
CLOSE_HOVER = (0xE2, 0x4B, 0x4F)
CLOSE_PRESSED = (0xB0, 0x2E, 0x33)
MENU_BACK = (0x1D, 0x3E, 0x74)
MENU_OUTLINE = (0x0B, 0x22, 0x4B)
MENU_BEVEL = (0x35, 0x5E, 0x9E)
MENU_HOVER_TOP = (0xEA, 0xF3, 0xFE)
MENU_HOVER_BOTTOM = (0xC3, 0xDA, 0xF7)
MENU_HOVER_EDGE = (0x8F, 0xB8, 0xEE)
DIVIDER_DARK = (0x11, 0x2B, 0x55)
DIVIDER_LIGHT = (0x3E, 0x68, 0xA8)
# Push buttons: (top, bottom, edge) per state.  Hover and pressed are dark
# because their text is white.
PUSH_FACES = {
    "normal": ((0xFF, 0xFF, 0xFF), (0xD9, 0xE6, 0xF7), (0x86, 0xA6, 0xD6)),
    "hover": ((0x4C, 0x93, 0xEA), (0x1F, 0x5E, 0xC2), (0x16, 0x47, 0x9A)),
    "pressed": ((0x18, 0x4A, 0x96), (0x27, 0x62, 0xBC), (0x0F, 0x35, 0x75)),
    "disabled": ((0xF3, 0xF4, 0xF6), (0xE4, 0xE7, 0xEC), (0xBD, 0xC4, 0xCE)),
}
PUSH_RADIUS = 3.0


class Picture:
    """Opaque RGB pixels, top row first."""

    def __init__(self, width, height, colour=BLACK):
        self.width, self.height = width, height
        self.pixels = [tuple(map(float, colour))] * (width * height)

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def put(self, x, y, colour, alpha=1.0):
        """Blends `colour` over the pixel by `alpha`."""
        if alpha <= 0.0:
            return
        old = self.pixels[y * self.width + x]
        self.pixels[y * self.width + x] = tuple(o + (c - o) * alpha for o, c in zip(old, colour))

    def fill(self, x0, y0, w, h, colour):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, colour(x, y) if callable(colour) else colour)

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.put(x0 + x, y0 + y, other.get(x, y))

    def paint(self, field, colour, alpha=1.0, box=None):
        """Blends `colour` where the distance field is negative, weighted by
        the share of sub-samples inside the shape."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        n = SUPERSAMPLE
        offs = [(i + 0.5) / n for i in range(n)]
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = sum(1 for oy in offs for ox in offs if field(x + ox, y + oy) <= 0.0)
                if hits:
                    c = colour(x, y) if callable(colour) else colour
                    self.put(x, y, c, alpha * hits / (n * n))

    def bgra(self):
        out = bytearray()
        for r, g, b in self.pixels:
            out += bytes((int(round(b)), int(round(g)), int(round(r)), 255))
        return bytes(out)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rounded_box(x0, y0, x1, y1, r):
    """Distance field of a rectangle with corners rounded by r."""
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def field(x, y):
        dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(dx, 0.0), max(dy, 0.0)) + min(max(dx, dy), 0.0) - r
    return field


def stroke(points, width):
    """Distance field of a polyline drawn with a round pen."""
    segments = list(zip(points, points[1:]))

    def field(x, y):
        best = float("inf")
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return best - width / 2
    return field


def ring(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - width / 2


def disc(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def union(*fields):
    return lambda x, y: min(f(x, y) for f in fields)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def title_colour(y):
    """The title bar's gradient; glyph buttons reuse it so they sit on it
    seamlessly."""
    return lerp(TITLE_TOP, TITLE_BOTTOM, min(1.0, max(0.0, (y - 1) / (TITLE - 3))))


def frame_mask():
    """White inside the window, black outside: rounded top corners."""
    mask = Picture(FRAME_WIDTH, FRAME_HEIGHT, WHITE)
    r = CORNER_RADIUS
    for y in range(r):
        for x in range(r):
            if math.hypot(x + 0.5 - r, y + 0.5 - r) > r:
                mask.put(x, y, BLACK)
                mask.put(FRAME_WIDTH - 1 - x, y, BLACK)
    return mask


def frame(mask):
    pic = Picture(FRAME_WIDTH, FRAME_HEIGHT, CLIENT_BASE)
    pic.fill(0, 0, FRAME_WIDTH, TITLE, lambda x, y: title_colour(y))
    pic.fill(0, TITLE, SIDE, FRAME_HEIGHT - TITLE, BORDER)
    pic.fill(FRAME_WIDTH - SIDE, TITLE, SIDE, FRAME_HEIGHT - TITLE, BORDER)
    pic.fill(0, FRAME_HEIGHT - BOTTOM, FRAME_WIDTH, BOTTOM, BORDER)
    # A darker seam around the client area keeps it apart from the border.
    pic.fill(SIDE - 1, TITLE - 1, FRAME_WIDTH - 2 * SIDE + 2, 1, CLIENT_EDGE)
    pic.fill(SIDE - 1, FRAME_HEIGHT - BOTTOM, FRAME_WIDTH - 2 * SIDE + 2, 1, CLIENT_EDGE)
    pic.fill(SIDE - 1, TITLE, 1, FRAME_HEIGHT - TITLE - BOTTOM, CLIENT_EDGE)
    pic.fill(FRAME_WIDTH - SIDE, TITLE, 1, FRAME_HEIGHT - TITLE - BOTTOM, CLIENT_EDGE)

    def inside(x, y):
        return 0 <= x < FRAME_WIDTH and 0 <= y < FRAME_HEIGHT and mask.get(x, y)[0] > 0

    def edge_distance(x, y):
        if not inside(x, y):
            return -1
        for d in (0, 1):
            if any(not inside(x + dx, y + dy) for dx in range(-d - 1, d + 2)
                   for dy in range(-d - 1, d + 2) if abs(dx) + abs(dy) == d + 1):
                return d
        return 2
    for y in range(FRAME_HEIGHT):
        for x in range(FRAME_WIDTH):
            d = edge_distance(x, y)
            if d == 0:
                pic.put(x, y, OUTLINE)
            elif d == 1 and y < TITLE - 1:
                pic.put(x, y, WHITE, 0.28)     # glassy rim along the title bar
    return pic


def client_tile():
    """Faint diagonal pinstripes: seamless at the tile's period."""
    tile = Picture(CLIENT_TILE, CLIENT_TILE, CLIENT_BASE)
    for y in range(CLIENT_TILE):
        for x in range(CLIENT_TILE):
            if (x + y) % 4 == 0:
                tile.put(x, y, CLIENT_STRIPE)
    return tile


def glyphs():
    """Pen shapes of the title-bar glyphs in an 18x18 box."""
    pen = 1.5
    c = GLYPH_BUTTON / 2
    onion = union(ring(c, c + 0.5, 4.6, 1.4), disc(c, c + 0.5, 1.7),
                  stroke([(c, c - 4.1), (c + 1.6, c - 6.2)], 1.3))
    return {
        "system": onion,
        "tray": union(stroke([(5.0, 6.0), (9, 10), (13.0, 6.0)], pen),
                      stroke([(4.5, 13.5), (13.5, 13.5)], pen)),
        "rollup": union(stroke([(4.5, 4.5), (13.5, 4.5)], pen),
                        stroke([(5.0, 12.0), (9, 8), (13.0, 12.0)], pen)),
        "minimize": stroke([(5, 12.5), (13, 12.5)], pen + 0.2),
        "maximize": subtract(rounded_box(4.5, 4.5, 13.5, 13.5, 1.0),
                             rounded_box(5.8, 7.0, 12.2, 12.2, 0.3)),
        # The front window whole, of the one behind only what shows.
        "restore": union(subtract(subtract(rounded_box(7.0, 3.5, 14.5, 11.0, 0.8),
                                           rounded_box(8.2, 5.6, 13.3, 9.8, 0.2)),
                                  rounded_box(2.5, 6.0, 12.0, 15.5, 0.8)),
                         subtract(rounded_box(3.5, 7.0, 11.0, 14.5, 0.8),
                                  rounded_box(4.7, 9.1, 9.8, 13.3, 0.2))),
        "close": union(stroke([(5.5, 5.5), (12.5, 12.5)], pen + 0.1),
                       stroke([(12.5, 5.5), (5.5, 12.5)], pen + 0.1)),
    }


TITLE_GLYPH_ORDER = ("system", "tray", "rollup", "minimize", "maximize", "restore", "close")
TITLE_STATES = ("normal", "hover", "pressed")


def title_buttons():
    """One row per glyph, one column per state."""
    n = GLYPH_BUTTON
    atlas = Picture(n * len(TITLE_STATES), n * len(TITLE_GLYPH_ORDER))
    shapes = glyphs()
    for row, name in enumerate(TITLE_GLYPH_ORDER):
        for col, state in enumerate(TITLE_STATES):
            face = Picture(n, n)
            face.fill(0, 0, n, n, lambda x, y: title_colour(GLYPH_TOP + y))
            plate = rounded_box(0.5, 0.5, n - 0.5, n - 0.5, 3.5)
            if state == "hover":
                colour, alpha = (CLOSE_HOVER, 1.0) if name == "close" else (HOVER_WASH[:3], HOVER_WASH[3])
                face.paint(plate, colour, alpha)
            elif state == "pressed":
                colour, alpha = (CLOSE_PRESSED, 1.0) if name == "close" else (PRESSED_WASH[:3], PRESSED_WASH[3])
                face.paint(plate, colour, alpha)
            face.paint(shapes[name], GLYPH, 1.0)
            atlas.paste(face, col * n, row * n)
    return atlas


def push_buttons():
    """The four push-button faces stacked top to bottom."""
    order = ("normal", "hover", "pressed", "disabled")
    atlas = Picture(PUSH_WIDTH, PUSH_HEIGHT * len(order), CLIENT_BASE)
    for i, state in enumerate(order):
        top, bottom, edge = PUSH_FACES[state]
        y0 = i * PUSH_HEIGHT
        outer = rounded_box(0, y0, PUSH_WIDTH, y0 + PUSH_HEIGHT, PUSH_RADIUS)
        inner = rounded_box(1, y0 + 1, PUSH_WIDTH - 1, y0 + PUSH_HEIGHT - 1, PUSH_RADIUS - 1)
        atlas.paint(outer, edge)
        atlas.paint(inner, lambda x, y: lerp(top, bottom, (y - y0 - 1) / (PUSH_HEIGHT - 3)))
        if state in ("normal", "hover"):
            # A soft light line under the top edge, as on glass.
            atlas.paint(rounded_box(2, y0 + 1, PUSH_WIDTH - 2, y0 + 2, 0.5), WHITE, 0.35)
    return atlas


def popup():
    """Popup frame, item normal and highlighted, divider: one picture.
    Layout: frame at (0,0), items to its right, the divider below them."""
    width = POPUP_SIZE + 2 * MENU_ITEM_WIDTH
    height = max(POPUP_SIZE, MENU_ITEM_HEIGHT + MENU_DIVIDER_HEIGHT)
    pic = Picture(width, height, MENU_BACK)
    s = POPUP_SIZE
    pic.fill(0, 0, s, s, MENU_OUTLINE)
    pic.fill(1, 1, s - 2, s - 2, MENU_BEVEL)
    pic.fill(2, 2, s - 3, s - 3, MENU_BACK)
    x0 = s + MENU_ITEM_WIDTH
    pic.fill(x0, 0, MENU_ITEM_WIDTH, MENU_ITEM_HEIGHT, MENU_BACK)
    bar = rounded_box(x0 + 1, 1, x0 + MENU_ITEM_WIDTH - 1, MENU_ITEM_HEIGHT - 1, 2.0)
    inner = rounded_box(x0 + 2, 2, x0 + MENU_ITEM_WIDTH - 2, MENU_ITEM_HEIGHT - 2, 1.2)
    pic.paint(bar, MENU_HOVER_EDGE)
    pic.paint(inner, lambda x, y: lerp(MENU_HOVER_TOP, MENU_HOVER_BOTTOM, (y - 2) / (MENU_ITEM_HEIGHT - 5)))
    dy = MENU_ITEM_HEIGHT
    pic.fill(s, dy + 1, MENU_ITEM_WIDTH, 1, DIVIDER_DARK)
    pic.fill(s, dy + 2, MENU_ITEM_WIDTH, 1, DIVIDER_LIGHT)
    return pic


def draw_all():
    """Every picture by its stored name."""
    mask = frame_mask()
    return {
        "frame": frame(mask),
        "frame.mask": mask,
        "client": client_tile(),
        "titlebuttons": title_buttons(),
        "button": push_buttons(),
        "popup": popup(),
    }
