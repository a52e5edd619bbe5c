// cDisplayObjectList: children, their display states, drawing, input, focus
// and neighbour search, and the serialised form of a child list.
#include "gui/display/cDisplayObjectList.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cGenString.h"
#include "core/serial/Serial.h"
#include "gui/display/DisplayLoading.h"
#include "gui/display/DisplayManager.h"
#include "gui/display/cDisplayContext.h"
#include "gui/display/cDisplayMessage.h"
#include "gui/display/cDisplayObject.h"

namespace {

// The cast holds only for nodes embedded in a cDisplayObjectLink. The list's End() node must never
// be passed in, which is why GetNext compares against it first.
cDisplayObject* ObjectOf(const cIntrusiveNode* node) { return static_cast<const cDisplayObjectLink*>(node)->mpObject; }

// Message IDs posted for actions 0 to 4.
constexpr uint32_t kActionMessageIDs[5] = {0, 1, 3, 2, 4};

// AddChild skips its replace and unique checks for objects with this ID, so any number of them can
// share one list.
bool IsNoneID(const char* id) { return strcompare(id, cDisplayObject::kNoneID) == 0; }

}  // namespace

// A walk over a list's children in order that survives any child being
// unlinked meanwhile: Unlink moves the cursor on. Walks nest like calls.
class ListWalk {
 public:
  // Pushes this walk's cursor on the list's chain of cursors, where Unlink can find and correct
  // it. The first child is looked up here, before any child code runs.
  explicit ListWalk(cDisplayObjectList& list) : mList(list) {
    mCursor.mpNext = list.GetFirst();
    mCursor.mpOuter = list.mpCursors;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    // The destructor takes the cursor off again before the walk's frame ends.
    list.mpCursors = &mCursor;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  }
  // Pops the cursor by writing to the list, so walks must end in the reverse order of their start
  // and the list must still exist at that point.
  ~ListWalk() { mList.mpCursors = mCursor.mpOuter; }
  ListWalk(const ListWalk&) = delete;
  ListWalk& operator=(const ListWalk&) = delete;

  // The successor is fetched before the current child is handed out, so the walk can go on even if
  // that child is deleted. A child appended while the last one is being processed is not visited,
  // because the stored successor is already null.
  cDisplayObject* Next() {
    mCursor.mpCurrent = mCursor.mpNext;
    if (mCursor.mpCurrent != nullptr) mCursor.mpNext = mList.GetNext(mCursor.mpCurrent);
    return mCursor.mpCurrent;
  }
  // False once the current child left the list (it may be gone).
  bool CurrentListed() const { return mCursor.mpCurrent != nullptr; }
  // UpdateChild takes the cursor to check for itself, between its calls into the child, whether
  // the child is still listed.
  cDisplayObjectList::Cursor& GetCursor() { return mCursor; }

 private:
  cDisplayObjectList& mList;
  cDisplayObjectList::Cursor mCursor;
};

cDisplayObjectList::~cDisplayObjectList() { Clear(); }

// ---- Children -------------------------------------------------------------------------------

cDisplayObject* cDisplayObjectList::GetFirst() const {
  return mChildren.Empty() ? nullptr : ObjectOf(mChildren.Head());
}

cDisplayObject* cDisplayObjectList::GetLast() const { return mChildren.Empty() ? nullptr : ObjectOf(mChildren.Tail()); }

// Returns null for a child of another list as well as at the end, so a loop stepping with this
// stops if its child has left the list.
cDisplayObject* cDisplayObjectList::GetNext(const cDisplayObject* child) const {
  if (child == nullptr || child->mpParentList != this) return nullptr;
  const cIntrusiveNode* next = child->mSiblingLink.mpNext;
  return next == nullptr || next == mChildren.End() ? nullptr : ObjectOf(next);
}

cDisplayObject* cDisplayObjectList::GetPrevious(const cDisplayObject* child) const {
  if (child == nullptr || child->mpParentList != this) return nullptr;
  const cIntrusiveNode* previous = child->mSiblingLink.mpPrev;
  return previous == nullptr ? nullptr : ObjectOf(previous);
}

// Takes constant time, because mpParentList is set on linking and cleared by Unlink. An object
// waiting in the death list belongs to no list by this test.
bool cDisplayObjectList::Contains(const cDisplayObject* child) const {
  return child != nullptr && child->mpParentList == this;
}

