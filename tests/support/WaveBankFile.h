// Builds wave-bank files (".xwb", version 3) and RIFF wave files in memory
// for tests, benchmarks and fuzz seeds: sine entries in PCM (8 or 16 bits, mono or stereo) or in
// the console's ADPCM, with names, loops and bank flags as asked. The layout
// is the one the bank tool writes: header, bank data, entry metadata, names,
// then the wave data at the bank's alignment.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Sound.h"

namespace wavebank {

struct EntrySpec {
  uint32_t kind = 0;  // 0 PCM, 1 ADPCM
  uint32_t channels = 1;
  uint32_t rate = 24000;
  uint32_t bits = 16;  // PCM only
  double frequency = 480.0;
  double amplitude = 0.5;  // of full scale
  uint32_t frames = 2400;  // ADPCM rounds up to whole blocks
  uint32_t loopStartFrame = 0;
  uint32_t loopFrames = 0;  // 0: no loop region
  std::string name = "entry";
};

// Region byte offsets in the header: bank data, metadata, names, wave data.
constexpr uint32_t kBankDataRegion = 8, kMetadataRegion = 16, kNamesRegion = 24, kWaveRegion = 32;
constexpr uint32_t kNameBytes = 64;

inline void Put32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (8 * i));
}
inline uint32_t Get32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
  return v;
}

// The sine value of channel c at frame n (the right channel of a stereo entry
// runs at twice the frequency), as a fraction of full scale.
inline double SineAt(const EntrySpec& e, uint32_t channel, uint32_t frame) {
  const double f = channel == 0 ? e.frequency : 2.0 * e.frequency;
  return e.amplitude * std::sin(2.0 * 3.14159265358979323846 * f * double(frame) / double(e.rate));
}

