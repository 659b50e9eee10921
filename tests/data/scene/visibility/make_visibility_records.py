#!/usr/bin/env python3
"""Writes the hand-made object files of ground grids (and the meshes cut along
them) that the scene tests load and that seed object_file_fuzz.

Run once; the files are committed. The ids need not be real object hashes; the
loader only pairs them up."""

import pathlib
import struct


def i32(value):
    return struct.pack("<i", value)


def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def text(value):
    data = value.encode("utf-8")
    return i32(len(data)) + data


def header(minor):
    """The header, the flag word from 1.07 on, no external references and (from
    1.04 on) no class definitions."""
    return b"Corvantisel Object File 1.%02d\0" % minor + (i32(0) if minor >= 7 else b"") + i32(0) + i32(0)


def obj(kind, ident, name, top=False):
    return (text("Top Level") if top else b"") + text(kind) + i32(ident) + text(name)


def end():
    """No instance attributes."""
    return i32(0)


UNIT_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
# Turned a quarter about y: the first axis runs along z.
TURNED_AXES = ((0, 0, 1), (0, 1, 0), (-1, 0, 0))


def cell(minor, x, z, size_x, size_z, axes):
    """The box of cell (x, z): the cell's square, 2 units high, about y = 0."""
    centre = ((x + 0.5) * size_x, 0.0, (z + 0.5) * size_z)
    extents = (size_x / 2, 1.0, size_z / 2)
    if axes is TURNED_AXES:
        extents = (size_z / 2, 1.0, size_x / 2)
    data = i32(x) + i32(z) + f32(*centre) + f32(*extents)
    if minor > 8:
        data += b"".join(f32(*axis) for axis in axes)
    return data


def grid(minor, ident, name, size_x, size_z, buckets, cells, radius=3, hole=None, axes=UNIT_AXES, top=True):
    """A GridCulling record: sizes, a reserved 7, the bucket count, the cells, and
    above 1.05 the neighbourhood (radius, hole radius, hole flag, a reserved 9)."""
    data = (obj("Wm3.GridCulling", ident, name, top) + i32(0)
            + i32(size_x) + i32(size_z) + i32(7) + i32(buckets) + i32(len(cells))
            + b"".join(cell(minor, x, z, size_x, size_z, axes) for x, z in cells))
    if minor > 5:
        data += i32(radius) + i32(hole or 0) + bytes([hole is not None]) + i32(9)
    return data + end()


# Ten cells in no particular order: a grid this small is walked in file order.
TEN_CELLS = [(0, 0), (3, -3), (-1, 2), (4, 0), (-4, -4), (1, 1), (2, -1), (-3, 3), (0, -2), (-2, -1)]
# A square of 100 cells, x and z from -5 to 4, listed z-major; a grid this large is
# walked square by square, x-major.
HUNDRED_CELLS = [(x, z) for z in range(-5, 5) for x in range(-5, 5)]

RECORDS = {
    "grid-1.05": header(5) + grid(5, 11, "grid", 10, 10, 8, TEN_CELLS),
    "grid-1.08": header(8) + grid(8, 12, "grid", 10, 20, 16, HUNDRED_CELLS, radius=2),
    "grid-1.09": header(9) + grid(9, 13, "grid", 10, 20, 32, HUNDRED_CELLS[::-1], hole=1, axes=TURNED_AXES),
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).parent
    for name, data in RECORDS.items():
        (folder / (name + ".bin")).write_bytes(data)
