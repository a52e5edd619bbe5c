// The "BAC 2.03" decoder: the whole file is measured and checked first, then
// copied into the clip's data block, durations, events and event words.
#include "anim/AnimClip.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"

namespace {

// The last header field is the four-byte word at offset 40, so the durations start at 44.
constexpr size_t kHeaderBytes = 44;
// Kept in lower case because MagicMatches folds the file's letters to lower case before comparing.
constexpr char kMagic[] = "bac 2.03";  // and a zero byte

// Copies the bytes because a field in the file buffer need not be aligned. The value is read in
// the machine's own byte order.
uint32_t Word(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Any other width means that the file has no index table for that pool. Size, check and copy all
// ask this function, so they agree on whether a table exists.
bool IsIndexWidth(uint32_t width) { return width == 8 || width == 16 || width == 32; }

// For example, 5 becomes 8 and 8 stays 8.
uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Reads nine bytes, so the caller must have checked the size first.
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
  // Stops after 12 characters, leaving the thirteenth place for the terminator.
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
      // Every width other than 8 and 16 is read as 32 bits, so callers test IsIndexWidth first.
      default: index = Word(table + i * 4); break;
    }
    // With an empty pool even index 0 is refused.
    if (index >= count) return false;
  }
  return true;
}

// Always returns false, so that a failed check can report and leave in one statement.
bool Refuse(const char* name, const char* what) {
  DebugPrintf("Animation file '%s' %s\n", name, what);
  return false;
}

}  // namespace

// Only the four deleted arrays are owned. The pool and index pointers point into mpData and are
// just cleared. Every pointer ends null, so a second call does no harm. The mask state is left
// alone.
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

// Separate from FreeData, so decoding into a clip again does not drop its mask.
void AnimClip::FreeMask() {
  mpMaskedBones.Reset();
  mMaskedBoneCount = 0;
  mScratchMask.Free();
  mClipMask.Free();
  mFlags &= static_cast<uint8_t>(~kFlagHasMask);
}

