// cDisplayStrategy: a behaviour attached to a display object that draws,
// animates or vetoes drawing on its behalf. The owner asks its enabled
// strategies before it draws (PreRender, which may veto), after it and its
// children drew (PostRender, last strategy first), once per update, and tells
// all of them, enabled or not, when it becomes visible or invisible.
//
// Rules:
// - The owner links the strategy into its list and deletes it; a strategy
//   deleted by anyone else unlinks itself first.
// - Virtual operations keep the slot order below; derived strategies override
//   them in that order.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "core/serial/Serial.h"
#include "gui/base/Base.h"
#include "gui/display/cPropertyList.h"

class cDisplayContext;
class cDisplayObject;
class cDisplayStrategy;

// A strategy's place in its owner's list.
struct cStrategyLink : cIntrusiveNode {
  cDisplayStrategy* mpStrategy = nullptr;
};

class cDisplayStrategy : public cSerialiseObject {
 public:
  cDisplayStrategy();
  // Slot 0: unlinks itself from an owner that still lists it, frees the
  // properties.
  ~cDisplayStrategy() override;
  cDisplayStrategy(const cDisplayStrategy&) = delete;
  cDisplayStrategy& operator=(const cDisplayStrategy&) = delete;

  // Slot 1: every property under its name, then the owner as the object
  // reference "mpParent" (written only by serialisers that map objects; read
  // back as a plain identifier and dropped, since the owner is whoever adopts
  // the strategy).
  bool Serialise(cSerialiser* serialiser) override;
  // Slot 2.
  const char* GetClassName() const override { return "cDisplayStrategy"; }
  // Slot 3: false vetoes the owner's Render (its PostRender still runs).
  virtual bool PreRender(cDisplayContext& context) { return true; }
  // Slot 4: dt in seconds.
  virtual UpdateResult Update(float dt) { return kUpdateNone; }
  // Slot 5: false stops the remaining strategies' PostRender.
  virtual bool PostRender(cDisplayContext& context) { return true; }
  // Slot 6: copies the value into the property entry (and so the member).
  virtual void SetProperty(cPropertyList::Entry* entry, const cVariant& value);
  // Slot 7.
  virtual void SetAspectMode(uint32_t mode) {}
  // Slots 8 and 9: the owner became visible or invisible.
  virtual void OnShow() {}
  virtual void OnHide() {}
  // Slot 10.
  virtual void SetOwner(cDisplayObject* object) { mpParent = object; }

  bool IsEnabled() const { return mEnabled != 0; }
  void SetEnabled(bool enabled) { mEnabled = enabled ? 1 : 0; }
  cDisplayObject* GetOwner() const { return mpParent; }
  // The next strategy of the owner's list, or null.
  cDisplayStrategy* GetNext() const;

  cStrategyLink mLink;
  cPropertyList mProperties;
  uint32_t mEnabled = 1;
  cDisplayObject* mpParent = nullptr;
};
