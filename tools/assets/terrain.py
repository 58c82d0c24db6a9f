"""The background: 800x3600 pixels of terrain the view climbs over, from
the open sea to the enemy fortress."""

import math
import random
from array import array

from .draw import (LIGHT, Canvas, Noise, clamp, grow, lerp, metal, mix, poly_bbox, ramp, rgb,
                   sd_box, sd_capsule, sd_circle, sd_ellipse, sd_polygon, sd_ring, smoothstep,
                   sphere, subtract)

BG_W, BG_H = 800, 3600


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
