"""The asset tool's drawing library: small maths, colours, value noise,
signed distance shapes, the float canvas they are painted on and the shaders
that the sprites and the terrain share.

Shapes are signed distance functions, which give us antialiased edges for free
(coverage = 0.5 - distance) and let us bevel and outline any silhouette.
"""

import math
import random
from array import array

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
