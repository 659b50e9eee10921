#!/usr/bin/env python3
"""Writes PNG and JPEG files that reach the corners of the decoders, for
decoder_identity and the converter's identity runs: every PNG colour type and
depth with and without transparency, interlaced or not, with gamma, chromaticity,
significant-bit, colour-profile and background chunks, a palette suggested for a
colour image beside its transparent colour, short and long transparency tables,
and broken files (bad checksums in critical and ancillary chunks, deflate data
cut or corrupted near the end of a large image, too little and too much image
data, bad filter bytes, palette indices past the palette, a missing palette).
JPEGs come from ImageMagick: baseline, progressive, restart intervals, grey,
CMYK, odd sampling factors, and the same with stray bytes before a marker,
flipped scan bits and a scan cut short before its end marker.

Usage: make-decoder-cases.py OUTPUT_DIR   (needs /usr/bin/convert for the JPEGs)
The same files come out on every run.
"""
import os
import random
import struct
import subprocess
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def bad_crc_chunk(kind, data):
    whole = chunk(kind, data)
    return whole[:-4] + bytes(b ^ 0xFF for b in whole[-4:])


SAMPLES = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(values, depth):
    """Packs one row of sample values (ints) at the bit depth."""
    if depth == 8:
        return bytes(values)
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(values), per_byte):
        byte = 0
        group = values[i:i + per_byte]
        for j, v in enumerate(group):
            byte |= v << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def filter_row(row, previous, bpp, kind):
    out = bytearray()
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = previous[i] if previous else 0
        c = previous[i - bpp] if previous and i >= bpp else 0
        if kind == 0:
            p = 0
        elif kind == 1:
            p = a
        elif kind == 2:
            p = b
        elif kind == 3:
            p = (a + b) // 2
        else:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            p = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out.append((x - p) & 0xFF)
    return bytes([kind]) + bytes(out)


