// Writer of movies in the project's own container, for the decoder and movie
// player tests and the decode benchmark: frames given as raw YUY2 bytes are
// run-length coded here, byte by byte, independent of the decoder under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace moviefile {

using Bytes = std::vector<uint8_t>;

struct Frame {
  Bytes yuy2;  // width / 2 x height macropixels (Y0 U Y1 V)
  uint32_t timeMs = 0;
  std::vector<int16_t> audio;  // interleaved sample frames
};

struct Movie {
  uint16_t width = 16, height = 8;
  uint32_t framesPerSecond = 10;
  uint16_t audioStreams = 0, channels = 1;
  uint32_t sampleRate = 8000;
  std::vector<Frame> frames;
};

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A frame of one colour.
inline Bytes SolidFrame(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v) {
  Bytes b;
  for (uint32_t i = 0; i < width / 2 * height; ++i) b.insert(b.end(), {y, u, y, v});
  return b;
}

// Runs of two or more equal macropixels become runs, the rest literals.
inline Bytes Encode(const Bytes& yuy2) {
  Bytes out;
  const size_t count = yuy2.size() / 4;
  auto same = [&](size_t a, size_t b) { return std::memcmp(&yuy2[a * 4], &yuy2[b * 4], 4) == 0; };
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), yuy2.begin() + long(i * 4), yuy2.begin() + long(i * 4 + 4));
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < count && literal < 128 && !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
      ++literal;
    out.push_back(uint8_t(literal - 1));
    out.insert(out.end(), yuy2.begin() + long(i * 4), yuy2.begin() + long((i + literal) * 4));
    i += literal;
  }
  return out;
}

// The whole file; packet i holds frame i.
inline Bytes Build(const Movie& m) {
  std::vector<Bytes> packets;
  for (size_t i = 0; i < m.frames.size(); ++i) {
    Bytes p;
    if (i == 0) {
      p.resize(12, 0);
      p.insert(p.end(), {'Z', 'M', 'V', '1'});
      Put16(p, m.width);
      Put16(p, m.height);
      Put32(p, m.framesPerSecond);
      Put16(p, m.audioStreams);
      Put16(p, m.channels);
      Put32(p, m.sampleRate);
      Put32(p, 0);
    }
    const Bytes code = Encode(m.frames[i].yuy2);
    const size_t record = p.size();
    p.resize(record + 24, 0);
    Set32(p, record + 12, m.frames[i].timeMs);
    Set32(p, record + 16, uint32_t(code.size()));
    Set32(p, record + 20, uint32_t(m.frames[i].audio.size() * 2));
    p.insert(p.end(), code.begin(), code.end());
    for (int16_t s : m.frames[i].audio) Put16(p, uint16_t(s));
    packets.push_back(p);
  }
  // Each record names the next packet; packet 0's header names packet 0.
  uint32_t largest = 0;
  size_t offset = 0;
  std::vector<size_t> offsets;
  for (const Bytes& p : packets) {
    offsets.push_back(offset);
    offset += p.size();
    largest = p.size() > largest ? uint32_t(p.size()) : largest;
  }
  for (size_t i = 0; i < packets.size(); ++i) {
    const size_t record = i == 0 ? 36 : 0;
    const bool last = i + 1 == packets.size();
    Set32(packets[i], record, last ? 0 : uint32_t(offsets[i + 1]));
    Set32(packets[i], record + 8, last ? 0 : uint32_t(packets[i + 1].size()));
  }
  if (!packets.empty()) {
    Set32(packets[0], 0, uint32_t(packets[0].size()));
    Set32(packets[0], 4, uint32_t(packets[0].size()));
    Set32(packets[0], 8, largest);
  }
  Bytes file;
  for (const Bytes& p : packets) file.insert(file.end(), p.begin(), p.end());
  return file;
}

// Frames of solid colours cycling through a few Y values, one every
// 1000 / framesPerSecond milliseconds from 0.
inline Movie SolidMovie(uint16_t width, uint16_t height, uint32_t frames, uint32_t framesPerSecond = 10) {
  Movie m;
  m.width = width;
  m.height = height;
  m.framesPerSecond = framesPerSecond;
  for (uint32_t i = 0; i < frames; ++i)
    m.frames.push_back({SolidFrame(width, height, uint8_t(40 + 20 * i), uint8_t(128 - 8 * i), uint8_t(100 + 4 * i)),
                        i * 1000 / framesPerSecond,
                        {}});
  return m;
}

}  // namespace moviefile
