#!/usr/bin/env python3
"""Writes wave banks (".xwb", "WBND" version 3), the sample banks the sound
engine loads, from sine tones.

The file, little-endian: "WBND", version 3, then four regions as (offset,
length): bank data, entry metadata, entry names, wave data.
  bank data   flags (1 streaming, 0x10000 names present), entry count,
              (unused to 28), name size, alignment of the wave data
  metadata    24 bytes an entry: flags and duration, packed format (bits 0-1
              kind 0 PCM / 1 ADPCM, 2-4 channels, 5-30 rate in Hz, bit 31 set
              for 16-bit PCM), play offset and length (bytes into the wave
              data), loop start and length (bytes into the play region)
  names       name size bytes an entry, zero padded
  wave data   each entry at the bank's alignment
ADPCM is the console's: per channel and block a 4-byte header (16-bit
predictor, step index, a zero byte) then 32 bytes of 64 four-bit codes (low
nibble first); the headers of all channels first, then the codes in runs of
4 bytes per channel in turn. The header holds the coder's state before the
block's first sample. A stereo entry's right channel is the tone at twice the
frequency, so the two channels can be told apart.

As a module: make_bank([Entry(...), ...], names=True, streaming=False,
alignment=4) returns the file's bytes; an Entry listed more than once is
written once and its entries share that data. From the command line:

  tools/wavebank.py OUT.xwb [--no-names] [--streaming] [--align N] ENTRY...

where ENTRY is name:kind:channels:bits:rate:hz:seconds[:loopstart:loopframes]
with kind pcm or adpcm (bits is ignored for adpcm), loop values in frames.
"""
import argparse
import math
import struct
import sys

NAME_BYTES = 64
BLOCK_SAMPLES = 64
BLOCK_BYTES = 36  # per channel

STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
    4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
    22385, 24623, 27086, 29794, 32767]
INDEX_STEPS = [-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8]


# Every sample written peaks at this part of the level its entry names
# (-6 dB): each voice reaches its speakers at full level (a 2D voice at the
# centre feeds all six), so a few of our tones at once summed past full
# scale.
HEADROOM = 0.5


class Entry:
    """One tone: kind "pcm" or "adpcm", frames of audio, an optional loop
    region in frames (ADPCM regions are cut to whole blocks)."""

    def __init__(self, name, kind="pcm", channels=1, bits=16, rate=22050, hz=440.0, seconds=0.5, amplitude=0.5,
                 loop_start=0, loop_frames=0):
        if kind not in ("pcm", "adpcm") or channels not in (1, 2) or bits not in (8, 16) or not 1 <= rate < 1 << 26:
            raise ValueError("unsupported entry %s" % name)
        self.name, self.kind, self.channels, self.bits, self.rate = name, kind, channels, bits, rate
        self.hz, self.amplitude = hz, amplitude
        self.frames = int(round(seconds * rate))
        self.loop_start, self.loop_frames = loop_start, loop_frames

    def sample(self, channel, frame):
        hz = self.hz if channel == 0 else 2.0 * self.hz
        return self.amplitude * math.sin(2.0 * math.pi * hz * frame / self.rate)

    def packed_format(self):
        kind = 1 if self.kind == "adpcm" else 0
        sixteen = 1 if self.kind == "pcm" and self.bits == 16 else 0
        return kind | self.channels << 2 | self.rate << 5 | sixteen << 31

    def block(self):
        """Bytes and frames of one block (a frame for PCM)."""
        if self.kind == "adpcm":
            return BLOCK_BYTES * self.channels, BLOCK_SAMPLES
        return self.bits // 8 * self.channels, 1

    def data(self):
        if self.kind == "adpcm":
            channels = [[int(round(self.sample(c, n) * HEADROOM * 32767)) for n in range(self.frames)]
                        for c in range(self.channels)]
            return encode_adpcm(channels)
        out = bytearray()
        for n in range(self.frames):
            for c in range(self.channels):
                v = self.sample(c, n) * HEADROOM
                if self.bits == 8:
                    out.append(128 + int(round(v * 127)))
                else:
                    out += struct.pack("<h", int(round(v * 32767)))
        return bytes(out)


