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


IDENTITY = f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1) + b"\x01\x01\x01"


def spatial():
    """The Spatial part: no controllers, identity frames, no world bound, states,
    lights or effects."""
    return i32(0) + IDENTITY + IDENTITY + b"\x00\x00\x00" + i32(0) + i32(0) + i32(0) + i32(0) + i32(0)


def shared_array(kind, ident, name, quantity, max_quantity, elements):
    return obj(kind, ident, name) + i32(0) + i32(quantity) + i32(max_quantity) + elements + i32(1) + end()


def box(ident, centre, extents):
    return obj("Wm3.BoxBV", ident, "") + i32(0) + f32(*centre) + f32(*UNIT_AXES[0], *UNIT_AXES[1], *UNIT_AXES[2]) \
        + f32(*extents) + end()


def slice_record(minor, x, z, size_x, size_z, indices):
    return cell(minor, x, z, size_x, size_z, UNIT_AXES) + i32(len(indices)) + b"".join(i32(i) for i in indices)


def sliced_mesh(minor, grid_record, grid_ident, size_x, size_z, cells, max_indices, empty=None):
    """A SlicedMesh over the grid: one quad (two triangles) on the ground per
    cell, and the slice of cell j the quad's six indices repeated j % 4 + 1 times;
    the cell given as empty has a slice without indices. The index array holds
    room for max_indices and none in use."""
    vertices = b""
    slices = []
    for j, (x, z) in enumerate(cells):
        x0, z0 = x * size_x, z * size_z
        vertices += f32(x0, 0, z0, x0 + size_x, 0, z0, x0 + size_x, 0, z0 + size_z, x0, 0, z0 + size_z)
        quad = [4 * j, 4 * j + 1, 4 * j + 2, 4 * j, 4 * j + 2, 4 * j + 3]
        slices.append(slice_record(minor, x, z, size_x, size_z, quad * (j % 4 + 1)))
    if empty is not None:
        slices.append(slice_record(minor, *empty, size_x, size_z, []))
    xs = [x for x, _ in cells]
    zs = [z for _, z in cells]
    centre = ((min(xs) + max(xs) + 1) * size_x / 2, 0.0, (min(zs) + max(zs) + 1) * size_z / 2)
    extents = ((max(xs) - min(xs) + 1) * size_x / 2, 1.0, (max(zs) - min(zs) + 1) * size_z / 2)
    return (grid_record
            + shared_array("Wm3.Vector3fArray", 21, "ground vertices", 4 * len(cells), 4 * len(cells), vertices)
            + shared_array("Wm3.IntArray", 22, "ground indices", 0, max_indices, b"")
            + box(23, centre, extents)
            + obj("Wm3.SlicedMesh", 24, "ground", True) + spatial() + i32(21) + i32(0) + i32(23) + i32(22)
            + i32(8) + i32(5) + i32(len(slices)) + b"".join(slices) + i32(grid_ident) + end())


