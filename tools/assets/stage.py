"""What the game loads: the player's and the enemies' data files and the
stage, with the animation records that tie them to the sprites."""

import os
import re

from . import gamedefs
from .sprites import (DART_SIZE, MINE_SIZE, PLAYER_SIZE, SAUCER_SIZE, draw_dart, draw_explosion,
                      draw_mine, draw_player, draw_saucer)
from .terrain import BG_H

DATA = "data"
IMG = DATA + "/img"

# The stage's timeline, a file of the tool's own (see its head for the format).
TIMELINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stage.txt")

# The frames' states, as the game numbers them. We only ever use these two:
# the others are driven by code, and "Remove" must never get frames.
_STATES = gamedefs.actor_states()
MAIN_SPRITE = _STATES.value("MainSprite")
EXPLODING = _STATES.value("Exploding")

# The files' values in the order the game reads them, from its own tables.
_LAYOUTS = gamedefs.data_layouts()
STAGE = _LAYOUTS.layout("kStageLayout")
PLAYER = _LAYOUTS.layout("kPlayerLayout")
ENEMY = _LAYOUTS.layout("kEnemyLayout")


def frame_lines(layout, records):
    """The count's line, then a line a frame record (file, state, ms)."""
    return [layout.count_line(len(records))] + \
           [layout.line(layout.record, sprite_file=f, state=state, milisec=ms)
            for f, state, ms in records]


def explosion_frames(out, prefix, size, frames, palette, seed, debris):
    return [out.png("%s/%s_boom_%d.png" % (IMG, prefix, k),
                    draw_explosion(size, k, frames, palette, seed, debris))
            for k in range(frames)]


def write_player(out, defs):
    # Three flame lengths, so the flicker never settles into a plain blink.
    ship = [out.png("%s/ship_%d.png" % (IMG, k), draw_player(flen, 10 + k))
            for k, flen in enumerate((5.0, 7.5, 6.0))]
    boom = explosion_frames(out, "ship", PLAYER_SIZE, 7, "player", 7, "sparks")
    records = [(f, MAIN_SPRITE, 90) for f in ship] + [(f, EXPLODING, 80) for f in boom]
    out.text(defs.string("kPlayerFile"), frame_lines(PLAYER, records))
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
    out.text(npc_file(kind), enemy_lines(kind_info, records))
    return records


def enemy_lines(kind_info, records, layout=ENEMY):
    """The leading values and the count on one line, then the frames."""
    # Trajectory, projectile and bonus fields are not used by this game yet,
    # but the loader expects them in front.
    head = layout.line(layout.head, trajetoria="straight", projectile_file="none", bonus_chance=0,
                       bonus_file="none", atk_interval=kind_info["atk"],
                       score_worth=kind_info["score"], health=kind_info["health"])
    lines = frame_lines(layout, records)
    return [head + " " + lines[0]] + lines[1:]


def stage_ms(defs):
    """How long the stage lasts: the view climbs from the bottom of the
    background to its top, one row every kScrollMsPerRow."""
    return (BG_H - defs.integer("kScreenHeight")) * defs.integer("kScrollMsPerRow")


def read_timeline(path=TIMELINE):
    """The timeline's (time, kind) entries in the file's order."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2 or not re.fullmatch(r"-?\d+", words[0]):
                raise SystemExit("%s:%d: expected `time kind`, got `%s`" % (path, number, line.strip()))
            if words[1] not in ENEMY_KINDS:
                raise SystemExit("%s:%d: no enemy kind `%s` (there are %s)"
                                 % (path, number, words[1], ", ".join(ENEMY_KINDS)))
            entries.append((int(words[0]), words[1]))
    return entries


def check_timeline(defs, timeline):
    # An enemy scheduled after the scroll ends would never be seen.
    length = stage_ms(defs)
    late = [t for t, _ in timeline if not 0 < t < length]
    if late:
        raise SystemExit("stage entries outside the %d ms stage: %s" % (length, late))


def stage_lines(timeline, layout=STAGE):
    """The background's line, the count's, then a line an enemy."""
    lines = [layout.line(layout.head, bmp_file="%s/background.png" % IMG),
             layout.count_line(len(timeline))]
    lines += [layout.line(layout.record, npc_file=npc_file(kind), time=t, min=0, max=0)
              for t, kind in timeline]
    return lines


def write_stage(out, defs, timeline):
    check_timeline(defs, timeline)
    out.text(defs.string("kStageFile"), stage_lines(timeline))
