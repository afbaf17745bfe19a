#!/usr/bin/env python3
"""Draw the program's images and write them as XPM 3 C arrays.

Everything is computed here from simple geometry (pure Python, no
third-party modules) and the output is fully deterministic:

    python3 images/generate.py          # (re)write the .xpm files
    python3 images/generate.py --check  # verify the written files

Each picture is rendered with supersampling (coverage -> anti-aliasing),
then its palette is adjusted to an exact number of distinct colours:
too many colours are merged (uniform quantisation followed by merging
the rarest colour into its nearest neighbour), too few are topped up by
nudging single pixels of the most common colour by one step, which is
invisible.
"""

import math
import os
import re
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))

# name -> (array name, width, height, colours incl. None, has None)
IMAGES = {
    "logo": ("logo_xpm", 151, 89, 2060, False),
    "tick": ("tick_xpm", 22, 22, 73, True),
    "cross": ("cross_xpm", 22, 22, 60, True),
    "key": ("key_xpm", 20, 14, 5, True),
    "icon": ("icon_xpm", 32, 32, 256, False),
}

# Characters usable in pixel keys: printable ASCII without '"' and '\\'
# (which would need escaping in C) and '?' (avoids trigraph warnings).
KEY_CHARS = "".join(chr(c) for c in range(32, 127) if chr(c) not in '"\\?')


# ---------------------------------------------------------------- helpers

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t,
            a[1] + (b[1] - a[1]) * t,
            a[2] + (b[2] - a[2]) * t)


def scale(c, f):
    return (c[0] * f, c[1] * f, c[2] * f)


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def hexcol(s):
    return (int(s[1:3], 16) / 255.0, int(s[3:5], 16) / 255.0,
            int(s[5:7], 16) / 255.0)


WHITE = (1.0, 1.0, 1.0)


def seg_closest(px, py, ax, ay, bx, by):
    """Closest point on segment AB to P, and its distance."""
    vx, vy = bx - ax, by - ay
    ll = vx * vx + vy * vy
    t = 0.0 if ll == 0 else clamp(((px - ax) * vx + (py - ay) * vy) / ll)
    cx, cy = ax + vx * t, ay + vy * t
    return math.hypot(px - cx, py - cy), cx, cy


def poly_closest(px, py, pts):
    best = (1e9, 0.0, 0.0)
    for i in range(len(pts) - 1):
        r = seg_closest(px, py, pts[i][0], pts[i][1],
                        pts[i + 1][0], pts[i + 1][1])
        if r[0] < best[0]:
            best = r
    return best


def poly_dist(px, py, pts):
    return poly_closest(px, py, pts)[0]


def in_ellipse(px, py, cx, cy, rx, ry):
    u, v = (px - cx) / rx, (py - cy) / ry
    return u * u + v * v <= 1.0


def to8(c):
    return tuple(int(round(clamp(v) * 255.0)) for v in c)


def render(width, height, sample, n):
    """Supersample sample(x, y) -> (r, g, b) or None on an n x n grid.

    Returns one (colour, coverage) pair per pixel, row by row; colour is
    the mean of the covered samples (None if nothing is covered).
    """
    offs = [(i + 0.5) / n for i in range(n)]
    total = float(n * n)
    out = []
    for y in range(height):
        for x in range(width):
            r = g = b = 0.0
            hits = 0
            for oy in offs:
                for ox in offs:
                    c = sample(x + ox, y + oy)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        hits += 1
            if hits:
                out.append(((r / hits, g / hits, b / hits), hits / total))
            else:
                out.append((None, 0.0))
    return out


def flatten_alpha(rendered, halo, threshold):
    """Binary transparency: weak coverage -> None, partial -> blend."""
    pixels = []
    for col, a in rendered:
        if col is None or a < threshold:
            pixels.append(None)
        else:
            pixels.append(to8(mix(halo, col, a)))
    return pixels


# ------------------------------------------------------ exact palettes

def _quantise(c, q):
    return tuple(min(255, int(round(round(v / q) * q))) for v in c)


