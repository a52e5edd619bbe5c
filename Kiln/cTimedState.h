// cTimedState: a current state, a pending one, and the time spent in the
// current state. A change asked for with SetState takes effect in the next
// Update; the new state's time starts at 0 there and grows from the Update
// after. The vehicle handling models embed one.
#pragma once

#include <cstdint>

class cTimedState {
 public:
  static constexpr int32_t kNoState = -1;

  cTimedState() = default;
  virtual ~cTimedState() = default;

  // dt in seconds.
  virtual void Update(float dt);
  // Asks for the state at the next Update; returns it.
  int32_t SetState(int32_t state);

  int32_t GetState() const { return mCurrent; }
  int32_t GetPendingState() const { return mPending; }
  bool IsChangePending() const { return mbChange != 0; }
  float GetTime() const { return mTime; }  // seconds in the current state
  float GetLastDelta() const { return mLastDelta; }

 private:
  int32_t mCurrent = kNoState;
  int32_t mPending = kNoState;
  uint32_t mbChange = 0;
  float mTime = 0.0f;
  float mLastDelta = 0.0f;
};
