// The "BAC 2.03" decoder: the whole file is measured and checked first, then
// copied into the clip's data block, durations, events and event words.
#include "anim/AnimClip.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr char kMagic[] = "bac 2.03";  // and a zero byte

uint32_t Word(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

bool IsIndexWidth(uint32_t width) { return width == 8 || width == 16 || width == 32; }

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

bool MagicMatches(const uint8_t* p) {
  for (int i = 0; i < 8; ++i) {
    char c = static_cast<char>(p[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kMagic[i]) return false;
  }
  return p[8] == 0;
}

// The magic as printable text for the message.
void PrintableMagic(const uint8_t* p, size_t size, char (&out)[13]) {
  size_t i = 0;
  for (; i < 12 && i < size && p[i] != 0; ++i) out[i] = p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : '?';
  out[i] = '\0';
}

// count floats from the bytes (which need not be aligned) are all finite.
bool AllFinite(const uint8_t* bytes, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    float value;
    std::memcpy(&value, bytes + 4 * i, 4);
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Every entry of an index table below the pool count.
bool IndexesBelow(const uint8_t* table, uint32_t width, uint64_t entries, uint64_t count) {
  for (uint64_t i = 0; i < entries; ++i) {
    uint32_t index;
    switch (width) {
      case 8: index = table[i]; break;
      case 16: {
        uint16_t v;
        std::memcpy(&v, table + i * 2, 2);
        index = v;
        break;
      }
      default: index = Word(table + i * 4); break;
    }
    if (index >= count) return false;
  }
  return true;
}

bool Refuse(const char* name, const char* what) {
  DebugPrintf("Animation file '%s' %s\n", name, what);
  return false;
}

}  // namespace

void AnimClip::FreeData() {
  delete[] mpData;
  delete[] mpDurations;
  delete[] mpEvents;
  delete[] mpEventWords;
  mpData = nullptr;
  mDataBytes = 0;
  mpRotations = nullptr;
  mpPositions = nullptr;
  mpRotationIndices = nullptr;
  mpPositionIndices = nullptr;
  mpDurations = nullptr;
  mLength = 0.0f;
  mFlags &= static_cast<uint8_t>(~kFlagLoaded);
  mBoneCount = 0;
  mFrameCount = 0;
  mPositionCount = 0;
  mRotationCount = 0;
  mPositionIndexWidth = 0;
  mRotationIndexWidth = 0;
  mEventCount = 0;
  mpEvents = nullptr;
  mEventWordCount = 0;
  mpEventWords = nullptr;
}

void AnimClip::FreeMask() {
  mpMaskedBones.Reset();
  mMaskedBoneCount = 0;
  mScratchMask.Free();
  mClipMask.Free();
  mFlags &= static_cast<uint8_t>(~kFlagHasMask);
}

bool DecodeClip(AnimClip& clip, const void* data, size_t size, const char* name) {
  if (name == nullptr) name = "";
  clip.FreeData();
  const uint8_t* file = static_cast<const uint8_t*>(data);
  if (file == nullptr || size < kHeaderBytes) return Refuse(name, "is shorter than its header");
  if (!MagicMatches(file)) {
    char magic[13];
    PrintableMagic(file, size, magic);
    DebugPrintf("Dodgy magic '%s' in animation file '%s'\n", magic, name);
    return false;
  }
  const uint32_t bones = file[12];
  const int32_t frames = static_cast<int16_t>(Word(file + 16) & 0xFFFF);
  const uint32_t positionWidth = Word(file + 20);
  const uint32_t rotationWidth = Word(file + 24);
  const uint32_t positions = Word(file + 28);
  const uint32_t rotations = Word(file + 32);
  const int32_t events = static_cast<int32_t>(Word(file + 36));
  const int32_t words = static_cast<int32_t>(Word(file + 40));
  if (bones < 1 || frames < 1) return Refuse(name, "has no bones or no frames");
  if (events < 0 || words < 0) return Refuse(name, "has a negative event count");

  // Measure the file.
  const uint64_t entries = uint64_t{bones} * static_cast<uint64_t>(frames);
  const uint64_t durationsAt = kHeaderBytes;
  const uint64_t wordsAt = durationsAt + 4 * static_cast<uint64_t>(frames);
  const uint64_t eventsAt = wordsAt + 4 * static_cast<uint64_t>(words);
  const uint64_t positionsAt = eventsAt + 8 * static_cast<uint64_t>(events);
  const uint64_t rotationsAt = positionsAt + 12 * uint64_t{positions};
  const uint64_t positionTableAt = rotationsAt + 16 * uint64_t{rotations};
  const uint64_t positionTableBytes = IsIndexWidth(positionWidth) ? RoundUp4(entries) * positionWidth / 8 : 0;
  const uint64_t rotationTableAt = positionTableAt + positionTableBytes;
  const uint64_t rotationTableBytes = IsIndexWidth(rotationWidth) ? entries * rotationWidth / 8 : 0;
  if (rotationTableAt + rotationTableBytes > size) return Refuse(name, "is shorter than its counts");

  // Check every value before anything is kept.
  if (!AllFinite(file + durationsAt, static_cast<uint64_t>(frames)))
    return Refuse(name, "has a duration that is not a number");
  float length = 0.0f;
  for (int32_t f = 0; f < frames; ++f) {
    float d;
    std::memcpy(&d, file + durationsAt + 4 * static_cast<uint64_t>(f), 4);
    if (d < 0.0f) return Refuse(name, "has a negative frame duration");
    length += d;
  }
  if (!std::isfinite(length)) return Refuse(name, "is longer than a float can time");
  for (int32_t e = 0; e < events; ++e) {
    const uint8_t* record = file + eventsAt + 8 * static_cast<uint64_t>(e);
    float time;
    int16_t wordIndex;
    std::memcpy(&time, record, 4);
    std::memcpy(&wordIndex, record + 6, 2);
    if (!std::isfinite(time)) return Refuse(name, "has an event time that is not a number");
    if (wordIndex < 0 || wordIndex >= words) return Refuse(name, "has an event outside its event words");
  }
  if (!AllFinite(file + positionsAt, 3 * uint64_t{positions}) ||
      !AllFinite(file + rotationsAt, 4 * uint64_t{rotations}))
    return Refuse(name, "has a pool value that is not a number");
  const bool positionsOk = IsIndexWidth(positionWidth)
                               ? IndexesBelow(file + positionTableAt, positionWidth, entries, positions)
                               : positions > 0;
  const bool rotationsOk = IsIndexWidth(rotationWidth)
                               ? IndexesBelow(file + rotationTableAt, rotationWidth, entries, rotations)
                               : rotations > 0;
  if (!positionsOk || !rotationsOk) return Refuse(name, "has an index beyond its pool");

  // Allocate: the data block holds both pools and both tables, each table
  // rounded up to whole words so that every table is aligned for its width.
  const uint64_t rotationPoolBytes = 16 * uint64_t{rotations};
  const uint64_t positionPoolBytes = 12 * uint64_t{positions};
  const uint64_t blockBytes = rotationPoolBytes + positionPoolBytes + RoundUp4(rotationTableBytes) +
                              RoundUp4(IsIndexWidth(positionWidth) ? entries * positionWidth / 8 : 0);
  if (blockBytes > 0xFFFFFFF0u) return Refuse(name, "is too large");
  clip.mpData = new (std::nothrow) uint8_t[blockBytes > 0 ? blockBytes : 1];
  clip.mpDurations = new (std::nothrow) float[static_cast<size_t>(frames)];
  clip.mpEvents = new (std::nothrow) ClipEvent[static_cast<size_t>(events > 0 ? events : 1)];
  clip.mpEventWords = new (std::nothrow) uint32_t[static_cast<size_t>(words > 0 ? words : 1)];
  if (clip.mpData == nullptr || clip.mpDurations == nullptr || clip.mpEvents == nullptr ||
      clip.mpEventWords == nullptr) {
    clip.FreeData();
    return Refuse(name, "needs more memory than is free");
  }

  clip.mDataBytes = static_cast<uint32_t>(blockBytes);
  clip.mBoneCount = static_cast<uint8_t>(bones);
  clip.mFrameCount = static_cast<int16_t>(frames);
  clip.mPositionIndexWidth = static_cast<uint8_t>(positionWidth);
  clip.mRotationIndexWidth = static_cast<uint8_t>(rotationWidth);
  clip.mPositionCount = positions;
  clip.mRotationCount = rotations;
  clip.mEventCount = events;
  clip.mEventWordCount = words;

  std::memcpy(clip.mpDurations, file + durationsAt, 4 * static_cast<size_t>(frames));
  clip.mLength = length;
  if (words > 0) std::memcpy(clip.mpEventWords, file + wordsAt, 4 * static_cast<size_t>(words));
  for (int32_t e = 0; e < events; ++e) {
    const uint8_t* record = file + eventsAt + 8 * static_cast<uint64_t>(e);
    int16_t value, wordIndex;
    std::memcpy(&clip.mpEvents[e].mTime, record, 4);
    std::memcpy(&value, record + 4, 2);
    std::memcpy(&wordIndex, record + 6, 2);
    clip.mpEvents[e].mValue = value;
    clip.mpEvents[e].mpWords = clip.mpEventWords + wordIndex;
  }

  uint8_t* block = clip.mpData;
  clip.mpRotations = reinterpret_cast<cQuat*>(block);
  clip.mpPositions = reinterpret_cast<cVector3*>(block + rotationPoolBytes);
  uint8_t* rotationTable = block + rotationPoolBytes + positionPoolBytes;
  uint8_t* positionTable = rotationTable + RoundUp4(rotationTableBytes);
  if (rotationPoolBytes > 0) std::memcpy(clip.mpRotations, file + rotationsAt, rotationPoolBytes);
  if (positionPoolBytes > 0) std::memcpy(clip.mpPositions, file + positionsAt, positionPoolBytes);
  if (IsIndexWidth(rotationWidth)) {
    std::memcpy(rotationTable, file + rotationTableAt, rotationTableBytes);
    clip.mpRotationIndices = rotationTable;
  }
  if (IsIndexWidth(positionWidth)) {
    std::memcpy(positionTable, file + positionTableAt, entries * positionWidth / 8);
    clip.mpPositionIndices = positionTable;
  }
  return true;
}
