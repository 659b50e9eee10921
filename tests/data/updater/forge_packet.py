#!/usr/bin/env python3
"""Forges a packet archive that passes the XOR check of a version file without the
release's key: the archive brings chosen bytes for one listed file and, for every
other listed file, one of two contents of its own, picked so that the XOR of all
the files' records equals the packet's listed hash. Picking them is a linear system
over GF(2), one unknown per file and one equation per bit of the hash, solved here
by Gaussian elimination; with more listed files than bits it has a solution.

  python3 forge_packet.py VERSION_FILE ARCHIVE_NAME NAME CHOSEN OUT

VERSION_FILE is the plain version file, ARCHIVE_NAME the packet's archive (the last
step of its url), NAME the listed file that gets the bytes of the file CHOSEN; the
forged archive, scrambled by ARCHIVE_NAME as the server holds it, goes to OUT.
"""

import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fixtures import archive, stored  # noqa: E402


def packet_of(text, archive_name):
    """The listed hash and file names of the packet whose url ends in the name."""
    lines = text.decode("latin-1").replace("\r\n", "\r").split("\r")
    for index, line in enumerate(lines[5:], start=5):
        fields = line.split(" ")
        if len(fields) >= 4 and fields[1].rsplit("/", 1)[-1] == archive_name:
            names = []
            for name in lines[index + 1:]:
                if not name:
                    return int(fields[0], 16), names
                names.append(name)
    raise SystemExit("no packet " + archive_name)


def record(name, data):
    return int.from_bytes(hashlib.sha256(stored(name, data)).digest(), "big")


def solve(vectors, target):
    """A subset of the vectors whose XOR is the target, as a list of flags."""
    pivots = {}
    for index, vector in enumerate(vectors):
        used = 1 << index
        for bit, (pivot, pivot_used) in sorted(pivots.items(), reverse=True):
            if vector >> bit & 1:
                vector ^= pivot
                used ^= pivot_used
        if vector:
            pivots[vector.bit_length() - 1] = (vector, used)
    chosen = 0
    for bit in sorted(pivots, reverse=True):
        if target >> bit & 1:
            target ^= pivots[bit][0]
            chosen ^= pivots[bit][1]
    if target:
        raise SystemExit("no solution")
    return [bool(chosen >> index & 1) for index in range(len(vectors))]


def main(version_path, archive_name, name, chosen_path, out_path):
    with open(version_path, "rb") as version:
        listed_hash, names = packet_of(version.read(), archive_name)
    with open(chosen_path, "rb") as chosen:
        chosen_bytes = chosen.read()
    others = [other for other in names if other != name]
    # Short runs of one letter keep the forged archive within the size the version file
    # lists (a file scrambled by its name hashes differently under each name).
    first = {other: b"a" * 8 for other in others}
    second = {other: b"b" * 8 for other in others}
    base = record(name, chosen_bytes)
    for other in others:
        base ^= record(other, first[other])
    vectors = [record(other, first[other]) ^ record(other, second[other]) for other in others]
    picks = dict(zip(others, solve(vectors, listed_hash ^ base)))

    contents = {name: chosen_bytes}
    contents.update({other: second[other] if picks[other] else first[other] for other in others})
    combined = 0
    for listed in names:
        combined ^= record(listed, contents[listed])
    assert combined == listed_hash
    with open(out_path, "wb") as out:
        out.write(archive(archive_name, [(listed, contents[listed]) for listed in names]))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
