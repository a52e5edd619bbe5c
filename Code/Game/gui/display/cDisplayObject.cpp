// cDisplayObject: the full node of the GUI tree: identity, placement, input,
// messages, properties and the serialised form.
#include "gui/display/cDisplayObject.h"

#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "gui/display/DisplayLoading.h"
#include "gui/display/DisplayManager.h"
#include "gui/display/cDisplayContext.h"
#include "gui/display/cDisplayMessage.h"
#include "gui/display/cDisplayStrategy.h"

namespace {

// Loads of display objects on the stack: 0 outside every load, so the first
// object loaded is the one the caller asked for and deeper ones were made by
// the file.
uint32_t sLoadNesting = 0;

// Counts one load of an object while it runs (nothing for a save).
class LoadScope {
 public:
  // A null depth pointer marks a save, and the destructor tests the same pointer, so the two
  // counters rise and fall in pairs on each way out of Serialise.
  LoadScope(bool loading, uint32_t* depth) : mpDepth(loading ? depth : nullptr) {
    if (mpDepth == nullptr) return;
    ++sLoadNesting;
    ++*mpDepth;
  }
  ~LoadScope() {
    if (mpDepth == nullptr) return;
    --*mpDepth;
    --sLoadNesting;
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  uint32_t* mpDepth;
};

}  // namespace

// ---- What a load may adopt ---------------------------------------------------------------------

namespace {

// A linked sibling node without a parent list means the death list. An object that is still being
// loaded counts as owned too: the outermost one may have no parent yet, and a file that names it
// again must not get it adopted under its own children.
bool HasOwner(const cSerialiseObject* object) {
  if (const cDisplayObject* d = dynamic_cast<const cDisplayObject*>(object)) {
    return d->mpParentList != nullptr || d->mSiblingLink.mpNext != nullptr || d->IsBeingLoaded();
  }
  if (const cDisplayStrategy* s = dynamic_cast<const cDisplayStrategy*>(object)) {
    return s->mpParent != nullptr || s->mLink.mpNext != nullptr;
  }
  return false;
}

// Only an object without an owner is given back to the serialiser; one that is already in the tree
// still belongs to its list. The message is printed first because the class name is read from the
// object.
void Refuse(cSerialiser* serialiser, cSerialiseObject* object, const char* wanted) {
  const bool owned = HasOwner(object);
  DebugPrintf("Display objects: a loaded %s %s; not taken as a %s\n", object->GetClassName(),
              owned ? "already has a place in the tree" : "is of another kind", wanted);
  if (!owned) serialiser->GiveBack(object);
}

}  // namespace

// Returns the object only when it is a display object with no place yet, so the caller can link it
// at once. Null means there is nothing to link: either nothing was loaded, or the object was
// refused and already dealt with here, and the caller must not touch it again.
cDisplayObject* AdoptLoadedObject(cSerialiser* serialiser, cSerialiseObject* object) {
  if (serialiser == nullptr || object == nullptr) return nullptr;
  cDisplayObject* d = dynamic_cast<cDisplayObject*>(object);
  if (d != nullptr && !HasOwner(d)) return d;
  Refuse(serialiser, object, "display object");
  return nullptr;
}

// The same test for strategies; SerialiseStrategies links what this returns without checking the
// owner again.
cDisplayStrategy* AdoptLoadedStrategy(cSerialiser* serialiser, cSerialiseObject* object) {
  if (serialiser == nullptr || object == nullptr) return nullptr;
  cDisplayStrategy* s = dynamic_cast<cDisplayStrategy*>(object);
  if (s != nullptr && !HasOwner(s)) return s;
  Refuse(serialiser, object, "strategy");
  return nullptr;
}

// ---- Construction --------------------------------------------------------------------------------

cDisplayObject::cDisplayObject(const char* id) { Init(cRect(-1.0f, -1.0f, 2.0f, 2.0f), id); }

cDisplayObject::cDisplayObject(const cRect& rect, const char* id) { Init(rect, id); }

// Shared by both constructors. It resets only the fields set here: life state, availability, focus
// time, actions and existing children keep their values when it is called again on a live object.
void cDisplayObject::Init(const cRect& rect, const char* id) {
  mSiblingLink.mpObject = this;
  SetID(id);
  mRect = rect;
  mTakesUnfocusedInput = 0;
  mAlpha = 1.0f;
  mZedOffset = 0.0f;
  mVisible = 1;
  mChildList.SetOwner(this);
  mUserWord = 0;
  mPlayerMask = 0xFFFFFFFF;
  // Emptied first, so that a second Init does not register the same names twice. Each entry is
  // given the address of a member, which ties the list to this very object, and SerialiseAll later
  // saves and loads the members registered here.
  mProperties.Clear();
  mProperties.Register("mID", &mID, cVariant::kGenString);
  mProperties.Register("mRect", &mRect, cVariant::kRect);
  mProperties.Register("mVisible", &mVisible, cVariant::kU32);
  mProperties.Register("mAlpha", &mAlpha, cVariant::kF32);
  mProperties.Register("mZedOffset", &mZedOffset, cVariant::kF32);
  mProperties.Register("mAvailable", &mAvailable, cVariant::kU32);
  mProperties.Register("mFocusTime", &mFocusTime, cVariant::kF32);
}

cDisplayObject::~cDisplayObject() {
  // Deleted while still listed: leave the list first, so that it never walks
  // into freed memory.
  if (mpParentList != nullptr) {
    mpParentList->RemoveChild(cDisplayObjectList::kRemoveDetach, this);
  } else if (mSiblingLink.mpNext != nullptr) {
    // Linked but without a parent list: the object waits on the death list, and the manager has to
    // drop it before the memory goes.
    if (DisplayManager* manager = DisplayManager::Get()) manager->ForgetDeletion(this);
  }
  // The children go while this object is still whole. The strategies outlive all of this, since
  // the base destructor deletes them afterwards.
  mChildList.Clear();
  for (cDisplayMessage*& action : mActions) {
    delete action;
    action = nullptr;
  }
  // Cleared before the ID is freed, because the list holds the address of mID.
  mProperties.Clear();
  mID.Free();
}

// ---- Identity, visibility, placement ----------------------------------------------------------

void cDisplayObject::SetVisible(bool visible) {
  // FlagForDestruction hides the object through this setter before it sets the flag; after that a
  // late call cannot show it again.
  if (mLifeState != LIFE_FLAGGED) mVisible = visible ? 1 : 0;
}

void cDisplayObject::SetID(const char* id) {
  if (!mID.Assign(id != nullptr ? id : kNoneID)) DebugPrintf("cDisplayObject: no memory for the ID '%s'\n", id);
}

void cDisplayObject::SetAvailable(bool available) {
  if (mLifeState == LIFE_FLAGGED) return;
  mAvailable = available ? 1 : 0;
  // The new value is already stored here, so the list judges the object by its current
  // availability.
  if (mpParentList != nullptr) mpParentList->RefreshFocus(this);
}

bool cDisplayObject::HasID(const char* id) const { return id != nullptr && strcompare(mID.Text(), id) == 0; }

cDisplayObject* cDisplayObject::GetNextSibling() const {
  return mpParentList != nullptr ? mpParentList->GetNext(this) : nullptr;
}

void cDisplayObject::SetPosition(float x, float y) {
  mRect.x = x;
  mRect.y = y;
}

void cDisplayObject::SetSize(float w, float h) {
  mRect.w = w;
  mRect.h = h;
}

void cDisplayObject::SetRect(const cRect& rect) {
  SetPosition(rect.x, rect.y);
  SetSize(rect.w, rect.h);
}

// Climbs to the topmost owner and maps back down, so moving a parent moves everything below it
// without any stored result to refresh. An object without an owner is mapped into the whole screen
// square, x and y from -1 with width and height 2. A null argument does nothing.
void cDisplayObject::GetScreenRect(cRect* rect) const {
  if (rect == nullptr) return;
  cRect parent(-1.0f, -1.0f, 2.0f, 2.0f);
  if (const cDisplayObject* owner = mpParentList != nullptr ? mpParentList->GetOwner() : nullptr) {
    owner->GetScreenRect(&parent);
  }
  *rect = MapRectIntoParent(mRect, parent);
}

void cDisplayObject::SetInputPads(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  // Each argument must be 0 or 1. Pads 0 and 2 give 1 + 4 = 5, while a 2 passed for pad 0 would
  // switch on pad 1 instead. The whole mask is replaced, so players 4 to 31 are shut out.
  mPlayerMask = p0 + 2 * p1 + 4 * p2 + 8 * p3;
}

void cDisplayObject::DoubleSizeCentred(uint32_t axis) {
  // Works from a copy, because SetPosition changes mRect before the size is computed. With x =
  // -0.5 and w = 1 the new x is -1 and the new width 2, and the centre stays at 0.
  const cRect r = mRect;
  if (axis == 0) {
    SetPosition(r.x - r.w * 0.5f, r.y);
    SetSize(r.w * 2.0f, r.h);
  } else {
    SetPosition(r.x, r.y - r.h * 0.5f);
    SetSize(r.w, r.h * 2.0f);
  }
}

void cDisplayObject::HalveSizeCentred(uint32_t axis) {
  const cRect r = mRect;
  if (axis == 0) {
    // A quarter of the old height is cut from each side: y = -1 and h = 2 become y = -0.5 and h =
    // 1, with the centre still at 0.
    SetPosition(r.x, r.y + r.h * 0.25f);
    SetSize(r.w, r.h * 0.5f);
  } else {
    SetPosition(r.x + r.w * 0.25f, r.y);
    SetSize(r.w * 0.5f, r.h);
  }
}

// ---- Children ----------------------------------------------------------------------------------

bool cDisplayObject::AddChild(cDisplayObject* child, uint32_t flags) { return mChildList.AddChild(child, flags); }

bool cDisplayObject::RemoveChild(cDisplayObject* child, uint32_t mode) { return mChildList.RemoveChild(mode, child); }

// Searches without recursion, so an object deeper in the tree is not removed by its ID. False when
// no child has the ID.
bool cDisplayObject::RemoveChildByID(const char* id, uint32_t mode) {
  cDisplayObject* child = mChildList.FindByID(id, false);
  return child != nullptr && mChildList.RemoveChild(mode, child);
}

void cDisplayObject::FocusChildByID(const char* id, uint32_t recursive) {
  // Only the value 1 searches below the direct children, but SetFocus receives the number as it
  // was given.
  if (cDisplayObject* child = mChildList.FindByID(id, recursive == 1)) mChildList.SetFocus(child, recursive);
}

// Looks only at the children and never at this object's own state, so a derived class that can be
// unfinished has to override it. The walk stops at the first child that is not done.
bool cDisplayObject::AreChildrenDone() {
  for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr; c = mChildList.GetNext(c)) {
    if (!c->AreChildrenDone()) return false;
  }
  return true;
}

