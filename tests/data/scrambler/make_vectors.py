#!/usr/bin/env python3
"""Writes vectors.txt: known (path, plain bytes, scrambled bytes) triples for the
path-keyed file scrambler, computed here from the written algorithm and not from the
C++ code they test.

Run from this folder: python3 make_vectors.py > vectors.txt
"""

MASK = 0xFFFFFFFF


def path_hash(path: bytes) -> int:
    """djb2 over the path lower-cased (A-Z only), '\\' as '/', bytes as signed chars."""
    h = 5381
    for c in path:
        if ord('A') <= c <= ord('Z'):
            c += 32
        elif c == ord('\\'):
            c = ord('/')
        if c >= 0x80:
            c -= 256
        h = (h * 33 + c) & MASK
    return h


class Generator:
    """Marsaglia's multiply-with-carry generator, multipliers 2111111111, 1492, 1776, 5115."""

    def __init__(self, seed: int):
        self.x = []
        s = seed
        for _ in range(5):
            s = (s * 29943829 - 1) & MASK
            self.x.append(s)
        for _ in range(19):
            self.next()

    def next(self) -> int:
        x0, x1, x2, x3, x4 = self.x
        total = 2111111111 * x3 + 1492 * x2 + 1776 * x1 + 5115 * x0 + x4
        self.x = [total & MASK, x0, x1, x2, total >> 32]
        return self.x[0]


def scramble(path: bytes, data: bytes) -> bytes:
    generator = Generator(path_hash(path))
    out = bytearray(data)
    for offset in range(0, len(out), 4):
        key = generator.next()
        for k in range(min(4, len(out) - offset)):
            out[offset + k] ^= (key >> (8 * k)) & 0xFF
    return bytes(out)


assert path_hash(b"") == 5381
assert path_hash(b"abc") == 193485963
assert path_hash(b"\xe4") == 5381 * 33 - 28

TEXT = b"Grass, green and wet.\r\n"
CASES = [
    (b"", b"\x00" * 8),
    (b"abc", b"\x00" * 5),
    (b"ABC", b"\x00" * 5),
    (b"abc", b""),
    (b"abc", b"x"),
    (b"abc", b"xy"),
    (b"abc", b"xyz"),
    (b"abc", b"wxyz"),
    (b"textures/grass.png", TEXT),
    (b"Textures\\Grass.PNG", TEXT),
    (b"./textures/grass.png", TEXT),
    (b"m\xe4dchen.dds", b"\x00\x01\x02\x03\xff"),
    (b"M\xc4DCHEN.dds", b"\x00\x01\x02\x03\xff"),
    (b"data/config.bin", bytes(range(256))),
    (b"sounds\\ambient\\Wind 01.ogg", b"OggS" + bytes(range(250, 256)) * 3),
]

if __name__ == "__main__":
    print("# path hex, plain hex, scrambled hex; '-' is no bytes. Made by make_vectors.py.")
    for path, plain in CASES:
        print("# %r, %d bytes" % (path.decode("latin-1"), len(plain)))
        print(" ".join(b.hex() or "-" for b in (path, plain, scramble(path, plain))))
