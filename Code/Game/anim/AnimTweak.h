// The animation tweaks of "Settings\AnimTweak.xml": the global bail rates,
// the axis-rate multiplier, the layer counts of the rider and vehicle
// skeleton instances, and four blocks of per-vehicle-family tuning (ATV,
// supermoto, dirt bike, kart) that the rider animation managers read.
//
// Rules:
// - Values are global and start as the game starts them: the two bail rates
//   1.0, everything else 0. A value the file does not give keeps what it
//   had; a file that cannot be opened changes nothing.
// - Numbers are read without bounds, as the file gives them; the users
//   guard their own divisions (a period or rate of 0 from a bad file).
// - Idle values are read only for the supermoto and dirt-bike blocks, the
//   reverse loop rate likewise, the power-slide angle only for the
//   supermoto block, and the five upright values only when UpRight is
//   nonzero.
// - Main thread only.
#pragma once

#include <cstdint>

class cSerialiser;
class cStream;

inline constexpr const char* kAnimTweakFileName = "Settings\\AnimTweak.xml";

enum AnimTweakBlockIndex : int32_t { kTweakATV = 0, kTweakMoto = 1, kTweakDirt = 2, kTweakKart = 3 };
inline constexpr int32_t kAnimTweakBlocks = 4;

struct AnimTweakBlock {
  int32_t mIdleLoopFrame1 = 0;
  int32_t mIdleLoopFrame2 = 0;
  int32_t mIdleIntoFrame1 = 0;
  int32_t mIdleIntoFrame2 = 0;
  float mIdleIntoSpeed = 0.0f;
  float mIdleOutSpeed = 0.0f;
  float mIdleOutDelay = 0.0f;  // seconds
  float mIdleLoopSpeed = 0.0f;
  float mReverseIntoSpeed = 0.0f;
  float mReverseOutSpeed = 0.0f;
  float mReverseLoopSpeed = 0.0f;  // cycles per second
  float mSlopeMinAngle = 0.0f;     // degrees
  float mSlopeMaxAngle = 0.0f;
  float mSlopePowerSlideAngle = 0.0f;
  float mAverageSpeedJump = 0.0f;  // axis rates per second, times AverageSpeed
  float mAverageSpeedImpact = 0.0f;
  float mAverageSpeedSlope = 0.0f;
  float mAverageSpeedBoostIn = 0.0f;
  float mAverageSpeedBoostOut = 0.0f;
  float mAverageSpeedWheelie = 0.0f;
  float mAverageSpeedStoppie = 0.0f;
  float mAveragePeriodJump = 0.0f;  // seconds, divided by AverageSpeed
  float mAveragePeriodLean = 0.0f;
  float mAveragePeriodSlope = 0.0f;
  float mAveragePeriodPreload = 0.0f;
  int32_t mUpRight = 0;
  float mUpRightRange1 = 0.0f;
  float mUpRightRange2 = 0.0f;
  float mUpRightSpeedLow = 0.0f;  // mph
  float mUpRightSpeedMid = 0.0f;
  float mUpRightSpeedHigh = 0.0f;
  float mWaitTimer = 0.0f;  // seconds
  float mDelayTimer = 0.0f;

  // Reads the block from the current element; true only when every value it
  // asks for was there.
  bool Serialise(cSerialiser& serialiser, int32_t block);
};

struct AnimTweakValues {
  float mBailSpeed = 1.0f;      // rate of a bail clip queued behind a running one
  float mBailSpeedLoop = 1.0f;  // rate of a bail clip started directly
  float mAverageSpeed = 0.0f;
  int32_t mMaxRiderProcessor = 0;    // rider layers for pad players
  int32_t mMaxRiderProcessorAI = 0;  // rider layers for other players
  int32_t mMaxVehicleProcessor = 0;  // vehicle layers
  AnimTweakBlock mBlocks[kAnimTweakBlocks];
};
AnimTweakValues& GetAnimTweak();

class AnimTweak {
 public:
  static constexpr const char* kBlockNames[kAnimTweakBlocks] = {"QX_ATV", "QX_Moto", "QX_Dirt", "QX_Kart"};

  // False when the file cannot be opened or is not an XML document.
  static bool Read(const char* fileName);
  // The same from an open stream (closed by the read).
  static bool ReadFromStream(cStream* stream);
  // The values as the game starts.
  static void Reset();
};

// The start-up's call.
bool LoadAnimTweak(const char* fileName);
