#!/usr/bin/env python3
"""Writes the bundled sample clips: short, real FLV files with Screen Video frames.

Screen Video (FLV codec 3) is a keyframe of zlib-compressed BGR blocks, simple enough to
write by hand, and every FLV player decodes it. Each clip is 160 x 120 at 10 frames a
second for three seconds: a soft colour field with a bar that sweeps across, so it is
plain when a clip plays and which clip it is.

Run it from anywhere; it writes next to itself. The output is deterministic.
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT, FPS, SECONDS, BLOCK = 160, 120, 10, 3, 32

SAMPLES = [
    # id (11 characters), title, base colour (r, g, b)
    ("mossRain001", "Moss in the rain", (76, 120, 60)),
    ("morningFog2", "Morning fog over the valley", (170, 180, 190)),
    ("streamStone", "Stream over stones", (60, 110, 150)),
    ("lichenClose", "Lichen close-up", (150, 150, 90)),
]


def amf_string(s):
    b = s.encode()
    return struct.pack(">H", len(b)) + b


def metadata(duration):
    fields = {"duration": duration, "width": WIDTH, "height": HEIGHT, "framerate": FPS,
              "videocodecid": 3}
    body = b"\x02" + amf_string("onMetaData") + b"\x08" + struct.pack(">I", len(fields))
    for key, value in fields.items():
        body += amf_string(key) + b"\x00" + struct.pack(">d", float(value))
    return body + b"\x00\x00\x09"


def tag(kind, data, millis):
    header = struct.pack(">B", kind) + struct.pack(">I", len(data))[1:]
    header += struct.pack(">I", millis & 0xFFFFFF)[1:] + struct.pack(">B", (millis >> 24) & 0xFF)
    header += b"\x00\x00\x00"
    return header + data + struct.pack(">I", 11 + len(data))


def pixel(x, y, frame, base):
    # y counts from the top here; the bar sweeps left to right over the clip.
    r, g, b = base
    shade = 0.75 + 0.25 * math.sin((x + 2 * y) / 23.0)
    bar = abs(x - (frame * (WIDTH + 40) // (FPS * SECONDS)) + 20) < 10
    if bar:
        return (245, 245, 235)
    return (int(r * shade), int(g * shade), int(b * shade))


def frame_data(frame, base):
    out = bytearray()
    out += struct.pack(">H", ((BLOCK // 16 - 1) << 12) | WIDTH)
    out += struct.pack(">H", ((BLOCK // 16 - 1) << 12) | HEIGHT)
    rows = (HEIGHT + BLOCK - 1) // BLOCK
    cols = (WIDTH + BLOCK - 1) // BLOCK
    # Blocks run left to right from the bottom row up; pixels inside a block likewise.
    for by in range(rows):
        for bx in range(cols):
            x0, y0 = bx * BLOCK, by * BLOCK
            w, h = min(BLOCK, WIDTH - x0), min(BLOCK, HEIGHT - y0)
            raw = bytearray()
            for yy in range(h):
                y_from_top = HEIGHT - 1 - (y0 + yy)
                for xx in range(w):
                    r, g, b = pixel(x0 + xx, y_from_top, frame, base)
                    raw += bytes((b, g, r))
            packed = zlib.compress(bytes(raw), 9)
            out += struct.pack(">H", len(packed)) + packed
    return bytes([0x13]) + bytes(out)  # keyframe, Screen Video


def write(path, base):
    frames = FPS * SECONDS
    body = b"FLV\x01\x01" + struct.pack(">I", 9) + struct.pack(">I", 0)
    body += tag(18, metadata(SECONDS), 0)
    for n in range(frames):
        body += tag(9, frame_data(n, base), n * 1000 // FPS)
    with open(path, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "catalogue.txt"), "w") as cat:
        for vid, title, base in SAMPLES:
            write(os.path.join(here, vid + ".flv"), base)
            cat.write(f"{vid}\t{title}\n")