def fit_palette(pixels, n):
    """Return pixels (None kept) using exactly n distinct colours."""
    pixels = list(pixels)
    idx = [i for i, p in enumerate(pixels) if p is not None]
    if len(idx) < n:
        raise ValueError("not enough opaque pixels for %d colours" % n)

    if len(set(pixels[i] for i in idx)) > n:
        # Coarsest uniform step that still leaves at least n colours.
        best_q = 1.0
        for k in range(1, 400):
            q = 1.0 + 0.05 * k
            cnt = len(set(_quantise(pixels[i], q) for i in idx))
            if cnt < n:
                break
            best_q = q
        for i in idx:
            pixels[i] = _quantise(pixels[i], best_q)

        counts = Counter(pixels[i] for i in idx)
        while len(counts) > n:
            # Rarest colour (ties: smallest value) goes to its nearest.
            victim = min(counts, key=lambda c: (counts[c], c))
            target = min((c for c in counts if c != victim),
                         key=lambda c: ((c[0] - victim[0]) ** 2 +
                                        (c[1] - victim[1]) ** 2 +
                                        (c[2] - victim[2]) ** 2, c))
            for i in idx:
                if pixels[i] == victim:
                    pixels[i] = target
            counts[target] += counts.pop(victim)

    counts = Counter(pixels[i] for i in idx)
    nudges = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (-1, 0, 0), (0, -1, 0),
              (0, 0, -1), (1, 1, 1), (-1, -1, -1), (1, 1, 0), (0, 1, 1),
              (1, 0, 1), (-1, -1, 0), (0, -1, -1), (-1, 0, -1),
              (2, 0, 0), (0, 2, 0), (0, 0, 2), (-2, 0, 0), (0, -2, 0),
              (0, 0, -2)]
    while len(counts) < n:
        common = max(counts, key=lambda c: (counts[c], c))
        if counts[common] < 2:
            raise ValueError("cannot add colours")
        # Nudge the last pixel (in reading order) of that colour.
        j = max(i for i in idx if pixels[i] == common)
        for d in nudges:
            cand = tuple(min(255, max(0, common[k] + d[k])) for k in range(3))
            if cand not in counts:
                break
        else:
            raise ValueError("no free neighbour colour")
        pixels[j] = cand
        counts[common] -= 1
        counts[cand] = 1
    return pixels


# ------------------------------------------------------------- output

def make_keys(count, cpp):
    keys = []
    if cpp == 1:
        keys = list(KEY_CHARS)
    else:
        for a in KEY_CHARS:
            for b in KEY_CHARS:
                keys.append(a + b)
    if count > len(keys):
        raise ValueError("too many colours for %d chars per pixel" % cpp)
    return keys[:count]