// Changes nothing itself; it only carries the call down, so an override that still wants its
// children adjusted must call this one.
void cDisplayObject::AdjustForViewport() {
  for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr; c = mChildList.GetNext(c)) c->AdjustForViewport();
}

void cDisplayObject::SetProperty(cPropertyList::Entry* entry, const cVariant& value) {
  if (entry != nullptr) entry->mValue.CopyValue(value);
}

// ---- Update, drawing, focus ---------------------------------------------------------------------

UpdateResult cDisplayObject::Update(float dt) {
  // The children are updated in every display state; only their result is dropped once this object
  // is ACTIVE. The state is read after their update, so a change they cause already counts.
  UpdateResult childFlags = mChildList.Update(dt);
  if (mDisplayState == ACTIVE) childFlags = kUpdateNone;
  return cDisplayObjectBase::Update(dt) | childFlags;
}

void cDisplayObject::Render(const cDisplayContext& context) {
  // Only the display state is tested here; mVisible is not.
  if (mDisplayState != INACTIVE) mChildList.Render(context);
}

void cDisplayObject::Focus() {
  mChildList.OnOwnerFocused();
  mFocusState = GAINING_FOCUS;
}

void cDisplayObject::Unfocus() {
  mChildList.OnOwnerUnfocused();
  mFocusState = LOSING_FOCUS;
}

