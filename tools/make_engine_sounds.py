#!/usr/bin/env python3
"""The dirt bike's sound bank, "Sound/VEHICLES/BIKES/DIRTB.xwb", synthesised
on tools/wavebank.py's writer.

Four looping engine layers (idle, low, mid, high): a firing-rate pulse with
falling harmonics and a little noise, each loop a whole number of firing
periods at 22050 Hz so that it joins without a click. Short exhaust-pop
bursts follow as further sounds of each layer cue; nitro and big-air loops,
wheel bumps and a collision thump complete the bank. Everything is 16-bit
PCM and deterministic (the noise comes from a fixed generator).

make_content.py writes the bank through bank_bytes(); the sample names are
those of scripts/soundlook.lua (bank 1) and Settings/Sound.xml.
"""
import math

import wavebank

RATE = 22050
BANK_PATH = "Sound/VEHICLES/BIKES/DIRTB.xwb"


class Noise:
    """A fixed linear congruential generator: values in [-1, 1)."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / float(1 << 30) - 1.0


class Synth(wavebank.Entry):
    """A 16-bit PCM entry whose samples come from a function of the frame."""

    def __init__(self, name, frames, function, loop=False):
        super().__init__(name, "pcm", 1, 16, RATE, 0.0, frames / RATE, 1.0,
                         loop_start=0, loop_frames=frames if loop else 0)
        self.frames = frames
        self.values = [max(-1.0, min(1.0, function(n))) for n in range(frames)]

    def sample(self, channel, frame):
        return self.values[frame]


def engine_layer(name, period, periods, brightness, noise_seed):
    # period frames a firing: the fundamental is RATE / period Hz.
    noise = Noise(noise_seed)
    hz = RATE / period
    weights = [brightness ** (h - 1) / h for h in range(1, 9)]
    scale = 0.55 / sum(weights)

    def value(n):
        t = n / RATE
        tone = sum(w * math.sin(2.0 * math.pi * hz * h * t) for h, w in enumerate(weights, 1))
        return scale * tone + 0.03 * noise.next()

    return Synth(name, period * periods, value, loop=True)


def pop(name, seconds, hz, seed):
    noise = Noise(seed)
    frames = int(seconds * RATE)

    def value(n):
        envelope = math.exp(-n / (0.15 * frames))
        return envelope * (0.5 * noise.next() + 0.4 * math.sin(2.0 * math.pi * hz * n / RATE))

    return Synth(name, frames, value)


def tone_loop(name, period, periods, amplitude, wobble):
    hz = RATE / period

    def value(n):
        t = n / RATE
        return amplitude * (math.sin(2.0 * math.pi * hz * t) + wobble * math.sin(2.0 * math.pi * 3 * hz * t))

    return Synth(name, period * periods, value, loop=True)


def thump(name, seconds, hz, seed, amplitude):
    noise = Noise(seed)
    frames = int(seconds * RATE)

    def value(n):
        envelope = math.exp(-n / (0.25 * frames))
        return amplitude * envelope * (math.sin(2.0 * math.pi * hz * n / RATE) + 0.3 * noise.next())

    return Synth(name, frames, value)


def entries():
    # Firing periods divide the rate: 50, 75, 105 and 150 Hz.
    return [
        engine_layer("dirtb_idle", 441, 25, 0.55, 11),
        engine_layer("dirtb_low", 294, 38, 0.65, 12),
        engine_layer("dirtb_mid", 210, 53, 0.72, 13),
        engine_layer("dirtb_high", 147, 75, 0.8, 14),
        pop("dirtb_pop1", 0.08, 180.0, 21),
        pop("dirtb_pop2", 0.06, 240.0, 22),
        tone_loop("dirtb_nitro", 63, 175, 0.35, 0.4),      # 350 Hz
        tone_loop("dirtb_bigair", 90, 122, 0.3, 0.2),      # 245 Hz
        thump("dirtb_bump", 0.12, 90.0, 31, 0.6),
        thump("dirtb_bump_hard", 0.18, 70.0, 32, 0.8),
        thump("dirtb_collision", 0.3, 55.0, 33, 0.9),
    ]


def bank_bytes():
    return wavebank.make_bank(entries())


# The ATV's and the trike's banks: the same layers a little deeper (the
# quad) or higher (the trike), under their own names.
KIND_BANKS = [("Sound/VEHICLES/OTHERS/ATV.xwb", "atv", 1.2), ("Sound/VEHICLES/BIKES/TRIKE.xwb", "trike", 0.9)]
# The demo mini car's, golf kart's and kart's banks beside them.
KIND_BANKS += [("Sound/VEHICLES/OTHERS/MINICAR.xwb", "minicar", 1.1),
               ("Sound/VEHICLES/OTHERS/GOLFKART.xwb", "golfkart", 1.4),
               ("Sound/VEHICLES/OTHERS/GOKART.xwb", "gokart", 0.8)]
# Voviv's truck: the deepest of them.
KIND_BANKS += [("Sound/VEHICLES/OTHERS/JEEP.xwb", "jeep", 1.6)]


def kind_entries(prefix, stretch):
    periods = [(441, 25), (294, 38), (210, 53), (147, 75)]
    layers = ["idle", "low", "mid", "high"]
    out = [engine_layer("%s_%s" % (prefix, name), int(period * stretch), count, 0.6, 41 + k)
           for k, (name, (period, count)) in enumerate(zip(layers, periods))]
    out += [pop(prefix + "_pop1", 0.08, 160.0, 51), thump(prefix + "_bump", 0.12, 80.0, 52, 0.6),
            thump(prefix + "_collision", 0.3, 50.0, 53, 0.9)]
    return out


def kind_banks():
    return [(path, wavebank.make_bank(kind_entries(prefix, stretch))) for path, prefix, stretch in KIND_BANKS]


if __name__ == "__main__":
    import sys
    with open(sys.argv[1] if len(sys.argv) > 1 else "DIRTB.xwb", "wb") as out:
        out.write(bank_bytes())
