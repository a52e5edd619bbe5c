// SessionAITuning: the AI racers' six tuning values as the mission script
// sets them for a level: the catch-up factors of the races and of the timed
// runs, the allowed difference in distance to the finish and its addition.
// The session owns one (GameSession::AITuning()) and resets it at each
// level start.
//
// Rules:
// - -1.0 stands for unset; a factor outside 0..1 and a negative distance
//   store -1.0.
// - Main thread only.
#pragma once

#include <cstdint>

class SessionAITuning {
 public:
  void SetMinCatchupFactor(float value);
  void SetMaxCatchupFactor(float value);
  float GetMinCatchupFactor() const { return mMinCatchup; }
  float GetMaxCatchupFactor() const { return mMaxCatchup; }
  void SetDevilsMinCatchupFactor(float value);
  void SetDevilsMaxCatchupFactor(float value);
  void SetMaxDist2FinishDiff(float value);
  void SetAIDist2FinishAddon(float value);
  // The six in the order above (min, max, devil min, devil max, distance
  // difference, addition); -1.0 for an index outside them.
  float GetAISetting(int32_t index) const;
  // Every value unset.
  void Reset();

 private:
  float mMinCatchup = -1.0f;
  float mMaxCatchup = -1.0f;
  float mDevilsMinCatchup = -1.0f;
  float mDevilsMaxCatchup = -1.0f;
  float mMaxDist2FinishDiff = -1.0f;
  float mAIDist2FinishAddon = -1.0f;
};