// ---- Input and messages ---------------------------------------------------------------------------

bool cDisplayObject::HandleInput(const InputEvent& event) {
  // A focused child that does not take this player's input blocks the event completely: not even
  // this object's own action message is posted.
  cDisplayObject* focused = mChildList.GetFocus();
  if (focused != nullptr && !focused->TakesInputFrom(event.mPlayer)) return false;
  if (event.mTriggered != 0) {
    uint32_t action = event.mAction;
    // Start acts as Select when only Select has a message, so one message can serve both buttons.
    if (action == kActionStart && mActions[kActionStart] == nullptr && mActions[kActionSelect] != nullptr) {
      action = kActionSelect;
    }
    if (action < kPadActionCount && mActions[action] != nullptr) {
      // The sender text must outlive the broadcast, which may delete this object.
      const cGenString sender(mID);
      // A copy of the stored message, because whoever hears the broadcast may replace the action
      // or delete this object.
      const cDisplayMessage message(sender.Text(), event.mPlayer, *mActions[action]);
      if (DisplayManager* manager = DisplayManager::Get()) {
        if (message.mMessageID == cDisplayMessage::kFocusRequest) {
          if (cDisplayObject* target = message.GetFocusTarget()) {
            // The stored pointer may have outlived its object, so it is used only after the
            // manager has found it in the tree.
            if (manager->Contains(target)) {
              manager->SetFocus(target);
            } else {
              DebugPrintf("cDisplayObject: '%s' asks to focus an object outside the display tree\n", sender.Text());
            }
          } else if (message.mStringData[0] != 0) {
            manager->FocusByID(message.mStringData);
          }
        }
        // Focus requests are broadcast as well, after the focus has moved. No member may be
        // touched from here on, since this object may be gone.
        manager->BroadcastMessage(message);
      }
      // An action with a message consumes the event, even when no manager exists to send it; the
      // children do not see it.
      return true;
    }
  }
  return mChildList.HandleInput(event);
}