// The cursors must be moved before the node is removed, since GetNext needs both the links and
// mpParentList intact. With children A, B, C and a walk standing at A, unlinking B changes the
// walk's next from B to C; unlinking A only nulls its current.
void cDisplayObjectList::Unlink(cDisplayObject* child) {
  for (Cursor* cursor = mpCursors; cursor != nullptr; cursor = cursor->mpOuter) {
    if (cursor->mpCurrent == child) cursor->mpCurrent = nullptr;
    if (cursor->mpNext == child) cursor->mpNext = GetNext(child);
  }
  mChildren.Remove(&child->mSiblingLink);
  child->mpParentList = nullptr;
  // The focus is dropped without an Unfocus call and no successor is chosen here; RemoveChild does
  // that afterwards.
  if (mpFocusObject == child) mpFocusObject = nullptr;
  if (mpPreviousFocus == child) mpPreviousFocus = nullptr;
  if (mpPendingFocus == child) mpPendingFocus = nullptr;
}

// On success the list owns the child. On refusal the caller still owns it, except after a
// kAddUnique clash, where it has been deleted and must not be touched again.
bool cDisplayObjectList::AddChild(cDisplayObject* child, uint32_t flags) {
  if (child == nullptr) return false;
  if (child->mpParentList != nullptr || child->mSiblingLink.mpNext != nullptr) {
    DebugPrintf("cDisplayObjectList: '%s' is already listed elsewhere; not added\n", child->GetID());
    return false;
  }
  // Climbs from the owner through each enclosing list's owner. A cycle would make recursive calls
  // such as FindByID and HasFlaggedDescendant run without end.
  for (const cDisplayObject* above = mpParentObject; above != nullptr;
       above = above->mpParentList != nullptr ? above->mpParentList->mpParentObject : nullptr) {
    if (above == child) {
      DebugPrintf("cDisplayObjectList: '%s' would become its own descendant; not added\n", child->GetID());
      return false;
    }
  }
  if (!IsNoneID(child->GetID())) {
    // A child that is still showing is only flagged by this and stays listed while it transitions
    // out. FindByID skips flagged children, so with both flags set the unique test below does not
    // trip over the one just replaced.
    if ((flags & kAddReplace) != 0) RemoveChild(kRemoveDestroy, FindByID(child->GetID(), false));
    if ((flags & kAddUnique) != 0 && FindByID(child->GetID(), false) != nullptr) {
      delete child;
      return false;
    }
  }
  if ((flags & kAddHead) != 0) {
    mChildren.PushFront(&child->mSiblingLink);
  } else {
    mChildren.PushBack(&child->mSiblingLink);
  }
  // Must come before RefreshFocus and SetFocus, which reject a child whose mpParentList is not
  // this list.
  child->mpParentList = this;
  RefreshFocus(child);
  child->SetEnabled(true);
  // Goes straight to ACTIVE. Without these flags a visible child starts its TRANSITION_IN at the
  // next update instead.
  if ((flags & (kAddImmediately | kAddWithFocus)) != 0 && child->mVisible != 0) {
    child->SetState(cDisplayObject::ACTIVE);
  }
  if ((flags & kAddWithFocus) != 0) SetFocus(child, 0);
  return true;
}

// Detaching hands the child back to the caller. Destroying works in two stages: a child that is
// not INACTIVE is only flagged and stays listed, and UpdateChild calls this again once its way out
// has finished; an INACTIVE child is unlinked and disposed of straight away.
bool cDisplayObjectList::RemoveChild(uint32_t mode, cDisplayObject* child) {
  if (!Contains(child)) return false;
  if (mode != kRemoveDestroy && mode != kRemoveDetach) {
    DebugPrintf("cDisplayObjectList: unknown removal mode %u for '%s'\n", mode, child->GetID());
    return false;
  }
  if (mpPreviousFocus == child) mpPreviousFocus = nullptr;
  if (mpPendingFocus == child) mpPendingFocus = nullptr;
  // Has to be read before Unlink, which clears mpFocusObject.
  const bool wasFocused = mpFocusObject == child;
  if (mode == kRemoveDetach) {
    Unlink(child);
  } else if (child->mDisplayState == cDisplayObject::INACTIVE) {
    // Unlinking comes first because the death list uses the same link in the object.
    Unlink(child);
    if (DisplayManager* manager = DisplayManager::Get()) {
      manager->QueueForDeletion(child);
    } else {
      // Without a manager nothing can still be drawing it.
      delete child;
    }
  } else {
    child->FlagForDestruction();
  }
  // With nothing selectable this passes null and leaves the list without focus. A child already
  // unlinked above gets no Unfocus call, since mpFocusObject no longer names it.
  if (wasFocused) SetFocus(FirstSelectable(), 0);
  return true;
}

