#!/usr/bin/env python3
"""Draws every image and writes every data file the game ships under data/.

Run from the repository root:

    python3 tools/make_assets.py

Everything is procedural and seeded, so two runs produce identical bytes and
the art can be tweaked here instead of in a paint program.  Only the standard
library is used: the PNG encoder is a few lines of zlib + struct, and shapes
are drawn with signed distance functions, which give us antialiased edges for
free (coverage = 0.5 - distance) and let us bevel and outline any silhouette.

Collision in the game is pixel-perfect on alpha == 255, so every sprite body
is painted fully opaque and only glows, flames and soft edges are translucent.
"""

import math
import os
import random
import struct
import sys
import zlib
from array import array

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = "data"
IMG = DATA + "/img"

SCREEN_W, SCREEN_H = 800, 600
BG_W, BG_H = 800, 3600
SCROLL_PX_PER_MS = 0.05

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
# PNG encoder
# ---------------------------------------------------------------------------

def _chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, pixels, channels):
    """pixels: bytes-like, row-major, 8 bits per channel (3 = RGB, 4 = RGBA).

    Rows use the "Up" filter except the first: terrain varies slowly from one
    row to the next, so this roughly halves the background's size compared
    with unfiltered rows, and it is trivial for any decoder."""
    color_type = {3: 2, 4: 6}[channels]
    stride = width * channels
    raw = bytearray()
    prev = None
    for y in range(height):
        row = pixels[y * stride:(y + 1) * stride]
        if prev is None:
            raw.append(0)
            raw += row
        else:
            raw.append(2)
            raw += bytes((a - b) & 0xFF for a, b in zip(row, prev))
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def decode_png_header(blob):
    """Returns (width, height, bit_depth, color_type); used for the summary."""
    return struct.unpack(">IIBB", blob[16:26])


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

def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ellipse(cx, cy, rx, ry):
    # Not exact, but good enough for antialiasing ellipses of sprite size.
    m = min(rx, ry)

    def f(x, y):
        dx = (x - cx) / rx
        dy = (y - cy) / ry
        return (math.sqrt(dx * dx + dy * dy) - 1.0) * m
    return f