bool cDisplayObject::OnAccept(const InputEvent& event) {
  const cDisplayObject* focused = mChildList.GetFocus();
  return focused == nullptr || focused->TakesInputFrom(event.mPlayer);
}

// The same test as the base accept, never a derived one: a page's accept
// takes its choice, which a back must not do.
bool cDisplayObject::OnBack(const InputEvent& event) { return cDisplayObject::OnAccept(event); }

// Passes down the focus chain until an override takes the text; false when the chain ends first.
bool cDisplayObject::HandleText(const char* text) {
  cDisplayObject* focused = mChildList.GetFocus();
  return focused != nullptr && focused->HandleText(text);
}

// Climbs the owners until an override answers; without one the topmost object returns false.
bool cDisplayObject::QueryUp() {
  cDisplayObject* owner = mpParentList != nullptr ? mpParentList->GetOwner() : nullptr;
  return owner != nullptr && owner->QueryUp();
}

// This object is asked first, and the walk ends at the first one that handles the message. A
// direction other than 0 or 1 asks this object alone.
bool cDisplayObject::SendMessage(const cDisplayMessage& message, uint32_t direction) {
  if (HandleMessage(message)) return true;
  if (direction == 0) {
    cDisplayObject* owner = mpParentList != nullptr ? mpParentList->GetOwner() : nullptr;
    return owner != nullptr && owner->SendMessage(message, 0);
  }
  if (direction == 1) {
    cDisplayObject* focused = mChildList.GetFocus();
    return focused != nullptr && focused->SendMessage(message, 1);
  }
  return false;
}

bool cDisplayObject::SetAction(uint32_t action, cDisplayMessage* message) {
  if (action >= kPadActionCount) return false;
  // Setting the message that is already there must not delete it. When the action is refused
  // above, nothing is taken over and the caller still owns the message.
  if (mActions[action] != message) delete mActions[action];
  mActions[action] = message;
  return true;
}

const cDisplayMessage* cDisplayObject::GetAction(uint32_t action) const {
  return action < kPadActionCount ? mActions[action] : nullptr;
}

