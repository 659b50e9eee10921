#!/usr/bin/env python3
"""Writes the updater's golden fixtures into golden/: a version file bound to its
path and to its predecessor (6.txt), the same file as the update server serves it
(compressed buffer, RSA-encoded with the test key), a packet archive, and the
installation before and after that archive. Everything
is made here from the formats' written layouts with Python's standard library,
not with the C++ code the fixtures test.

Run from this folder: python3 make_fixtures.py
Tests also call it to serve text as the update server does:
  python3 make_fixtures.py encode PLAIN SERVED
The key pair test-server-key / test-server-key.pub was made once with
  ssh-keygen -t rsa -b 1024 -m PEM -N '' -f test-server-key
and is a test key only.
"""

import base64
import bz2
import hashlib
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scrambler"))
from make_vectors import scramble  # noqa: E402

OUT = os.path.join(HERE, "golden")
PLAIN_EXTENSIONS = {".exe", ".dll", ".so", ".icns", ".plist", ".dylib", ".qar", ".zip"}


def der_integers(pem_path):
    """The integers of a PKCS#1 RSAPrivateKey: version, n, e, d, p, q, dp, dq, qinv."""
    with open(pem_path) as pem:
        body = "".join(line.strip() for line in pem if not line.startswith("-----"))
    der = base64.b64decode(body)

    def read_length(at):
        first = der[at]
        if first < 0x80:
            return first, at + 1
        count = first & 0x7F
        return int.from_bytes(der[at + 1:at + 1 + count], "big"), at + 1 + count

    assert der[0] == 0x30
    _, at = read_length(1)
    integers = []
    while at < len(der):
        assert der[at] == 0x02
        length, at = read_length(at + 1)
        integers.append(int.from_bytes(der[at:at + length], "big"))
        at += length
    return integers


def rsa_encode(plain, n, d):
    """Blocks of 127 plain bytes with a zero top byte, each c = m^d mod n, 128 bytes
    little-endian; the last block is padded with zeros."""
    out = bytearray()
    for start in range(0, len(plain), 127):
        chunk = plain[start:start + 127].ljust(127, b"\0") + b"\0"
        m = int.from_bytes(chunk, "little")
        out += pow(m, d, n).to_bytes(128, "little")
    return bytes(out)


def compressed_buffer(text):
    """The character '1', the length as uint32 little-endian, a bzip2 stream."""
    return b"1" + struct.pack("<I", len(text)) + bz2.compress(text, 9)


def stored(name, data):
    """A file as an installation stores it: scrambled by its name unless its
    extension (from the last '.') is one of the plain ones or it has none."""
    dot = name.rfind(".")
    if dot < 0 or name[dot:].lower() in PLAIN_EXTENSIONS:
        return data
    return scramble(name.encode(), data)


def record(name, data):
    return hashlib.sha256(stored(name, data)).digest() + bytes(8)


def paket_hash(files):
    combined = bytearray(40)
    for name, data in files:
        for i, byte in enumerate(record(name, data)):
            combined[i] ^= byte
    return combined[:32].hex()


def strong_paket_hash(files):
    """SHA-256 over each file in listed order: its name, a zero byte and the
    SHA-256 of its stored form."""
    strong = hashlib.sha256()
    for name, data in files:
        strong.update(name.encode() + b"\0" + record(name, data)[:32])
    return strong.hexdigest()


def archive(file_name, entries):
    """uint32 payload size, bzip2 of the payload (entry table: uint32 offset and
    NUL-terminated name per file, five zero bytes; then the files), the whole
    scrambled by the archive's file name."""
    table_size = sum(len(name) + 5 for name, _ in entries) + 5
    table = bytearray()
    offset = table_size
    for name, data in entries:
        table += struct.pack("<I", offset) + name.encode() + b"\0"
        offset += len(data)
    table += bytes(5)
    payload = bytes(table) + b"".join(data for _, data in entries)
    return scramble(file_name.encode(), struct.pack("<I", len(payload)) + bz2.compress(payload, 9))


def write(relative, data):
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


PATCH = [
    ("textures/grass.dds", b"DDS " + bytes(range(256)) * 3),
    ("game", b"\x7fELF game program\n"),
    ("a/b/c.txt", b"A file three folders down.\r\n"),
]
UNLISTED = ("notes/extra.txt", b"In the archive, not in the packet.\n")
INSTALL = [("readme.txt", b"Read me first.\r\n")]
OLD_GRASS = b"DDS old grass"
UPDATER = b"updater program 7"
PREVIOUS = b"MagicVersionFile\r\n" + b"0" * 64 + b" updates.test:8080/game/pc/updater\r\n6\r\n\r\n\r\n"


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    _, n, _, d = der_integers(os.path.join(HERE, "test-server-key"))[:4]

    patch_name = "r7_patch_pc.qar"
    patch_archive = archive(patch_name, PATCH[:2] + [UNLISTED] + PATCH[2:])
    write(patch_name, patch_archive)

    lines = [
        "MagicVersionFile",
        hashlib.sha256(UPDATER).hexdigest() + " updates.test:8080/game/pc/updater",
        # The update number, the path of the newest version file it was made for
        # and the SHA-256 of the version file it names on the next line.
        "7 /game/pc/live/e/_main.txt.bin " + hashlib.sha256(PREVIOUS).hexdigest(),
        "6.txt.bin",
        "PaketSha256 %s %s" % (strong_paket_hash(PATCH), strong_paket_hash(INSTALL)),
        "%s updates.test:8080/game/%s %d patch" % (paket_hash(PATCH), patch_name, len(patch_archive)),
    ]
    lines += [name for name, _ in PATCH]
    lines += ["", "%s updates.test:8080/game/r7_install_pc_01.qar 4096 install" % paket_hash(INSTALL)]
    lines += [name for name, _ in INSTALL]
    lines += [""]
    text = "".join(line + "\r\n" for line in lines).encode()
    write("6.txt", PREVIOUS)
    write("version.txt", text)
    write("version.txt.bin", rsa_encode(compressed_buffer(text), n, d))

    for name, data in INSTALL:
        write(os.path.join("installation", name), stored(name, data))
    write(os.path.join("installation", "textures/grass.dds"), stored("textures/grass.dds", OLD_GRASS))
    for name, data in INSTALL + PATCH:
        write(os.path.join("installed", name), stored(name, data))


def encode(plain_path, served_path):
    _, n, _, d = der_integers(os.path.join(HERE, "test-server-key"))[:4]
    with open(plain_path, "rb") as plain:
        text = plain.read()
    os.makedirs(os.path.dirname(os.path.abspath(served_path)), exist_ok=True)
    with open(served_path, "wb") as out:
        out.write(rsa_encode(compressed_buffer(text), n, d))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "encode":
        encode(sys.argv[2], sys.argv[3])
    else:
        main()