def sd_ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def sd_capsule(ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey or 1e-9

    def f(x, y):
        wx, wy = x - ax, y - ay
        t = clamp((wx * ex + wy * ey) / ee)
        return math.hypot(wx - ex * t, wy - ey * t) - r
    return f


def sd_box(cx, cy, hw, hh, radius=0.0):
    def f(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return f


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
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def intersect(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def grow(f, amount):
    return lambda x, y: f(x, y) - amount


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

    def get(self, x, y):
        i = (y * self.w + x) * 4
        p = self.px
        return p[i], p[i + 1], p[i + 2], p[i + 3]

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
        elif mode == "multiply":
            # Darkens what is already there without changing coverage (shadows).
            p[i] *= 1.0 - sa * (1.0 - col[0])
            p[i + 1] *= 1.0 - sa * (1.0 - col[1])
            p[i + 2] *= 1.0 - sa * (1.0 - col[2])
            return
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

    def outlined(self, sdf, color, outline=rgb("#101018"), width=1.2, bbox=None, **kw):
        """A dark rim around a silhouette keeps it readable on any terrain."""
        self.paint(grow(sdf, width), outline, bbox=bbox)
        self.paint(sdf, color, bbox=bbox, **kw)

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

    def to_bytes(self, channels):
        p = self.px
        out = bytearray(self.w * self.h * channels)
        if channels == 4:
            for k in range(len(p)):
                v = p[k]
                out[k] = 0 if v <= 0 else 255 if v >= 1 else int(v * 255 + 0.5)
        else:
            n = self.w * self.h
            for k in range(n):
                for c in range(3):
                    v = p[k * 4 + c]
                    out[k * 3 + c] = 0 if v <= 0 else 255 if v >= 1 else int(v * 255 + 0.5)
        return out

    def opaque_count(self):
        return sum(1 for k in range(3, len(self.px), 4) if self.px[k] >= 1.0)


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


def glass(cx, cy, rx, ry, dark, light, spec=rgb("#ffffff")):
    """Canopy/dome: vertical gradient plus a specular streak at the top-left."""
    def shade(x, y, d):
        t = clamp((y - (cy - ry)) / (2 * ry))
        c = mix(light, dark, t)
        hx = (x - (cx - rx * 0.35)) / (rx * 0.35)
        hy = (y - (cy - ry * 0.45)) / (ry * 0.35)
        s = clamp(1.0 - (hx * hx + hy * hy))
        return mix(c, spec, s * 0.85)
    return shade


def sphere(cx, cy, r, dark, light, spec=None, spec_k=0.7):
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
        if spec is not None:
            s = clamp(1.0 - math.hypot(nx + 0.35, ny + 0.42) / 0.38)
            c = mix(c, spec, s * s * spec_k)
        return c
    return shade


# ---------------------------------------------------------------------------
# Player ship: silver interceptor with blue trim, pointing up
# ---------------------------------------------------------------------------

PLAYER_SIZE = 64


def draw_player(flame_len, flame_seed):
    cv = Canvas(PLAYER_SIZE, PLAYER_SIZE)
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
    "player": [(0.0, rgb("#5a5254")), (0.22, rgb("#6e2a1c")), (0.42, rgb("#d04418")),
               (0.62, rgb("#ff952a")), (0.82, rgb("#ffe27a")), (1.0, rgb("#fffdf0"))],
    "dart": [(0.0, rgb("#54403e")), (0.22, rgb("#6a1418")), (0.42, rgb("#c41e20")),
             (0.62, rgb("#ff6a1e")), (0.82, rgb("#ffc850")), (1.0, rgb("#fff6e0"))],
    "saucer": [(0.0, rgb("#3c5044")), (0.22, rgb("#0f5a3a")), (0.42, rgb("#1fae5a")),
               (0.62, rgb("#7cff4a")), (0.82, rgb("#e4ff9a")), (1.0, rgb("#fbfff0"))],
    "mine": [(0.0, rgb("#4a3c58")), (0.22, rgb("#4a1670")), (0.42, rgb("#9a2ad0")),
             (0.62, rgb("#ff4ac8")), (0.82, rgb("#ffb0ee")), (1.0, rgb("#fff4fd"))],
}


def draw_explosion(size, frame, frames, palette, seed, debris):
    """One frame of a fireball that flashes, swells, cools and breaks into smoke."""
    cv = Canvas(size, size)
    c = size / 2.0
    t = frame / (frames - 1.0)
    rmax = size * 0.42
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
            keep = smoothstep(0.2 + (t - 0.55) * 1.1, 0.36 + (t - 0.55) * 1.1, holes)
            alpha = keep * clamp(1.9 * (1.0 - t) + 0.2)
        return (col[0], col[1], col[2], alpha)

    box = (c - rmax * 1.3, c - rmax * 1.3, c + rmax * 1.3, c + rmax * 1.3)
    cv.paint(body_sdf, body, bbox=box, feather=1.5)
    if t < 0.5:
        cv.glow(c, c, radius * 0.8, ramp(stops, 1.0), (1.0 - t * 2) * 0.55)

    # Debris flying out: sparks, plasma droplets or crystal shards.
    count = 14
    for k in range(count):
        a = (k + rng.uniform(-0.35, 0.35)) * math.pi * 2 / count
        speed = rng.uniform(0.55, 1.05)
        spin = rng.uniform(-2.5, 2.5)
        dist = rmax * speed * (0.35 + 0.85 * t)
        px, py = c + math.cos(a) * dist, c + math.sin(a) * dist
        fade = clamp(1.1 - t * 1.1)
        if fade <= 0.02:
            continue
        if debris == "sparks":
            tail = 3.0 + 3.0 * (1.0 - t)
            col = ramp(stops, 0.75 + 0.25 * (1.0 - t))
            cv.paint(sd_capsule(px - math.cos(a) * tail, py - math.sin(a) * tail, px, py,
                                0.9 + 0.5 * (1.0 - t)),
                     col[:3] + (fade,), bbox=(px - 9, py - 9, px + 9, py + 9), mode="add")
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
    # A storm eye, like every self-respecting gas giant.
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
