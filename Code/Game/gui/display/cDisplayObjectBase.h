// cDisplayObjectBase: the part of a display-tree node that knows nothing of
// children: its life state, whether it may take the focus, its display state
// (inactive, turning on, on, turning off) with the veto hook, the focus fade,
// and its ordered strategies.
//
// Rules:
// - The object owns its strategies from AddStrategy on and deletes them.
// - An object flagged for destruction (life state 2) cannot be made visible,
//   available or enabled again.
// - Virtual operations keep the slot order below (cDisplayObject continues
//   it); derived classes override them in that order.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "core/serial/Serial.h"
#include "gui/base/Base.h"

class cDisplayContext;
class cDisplayObjectList;
class cDisplayStrategy;

class cDisplayObjectBase : public cSerialiseObject {
 public:
  // mDisplayState.
  enum : uint32_t { INACTIVE = 0, TRANSITION_IN = 1, ACTIVE = 2, TRANSITION_OUT = 3 };
  // mFocusState.
  enum : uint32_t { UNFOCUSED = 0, GAINING_FOCUS = 1, FOCUSED = 2, LOSING_FOCUS = 3 };
  // mLifeState.
  enum : uint32_t { LIFE_ENABLED = 0, LIFE_DISABLED = 1, LIFE_FLAGGED = 2, LIFE_DEATH_LIST = 3 };
  // AddStrategy flag: link at the front.
  static constexpr uint32_t kStrategyAtFront = 4;

  cDisplayObjectBase() = default;
  // Slot 0: deletes every strategy and closes the inspector page opened for
  // this object.
  ~cDisplayObjectBase() override;
  cDisplayObjectBase(const cDisplayObjectBase&) = delete;
  cDisplayObjectBase& operator=(const cDisplayObjectBase&) = delete;

  // Slot 1: the object "Strategies".
  bool Serialise(cSerialiser* serialiser) override;
  // Slot 2.
  const char* GetClassName() const override { return "cDisplayObjectBase"; }
  // Slots 3 to 5 have no body here.
  virtual void SetVisible(bool visible) = 0;
  virtual const char* GetID() const = 0;
  virtual void SetID(const char* id) = 0;
  // Slot 6.
  virtual void SetAvailable(bool available);
  // Slot 7: true when every enabled strategy's PreRender is, asked in list
  // order up to the first false.
  virtual bool PreRender(cDisplayContext& context);
  // Slot 8: the enabled strategies' PostRender from the last to the first, up
  // to the first false.
  virtual bool PostRender(cDisplayContext& context);
  // Slot 9: the focus fade, then the enabled strategies; dt in seconds.
  virtual UpdateResult Update(float dt);
  // Slot 10: true keeps the current display state.
  virtual bool VetoStateChange(uint32_t newState) { return false; }
  // Slots 11 and 12.
  virtual void Focus() { mFocusState = GAINING_FOCUS; }
  virtual void Unfocus() { mFocusState = LOSING_FOCUS; }
  // Slots 13 and 14: OnShow and OnHide of every strategy, enabled or not.
  virtual void OnBecomeVisible();
  virtual void OnBecomeInvisible();

  // Changes the display state unless vetoed; whether it changed.
  bool SetState(uint32_t newState);
  void SetEnabled(bool enabled);
  bool IsDisabled() const { return mLifeState == LIFE_DISABLED || mLifeState == LIFE_FLAGGED; }
  // Invisible, unavailable, then life state 2, so that its transition out
  // runs before it is deleted.
  void FlagForDestruction();
  void MarkOnDeathList();
  void IncrementDeathFrames() { ++mDeathFrames; }
  uint32_t GetDeathFrames() const { return mDeathFrames; }

  // The object owns the strategy from now on. Null, or a strategy that
  // already has an owner, is refused.
  bool AddStrategy(cDisplayStrategy* strategy, uint32_t flags);
  // Unlinks and deletes the strategy (one of this object's).
  void RemoveStrategy(cDisplayStrategy* strategy);
  void RemoveAllStrategies();
  cDisplayStrategy* GetFirstStrategy() const;
  uint32_t CountStrategies() const { return mStrategies.Count(); }
  // Unlinks without deleting (a strategy being destroyed elsewhere).
  void UnlinkStrategy(cDisplayStrategy* strategy);
  const cIntrusiveList& GetStrategies() const { return mStrategies; }

  uint32_t GetDisplayState() const { return mDisplayState; }
  bool HasFocusState() const { return mFocusState == FOCUSED || mFocusState == GAINING_FOCUS; }
  uint32_t GetLifeState() const { return mLifeState; }
  cDisplayObjectList* GetParentList() const { return mpParentList; }

  uint32_t mLifeState = LIFE_ENABLED;
  uint32_t mAvailable = 1;
  float mFocusTime = 0.5f;
  cDisplayObjectList* mpParentList = nullptr;
  uint32_t mDeathFrames = 0;
  uint32_t mDisplayState = INACTIVE;
  cIntrusiveList mStrategies;
  uint32_t mFocusState = UNFOCUSED;
  float mFocusAmount = 0.0f;

 protected:
  // Loading: every saved strategy is deleted, then one is made per child of
  // "Strategies".
  bool SerialiseStrategies(cSerialiser* serialiser);
};
