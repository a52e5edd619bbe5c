// cTimedState: state changes at update time, with the time in state.
#include "Kiln/cTimedState.h"

void cTimedState::Update(float dt) {
  mLastDelta = dt;
  if (mCurrent != kNoState) mTime += dt;
  if (mbChange) {
    mbChange = 0;
    mTime = 0.0f;
    mCurrent = mPending;
  }
}

int32_t cTimedState::SetState(int32_t state) {
  mPending = state;
  mbChange = 1;
  return state;
}