void cDisplayObjectList::Clear() {
  if (mChildren.Empty()) return;
  SetFocus(nullptr, 0);
  // Takes the head afresh each time instead of stepping, so a child's destructor may remove
  // siblings without upsetting the loop.
  while (cDisplayObject* child = GetFirst()) {
    Unlink(child);
    delete child;
  }
}

// The mode is detach, so the child is deleted whatever its display state, with no transition and
// no queue. If it had the focus, another child is chosen before the delete.
bool cDisplayObjectList::DeleteChild(cDisplayObject* child) {
  if (!RemoveChild(kRemoveDetach, child)) return false;
  delete child;
  return true;
}

// All direct children are tested before any subtree is entered, so a near match wins over a deeper
// one earlier in the list. A flagged child cannot match, but its descendants are still searched.
cDisplayObject* cDisplayObjectList::FindByID(const char* id, bool recursive) const {
  if (id == nullptr) return nullptr;
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c)) {
    if (c->HasID(id) && c->mLifeState != cDisplayObject::LIFE_FLAGGED) return c;
  }
  if (!recursive) return nullptr;
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c)) {
    if (cDisplayObject* found = c->mChildList.FindByID(id, true)) return found;
  }
  return nullptr;
}

bool cDisplayObjectList::HasFlaggedDescendant() const {
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c)) {
    if (c->mLifeState == cDisplayObject::LIFE_FLAGGED || c->mChildList.HasFlaggedDescendant()) return true;
  }
  return false;
}

cDisplayObject* cDisplayObjectList::FirstSelectable() const {
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c))
    if (c->IsSelectable()) return c;
  return nullptr;
}

cDisplayObject* cDisplayObjectList::LastSelectable() const {
  for (cDisplayObject* c = GetLast(); c != nullptr; c = GetPrevious(c))
    if (c->IsSelectable()) return c;
  return nullptr;
}

// Active here means anything but INACTIVE, so children in the middle of a transition count too.
// LastActive and CountActive use the same test.
cDisplayObject* cDisplayObjectList::FirstActive() const {
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c))
    if (c->mDisplayState != cDisplayObject::INACTIVE) return c;
  return nullptr;
}

cDisplayObject* cDisplayObjectList::LastActive() const {
  for (cDisplayObject* c = GetLast(); c != nullptr; c = GetPrevious(c))
    if (c->mDisplayState != cDisplayObject::INACTIVE) return c;
  return nullptr;
}

uint32_t cDisplayObjectList::CountActive() const {
  uint32_t count = 0;
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c))
    if (c->mDisplayState != cDisplayObject::INACTIVE) ++count;
  return count;
}

uint32_t cDisplayObjectList::CountSelectable() const {
  uint32_t count = 0;
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c))
    if (c->IsSelectable()) ++count;
  return count;
}

void cDisplayObjectList::Swap(cDisplayObject* a, cDisplayObject* b) {
  if (!Contains(a) || !Contains(b) || a == b) return;
  mChildren.Swap(&a->mSiblingLink, &b->mSiblingLink);
}

// Render goes from first to last, so this makes the child the last one drawn; the former last
// child takes its old place.
void cDisplayObjectList::SwapWithLast(cDisplayObject* child) { Swap(child, GetLast()); }

void cDisplayObjectList::SwapWithFirst(cDisplayObject* child) { Swap(child, GetFirst()); }

// ---- Update and drawing -----------------------------------------------------------------------