def write_xpm(name, pixels):
    array, w, h, ncolors, has_none = IMAGES[name]
    assert len(pixels) == w * h
    counts = Counter(pixels)
    cpp = 1 if ncolors <= len(KEY_CHARS) else 2
    # None first (as blank), then colours by frequency, ties by value.
    colours = sorted((c for c in counts if c is not None),
                     key=lambda c: (-counts[c], c))
    if None in counts:
        colours.insert(0, None)
    keys = make_keys(len(colours), cpp)
    keymap = dict(zip(colours, keys))

    lines = ["/* XPM */",
             "/* Generated by images/generate.py - do not edit. */",
             "static const char *const %s[] = {" % array,
             '"%d %d %d %d",' % (w, h, len(colours), cpp)]
    for c in colours:
        value = "None" if c is None else "#%02X%02X%02X" % c
        lines.append('"%s c %s",' % (keymap[c], value))
    for y in range(h):
        row = "".join(keymap[pixels[y * w + x]] for x in range(w))
        lines.append('"%s"%s' % (row, "," if y < h - 1 else ""))
    lines.append("};")
    with open(os.path.join(HERE, name + ".xpm"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ------------------------------------------------------------ the mark

EMBLEM_TOP = hexcol("#2F6FD6")     # blue, top left
EMBLEM_BOTTOM = hexcol("#0E9C8B")  # teal, bottom right
BUG_LIGHT = hexcol("#FFFFFF")
BUG_SHADE = hexcol("#CFE0EE")

# The beetle, seen from above, in its own units (y grows downwards, the
# origin is the middle of the drawing).  Legs/antennae are given for the
# right-hand side and mirrored.
BUG_LEGS = [
    [(6.0, -10.0), (11.0, -12.0), (13.0, -16.5)],
    [(8.0, 0.0), (14.0, -1.5), (17.0, 2.5)],
    [(8.0, 11.0), (13.5, 14.5), (15.0, 21.0)],
]
BUG_ANTENNA = [(1.2, -21.5), (3.0, -25.0), (5.5, -27.2), (8.5, -28.0)]
BUG_CENTRE_SHIFT = -3.0


def bug_hit(u, v, half_line, seam):
    """Colour of the beetle at local (u, v), or None if not on it."""
    v += BUG_CENTRE_SHIFT
    au = abs(u)
    shade = mix(BUG_LIGHT, BUG_SHADE, clamp((v + 24.0) / 46.0) ** 1.3)
    # wing cases (with the seam between them left open)
    if in_ellipse(au, v, 0.0, 7.5, 11.0, 13.0):
        if au < seam:
            return None
        # a soft highlight on each wing case, upper outer area
        hl = math.hypot((au - 5.0) / 4.5, (v - 1.0) / 7.0)
        return mix(shade, WHITE, 0.8 * (1.0 - smoothstep(0.0, 1.0, hl)))
    if in_ellipse(au, v, 0.0, -10.5, 7.5, 3.8):      # shield
        return shade
    if in_ellipse(au, v, 0.0, -19.5, 3.8, 3.8):      # head
        return shade
    if au > 0.5:
        for leg in BUG_LEGS:
            if poly_dist(au, v, leg) <= half_line:
                return shade
    if poly_dist(au, v, BUG_ANTENNA) <= half_line * 0.75:
        return shade
    return None


def emblem_colour(dx, dy, radius, vignette_r):
    """Gradient field of the emblem at offset (dx, dy) from its centre."""
    t = clamp(0.5 + (dx * 0.55 + dy * 0.83) / (2.0 * radius))
    col = mix(EMBLEM_TOP, EMBLEM_BOTTOM, smoothstep(0.0, 1.0, t))
    k = (math.hypot(dx, dy) / vignette_r) ** 2
    col = scale(col, 1.0 - 0.16 * k)
    hr = math.hypot((dx + 0.30 * radius) / (0.85 * radius),
                    (dy + 0.48 * radius) / (0.55 * radius))
    return mix(col, WHITE, 0.20 * (1.0 - smoothstep(0.0, 1.0, hr)))


# ------------------------------------------------------------- logo

LOGO_W, LOGO_H = 151, 89
L_CX, L_CY, L_R = 75.5, 35.0, 30.0
L_BUG_SCALE = 0.82
TEXT_COLOUR = hexcol("#1E3350")
TEXT_TOP, TEXT_BOTTOM = 70.0, 85.0
TEXT_HALF = 1.35          # half stroke width of the lettering
TEXT_GAP = 7.6            # between stroke centres of adjacent letters


def _arc(cx, cy, rx, ry, a0, a1, steps):
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / steps),
             cy + ry * math.sin(a0 + (a1 - a0) * i / steps))
            for i in range(steps + 1)]


def _letters():
    """'TORVINK' as stroked polylines; u in pixels, v in 0..1."""
    bowl = _arc(6.0, 0.26, 4.0, 0.26, -math.pi / 2, math.pi / 2, 16)
    return [
        ("T", 10.0, [[(0, 0), (10, 0)], [(5, 0), (5, 1)]]),
        ("O", 12.0, [_arc(6.0, 0.5, 6.0, 0.5, 0, 2 * math.pi, 48)]),
        ("R", 10.0, [[(0, 1), (0, 0)] + bowl + [(0, 0.52)],
                     [(5.2, 0.52), (10, 1)]]),
        ("V", 11.0, [[(0, 0), (5.5, 1), (11, 0)]]),
        ("I", 0.0, [[(0, 0), (0, 1)]]),
        ("N", 10.0, [[(0, 1), (0, 0), (10, 1), (10, 0)]]),
        ("K", 10.0, [[(0, 0), (0, 1)], [(10, 0), (0, 0.62)],
                     [(3.6, 0.42), (10, 1)]]),
    ]


def _layout_text():
    letters = _letters()
    total = sum(w for _, w, _ in letters) + TEXT_GAP * (len(letters) - 1)
    x0 = L_CX - total / 2.0
    top = TEXT_TOP + TEXT_HALF
    height = (TEXT_BOTTOM - TEXT_HALF) - top
    placed = []
    for _, w, strokes in letters:
        polys = [[(x0 + u, top + v * height) for u, v in s] for s in strokes]
        box = (x0 - TEXT_HALF - 1, x0 + w + TEXT_HALF + 1)
        placed.append((box, polys))
        x0 += w + TEXT_GAP
    return placed


