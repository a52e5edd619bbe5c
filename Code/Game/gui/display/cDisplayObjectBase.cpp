// cDisplayObjectBase: display and life states, the focus fade and the
// strategies of a display object, with their serialised form.
#include "gui/display/cDisplayObjectBase.h"

#include "Kiln/DebugOutput.h"
#include "gui/display/DisplayLoading.h"
#include "gui/display/DisplayManager.h"
#include "gui/display/cDisplayContext.h"
#include "gui/display/cDisplayObject.h"
#include "gui/display/cDisplayStrategy.h"

namespace {

// The cast is unchecked: it holds only for nodes that are strategy links, so callers must test for
// the end of the list first.
cDisplayStrategy* StrategyOf(cIntrusiveNode* node) { return static_cast<cStrategyLink*>(node)->mpStrategy; }

}  // namespace

// The cDisplayObject part is already destroyed at this point, so a strategy's destructor must not
// reach for the children, the ID or the properties.
cDisplayObjectBase::~cDisplayObjectBase() {
  RemoveAllStrategies();
  if (DisplayManager* manager = DisplayManager::Get()) manager->CloseDebugPage(this);
}

void cDisplayObjectBase::SetAvailable(bool available) {
  if (mLifeState != LIFE_FLAGGED) mAvailable = available ? 1 : 0;
}

bool cDisplayObjectBase::PreRender(cDisplayContext& context) {
  for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End();) {
    cDisplayStrategy* strategy = StrategyOf(node);
    // The next node is read before the call, so a strategy may remove itself during it, but not
    // the one after it.
    node = node->mpNext;
    if (strategy->mEnabled != 0 && !strategy->PreRender(context)) return false;
  }
  return true;
}

bool cDisplayObjectBase::PostRender(cDisplayContext& context) {
  // Runs backwards to mirror PreRender: the strategy that was asked last there comes first here.
  for (cIntrusiveNode* node = mStrategies.Tail(); node != nullptr;) {
    cDisplayStrategy* strategy = StrategyOf(node);
    node = node->mpPrev;
    if (strategy->mEnabled != 0 && !strategy->PostRender(context)) return false;
  }
  return true;
}

UpdateResult cDisplayObjectBase::Update(float dt) {
  // The fade starts from the current amount, so a focus change halfway turns it round without a
  // jump. The amount is clamped to 0 and 1, and the state settles in the same update that reaches
  // the limit.
  if (mFocusState == GAINING_FOCUS) {
    mFocusAmount += StepFraction(dt, mFocusTime);
    if (mFocusAmount >= 1.0f) {
      mFocusAmount = 1.0f;
      mFocusState = FOCUSED;
    }
  } else if (mFocusState == LOSING_FOCUS) {
    mFocusAmount -= StepFraction(dt, mFocusTime);
    if (mFocusAmount <= 0.0f) {
      mFocusAmount = 0.0f;
      mFocusState = UNFOCUSED;
    }
  }
  UpdateResult result = kUpdateNone;
  for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End();) {
    cDisplayStrategy* strategy = StrategyOf(node);
    node = node->mpNext;
    if (strategy->mEnabled != 0) result |= strategy->Update(dt);
  }
  return result;
}

void cDisplayObjectBase::OnBecomeVisible() {
  for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End();) {
    cDisplayStrategy* strategy = StrategyOf(node);
    node = node->mpNext;
    strategy->OnShow();
  }
}

void cDisplayObjectBase::OnBecomeInvisible() {
  for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End();) {
    cDisplayStrategy* strategy = StrategyOf(node);
    node = node->mpNext;
    strategy->OnHide();
  }
}

bool cDisplayObjectBase::SetState(uint32_t newState) {
  const uint32_t old = mDisplayState;
  // The hook is asked even when the state would stay the same. The result compares the state
  // before and after, so a request for the current state returns false just like a veto.
  if (!VetoStateChange(newState)) mDisplayState = newState;
  return mDisplayState != old;
}

void cDisplayObjectBase::SetEnabled(bool enabled) {
  if (mLifeState != LIFE_FLAGGED) mLifeState = enabled ? LIFE_ENABLED : LIFE_DISABLED;
}

void cDisplayObjectBase::FlagForDestruction() {
  // Both setters ignore a flagged object, so they must run before the life state changes; the
  // other way round it would stay visible and available.
  SetVisible(false);
  SetAvailable(false);
  mLifeState = LIFE_FLAGGED;
}

void cDisplayObjectBase::MarkOnDeathList() {
  mLifeState = LIFE_DEATH_LIST;
  // The frame count starts afresh, so it measures only the time spent on the death list.
  mDeathFrames = 0;
}

