// The names of speech lines: path-like texts that are never opened as files
// but hashed and looked up in the stream index to find a line's entry of the
// speech wave bank. Rider lines are named by the rider's folder and short
// code and the line's kind and variant; pedestrian lines by the level's
// speech folder; the devil's and the boredom lines have fixed names.
//
// Rules: a name is built whole into the caller's buffer or not at all: a
// name that would not fit, a kind outside 0 to 15 and a rider outside 0 to
// 15 (for rider lines) leave the buffer as it was.
#pragma once

#include <cstddef>
#include <cstdint>

class cRandom;

// Kinds of speech line.
enum SpeechKind : int32_t {
  kSpeechBail = 0,
  kSpeechCombo = 1,
  kSpeechCrashMedium = 2,
  kSpeechCrashBig = 3,
  kSpeechCrashSmall = 4,
  kSpeechDrunk = 5,
  kSpeechHitPed = 6,
  kSpeechHitCar = 7,
  kSpeechIntro = 8,
  kSpeechBoredomA = 9,
  kSpeechBoredomB = 10,
  kSpeechBoredomC = 11,
  kSpeechDevilTaskComplete = 12,
  kSpeechDevilChampion = 13,
  kSpeechPedMale = 14,
  kSpeechPedFemale = 15,
  kSpeechKindCount = 16,
};

constexpr int32_t kSpeechRiderCount = 16;  // 15 is the devil
constexpr int32_t kNoRepeatMasks = 10;
constexpr const char* kSpeechRoot = "d:\\Sound\\";
constexpr const char* kSpeechBank = "d:\\Sound\\streams\\XboxBank";

// A rider's folder and short code (this project's own).
struct SpeechRider {
  const char* mpFolder;
  const char* mpCode;
};
extern const SpeechRider kSpeechRiders[kSpeechRiderCount];

// The kind's variant count (0 for the devil's lines) and its no-repeat mask
// (-1: variants are drawn plainly); -1 and 0 for a kind of none.
int32_t SpeechVariantCount(int32_t kind);
int32_t SpeechNoRepeatMask(int32_t kind);

// Appends the line's name to the text in buffer (capacity bytes with the
// terminator). variant is the number written (1 to 21; any other writes
// "0"); levelFolder heads the pedestrian lines. False, the buffer unchanged,
// when it is refused.
bool BuildSpeechStreamName(char* buffer, size_t capacity, int32_t kind, int32_t variant, int32_t rider,
                           const char* levelFolder);

// An index in 0..n-1 whose bit of the mask is clear, drawn by stepping the
// generator and taking its state modulo n; the bit is then set. A mask with
// all n low bits set is emptied first. n outside 1..32 gives 0 and draws
// nothing.
int32_t NoRepeatRandom(uint32_t& mask, int32_t n, cRandom& random);
