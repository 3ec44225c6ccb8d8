#!/usr/bin/env python3
"""Writes grid_effects.txt: where every grid effect puts the points of its grid (3D effects)
or the corners of its tiles (tiled effects) after update(t) at t = 0, 0.5 and 1, for
tests/unit/2d/ActionGridEffectsTest.cpp.

The grids lie over a 120 x 80 window at one pixel per point, so a grid of W x H cells has
the cell step (120 / W, 80 / H). The positions are computed here from the effects' formulas
alone, without the engine: every arithmetic step is rounded to single precision as the
engine computes it (the class F below), elementary functions are evaluated in double
precision and rounded once, and the process-wide generator rand() is the C library's
additive feedback generator, reproduced from its definition. Each case is started once and
then updated at the three times in order, so effects that draw random numbers continue
their sequence from one time to the next.

Lines: "point CASE T I J X Y Z" for grid point (I, J), "tile CASE T I J" followed by the
twelve coordinates of the tile's corners (bottom-left, bottom-right, top-left, top-right),
and "order CASE K..." for the shuffled order of a seeded tile effect. "nan" is not a number.

Run from anywhere: python3 make_tables.py (writes beside itself).
"""

import math
import os
import struct

WINDOW = (120, 80)
TIMES = (0.0, 0.5, 1.0)

# ---------------------------------------------------------------------------
# Single precision
# ---------------------------------------------------------------------------


def f32(x):
    x = float(x)
    if not math.isfinite(x):
        return x
    return struct.unpack("f", struct.pack("f", x))[0]


def _div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


class F(float):
    """A single-precision float: every operation is rounded to single precision."""

    def __new__(cls, value):
        return float.__new__(cls, f32(value))

    def __add__(self, o):
        return F(float(self) + float(o))

    __radd__ = __add__

    def __sub__(self, o):
        return F(float(self) - float(o))

    def __rsub__(self, o):
        return F(float(o) - float(self))

    def __mul__(self, o):
        return F(float(self) * float(o))

    __rmul__ = __mul__

    def __truediv__(self, o):
        return F(_div(float(self), float(o)))

    def __rtruediv__(self, o):
        return F(_div(float(o), float(self)))

    def __neg__(self):
        return F(-float(self))


def _fn(f):
    def call(x):
        x = float(x)
        if math.isnan(x) or math.isinf(x):
            return F(math.nan)
        return F(f(x))

    return call


sin, cos, sqrt, log, exp, asin, acos = map(_fn, (math.sin, math.cos, math.sqrt, math.log, math.exp,
                                                 math.asin, math.acos))
PI = F(3.1415927)
HALF_PI = F(1.5707964)


def floor(x):
    return F(math.floor(x))


# ---------------------------------------------------------------------------
# The C library's rand(): r[i] = r[i-3] + r[i-31] (mod 2^32) after a linear
# congruential seeding of 31 words and 310 discarded values; rand() is r >> 1.
# ---------------------------------------------------------------------------


class Rand:
    def __init__(self, seed):
        seed &= 0xFFFFFFFF
        word = seed if seed != 0 else 1
        r = [word]
        for _ in range(1, 31):
            hi, lo = divmod(word, 127773)  # the word stays positive: C's division agrees
            word = 16807 * lo - 2836 * hi
            if word < 0:
                word += 2147483647
            r.append(word)
        r += r[0:3]
        self.r = [x & 0xFFFFFFFF for x in r]
        for _ in range(34, 344):
            self._next()

    def _next(self):
        r = self.r
        value = (r[-3] + r[-31]) & 0xFFFFFFFF
        r.append(value)
        del r[0]
        return value

    def __call__(self):
        return self._next() >> 1


def shake(rand, rng):
    """(rand() mod 2·range) − range; a range of 0 shakes nothing and draws nothing."""
    if rng == 0:
        return F(0)
    return F(rand() % (2 * rng) - rng)


# ---------------------------------------------------------------------------
# Grids
# ---------------------------------------------------------------------------