UpdateResult cDisplayObjectList::UpdateChild(cDisplayObject* c, float dt, Cursor& cursor) {
  UpdateResult flags = kUpdateNone;
  // Keeps the state from before any change below, so that OnBecomeVisible runs only for a child
  // coming from INACTIVE and not for one turned round during TRANSITION_OUT.
  const uint32_t state = c->mDisplayState;
  // An owner on its way out takes all its children along, whatever their own mVisible says.
  if (mpParentObject != nullptr && mpParentObject->mDisplayState == cDisplayObject::TRANSITION_OUT) {
    if (state != cDisplayObject::INACTIVE && state != cDisplayObject::TRANSITION_OUT &&
        !c->SetState(cDisplayObject::TRANSITION_OUT)) {
      flags |= kUpdateBusy;
    }
  } else if (c->mVisible != 0) {
    if (state != cDisplayObject::TRANSITION_IN && state != cDisplayObject::ACTIVE) {
      if (!c->SetState(cDisplayObject::TRANSITION_IN)) {
        flags |= kUpdateBusy;
      } else if (state == cDisplayObject::INACTIVE) {
        c->OnBecomeVisible();
      }
    }
  } else if (state != cDisplayObject::INACTIVE && state != cDisplayObject::TRANSITION_OUT) {
    c->SetState(cDisplayObject::TRANSITION_OUT);
  }
  // The state change or OnBecomeVisible may have removed the child, after which c may point to
  // freed memory. The cursor is the only thing that can be asked.
  if (cursor.mpCurrent == nullptr) return flags;
  if (c->mDisplayState != cDisplayObject::INACTIVE) {
    flags |= c->Update(dt);
    // The child's own update may have removed (or deleted) it.
    if (cursor.mpCurrent == nullptr) return flags;
  }
  // A transition ends only when nothing reported being busy. A visible INACTIVE child whose Update
  // returns kUpdateNone goes through TRANSITION_IN to ACTIVE within this one call; if it returns
  // kUpdateBusy, it stays in TRANSITION_IN and is tried again at the next update.
  if (flags == kUpdateNone) {
    if (c->mDisplayState == cDisplayObject::TRANSITION_IN) {
      if (!c->SetState(cDisplayObject::ACTIVE)) flags |= kUpdateBusy;
    } else if (c->mDisplayState == cDisplayObject::TRANSITION_OUT) {
      if (!c->SetState(cDisplayObject::INACTIVE)) {
        flags |= kUpdateBusy;
      } else {
        c->OnBecomeInvisible();
        // The second stage of a removal: the child is INACTIVE now, so RemoveChild unlinks it and
        // queues or deletes it. The cursor is tested first because OnBecomeInvisible may already
        // have removed the child.
        if (cursor.mpCurrent != nullptr && c->IsDisabled()) RemoveChild(kRemoveDestroy, c);
      }
    }
  }
  return flags;
}

UpdateResult cDisplayObjectList::Update(float dt) {
  // Without children there is no focus to refresh and nothing to update.
  if (mChildren.Empty()) return kUpdateNone;
  // Replaces a focus that has stopped being selectable before the children are updated.
  RefreshFocus(mpFocusObject);
  UpdateResult result = kUpdateNone;
  ListWalk walk(*this);
  while (cDisplayObject* child = walk.Next()) result |= UpdateChild(child, dt, walk.GetCursor());
  return result;
}

void cDisplayObjectList::Render(const cDisplayContext& parent) {
  if (mChildren.Empty()) return;
  ListWalk walk(*this);
  while (cDisplayObject* child = walk.Next()) {
    if (child->mDisplayState == cDisplayObject::INACTIVE) continue;
    cDisplayContext context(child->mRect.x, child->mRect.y, child->mRect.w, child->mRect.h, child->mAlpha,
                            child->mZedOffset, child->mAddressU, child->mAddressV);
    context.DeriveFrom(parent);
    // A false PreRender skips only Render; PostRender still runs as long as the child is listed.
    // The list is asked again after each call because drawing code may remove the child.
    if (child->PreRender(context) && walk.CurrentListed()) child->Render(context);
    if (walk.CurrentListed()) child->PostRender(context);
  }
}

// ---- Focus ---------------------------------------------------------------------------------------

