"""What the game loads: the player's and the enemies' data files and the
stage, with the animation records that tie them to the sprites."""

from .sprites import (DART_SIZE, MINE_SIZE, PLAYER_SIZE, SAUCER_SIZE, draw_dart, draw_explosion,
                      draw_mine, draw_player, draw_saucer)
from .terrain import BG_H

DATA = "data"
IMG = DATA + "/img"

SCREEN_H = 600
SCROLL_PX_PER_MS = 0.05
# The view climbs from the bottom of the background to its top: 60 s.
STAGE_MS = (BG_H - SCREEN_H) / SCROLL_PX_PER_MS

# Animation states understood by the engine.  We only ever use these two:
# the others are driven by code, and "Remove" must never get frames.
MAIN_SPRITE = 2
EXPLODING = 5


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
