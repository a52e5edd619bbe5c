#!/usr/bin/env python3
"""Writes the streamed sound content: the speech bank, its stream index and
the songs. make_content.py runs it; streamed files are opened by the
platform, not through the archive, so they stay loose under Content/.

  Sound/streams/XboxBank.xwb   the streaming wave bank of every speech line:
                               short ADPCM tones (one per kind of line, shared
                               by every line of that kind), alignment 512
  Sound/HashStream.bin         the stream index: for every line, its entry in
                               the bank and the hash of its name, sorted by
                               hash
  Sound/streams/list1/TRACK00.wma ... TRACK08.wma, list2/TRACK00.wma ...
  TRACK02.wma, FE_music/menmusc1.wma, menmusc2.wma
                               the twelve songs and the two menu tunes: short
                               RIFF PCM tunes under the song name the decoder
                               stand-in reads
  Sound/streams/user/*.wma     the songs of the two user soundtracks
  Host/Soundtracks.txt         the soundtracks a player copied onto the
                               console, read by the host at start-up

The line names are built as the game builds them (Code/Game/audio/
SpeechNames.cpp, the level table of GameSoundLevel.cpp): keep the riders,
kinds and levels here in step with those tables.
"""
import math
import struct

import wavebank

ROOT = "d:\\Sound\\"

# (folder, short code) of the sixteen riders; index 15 is the devil.
RIDERS = [("Axle", "Axl"), ("Brakk", "Brk"), ("Cinder", "Cnd"), ("Dusty", "Dst"), ("Ember", "Emb"),
          ("Fitch", "Fit"), ("Gravel", "Grv"), ("Hollis", "Hol"), ("Ivo", "Ivo"), ("Jinx", "Jnx"),
          ("Kessa", "Kes"), ("Lumen", "Lum"), ("Moss", "Mos"), ("Nox", "Nox"), ("Orrin", "Orr"),
          ("Devil", "Dvl")]

# The rider lines: (folder, file ending, variants).
RIDER_KINDS = [("Bail", "Bail", 9), ("Combo", "Comb", 6), ("CrashM", "_MCr", 9), ("CrashB", "_BCr", 9),
               ("CrashS", "_SCr", 6), ("drunk", "_dnk", 8), ("hit_ped", "HitP", 5), ("hit_car", "HitC", 5),
               ("Intro", "_Int", 2)]

LEVEL_FOLDERS = ["Levels\\Tokyo\\", "Levels\\Alps\\", "Levels\\Amster\\", "Levels\\CanCun\\",
                 "Levels\\NewYork\\", "Levels\\Rio\\", "Levels\\Train\\", "Levels\\Californ\\"]

SONGS = ["list1/TRACK%02d" % i for i in range(9)] + ["list2/TRACK%02d" % i for i in range(3)] + \
    ["FE_music/menmusc1", "FE_music/menmusc2"]


def hash_name(text):
    """HashCueName: a weighted, rotated sum of the bytes with bit 5 cleared."""
    value, weight = 0, 2
    for c in text.encode("latin-1"):
        value = (value + (c & 0xDF) * weight) & 0xFFFFFFFF
        value = ((value << 1) | (value >> 31)) & 0xFFFFFFFF
        weight += 1
    return value


def variant_text(n):
    return str(n) if 1 <= n <= 21 else "0"


def speech_lines():
    """(name, tone key) of every line."""
    lines = []
    for folder, code in RIDERS:
        for kind, ending, variants in RIDER_KINDS:
            for n in range(1, variants + 1):
                name = "%sstreams\\Rider\\chrctrs\\%s\\%s\\%s%s%s" % (ROOT, folder, kind, code, ending, variant_text(n))
                lines.append((name, kind))
    for which in "abc":
        for n in range(1, 4):
            lines.append(("%sstreams\\Rider\\Boring\\boring%s%s" % (ROOT, which, variant_text(n)), "boring"))
    lines.append((ROOT + "streams\\Devil\\tskcmplt", "devil"))
    lines.append((ROOT + "streams\\Devil\\chchamp", "devil"))
    for level in LEVEL_FOLDERS:
        for sex in "MF":
            for n in range(1, 14):
                zero = "0" if n < 10 else ""
                lines.append(("%s%sPeds%s\\peds%s%s%s" % (ROOT, level, sex, sex, zero, variant_text(n)), "peds" + sex))
    return lines


def speech_content():
    """The speech bank and the stream index."""
    lines = speech_lines()
    keys = sorted(set(key for _, key in lines))
    tones = {}
    for i, key in enumerate(keys):
        tones[key] = wavebank.Entry(key, "adpcm", 1, 16, 22050, 300.0 + 60.0 * i, 0.25)
    entries = [tones[key] for _, key in lines]
    bank = wavebank.make_bank(entries, names=False, streaming=True, alignment=512)
    index = sorted((hash_name(name), entry) for entry, (name, _) in enumerate(lines))
    hashes = [h for h, _ in index]
    if len(set(hashes)) != len(hashes):
        raise SystemExit("make_sound_streams: two speech lines share a name hash")
    return bank, b"".join(struct.pack("<II", entry, h) for h, entry in index)


def riff(samples, channels, rate, bits):
    block = channels * bits // 8
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits) +
            b"data" + struct.pack("<I", len(samples)) + samples)


def song(index):
    """Two seconds of four notes, 8-bit mono at 11025 Hz, a tune for each song."""
    rate, note_frames = 11025, 11025 // 2
    base = 220.0 * 2 ** (index / 12.0)
    steps = [0, 4, 7, 12] if index % 2 == 0 else [0, 3, 7, 10]
    out = bytearray()
    for step in steps:
        hz = base * 2 ** (step / 12.0)
        for n in range(note_frames):
            fade = min(1.0, n / 200.0, (note_frames - n) / 200.0)
            out.append(128 + int(round(80 * wavebank.HEADROOM * fade * math.sin(2 * math.pi * hz * n / rate))))
    return riff(bytes(out), 1, rate, 8)


def main(write):
    bank, index = speech_content()
    write("Sound/streams/XboxBank.xwb", bank)
    write("Sound/HashStream.bin", index)
    for i, path in enumerate(SONGS):
        write("Sound/streams/%s.wma" % path, song(i))
    user_soundtracks(write)


# The user soundtracks the host lends the console: (id, name, [(file, title)]).
# The garage mix's second title is too long for a jukebox row, as a player's
# own titles often are: the row shortens it.
USER_SOUNDTRACKS = [
    (1, "Road Tapes", [("road0", "Dust Devil"), ("road1", "Gravel Hymn"), ("road2", "Night Shift")]),
    (2, "Garage Mix \u00c9t\u00e9", [("garage0", "Spanner Waltz"), ("garage1", "Oil & Chrome on a Long Saturday Night Down by the Docks")]),
]


def user_soundtracks(write):
    lines = ["# The console's user soundtracks: soundtrack <id> <name>, then song <path> <title>."]
    n = len(SONGS)
    for ident, name, songs in USER_SOUNDTRACKS:
        lines.append("soundtrack %d %s" % (ident, name))
        for file, title in songs:
            write("Sound/streams/user/%s.wma" % file, song(n))
            n += 1
            lines.append("song Sound/streams/user/%s.wma %s" % (file, title))
    write("Host/Soundtracks.txt", ("\n".join(lines) + "\n").encode("utf-8"))
