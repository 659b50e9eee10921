#!/usr/bin/env python3
"""Writes the seed object files of key_event_stream_fuzz into corpus/key_event_stream_fuzz."""

import pathlib
import struct


def i32(value):
    return struct.pack("<i", value)


def f32(value):
    return struct.pack("<f", value)


def text(value):
    data = value.encode("utf-8")
    return i32(len(data)) + data


def stream_file(events, entries, name="keys"):
    """A file with one top-level key event stream: no references, no class
    definitions; each event (delta, payload0, payload1), each entry (delta, bytes)."""
    data = b"Corvantisel Object File 1.09\0" + i32(0) + i32(0) + i32(0)
    data += text("Top Level") + text("Wm3.KeyEventStream") + i32(0x4DEBA9D1) + text(name)
    data += i32(len(events))
    for delta, payload0, payload1 in events:
        data += i32(delta) + i32(payload0) + f32(payload1)
    data += i32(len(entries))
    for delta, block in entries:
        data += i32(delta) + i32(len(block)) + block
    return data + i32(0)


SEEDS = {
    "empty.bin": stream_file([], []),
    "events-and-entries.bin": stream_file([(10, 1, 0.5), (5, 2, -1.0), (0, 3, 2.25)],
                                          [(7, b"\x01\x02\x03"), (20, b"")]),
    "wrapping-deltas.bin": stream_file([(0x7FFFFFFF, 0, 0.0), (1, 0, 0.0)], [(-5, b"\xff")]),
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).parent / "corpus" / "key_event_stream_fuzz"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)