namespace {

// The header's counts and where each part of the file starts.
struct ClipLayout {
  uint32_t bones = 0;
  int32_t frames = 0;
  uint32_t positionWidth = 0, rotationWidth = 0;
  uint32_t positions = 0, rotations = 0;
  int32_t events = 0, words = 0;
  uint64_t entries = 0;
  // Offsets are 64 bits wide so that 32-bit counts from the file cannot wrap them: 16 bytes times
  // the largest rotation count already exceeds 32 bits.
  uint64_t durationsAt = 0, wordsAt = 0, eventsAt = 0, positionsAt = 0, rotationsAt = 0;
  uint64_t positionTableAt = 0, rotationTableAt = 0, rotationTableBytes = 0;
};

// Reads the header and measures the file against the size it has.
bool ReadLayout(const uint8_t* file, size_t size, const char* name, ClipLayout* out) {
  // Comes before any field is read, since the header offsets below are fixed.
  if (file == nullptr || size < kHeaderBytes) return Refuse(name, "is shorter than its header");
  if (!MagicMatches(file)) {
    char magic[13];
    PrintableMagic(file, size, magic);
    DebugPrintf("Dodgy magic '%s' in animation file '%s'\n", magic, name);
    return false;
  }
  ClipLayout& l = *out;
  l.bones = file[12];
  // Only the low 16 bits count, taken as signed: 0x8000 and above turn negative and are refused
  // below, which leaves 1 to 32767 frames.
  l.frames = static_cast<int16_t>(Word(file + 16) & 0xFFFF);
  l.positionWidth = Word(file + 20);
  l.rotationWidth = Word(file + 24);
  l.positions = Word(file + 28);
  l.rotations = Word(file + 32);
  l.events = static_cast<int32_t>(Word(file + 36));
  l.words = static_cast<int32_t>(Word(file + 40));
  if (l.bones < 1 || l.frames < 1) return Refuse(name, "has no bones or no frames");
  if (l.events < 0 || l.words < 0) return Refuse(name, "has a negative event count");

  l.entries = uint64_t{l.bones} * static_cast<uint64_t>(l.frames);
  // Each part starts where the one before ends. With 2 bones, 3 frames, 1 word, 1 event, 4
  // positions, 6 rotations and 8-bit tables, the parts start at 44, 56, 60, 68, 116, 212 and 220,
  // and the file needs 226 bytes.
  l.durationsAt = kHeaderBytes;
  l.wordsAt = l.durationsAt + 4 * static_cast<uint64_t>(l.frames);
  l.eventsAt = l.wordsAt + 4 * static_cast<uint64_t>(l.words);
  l.positionsAt = l.eventsAt + 8 * static_cast<uint64_t>(l.events);
  l.rotationsAt = l.positionsAt + 12 * uint64_t{l.positions};
  l.positionTableAt = l.rotationsAt + 16 * uint64_t{l.rotations};
  // The file pads this table by entries, not bytes: 6 entries of 16 bits occupy 8 entries, or 16
  // bytes. The rotation table comes last and is not padded.
  const uint64_t positionTableBytes = IsIndexWidth(l.positionWidth) ? RoundUp4(l.entries) * l.positionWidth / 8 : 0;
  l.rotationTableAt = l.positionTableAt + positionTableBytes;
  l.rotationTableBytes = IsIndexWidth(l.rotationWidth) ? l.entries * l.rotationWidth / 8 : 0;
  // The parts follow one another, so testing the end of the last one covers them all. Extra bytes
  // at the end are accepted.
  if (l.rotationTableAt + l.rotationTableBytes > size) return Refuse(name, "is shorter than its counts");
  return true;
}

// Checks every value before anything is kept; the clip's length on success.
bool CheckValues(const uint8_t* file, const ClipLayout& l, const char* name, float* lengthOut) {
  if (!AllFinite(file + l.durationsAt, static_cast<uint64_t>(l.frames)))
    return Refuse(name, "has a duration that is not a number");
  float length = 0.0f;
  for (int32_t f = 0; f < l.frames; ++f) {
    float d;
    std::memcpy(&d, file + l.durationsAt + 4 * static_cast<uint64_t>(f), 4);
    if (d < 0.0f) return Refuse(name, "has a negative frame duration");
    length += d;
  }
  // Finite durations can still add up to infinity, so the sum needs its own test.
  if (!std::isfinite(length)) return Refuse(name, "is longer than a float can time");
  for (int32_t e = 0; e < l.events; ++e) {
    const uint8_t* record = file + l.eventsAt + 8 * static_cast<uint64_t>(e);
    float time;
    int16_t wordIndex;
    std::memcpy(&time, record, 4);
    // An event record is 8 bytes: the time, a 16-bit value at offset 4 and a 16-bit word index at
    // offset 6. The index is signed, so it is tested at both ends, and a file with events needs at
    // least one word.
    std::memcpy(&wordIndex, record + 6, 2);
    if (!std::isfinite(time)) return Refuse(name, "has an event time that is not a number");
    if (wordIndex < 0 || wordIndex >= l.words) return Refuse(name, "has an event outside its event words");
  }
  if (!AllFinite(file + l.positionsAt, 3 * uint64_t{l.positions}) ||
      !AllFinite(file + l.rotationsAt, 4 * uint64_t{l.rotations}))
    return Refuse(name, "has a pool value that is not a number");
  const bool positionsOk = IsIndexWidth(l.positionWidth)
                               ? IndexesBelow(file + l.positionTableAt, l.positionWidth, l.entries, l.positions)
                               : l.positions > 0;
  const bool rotationsOk = IsIndexWidth(l.rotationWidth)
                               ? IndexesBelow(file + l.rotationTableAt, l.rotationWidth, l.entries, l.rotations)
                               : l.rotations > 0;
  if (!positionsOk || !rotationsOk) return Refuse(name, "has an index beyond its pool");
  *lengthOut = length;
  return true;
}

}  // namespace