def encode_adpcm(channels):
    count, frames = len(channels), len(channels[0])
    blocks = (frames + BLOCK_SAMPLES - 1) // BLOCK_SAMPLES
    out = bytearray(blocks * BLOCK_BYTES * count)
    predictor, index = [0] * count, [0] * count
    for b in range(blocks):
        base = b * BLOCK_BYTES * count
        for c in range(count):
            struct.pack_into("<hBB", out, base + 4 * c, predictor[c], index[c], 0)
        for c in range(count):
            for i in range(BLOCK_SAMPLES):
                frame = b * BLOCK_SAMPLES + i
                sample = channels[c][frame] if frame < frames else 0
                step = STEPS[index[c]]
                diff = sample - predictor[c]
                code = 0
                if diff < 0:
                    code, diff = 8, -diff
                if diff >= step:
                    code, diff = code | 4, diff - step
                if diff >= step // 2:
                    code, diff = code | 2, diff - step // 2
                if diff >= step // 4:
                    code |= 1
                delta = step >> 3
                if code & 4:
                    delta += step
                if code & 2:
                    delta += step >> 1
                if code & 1:
                    delta += step >> 2
                predictor[c] = max(-32768, min(32767, predictor[c] - delta if code & 8 else predictor[c] + delta))
                index[c] = max(0, min(88, index[c] + INDEX_STEPS[code]))
                at = base + 4 * count + ((i // 8) * count + c) * 4 + (i % 8) // 2
                out[at] |= code << 4 if i & 1 else code
    return bytes(out)


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def make_bank(entries, names=True, streaming=False, alignment=4):
    if not entries:
        raise ValueError("a bank holds at least one entry")
    if alignment < 1:
        raise ValueError("alignment must be at least 1")
    count = len(entries)
    bank_offset, bank_length = 40, 40
    meta_offset, meta_length = bank_offset + bank_length, 24 * count
    names_offset, names_length = meta_offset + meta_length, (NAME_BYTES * count if names else 0)
    wave_offset = align(names_offset + names_length, alignment)
    wave, metadata, name_block = bytearray(), bytearray(), bytearray()
    placed = {}  # an entry listed again shares the data written first
    for e in entries:
        if id(e) not in placed:
            wave += bytes(align(len(wave), alignment) - len(wave))
            data = e.data()
            placed[id(e)] = (len(wave), len(data))
            wave += data
        offset, length = placed[id(e)]
        block_bytes, block_frames = e.block()
        loop_start = e.loop_start // block_frames * block_bytes
        loop_length = e.loop_frames // block_frames * block_bytes
        if loop_start + loop_length > length:
            raise ValueError("loop of %s lies outside its data" % e.name)
        metadata += struct.pack("<6I", 0, e.packed_format(), offset, length, loop_start, loop_length)
        if names:
            name_block += e.name.encode("ascii")[:NAME_BYTES].ljust(NAME_BYTES, b"\0")
    flags = (1 if streaming else 0) | (0x10000 if names else 0)
    header = struct.pack("<4sI8I", b"WBND", 3, bank_offset, bank_length, meta_offset, meta_length, names_offset,
                         names_length, wave_offset, len(wave))
    bank_data = struct.pack("<II20xII4x", flags, count, NAME_BYTES if names else 0, alignment)
    body = header + bank_data + bytes(metadata) + bytes(name_block)
    return body + bytes(wave_offset - len(body)) + bytes(wave)


def parse_entry(text):
    parts = text.split(":")
    if len(parts) not in (7, 9):
        raise ValueError("entry '%s' needs 7 or 9 fields" % text)
    name, kind, channels, bits, rate, hz, seconds = parts[:7]
    loop = [int(v) for v in parts[7:]] or [0, 0]
    return Entry(name, kind, int(channels), int(bits), int(rate), float(hz), float(seconds),
                 loop_start=loop[0], loop_frames=loop[1])


def main():
    parser = argparse.ArgumentParser(description="Writes a WBND version-3 wave bank of sine tones.")
    parser.add_argument("output")
    parser.add_argument("entries", nargs="+", help="name:kind:channels:bits:rate:hz:seconds[:loopstart:loopframes]")
    parser.add_argument("--no-names", action="store_true")
    parser.add_argument("--streaming", action="store_true")
    parser.add_argument("--align", type=int, default=4)
    args = parser.parse_args()
    try:
        data = make_bank([parse_entry(e) for e in args.entries], not args.no_names, args.streaming, args.align)
    except ValueError as error:
        sys.exit("wavebank: %s" % error)
    with open(args.output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
