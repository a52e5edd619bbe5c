// The AI racers' tuning values (see SessionAITuning.h).
#include "game/session/SessionAITuning.h"

// Filters the script's AI values as they are stored and reads them back by index. A value out of
// range is dropped, not clamped: a factor of 1.2 stores -1.0, not 1.0. NaN fails the comparisons
// and stores -1.0 too.
void SessionAITuning::SetMinCatchupFactor(float value) { mMinCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f; }
void SessionAITuning::SetMaxCatchupFactor(float value) { mMaxCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f; }

void SessionAITuning::SetDevilsMinCatchupFactor(float value) {
  mDevilsMinCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f;
}
void SessionAITuning::SetDevilsMaxCatchupFactor(float value) {
  mDevilsMaxCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f;
}
void SessionAITuning::SetMaxDist2FinishDiff(float value) { mMaxDist2FinishDiff = value >= 0.0f ? value : -1.0f; }
void SessionAITuning::SetAIDist2FinishAddon(float value) { mAIDist2FinishAddon = value >= 0.0f ? value : -1.0f; }

float SessionAITuning::GetAISetting(int32_t index) const {
  // The order of this list is what an index means to callers: 4 reads mMaxDist2FinishDiff. A new
  // value goes at the end, and the 6 below grows with it.
  const float values[] = {mMinCatchup,       mMaxCatchup,         mDevilsMinCatchup,
                          mDevilsMaxCatchup, mMaxDist2FinishDiff, mAIDist2FinishAddon};
  return index >= 0 && index < 6 ? values[index] : -1.0f;
}

void SessionAITuning::Reset() {
  mMinCatchup = -1.0f;
  mMaxCatchup = -1.0f;
  mDevilsMinCatchup = -1.0f;
  mDevilsMaxCatchup = -1.0f;
  mMaxDist2FinishDiff = -1.0f;
  mAIDist2FinishAddon = -1.0f;
}
