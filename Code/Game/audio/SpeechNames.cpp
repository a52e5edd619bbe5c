// Speech line names (see SpeechNames.h).
#include "audio/SpeechNames.h"

#include <cstdio>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"

const SpeechRider kSpeechRiders[kSpeechRiderCount] = {
    {"Axle", "Axl"},   {"Brakk", "Brk"},  {"Cinder", "Cnd"}, {"Dusty", "Dst"}, {"Ember", "Emb"}, {"Fitch", "Fit"},
    {"Gravel", "Grv"}, {"Hollis", "Hol"}, {"Ivo", "Ivo"},    {"Jinx", "Jnx"},  {"Kessa", "Kes"}, {"Lumen", "Lum"},
    {"Moss", "Mos"},   {"Nox", "Nox"},    {"Orrin", "Orr"},  {"Devil", "Dvl"},
};

namespace {

// What each kind adds after the root: the rider lines' folder and file
// ending, or a fixed text; the variant count and the no-repeat mask.
struct Kind {
  const char* mpFolder;  // rider lines: "\<folder>\"; others: the text after the root
  const char* mpEnding;  // rider lines: after the rider's code; null for the others
  // 0 means the name carries no number.
  int32_t mVariants;
  int32_t mMask;
};
// Indexed by SpeechKind, so the rows must stay in the enum's order. Masks 0 to 9 each belong to
// one kind, so the draws of one kind do not mark another's variants; a further mask needs
// kNoRepeatMasks raised.
const Kind kKinds[kSpeechKindCount] = {
    {"\\Bail\\", "Bail", 9, 0},
    {"\\Combo\\", "Comb", 6, 1},
    {"\\CrashM\\", "_MCr", 9, 2},
    {"\\CrashB\\", "_BCr", 9, 3},
    {"\\CrashS\\", "_SCr", 6, 4},
    {"\\drunk\\", "_dnk", 8, 5},
    {"\\hit_ped\\", "HitP", 5, 6},
    {"\\hit_car\\", "HitC", 5, 7},
    {"\\Intro\\", "_Int", 2, -1},
    {"streams\\Rider\\Boring\\boringa", nullptr, 3, -1},
    {"streams\\Rider\\Boring\\boringb", nullptr, 3, -1},
    {"streams\\Rider\\Boring\\boringc", nullptr, 3, -1},
    {"streams\\Devil\\tskcmplt", nullptr, 0, -1},
    {"streams\\Devil\\chchamp", nullptr, 0, -1},
    {"PedsM\\pedsM", nullptr, 13, 8},
    {"PedsF\\pedsF", nullptr, 13, 9},
};

bool IsKind(int32_t kind) { return kind >= 0 && kind < kSpeechKindCount; }

}  // namespace

int32_t SpeechVariantCount(int32_t kind) { return IsKind(kind) ? kKinds[kind].mVariants : 0; }
int32_t SpeechNoRepeatMask(int32_t kind) { return IsKind(kind) ? kKinds[kind].mMask : -1; }

bool BuildSpeechStreamName(char* buffer, size_t capacity, int32_t kind, int32_t variant, int32_t rider,
                           const char* levelFolder) {
  if (buffer == nullptr || capacity == 0 || !IsKind(kind)) return false;
  const Kind& k = kKinds[kind];
  char number[16] = "0";
  if (variant >= 1 && variant <= 21) std::snprintf(number, sizeof number, "%d", int(variant));
  char name[512];
  int length = 0;
  // A non-null ending marks a rider line. Rider 0, kind 0 and variant 3 give
  // d:\Sound\streams\Rider\chrctrs\Axle\Bail\AxlBail3.
  if (k.mpEnding != nullptr) {
    if (rider < 0 || rider >= kSpeechRiderCount) {
      DebugPrintf("MakeSpeechStreamName: rider %d is none of the 16\n", int(rider));
      return false;
    }
    const SpeechRider& r = kSpeechRiders[rider];
    length = std::snprintf(name, sizeof name, "%sstreams\\Rider\\chrctrs\\%s%s%s%s%s", kSpeechRoot, r.mpFolder,
                           k.mpFolder, r.mpCode, k.mpEnding, number);
  } else if (kind == kSpeechPedMale || kind == kSpeechPedFemale) {
    // Variants below 10 get a leading zero.
    const char* zero = variant < 10 ? "0" : "";
    // Variant 7 of the male kind ends in pedsM07 and variant 12 in pedsM12. The zero depends on
    // variant, not on the number written, so 22 ends in pedsM0.
    length = std::snprintf(name, sizeof name, "%s%s%s%s", levelFolder != nullptr ? levelFolder : kSpeechRoot,
                           k.mpFolder, zero, number);
  } else if (k.mVariants > 0) {
    length = std::snprintf(name, sizeof name, "%s%s%s", kSpeechRoot, k.mpFolder, number);
  } else {
    length = std::snprintf(name, sizeof name, "%s%s", kSpeechRoot, k.mpFolder);
  }
  // The buffer must already hold terminated text, even if empty. The >= below keeps a byte for the
  // terminator: with 256 bytes and nothing held, 255 characters fit and 256 are refused.
  const size_t held = std::strlen(buffer);
  if (length < 0 || size_t(length) >= sizeof name || held + size_t(length) >= capacity) {
    DebugPrintf("MakeSpeechStreamName: the name of kind %d does not fit its buffer; no line\n", int(kind));
    return false;
  }
  std::memcpy(buffer + held, name, size_t(length) + 1);
  return true;
}

int32_t NoRepeatRandom(uint32_t& mask, int32_t n, cRandom& random) {
  if (n < 1 || n > 32) return 0;
  // Shifting a 32-bit value by 32 is undefined, so n of 32 has its own case; n of 5 gives 31, the
  // low five bits.
  const uint32_t all = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  // Without the reset a full mask would leave the loop below no index to accept. The new round
  // forgets the old one, so its first draw can repeat the last index.
  if ((mask & all) == all) mask = 0;
  for (;;) {
    // A taken index is drawn again, so the fuller the mask, the more generator steps a call may
    // use.
    const int32_t index = int32_t(random.NextSeed() % uint32_t(n));
    if ((mask & (1u << index)) == 0) {
      mask |= 1u << index;
      return index;
    }
  }
}