TEXT = _layout_text()


def logo_sample(x, y):
    dx, dy = x - L_CX, y - L_CY
    r = math.hypot(dx, dy)
    if r <= L_R:
        if r > L_R - 1.4:                                   # crisp rim
            return scale(emblem_colour(dx, dy, L_R, L_R), 0.62)
        if abs(r - (L_R - 4.2)) < 0.5:                      # inner ring
            return mix(emblem_colour(dx, dy, L_R, L_R), WHITE, 0.45)
        if r < L_R - 5.0:
            bug = bug_hit(dx / L_BUG_SCALE, dy / L_BUG_SCALE,
                          0.85 / L_BUG_SCALE, 0.55 / L_BUG_SCALE)
            if bug is not None:
                return bug
        return emblem_colour(dx, dy, L_R, L_R)
    if TEXT_TOP - 1 <= y <= TEXT_BOTTOM + 1:
        for (bx0, bx1), polys in TEXT:
            if bx0 <= x <= bx1:
                for p in polys:
                    if poly_dist(x, y, p) <= TEXT_HALF:
                        return TEXT_COLOUR
    # paper: very light vertical gradient with a soft shadow under the disc
    bg = mix(hexcol("#FFFFFF"), hexcol("#E9EEF4"), y / LOGO_H)
    sd = math.hypot(dx, dy - 2.2) - L_R
    shadow = 0.30 * math.exp(-max(sd, 0.0) / 1.8)
    return mix(bg, hexcol("#3A4A60"), shadow)


def make_logo():
    rendered = render(LOGO_W, LOGO_H, logo_sample, 5)
    return fit_palette([to8(c) for c, _ in rendered], 2060)


# ------------------------------------------------------------- icon

ICON = 32
I_BUG_SCALE = 0.52


def icon_sample(x, y):
    dx, dy = x - ICON / 2.0, y - ICON / 2.0
    base = emblem_colour(dx, dy, ICON / 2.0, ICON * 0.72)
    edge = min(x, y, ICON - x, ICON - y)
    if edge < 1.0:
        return scale(base, 0.58)
    if edge < 2.0:
        return mix(base, WHITE, 0.22)
    bug = bug_hit(dx / I_BUG_SCALE, (dy + 0.5) / I_BUG_SCALE,
                  0.72 / I_BUG_SCALE, 0.5 / I_BUG_SCALE)
    return bug if bug is not None else base


def make_icon():
    rendered = render(ICON, ICON, icon_sample, 6)
    return fit_palette([to8(c) for c, _ in rendered], 256)


# ----------------------------------------------------- tick and cross

def tube_sample(x, y, strokes, r_out, r_in, outline, top, bottom, y0, y1):
    """A stroked shape with a dark outline and a rounded (lit) body."""
    best = None
    for pts in strokes:
        c = poly_closest(x, y, pts)
        if best is None or c[0] < best[0]:
            best = c
    d, cx, cy = best
    if d > r_out:
        return None
    if d > r_in:
        return outline
    body = mix(top, bottom, clamp((y - y0) / (y1 - y0)))
    if d > 1e-6:
        nx, ny = (x - cx) / d, (y - cy) / d
    else:
        nx = ny = 0.0
    # light from the upper left; brightness follows the tube's normal
    lit = clamp(-(nx * 0.45 + ny * 0.89)) * (d / r_in)
    dark = clamp(nx * 0.45 + ny * 0.89) * (d / r_in)
    body = mix(body, WHITE, 0.55 * lit ** 1.5)
    return scale(body, 1.0 - 0.25 * dark ** 1.5)


TICK = [[(4.5, 11.9), (9.0, 16.4), (17.8, 5.6)]]
CROSS = [[(6.0, 6.0), (16.0, 16.0)], [(16.0, 6.0), (6.0, 16.0)]]


def make_tick():
    outline = hexcol("#1F6A1C")
    rendered = render(22, 22, lambda x, y: tube_sample(
        x, y, TICK, 2.75, 1.75, outline, hexcol("#8FE05A"),
        hexcol("#2E9A25"), 4.0, 18.0), 8)
    pixels = flatten_alpha(rendered, hexcol("#A9D69A"), 0.40)
    return fit_palette(pixels, 72)