bool DecodeClip(AnimClip& clip, const void* data, size_t size, const char* name) {
  if (name == nullptr) name = "";
  // The old contents go first, so a refused file leaves the clip empty. This also clears
  // kFlagLoaded, which is not set again here even on success.
  clip.FreeData();
  const uint8_t* file = static_cast<const uint8_t*>(data);
  ClipLayout layout;
  float length = 0.0f;
  if (!ReadLayout(file, size, name, &layout) || !CheckValues(file, layout, name, &length)) return false;
  const ClipLayout& l = layout;

  // Allocate: the data block holds both pools and both tables, each table
  // rounded up to whole words so that every table is aligned for its width.
  const uint64_t rotationPoolBytes = 16 * uint64_t{l.rotations};
  const uint64_t positionPoolBytes = 12 * uint64_t{l.positions};
  const uint64_t blockBytes = rotationPoolBytes + positionPoolBytes + RoundUp4(l.rotationTableBytes) +
                              RoundUp4(IsIndexWidth(l.positionWidth) ? l.entries * l.positionWidth / 8 : 0);
  // Keeps the size within the 32-bit mDataBytes, so the cast below loses nothing.
  if (blockBytes > 0xFFFFFFF0u) return Refuse(name, "is too large");
  clip.mpData = new (std::nothrow) uint8_t[blockBytes > 0 ? blockBytes : 1];
  clip.mpDurations = new (std::nothrow) float[static_cast<size_t>(l.frames)];
  clip.mpEvents = new (std::nothrow) ClipEvent[static_cast<size_t>(l.events > 0 ? l.events : 1)];
  clip.mpEventWords = new (std::nothrow) uint32_t[static_cast<size_t>(l.words > 0 ? l.words : 1)];
  if (clip.mpData == nullptr || clip.mpDurations == nullptr || clip.mpEvents == nullptr ||
      clip.mpEventWords == nullptr) {
    // Some of the allocations may have succeeded; FreeData releases those and passes over the null
    // ones.
    clip.FreeData();
    return Refuse(name, "needs more memory than is free");
  }

  clip.mDataBytes = static_cast<uint32_t>(blockBytes);
  clip.mBoneCount = static_cast<uint8_t>(l.bones);
  clip.mFrameCount = static_cast<int16_t>(l.frames);
  clip.mPositionIndexWidth = static_cast<uint8_t>(l.positionWidth);
  clip.mRotationIndexWidth = static_cast<uint8_t>(l.rotationWidth);
  clip.mPositionCount = l.positions;
  clip.mRotationCount = l.rotations;
  clip.mEventCount = l.events;
  clip.mEventWordCount = l.words;

  std::memcpy(clip.mpDurations, file + l.durationsAt, 4 * static_cast<size_t>(l.frames));
  clip.mLength = length;
  if (l.words > 0) std::memcpy(clip.mpEventWords, file + l.wordsAt, 4 * static_cast<size_t>(l.words));
  for (int32_t e = 0; e < l.events; ++e) {
    const uint8_t* record = file + l.eventsAt + 8 * static_cast<uint64_t>(e);
    int16_t value, wordIndex;
    std::memcpy(&clip.mpEvents[e].mTime, record, 4);
    std::memcpy(&value, record + 4, 2);
    std::memcpy(&wordIndex, record + 6, 2);
    clip.mpEvents[e].mValue = value;
    // Events point into the clip's own copy of the words, so the file buffer is not needed
    // afterwards and mpEventWords must live as long as the events.
    clip.mpEvents[e].mpWords = clip.mpEventWords + wordIndex;
  }

  uint8_t* block = clip.mpData;
  clip.mpRotations = reinterpret_cast<cQuat*>(block);
  clip.mpPositions = reinterpret_cast<cVector3*>(block + rotationPoolBytes);
  // The block's order differs from the file's: rotations, positions, rotation table, position
  // table. For the 226-byte example in ReadLayout they start at 0, 96, 144 and 152, and the block
  // takes 160 bytes.
  uint8_t* rotationTable = block + rotationPoolBytes + positionPoolBytes;
  uint8_t* positionTable = rotationTable + RoundUp4(l.rotationTableBytes);
  if (rotationPoolBytes > 0) std::memcpy(clip.mpRotations, file + l.rotationsAt, rotationPoolBytes);
  if (positionPoolBytes > 0) std::memcpy(clip.mpPositions, file + l.positionsAt, positionPoolBytes);
  if (IsIndexWidth(l.rotationWidth)) {
    std::memcpy(rotationTable, file + l.rotationTableAt, l.rotationTableBytes);
    // Without a table the index pointer stays null, as FreeData left it.
    clip.mpRotationIndices = rotationTable;
  }
  if (IsIndexWidth(l.positionWidth)) {
    // Copies the entries alone, without the file's padding, because the block reserves only their
    // bytes rounded up to a whole word.
    std::memcpy(positionTable, file + l.positionTableAt, l.entries * l.positionWidth / 8);
    clip.mpPositionIndices = positionTable;
  }
  return true;
}