def raw_data(pixels, width, height, colour, depth, interlace):
    """pixels[y][x] is a tuple of samples; the filtered scanlines, every filter
    type in turn."""
    samples = SAMPLES[colour]
    bpp = max(1, samples * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    out = bytearray()
    kind = 0
    for x0, y0, dx, dy in passes:
        columns = range(x0, width, dx)
        if not columns:
            continue
        previous = None
        for y in range(y0, height, dy):
            values = [s for x in columns for s in pixels[y][x]]
            row = pack_row(values, depth)
            out += filter_row(row, previous, bpp, kind % 5)
            kind += 1
            previous = row
    return bytes(out)


def png(width, height, colour, depth, pixels, interlace=False, before=(), palette=None, trns=None,
        idat=None, split=0):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0)
    data = idat if idat is not None else zlib.compress(raw_data(pixels, width, height, colour, depth, interlace), 9)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    for extra in before:
        out += extra
    if palette is not None:
        out += chunk(b"PLTE", bytes(palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    pieces = [data] if not split else [data[i:i + split] for i in range(0, len(data), split)] + [b""]
    for piece in pieces:
        out += chunk(b"IDAT", piece)
    return out + chunk(b"IEND", b"")


def picture(width, height, colour, depth, seed):
    rng = random.Random(seed)
    top = (1 << depth) - 1
    samples = SAMPLES[colour]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if colour == 3:
                row.append((rng.randrange(min(top + 1, 16)),))
            else:
                base = (x * 37 + y * 11) * top // max(1, width * 37 + height * 11)
                row.append(tuple(min(top, max(0, base + rng.randrange(-top // 8 - 1, top // 8 + 2)))
                                 for _ in range(samples)))
        rows.append(row)
    return rows


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


def make_pngs(folder):
    palette16 = [v for i in range(16) for v in (i * 16, 255 - i * 16, (i * 53) % 256)]
    gamma = [chunk(b"gAMA", struct.pack(">I", 45455)), chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000,
             33000, 30000, 60000, 15000, 6000))]
    seed = 0
    for colour, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            for interlace in (False, True):
                seed += 1
                width, height = 13 + seed % 7, 9 + seed % 5
                pixels = picture(width, height, colour, depth, seed)
                stem = "png-c%d-d%d%s" % (colour, depth, "-i" if interlace else "")
                palette = palette16 if colour == 3 else None
                if colour == 3 and depth == 1:
                    palette = palette16[:6]
                    pixels = [[(v[0] % 2,) for v in row] for row in pixels]
                if colour == 3 and depth == 2:
                    pixels = [[(v[0] % 4,) for v in row] for row in pixels]
                write(folder, stem + ".png", png(width, height, colour, depth, pixels, interlace, palette=palette))
                write(folder, stem + "-gamma.png", png(width, height, colour, depth, pixels, interlace,
                                                       before=[gamma[0], gamma[1]], palette=palette))
                if colour in (0, 2):
                    top = (1 << depth) - 1
                    key = pixels[1][1]
                    trns = b"".join(struct.pack(">H", v & top) for v in key)
                    write(folder, stem + "-trns.png", png(width, height, colour, depth, pixels, interlace,
                                                          palette=None, trns=trns))
                    if colour == 2:
                        # A suggested palette beside the transparent colour.
                        write(folder, stem + "-plte-trns.png", png(width, height, colour, depth, pixels, interlace,
                                                                   palette=palette16, trns=trns))
                if colour == 3:
                    count = len(palette) // 3
                    write(folder, stem + "-trns-short.png", png(width, height, colour, depth, pixels, interlace,
                                                                palette=palette, trns=bytes([0, 128, 255])[:count]))
                    write(folder, stem + "-trns-full.png", png(width, height, colour, depth, pixels, interlace,
                                                               palette=palette,
                                                               trns=bytes((i * 17) % 256 for i in range(count))))
                    write(folder, stem + "-trns-long.png", png(width, height, colour, depth, pixels, interlace,
                                                               palette=palette, trns=bytes(count + 3)))
    # Ancillary chunks the image library passes over.
    pixels = picture(16, 16, 2, 8, 99)
    write(folder, "png-sbit-srgb-bkgd.png", png(16, 16, 2, 8, pixels, before=[
        chunk(b"sBIT", b"\x05\x06\x05"), chunk(b"sRGB", b"\x00"), chunk(b"bKGD", b"\x00\x10\x00\x20\x00\x30"),
        chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)), chunk(b"tEXt", b"Comment\x00made for the decoders")]))
    write(folder, "png-iccp-bad.png", png(16, 16, 2, 8, pixels, before=[
        chunk(b"iCCP", b"profile\x00\x00" + zlib.compress(b"not a profile" * 10))]))
    write(folder, "png-gamma-one.png", png(16, 16, 2, 8, pixels, before=[chunk(b"gAMA", struct.pack(">I", 100000))]))
    write(folder, "png-many-idat.png", png(16, 16, 2, 8, pixels, split=7))

    # Broken files.
    write(folder, "broken-ancillary-crc.png", png(16, 16, 2, 8, pixels, before=[bad_crc_chunk(b"tEXt", b"A\x00b")]))
    good = png(16, 16, 2, 8, pixels)
    where = good.index(b"IDAT")
    length = struct.unpack(">I", good[where - 4:where])[0]
    crc_at = where + 4 + length
    write(folder, "broken-idat-crc.png", good[:crc_at] + bytes(b ^ 0x55 for b in good[crc_at:crc_at + 4])
          + good[crc_at + 4:])
    raw = raw_data(pixels, 16, 16, 2, 8, False)
    write(folder, "broken-too-little-data.png", png(16, 16, 2, 8, pixels, idat=zlib.compress(raw[:len(raw) // 2])))
    write(folder, "broken-too-much-data.png", png(16, 16, 2, 8, pixels, idat=zlib.compress(raw + raw[:49])))
    write(folder, "broken-extra-after-stream.png", png(16, 16, 2, 8, pixels, idat=zlib.compress(raw) + b"\x00" * 9))
    filtered = bytearray(raw)
    filtered[49 * 5] = 9
    write(folder, "broken-filter-byte.png", png(16, 16, 2, 8, pixels, idat=zlib.compress(bytes(filtered))))
    index_pixels = [[((x + y) % 9,) for x in range(16)] for y in range(16)]
    write(folder, "broken-palette-index.png", png(16, 16, 3, 8, index_pixels, palette=palette16[:3 * 4]))
    write(folder, "broken-no-palette.png", png(16, 16, 3, 8, index_pixels))
    write(folder, "broken-adler.png", png(16, 16, 2, 8, pixels, idat=zlib.compress(raw)[:-4] + b"\x00\x00\x00\x00"))
    # A large image whose deflate data goes wrong near its end: the rows before
    # are good, so a decoder that hands rows over has begun.
    big = [[((x * 7 + y) % 256, (x + y * 3) % 256, (x ^ y) % 256, 255 - (y % 256)) for x in range(1024)]
           for y in range(1024)]
    big_raw = raw_data(big, 1024, 1024, 6, 8, False)
    stream = bytearray(zlib.compress(big_raw, 6))
    for at in range(len(stream) * 9 // 10, len(stream) * 9 // 10 + 64):
        stream[at] ^= 0xA5
    write(folder, "broken-large-late-zlib.png", png(1024, 1024, 6, 8, big, idat=bytes(stream)))
    write(folder, "broken-large-short.png", png(1024, 1024, 6, 8, big,
                                                idat=zlib.compress(big_raw[:len(big_raw) * 19 // 20], 6)))
    write(folder, "png-large-rgba.png", png(1024, 1024, 6, 8, big))
    write(folder, "png-large-split.png", png(1024, 1024, 6, 8, big, split=1000))
    small_window = zlib.compressobj(9, zlib.DEFLATED, 10)
    write(folder, "png-large-small-window.png", png(1024, 1024, 6, 8, big,
                                                    idat=small_window.compress(big_raw) + small_window.flush()))
    late_filter = bytearray(big_raw)
    late_filter[(1024 * 4 + 1) * 1000] = 7
    write(folder, "broken-large-late-filter-byte.png", png(1024, 1024, 6, 8, big,
                                                           idat=zlib.compress(bytes(late_filter), 6)))
    grey = [[((x * 3 + y * 5) % 256,) for x in range(1024)] for y in range(1024)]
    write(folder, "png-large-grey.png", png(1024, 1024, 0, 8, grey))
    grey_alpha = [[((x + y) % 256, (x * y) % 256) for x in range(724)] for y in range(724)]
    write(folder, "png-large-grey-alpha.png", png(724, 724, 4, 8, grey_alpha))
    indices = [[((x // 7 + y // 5) % 16,) for x in range(1024)] for y in range(1024)]
    write(folder, "png-large-palette.png", png(1024, 1024, 3, 8, indices, palette=palette16))
    write(folder, "png-large-palette-trns.png", png(1024, 1024, 3, 8, indices, palette=palette16,
                                                    trns=bytes(range(0, 160, 10))))
    indices[900][512] = (40,)
    write(folder, "broken-large-palette-index.png", png(1024, 1024, 3, 8, indices, palette=palette16))


def make_jpegs(folder):
    convert = "/usr/bin/convert"
    if not os.path.exists(convert):
        print("make-decoder-cases: no /usr/bin/convert, JPEGs left out", file=sys.stderr)
        return
    base = os.path.join(folder, "base.miff")
    subprocess.run([convert, "-seed", "7", "-size", "203x131", "plasma:fractal", base], check=True)
    variants = {
        "jpeg-baseline.jpg": ["-quality", "90"],
        "jpeg-progressive.jpg": ["-quality", "85", "-interlace", "Plane"],
        "jpeg-restart.jpg": ["-quality", "80", "-define", "jpeg:restart-interval=3"],
        "jpeg-grey.jpg": ["-colorspace", "Gray", "-quality", "88"],
        "jpeg-cmyk.jpg": ["-colorspace", "CMYK", "-quality", "90"],
        "jpeg-411.jpg": ["-sampling-factor", "4:1:1", "-quality", "75"],
        "jpeg-440.jpg": ["-sampling-factor", "1x2", "-quality", "75"],
        "jpeg-q100.jpg": ["-quality", "100"],
    }
    for name, options in variants.items():
        subprocess.run([convert, base] + options + [os.path.join(folder, name)], check=True)
    os.remove(base)
    baseline = open(os.path.join(folder, "jpeg-baseline.jpg"), "rb").read()
    progressive = open(os.path.join(folder, "jpeg-progressive.jpg"), "rb").read()
    restart = open(os.path.join(folder, "jpeg-restart.jpg"), "rb").read()
    scan = baseline.index(b"\xff\xda")
    # Stray bytes before the scan's marker: libjpeg warns, and decodes.
    write(folder, "jpeg-stray-bytes.jpg", baseline[:scan] + b"\x00\x01\x02" + baseline[scan:])
    # Flipped bits in the entropy-coded data.
    for name, data, fraction in (("broken-jpeg-bits.jpg", baseline, 0.5), ("broken-jpeg-bits-late.jpg", baseline, 0.9),
                                 ("broken-jpeg-progressive-bits.jpg", progressive, 0.7),
                                 ("broken-jpeg-restart-bits.jpg", restart, 0.6)):
        corrupt = bytearray(data)
        at = int(len(corrupt) * fraction)
        for i in range(at, at + 6):
            if corrupt[i] != 0xFF and corrupt[i - 1] != 0xFF:
                corrupt[i] ^= 0x5A
        write(folder, name, bytes(corrupt))
    # A scan cut short, closed by an end marker.
    write(folder, "broken-jpeg-cut.jpg", baseline[:len(baseline) * 2 // 3] + b"\xff\xd9")
    write(folder, "broken-jpeg-progressive-cut.jpg", progressive[:len(progressive) // 2] + b"\xff\xd9")


def main():
    if len(sys.argv) != 2:
        print("usage: make-decoder-cases.py OUTPUT_DIR", file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_pngs(folder)
    make_jpegs(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
