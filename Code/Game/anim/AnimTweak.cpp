// Reading "Settings\AnimTweak.xml" into the animation tweak values.
#include "anim/AnimTweak.h"

#include <cstdint>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Fills one global set of animation tweak values from an XML file. Opening by name leads to the
// stream reader, which takes the "Default" values first and then hands each block element that is
// present to its block's own reader. Values are written straight into the global as they are read,
// so a file with gaps leaves a mix of new and earlier values.
AnimTweakValues gAnimTweak;

bool Float(cSerialiser& s, const char* name, float& value) {
  return s.Serialise(name, &value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

// The limits span the whole int32_t range, so frame numbers and layer counts arrive unchecked,
// negatives included.
bool Int(cSerialiser& s, const char* name, int32_t& value) { return s.Serialise(name, &value, INT32_MIN, INT32_MAX); }

}  // namespace

AnimTweakValues& GetAnimTweak() { return gAnimTweak; }

// Collects the results with &= rather than &&, so one missing value turns the result false but the
// ones after it are still read. A missing sub-object also counts as a failure.
bool AnimTweakBlock::Serialise(cSerialiser& s, int32_t block) {
  // True for blocks 1 and 2; it decides whether the idle values and the reverse loop rate are
  // asked for.
  const bool bike = block == kTweakMoto || block == kTweakDirt;
  bool all = true;
  all &= Float(s, "WaitTimer", mWaitTimer);
  all &= Float(s, "DelayTimer", mDelayTimer);
  all &= Float(s, "AveragePeriodLean", mAveragePeriodLean);
  all &= Float(s, "AveragePeriodJump", mAveragePeriodJump);
  all &= Float(s, "AveragePeriodSlope", mAveragePeriodSlope);
  all &= Float(s, "AveragePeriodPreload", mAveragePeriodPreload);
  all &= Float(s, "AverageSpeedSlope", mAverageSpeedSlope);
  all &= Float(s, "AverageSpeedStoppie", mAverageSpeedStoppie);
  all &= Float(s, "AverageSpeedWheelie", mAverageSpeedWheelie);
  all &= Float(s, "AverageSpeedJump", mAverageSpeedJump);
  all &= Float(s, "AverageSpeedImpact", mAverageSpeedImpact);
  all &= Float(s, "AverageSpeedBoostIn", mAverageSpeedBoostIn);
  all &= Float(s, "AverageSpeedBoostOut", mAverageSpeedBoostOut);

  if (bike) {
    if (s.BeginObject("Idle", cSerialiser::kObjectPlain)) {
      all &= Float(s, "IdleIntoSpeed", mIdleIntoSpeed);
      all &= Float(s, "IdleLoopSpeed", mIdleLoopSpeed);
      all &= Float(s, "IdleOutDelay", mIdleOutDelay);
      all &= Int(s, "IdleIntoFrame1", mIdleIntoFrame1);
      all &= Int(s, "IdleIntoFrame2", mIdleIntoFrame2);
      all &= Float(s, "IdleOutSpeed", mIdleOutSpeed);
      all &= Int(s, "IdleLoopFrame1", mIdleLoopFrame1);
      all &= Int(s, "IdleLoopFrame2", mIdleLoopFrame2);
      s.EndObject("Idle");
    } else {
      all = false;
    }
  }
  if (s.BeginObject("Reverse", cSerialiser::kObjectPlain)) {
    all &= Float(s, "ReverseIntoSpeed", mReverseIntoSpeed);
    all &= Float(s, "ReverseOutSpeed", mReverseOutSpeed);
    if (bike) all &= Float(s, "ReverseLoopSpeed", mReverseLoopSpeed);
    s.EndObject("Reverse");
  } else {
    all = false;
  }
  if (s.BeginObject("SlopeAngle", cSerialiser::kObjectPlain)) {
    all &= Float(s, "SlopeMinAngle", mSlopeMinAngle);
    all &= Float(s, "SlopeMaxAngle", mSlopeMaxAngle);
    if (block == kTweakMoto) all &= Float(s, "SlopePowerSlideAngle", mSlopePowerSlideAngle);
    s.EndObject("SlopeAngle");
  } else {
    all = false;
  }
  if (s.BeginObject("UpRight", cSerialiser::kObjectPlain)) {
    all &= Int(s, "UpRight", mUpRight);
    // Tests the member, not the read's result: if "UpRight" is missing, the value from before
    // decides. With 0 the five values are not asked for and cannot make the result false.
    if (mUpRight != 0) {
      all &= Float(s, "UpRightRange1", mUpRightRange1);
      all &= Float(s, "UpRightRange2", mUpRightRange2);
      all &= Float(s, "UpRightSpeedLow", mUpRightSpeedLow);
      all &= Float(s, "UpRightSpeedMid", mUpRightSpeedMid);
      all &= Float(s, "UpRightSpeedHigh", mUpRightSpeedHigh);
    }
    s.EndObject("UpRight");
  } else {
    all = false;
  }
  return all;
}

bool AnimTweak::Read(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    // A null name is printed as an empty string, since "%s" must not be given a null pointer.
    DebugPrintf("Failed to open animation tweak file '%s'; the tweaks keep their values\n",
                fileName != nullptr ? fileName : "");
    return false;
  }
  return ReadFromStream(stream);
}

bool AnimTweak::ReadFromStream(cStream* stream) {
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  // Nothing has been written yet, so a document that fails to open leaves the tweaks as they were.
  if (!s.Open()) return false;
  AnimTweakValues& v = gAnimTweak;
  if (s.BeginObject("Default", cSerialiser::kObjectPlain)) {
    Float(s, "BailSpeed", v.mBailSpeed);
    Float(s, "BailSpeedLoop", v.mBailSpeedLoop);
    Float(s, "AverageSpeed", v.mAverageSpeed);
    Int(s, "MaxRiderProcessor", v.mMaxRiderProcessor);
    Int(s, "MaxRiderProcessorAI", v.mMaxRiderProcessorAI);
    Int(s, "MaxVehicleProcessor", v.mMaxVehicleProcessor);
    s.EndObject("Default");
  }
  for (int32_t b = 0; b < kAnimTweakBlocks; ++b) {
    // An absent block is skipped whole; EndObject is called only after a BeginObject that
    // succeeded.
    if (!s.BeginObject(kBlockNames[b], cSerialiser::kObjectPlain)) continue;
    // The index picks name, storage and rules together: b = 1 reads "QX_Moto" into mBlocks[1] as
    // kTweakMoto, so kBlockNames must keep the enum's order. The result is dropped, so an
    // incomplete block does not fail the load.
    v.mBlocks[b].Serialise(s, b);
    s.EndObject(kBlockNames[b]);
  }
  s.Close();
  return true;
}

// Assigns in place, so references from GetAnimTweak stay valid and see the defaults.
void AnimTweak::Reset() { gAnimTweak = AnimTweakValues{}; }

bool LoadAnimTweak(const char* fileName) { return AnimTweak::Read(fileName); }
