"""The asset tool: draws every image and writes every data file the game
ships under data/, the menu icons under packaging/icons/ and the browser
game's icons under web/icons/.

    cd tools && python3 -m assets [--force]     (make assets [FORCE=1])

Everything is procedural and seeded, so two runs produce identical bytes and
the art can be tweaked here instead of in a paint program.  Only the standard
library is used; the PNG encoder is tools/pngfile.py.

    draw.py      maths, colours, noise, distance shapes, the canvas, shaders
    sprites.py   the ships, the enemies, their explosions, the demo's sprites
    icons.py     the menu icons and the web icons
    terrain.py   the background
    stage.py     the data files: player, enemies and the stage
    stage.txt    the stage's timeline: which enemy comes out when
    gamedefs.py  the game's numbers and file names, read from Header/gamedefs.h, the
                 actors' states, from Header/enumerations.h, and the data files'
                 layouts, from Header/datalayout.h
    writer.py    writes the files, leaving alone those someone changed
    written.txt  what the tool last wrote (sha256sum's format): the writer's memory

Tests: python3 -m unittest discover -s tools   (from the repository root)
"""
