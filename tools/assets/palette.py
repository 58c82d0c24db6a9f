"""A picture of RGB pixels as 256 colours and one index a pixel, for a PNG
with a palette: the background so is a third of its RGB size to download,
and looks the same at play (the terrain's noise hides the step between two
near colours).

quantize() is exact for a picture of at most 256 colours. Otherwise it cuts
the colours present into 256 boxes (median cut, always the box whose colours
lie furthest from their mean, at the weighted median of its longest side),
then moves each palette colour to the mean of the pixels nearest to it a few
times (k-means), so that every pixel takes the nearest colour of the final
palette. Standard library only, and deterministic: two runs give the same
bytes.
"""

from array import array

COLOURS = 256
REFINE_ROUNDS = 3
CELL = 16  # the nearest-colour search's grid: 16 levels a channel a cell

# Distances are measured on levels lifted by a square root, as the eye sees
# them: a step between two dark colours shows more than the same step
# between two bright ones, so dark, smooth sea gets more palette colours.
LIFT = [255.0 * (v / 255.0) ** 0.5 for v in range(256)]


def lower(v):
    """The level whose lift is `v`, rounded."""
    return max(0, min(255, int(255.0 * (v / 255.0) ** 2 + 0.5)))


def histogram(pixels):
    """{0xRRGGBB: count} of packed RGB pixels."""
    counts = {}
    get = counts.get
    view = memoryview(pixels)
    for i in range(0, len(view), 3):
        c = (view[i] << 16) | (view[i + 1] << 8) | view[i + 2]
        counts[c] = get(c, 0) + 1
    return counts


def channels(c):
    return (c >> 16, (c >> 8) & 0xFF, c & 0xFF)


def lifted(c):
    return (LIFT[c >> 16], LIFT[(c >> 8) & 0xFF], LIFT[c & 0xFF])


class Box:
    """Colours with their counts, their weighted mean and spread."""

    def __init__(self, colours):
        self.colours = colours  # [(r, g, b, count)]
        n = sum(c[3] for c in colours)
        self.count = n
        self.mean = tuple(sum(c[k] * c[3] for c in colours) / n for k in range(3))
        self.error = sum(c[3] * sum((c[k] - self.mean[k]) ** 2 for k in range(3))
                         for c in colours)

    def split(self):
        """Two boxes at the weighted median of the channel that spreads most;
        None when all its colours are one."""
        if len(self.colours) < 2:
            return None
        spread = [max(c[k] for c in self.colours) - min(c[k] for c in self.colours)
                  for k in range(3)]
        k = max(range(3), key=lambda i: (spread[i], -i))
        if spread[k] == 0:
            return None
        ordered = sorted(self.colours, key=lambda c: (c[k], c))
        half, seen = self.count / 2, 0
        for at, c in enumerate(ordered):
            seen += c[3]
            if seen >= half:
                break
        at = min(max(at + 1, 1), len(ordered) - 1)
        return Box(ordered[:at]), Box(ordered[at:])


def median_cut(counts, size):
    boxes = [Box([lifted(c) + (n,) for c, n in sorted(counts.items())])]
    while len(boxes) < size:
        order = sorted(range(len(boxes)), key=lambda i: -boxes[i].error)
        for i in order:
            halves = boxes[i].split()
            if halves:
                boxes[i:i + 1] = halves
                break
        else:
            break
    return [b.mean for b in boxes]


class Nearest:
    """The index of the palette colour nearest to a colour (squared distance
    of lifted levels, the lower index on a tie), through a grid of cells that
    each know the few palette colours that can be nearest to a colour inside."""

    def __init__(self, palette):
        self.palette = palette
        self.cells = {}

    def candidates(self, cell):
        lo = [v * CELL for v in cell]
        hi = [v + CELL for v in lo]

        def least(p):  # the nearest a colour of the cell can be to p
            return sum(max(l - v, 0, v - h) ** 2 for v, l, h in zip(p, lo, hi))

        def most(p):  # the furthest it can be
            return sum(max(v - l, h - v) ** 2 for v, l, h in zip(p, lo, hi))

        bound = min(most(p) for p in self.palette)
        return [i for i, p in enumerate(self.palette) if least(p) <= bound]

    def __call__(self, r, g, b):
        cell = (int(r // CELL), int(g // CELL), int(b // CELL))
        found = self.cells.get(cell)
        if found is None:
            found = self.cells[cell] = self.candidates(cell)
        best, best_d = None, None
        for i in found:
            p = self.palette[i]
            d = (p[0] - r) ** 2 + (p[1] - g) ** 2 + (p[2] - b) ** 2
            if best_d is None or d < best_d:
                best, best_d = i, d
        return best


def quantize(pixels, size=COLOURS, rounds=REFINE_ROUNDS):
    """(palette, indices) for packed RGB `pixels`: the palette as the body
    of a PLTE chunk (at most `size` colours, 3 bytes each), the indices one
    byte a pixel in the pixels' order."""
    counts = histogram(pixels)
    if len(counts) <= size:
        palette = [channels(c) for c in sorted(counts)]
        index = {c: i for i, c in enumerate(sorted(counts))}
    else:
        centres = median_cut(counts, size)
        for _ in range(rounds):
            nearest = Nearest(centres)
            sums = [[0.0, 0.0, 0.0, 0] for _ in centres]
            for c, n in counts.items():
                r, g, b = lifted(c)
                s = sums[nearest(r, g, b)]
                s[0] += r * n
                s[1] += g * n
                s[2] += b * n
                s[3] += n
            centres = [tuple(s[k] / s[3] for k in range(3)) if s[3] else p
                       for s, p in zip(sums, centres)]
        # Each pixel takes the nearest colour of the palette as written.
        palette = [tuple(lower(v) for v in p) for p in centres]
        nearest = Nearest([tuple(LIFT[v] for v in p) for p in palette])
        index = {c: nearest(*lifted(c)) for c in counts}
    view = memoryview(pixels)
    out = array("B", bytes(len(view) // 3))
    for j, i in enumerate(range(0, len(view), 3)):
        out[j] = index[(view[i] << 16) | (view[i + 1] << 8) | view[i + 2]]
    return bytes(b for p in palette for b in p), out.tobytes()
