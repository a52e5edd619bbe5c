#include "Kiln/cTimedState.h"

#include <gtest/gtest.h>

namespace {

TEST(cTimedState, ChangesTakeEffectAtTheNextUpdate) {
  cTimedState state;
  EXPECT_EQ(state.GetState(), -1);
  state.Update(0.1f);
  state.Update(0.1f);
  EXPECT_FLOAT_EQ(state.GetTime(), 0.0f);  // no state yet: no time
  EXPECT_FLOAT_EQ(state.GetLastDelta(), 0.1f);

  EXPECT_EQ(state.SetState(3), 3);
  EXPECT_EQ(state.GetState(), -1);
  EXPECT_TRUE(state.IsChangePending());
  state.Update(0.1f);
  EXPECT_EQ(state.GetState(), 3);
  EXPECT_FALSE(state.IsChangePending());
  EXPECT_FLOAT_EQ(state.GetTime(), 0.0f);
  state.Update(0.1f);
  EXPECT_FLOAT_EQ(state.GetTime(), 0.1f);
  state.Update(0.25f);
  EXPECT_FLOAT_EQ(state.GetTime(), 0.35f);

  // The last request before an update wins; the time starts over.
  state.SetState(5);
  state.SetState(7);
  EXPECT_EQ(state.GetPendingState(), 7);
  state.Update(0.5f);
  EXPECT_EQ(state.GetState(), 7);
  EXPECT_FLOAT_EQ(state.GetTime(), 0.0f);
  EXPECT_FLOAT_EQ(state.GetLastDelta(), 0.5f);

  // Setting the state it is in also restarts its clock.
  state.Update(1.0f);
  state.SetState(7);
  state.Update(1.0f);
  EXPECT_FLOAT_EQ(state.GetTime(), 0.0f);
}

}  // namespace
