"""The sprites: the player's ship, the three enemies, their explosions and
the demo's planet and comet, each drawn on a canvas of its own size.

Collision in the game is pixel-perfect on alpha == 255, so every sprite body
is painted fully opaque and only glows, flames and soft edges are translucent.
"""

import math
import random

from .draw import (LIGHT, Canvas, Noise, clamp, glass, grow, metal, mirror_x, mix, poly_bbox, ramp,
                   rgb, rotate_points, sd_box, sd_capsule, sd_circle, sd_ellipse, sd_polygon,
                   sd_ring, smoothstep, sphere, union)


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
