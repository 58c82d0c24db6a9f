#!/usr/bin/env python3
"""Draws every image and writes every data file the game ships under data/,
and the menu icons under packaging/icons/.

Run from the repository root:

    python3 tools/make_assets.py

Everything is procedural and seeded, so two runs produce identical bytes and
the art can be tweaked here instead of in a paint program.  Only the standard
library is used: the PNG encoder (tools/pngfile.py) is a few lines of zlib +
struct, and shapes are drawn with signed distance functions, which give us
antialiased edges for free (coverage = 0.5 - distance) and let us bevel and
outline any silhouette.

Collision in the game is pixel-perfect on alpha == 255, so every sprite body
is painted fully opaque and only glows, flames and soft edges are translucent.
"""

import math
import os
import random
import sys
from array import array

import pngfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = "data"
IMG = DATA + "/img"

SCREEN_H = 600
BG_W, BG_H = 800, 3600
SCROLL_PX_PER_MS = 0.05
# The view climbs from the bottom of the background to its top: 60 s.
STAGE_MS = (BG_H - SCREEN_H) / SCROLL_PX_PER_MS

# Animation states understood by the engine.  We only ever use these two:
# the others are driven by code, and "Remove" must never get frames.
MAIN_SPRITE = 2
EXPLODING = 5

# Light comes from the top-left of the screen, for sprites and terrain alike.
LIGHT = (-0.6, -0.8)


