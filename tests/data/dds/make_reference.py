#!/usr/bin/python3
"""Makes the DDS reference data of the reader's tests, once; the output is committed.

Writes blocks/dxt1-modes.dds and blocks/dxt5-modes.dds (37 x 21 with a full mipmap
chain, random blocks in every mode: DXT1 colour 0 above, below and equal to colour 1,
DXT5 alpha 0 above, below and equal to alpha 1), then reference.txt: for every DDS
file below this folder and every level of its chain, the level's size and the CRC-32
of its pixels as Pillow's DXT decoder expands them (RGB for DXT1, RGBA for DXT5).
Pillow decodes each level on its own from its blocks; the levels are found with the
standard DDS layout (whole 4 x 4 blocks, sides halved down to 1).

Usage: /usr/bin/python3 tests/data/dds/make_reference.py   (Debian's python3-pil)
"""
import os
import random
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def level_sizes(width, height, count):
    for level in range(max(count, 1)):
        yield max(width >> level, 1), max(height >> level, 1)


def blocks_of(width, height):
    return ((width + 3) // 4) * ((height + 3) // 4)


def header(width, height, count, fourcc):
    words = [0] * 32
    words[0] = 0x20534444
    words[1] = 124
    words[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000
    words[3] = height
    words[4] = width
    words[7] = count
    words[19] = 32
    words[20] = 0x4
    words[21] = struct.unpack('<I', fourcc)[0]
    words[27] = 0x1000 | 0x8 | 0x400000
    return struct.pack('<32I', *words)


def end_points(rng, limit, order):
    """Two random values below the limit, the first above, below or equal to the second."""
    first, second = sorted((rng.randrange(limit), rng.randrange(limit)), reverse=order == 'above')
    return (first, first) if order == 'equal' else (first, second)


def colour_block(rng, order):
    return struct.pack('<HHI', *end_points(rng, 0x10000, order), rng.getrandbits(32))


def alpha_block(rng, order):
    return bytes(end_points(rng, 256, order)) + rng.getrandbits(48).to_bytes(6, 'little')


def make_block_files():
    rng = random.Random(20)
    orders = ['above', 'below', 'equal']
    width, height = 37, 21
    count = max(width, height).bit_length()
    total = sum(blocks_of(w, h) for w, h in level_sizes(width, height, count))
    dxt1 = [colour_block(rng, orders[i % 3]) for i in range(total)]
    # Two blocks of every index: white end points, which widen to 255, and a
    # black-to-white block in the three-colour mode.
    dxt1[0] = struct.pack('<HHI', 0xFFFF, 0xFFFF, 0xE4E4E4E4)
    dxt1[1] = struct.pack('<HHI', 0x0000, 0xFFFF, 0x1B1B1B1B)
    dxt5 = [alpha_block(rng, orders[i % 3]) + colour_block(rng, orders[(i // 3) % 3]) for i in range(total)]
    os.makedirs(os.path.join(HERE, 'blocks'), exist_ok=True)
    with open(os.path.join(HERE, 'blocks', 'dxt1-modes.dds'), 'wb') as file:
        file.write(header(width, height, count, b'DXT1') + b''.join(dxt1))
    with open(os.path.join(HERE, 'blocks', 'dxt5-modes.dds'), 'wb') as file:
        file.write(header(width, height, count, b'DXT5') + b''.join(dxt5))


def reference_lines(relative):
    with open(os.path.join(HERE, relative), 'rb') as file:
        data = file.read()
    height, width = struct.unpack_from('<II', data, 12)
    count = struct.unpack_from('<I', data, 28)[0]
    fourcc = data[84:88]
    block_bytes, mode, decoder = {b'DXT1': (8, 'RGB', 1), b'DXT5': (16, 'RGBA', 3)}[fourcc]
    offset = 128
    for level, (w, h) in enumerate(level_sizes(width, height, count)):
        size = blocks_of(w, h) * block_bytes
        pixels = Image.frombytes('RGBA', (w, h), data[offset:offset + size], 'bcn', decoder)
        offset += size
        yield '%s %d %d %d %08x' % (relative, level, w, h, zlib.crc32(pixels.convert(mode).tobytes()))
    assert offset <= len(data), relative


def main():
    make_block_files()
    files = []
    for folder, _, names in os.walk(HERE):
        files += [os.path.relpath(os.path.join(folder, name), HERE) for name in names if name.endswith('.dds')]
    lines = ['# file level width height crc32 of the level expanded by Pillow (RGB for DXT1, RGBA for DXT5)']
    for relative in sorted(files):
        lines += reference_lines(relative)
    with open(os.path.join(HERE, 'reference.txt'), 'w') as file:
        file.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