def step(w, h):
    return F(F(WINDOW[0]) / F(w)), F(F(WINDOW[1]) / F(h))


def grid_points(w, h):
    """The flat grid: point (i, j) at (i·sx, j·sy, 0)."""
    sx, sy = step(w, h)
    return {(i, j): (F(i) * sx, F(j) * sy, F(0)) for i in range(w + 1) for j in range(h + 1)}


def grid_tiles(w, h):
    """The flat tiles: corners bottom-left, bottom-right, top-left, top-right."""
    sx, sy = step(w, h)
    tiles = {}
    for i in range(w):
        for j in range(h):
            x1, y1 = sx * F(i), F(j) * sy
            x2, y2 = x1 + sx, y1 + sy
            tiles[(i, j)] = [[x1, y1, F(0)], [x2, y1, F(0)], [x1, y2, F(0)], [x2, y2, F(0)]]
    return tiles


def phase(t, waves):
    return F(t) * PI * F(waves) * F(2)


# ---------------------------------------------------------------------------
# 3D effects: each maker returns update(t) -> {(i, j): (x, y, z)}
# ---------------------------------------------------------------------------


def waves3d(w, h, waves, amplitude):
    points = grid_points(w, h)

    def update(t):
        p = phase(t, waves)
        return {k: (x, y, z + sin(p + (x + y) * F(0.01)) * F(amplitude) * F(1)) for k, (x, y, z) in points.items()}

    return update


def flip(axis):
    def make():
        points = grid_points(1, 1)

        def update(t):
            angle = F(t) * PI
            mz = sin(angle)
            m = cos(angle * F(0.5))
            p, q = points[(1, 1)], points[(0, 0)]
            normal = p[axis] > q[axis]
            extent = p[axis] if normal else q[axis]
            d = extent - extent * m
            dz = F(abs(floor(mz * extent * F(0.25))))
            out = {}
            for (i, j), v in points.items():
                v = list(v)
                side = i if axis == 0 else j
                takes = (side == 0) == normal
                if takes:
                    v[axis] = d
                    v[2] = v[2] + dz
                else:
                    v[axis] = v[axis] - d
                    v[2] = v[2] - dz
                out[(i, j)] = tuple(v)
            return out

        return update

    return make


def normalized_length_scaled(vx, vy, length):
    """Vec2::normalize (a unit vector is kept), scaled by `length`; the result's length."""
    n = vx * vx + vy * vy
    if n != 1:
        n = sqrt(n)
        inv = F(1) / n
        vx, vy = vx * inv, vy * inv
    vx, vy = vx * length, vy * length
    return sqrt(vx * vx + vy * vy)


def lens3d(w, h, position, radius):
    points = grid_points(w, h)
    px, py, radius = F(position[0]), F(position[1]), F(radius)
    effect = F(0.7)
    shape = {}
    for k, (x, y, z) in points.items():
        vx, vy = px - x, py - y
        r = sqrt(vx * vx + vy * vy)
        if r < radius:
            pre = (radius - r) / radius
            if pre == 0:
                pre = F(0.001)
            new_r = exp(log(pre) * effect) * radius
            if r > 0:
                z = z + F(1) * normalized_length_scaled(vx, vy, new_r) * effect
        shape[k] = (x, y, z)
    return lambda t: shape


def ripple3d(w, h, position, radius, waves, amplitude):
    points = grid_points(w, h)
    px, py, radius = F(position[0]), F(position[1]), F(radius)

    def update(t):
        p = phase(t, waves)
        out = {}
        for k, (x, y, z) in points.items():
            vx, vy = px - x, py - y
            r = sqrt(vx * vx + vy * vy)
            if r < radius:
                rr = radius - r
                q = rr / radius
                z = z + q * q * (sin(p + rr * F(0.1)) * F(amplitude) * F(1))
            out[k] = (x, y, z)
        return out

    return update