bool cDisplayObjectList::SetFocus(cDisplayObject* child, uint32_t propagate) {
  // A child of another list is passed on to that list, so callers can start from any list. An
  // unlisted child is refused.
  if (child != nullptr && child->mpParentList != this) {
    return child->mpParentList != nullptr ? child->mpParentList->SetFocus(child, propagate) : false;
  }
  cDisplayObject* old = mpFocusObject;
  if (child != old) mpPreviousFocus = old;
  cDisplayObject* owner = mpParentObject;
  // While a nested owner lacks the focus, the request is only stored, and RefreshFocus tries it
  // again later. Owners placed directly in a list without an owner are exempt, so their requests
  // take effect at once. The result is false although the request was kept.
  if (owner != nullptr && owner->mpParentList != nullptr && owner->mpParentList->mpParentObject != nullptr &&
      !owner->HasFocusState()) {
    mpPendingFocus = child;
    // Asks each enclosing list in turn to focus its owner, then lets RefreshFocus apply the
    // request stored above.
    if (propagate == 1) {
      owner->mpParentList->SetFocus(owner, 1);
      RefreshFocus(child);
    }
    return false;
  }
  if (child != old) {
    if (child == nullptr) {
      mpFocusObject = nullptr;
    } else if (child->IsSelectable()) {
      mpFocusObject = child;
    }
  }
  cDisplayObject* focused = mpFocusObject;
  const bool changed = focused != old;
  // The pointer may change while the owner is unfocused, but the children are not told then;
  // OnOwnerFocused makes up for the Focus call later.
  if (changed && (owner == nullptr || owner->HasFocusState())) {
    if (old != nullptr) old->Unfocus();
    if (focused != nullptr) focused->Focus();
  }
  return changed;
}

// Pass the child whose state changed, or null for a general check. Returns whether the list has a
// focus afterwards.
bool cDisplayObjectList::RefreshFocus(cDisplayObject* changed) {
  bool evaluate = true;
  if (mpParentObject != nullptr) {
    // A stored request goes before any automatic choice, and is forgotten once SetFocus reports a
    // change.
    if (mpPendingFocus != nullptr && SetFocus(mpPendingFocus, 0)) {
      mpPendingFocus = nullptr;
      return true;
    }
    if (mpParentObject->IsNotFullyOn() || !mpParentObject->HasFocusState()) evaluate = false;
  }
  if (evaluate) {
    const bool focusedOk = mpFocusObject != nullptr && mpFocusObject->IsSelectable();
    if (changed == nullptr) {
      if (!focusedOk) FocusNext();
    } else if (mpFocusObject == nullptr || (mpFocusObject == changed && !focusedOk)) {
      FocusNext();
    }
  }
  if (mpFocusObject != nullptr && !mpFocusObject->IsSelectable()) SetFocus(nullptr, 0);
  if (mpFocusObject != nullptr) mpPendingFocus = nullptr;
  return mpFocusObject != nullptr;
}

// Goes round the list once, starting after the focus. With A, B, C and the focus on C it tries A,
// then B, and stops on reaching C again, leaving the focus unchanged.
void cDisplayObjectList::FocusNext() {
  cDisplayObject* start = mpFocusObject;
  if (start == nullptr) {
    cDisplayObject* first = GetFirst();
    // SetFocus fails here if the first child is not selectable or the request was only stored; the
    // search then starts from that child.
    if (first == nullptr || SetFocus(first, 0)) return;
    start = first;
  }
  for (cDisplayObject* c = GetNext(start) != nullptr ? GetNext(start) : GetFirst(); c != start;
       c = GetNext(c) != nullptr ? GetNext(c) : GetFirst()) {
    if (c->IsSelectable()) {
      SetFocus(c, 0);
      return;
    }
  }
}

// The mirror of FocusNext: starts from the last child when there is no focus, and wraps from the
// first to the last.
void cDisplayObjectList::FocusPrevious() {
  cDisplayObject* start = mpFocusObject;
  if (start == nullptr) {
    cDisplayObject* last = GetLast();
    if (last == nullptr || SetFocus(last, 0)) return;
    start = last;
  }
  for (cDisplayObject* c = GetPrevious(start) != nullptr ? GetPrevious(start) : GetLast(); c != start;
       c = GetPrevious(c) != nullptr ? GetPrevious(c) : GetLast()) {
    if (c->IsSelectable()) {
      SetFocus(c, 0);
      return;
    }
  }
}

void cDisplayObjectList::OnOwnerFocused() {
  mpPreviousFocus = nullptr;
  RefreshFocus(mpFocusObject);
  // RefreshFocus may already have called Focus on a newly chosen child; the test avoids a second
  // call.
  if (mpFocusObject != nullptr && !mpFocusObject->HasFocusState()) mpFocusObject->Focus();
}

void cDisplayObjectList::OnOwnerUnfocused() {
  // mpFocusObject is kept, so the same child gets the focus back when the owner does, provided it
  // is still selectable.
  if (mpFocusObject != nullptr) mpFocusObject->Unfocus();
}