// ---- Serialised form ----------------------------------------------------------------------------

bool cDisplayObject::LoadAllowed() const {
  // The outermost load may run on an object that has a parent, since the caller chose it. A nested
  // load needs an object that is unlinked and was not loaded by a file before. If A's data names A
  // again, the inner call finds a depth of 1 and is refused.
  if (mLoadDepth > 0) return false;
  if (sLoadNesting == 0) return true;
  return mpParentList == nullptr && mSiblingLink.mpNext == nullptr && !mbLoadedFromFile;
}

bool cDisplayObject::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  const bool loading = s->IsLoading();
  if (loading && !LoadAllowed()) {
    DebugPrintf("cDisplayObject: '%s' is not loaded again inside its own load\n", GetID());
    return false;
  }
  // Made only after LoadAllowed, which tests the counters this raises.
  LoadScope scope(loading, &mLoadDepth);
  // The outermost object sees a nesting of 1 and stays unmarked; one made by the file sees 2 or
  // more. The mark is not cleared, but it only matters inside another load.
  if (loading && sLoadNesting > 1) mbLoadedFromFile = true;

  // A failed step does not stop the ones after it: each call stands before the && so that it still
  // runs, and only the result is remembered.
  bool ok = mProperties.SerialiseAll(s);
  // Files before version 2.0 also hold the rectangle as mBaseRect; it is read after the
  // properties, so it wins over mRect.
  if (loading && s->GetFileVersion() < 2.0f) ok = s->Serialise("mBaseRect", &mRect) && ok;
  ok = SerialiseActions(s) && ok;
  if (s->BeginObject("mChildList", loading ? cSerialiser::kObjectPlain : cSerialiser::kObjectNamed)) {
    ok = mChildList.Serialise(s) && ok;
    s->EndObject("mChildList");
  } else {
    ok = false;
  }
  return cDisplayObjectBase::Serialise(s) && ok;
}

bool cDisplayObject::SerialiseActions(cSerialiser* s) {
  bool ok = true;
  const bool loading = s->IsLoading();
  for (uint32_t i = 0; i < kPadActionCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "mAction-%s", GetPadActionName(i));
    // Actions 9 and 10 share their name: the second object of that name is
    // action 10's, so that it does not read action 9's message.
    const int occurrence = i == kPadActionCount - 1 ? 2 : 1;
    if (!loading) {
      if (!s->BeginObject(name, cSerialiser::kObjectNamed)) {
        ok = false;
        continue;
      }
      // An action without a message still gets its empty object. This keeps action 10's object the
      // second of its name even when action 9 has no message.
      if (mActions[i] != nullptr) ok = mActions[i]->Serialise(s) && ok;
      s->EndObject(name);
      continue;
    }
    // An object the file lacks is no error, and the current message stays. With a single object of
    // the shared name the count is 1, below the 2 that action 10 needs, so action 10 is skipped.
    if (s->CountChildren(name) < occurrence || !s->BeginObject(name, cSerialiser::kObjectPlain)) continue;
    if (occurrence == 1 || s->NextSibling(name)) {
      uint32_t id = 0;
      const uint32_t mask = s->GetReportMask();
      // An empty object is normal here, so the report mask is changed for this one probe and then
      // put back.
      s->SetReportMask(mask | cSerialiser::kSeverityMissing);
      // Only tells whether a message is present; the value is dropped, and the message reads its
      // own ID again below.
      const bool hasMessage = s->Serialise("mMessageID", &id, 0u, 0xFFFFFFFFu);
      s->SetReportMask(mask);
      if (hasMessage) {
        cDisplayMessage* message = new (std::nothrow) cDisplayMessage();
        if (message == nullptr) {
          DebugPrintf("cDisplayObject: no memory for the message of %s\n", name);
          ok = false;
        } else {
          ok = message->Serialise(s) && ok;
          // Replaces and deletes the previous message, even when some fields of the new one failed
          // to load; the failure is still returned.
          SetAction(i, message);
        }
      }
    }
    s->EndObject(name);
  }
  return ok;
}