def shaky3d(w, h, rng, shake_z, seed):
    points = grid_points(w, h)
    rand = Rand(seed)

    def update(t):
        out = {}
        for i in range(w + 1):
            for j in range(h + 1):
                x, y, z = points[(i, j)]
                x = x + shake(rand, rng)
                y = y + shake(rand, rng)
                if shake_z:
                    z = z + shake(rand, rng)
                out[(i, j)] = (x, y, z)
        return out

    return update


def liquid(w, h, waves, amplitude):
    points = grid_points(w, h)

    def update(t):
        p = phase(t, waves)
        out = dict(points)
        for i in range(1, w):
            for j in range(1, h):
                x, y, z = points[(i, j)]
                x = x + sin(p + x * F(0.01)) * F(amplitude) * F(1)
                y = y + sin(p + y * F(0.01)) * F(amplitude) * F(1)
                out[(i, j)] = (x, y, z)
        return out

    return update


def waves_effect(w, h, waves, amplitude, horizontal, vertical):
    points = grid_points(w, h)

    def update(t):
        p = phase(t, waves)
        out = {}
        for k, (x, y, z) in points.items():
            if vertical:
                x = x + sin(p + y * F(0.01)) * F(amplitude) * F(1)
            if horizontal:
                y = y + sin(p + x * F(0.01)) * F(amplitude) * F(1)
            out[k] = (x, y, z)
        return out

    return update


def twirl(w, h, position, twirls, amplitude):
    points = grid_points(w, h)
    cx, cy = F(position[0]), F(position[1])

    def update(t):
        amp = F(amplitude) * F(0.1) * F(1)
        turn = cos(HALF_PI + phase(t, twirls))
        out = {}
        for (i, j), (x, y, z) in points.items():
            ax, ay = F(i) - F(w) * F(0.5), F(j) - F(h) * F(0.5)
            r = sqrt(ax * ax + ay * ay)
            a = amp * (r * turn)
            dx = sin(a) * (y - cy) + cos(a) * (x - cx)
            dy = cos(a) * (y - cy) - sin(a) * (x - cx)
            out[(i, j)] = (cx + dx, cy + dy, z)
        return out

    return update


def page_turn3d(w, h):
    points = grid_points(w, h)

    def update(t):
        tt = max(F(0), F(t) - F(0.25))
        ay = F(-500) * tt * tt - F(100)
        theta = sqrt(F(t)) * -HALF_PI + HALF_PI
        sin_t, cos_t = sin(theta), cos(theta)
        out = {}
        for k, (x, y, z) in points.items():
            big_r = sqrt(x * x + (y - ay) * (y - ay))
            r = big_r * sin_t
            alpha = asin(x / big_r)
            beta = alpha / sin_t
            cos_b = cos(beta)
            nx = r * sin(beta) if beta <= math.pi else F(0)  # a NaN compares false
            ny = (big_r + ay) - r * (F(1) - cos_b) * sin_t
            nz = (r * (F(1) - cos_b) * cos_t) / F(7)
            if nz < 0.5:
                nz = F(0.5)
            out[k] = (nx, ny, nz)
        return out

    return update


# ---------------------------------------------------------------------------
# Tiled effects: each maker returns update(t) -> {(i, j): [[x, y, z] x 4]}
# ---------------------------------------------------------------------------

OFF = [[F(0)] * 3 for _ in range(4)]


def copy_tiles(tiles):
    return {k: [list(c) for c in v] for k, v in tiles.items()}


def shake_tile(tile, rand, rng, shake_z):
    for axis in (0, 1, 2) if shake_z else (0, 1):
        for corner in tile:
            corner[axis] = corner[axis] + shake(rand, rng)


def shaky_tiles(w, h, rng, shake_z, seed):
    tiles = grid_tiles(w, h)
    rand = Rand(seed)

    def update(t):
        out = copy_tiles(tiles)
        for i in range(w):
            for j in range(h):
                shake_tile(out[(i, j)], rand, rng, shake_z)
        return out

    return update


