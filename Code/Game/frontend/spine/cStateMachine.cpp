// The state machine's stack and its deferred changes.
#include "frontend/spine/cStateMachine.h"

cStateMachine::~cStateMachine() {
  for (cState*& state : mStack) {
    delete state;
    state = nullptr;
  }
  delete mpPendingPush;
  mpPendingPush = nullptr;
  // A pending change may name a state already deleted above (a change back
  // to the top is never applied).
  bool held = false;
  for (cState* state : mStack) held = held || state == mpPendingChange;
  if (!held) delete mpPendingChange;
  mpPendingChange = nullptr;
}

void cStateMachine::HandleInput() {
  if (mStack[mTop] != nullptr) mStack[mTop]->HandleInput();
}

void cStateMachine::Update(float dt) {
  if (cState* top = mStack[mTop]) {
    top->Update(dt);
    mTimeInState += dt;
  }
  ApplyPendingChange();
  ApplyPendingPush();
  mbChangePending = false;
  mbPushPending = false;
  PopOwnerWhenEmpty();
}

const char* cStateMachine::GetActiveName() {
  cState* leaf = GetLeafState();
  return leaf != nullptr ? leaf->GetName() : nullptr;
}

cState* cStateMachine::GetLeafState() {
  // Null rather than a fault while no top state is set.
  return mStack[mTop] != nullptr ? mStack[mTop]->GetLeafState() : nullptr;
}

bool cStateMachine::ChangeState(cState* state) {
  if (mbChangePending) return false;
  mpPendingChange = state;
  mbChangePending = true;
  if (state != nullptr) state->mpOwner = this;
  if (mStack[mTop] == nullptr) ApplyPendingNow();
  return true;
}

void cStateMachine::ApplyPendingNow() {
  ApplyPendingChange();
  ApplyPendingPush();
  mbChangePending = false;
  mbPushPending = false;
  PopOwnerWhenEmpty();
}

void cStateMachine::ApplyPendingChange() {
  if (!mbChangePending || mpPendingChange == mStack[mTop]) {
    // A change to the top itself leaves it alone.
    mpPendingChange = nullptr;
    return;
  }
  mTimeInState = 0.0f;
  delete mStack[mTop];
  mStack[mTop] = mpPendingChange;
  if (mpPendingChange == nullptr && mTop > 0) --mTop;
  mpPendingChange = nullptr;
}

void cStateMachine::ApplyPendingPush() {
  if (!mbPushPending || mTop + 1 >= kLevels) return;
  ++mTop;
  mStack[mTop] = mpPendingPush;
  mTimeInState = 0.0f;
  mpPendingPush = nullptr;
}

void cStateMachine::PopOwnerWhenEmpty() {
  if (mpOwner == nullptr || mTop != 0 || mStack[0] != nullptr) return;
  cStateMachine* owner = mpOwner;
  if (owner->mbChangePending) return;
  owner->mpPendingChange = nullptr;
  owner->mbChangePending = true;
  if (owner->mStack[owner->mTop] == nullptr) owner->ApplyPendingNow();
}
