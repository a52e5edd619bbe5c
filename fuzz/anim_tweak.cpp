// Fuzzes the animation tweak reader: the input is a whole
// "Settings\AnimTweak.xml". Every value read must be finite, and the blocks
// must read only the values of their vehicle family.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "anim/AnimTweak.h"
#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"

namespace {

// Aborting is how a bad value reaches the fuzzer as a finding; std::isfinite turns down NaN as
// well as both infinities.
void CheckFinite(float value) {
  if (!std::isfinite(value)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  // Declared before the stream that reads from it, so the copy is destroyed after it.
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  // The tweaks are shared state that outlives one input, so without this a value from an earlier
  // input could fail the zero checks below.
  AnimTweak::Reset();
  AnimTweak::ReadFromStream(&stream);
  const AnimTweakValues& v = GetAnimTweak();
  CheckFinite(v.mBailSpeed);
  CheckFinite(v.mBailSpeedLoop);
  CheckFinite(v.mAverageSpeed);
  for (int32_t b = 0; b < kAnimTweakBlocks; ++b) {
    const AnimTweakBlock& k = v.mBlocks[b];
    for (float f : {k.mIdleIntoSpeed,
                    k.mIdleOutSpeed,
                    k.mIdleOutDelay,
                    k.mIdleLoopSpeed,
                    k.mReverseIntoSpeed,
                    k.mReverseOutSpeed,
                    k.mReverseLoopSpeed,
                    k.mSlopeMinAngle,
                    k.mSlopeMaxAngle,
                    k.mSlopePowerSlideAngle,
                    k.mAverageSpeedJump,
                    k.mAverageSpeedImpact,
                    k.mAverageSpeedSlope,
                    k.mAverageSpeedBoostIn,
                    k.mAverageSpeedBoostOut,
                    k.mAverageSpeedWheelie,
                    k.mAverageSpeedStoppie,
                    k.mAveragePeriodJump,
                    k.mAveragePeriodLean,
                    k.mAveragePeriodSlope,
                    k.mAveragePeriodPreload,
                    k.mUpRightRange1,
                    k.mUpRightRange2,
                    k.mUpRightSpeedLow,
                    k.mUpRightSpeedMid,
                    k.mUpRightSpeedHigh,
                    k.mWaitTimer,
                    k.mDelayTimer})
      CheckFinite(f);
    // The index doubles as the vehicle kind, so the loop position alone decides which rules a
    // block must meet.
    const bool bike = b == kTweakMoto || b == kTweakDirt;
    // Exact comparison with zero fits here: a loop frame of 5 in any block but the two bikes
    // aborts, however valid the number.
    if (!bike && (k.mIdleLoopFrame1 != 0 || k.mIdleIntoFrame2 != 0 || k.mReverseLoopSpeed != 0.0f)) abort();
    // Narrower than the bike rule: kTweakDirt passes the line above but must still have a zero
    // angle here.
    if (b != kTweakMoto && k.mSlopePowerSlideAngle != 0.0f) abort();
    // With mUpRight at 0 the high speed must be 0 too; otherwise any finite speed passes.
    if (k.mUpRight == 0 && k.mUpRightSpeedHigh != 0.0f) abort();
  }
  return 0;
}