// ---- Input ---------------------------------------------------------------------------------------

bool cDisplayObjectList::HandleInput(const InputEvent& event) {
  {
    // The inner block ends the walk before the code below runs. The message broadcast may delete
    // the owner and this list with it, and the walk's destructor writes to the list.
    ListWalk walk(*this);
    while (cDisplayObject* child = walk.Next()) {
      // The result is ignored, so these children can listen but cannot keep the event from the
      // focused child.
      if (child != mpFocusObject && child->mTakesUnfocusedInput == 1) child->HandleInput(event);
    }
  }
  if (mpFocusObject != nullptr && mpFocusObject->HandleInput(event)) return true;
  if (event.mTriggered == 0) return false;
  const uint32_t action = event.mAction;
  // The action indexes kActionMessageIDs, so this bound has to match the table's five entries. The
  // order differs between the two: action 2 posts ID 3 and action 3 posts ID 2.
  if (action <= kActionStart) {
    if (mpParentObject == nullptr) return false;
    // The sender text must outlive the broadcast, which may delete the owner.
    const cGenString sender(mpParentObject->GetID());
    const cDisplayMessage message(sender.Text(), kActionMessageIDs[action], event.mPlayer, 0, 0, 0.0f, "");
    mpParentObject->SendMessage(message, 0);
    // No member may be used after SendMessage, since this list may be gone.
    return true;
  }
  if (action >= kActionUp && action <= kActionRight) {
    if (mpFocusObject == nullptr || !mpFocusObject->IsSelectable()) RefreshFocus(nullptr);
    if (mpFocusObject != nullptr && mpFocusObject->IsSelectable()) {
      cDisplayObject* neighbour = FindNeighbour(action, mpFocusObject->mRect);
      if (neighbour != nullptr && neighbour != mpFocusObject) {
        SetFocus(neighbour, 0);
        return true;
      }
    }
    // A direction press counts as handled whenever something is selectable, even if the focus had
    // nowhere to go, so it does not carry on to the caller.
    return CountSelectable() > 0;
  }
  return false;
}

cDisplayObject* cDisplayObjectList::SearchNeighbour(uint32_t direction, const cRect& r) const {
  // The reference point is the middle of the edge facing the direction, with y growing upwards.
  // For a rectangle at 0, 0 with width 1 and height 0.5, up gives the point 0.5, 0.5.
  float refX = r.x + r.w * 0.5f;
  float refY = r.y + r.h * 0.5f;
  switch (direction) {
    case kActionUp: refY = r.y + r.h; break;
    case kActionDown: refY = r.y; break;
    case kActionLeft: refX = r.x; break;
    case kActionRight: refX = r.x + r.w; break;
    default: return nullptr;
  }
  float best = kNoNeighbour;
  cDisplayObject* found = nullptr;
  for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c)) {
    if (c == mpFocusObject || !c->IsSelectable()) continue;
    const float cx = c->mRect.x + c->mRect.w * 0.5f;
    const float cy = c->mRect.y + c->mRect.h * 0.5f;
    bool candidate = false;
    switch (direction) {
      // The centre must lie beyond the edge and within the reference's own column, or its row for
      // left and right. From the rectangle at 0, 0 sized 1 by 0.5, a child centred at 0.75, 1
      // qualifies for up, and one centred at 1.25, 1 does not.
      case kActionUp: candidate = cy > refY && r.x <= cx && cx <= r.x + r.w; break;
      case kActionDown: candidate = cy < refY && r.x <= cx && cx <= r.x + r.w; break;
      case kActionLeft: candidate = cx < refX && r.y <= cy && cy <= r.y + r.h; break;
      default: candidate = cx > refX && r.y <= cy && cy <= r.y + r.h; break;
    }
    if (!candidate) continue;
    // Squared distances order the same way as real ones, so no root is needed. For the centre
    // 0.75, 1 and the point 0.5, 0.5 this is 0.0625 + 0.25 = 0.3125.
    const float distance = (cx - refX) * (cx - refX) + (cy - refY) * (cy - refY);
    // The strict comparison means that, of equally distant children, the first in list order wins.
    if (distance < best) {
      best = distance;
      found = c;
    }
  }
  return found;
}

