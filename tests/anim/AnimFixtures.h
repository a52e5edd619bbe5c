// Small files in the animation formats, made in the tests: a "BAC 2.03"
// writer, clips whose values functions of frame and bone give (the ramp
// clip's name their frame and bone), and a skeleton with a mirror pair.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "anim/AnimClipLibrary.h"
#include "anim/Skeleton.h"

namespace anim_fixtures {

struct BacEvent {
  float time;
  int16_t value;
  int16_t word;
};

// Lays out a clip file field by field; the counts written are those of the
// vectors unless a test overrides them.
struct BacWriter {
  uint32_t bones = 1;
  uint32_t frames = 1;
  uint32_t positionWidth = 8;
  uint32_t rotationWidth = 8;
  std::vector<float> durations{0.0f};
  std::vector<uint32_t> words;
  std::vector<BacEvent> events;
  std::vector<cVector3> positions{{0, 0, 0}};
  std::vector<cQuat> rotations{{0, 0, 0, 1}};
  std::vector<uint32_t> positionIndices{0};  // frame-major
  std::vector<uint32_t> rotationIndices{0};
  std::string magic = std::string("BAC 2.03\0\0\0\0", 12);
  // Overrides of the header counts (negative: use the vector's size).
  int64_t positionCount = -1, rotationCount = -1, eventCount = -1, wordCount = -1;

  std::string Bytes() const {
    std::string out = magic;
    Word(out, bones);
    Word(out, frames);
    Word(out, positionWidth);
    Word(out, rotationWidth);
    Word(out, static_cast<uint32_t>(positionCount >= 0 ? positionCount : int64_t(positions.size())));
    Word(out, static_cast<uint32_t>(rotationCount >= 0 ? rotationCount : int64_t(rotations.size())));
    Word(out, static_cast<uint32_t>(eventCount >= 0 ? eventCount : int64_t(events.size())));
    Word(out, static_cast<uint32_t>(wordCount >= 0 ? wordCount : int64_t(words.size())));
    for (float d : durations) Float(out, d);
    for (uint32_t w : words) Word(out, w);
    for (const BacEvent& e : events) {
      Float(out, e.time);
      Half(out, static_cast<uint16_t>(e.value));
      Half(out, static_cast<uint16_t>(e.word));
    }
    for (const cVector3& p : positions) {
      Float(out, p.x);
      Float(out, p.y);
      Float(out, p.z);
    }
    for (const cQuat& q : rotations) {
      Float(out, q.x);
      Float(out, q.y);
      Float(out, q.z);
      Float(out, q.s);
    }
    Table(out, positionIndices, positionWidth, true);
    Table(out, rotationIndices, rotationWidth, false);
    return out;
  }

  static void Word(std::string& out, uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
  }
  static void Half(std::string& out, uint16_t h) {
    out.push_back(static_cast<char>(h & 0xFF));
    out.push_back(static_cast<char>(h >> 8));
  }
  static void Float(std::string& out, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    Word(out, w);
  }
  // Entries of the width; the position table is padded to a multiple of 4
  // entries.
  static void Table(std::string& out, const std::vector<uint32_t>& entries, uint32_t width, bool pad) {
    if (width != 8 && width != 16 && width != 32) return;
    size_t n = entries.size();
    const size_t padded = pad ? (n + 3) / 4 * 4 : n;
    for (size_t i = 0; i < padded; ++i) {
      const uint32_t v = i < n ? entries[i] : 0;
      if (width == 8) out.push_back(static_cast<char>(v));
      if (width == 16) Half(out, static_cast<uint16_t>(v));
      if (width == 32) Word(out, v);
    }
  }
};

// The values of the ramp clip: every frame and bone has its own.
inline cVector3 RampPosition(int frame, int bone) {
  return {10.0f * static_cast<float>(frame) + static_cast<float>(bone), static_cast<float>(frame), 1.0f};
}
inline cQuat RampRotation(int frame, int bone) {
  const float half = 0.5f * (0.3f * static_cast<float>(frame) + 0.05f * static_cast<float>(bone));
  const float s = std::sin(half) * 0.70710678f;
  return {s, s, 0.0f, std::cos(half)};
}

// A clip of the bones and frame durations whose pools hold one value per
// frame and bone, as position(frame, bone) and rotation(frame, bone) give
// them.
template <typename PositionOf, typename RotationOf>
BacWriter FunctionClip(uint32_t bones, const std::vector<float>& durations, const PositionOf& position,
                       const RotationOf& rotation) {
  BacWriter w;
  w.bones = bones;
  w.frames = static_cast<uint32_t>(durations.size());
  w.durations = durations;
  w.positions.clear();
  w.rotations.clear();
  w.positionIndices.clear();
  w.rotationIndices.clear();
  for (uint32_t f = 0; f < w.frames; ++f)
    for (uint32_t b = 0; b < bones; ++b) {
      w.positions.push_back(position(int(f), int(b)));
      w.rotations.push_back(rotation(int(f), int(b)));
      w.positionIndices.push_back(f * bones + b);
      w.rotationIndices.push_back(f * bones + b);
    }
  const uint32_t width = w.positions.size() < 256 ? 8 : 16;
  w.positionWidth = width;
  w.rotationWidth = width;
  return w;
}

// The ramp clip: every value names its frame and bone.
inline BacWriter RampClip(uint32_t bones, const std::vector<float>& durations) {
  return FunctionClip(bones, durations, RampPosition, RampRotation);
}

// A skeleton of n bones in a chain, with the given mirror pairs.
inline bool MakeSkeleton(Skeleton& s, int32_t bones, std::vector<std::pair<int, int>> mirrors = {}) {
  if (!s.Init(bones, 0)) return false;
  for (int32_t i = 1; i < bones; ++i) s.mpParents[i] = i - 1;
  for (auto [a, b] : mirrors) {
    s.mpMirror[a] = static_cast<uint32_t>(b);
    s.mpMirror[b] = static_cast<uint32_t>(a);
  }
  return true;
}

inline bool Near(const cVector3& a, const cVector3& b, float eps = 1e-5f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}
inline bool Near(const cQuat& a, const cQuat& b, float eps = 1e-5f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps &&
         std::fabs(a.s - b.s) < eps;
}

}  // namespace anim_fixtures
