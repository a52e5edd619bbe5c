// cState and cStateMachine: named states that hear the display manager's
// broadcasts, and the machine that runs the state on top of its small stack.
//
// Rules:
// - A state is a message listener from construction to destruction.
// - The machine owns every state it holds and every pending state; a state
//   never deletes itself. A change requested while one is pending is
//   refused (the first request of a frame wins): ChangeState says so, and
//   the refused state stays the caller's to delete.
// - Changes take effect after the top state's update, so a state may ask
//   for its own replacement from its handlers; the very first change on an
//   empty level takes effect before ChangeState returns.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cStateMachine;

class cState : public cMessageListener {
 public:
  explicit cState(const char* name) : mName(name) {}
  ~cState() override = default;

  bool HandleMessage(const cDisplayMessage& message) override { return false; }
  virtual void HandleInput() {}
  // dt in seconds.
  virtual void Update(float dt) {}
  virtual const char* GetName() const { return mName; }
  virtual void SetName(const char* name) { mName = name; }
  virtual const char* GetActiveName() { return GetName(); }
  virtual cState* GetCurrentState() { return this; }
  virtual cState* GetLeafState() { return this; }

  cStateMachine* mpOwner = nullptr;
  const char* mName = nullptr;  // not owned
};

class cStateMachine : public cState {
 public:
  static constexpr int32_t kLevels = 5;

  explicit cStateMachine(const char* name) : cState(name) {}
  ~cStateMachine() override;

  bool HandleMessage(const cDisplayMessage& message) override { return false; }
  void HandleInput() override;
  void Update(float dt) override;
  const char* GetActiveName() override;
  cState* GetCurrentState() override { return mStack[mTop]; }
  cState* GetLeafState() override;

  // Null pops. False when a change is already pending: the state was not
  // taken (nor given this machine as owner).
  bool ChangeState(cState* state);
  void ApplyPendingNow();

  float GetTimeInState() const { return mTimeInState; }
  int32_t GetTop() const { return mTop; }
  bool IsChangePending() const { return mbChangePending; }

 private:
  void ApplyPendingChange();
  void ApplyPendingPush();
  void PopOwnerWhenEmpty();

  cState* mStack[kLevels] = {};
  cState* mpPendingChange = nullptr;
  bool mbChangePending = false;
  cState* mpPendingPush = nullptr;
  bool mbPushPending = false;
  float mTimeInState = 0.0f;  // seconds
  int32_t mTop = 0;
};