cDisplayObject* cDisplayObjectList::FindNeighbour(uint32_t direction, const cRect& reference) const {
  if (cDisplayObject* found = SearchNeighbour(direction, reference)) return found;
  // A list without owner spans the full screen, two units each way.
  const float height = mpParentObject != nullptr ? mpParentObject->mRect.h : 2.0f;
  const float width = mpParentObject != nullptr ? mpParentObject->mRect.w : 2.0f;
  cRect moved = reference;
  switch (direction) {
    // Wraps round by searching from far behind. With an owner height of 2, up moves the reference
    // down by 200, so every child of the column lies above it and the lowest is nearest. Only one
    // axis moves, so the column or row condition stays the same.
    case kActionUp: moved.y -= kWrapDistance * height; break;
    case kActionDown: moved.y += kWrapDistance * height; break;
    case kActionLeft: moved.x += kWrapDistance * width; break;
    case kActionRight: moved.x -= kWrapDistance * width; break;
    default: return nullptr;
  }
  return SearchNeighbour(direction, moved);
}

// ---- Serialised form ---------------------------------------------------------------------------

bool cDisplayObjectList::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  bool ok = true;
  if (s->IsSaving()) {
    if (s->BeginObject("Children", cSerialiser::kObjectNamed)) {
      for (cDisplayObject* c = GetFirst(); c != nullptr; c = GetNext(c)) {
        // Only marked children are written, and loading deletes only marked ones, so unmarked
        // children stay in place through a load.
        if (c->mMarker == 0) continue;
        const char* name = c->GetID();
        if (!s->BeginObject(name, cSerialiser::kObjectNamed)) {
          ok = false;
          continue;
        }
        cSerialiseObject* object = c;
        // The call stands before ok, so one failure does not stop the remaining children from
        // being written.
        ok = s->SerialiseDynamicObject(&object) && ok;
        s->EndObject(name);
      }
      s->EndObject("Children");
    } else {
      ok = false;
    }
    if ((s->GetOptions() & cSerialiser::DynCreate) != 0) {
      cSerialiseObject* owner = mpParentObject;
      cSerialiseObject* focus = mpFocusObject;
      ok = s->Serialise("mpParentObject", &owner) && ok;
      ok = s->Serialise("mpFocusObject", &focus) && ok;
    }
    return ok;
  }

  if (s->BeginObject("Children", cSerialiser::kObjectPlain)) {
    for (cDisplayObject* c = GetFirst(); c != nullptr;) {
      // Fetched before the delete, after which c can no longer be stepped from.
      cDisplayObject* next = GetNext(c);
      if (c->mMarker != 0) DeleteChild(c);
      c = next;
    }
    // Enters the first saved child; the loop then moves from sibling to sibling at the same level.
    // An empty list skips this and is not an error.
    if (s->CountChildren(nullptr) > 0 && s->BeginObject(nullptr, cSerialiser::kObjectPlain)) {
      do {
        const cGenString name(s->GetNodeName());
        cSerialiseObject* loaded = nullptr;
        ok = s->SerialiseDynamicObject(&loaded) && ok;
        // In a do-while loop, continue jumps to the condition, so NextSibling still advances past
        // an entry that could not be used.
        if (loaded == nullptr) continue;
        cDisplayObject* child = AdoptLoadedObject(s, loaded);
        if (child == nullptr) {
          ok = false;
          continue;
        }
        child->SetID(name.Text());
        // Linked directly instead of through AddChild, so no ID check applies and saved children
        // sharing a name are all kept. They follow any unmarked children that stayed, in their
        // saved order.
        mChildren.PushBack(&child->mSiblingLink);
        child->mpParentList = this;
        RefreshFocus(child);
        child->SetEnabled(true);
      } while (s->NextSibling(nullptr));
      s->EndObject(nullptr);
    }
    s->EndObject("Children");
  } else {
    ok = false;
  }
  // Identifiers only: the owner is the object that holds this list, and the
  // focus is worked out again from the children.
  const uint32_t mask = s->GetReportMask();
  // Both entries are written only under DynCreate, so their absence is normal. Their results do
  // not count towards ok, and the caller's report mask is put back afterwards.
  s->SetReportMask(mask | cSerialiser::kSeverityMissing);
  uint32_t identifier = 0;
  s->Serialise("mpParentObject", &identifier, 0u, 0xFFFFFFFFu);
  s->Serialise("mpFocusObject", &identifier, 0u, 0xFFFFFFFFu);
  s->SetReportMask(mask);
  return ok;
}