// The console's ADPCM, as the decoder in Platform/Sound.h reads it.
inline std::string EncodeAdpcm(const std::vector<std::vector<int16_t>>& channels) {
  static const int16_t kSteps[89] = {
      7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
      31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
      130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
      544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
      2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
      9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int8_t kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  const size_t count = channels.size();
  const size_t frames = channels[0].size();
  const size_t blocks = (frames + Platform::kAdpcmBlockSamples - 1) / Platform::kAdpcmBlockSamples;
  std::string out(blocks * Platform::kAdpcmBlockBytes * count, '\0');
  std::vector<int32_t> predictor(count, 0), index(count, 0);
  for (size_t b = 0; b < blocks; ++b) {
    char* block = out.data() + b * Platform::kAdpcmBlockBytes * count;
    for (size_t c = 0; c < count; ++c) {
      block[4 * c] = char(predictor[c] & 0xFF);
      block[4 * c + 1] = char((predictor[c] >> 8) & 0xFF);
      block[4 * c + 2] = char(index[c]);
      block[4 * c + 3] = 0;
    }
    for (size_t c = 0; c < count; ++c) {
      for (uint32_t i = 0; i < Platform::kAdpcmBlockSamples; ++i) {
        const size_t frame = b * Platform::kAdpcmBlockSamples + i;
        const int32_t sample = frame < frames ? channels[c][frame] : 0;
        const int32_t step = kSteps[index[c]];
        int32_t diff = sample - predictor[c];
        uint32_t code = 0;
        if (diff < 0) {
          code = 8;
          diff = -diff;
        }
        if (diff >= step) code |= 4, diff -= step;
        if (diff >= step / 2) code |= 2, diff -= step / 2;
        if (diff >= step / 4) code |= 1;
        int32_t delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        predictor[c] += (code & 8) ? -delta : delta;
        if (predictor[c] > 32767) predictor[c] = 32767;
        if (predictor[c] < -32768) predictor[c] = -32768;
        index[c] += kIndex[code];
        if (index[c] < 0) index[c] = 0;
        if (index[c] > 88) index[c] = 88;
        char& byte = block[4 * count + ((i / 8) * count + c) * 4 + (i % 8) / 2];
        byte = char(uint8_t(byte) | (i & 1 ? code << 4 : code));
      }
    }
  }
  return out;
}

// The wave data of one entry.
inline std::string EntryData(const EntrySpec& e) {
  std::string data;
  if (e.kind == 1) {
    std::vector<std::vector<int16_t>> channels(e.channels, std::vector<int16_t>(e.frames));
    for (uint32_t c = 0; c < e.channels; ++c)
      for (uint32_t n = 0; n < e.frames; ++n) channels[c][n] = int16_t(std::lround(SineAt(e, c, n) * 32767.0));
    return EncodeAdpcm(channels);
  }
  for (uint32_t n = 0; n < e.frames; ++n) {
    for (uint32_t c = 0; c < e.channels; ++c) {
      const double v = SineAt(e, c, n);
      if (e.bits == 8) {
        data.push_back(char(uint8_t(128 + std::lround(v * 127.0))));
      } else {
        const int16_t s = int16_t(std::lround(v * 32767.0));
        data.push_back(char(s & 0xFF));
        data.push_back(char((s >> 8) & 0xFF));
      }
    }
  }
  return data;
}

// Bytes per frame (PCM) or per block of 64 frames (ADPCM).
inline uint32_t BlockBytes(const EntrySpec& e) {
  return e.kind == 1 ? Platform::kAdpcmBlockBytes * e.channels : e.bits / 8 * e.channels;
}
inline uint32_t BlockFrames(const EntrySpec& e) { return e.kind == 1 ? Platform::kAdpcmBlockSamples : 1; }

inline uint32_t PackedFormat(const EntrySpec& e) {
  return (e.kind & 3) | (e.channels & 7) << 2 | (e.rate & 0x3FFFFFF) << 5 |
         (e.kind == 0 && e.bits == 16 ? 1u << 31 : 0);
}

// A whole bank file. flags adds to the names flag (0x10000) when names is set.
inline std::string MakeBank(const std::vector<EntrySpec>& entries, bool names = true, uint32_t flags = 0,
                            uint32_t alignment = 4) {
  const uint32_t count = uint32_t(entries.size());
  const uint32_t bankDataOffset = 40, bankDataLength = 40;
  const uint32_t metadataOffset = bankDataOffset + bankDataLength, metadataLength = 24 * count;
  const uint32_t namesOffset = metadataOffset + metadataLength, namesLength = names ? kNameBytes * count : 0;
  uint32_t waveOffset = namesOffset + namesLength;
  waveOffset = (waveOffset + alignment - 1) / alignment * alignment;
  std::string wave, metadata(metadataLength, '\0'), nameBlock(namesLength, '\0');
  for (uint32_t i = 0; i < count; ++i) {
    const EntrySpec& e = entries[i];
    while (wave.size() % alignment != 0) wave.push_back('\0');
    const uint32_t offset = uint32_t(wave.size());
    const std::string data = EntryData(e);
    wave += data;
    const uint32_t perBlock = BlockBytes(e), blockFrames = BlockFrames(e);
    Put32(metadata, 24 * i, 0);
    Put32(metadata, 24 * i + 4, PackedFormat(e));
    Put32(metadata, 24 * i + 8, offset);
    Put32(metadata, 24 * i + 12, uint32_t(data.size()));
    Put32(metadata, 24 * i + 16, e.loopStartFrame / blockFrames * perBlock);
    Put32(metadata, 24 * i + 20, e.loopFrames / blockFrames * perBlock);
    if (names) nameBlock.replace(kNameBytes * i, std::min<size_t>(e.name.size(), kNameBytes), e.name, 0, kNameBytes);
  }
  std::string file(waveOffset, '\0');
  Put32(file, 0, 0x444E4257);  // "WBND"
  Put32(file, 4, 3);
  Put32(file, kBankDataRegion, bankDataOffset);
  Put32(file, kBankDataRegion + 4, bankDataLength);
  Put32(file, kMetadataRegion, metadataOffset);
  Put32(file, kMetadataRegion + 4, metadataLength);
  Put32(file, kNamesRegion, namesOffset);
  Put32(file, kNamesRegion + 4, namesLength);
  Put32(file, kWaveRegion, waveOffset);
  Put32(file, kWaveRegion + 4, uint32_t(wave.size()));
  Put32(file, bankDataOffset, flags | (names ? 0x10000u : 0u));
  Put32(file, bankDataOffset + 4, count);
  Put32(file, bankDataOffset + 28, names ? kNameBytes : 0);
  Put32(file, bankDataOffset + 32, alignment);
  file.replace(metadataOffset, metadataLength, metadata);
  file.replace(namesOffset, namesLength, nameBlock);
  return file + wave;
}

// A RIFF wave file of the entry's samples (PCM only), or of given sample bytes.
inline std::string MakeWaveFile(const std::string& samples, uint32_t channels, uint32_t rate, uint32_t bits) {
  std::string file(44, '\0');
  file.replace(0, 4, "RIFF");
  Put32(file, 4, uint32_t(36 + samples.size()));
  file.replace(8, 8, "WAVEfmt ");
  Put32(file, 16, 16);
  Put32(file, 20, 1 | channels << 16);
  Put32(file, 24, rate);
  Put32(file, 28, rate * channels * bits / 8);
  Put32(file, 32, channels * bits / 8 | bits << 16);
  file.replace(36, 4, "data");
  Put32(file, 40, uint32_t(samples.size()));
  return file + samples;
}
inline std::string MakeWaveFile(const EntrySpec& e) { return MakeWaveFile(EntryData(e), e.channels, e.rate, e.bits); }

}  // namespace wavebank
