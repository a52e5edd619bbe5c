#!/usr/bin/env python3
"""Writes movies in the project's own container, which the movie decoder
stand-in (Platform/MovieDecoder.h) plays.

  tools/make_movie.py OUT [--width W] [--height H] [--fps F] [--seconds S]
                          [--audio-rate R]

writes a test movie of moving colour bands (and a sine tone when
--audio-rate is not 0) to OUT. make_content.py calls demo_movie() for the
demo content.

The container, little-endian: packet 0 starts at offset 0 with the file
header (this-packet size and next-packet size, both packet 0's, and the
largest packet size) and the movie header ("ZMV1", u16 width, u16 height,
u32 frames per second, u16 audio streams, u16 channels, u32 sample rate,
u32 0). Every packet holds a record (u64 offset and u32 size of the next
packet, 0 after the last; u32 time stamp in ms; u32 frame bytes; u32 audio
bytes), one run-length coded YUY2 frame (a byte c below 0x80: c + 1 literal
4-byte macropixels follow; from 0x80: the next macropixel (c & 0x7F) + 1
times) and its 16-bit PCM audio.
"""
import argparse
import math
import struct

FILE_HEADER = 12
MOVIE_HEADER = 24
RECORD = 24


def rgb_to_yuv(r, g, b):
    """Studio-range BT.601."""
    y = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256
    u = 128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256
    v = 128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256
    return tuple(max(0, min(255, int(round(c)))) for c in (y, u, v))


def encode(macropixels):
    """Run-length codes a list of 4-byte macropixels."""
    out = bytearray()
    i, count = 0, len(macropixels)
    while i < count:
        run = 1
        while i + run < count and run < 128 and macropixels[i + run] == macropixels[i]:
            run += 1
        if run >= 2:
            out.append(0x80 | (run - 1))
            out += macropixels[i]
            i += run
            continue
        literal = 1
        while (i + literal < count and literal < 128 and
               not (i + literal + 1 < count and macropixels[i + literal] == macropixels[i + literal + 1])):
            literal += 1
        out.append(literal - 1)
        for m in macropixels[i:i + literal]:
            out += m
        i += literal
    return bytes(out)


BANDS = [(230, 40, 40), (240, 160, 30), (240, 230, 60), (60, 190, 80),
         (40, 150, 220), (70, 70, 200), (160, 60, 190), (30, 30, 30)]


def band_frame(width, height, frame):
    """Eight horizontal bands of colour that slide down four rows a frame."""
    band_rows = max(1, height // len(BANDS))
    rows = []
    for row in range(height):
        r, g, b = BANDS[((row + 4 * frame) // band_rows) % len(BANDS)]
        y, u, v = rgb_to_yuv(r, g, b)
        rows.append(bytes((y, u, y, v)))
    return [rows[row] for row in range(height) for _ in range(width // 2)]


def tone(rate, start, count, frequency=440.0, level=0.25):
    return b"".join(struct.pack("<h", int(level * 32767 * math.sin(2 * math.pi * frequency * (start + i) / rate)))
                    for i in range(count))


def build(width, height, fps, frame_count, audio_rate=0, frame_source=band_frame):
    if width % 2 or not (0 < width <= 2048) or not (0 < height <= 2048) or fps <= 0 or frame_count <= 0:
        raise ValueError("make_movie: width must be even, sizes 1 to 2048, fps and frames above 0")
    packets = []
    samples_done = 0
    for i in range(frame_count):
        packet = bytearray()
        if i == 0:
            packet += bytes(FILE_HEADER)
            packet += b"ZMV1" + struct.pack("<HHIHHII", width, height, fps, 1 if audio_rate else 0, 1,
                                            audio_rate or 8000, 0)
        code = encode(frame_source(width, height, i))
        audio = b""
        if audio_rate:
            end = (i + 1) * audio_rate // fps
            audio = tone(audio_rate, samples_done, end - samples_done)
            samples_done = end
        packet += struct.pack("<QIIII", 0, 0, i * 1000 // fps, len(code), len(audio))
        packet += code + audio
        packets.append(packet)
    offsets, at = [], 0
    for p in packets:
        offsets.append(at)
        at += len(p)
    for i, p in enumerate(packets):
        record = FILE_HEADER + MOVIE_HEADER if i == 0 else 0
        last = i + 1 == len(packets)
        struct.pack_into("<QI", p, record, 0 if last else offsets[i + 1], 0 if last else len(packets[i + 1]))
    struct.pack_into("<III", packets[0], 0, len(packets[0]), len(packets[0]), max(len(p) for p in packets))
    return b"".join(bytes(p) for p in packets)


def demo_movie(fps):
    """The demo intro: 640 x 480, three seconds, a quiet tone."""
    return build(640, 480, fps, 3 * fps, audio_rate=8000)


# The boot's splash movies, the menus' attract movie and the story's ending: one second each,
# the bands starting at a different colour in each so they can be told apart.
BOOT_MOVIES = ["qv1", "qv2", "qv3", "att", "out"]


def boot_movie(name, fps):
    shift = BOOT_MOVIES.index(name) * 2

    def frames(width, height, frame):
        return band_frame(width, height, frame + shift * 8)
    return build(320, 240, fps, fps, frame_source=frames)


# The extras' movie gallery: two seconds each, small, the bands shifted by
# the movie's place in the gallery.
EXTRAS_MOVIES = (["Outtake/ot%d" % n for n in range(1, 6)] + ["Tour/tr%d" % n for n in range(1, 6)] +
                 ["Rider/rh", "Rider/rv", "Rider/rm", "Rider/rj", "Rider/rq"] +
                 ["Misc/ch1", "Misc/ch2", "Misc/ch3", "Misc/mx1", "Misc/mx2"])


def extras_movie(name, fps):
    shift = EXTRAS_MOVIES.index(name) * 3

    def frames(width, height, frame):
        return band_frame(width, height, frame + shift * 8)
    return build(160, 120, fps, 2 * fps, frame_source=frames)

def main():
    parser = argparse.ArgumentParser(description="Writes a test movie of the project's container.")
    parser.add_argument("out")
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=480)
    parser.add_argument("--fps", type=int, default=10)
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--audio-rate", type=int, default=8000)
    args = parser.parse_args()
    try:
        data = build(args.width, args.height, args.fps, args.fps * args.seconds, args.audio_rate)
    except ValueError as error:
        parser.exit(2, "%s\n" % error)
    with open(args.out, "wb") as out:
        out.write(data)
    print("wrote", args.out, len(data), "bytes")


if __name__ == "__main__":
    main()
