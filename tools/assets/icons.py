"""The menu icons under packaging/icons/ and the browser game's under web/icons/
(its favicon and home-screen icons), drawn from the player's ship."""

import math

from .draw import Canvas, clamp, mix, ramp, rgb, sd_box
from .sprites import PLAYER_SIZE, draw_player


# ---------------------------------------------------------------------------
# Menu icons: the player's ship on a night-blue badge
# ---------------------------------------------------------------------------
#
# Drawn from the same shapes as the sprite, at each size the desktop asks for,
# so the small icons are sharp rather than shrunk.

# 16 and 32 are for Windows' icon (tools/windows/ico.py takes every size
# here): Explorer's lists and the title bar; the Linux menus take the others.
ICON_SIZES = (16, 32, 48, 64, 128, 256)
ICON_DIR = "packaging/icons"
# The web page's favicon (48), and what a phone puts on its home screen and
# shows while the web game starts (192, 512).
WEB_ICON_SIZES = (48, 192, 512)
WEB_ICON_DIR = "web/icons"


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
    for size in WEB_ICON_SIZES:
        out.png("%s/icon-%d.png" % (WEB_ICON_DIR, size), draw_icon(size))