def shattered_tiles(w, h, rng, shatter_z, seed):
    rand = Rand(seed)
    shattered = copy_tiles(grid_tiles(w, h))
    for i in range(w):
        for j in range(h):
            shake_tile(shattered[(i, j)], rand, rng, shatter_z)
    return lambda t: shattered  # scattered once, then left as they are


def shuffled(seed, count):
    rand = Rand(seed)
    order = list(range(count))
    for k in range(count - 1, -1, -1):
        r = rand() % (k + 1)
        order[k], order[r] = order[r], order[k]
    return order


def shuffle_tiles(w, h, seed):
    tiles = grid_tiles(w, h)
    order = shuffled(seed, w * h)
    sx, sy = step(w, h)

    def update(t):
        out = {}
        for i in range(w):
            for j in range(h):
                e = order[i * h + j]
                dx, dy = F(e // h - i), F(e % h - j)
                ox = F(math.trunc(sx * (dx * F(t))))
                oy = F(math.trunc(sy * (dy * F(t))))
                out[(i, j)] = [[c[0] + ox, c[1] + oy, c[2]] for c in tiles[(i, j)]]
        return out

    update.order = order
    return update


def fade_out(test, shrink):
    def make(w, h):
        tiles = grid_tiles(w, h)
        sx, sy = step(w, h)

        def update(t):
            out = {}
            for (i, j), tile in tiles.items():
                d = test(F(w), F(h), F(i), F(j), F(t))
                if d == 0:
                    out[(i, j)] = OFF
                elif d < 1:
                    out[(i, j)] = shrink(tile, sx, sy, d)
                else:
                    out[(i, j)] = tile
            return out

        return update

    return make


def pow6(x):
    return F(float(x) ** 6)


def test_tr(w, h, i, j, t):
    n = w * t + h * t
    return F(1) if n == 0 else pow6((i + j) / n)


def test_bl(w, h, i, j, t):
    f = F(1) - t
    n = w * f + h * f
    return F(1) if i + j == 0 else pow6(n / (i + j))


def test_up(w, h, i, j, t):
    ny = h * t
    return F(1) if ny == 0 else pow6(j / ny)


def test_down(w, h, i, j, t):
    ny = h * (F(1) - t)
    return F(1) if j == 0 else pow6(ny / j)


def shrink_towards_centre(tile, sx, sy, d):
    a = (sx * F(0.5)) * (F(1) - d)
    b = (F(1) - d) * (sy * F(0.5))
    signs = ((1, 1), (-1, 1), (1, -1), (-1, -1))
    return [[c[0] + a * F(s[0]), c[1] + b * F(s[1]), c[2]] for c, s in zip(tile, signs)]


def shrink_towards_middle_line(tile, sx, sy, d):
    b = (sy * F(0.5)) * (F(1) - d)
    signs = (1, 1, -1, -1)
    return [[c[0], c[1] + b * F(s), c[2]] for c, s in zip(tile, signs)]


def turn_off_tiles(w, h, seed):
    tiles = grid_tiles(w, h)
    order = shuffled(seed, w * h)

    def update(t):
        off = int(F(w * h) * F(t))
        out = {}
        for k, e in enumerate(order):
            pos = (int(F(e) / F(h)), e % h)
            out[pos] = OFF if k < off else tiles[pos]
        return out

    update.order = order
    return update


def waves_tiles(w, h, waves, amplitude):
    tiles = grid_tiles(w, h)

    def update(t):
        p = phase(t, waves)
        out = {}
        for k, tile in tiles.items():
            z = sin(p + (tile[0][0] + tile[0][1]) * F(0.01)) * F(amplitude) * F(1)
            out[k] = [[c[0], c[1], z] for c in tile]
        return out

    return update


def jump_tiles(w, h, jumps, amplitude):
    tiles = grid_tiles(w, h)

    def update(t):
        sinz = sin(F(t) * PI * F(jumps) * F(2)) * F(amplitude) * F(1)
        sinz2 = sin((F(t) * F(jumps) * F(2) + F(1)) * PI) * F(amplitude) * F(1)
        out = {}
        for (i, j), tile in tiles.items():
            dz = sinz2 if (i + j) % 2 else sinz
            out[(i, j)] = [[c[0], c[1], c[2] + dz] for c in tile]
        return out

    return update


def split(rows):
    def make(lines):
        w, h = (1, lines) if rows else (lines, 1)
        tiles = grid_tiles(w, h)
        distance = F(WINDOW[0] if rows else WINDOW[1])
        axis = 0 if rows else 1

        def update(t):
            out = {}
            for k in range(lines):
                pos = (0, k) if rows else (k, 0)
                d = F(t) * (distance * F(-1 if k % 2 == 0 else 1))
                tile = [list(c) for c in tiles[pos]]
                for c in tile:
                    c[axis] = c[axis] + d
                out[pos] = tile
            return out

        return update

    return make


# ---------------------------------------------------------------------------
# The cases; ActionGridEffectsTest.cpp makes the same effects under the same names.
# ---------------------------------------------------------------------------

POINT_CASES = [
    ("Waves3D", lambda: waves3d(4, 3, 2, 10)),
    ("FlipX3D", flip(0)),
    ("FlipY3D", flip(1)),
    ("Lens3D", lambda: lens3d(4, 4, (60, 40), 50)),
    ("Ripple3D", lambda: ripple3d(4, 4, (60, 40), 50, 2, 8)),
    ("Shaky3D", lambda: shaky3d(4, 3, 3, True, 11)),
    ("Shaky3D-range0", lambda: shaky3d(2, 2, 0, True, 11)),
    ("Liquid", lambda: liquid(4, 3, 2, 6)),
    ("Waves", lambda: waves_effect(4, 3, 2, 7, True, True)),
    ("Twirl", lambda: twirl(4, 4, (60, 40), 1, 2)),
    ("PageTurn3D", lambda: page_turn3d(4, 3)),
]

TILE_CASES = [
    ("ShakyTiles3D", lambda: shaky_tiles(4, 3, 2, True, 5)),
    ("ShatteredTiles3D", lambda: shattered_tiles(4, 3, 4, False, 9)),
    ("ShatteredTiles3D-range0", lambda: shattered_tiles(2, 2, 0, True, 9)),
    ("ShuffleTiles", lambda: shuffle_tiles(4, 3, 7)),
    ("FadeOutTRTiles", lambda: fade_out(test_tr, shrink_towards_centre)(4, 3)),
    ("FadeOutBLTiles", lambda: fade_out(test_bl, shrink_towards_centre)(4, 3)),
    ("FadeOutUpTiles", lambda: fade_out(test_up, shrink_towards_middle_line)(4, 3)),
    ("FadeOutDownTiles", lambda: fade_out(test_down, shrink_towards_middle_line)(4, 3)),
    ("TurnOffTiles", lambda: turn_off_tiles(4, 3, 3)),
    ("WavesTiles3D", lambda: waves_tiles(4, 3, 2, 9)),
    ("JumpTiles3D", lambda: jump_tiles(4, 3, 2, 5)),
    ("SplitRows", lambda: split(True)(3)),
    ("SplitCols", lambda: split(False)(4)),
]


def number(x):
    return "nan" if math.isnan(x) else "%.9g" % x


def main():
    lines = [
        "# Written by make_tables.py: grid points and tile corners of every grid effect after",
        "# update(t) over a 120 x 80 window; see the script for the cases.",
    ]
    for name, make in POINT_CASES:
        update = make()
        for t in TIMES:
            for (i, j), v in sorted(update(t).items()):
                lines.append("point %s %g %d %d %s" % (name, t, i, j, " ".join(number(c) for c in v)))
    for name, make in TILE_CASES:
        update = make()
        if hasattr(update, "order"):
            lines.append("order %s %s" % (name, " ".join(str(e) for e in update.order)))
        for t in TIMES:
            for (i, j), tile in sorted(update(t).items()):
                coords = " ".join(number(c) for corner in tile for c in corner)
                lines.append("tile %s %g %d %d %s" % (name, t, i, j, coords))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "grid_effects.txt")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