# ---------------------------------------------------------------------------
# Small maths helpers
# ---------------------------------------------------------------------------

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(e0, e1, v):
    t = clamp((v - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def rgb(hexstr, a=1.0):
    """'#rrggbb' -> float colour tuple; keeps palettes readable."""
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def ramp(stops, t):
    """Piecewise-linear colour ramp; stops are (position, colour) sorted by position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


# ---------------------------------------------------------------------------
# Value noise
# ---------------------------------------------------------------------------

class Noise:
    """Seeded 2D value noise with smooth interpolation and fractal sums."""

    def __init__(self, seed):
        rng = random.Random(seed)
        perm = list(range(256))
        rng.shuffle(perm)
        self.perm = perm + perm
        self.vals = [rng.random() for _ in range(256)]

    def at(self, x, y):
        xi = math.floor(x)
        yi = math.floor(y)
        fx = x - xi
        fy = y - yi
        xi &= 255
        yi &= 255
        u = fx * fx * (3.0 - 2.0 * fx)
        v = fy * fy * (3.0 - 2.0 * fy)
        p = self.perm
        vals = self.vals
        a = p[xi] + yi
        b = p[xi + 1] + yi
        v00 = vals[p[a]]
        v01 = vals[p[a + 1]]
        v10 = vals[p[b]]
        v11 = vals[p[b + 1]]
        top = v00 + (v10 - v00) * u
        bot = v01 + (v11 - v01) * u
        return top + (bot - top) * v

    def fbm(self, x, y, octaves=4, gain=0.5):
        total = 0.0
        amp = 1.0
        norm = 0.0
        for o in range(octaves):
            # Offsetting each octave hides the lattice alignment at the origin.
            total += self.at(x + o * 17.3, y + o * 31.7) * amp
            norm += amp
            amp *= gain
            x *= 2.03
            y *= 2.03
        return total / norm


# ---------------------------------------------------------------------------
# Signed distance shapes (negative inside, in pixels)
# ---------------------------------------------------------------------------

def bounded(f, box):
    """Attach a bounding box to a distance function so paint() can skip the
    rest of the canvas (which matters on the 800x3600 background)."""
    f.bounds = box
    return f


def sd_circle(cx, cy, r):
    return bounded(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def sd_ellipse(cx, cy, rx, ry):
    # Not exact, but good enough for antialiasing ellipses of sprite size.
    m = min(rx, ry)

    def f(x, y):
        dx = (x - cx) / rx
        dy = (y - cy) / ry
        return (math.sqrt(dx * dx + dy * dy) - 1.0) * m
    return bounded(f, (cx - rx, cy - ry, cx + rx, cy + ry))


def sd_ring(cx, cy, r, half_width):
    o = r + half_width
    return bounded(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width,
                   (cx - o, cy - o, cx + o, cy + o))


def sd_capsule(ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey or 1e-9

    def f(x, y):
        wx, wy = x - ax, y - ay
        t = clamp((wx * ex + wy * ey) / ee)
        return math.hypot(wx - ex * t, wy - ey * t) - r
    return bounded(f, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def sd_box(cx, cy, hw, hh, radius=0.0):
    def f(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return bounded(f, (cx - hw, cy - hh, cx + hw, cy + hh))


def sd_polygon(points):
    pts = [(float(px), float(py)) for px, py in points]
    n = len(pts)

    def f(x, y):
        best = float("inf")
        sign = 1.0
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            bx, by = wx - ex * t, wy - ey * t
            dd = bx * bx + by * by
            if dd < best:
                best = dd
            c1 = y >= yi
            c2 = y < yj
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)
    return bounded(f, poly_bbox(pts, 0))


def _bounds(fs):
    boxes = [getattr(f, "bounds", None) for f in fs]
    if any(b is None for b in boxes):
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def union(*fs):
    return bounded(lambda x, y: min(f(x, y) for f in fs), _bounds(fs))


def subtract(a, b):
    return bounded(lambda x, y: max(a(x, y), -b(x, y)), getattr(a, "bounds", None))


def grow(f, amount):
    box = getattr(f, "bounds", None)
    if box is not None:
        box = (box[0] - amount, box[1] - amount, box[2] + amount, box[3] + amount)
    return bounded(lambda x, y: f(x, y) - amount, box)


def mirror_x(points, cx):
    """Mirror a polygon around a vertical axis, keeping winding consistent."""
    return [(2 * cx - px, py) for px, py in reversed(points)]


def rotate_points(points, cx, cy, angle):
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + (px - cx) * ca - (py - cy) * sa, cy + (px - cx) * sa + (py - cy) * ca)
            for px, py in points]


def poly_bbox(points, pad=2):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


# ---------------------------------------------------------------------------
# Canvas
# ---------------------------------------------------------------------------

class Canvas:
    """Straight-alpha float RGBA image with SDF painting."""

    def __init__(self, width, height, fill=(0.0, 0.0, 0.0, 0.0)):
        self.w = width
        self.h = height
        self.px = array("f", list(fill) * (width * height))

    def blend(self, x, y, col, alpha, mode="over"):
        """Composite one pixel; alpha already includes coverage."""
        if alpha <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        i = (y * self.w + x) * 4
        p = self.px
        da = p[i + 3]
        sa = alpha if alpha < 1.0 else 1.0
        oa = sa + da * (1.0 - sa)
        if oa <= 0.0:
            return
        kd = da * (1.0 - sa) / oa
        ks = sa / oa
        if mode == "add":
            # Light adds on top of an opaque body, but over empty space it
            # becomes a translucent glow of its own colour.
            for c in range(3):
                p[i + c] = min(1.0, (p[i + c] * da + col[c] * sa) / oa)
        else:
            p[i] = col[0] * ks + p[i] * kd
            p[i + 1] = col[1] * ks + p[i + 1] * kd
            p[i + 2] = col[2] * ks + p[i + 2] * kd
        p[i + 3] = oa

    def paint(self, sdf, color, bbox=None, bevel=0.0, bevel_k=0.45, opacity=1.0,
              mode="over", feather=1.0):
        """Fill the inside of `sdf` with `color`.

        color is an RGBA tuple or a function (x, y, d) -> RGBA, where d is the
        signed distance (negative inside), handy for rims and radial shading.
        bevel lights the inner edge facing LIGHT and shades the opposite one,
        which is what makes flat polygons read as metal plates.
        feather > 1 widens the soft edge (glows)."""
        if bbox is None and getattr(sdf, "bounds", None) is not None:
            pad = feather + 1.0
            b = sdf.bounds
            bbox = (b[0] - pad, b[1] - pad, b[2] + pad, b[3] + pad)
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.w, int(math.ceil(x1)))
        y1 = min(self.h, int(math.ceil(y1)))
        lx, ly = LIGHT
        shader = color if callable(color) else None
        for j in range(y0, y1):
            py = j + 0.5
            for i in range(x0, x1):
                px = i + 0.5
                d = sdf(px, py)
                cov = 0.5 - d / feather
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                c = shader(px, py, d) if shader else color
                if c is None:
                    continue
                if bevel and -d < bevel:
                    gx = sdf(px + 0.5, py) - sdf(px - 0.5, py)
                    gy = sdf(px, py + 0.5) - sdf(px, py - 0.5)
                    gl = math.hypot(gx, gy)
                    if gl > 1e-6:
                        facing = (gx * lx + gy * ly) / gl
                        k = facing * bevel_k * (1.0 - max(0.0, -d) / bevel)
                        if k > 0:
                            c = (c[0] + (1 - c[0]) * k, c[1] + (1 - c[1]) * k,
                                 c[2] + (1 - c[2]) * k, c[3])
                        else:
                            c = (c[0] * (1 + k), c[1] * (1 + k), c[2] * (1 + k), c[3])
                self.blend(i, j, c, c[3] * cov * opacity, mode)

    def glow(self, cx, cy, radius, color, strength=1.0, mode="add"):
        """Soft radial light with quadratic falloff."""
        def shade(x, y, d):
            t = 1.0 - math.hypot(x - cx, y - cy) / radius
            if t <= 0:
                return None
            return (color[0], color[1], color[2], t * t * strength)
        self.paint(sd_circle(cx, cy, radius), shade,
                   bbox=(cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1),
                   mode=mode)

    def to_bytes(self):
        """8-bit RGBA; exactly 1.0 alpha becomes 255, the value that collides."""
        p = self.px
        out = bytearray(len(p))
        for k in range(len(p)):
            v = p[k]
            out[k] = 0 if v <= 0 else 255 if v >= 1 else int(v * 255 + 0.5)
        return out

# ---------------------------------------------------------------------------
# Shaders shared by the sprites
# ---------------------------------------------------------------------------

def metal(base, cx, span, sheen=0.25):
    """Hull colour lit from the left: brighter on the light side of the axis."""
    def shade(x, y, d):
        t = clamp((x - cx) / span, -1.0, 1.0)
        k = -t * sheen
        if k > 0:
            return (base[0] + (1 - base[0]) * k, base[1] + (1 - base[1]) * k,
                    base[2] + (1 - base[2]) * k, 1.0)
        return (base[0] * (1 + k), base[1] * (1 + k), base[2] * (1 + k), 1.0)
    return shade


def glass(cx, cy, rx, ry, dark, light, shine=rgb("#ffffff")):
    """Canopy/dome: vertical gradient plus a glint of reflected light at the top-left."""
    def shade(x, y, d):
        t = clamp((y - (cy - ry)) / (2 * ry))
        c = mix(light, dark, t)
        hx = (x - (cx - rx * 0.35)) / (rx * 0.35)
        hy = (y - (cy - ry * 0.45)) / (ry * 0.35)
        s = clamp(1.0 - (hx * hx + hy * hy))
        return mix(c, shine, s * 0.85)
    return shade


def sphere(cx, cy, r, dark, light, shine=None, shine_k=0.7):
    """Lambert-ish shading of a disc as a ball lit from LIGHT."""
    lx, ly = LIGHT
    lz = 0.55

    def shade(x, y, d):
        nx = (x - cx) / r
        ny = (y - cy) / r
        nn = nx * nx + ny * ny
        nz = math.sqrt(max(0.0, 1.0 - nn))
        lam = clamp((-nx * lx - ny * ly) * 0.7 + nz * lz + 0.15)
        c = mix(dark, light, lam)
        if shine is not None:
            s = clamp(1.0 - math.hypot(nx + 0.35, ny + 0.42) / 0.38)
            c = mix(c, shine, s * s * shine_k)
        return c
    return shade


# ---------------------------------------------------------------------------
# Player ship: silver interceptor with blue trim, pointing up
# ---------------------------------------------------------------------------

PLAYER_SIZE = 64


def draw_player(flame_len, flame_seed, cv=None):
    """The ship in a PLAYER_SIZE square; `cv` (a ScaledCanvas) draws it larger."""
    cv = cv or Canvas(PLAYER_SIZE, PLAYER_SIZE)
    cx = 32.0
    hull = rgb("#c9d2de")
    trim = rgb("#2f6fd8")
    dark_trim = rgb("#1c3f86")

    # Engine flames first so the nozzles sit on top of them.  They stay
    # translucent: only the hull should count for collisions.
    rng = random.Random(flame_seed)
    for nx in (28.5, 35.5):
        length = flame_len + rng.uniform(-1.2, 1.2)
        top = 55.0
        fl = sd_ellipse(nx, top + length * 0.5, 2.6, length * 0.5 + 1.0)

        def flame(x, y, d, top=top, length=length):
            t = clamp((y - top) / (length + 1.0))
            c = ramp([(0.0, rgb("#fffbe0")), (0.35, rgb("#ffd34a")),
                      (0.7, rgb("#ff7a1a")), (1.0, rgb("#c02a10"))], t)
            return (c[0], c[1], c[2], 0.92 * (1.0 - t * 0.6))
        cv.paint(fl, flame, bbox=(nx - 4, top - 1, nx + 4, top + length + 3))
        cv.glow(nx, top + 2.0, 5.5 + length * 0.3, rgb("#ff9a30"), 0.45)

    wing = [(30, 20), (34, 20), (57, 41), (58, 48), (45, 48.5), (32, 45),
            (19, 48.5), (6, 48), (7, 41)]
    body = [(32, 2), (35.5, 11), (37.8, 25), (38.5, 46), (36.5, 55), (27.5, 55),
            (25.5, 46), (26.2, 25), (28.5, 11)]
    tail_r = [(36, 43), (45, 55), (44, 58), (35, 54)]
    tail_l = mirror_x(tail_r, cx)
    gun_l = sd_capsule(7.0, 31.0, 7.0, 47.0, 1.9)
    gun_r = sd_capsule(57.0, 31.0, 57.0, 47.0, 1.9)
    nozzle_l = sd_box(28.5, 54.5, 2.4, 2.5, 0.8)
    nozzle_r = sd_box(35.5, 54.5, 2.4, 2.5, 0.8)

    f_wing = sd_polygon(wing)
    f_body = sd_polygon(body)
    f_tails = union(sd_polygon(tail_l), sd_polygon(tail_r))
    silhouette = union(f_wing, f_body, f_tails, gun_l, gun_r, nozzle_l, nozzle_r)

    cv.paint(grow(silhouette, 1.3), rgb("#0b0f1c"))
    cv.paint(f_tails, metal(rgb("#8f9bb0"), cx, 14), bevel=2.0)
    cv.paint(f_wing, metal(hull, cx, 26, 0.2), bevel=2.5)
    # Blue leading-edge bands and darker roots give the wings direction.
    for band in ([(33, 23), (37, 23), (55, 40.5), (52, 41.5)],
                 [(40, 44), (56, 45.5), (56.5, 47.6), (45, 47.8)]):
        cv.paint(sd_polygon(band), trim, bevel=1.2)
        cv.paint(sd_polygon(mirror_x(band, cx)), trim, bevel=1.2)
    for g in (gun_l, gun_r):
        cv.paint(g, metal(rgb("#5d6675"), cx, 30), bevel=1.5)
    cv.paint(sd_box(7.0, 31.0, 1.0, 1.2), rgb("#ffe27a"))
    cv.paint(sd_box(57.0, 31.0, 1.0, 1.2), rgb("#ffe27a"))
    cv.paint(f_body, metal(rgb("#dfe5ee"), cx, 7, 0.3), bevel=2.0)
    # Spine stripe running down the fuselage.
    cv.paint(sd_polygon([(31, 28), (33, 28), (33.6, 50), (30.4, 50)]), dark_trim)
    for nz in (nozzle_l, nozzle_r):
        cv.paint(nz, rgb("#3a3f4a"), bevel=1.2)
    cv.paint(sd_box(28.5, 56.3, 1.3, 0.8), rgb("#ffcf66"))
    cv.paint(sd_box(35.5, 56.3, 1.3, 0.8), rgb("#ffcf66"))
    canopy = sd_ellipse(cx, 19.5, 3.1, 7.2)
    cv.paint(grow(canopy, 0.8), rgb("#14213d"))
    cv.paint(canopy, glass(cx, 19.5, 3.1, 7.2, rgb("#0b4f8a"), rgb("#7fe6ff")))
    return cv


# ---------------------------------------------------------------------------
# Enemy 1: crimson dart fighter, nose pointing down
# ---------------------------------------------------------------------------

DART_SIZE = 56


def draw_dart(frame):
    cv = Canvas(DART_SIZE, DART_SIZE)
    cx = 28.0
    crimson = rgb("#c42834")
    gunmetal = rgb("#4a4652")

    # Exhaust at the top (its rear), flickering between frames.
    flick = (6.5, 4.5)[frame % 2]
    for nx in (22.0, 34.0):
        cv.paint(sd_ellipse(nx, 6.0 - flick * 0.35, 2.2, flick * 0.6 + 1.0),
                 lambda x, y, d: (1.0, 0.55 + 0.4 * clamp((y - 1.0) / 6.0), 0.25, 0.85),
                 bbox=(nx - 4, 0, nx + 4, 10))
        cv.glow(nx, 5.0, 6.0 + flick * 0.4, rgb("#ff6a2a"), 0.5)

    wing = [(28, 15), (50, 6), (54, 9), (53, 17), (36, 38), (28, 47),
            (20, 38), (3, 17), (2, 9), (6, 6)]
    claws = [(50, 13), (54, 11), (52, 30), (48, 34), (47, 22)]
    body = [(28, 54), (32.5, 42), (34, 22), (33, 8), (23, 8), (22, 22), (23.5, 42)]
    pods = union(sd_box(22.0, 9.0, 3.2, 4.5, 1.2), sd_box(34.0, 9.0, 3.2, 4.5, 1.2))
    f_wing = sd_polygon(wing)
    f_claws = union(sd_polygon(claws), sd_polygon(mirror_x(claws, cx)))
    f_body = sd_polygon(body)
    silhouette = union(f_wing, f_claws, f_body, pods)

    cv.paint(grow(silhouette, 1.3), rgb("#12070a"))
    cv.paint(f_claws, metal(rgb("#7a1820"), cx, 26), bevel=1.8)
    cv.paint(f_wing, metal(crimson, cx, 26, 0.3), bevel=2.5)
    # Hazard chevrons on the wings.
    for k in range(2):
        off = k * 6.0
        chevron = [(40 - off * 0.4, 14 + off), (47 - off, 11 + off), (45 - off, 15.5 + off),
                   (39 - off * 0.4, 18 + off)]
        cv.paint(sd_polygon(chevron), rgb("#f2b233"))
        cv.paint(sd_polygon(mirror_x(chevron, cx)), rgb("#f2b233"))
    cv.paint(pods, metal(rgb("#37333d"), cx, 10), bevel=1.5)
    cv.paint(f_body, metal(gunmetal, cx, 6, 0.35), bevel=2.0)
    cv.paint(sd_polygon([(27, 12), (29, 12), (29, 30), (27, 30)]), rgb("#8e1a24"))

    # Glowing eye/cockpit near the nose: the thing you learn to look for.
    eye = sd_ellipse(cx, 40.0, 2.6, 5.2)
    cv.paint(grow(eye, 0.8), rgb("#1a0508"))
    cv.paint(eye, glass(cx, 40.0, 2.6, 5.2, rgb("#ff5a14"), rgb("#fff07a"), rgb("#ffffff")))

    # Wingtip navigation lights blink alternately.
    on = rgb("#fff2b0")
    off = rgb("#5a1218")
    left, right = (on, off) if frame % 2 == 0 else (off, on)
    for (lx_, ly_), col in (((4.5, 9.5), left), ((51.5, 9.5), right)):
        cv.paint(sd_circle(lx_, ly_, 1.6), col)
        if col is not off:
            cv.glow(lx_, ly_, 5.0, col, 0.7)
    return cv


# ---------------------------------------------------------------------------
# Enemy 2: green saucer with a spinning rim of lights
# ---------------------------------------------------------------------------

SAUCER_SIZE = 60


def draw_saucer(frame, frames):
    cv = Canvas(SAUCER_SIZE, SAUCER_SIZE)
    c = 30.0
    spin = frame / frames * (math.pi * 2 / 10)  # ten-fold symmetric rim

    cv.paint(sd_circle(c, c, 28.3), rgb("#06140a"))
    # Outer hull: dark green metal with radial panel seams that rotate.
    def rim(x, y, d):
        a = math.atan2(y - c, x - c) - spin
        seam = abs(math.sin(a * 5.0))
        base = mix(rgb("#1f5a2c"), rgb("#2f7a3c"), clamp((c - y) / 56 + 0.5))
        return mix(rgb("#0e2a14"), base, smoothstep(0.0, 0.12, seam))
    cv.paint(sd_circle(c, c, 27.0), rim, bevel=3.0, bevel_k=0.5)
    # Lights sit in the rim and travel with it.
    for k in range(10):
        a = spin + (k + 0.5) * math.pi * 2 / 10
        lx_, ly_ = c + math.cos(a) * 23.5, c + math.sin(a) * 23.5
        bright = k % 2 == (frame // 2) % 2
        col = rgb("#d8ff5a") if bright else rgb("#63c23a")
        cv.paint(sd_circle(lx_, ly_, 2.0), rgb("#07150a"))
        cv.paint(sd_circle(lx_, ly_, 1.5), col)
        if bright:
            cv.glow(lx_, ly_, 4.5, rgb("#c8ff40"), 0.6)
    # Inner deck and its bevelled step.
    cv.paint(sd_circle(c, c, 19.5), rgb("#0c2412"))
    cv.paint(sd_circle(c, c, 18.5), sphere(c, c, 18.5, rgb("#3c8a3a"), rgb("#a8d88a")), bevel=2.0)
    # Rotating vents between deck and dome.
    for k in range(6):
        a = -spin * 1.5 + k * math.pi / 3
        pts = [(c + math.cos(a - 0.18) * 13, c + math.sin(a - 0.18) * 13),
               (c + math.cos(a + 0.18) * 13, c + math.sin(a + 0.18) * 13),
               (c + math.cos(a + 0.12) * 17, c + math.sin(a + 0.12) * 17),
               (c + math.cos(a - 0.12) * 17, c + math.sin(a - 0.12) * 17)]
        cv.paint(sd_polygon(pts), rgb("#22502a"))
    # Pulsing glass dome.
    pulse = 0.5 + 0.5 * math.cos(frame / frames * math.pi * 2)
    cv.paint(sd_circle(c, c, 11.2), rgb("#0a1f0e"))
    dome_light = mix(rgb("#9cff6a"), rgb("#f0ffb0"), pulse)
    cv.paint(sd_circle(c, c, 10.2), sphere(c, c, 10.2, rgb("#1c6a2a"), dome_light,
                                           rgb("#ffffff"), 0.9))
    cv.glow(c, c + 2.0, 7.0, rgb("#c8ff6a"), 0.25 + 0.25 * pulse)
    # Twin emitters facing down, the way it flies.
    for ex in (c - 7.0, c + 7.0):
        cv.paint(sd_box(ex, c + 23.5, 2.2, 3.2, 1.0), rgb("#0b1a0e"))
        cv.paint(sd_box(ex, c + 23.5, 1.4, 2.4, 0.6), rgb("#ffef6a"))
    return cv


# ---------------------------------------------------------------------------
# Enemy 3: violet crystal mine, rotating spikes around a pulsing core
# ---------------------------------------------------------------------------

MINE_SIZE = 56


def draw_mine(frame, frames):
    cv = Canvas(MINE_SIZE, MINE_SIZE)
    c = 28.0
    spikes = 8
    rot = frame / frames * (math.pi * 2 / spikes)
    light_dir = math.atan2(LIGHT[1], LIGHT[0])

    shapes = []
    for k in range(spikes):
        a = rot + k * math.pi * 2 / spikes
        tip = (c + math.cos(a) * 26.5, c + math.sin(a) * 26.5)
        base_l = (c + math.cos(a - 0.33) * 11.0, c + math.sin(a - 0.33) * 11.0)
        base_r = (c + math.cos(a + 0.33) * 11.0, c + math.sin(a + 0.33) * 11.0)
        shapes.append((a, tip, base_l, base_r))
    core = sd_circle(c, c, 13.0)
    silhouette = union(core, *[sd_polygon([t, l, r]) for _, t, l, r in shapes])
    cv.paint(grow(silhouette, 1.3), rgb("#0d0418"))

    for a, tip, bl, br in shapes:
        mid = (c + math.cos(a) * 9.0, c + math.sin(a) * 9.0)
        # Two facets per spike: the one turned to the light is pale lilac.
        facing = math.cos(a - light_dir)
        for half, side in (([tip, bl, mid], -1), ([tip, mid, br], 1)):
            k = clamp(0.5 + 0.5 * math.cos(a + side * 0.9 - light_dir))
            col = mix(rgb("#4a1d7a"), rgb("#c79bff"), k * 0.8 + 0.1 * facing)
            cv.paint(sd_polygon(half), col, bbox=poly_bbox(half))
        cv.paint(sd_circle(tip[0], tip[1], 1.0), rgb("#f0e0ff"))

    pulse = 0.5 - 0.5 * math.cos(frame / frames * math.pi * 2)
    cv.paint(core, sphere(c, c, 13.0, rgb("#2a0f44"), rgb("#8a4cc8"), rgb("#e8d0ff"), 0.6),
             bevel=2.0)
    # Studded band around the core.
    for k in range(8):
        a = -rot + (k + 0.5) * math.pi / 4
        cv.paint(sd_circle(c + math.cos(a) * 10.3, c + math.sin(a) * 10.3, 1.3),
                 rgb("#d7b8ff"))
    eye = sd_circle(c, c, 5.5)
    cv.paint(grow(eye, 1.0), rgb("#1b0529"))
    hot = mix(rgb("#ff3fb4"), rgb("#ffe0f6"), pulse)
    cv.paint(eye, sphere(c, c, 5.5, rgb("#a0106a"), hot, rgb("#ffffff"), 0.8))
    cv.glow(c, c, 9.0 + 3.0 * pulse, rgb("#ff5ad2"), 0.35 + 0.3 * pulse)
    return cv


# ---------------------------------------------------------------------------
# Explosions
# ---------------------------------------------------------------------------

# Temperature ramps: 0 is cold smoke, 1 is white-hot.  Each kind of ship dies
# in its own colours so you can tell at a glance what you just hit.
FIRE = {
    "player": [(0.0, rgb("#7a7274")), (0.22, rgb("#6e2a1c")), (0.42, rgb("#d04418")),
               (0.62, rgb("#ff952a")), (0.82, rgb("#ffe27a")), (1.0, rgb("#fffdf0"))],
    "dart": [(0.0, rgb("#6e5654")), (0.22, rgb("#6a1418")), (0.42, rgb("#c41e20")),
             (0.62, rgb("#ff6a1e")), (0.82, rgb("#ffc850")), (1.0, rgb("#fff6e0"))],
    "saucer": [(0.0, rgb("#56705e")), (0.22, rgb("#0f5a3a")), (0.42, rgb("#1fae5a")),
               (0.62, rgb("#7cff4a")), (0.82, rgb("#e4ff9a")), (1.0, rgb("#fbfff0"))],
    "mine": [(0.0, rgb("#665478")), (0.22, rgb("#4a1670")), (0.42, rgb("#9a2ad0")),
             (0.62, rgb("#ff4ac8")), (0.82, rgb("#ffb0ee")), (1.0, rgb("#fff4fd"))],
}


def draw_explosion(size, frame, frames, palette, seed, debris):
    """One frame of a fireball that flashes, swells, cools and breaks into smoke."""
    cv = Canvas(size, size)
    c = size / 2.0
    # The last frame stops short of t=1 so it still shows a few wisps.
    t = frame / (frames - 1.0) * 0.94
    rmax = size * 0.44
    nz = Noise(seed)
    rng = random.Random(seed)
    stops = FIRE[palette]
    radius = rmax * (0.32 + 0.68 * (1.0 - (1.0 - t) ** 2.2))
    heat = (1.0 - t) ** 0.9

    # Shock ring in the first frames sells the impact.
    if t < 0.45:
        ring_r = rmax * (0.5 + 1.3 * t)
        ring_a = (1.0 - t / 0.45) * 0.6
        cv.paint(sd_ring(c, c, ring_r, 1.2 + 1.5 * t), ramp(stops, 0.9)[:3] + (ring_a,),
                 mode="add", feather=1.6)

    drift = t * 2.2

    def body_sdf(x, y):
        dx, dy = x - c, y - c
        a = math.atan2(dy, dx)
        lump = nz.fbm(math.cos(a) * 1.6 + 5.0, math.sin(a) * 1.6 + 5.0 + drift, 3)
        return math.hypot(dx, dy) - radius * (0.72 + 0.5 * lump)

    def body(x, y, d):
        dist = math.hypot(x - c, y - c)
        inner = clamp(1.0 - dist / (radius * 1.1))
        churn = nz.fbm(x * 0.16 + 11.0, y * 0.16 - drift * 3.0, 3) - 0.5
        temp = heat * (0.18 + 0.92 * inner ** 0.8) + churn * 0.5 * (0.6 + t)
        col = ramp(stops, clamp(temp))
        # Late frames: the smoke tears apart and fades instead of just shrinking.
        holes = nz.fbm(x * 0.11 - 7.0, y * 0.11 + drift, 3)
        alpha = 1.0
        if t > 0.55:
            keep = smoothstep(0.24 + (t - 0.55) * 0.75, 0.4 + (t - 0.55) * 0.75, holes)
            alpha = keep * clamp(2.2 * (1.0 - t) + 0.15)
        return (col[0], col[1], col[2], alpha)

    box = (c - rmax * 1.3, c - rmax * 1.3, c + rmax * 1.3, c + rmax * 1.3)
    cv.paint(body_sdf, body, bbox=box, feather=1.5)
    if t < 0.5:
        cv.glow(c, c, radius * 0.8, ramp(stops, 1.0), (1.0 - t * 2) * 0.55)

    # Debris flying out: sparks, plasma droplets or crystal shards.
    count = 14
    for k in range(count):
        a = (k + rng.uniform(-0.35, 0.35)) * math.pi * 2 / count
        speed = rng.uniform(0.35, 1.1)
        spin = rng.uniform(-2.5, 2.5)
        dist = rmax * (0.3 + speed * (0.15 + 0.9 * t))
        px, py = c + math.cos(a) * dist, c + math.sin(a) * dist
        fade = clamp(1.15 - t)
        if fade <= 0.02:
            continue
        if debris == "sparks":
            tail = (1.5 + 5.0 * t * (1.0 - t)) * (0.5 + speed)
            col = ramp(stops, 0.6 + 0.3 * (1.0 - t))
            cv.paint(sd_capsule(px - math.cos(a) * tail, py - math.sin(a) * tail, px, py,
                                0.7 + 0.5 * (1.0 - t)),
                     col[:3] + (fade,), bbox=(px - 9, py - 9, px + 9, py + 9))
        elif debris == "plasma":
            r = 2.2 * (1.0 - t) + 0.8
            cv.glow(px, py, r * 2.6, ramp(stops, 0.7), fade * 0.8)
            cv.paint(sd_circle(px, py, r), ramp(stops, 0.9)[:3] + (fade,),
                     bbox=(px - 5, py - 5, px + 5, py + 5))
        else:  # shards
            s = 4.2 * (1.0 - 0.4 * t)
            ang = a + spin * t * 3.0
            tri = rotate_points([(px, py - s), (px + s * 0.55, py + s * 0.6),
                                 (px - s * 0.45, py + s * 0.5)], px, py, ang)
            col = mix(rgb("#c79bff"), rgb("#f6ecff"), rng.random() * 0.6)
            cv.paint(sd_polygon(tri), col[:3] + (fade,), bbox=poly_bbox(tri))
    return cv


# ---------------------------------------------------------------------------
# Demo sprites: a banded planet and a comet
# ---------------------------------------------------------------------------

def draw_planet():
    cv = Canvas(64, 64)
    c, r = 32.0, 27.0
    nz = Noise(404)
    # Thin atmosphere halo, translucent so it never collides.
    cv.paint(sd_circle(c, c, r + 3.5),
             lambda x, y, d: (0.45, 0.75, 1.0, 0.45 * clamp(-d / 3.5)), feather=1.5)
    lit = sphere(c, c, r, rgb("#06101e"), rgb("#ffffff"))

    def surface(x, y, d):
        band = y + 4.0 * (nz.fbm(x * 0.08, y * 0.05, 3) - 0.5) * 3.0
        stripe = 0.5 + 0.5 * math.sin(band * 0.42)
        base = ramp([(0.0, rgb("#d9a86a")), (0.35, rgb("#b86a3c")),
                     (0.7, rgb("#f0d6a0")), (1.0, rgb("#8c4a2c"))], stripe)
        shade = lit(x, y, d)[0]
        col = tuple(b * (0.15 + 0.95 * shade) for b in base[:3])
        return col + (1.0,)
    cv.paint(grow(sd_circle(c, c, r), 1.0), rgb("#0a0a14"))
    cv.paint(sd_circle(c, c, r), surface)
    # A storm eye, as every proper gas giant has.
    cv.paint(sd_ellipse(40.0, 37.0, 5.0, 2.8), lambda x, y, d: (0.78, 0.3, 0.18, 0.9))
    cv.paint(sd_ellipse(40.0, 37.0, 2.6, 1.3), rgb("#f4b08a"))
    return cv


def draw_comet():
    cv = Canvas(48, 48)
    hx, hy = 31.0, 31.0
    # Tail streams to the upper left, translucent and fading.
    for k, (w, a) in enumerate(((7.5, 0.25), (5.0, 0.4), (2.8, 0.6))):
        tail = sd_capsule(hx - 26.0 + k * 3.0, hy - 26.0 + k * 3.0, hx, hy, w)

        def shade(x, y, d, a=a):
            t = clamp(math.hypot(x - hx, y - hy) / 36.0)
            return (0.55 + 0.4 * (1 - t), 0.85, 1.0, a * (1.0 - t) ** 1.4)
        cv.paint(tail, shade, feather=2.0)
    cv.glow(hx, hy, 14.0, rgb("#9fe8ff"), 0.7)
    rock = sd_polygon([(hx - 8, hy - 3), (hx - 4, hy - 8), (hx + 3, hy - 8.5), (hx + 8.5, hy - 3),
                       (hx + 7.5, hy + 5), (hx + 2, hy + 8.5), (hx - 5, hy + 7.5), (hx - 8.5, hy + 2)])
    cv.paint(grow(rock, 1.2), rgb("#0c1420"))
    cv.paint(rock, sphere(hx, hy, 9.0, rgb("#1e3550"), rgb("#e6f8ff"), rgb("#ffffff"), 0.8),
             bevel=2.0)
    for (px, py, r) in ((hx + 2.5, hy + 2.0, 2.0), (hx - 3.0, hy + 3.5, 1.3), (hx + 4.0, hy - 3.5, 1.1)):
        cv.paint(sd_circle(px, py, r), rgb("#2a4460"))
    return cv


# ---------------------------------------------------------------------------
# Menu icons: the player's ship on a night-blue badge
# ---------------------------------------------------------------------------
#
# Drawn from the same shapes as the sprite, at each size the desktop asks for,
# so the small icons are sharp rather than shrunk.

ICON_SIZES = (48, 64, 128, 256)
ICON_DIR = "packaging/icons"


class ScaledCanvas(Canvas):
    """Takes drawing calls in the units of a design (a sprite's pixels) and
    paints them `scale` canvas pixels to a unit, the design's origin at
    (ox, oy). Edges stay one canvas pixel soft; wider feathers scale."""

    def __init__(self, width, height):
        super().__init__(width, height)
        self.place(1.0, 0.0, 0.0)

    def place(self, scale, ox, oy):
        self.scale, self.ox, self.oy = scale, ox, oy

    def paint(self, sdf, color, bbox=None, bevel=0.0, bevel_k=0.45, opacity=1.0,
              mode="over", feather=1.0):
        s, ox, oy = self.scale, self.ox, self.oy
        if bbox is None and getattr(sdf, "bounds", None) is not None:
            pad = feather + 1.0
            b = sdf.bounds
            bbox = (b[0] - pad, b[1] - pad, b[2] + pad, b[3] + pad)
        if bbox is not None:
            bbox = (bbox[0] * s + ox, bbox[1] * s + oy, bbox[2] * s + ox, bbox[3] * s + oy)

        def scaled(x, y):
            return sdf((x - ox) / s, (y - oy) / s) * s
        shader = color
        if callable(color):
            def shader(x, y, d):
                return color((x - ox) / s, (y - oy) / s, d / s)
        Canvas.paint(self, scaled, shader, bbox=bbox, bevel=bevel * s, bevel_k=bevel_k,
                     opacity=opacity, mode=mode, feather=feather * s if feather > 1.0 else feather)


def draw_icon(size):
    """A `size`-pixel icon, designed on a 64-unit square."""
    cv = ScaledCanvas(size, size)
    unit = size / 64.0
    cv.place(unit, 0.0, 0.0)
    badge = sd_box(32.0, 32.0, 30.5, 30.5, radius=11.0)

    def sky(x, y, d):
        t = clamp(math.hypot(x - 32.0, y - 27.0) / 40.0)
        c = ramp([(0.0, rgb("#2b5a96")), (0.55, rgb("#163462")), (1.0, rgb("#0a1836"))], t)
        rim = clamp(1.0 + d / 1.6)  # a lighter line just inside the edge
        return mix(c, rgb("#6f9bd6"), rim * 0.55)
    cv.paint(badge, sky)
    cv.glow(32.0, 50.0, 20.0, rgb("#ff9a30"), 0.25)  # the engines light the badge
    # The ship fills most of the badge: 64 sprite pixels over 52 units.
    k = 52.0 / PLAYER_SIZE
    cv.place(unit * k, unit * (32.0 - 32.0 * k), unit * (33.5 - 32.0 * k))
    draw_player(6.5, 10, cv)
    return cv


def write_icons(out):
    for size in ICON_SIZES:
        out.png("%s/%dx%d/jogo.png" % (ICON_DIR, size, size), draw_icon(size))


# ---------------------------------------------------------------------------
# Background: one long flight from the open sea to the enemy fortress
# ---------------------------------------------------------------------------
#
# The view starts at the bottom of the image and climbs to the top, so the
# bands below are listed in the order the player meets them:
#
#   y 3600..2800  open sea with a few islands and boats
#   y 2800..2300  coastline, beaches, a harbour town
#   y 2300..1400  farmland cut by a river, roads, villages and woods
#   y 1400.. 620  scorched highlands full of craters
#   y  620..   0  the fortress: wall, hangars, pads and the reactor (last view)

GRID = 4                      # the height field is computed every GRID pixels

# What already occupies a pixel (World.used), so later passes keep off it.
USED_WATER, USED_ROAD, USED_BUILDING, USED_RIVER = 1, 2, 3, 4
SEA_TOP = 2800                # open sea below this row
COAST_TOP = 2300
FARM_TOP = 1400
BASE_TOP = 620


def ihash(*vals):
    """Small deterministic integer hash (no reliance on Python's hash())."""
    h = 0x811C9DC5
    for v in vals:
        h ^= v & 0xFFFFFFFF
        h = (h * 0x01000193) & 0xFFFFFFFF
        h ^= h >> 13
    return h


def hash01(*vals):
    return ihash(*vals) / 4294967295.0


class World:
    """The background canvas plus the per-pixel facts later passes ask about."""

    def __init__(self):
        self.cv = Canvas(BG_W, BG_H, (0.0, 0.0, 0.0, 1.0))
        self.elev = array("f", bytes(4 * BG_W * BG_H))
        # Marks pixels already claimed by water, roads or buildings so that
        # trees and fields do not grow over them.
        self.used = bytearray(BG_W * BG_H)
        # Terrain lighting per pixel, so painted-on fields keep the hillshade.
        self.light = array("f", bytes(4 * BG_W * BG_H))
        self.noise = Noise(1)
        self.noise2 = Noise(2)
        self.rng = random.Random(1985)

    def elevation(self, x, y):
        x = min(BG_W - 1, max(0, int(x)))
        y = min(BG_H - 1, max(0, int(y)))
        return self.elev[y * BG_W + x]

    def shade_region(self, bbox, fn):
        """Recolour pixels in place: fn(x, y, (r, g, b)) -> (r, g, b) or None."""
        x0, y0, x1, y1 = bbox
        x0 = max(0, int(x0))
        y0 = max(0, int(y0))
        x1 = min(BG_W, int(math.ceil(x1)))
        y1 = min(BG_H, int(math.ceil(y1)))
        p = self.cv.px
        for y in range(y0, y1):
            for x in range(x0, x1):
                i = (y * BG_W + x) * 4
                out = fn(x, y, (p[i], p[i + 1], p[i + 2]))
                if out is not None:
                    p[i], p[i + 1], p[i + 2] = out


def land_bias(x, y):
    """How much the terrain is pushed above or below sea level at (x, y)."""
    yb = BG_H - y
    # Land climbs out of the sea along a diagonal coast (right side first).
    coast = smoothstep(600.0, 1350.0, yb + (x - 400.0) * 0.55)
    bias = lerp(-0.42, 0.2, coast)
    # The highlands sit higher and dry: no stray lakes among the craters.
    bias += 0.2 * smoothstep(FARM_TOP + 250.0, FARM_TOP - 250.0, y)
    return bias


ISLANDS = [  # (x, y, radius, height): the sea must have something to fly over
    (170, 3390, 85, 0.62), (250, 3330, 50, 0.35), (640, 3180, 70, 0.55),
    (420, 2960, 45, 0.5), (90, 2900, 60, 0.45), (730, 3470, 40, 0.4),
]


def raw_height(world, x, y):
    n = world.noise.fbm(x / 230.0, y / 230.0, 6, 0.52)
    h = (n - 0.5) * 2.3 + land_bias(x, y)
    if h > 0:
        # Keep the lowlands broad and the hills modest: farmland, not alps.
        h = h * 0.75 if h < 0.3 else 0.225 + (h - 0.3) * 1.1
    for ix, iy, r, hgt in ISLANDS:
        d2 = ((x - ix) ** 2 + (y - iy) ** 2) / (r * r)
        if d2 < 4.0:
            h += hgt * math.exp(-d2 * 1.6)
    # A few lakes in the farmland keep the river company.
    for lx, ly, r in ((250, 1960, 55), (600, 1650, 40)):
        d2 = ((x - lx) ** 2 + (y - ly) ** 2) / (r * r)
        if d2 < 4.0:
            h -= 0.5 * math.exp(-d2 * 1.8)
    # The fortress plateau: flattened and raised so the base sits on rock.
    flat = smoothstep(BASE_TOP - 20.0, BASE_TOP - 90.0, y)
    if flat > 0:
        h = lerp(h, 0.28 + (h - 0.2) * 0.25, flat)
    return h


def arid_weight(world, x, y):
    wobble = (world.noise2.fbm(x / 180.0, 3.0, 3) - 0.5) * 260.0
    return smoothstep(FARM_TOP + 120.0, FARM_TOP - 160.0, y + wobble)


def base_weight(x, y):
    return smoothstep(BASE_TOP - 25.0, BASE_TOP - 70.0, y)


# Terrain colours by elevation (negative = depth under water).  They are
# picked a little bright and the whole picture is graded down at the end.
WATER = [(-0.9, rgb("#0a2240")), (-0.45, rgb("#0f3352")), (-0.18, rgb("#174a6c")),
         (-0.06, rgb("#23697e")), (0.0, rgb("#3a8a8c"))]
GREEN_LAND = [(0.0, rgb("#c9b887")), (0.025, rgb("#b8ad7c")), (0.05, rgb("#6f9a4c")),
              (0.18, rgb("#5a8a42")), (0.32, rgb("#436f36")), (0.45, rgb("#4f6a3c")),
              (0.6, rgb("#6a6a4e")), (0.85, rgb("#8a8472"))]
ARID_LAND = [(0.0, rgb("#a88f68")), (0.05, rgb("#9a7c56")), (0.18, rgb("#8e684a")),
             (0.32, rgb("#7a4e38")), (0.45, rgb("#865e44")), (0.6, rgb("#9a7e5e")),
             (0.8, rgb("#a89274"))]
BASE_GROUND = [(0.0, rgb("#4e4a48")), (0.3, rgb("#5e5854")), (0.8, rgb("#6c6660"))]

LUT_SIZE = 512
LUT_LO, LUT_HI = -0.9, 0.8
BIOME_STEPS = 16


def build_luts():
    """Colour lookup tables indexed by [arid step][base step][elevation]."""
    def table(land):
        out = []
        for k in range(LUT_SIZE):
            e = LUT_LO + (LUT_HI - LUT_LO) * k / (LUT_SIZE - 1)
            out.append(ramp(WATER, e) if e < 0 else ramp(land, e))
        return out
    green, arid, base = table(GREEN_LAND), table(ARID_LAND), table(BASE_GROUND)
    luts = []
    for a in range(BIOME_STEPS + 1):
        row = []
        for b in range(BIOME_STEPS + 1):
            ta, tb = a / BIOME_STEPS, b / BIOME_STEPS
            row.append([tuple(mix(mix(g, r, ta), s, tb)[:3]) if k >= 0 else None
                        for k, (g, r, s) in enumerate(zip(green, arid, base))])
        luts.append(row)
    return luts


def upsample_row(coarse_rows, y):
    """Bilinear sample of a coarse grid along one full-resolution row."""
    gy = y / GRID
    j = int(gy)
    fy = gy - j
    r0, r1 = coarse_rows[j], coarse_rows[j + 1]
    row = [a + (b - a) * fy for a, b in zip(r0, r1)]
    out = []
    for i in range(len(row) - 1):
        a, b = row[i], row[i + 1]
        step = (b - a) / GRID
        out.extend(a + step * k for k in range(GRID))
    return out[:BG_W]


def detail_tile(noise, size, scale, octaves):
    return [noise.fbm(x / scale, y / scale, octaves)
            for y in range(size) for x in range(size)]


def paint_terrain(world):
    """Height field -> colours, hillshade, surf and water ripples."""
    gw = BG_W // GRID + 2
    gh = BG_H // GRID + 2
    heights = [[raw_height(world, i * GRID, j * GRID) for i in range(gw)] for j in range(gh)]
    arid = [[arid_weight(world, i * GRID, j * GRID) for i in range(gw)] for j in range(gh)]
    basew = [[base_weight(i * GRID, j * GRID) for i in range(gw)] for j in range(gh)]
    # Hillshade from the height gradient; the sea surface stays flat.
    lx, ly = LIGHT
    shade = []
    for j in range(gh):
        row = []
        for i in range(gw):
            h = lambda ii, jj: max(0.0, heights[min(gh - 1, max(0, jj))][min(gw - 1, max(0, ii))])
            gx = (h(i + 1, j) - h(i - 1, j)) / (2 * GRID)
            gy = (h(i, j + 1) - h(i, j - 1)) / (2 * GRID)
            # Slopes rising toward the light are lit.
            row.append(clamp(1.0 - (gx * lx + gy * ly) * 55.0, 0.62, 1.28))
        shade.append(row)

    luts = build_luts()
    fine = detail_tile(Noise(7), 256, 9.0, 3)
    ripple = [Noise(8).at(x / 7.0, y / 2.2) for y in range(128) for x in range(128)]
    lut_scale = (LUT_SIZE - 1) / (LUT_HI - LUT_LO)
    p = world.cv.px
    elev = world.elev
    light = world.light
    world.fine = fine
    s = 1.0
    for y in range(BG_H):
        hrow = upsample_row(heights, y)
        srow = upsample_row(shade, y)
        arow = upsample_row(arid, y)
        brow = upsample_row(basew, y)
        frow = 256 * (y & 255)
        wrow = 128 * (y & 127)
        base = y * BG_W
        for x in range(BG_W):
            f = fine[frow + (x & 255)] - 0.5
            e = hrow[x] + f * 0.06
            elev[base + x] = e
            k = int((e - LUT_LO) * lut_scale)
            k = 0 if k < 0 else LUT_SIZE - 1 if k >= LUT_SIZE else k
            lut = luts[int(arow[x] * BIOME_STEPS + 0.5)][int(brow[x] * BIOME_STEPS + 0.5)]
            r, g, b = lut[k]
            if e < 0:
                # Ripples glint on open water; surf foams along the beaches.
                w = ripple[wrow + ((x + (y >> 2)) & 127)]
                # Swell: ripples come and go across the sea instead of tiling.
                swell = fine[256 * ((y >> 3) & 255) + ((x >> 3) & 255)]
                glint = smoothstep(0.62, 0.82, w) * 0.075 * smoothstep(0.35, 0.65, swell)
                r += glint
                g += glint
                b += glint
                if e > -0.035:
                    foam = clamp((0.035 + e) / 0.035) * smoothstep(0.35, 0.7, f + 0.5 + w * 0.4)
                    r += (0.75 - r) * foam * 0.6
                    g += (0.85 - g) * foam * 0.6
                    b += (0.85 - b) * foam * 0.6
            else:
                s = srow[x] * (1.0 + f * 0.18)
                r *= s
                g *= s
                b *= s
            i = (base + x) * 4
            p[i] = r
            p[i + 1] = g
            p[i + 2] = b
            if e < 0:
                world.used[base + x] = USED_WATER
            light[base + x] = s if e >= 0 else 1.0


def grade_background(world):
    """Mute and darken the scenery so the ships in front of it stay readable,
    and fold in a gentle darkening toward the left and right edges."""
    p = world.cv.px
    out = bytearray(BG_W * BG_H * 3)
    edge = [1.0 - 0.22 * (abs(x - 399.5) / 400.0) ** 3 for x in range(BG_W)]
    k = 0
    for y in range(BG_H):
        base = y * BG_W
        for x in range(BG_W):
            i = (base + x) * 4
            r, g, b = p[i], p[i + 1], p[i + 2]
            lum = 0.3 * r + 0.59 * g + 0.11 * b
            m = 0.8 * edge[x]
            for v in (lum + (r - lum) * 0.78, lum + (g - lum) * 0.78, lum + (b - lum) * 0.78):
                v *= m
                out[k] = 0 if v <= 0 else 255 if v >= 1 else int(v * 255 + 0.5)
                k += 1
    return out


def spline(points, steps=10):
    """Catmull-Rom through the control points: smooth rivers and roads."""
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        (x0, y0), (x1, y1), (x2, y2), (x3, y3) = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(steps):
            t = s / steps
            t2, t3 = t * t, t * t * t
            out.append((
                0.5 * (2 * x1 + (x2 - x0) * t + (2 * x0 - 5 * x1 + 4 * x2 - x3) * t2
                       + (3 * x1 - x0 - 3 * x2 + x3) * t3),
                0.5 * (2 * y1 + (y2 - y0) * t + (2 * y0 - 5 * y1 + 4 * y2 - y3) * t2
                       + (3 * y1 - y0 - 3 * y2 + y3) * t3)))
    out.append(points[-1])
    return out


def path_segments(points, widths):
    segs = []
    for (a, b), (ra, rb) in zip(zip(points, points[1:]), zip(widths, widths[1:])):
        segs.append((a[0], a[1], b[0], b[1], ra, rb))
    return segs


def seg_sdf(segs):
    def f(x, y):
        best = 1e9
        for ax, ay, bx, by, ra, rb in segs:
            ex, ey = bx - ax, by - ay
            ee = ex * ex + ey * ey or 1e-9
            wx, wy = x - ax, y - ay
            t = clamp((wx * ex + wy * ey) / ee)
            d = math.hypot(wx - ex * t, wy - ey * t) - (ra + (rb - ra) * t)
            if d < best:
                best = d
        return best
    return f


def paint_path(world, points, widths, shader, band=24, mode="over"):
    """Paint a variable-width stroke along a polyline.

    The image is walked in horizontal bands, each with only the segments that
    reach it, so every pixel is painted exactly once (no seams at joints) and
    long paths stay cheap."""
    segs = path_segments(points, widths)
    pad = max(widths) + 2
    y_lo = int(min(p[1] for p in points) - pad)
    y_hi = int(max(p[1] for p in points) + pad) + 1
    for y0 in range(max(0, y_lo), min(BG_H, y_hi), band):
        y1 = y0 + band
        near = [s for s in segs
                if min(s[1], s[3]) - pad < y1 and max(s[1], s[3]) + pad > y0]
        if not near:
            continue
        x0 = min(min(s[0], s[2]) for s in near) - pad
        x1 = max(max(s[0], s[2]) for s in near) + pad
        world.cv.paint(seg_sdf(near), shader, bbox=(x0, y0, x1, y1), mode=mode)


def mark_used(world, points, widths, margin, code):
    def claim(x, y, d):
        world.used[int(y) * BG_W + int(x)] = code
        return None
    paint_path(world, points, [w + margin for w in widths], claim)


RIVER = [(300, 985), (335, 1085), (400, 1190), (375, 1300), (300, 1440), (225, 1560),
         (235, 1700), (320, 1820), (290, 1950), (215, 2070), (175, 2160), (150, 2240)]


def paint_river(world):
    pts = spline(RIVER, 14)
    wob = Noise(31)
    # Meanders: push the centre line sideways by a slow noise.
    pts = [(x + (wob.at(k * 0.11, 0.5) - 0.5) * 30.0, y) for k, (x, y) in enumerate(pts)]
    widths = [2.5 + 6.0 * k / (len(pts) - 1) for k in range(len(pts))]
    bank = rgb("#6b6a45")

    fine = world.fine

    def water(x, y, d):
        depth = clamp(-d / 5.0)
        c = mix(rgb("#2f7482"), rgb("#1c4f66"), depth)
        # Current streaks: a few glints where the stretched noise peaks.
        glint = smoothstep(0.6, 0.75, fine[256 * (int(y * 0.5) & 255) + (int(x * 2) & 255)])
        c = mix(c, rgb("#7fb8c0"), glint * 0.35 * depth)
        return mix(bank, c, smoothstep(0.0, 1.6, -d + 0.4))
    paint_path(world, pts, [w + 1.5 for w in widths], water)
    mark_used(world, pts, widths, 2.5, USED_RIVER)
    world.river = pts


def field_palette():
    return [rgb("#b3a45c"), rgb("#c4b066"), rgb("#6f9a48"), rgb("#58843c"),
            rgb("#7c6142"), rgb("#908a58"), rgb("#a9a94e"), rgb("#64703c")]


def paint_fields(world):
    """Patchwork farmland on the lowlands, in districts with their own angle."""
    palette = field_palette()
    p = world.cv.px
    elev = world.elev
    forest = world.forest_value
    y_start, y_end = FARM_TOP - 60, COAST_TOP + 260
    district_w, district_h = 230, 190
    for y in range(y_start, y_end):
        zone = smoothstep(y_start, y_start + 140, y) * smoothstep(y_end, y_end - 200, y)
        dj = y // district_h
        shift = (dj % 2) * (district_w // 2)
        for x in range(BG_W):
            k = y * BG_W + x
            e = elev[k]
            if e < 0.035 or e > 0.3 or world.used[k]:
                continue
            if forest(x, y) > 0.56:
                continue
            di = (x + shift) // district_w
            # Tracks between districts read as dirt lanes.
            lx = (x + shift) % district_w
            ly = y % district_h
            if min(lx, district_w - 1 - lx, ly, district_h - 1 - ly) < 1:
                col = rgb("#a4936c")
                a = 0.8 * zone
            else:
                hsel = ihash(di, dj)
                ang = (-0.5, -0.25, 0.0, 0.2, 0.42)[hsel % 5]
                cw = 26 + (hsel >> 4) % 20
                ch = 16 + (hsel >> 9) % 14
                ca, sa = math.cos(ang), math.sin(ang)
                u = (x * ca + y * sa) / cw
                v = (-x * sa + y * ca) / ch
                fv = math.floor(v)
                u += hash01(di, dj, fv) * 0.8
                fu = math.floor(u)
                cell = ihash(di, dj, fu, fv)
                if cell % 7 == 0:
                    continue  # a meadow left to the terrain underneath
                col = palette[cell % len(palette)]
                du = min(u - fu, 1.0 - (u - fu)) * cw
                dv = min(v - fv, 1.0 - (v - fv)) * ch
                if min(du, dv) < 0.9:
                    col = rgb("#34502c")  # hedgerow
                elif cell % 3 == 0:
                    furrow = 0.07 * math.sin(u * cw * 1.5)
                    col = (col[0] * (1 + furrow), col[1] * (1 + furrow), col[2] * (1 + furrow))
                a = 0.85 * zone * smoothstep(0.035, 0.06, e) * smoothstep(0.3, 0.26, e)
            i = k * 4
            lit = world.light[k]
            p[i] += (col[0] * lit - p[i]) * a
            p[i + 1] += (col[1] * lit - p[i + 1]) * a
            p[i + 2] += (col[2] * lit - p[i + 2]) * a


ROADS = [
    # Coast road from the harbour to the fortress gate; it crosses the river.
    [(470, 2470), (560, 2300), (590, 2110), (555, 1900), (510, 1700), (450, 1520),
     (405, 1345), (425, 1180), (470, 1000), (455, 820), (400, 660), (400, 600)],
    # Farm roads.
    [(-10, 1775), (150, 1745), (330, 1790), (470, 1745), (513, 1710)],
    [(575, 2010), (700, 2045), (810, 2020)],
    [(560, 2300), (420, 2230), (330, 2160), (260, 2120)],
]


def paint_roads(world):
    asphalt = rgb("#6c675e")
    edge = rgb("#3c3a34")
    for ctrl in ROADS:
        pts = spline(ctrl, 12)
        widths = [3.4] * len(pts)

        def road(x, y, d):
            return edge if d > -1.0 else asphalt
        # Bridges: where the road runs over the river, cast a shadow on the
        # water first so the deck seems to stand above it.
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            cx_, cy_ = (ax + bx) / 2, (ay + by) / 2
            if world.used[int(cy_) * BG_W + int(cx_)] == USED_RIVER:
                world.cv.paint(sd_capsule(ax + 3, ay + 4, bx + 3, by + 4, 5.0), rgb("#000000", 0.35),
                                   bbox=(min(ax, bx) - 6, min(ay, by) - 4, max(ax, bx) + 12, max(ay, by) + 12))
        paint_path(world, pts, widths, road)
        # A pale centre line, dashed.
        def dash(x, y, d):
            if (int(x) + int(y)) % 10 < 5:
                return rgb("#b8b09a", 0.8)
            return None
        paint_path(world, pts, [0.55] * len(pts), dash)
        mark_used(world, pts, widths, 3.0, USED_ROAD)


TOWNS = [  # centre, radius, building count, roof palette
    ((505, 2455), 55, 34, "red"), ((320, 1775), 45, 22, "red"), ((560, 2015), 30, 10, "grey"),
    ((150, 1760), 25, 7, "red"), ((440, 1010), 28, 9, "grey"), ((300, 2150), 26, 8, "red"),
]


def paint_building(world, cx, cy, hw, hh, roof):
    # Shadow first (down-right, away from the light), then the roof with a
    # lit and a shaded slope either side of the ridge.
    world.cv.paint(sd_box(cx + 2.0, cy + 2.5, hw, hh), rgb("#000000", 0.45),
                   bbox=(cx - hw - 2, cy - hh - 2, cx + hw + 5, cy + hh + 5))
    horizontal = hw >= hh

    def shade(x, y, d):
        if horizontal:
            lit = y < cy
        else:
            lit = x < cx
        c = roof if lit else (roof[0] * 0.72, roof[1] * 0.72, roof[2] * 0.72, 1.0)
        if d > -0.8:
            c = (c[0] * 0.7, c[1] * 0.7, c[2] * 0.7, 1.0)
        return c
    world.cv.paint(sd_box(cx, cy, hw, hh), shade,
                   bbox=(cx - hw - 1, cy - hh - 1, cx + hw + 1, cy + hh + 1))
    for y in range(int(cy - hh - 1), int(cy + hh + 2)):
        for x in range(int(cx - hw - 1), int(cx + hw + 2)):
            if 0 <= x < BG_W and 0 <= y < BG_H:
                world.used[y * BG_W + x] = USED_BUILDING


def paint_towns(world):
    rng = random.Random(77)
    roofs = {"red": [rgb("#a4523a"), rgb("#b8643e"), rgb("#8e4634"), rgb("#c07a4c")],
             "grey": [rgb("#7a7c80"), rgb("#8a8680"), rgb("#6a6e74")]}
    for (tx, ty), radius, count, style in TOWNS:
        placed = []
        tries = 0
        while len(placed) < count and tries < count * 30:
            tries += 1
            a = rng.uniform(0, math.pi * 2)
            r = radius * math.sqrt(rng.random())
            cx, cy = tx + math.cos(a) * r, ty + math.sin(a) * r
            hw, hh = rng.uniform(2.5, 5.5), rng.uniform(2.0, 4.0)
            if rng.random() < 0.5:
                hw, hh = hh, hw
            if world.elevation(cx, cy) < 0.03:
                continue
            if any(world.used[int(cy + oy) * BG_W + int(cx + ox)]
                   for ox in (-hw, 0, hw) for oy in (-hh, 0, hh)):
                continue
            if any(abs(cx - px) < hw + phw + 2 and abs(cy - py) < hh + phh + 2
                   for px, py, phw, phh in placed):
                continue
            placed.append((cx, cy, hw, hh))
            paint_building(world, cx, cy, hw, hh, rng.choice(roofs[style]))


def paint_harbour(world):
    """A jetty from the harbour town out into the bay, with moored boats.
    The shore is found from the terrain so the jetty always ends in water."""
    y = 2528
    x = 505
    while x > 300 and world.elevation(x, y) >= 0:
        x -= 1
    x0, x1 = x - 34, x + 8
    jetty = sd_box((x0 + x1) / 2, y, (x1 - x0) / 2, 2.5)
    world.cv.paint(sd_box((x0 + x1) / 2 + 2, y + 3, (x1 - x0) / 2, 2.5), rgb("#000000", 0.35))
    world.cv.paint(jetty, lambda px, py, d: rgb("#8a7456") if int(px) % 3 else rgb("#5e4e3a"))
    for bx, by in ((x0 + 6, y - 8), (x0 + 18, y + 9), (x0 - 6, y + 2)):
        hull = sd_ellipse(bx, by, 5.5, 2.2) if by != y + 2 else sd_ellipse(bx, by, 2.2, 5.5)
        world.cv.paint(grow(hull, 0.8), rgb("#1a2228"))
        world.cv.paint(hull, rgb("#d8d2c4"), bevel=1.2)


def forest_value(world):
    nz = Noise(41)
    fine = world.fine

    def f(x, y):
        return nz.at(x / 95.0, y / 95.0) * 0.8 + fine[256 * (y & 255) + (x & 255)] * 0.2
    return f


TREE_GREENS = [rgb("#2e5a28"), rgb("#3a6a30"), rgb("#28502a"), rgb("#46743a"), rgb("#355f2c")]


def paint_trees(world):
    """Woods: a jittered grid of crowns where the forest noise is dense."""
    rng = random.Random(5)
    step = 5
    for gy in range(COAST_TOP - 1000, BG_H, step):
        for gx in range(0, BG_W, step):
            x = gx + rng.uniform(0, step)
            y = gy + rng.uniform(0, step)
            xi, yi = int(x), int(y)
            if xi >= BG_W or yi >= BG_H:
                continue
            e = world.elevation(xi, yi)
            if e < 0.04 or e > 0.5 or world.used[yi * BG_W + xi]:
                continue
            dens = world.forest_value(xi, yi)
            # Fewer, sparser trees toward the dry highlands.
            dry = smoothstep(FARM_TOP + 200, FARM_TOP - 100, y)
            if dens < 0.56 + dry * 0.2 and not (dens > 0.5 and rng.random() < 0.04):
                continue
            r = rng.uniform(2.0, 3.3)
            col = rng.choice(TREE_GREENS)
            world.cv.paint(sd_circle(x + 1.6, y + 2.0, r), rgb("#000000", 0.4),
                           bbox=(x - r, y - r, x + r + 4, y + r + 4))
            world.cv.paint(sd_circle(x, y, r),
                           sphere(x, y, r, tuple(v * 0.55 for v in col[:3]) + (1,),
                                  tuple(min(1, v * 1.35) for v in col[:3]) + (1,)),
                           bbox=(x - r - 1, y - r - 1, x + r + 1, y + r + 1))


def paint_craters(world):
    """Shell craters all over the highlands: the war got here first."""
    rng = random.Random(9)
    lx, ly = LIGHT
    placed = []
    for _ in range(4000):
        if len(placed) >= 55:
            break
        x = rng.uniform(20, BG_W - 20)
        y = rng.uniform(BASE_TOP + 20, FARM_TOP + 60)
        r = rng.choice((5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 22, 26, 32, 40))
        if world.elevation(x, y) < 0.05:
            continue
        # Keep the bowls and their soot off the river, roads and houses.
        ring = r * 1.6 + 4
        if any(world.used[int(min(BG_H - 1, max(0, y + math.sin(a) * rr))) * BG_W
                          + int(min(BG_W - 1, max(0, x + math.cos(a) * rr)))]
               for rr in (0, ring * 0.5, ring) for a in [k * math.pi / 6 for k in range(12)]):
            continue
        if any(math.hypot(x - px, y - py) < (r + pr) * 0.8 for px, py, pr in placed):
            continue
        placed.append((x, y, r))

    for cx, cy, r in sorted(placed, key=lambda c: -c[2]):
        def crater(px, py, col, cx=cx, cy=cy, r=r):
            dx, dy = px + 0.5 - cx, py + 0.5 - cy
            dist = math.hypot(dx, dy)
            q = dist / r
            if q > 1.6:
                return None
            facing = (dx * lx + dy * ly) / dist if dist > 1e-6 else 0.0
            if q < 1.0:
                # The inner wall nearest the light is in shadow; the far wall is lit.
                wall = smoothstep(0.3, 1.0, q)
                k = 0.72 - 0.4 * facing * wall
                return (col[0] * k * 0.95, col[1] * k * 0.9, col[2] * k * 0.88)
            # Raised rim and a halo of lighter ejecta.
            # Raised rim lit on the light side, then a ring of dark soot.
            rim = 1.0 - smoothstep(1.0, 1.22, q)
            soot = smoothstep(1.0, 1.2, q) * (1.0 - smoothstep(1.2, 1.6, q))
            k = 1.0 + 0.3 * rim * facing - 0.22 * soot
            aa = clamp((q - 1.0) * r + 0.5)  # soften the lip edge
            k = lerp(0.72 - 0.4 * facing, k, aa)
            return (col[0] * k, col[1] * k, col[2] * k)
        world.shade_region((cx - r * 1.6 - 1, cy - r * 1.6 - 1, cx + r * 1.6 + 2, cy + r * 1.6 + 2),
                           crater)


# --- the fortress (the last 600 rows: where the stage ends) -----------------

STEEL = rgb("#6f757c")
STEEL_DARK = rgb("#3b4046")
HAZARD = rgb("#c99a2e")
RED_LIGHT = rgb("#ff3a2a")


def paint_fortress_ground(world):
    """Concrete slabs over the plateau, stained and patched."""
    p = world.cv.px
    for y in range(0, BASE_TOP - 20):
        fade = smoothstep(BASE_TOP - 20, BASE_TOP - 60, y)
        for x in range(BG_W):
            sx, sy = x // 48, y // 48
            tone = 0.3 + 0.05 * hash01(sx, sy, 3)
            stain = world.fine[256 * (y & 255) + (x & 255)]
            tone *= 0.85 + 0.3 * stain
            if x % 48 == 0 or y % 48 == 0:
                tone *= 0.7
            i = (y * BG_W + x) * 4
            a = 0.9 * fade
            p[i] += (tone - p[i]) * a
            p[i + 1] += (tone - p[i + 1]) * a
            p[i + 2] += (tone * 1.04 - p[i + 2]) * a
    # Blast scars from earlier raids break up the grid.
    rng = random.Random(62)
    for _ in range(14):
        cx, cy, r = rng.uniform(30, 770), rng.uniform(20, BASE_TOP - 60), rng.uniform(8, 20)
        world.cv.paint(sd_circle(cx, cy, r),
                       lambda x, y, d, cx=cx, cy=cy, r=r:
                       (0.1, 0.09, 0.08, 0.55 * clamp(1 - math.hypot(x - cx, y - cy) / r) ** 0.6),
                       bbox=(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), feather=3.0)


def drop_shadow(world, sdf, bbox, dx=4.0, dy=6.0, alpha=0.5):
    x0, y0, x1, y1 = bbox
    world.cv.paint(lambda x, y: sdf(x - dx, y - dy), rgb("#000000", alpha),
                   bbox=(x0, y0, x1 + dx + 2, y1 + dy + 2), feather=2.0)


def lamp(world, x, y, col=RED_LIGHT, r=1.6, halo=6.0):
    world.cv.glow(x, y, halo, col, 0.55)
    world.cv.paint(sd_circle(x, y, r), col, bbox=(x - 3, y - 3, x + 3, y + 3))


def paint_wall(world):
    y = BASE_TOP - 30
    gate_x = 400
    wall = subtract(sd_box(400, y, 420, 9), sd_box(gate_x, y, 22, 12))
    drop_shadow(world, wall, (0, y - 10, BG_W, y + 10), 3, 7)
    world.cv.paint(wall, metal(rgb("#5e6166"), 400, 800, 0.0), bevel=4.0, bevel_k=0.5,
                   bbox=(0, y - 11, BG_W, y + 11))
    # Walkway groove along the top of the wall.
    world.cv.paint(subtract(sd_box(400, y, 420, 1.2), sd_box(gate_x, y, 40, 12)),
                   rgb("#2c2e32"), bbox=(0, y - 3, BG_W, y + 3))
    # Blast doors, ajar.
    world.cv.paint(sd_box(gate_x - 11, y, 10, 6), rgb("#4a3c30"), bevel=2.0)
    world.cv.paint(sd_box(gate_x + 11, y + 1, 10, 6), rgb("#4a3c30"), bevel=2.0)
    for tx in (40, 190, 340, 460, 610, 760):
        tower = sd_box(tx, y, 16, 16, 3.0)
        drop_shadow(world, tower, (tx - 17, y - 17, tx + 17, y + 17), 4, 8)
        world.cv.paint(tower, metal(rgb("#6a6e74"), tx, 16, 0.2), bevel=4.0,
                       bbox=(tx - 18, y - 18, tx + 18, y + 18))
        turret(world, tx, y)


def turret(world, x, y, r=8.0):
    # An octagonal emplacement; the guns point down the screen, at the player.
    base = sd_polygon([(x + math.cos(k * math.pi / 4 + math.pi / 8) * (r + 5),
                        y + math.sin(k * math.pi / 4 + math.pi / 8) * (r + 5)) for k in range(8)])
    drop_shadow(world, base, base.bounds, 3, 5, 0.45)
    world.cv.paint(base, rgb("#4c5056"), bevel=2.5)
    for off in (-3.0, 3.0):
        barrel = sd_box(x + off, y + r + 5, 1.4, 7)
        world.cv.paint(grow(barrel, 1.0), rgb("#15171a"))
        world.cv.paint(barrel, rgb("#5a5e64"), bevel=1.0)
    world.cv.paint(sd_circle(x, y, r + 1.2), rgb("#15171a"))
    world.cv.paint(sd_circle(x, y, r), sphere(x, y, r, rgb("#2c3036"), rgb("#9aa2aa")))
    lamp(world, x, y, RED_LIGHT, 1.6, 5.0)


def paint_reactor(world, cx=400.0, cy=262.0):
    outer = sd_circle(cx, cy, 102)
    drop_shadow(world, outer, (cx - 103, cy - 103, cx + 103, cy + 103), 6, 9, 0.6)
    box = (cx - 104, cy - 104, cx + 104, cy + 104)

    def ribs(x, y, d):
        a = math.atan2(y - cy, x - cx)
        rib = abs(math.sin(a * 12.0))
        return mix(rgb("#33373c"), rgb("#6a7077"), smoothstep(0.15, 0.3, rib))
    world.cv.paint(outer, ribs, bevel=5.0, bevel_k=0.5, bbox=box)
    # The glowing trench: the thing the whole base exists to feed.
    world.cv.paint(sd_ring(cx, cy, 83, 4.5),
                   lambda x, y, d: mix(rgb("#ff8a3a"), rgb("#b81c14"), clamp(-d / 4.5 + 0.2)),
                   bbox=box)
    world.cv.paint(sd_ring(cx, cy, 83, 12), lambda x, y, d: (1.0, 0.3, 0.15, 0.3 * clamp(1 - (d + 12) / 12)),
                   bbox=box, mode="add", feather=3.0)
    plate = sd_circle(cx, cy, 76)
    world.cv.paint(plate, sphere(cx, cy, 76, rgb("#3a3f45"), rgb("#7c838b")), bevel=3.0, bbox=box)
    for k in range(6):
        a = k * math.pi / 3 + 0.26
        world.cv.paint(sd_capsule(cx + math.cos(a) * 40, cy + math.sin(a) * 40,
                                  cx + math.cos(a) * 72, cy + math.sin(a) * 72, 5.0),
                       rgb("#2c3035"), bevel=2.0, bbox=box)
        lamp(world, cx + math.cos(a) * 66, cy + math.sin(a) * 66, rgb("#ffb040"), 1.5, 5.0)
    # Hazard ring around the core.
    def hazard(x, y, d):
        a = math.atan2(y - cy, x - cx)
        return HAZARD if int((a + math.pi) / (math.pi * 2) * 32) % 2 == 0 else rgb("#1e1f22")
    world.cv.paint(sd_ring(cx, cy, 41, 3.5), hazard, bbox=box)
    core = sd_circle(cx, cy, 34)
    world.cv.paint(grow(core, 1.5), rgb("#101114"), bbox=box)
    world.cv.paint(core, sphere(cx, cy, 34, rgb("#3a0808"), rgb("#d8402a"), rgb("#ffd0a0"), 0.8),
                   bbox=box)
    world.cv.glow(cx, cy, 26, rgb("#ff6a2a"), 0.6)


def paint_pad(world, cx, cy, r):
    pad = sd_circle(cx, cy, r)
    drop_shadow(world, pad, (cx - r, cy - r, cx + r, cy + r), 2, 3, 0.4)
    world.cv.paint(pad, rgb("#2f3236"), bevel=3.0)
    world.cv.paint(sd_ring(cx, cy, r - 6, 1.8), HAZARD)
    # A downward chevron: the ships that launch here come for you.
    chev = [(cx - 14, cy - 10), (cx, cy + 4), (cx + 14, cy - 10), (cx + 14, cy - 2),
            (cx, cy + 12), (cx - 14, cy - 2)]
    world.cv.paint(sd_polygon(chev), HAZARD, bbox=poly_bbox(chev))
    for k in range(8):
        a = k * math.pi / 4
        lamp(world, cx + math.cos(a) * (r - 2.5), cy + math.sin(a) * (r - 2.5),
             rgb("#ffc040") if k % 2 else RED_LIGHT, 1.3, 4.0)


def paint_hangar(world, cx, cy, hw, hh, door_side):
    body = sd_box(cx, cy, hw, hh, 2.0)
    drop_shadow(world, body, (cx - hw, cy - hh, cx + hw, cy + hh), 5, 8, 0.55)

    def roof(x, y, d):
        # Corrugated arched roof: lit on the left half, shaded on the right.
        t = (x - cx) / hw
        k = 0.95 - 0.35 * t
        if int(y) % 4 == 0:
            k *= 0.8
        return (0.42 * k, 0.45 * k, 0.48 * k, 1.0)
    world.cv.paint(body, roof, bevel=2.5, bbox=(cx - hw - 1, cy - hh - 1, cx + hw + 1, cy + hh + 1))
    dy = hh if door_side > 0 else -hh
    world.cv.paint(sd_box(cx, cy + dy, hw * 0.7, 2.2), rgb("#1c1d20"))
    world.cv.paint(sd_box(cx, cy + dy * 1.0 + 4 * door_side, hw * 0.7, 1.2), HAZARD)


def paint_tanks(world, x0, y0):
    for j in range(2):
        for i in range(3):
            cx, cy = x0 + i * 30, y0 + j * 30
            t = sd_circle(cx, cy, 13)
            drop_shadow(world, t, (cx - 13, cy - 13, cx + 13, cy + 13), 3, 5, 0.5)
            world.cv.paint(grow(t, 1.0), rgb("#15171a"))
            world.cv.paint(t, sphere(cx, cy, 13, rgb("#4a4e52"), rgb("#c8ccd0"), rgb("#ffffff"), 0.5))
            world.cv.paint(sd_ring(cx, cy, 7, 0.8), rgb("#6a6e72"))


def paint_pipe(world, pts, r=3.5):
    pts = spline(pts, 10)
    shadow = [(x + 3, y + 5) for x, y in pts]
    paint_path(world, shadow, [r] * len(shadow), rgb("#000000", 0.4))
    paint_path(world, pts, [r + 1] * len(pts), rgb("#17191c"))

    def tube(x, y, d):
        k = clamp(-d / r)
        return mix(rgb("#4a5056"), rgb("#a8b0b8"), k * k)
    paint_path(world, pts, [r] * len(pts), tube)


def paint_dish(world, cx, cy, r):
    dish = sd_circle(cx, cy, r)
    drop_shadow(world, dish, (cx - r, cy - r, cx + r, cy + r), 5, 8, 0.5)
    world.cv.paint(grow(dish, 1.0), rgb("#15171a"))
    # Concave: lit on the far side from the light, unlike a dome.
    world.cv.paint(dish, sphere(cx, cy, r, rgb("#d0d4d8"), rgb("#5a5e62")))
    world.cv.paint(sd_capsule(cx, cy, cx - r * 0.5, cy - r * 0.5, 1.4), rgb("#2a2c30"))
    lamp(world, cx - r * 0.5, cy - r * 0.5, RED_LIGHT, 1.5, 5.0)


def taxi_lines(world):
    """Painted guide lines from the pads and hangars to the runway."""
    def line(x, y, d):
        return mix(HAZARD, rgb("#3a3a3a"), 0.25)
    for ctrl in ([(190, 176), (190, 230), (150, 290), (84, 300)],
                 [(200, 386), (200, 340), (120, 330), (84, 330)],
                 [(660, 428), (660, 360), (560, 360), (480, 400), (418, 420)],
                 [(620, 148), (620, 210), (560, 230), (500, 232)]):
        pts = spline(ctrl, 10)
        paint_path(world, pts, [1.1] * len(pts), line)


def paint_containers(world):
    """Stacks of cargo containers: a little colour in all that concrete."""
    rng = random.Random(88)
    colours = [rgb("#7a3a30"), rgb("#2e5a66"), rgb("#6a6a3a"), rgb("#5a4a6a")]
    for ox, oy in ((300, 405), (510, 150), (700, 320), (470, 470)):
        for j in range(2):
            for i in range(3):
                if rng.random() < 0.2:
                    continue
                cx, cy = ox + i * 9, oy + j * 20
                box = sd_box(cx, cy, 3.5, 8.5, 0.5)
                drop_shadow(world, box, box.bounds, 2, 3, 0.45)

                def ribbed(x, y, d, c=rng.choice(colours)):
                    k = 0.85 if int(y) % 3 == 0 else 1.0
                    return (c[0] * k, c[1] * k, c[2] * k, 1.0)
                world.cv.paint(box, ribbed, bevel=1.5)


def paint_defences(world):
    """Scorched no-man's-land under the wall, strewn with tank traps."""
    y0 = BASE_TOP - 20
    world.shade_region((0, y0, BG_W, y0 + 70),
                       lambda x, y, c: tuple(v * (0.62 + 0.38 * smoothstep(y0, y0 + 70, y)
                                                  + 0.08 * (world.fine[256 * (y & 255) + (x & 255)] - 0.5))
                                             for v in c))
    rng = random.Random(89)
    for k in range(34):
        x = 12 + k * 23.5 + rng.uniform(-4, 4)
        if abs(x - 400) < 26:
            continue  # the road through the gate stays clear
        y = y0 + 36 + rng.uniform(-5, 5)
        for a in (0.8, -0.8):
            bar = sd_capsule(x - math.cos(a) * 5, y - math.sin(a) * 5,
                             x + math.cos(a) * 5, y + math.sin(a) * 5, 1.3)
            drop_shadow(world, bar, bar.bounds, 2, 3, 0.4)
            world.cv.paint(bar, rgb("#5a5650"), bevel=1.0)


def paint_fortress(world):
    paint_fortress_ground(world)
    # The road from the gate up to the reactor, with guide arrows.
    world.cv.paint(sd_box(400, 470, 16, 120), rgb("#2a2c30"), bbox=(380, 350, 420, 600))
    for k in range(5):
        y = 380 + k * 42
        chev = [(392, y), (400, y + 8), (408, y), (408, y + 4), (400, y + 12), (392, y + 4)]
        world.cv.paint(sd_polygon(chev), HAZARD, bbox=poly_bbox(chev))
    # Runway on the left with a row of approach lights.
    world.cv.paint(sd_box(60, 270, 22, 240), rgb("#36383c"), bevel=2.0, bbox=(30, 20, 90, 520))
    world.cv.paint(sd_box(60, 36, 18, 6), HAZARD, bbox=(38, 26, 82, 46))
    world.cv.paint(sd_box(60, 36, 14, 3.5), rgb("#36383c"), bbox=(38, 26, 82, 46))
    taxi_lines(world)
    for k in range(12):
        world.cv.paint(sd_box(60, 50 + k * 40, 1.2, 9), rgb("#c8c0a8"), bbox=(55, 35 + k * 40, 65, 65 + k * 40))
        lamp(world, 40, 40 + k * 40, rgb("#ffc040"), 1.2, 4.0)
        lamp(world, 80, 40 + k * 40, rgb("#ffc040"), 1.2, 4.0)
    paint_pipe(world, [(480, 262), (560, 262), (600, 300), (640, 330)], 4.0)
    paint_pipe(world, [(320, 262), (250, 262), (210, 300), (180, 360)], 4.0)
    paint_pipe(world, [(400, 160), (400, 110), (430, 80), (520, 60)], 3.0)
    paint_reactor(world)
    paint_pad(world, 190, 130, 46)
    paint_pad(world, 660, 470, 42)
    paint_hangar(world, 200, 425, 62, 38, 1)
    paint_hangar(world, 620, 95, 70, 44, 1)
    paint_tanks(world, 590, 300)
    paint_dish(world, 735, 250, 20)
    for tx, ty in ((300, 515), (510, 515), (140, 250), (690, 200), (300, 60), (760, 60)):
        turret(world, tx, ty, 8.0)
    paint_containers(world)
    paint_defences(world)
    paint_wall(world)


# --- life on the water ------------------------------------------------------

BOATS = [(330, 3130), (560, 3290), (250, 3480), (480, 2790), (110, 3050), (700, 2960)]


def paint_boats(world):
    for bx, by in BOATS:
        if world.elevation(bx, by) > -0.05:
            continue
        # A V-shaped wake fanning out behind the boat (it heads up the screen).
        for side in (-1, 1):
            world.cv.paint(sd_capsule(bx, by + 6, bx + side * 16, by + 46, 1.1),
                           lambda x, y, d, by=by: (0.85, 0.92, 0.95, 0.45 * clamp(1 - (y - by) / 48)),
                           bbox=(bx - 20, by, bx + 20, by + 50))
        world.cv.paint(sd_capsule(bx, by + 6, bx, by + 40, 2.2),
                       lambda x, y, d, by=by: (0.85, 0.92, 0.95, 0.5 * clamp(1 - (y - by) / 42)),
                       bbox=(bx - 5, by, bx + 5, by + 44))
        hull = sd_polygon([(bx, by - 8), (bx + 3.2, by - 2), (bx + 3, by + 7), (bx - 3, by + 7),
                           (bx - 3.2, by - 2)])
        world.cv.paint(grow(hull, 0.8), rgb("#1a2228"))
        world.cv.paint(hull, rgb("#d4d0c6"), bevel=1.5)
        world.cv.paint(sd_box(bx, by + 1.5, 1.6, 2.5), rgb("#8a4a3a"))


# --- clouds -------------------------------------------------------------------

CLOUDS = [  # centre x, centre y, radius x, radius y
    (610, 3240, 190, 105), (160, 2640, 160, 95), (660, 2060, 150, 85), (150, 1480, 170, 100),
    (620, 900, 160, 90), (330, 3540, 130, 60), (80, 1130, 110, 70), (760, 1640, 90, 60),
]


def paint_clouds(world):
    """Cumulus banks built from overlapping puffs, lit from the top-left, with
    their shadows cast down-right on the ground."""
    nz = Noise(71)
    rng = random.Random(72)
    p = world.cv.px
    for n, (ccx, ccy, rx, ry) in enumerate(CLOUDS):
        puffs = []
        for _ in range(int(rx * ry / 450)):
            a = rng.uniform(0, math.pi * 2)
            t = math.sqrt(rng.random())
            pr = rng.uniform(0.3, 0.55) * ry * (1.2 - 0.5 * t)
            puffs.append((ccx + math.cos(a) * t * (rx - pr), ccy + math.sin(a) * t * (ry - pr), pr))
        # Density is computed on a half-resolution grid: clouds are soft anyway.
        gw, gh = int(rx * 1.2) + 2, int(ry * 1.2) + 2
        ox, oy = int(ccx - gw), int(ccy - gh)
        dens = []
        for j in range(gh + 1):
            row = []
            for i in range(gw + 1):
                x, y = ox + i * 2, oy + j * 2
                v = 0.0
                for px_, py_, pr in puffs:
                    q = ((x - px_) ** 2 + (y - py_) ** 2) / (pr * pr)
                    if q < 1.0:
                        v += (1.0 - q) * 0.6
                v += (nz.fbm(x / 22.0 + n * 7.0, y / 22.0, 4) - 0.5) * 1.1
                # Fade out well inside the grid so no wisp is cut off square.
                dx, dy = (x - ccx) / rx, (y - ccy) / ry
                v -= smoothstep(0.85, 1.15, math.sqrt(dx * dx + dy * dy))
                row.append(v)
            dens.append(row)

        def sample(x, y):
            fx, fy = (x - ox) / 2.0, (y - oy) / 2.0
            i, j = int(fx), int(fy)
            if i < 0 or j < 0 or i >= gw or j >= gh:
                return -1.0
            tx, ty = fx - i, fy - j
            a = dens[j][i] + (dens[j][i + 1] - dens[j][i]) * tx
            b = dens[j + 1][i] + (dens[j + 1][i + 1] - dens[j + 1][i]) * tx
            return a + (b - a) * ty

        sx, sy = 40, 60
        for y in range(max(0, oy), min(BG_H, oy + gh * 2 + sy)):
            for x in range(max(0, ox), min(BG_W, ox + gw * 2 + sx)):
                i = (y * BG_W + x) * 4
                sh = smoothstep(0.15, 0.6, sample(x - sx, y - sy))
                if sh > 0.0:
                    k = 1.0 - 0.3 * sh
                    p[i] *= k
                    p[i + 1] *= k
                    p[i + 2] *= k
                v = sample(x, y)
                c = smoothstep(0.15, 0.6, v)
                if c > 0.0:
                    # Density falling away toward the light marks a sunlit
                    # flank; rising toward it, a fold in shadow.
                    lit = clamp(0.62 + (v - sample(x - 6, y - 8)) * 1.6 + 0.15 * (v - 0.6))
                    col = mix(rgb("#6e7a90"), rgb("#eef1f6"), lit)
                    a = c * 0.78
                    p[i] += (col[0] - p[i]) * a
                    p[i + 1] += (col[1] - p[i + 1]) * a
                    p[i + 2] += (col[2] - p[i + 2]) * a


def draw_background():
    world = World()
    paint_terrain(world)
    world.forest_value = forest_value(world)
    paint_river(world)
    paint_fields(world)
    paint_roads(world)
    paint_harbour(world)
    paint_towns(world)
    paint_trees(world)
    paint_craters(world)
    paint_fortress(world)
    paint_boats(world)
    paint_clouds(world)
    return grade_background(world)


# ---------------------------------------------------------------------------
# What the game loads: actors, enemy kinds and the stage
# ---------------------------------------------------------------------------

def encode_png(width, height, pixels, channels):
    """pixels: bytes-like, row-major, 8 bits per channel (3 = RGB, 4 = RGBA).

    Rows use the "Up" filter except the first: terrain varies slowly from one
    row to the next, so this roughly halves the background's size compared
    with unfiltered rows, and it is trivial for any decoder."""
    return pngfile.encode(width, height, pixels, {3: pngfile.RGB, 4: pngfile.RGBA}[channels],
                          level=9, up_filter=True)


class Written:
    """Collects every file written so we can report it and clean stale ones."""

    def __init__(self):
        self.files = []

    def write(self, rel, blob):
        path = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(blob)
        self.files.append(rel)

    def png(self, rel, canvas):
        self.write(rel, encode_png(canvas.w, canvas.h, canvas.to_bytes(), 4))
        return rel

    def text(self, rel, lines):
        self.write(rel, ("\n".join(lines) + "\n").encode("ascii"))


def explosion_frames(out, prefix, size, frames, palette, seed, debris):
    return [out.png("%s/%s_boom_%d.png" % (IMG, prefix, k),
                    draw_explosion(size, k, frames, palette, seed, debris))
            for k in range(frames)]


def write_player(out):
    # Three flame lengths, so the flicker never settles into a plain blink.
    ship = [out.png("%s/ship_%d.png" % (IMG, k), draw_player(flen, 10 + k))
            for k, flen in enumerate((5.0, 7.5, 6.0))]
    boom = explosion_frames(out, "ship", PLAYER_SIZE, 7, "player", 7, "sparks")
    records = [(f, MAIN_SPRITE, 90) for f in ship] + [(f, EXPLODING, 80) for f in boom]
    out.text(DATA + "/pc_1.txt", [str(len(records))] + ["%s %d %d" % r for r in records])
    return records


# name: (draw frames, main delay, explosion palette/debris/delay, attack ms, score, health)
ENEMY_KINDS = {
    "dart": dict(frames=lambda: [draw_dart(k) for k in range(2)], delay=110,
                 size=DART_SIZE, boom=("dart", "sparks", 6, 75), atk=1400, score=100, health=1),
    "saucer": dict(frames=lambda: [draw_saucer(k, 4) for k in range(4)], delay=90,
                   size=SAUCER_SIZE, boom=("saucer", "plasma", 6, 80), atk=2000, score=150,
                   health=2),
    "mine": dict(frames=lambda: [draw_mine(k, 4) for k in range(4)], delay=100,
                 size=MINE_SIZE, boom=("mine", "shards", 6, 70), atk=3000, score=200, health=3),
}


def npc_file(kind):
    return "%s/npc_%s.txt" % (DATA, kind)


def write_enemy(out, kind, seed):
    kind_info = ENEMY_KINDS[kind]
    body = [out.png("%s/%s_%d.png" % (IMG, kind, k), cv) for k, cv in enumerate(kind_info["frames"]())]
    palette, debris, count, boom_delay = kind_info["boom"]
    boom = explosion_frames(out, kind, kind_info["size"], count, palette, seed, debris)
    records = [(f, MAIN_SPRITE, kind_info["delay"]) for f in body] + \
              [(f, EXPLODING, boom_delay) for f in boom]
    # Trajectory, projectile and bonus fields are not used by this game yet,
    # but the loader expects them in front.
    header = "straight none 0 none %d %d %d %d" % (kind_info["atk"], kind_info["score"], kind_info["health"],
                                                   len(records))
    out.text(npc_file(kind), [header] + ["%s %d %d" % r for r in records])
    return records


# The stage runs for STAGE_MS = 60 s.  Waves are listed in the
# order a designer would think of them; inside a wave the records are not
# sorted, and the loader must not care.  Roughly: darts over the sea,
# saucers over the farmland, mines in the crater fields, everything at the
# fortress.
STAGE = [
    (2000, "dart"), (4200, "dart"), (6000, "saucer"),
    (8300, "dart"), (8000, "dart"),
    (10500, "saucer"), (12500, "mine"),
    (14400, "dart"), (14000, "dart"), (14000, "dart"),
    (17500, "saucer"), (17000, "saucer"),
    (20000, "mine"), (22300, "saucer"), (22000, "dart"),
    (24800, "dart"), (24500, "mine"),
    (27400, "dart"), (27000, "saucer"), (27000, "saucer"),
    (30000, "mine"), (32000, "dart"), (32200, "dart"),
    (34500, "saucer"), (34500, "mine"),
    (37600, "dart"), (37000, "dart"), (37300, "dart"),
    (40000, "saucer"), (42400, "mine"), (42000, "mine"),
    (45000, "saucer"), (45000, "dart"), (47500, "mine"),
    (50600, "saucer"), (50000, "dart"), (50300, "dart"),
    (53200, "saucer"), (53000, "mine"),
    (55800, "mine"), (55500, "dart"), (55500, "dart"),
    (58000, "saucer"),
]


def write_stage(out):
    # An enemy scheduled after the scroll ends would never be seen.
    late = [t for t, _ in STAGE if not 0 < t < STAGE_MS]
    if late:
        raise SystemExit("stage entries outside the %d ms stage: %s" % (STAGE_MS, late))
    lines = ["%s/background.png" % IMG, str(len(STAGE))]
    lines += ["%s %d 0 0" % (npc_file(kind), t) for t, kind in STAGE]
    out.text(DATA + "/fase1.txt", lines)


def main():
    os.chdir(ROOT)
    out = Written()
    summary = []
    summary.append(("player", write_player(out)))
    for seed, kind in enumerate(ENEMY_KINDS, start=8):
        summary.append((kind, write_enemy(out, kind, seed)))
    write_stage(out)
    write_icons(out)
    out.png(DATA + "/test.png", draw_planet())
    out.png(DATA + "/pr.png", draw_comet())
    out.write(IMG + "/background.png", encode_png(BG_W, BG_H, draw_background(), 3))

    # Drop images left over from older versions of this script.
    keep = set(out.files)
    img_dir = os.path.join(ROOT, IMG)
    for name in sorted(os.listdir(img_dir)):
        rel = "%s/%s" % (IMG, name)
        if name.endswith(".png") and rel not in keep:
            os.remove(os.path.join(ROOT, rel))

    for rel in out.files:
        with open(os.path.join(ROOT, rel), "rb") as f:
            blob = f.read()
        if rel.endswith(".png"):
            w, h, depth, ctype = pngfile.read_header(blob)
            print("%-34s %8d bytes  %4dx%-4d %s" % (rel, len(blob), w, h, "RGBA" if ctype == 6 else "RGB"))
        else:
            print("%-34s %8d bytes" % (rel, len(blob)))
    for name, records in summary:
        main_frames = [r for r in records if r[1] == MAIN_SPRITE]
        boom = [r for r in records if r[1] == EXPLODING]
        print("%-7s %d main frames @ %d ms, %d explosion frames @ %d ms"
              % (name, len(main_frames), main_frames[0][2], len(boom), boom[0][2]))
    print("stage: %d enemies from %d to %d ms" % (len(STAGE), min(t for t, _ in STAGE),
                                                  max(t for t, _ in STAGE)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