bool cDisplayObjectBase::AddStrategy(cDisplayStrategy* strategy, uint32_t flags) {
  if (strategy == nullptr) return false;
  // Either sign of an owner is enough to refuse: a parent, or a node that is still linked. After
  // false the caller keeps the strategy and has to delete it.
  if (strategy->mpParent != nullptr || strategy->mLink.mpNext != nullptr) {
    DebugPrintf("cDisplayObjectBase: a %s that already has an owner cannot be added to '%s'\n",
                strategy->GetClassName(), GetID());
    return false;
  }
  // Only this bit counts: flags 4 and 5 link at the front, 0 and 3 at the back.
  if ((flags & kStrategyAtFront) != 0) {
    mStrategies.PushFront(&strategy->mLink);
  } else {
    mStrategies.PushBack(&strategy->mLink);
  }
  // The cast is unchecked, so it needs this object to be a cDisplayObject; a class derived
  // directly from the base would break it.
  strategy->SetOwner(static_cast<cDisplayObject*>(this));
  return true;
}

void cDisplayObjectBase::RemoveStrategy(cDisplayStrategy* strategy) {
  // A strategy of another object is left alone, neither unlinked nor deleted.
  if (strategy == nullptr || strategy->mpParent != static_cast<cDisplayObject*>(this)) return;
  UnlinkStrategy(strategy);
  delete strategy;
}

void cDisplayObjectBase::RemoveAllStrategies() {
  // Takes the head afresh each time, so it holds no pointer to a node that a strategy's destructor
  // might have removed.
  while (!mStrategies.Empty()) {
    cDisplayStrategy* strategy = StrategyOf(mStrategies.Head());
    UnlinkStrategy(strategy);
    delete strategy;
  }
}

cDisplayStrategy* cDisplayObjectBase::GetFirstStrategy() const {
  return mStrategies.Empty() ? nullptr : StrategyOf(mStrategies.Head());
}

void cDisplayObjectBase::UnlinkStrategy(cDisplayStrategy* strategy) {
  if (strategy == nullptr) return;
  // Does not check the owner: the caller must pass a strategy that is linked in this object's
  // list.
  mStrategies.Remove(&strategy->mLink);
  strategy->mpParent = nullptr;
}

bool cDisplayObjectBase::Serialise(cSerialiser* serialiser) { return SerialiseStrategies(serialiser); }

bool cDisplayObjectBase::SerialiseStrategies(cSerialiser* s) {
  if (s == nullptr) return false;
  if (s->IsSaving()) {
    if (!s->BeginObject("Strategies", cSerialiser::kObjectNamed)) return false;
    bool ok = true;
    for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End(); node = node->mpNext) {
      cDisplayStrategy* strategy = StrategyOf(node);
      // Strategies with marker 0 are not written, and the load below leaves them in place, so they
      // survive a reload.
      if (strategy->mMarker == 0) continue;
      const char* name = strategy->mObjectName.Bytes() > 0 ? strategy->mObjectName.Text() : strategy->GetClassName();
      if (!s->BeginObject(name, cSerialiser::kObjectNamed)) {
        ok = false;
        continue;
      }
      // The serialiser takes the address of a base class pointer, so it gets a local one and the
      // list is not affected.
      cSerialiseObject* object = strategy;
      ok = s->SerialiseDynamicObject(&object) && ok;
      s->EndObject(name);
    }
    s->EndObject("Strategies");
    return ok;
  }

  // Without this object in the file the load fails before any current strategy has been deleted.
  if (!s->BeginObject("Strategies", cSerialiser::kObjectPlain)) return false;
  for (cIntrusiveNode* node = mStrategies.Head(); node != mStrategies.End();) {
    cDisplayStrategy* strategy = StrategyOf(node);
    node = node->mpNext;
    if (strategy->mMarker != 0) RemoveStrategy(strategy);
  }
  bool ok = true;
  // An empty "Strategies" is valid and leaves the object with only its marker 0 strategies.
  if (s->CountChildren(nullptr) > 0 && s->BeginObject(nullptr, cSerialiser::kObjectPlain)) {
    do {
      cSerialiseObject* loaded = nullptr;
      ok = s->SerialiseDynamicObject(&loaded) && ok;
      // Goes on to the NextSibling test, so one entry that yields nothing does not end the loop.
      if (loaded == nullptr) continue;
      if (cDisplayStrategy* strategy = AdoptLoadedStrategy(s, loaded)) {
        // Linked directly, because the adoption has already ruled out another owner. Loaded
        // strategies follow the ones that were kept, in file order.
        mStrategies.PushBack(&strategy->mLink);
        strategy->SetOwner(static_cast<cDisplayObject*>(this));
      } else {
        ok = false;
      }
    } while (s->NextSibling(nullptr));
    s->EndObject(nullptr);
  }
  s->EndObject("Strategies");
  return ok;
}