def lsliced_mesh(minor, grid_record, grid_ident, size_x, size_z, cells, max_indices, empty=None):
    """The same as an LSlicedMesh: the quads' corners in a vertex interface of one
    position stream (three floats, semantic 0, usage 3), the index list in an
    index interface over a memory buffer of room for max_indices, none in use."""
    positions = b""
    slices = []
    for j, (x, z) in enumerate(cells):
        x0, z0 = x * size_x, z * size_z
        positions += f32(x0, 0, z0, x0 + size_x, 0, z0, x0 + size_x, 0, z0 + size_z, x0, 0, z0 + size_z)
        quad = [4 * j, 4 * j + 1, 4 * j + 2, 4 * j, 4 * j + 2, 4 * j + 3]
        slices.append(slice_record(minor, x, z, size_x, size_z, quad * (j % 4 + 1)))
    if empty is not None:
        slices.append(slice_record(minor, *empty, size_x, size_z, []))
    vertices = 4 * len(cells)
    xs = [x for x, _ in cells]
    zs = [z for _, z in cells]
    centre = ((min(xs) + max(xs) + 1) * size_x / 2, 0.0, (min(zs) + max(zs) + 1) * size_z / 2)
    extents = ((max(xs) - min(xs) + 1) * size_x / 2, 1.0, (max(zs) - min(zs) + 1) * size_z / 2)
    return (grid_record
            + obj("Wm3.VertexDeclaration", 31, "layout") + i32(1) + bytes([2, 0, 0, 3]) + text("position") + end()
            + obj("Wm3.MemoryVertexBuffer", 32, "ground positions") + i32(31) + i32(vertices) + i32(vertices)
            + b"\x00" + i32(1) + i32(12 * vertices) + positions + end()
            + obj("Wm3.VertexInterface", 33, "ground vertices") + i32(32) + end()
            + shared_array("Wm3.IntArray", 34, "ground index array", max_indices, max_indices, i32(0) * max_indices)
            + obj("Wm3.MemoryIndexBuffer", 35, "ground index buffer") + i32(max_indices) + i32(0) + i32(1)
            + b"\x00" + i32(34) + end()
            + obj("Wm3.IndexInterface", 36, "ground indices") + i32(35) + end()
            + box(38, centre, extents)
            + obj("Wm3.LSlicedMesh", 37, "lockable ground", True) + spatial() + i32(36) + i32(33) + i32(38)
            + i32(0) + i32(0) + i32(len(slices)) + b"".join(slices) + i32(grid_ident) + end())


# Ten cells in no particular order: a grid this small is walked in file order.
TEN_CELLS = [(0, 0), (3, -3), (-1, 2), (4, 0), (-4, -4), (1, 1), (2, -1), (-3, 3), (0, -2), (-2, -1)]
# A square of 100 cells, x and z from -5 to 4, listed z-major; a grid this large is
# walked square by square, x-major.
HUNDRED_CELLS = [(x, z) for z in range(-5, 5) for x in range(-5, 5)]

# The 25 cells about the origin.
MIDDLE_CELLS = [(x, z) for x in range(-2, 3) for z in range(-2, 3)]

RECORDS = {
    "grid-1.05": header(5) + grid(5, 11, "grid", 10, 10, 8, TEN_CELLS),
    "grid-1.08": header(8) + grid(8, 12, "grid", 10, 20, 16, HUNDRED_CELLS, radius=2),
    "grid-1.09": header(9) + grid(9, 13, "grid", 10, 20, 32, HUNDRED_CELLS[::-1], hole=1, axes=TURNED_AXES),
    # Its slices in view come to 6 + 12 + 18 + 12 + 18 + 24 + 6 + 12 indices, of
    # which 60 fit: the fifth, sixth and eighth are skipped.
    "sliced-mesh-1.05": header(5) + sliced_mesh(5, grid(5, 11, "grid", 10, 10, 8, TEN_CELLS, top=False), 11,
                                                10, 10, TEN_CELLS, 60),
    "sliced-mesh-1.08": header(8) + sliced_mesh(8, grid(8, 12, "grid", 10, 20, 16, HUNDRED_CELLS, radius=2, top=False),
                                                12, 10, 20, MIDDLE_CELLS, 400, empty=(4, 4)),
    "sliced-mesh-1.09": header(9) + sliced_mesh(9, grid(9, 13, "grid", 10, 20, 32, HUNDRED_CELLS, top=False), 13,
                                                10, 20, MIDDLE_CELLS, 1000, empty=(4, 4)),
    "lsliced-mesh-1.05": header(5) + lsliced_mesh(5, grid(5, 11, "grid", 10, 10, 8, TEN_CELLS, top=False), 11,
                                                  10, 10, TEN_CELLS, 60),
    "lsliced-mesh-1.08": header(8) + lsliced_mesh(8, grid(8, 12, "grid", 10, 20, 16, HUNDRED_CELLS, radius=2,
                                                          top=False), 12, 10, 20, MIDDLE_CELLS, 400, empty=(4, 4)),
    "lsliced-mesh-1.09": header(9) + lsliced_mesh(9, grid(9, 13, "grid", 10, 20, 32, HUNDRED_CELLS, top=False), 13,
                                                  10, 20, MIDDLE_CELLS, 1000, empty=(4, 4)),
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).parent
    for name, data in RECORDS.items():
        (folder / (name + ".bin")).write_bytes(data)
