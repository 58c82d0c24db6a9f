#!/usr/bin/env python3
"""Packs a stage's data/ folder for the browser game: every file one after
another in OUT/jogo.data, and where each lies in OUT/jogo-data.json:

    {"files": [{"path": "data/fase1.txt", "start": 0, "end": 1252}, ...]}

paths relative to the stage's folder, "/" between their parts, in name
order; start and end are byte offsets into jogo.data (end excluded). The page
writes each file back under the game's working directory before it runs.

    packdata.py DATA_DIR OUT_DIR
"""

import json
import os
import sys


def pack(data_dir, out_dir):
    files = []
    blob = bytearray()
    for folder, subfolders, names in os.walk(data_dir):
        subfolders.sort()
        for name in sorted(names):
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, os.path.dirname(os.path.abspath(data_dir)))
            with open(full, "rb") as f:
                body = f.read()
            files.append({"path": relative.replace(os.sep, "/"), "start": len(blob),
                          "end": len(blob) + len(body)})
            blob += body
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "jogo.data"), "wb") as f:
        f.write(blob)
    with open(os.path.join(out_dir, "jogo-data.json"), "w", encoding="utf-8") as f:
        json.dump({"files": files}, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    pack(sys.argv[1], sys.argv[2])