def make_cross():
    outline = hexcol("#9A200E")
    rendered = render(22, 22, lambda x, y: tube_sample(
        x, y, CROSS, 2.75, 1.75, outline, hexcol("#FF9440"),
        hexcol("#D9281A"), 4.0, 18.0), 8)
    pixels = flatten_alpha(rendered, hexcol("#E9A58C"), 0.40)
    return fit_palette(pixels, 59)


# ------------------------------------------------------------- key

def key_shape(x, y):
    """The key's silhouette: bow (ring) on the left, bit on the right."""
    r = math.hypot(x - 6.5, y - 6.5)
    if 2.0 <= r <= 5.5:
        return True
    if 11.0 <= x <= 20.0 and 4.0 <= y <= 9.0:       # shank
        return True
    if 13.0 <= x <= 16.0 and 9.0 <= y <= 12.0:      # long tooth
        return True
    if 17.0 <= x <= 20.0 and 9.0 <= y <= 11.0:      # short tooth
        return True
    return False


def make_key():
    w, h = 20, 14
    rendered = render(w, h, lambda x, y: WHITE if key_shape(x, y) else None,
                      8)
    member = [[rendered[y * w + x][1] >= 0.5 for x in range(w)]
              for y in range(h)]

    def m(x, y):
        return 0 <= x < w and 0 <= y < h and member[y][x]

    inner = [[m(x, y) and m(x - 1, y) and m(x + 1, y) and m(x, y - 1)
              and m(x, y + 1) for x in range(w)] for y in range(h)]

    def i(x, y):
        return 0 <= x < w and 0 <= y < h and inner[y][x]

    outline = to8(hexcol("#6B0D0D"))
    body = to8(hexcol("#D02222"))
    light = to8(hexcol("#F47C6C"))
    shadow = to8(hexcol("#9E1515"))
    pixels = []
    for y in range(h):
        for x in range(w):
            if not member[y][x]:
                pixels.append(None)
            elif not inner[y][x]:
                pixels.append(outline)
            elif not i(x, y - 1) or not i(x - 1, y):
                pixels.append(light)
            elif not i(x, y + 1) or not i(x + 1, y):
                pixels.append(shadow)
            else:
                pixels.append(body)
    return fit_palette(pixels, 4)


# ------------------------------------------------------------ check

def check():
    for name, (array, w, h, ncolors, has_none) in IMAGES.items():
        path = os.path.join(HERE, name + ".xpm")
        with open(path) as f:
            text = f.read()
        assert text.startswith("/* XPM */"), path
        assert re.search(r"static const char \*const %s\[\] = \{" % array,
                         text), "%s: declaration" % path
        strings = re.findall(r'"([^"\\]*)"', text)
        hw, hh, hn, cpp = (int(v) for v in strings[0].split())
        assert (hw, hh) == (w, h), "%s: size %dx%d" % (path, hw, hh)
        assert hn == ncolors, "%s: %d colours" % (path, hn)
        assert cpp == (1 if ncolors <= len(KEY_CHARS) else 2), path
        table = {}
        for s in strings[1:1 + hn]:
            key, rest = s[:cpp], s[cpp:].split()
            assert rest[0] == "c" and len(rest) == 2, "%s: %r" % (path, s)
            assert key not in table, "%s: duplicate key %r" % (path, key)
            table[key] = rest[1].upper()
        assert len(set(table.values())) == hn, "%s: repeated colour" % path
        assert ("NONE" in table.values()) == has_none, "%s: None" % path
        rows = strings[1 + hn:]
        assert len(rows) == h, "%s: %d rows" % (path, len(rows))
        used = set()
        for row in rows:
            assert len(row) == w * cpp, "%s: row length" % path
            for k in range(0, len(row), cpp):
                used.add(row[k:k + cpp])
        assert used <= set(table), "%s: unknown keys" % path
        assert used == set(table), "%s: %d unused colours" % (
            path, len(set(table) - used))
        print("%-16s %3d x %-3d %4d colours (cpp %d)%s, all used: OK" % (
            name + ".xpm", w, h, hn, cpp, ", incl. None" if has_none else ""))


def main():
    if "--check" in sys.argv[1:]:
        check()
        return
    write_xpm("key", make_key())
    write_xpm("tick", make_tick())
    write_xpm("cross", make_cross())
    write_xpm("icon", make_icon())
    write_xpm("logo", make_logo())
    check()


if __name__ == "__main__":
    main()
