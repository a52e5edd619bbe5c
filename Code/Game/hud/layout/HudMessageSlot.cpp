// HudMessageSlot: registration, row flags and the recorded bar shifts.
#include "hud/layout/HudMessageSlot.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/display/Display.h"
#include "hud/layout/HudLayout.h"

namespace {

// Stacks the registered bars of a viewport by shifting them past rows whose flag is zero, and puts
// them back before shifting them again. Register and SetFlag record data and raise mDirty; Update
// then runs UndoShifts followed by ApplyShifts, and mApplied tells which of the two has work to
// do. Entries are counted per viewport, but an entry's row kind is shared by the four viewports,
// so their HUDs have to register the same kinds in the same order.
HudMessageSlot* gpSlot = nullptr;

bool ValidViewport(int32_t viewport) { return viewport >= 0 && viewport < HudMessageSlot::kViewports; }

}  // namespace

HudMessageSlot* HudMessageSlot::Create() {
  if (gpSlot != nullptr) return gpSlot;
  gpSlot = new (std::nothrow) HudMessageSlot();
  if (gpSlot == nullptr) DebugPrintf("HudMessageSlot: no memory; the mission bars are not stacked\n");
  return gpSlot;
}

void HudMessageSlot::Destroy() {
  delete gpSlot;
  gpSlot = nullptr;
}

HudMessageSlot* HudMessageSlot::Get() { return gpSlot; }

HudMessageSlot::HudMessageSlot() {
  for (int32_t v = 0; v < kViewports; ++v) ResetViewport(v);
}

HudMessageSlot::~HudMessageSlot() = default;

void HudMessageSlot::ResetViewport(int32_t viewport) {
  if (!ValidViewport(viewport)) {
    DebugPrintf("HudMessageSlot::ResetViewport: viewport %d refused (0 to %d)\n", int(viewport), kViewports - 1);
    return;
  }
  for (int32_t e = 0; e < kEntries; ++e) {
    mpObjects[viewport][e] = nullptr;
    mSaved[viewport][e] = Saved();
    mRowKinds[e] = kUnsetKind;
  }
  mCounts[viewport] = 0;
  for (int32_t k = 0; k < kRowKinds; ++k) {
    mShifts[viewport][k] = 0.0f;
    mFlags[viewport][k] = 0;
  }
  // The other viewports' bars stay moved: their shifts stay recorded, the
  // next layout leaves those rows alone, and the undo after it moves them
  // back.
  mApplied = 0;
  mDirty = 0;
}

void HudMessageSlot::ForgetViewport(int32_t viewport) {
  if (!ValidViewport(viewport)) return;
  for (int32_t e = 0; e < kEntries; ++e) {
    mpObjects[viewport][e] = nullptr;
    mSaved[viewport][e] = Saved();
  }
  mCounts[viewport] = 0;
  for (float& shift : mShifts[viewport]) shift = 0.0f;
}

// The new entry starts as not moved, so the undo at the head of the next Update passes over it. A
// null object is accepted and uses up an entry; the layout loops skip it.
bool HudMessageSlot::Register(cDisplayObject* object, int32_t rowKind, int32_t viewport) {
  if (rowKind < 0 || rowKind >= kRowKinds || !ValidViewport(viewport)) return false;
  if (mCounts[viewport] >= kEntries) return false;
  const int32_t entry = mCounts[viewport];
  mpObjects[viewport][entry] = object;
  mSaved[viewport][entry] = Saved();
  mRowKinds[entry] = rowKind;
  mCounts[viewport] = entry + 1;
  mDirty = 1;
  return true;
}

void HudMessageSlot::SetFlag(uint32_t value, int32_t rowKind, int32_t viewport) {
  if (rowKind < 0 || rowKind >= kRowKinds || !ValidViewport(viewport)) return;
  // An unchanged value leaves mDirty alone, so setting the same flags on every render causes no
  // new layout.
  if (mFlags[viewport][rowKind] != value) mDirty = 1;
  mFlags[viewport][rowKind] = value;
}

void HudMessageSlot::Update() {
  if (mApplied != 0 && mDirty == 0) return;
  // The undo comes first because it needs the last layout's shifts and saved places, and because
  // ApplyShifts returns at once while mApplied is set.
  UndoShifts();
  ApplyShifts();
  mDirty = 0;
}

void HudMessageSlot::Revert() {
  UndoShifts();
  mDirty = 1;
}

float HudMessageSlot::GetShift(int32_t rowKind, int32_t viewport) const {
  if (rowKind < 0 || rowKind >= kRowKinds || !ValidViewport(viewport)) return 0.0f;
  return mShifts[viewport][rowKind];
}

int32_t HudMessageSlot::GetCount(int32_t viewport) const { return ValidViewport(viewport) ? mCounts[viewport] : 0; }

// The bar and its direct children get the same dy. Each place is saved before it changes; from the
// ninth child on nothing is saved, and MoveBack subtracts dy instead.
void HudMessageSlot::Move(cDisplayObject* object, float dy, Saved* saved) {
  saved->mMoved = 1;
  saved->mY = object->mRect.y;
  object->SetPosition(object->mRect.x, object->mRect.y + dy);
  object->SetSize(object->mRect.w, object->mRect.h);
  cDisplayObjectList* children = object->GetChildList();
  int32_t n = 0;
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child), ++n) {
    if (n < kSavedChildren) saved->mChildY[n] = child->mRect.y;
    child->SetPosition(child->mRect.x, child->mRect.y + dy);
    child->SetSize(child->mRect.w, child->mRect.h);
  }
}

void HudMessageSlot::MoveBack(cDisplayObject* object, float dy, const Saved& saved) {
  object->SetPosition(object->mRect.x, saved.mY);
  object->SetSize(object->mRect.w, object->mRect.h);
  cDisplayObjectList* children = object->GetChildList();
  int32_t n = 0;
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child), ++n) {
    child->SetPosition(child->mRect.x, n < kSavedChildren ? saved.mChildY[n] : child->mRect.y - dy);
    child->SetSize(child->mRect.w, child->mRect.h);
  }
}

void HudMessageSlot::ApplyShifts() {
  if (mApplied != 0) return;
  const int32_t count = HudViewportCount();
  for (int32_t v = 0; v < count; ++v) {
    int32_t before[kRowKinds];
    // Counts the empty rows ahead of each kind. With flags 0, 0, 1 the counts are 0, 1, 2, so a
    // bar of kind 2 measured at 0.1 shifts by 0.1 x 0.65 x 2 = 0.13. Kind 0 has nothing ahead of
    // it and stays put.
    before[0] = 0;
    before[1] = mFlags[v][0] == 0 ? 1 : 0;
    before[2] = before[1] + (mFlags[v][1] == 0 ? 1 : 0);
    bool fresh[kRowKinds];
    // Taken before the loop fills in new shifts: a second bar of the same kind must still move,
    // while a row whose shift was left from an earlier layout must not move twice.
    for (int32_t k = 0; k < kRowKinds; ++k) fresh[k] = mShifts[v][k] == 0.0f;
    for (int32_t e = 0; e < mCounts[v]; ++e) {
      cDisplayObject* object = mpObjects[v][e];
      const int32_t k = mRowKinds[e];
      if (object == nullptr || k < 0 || k >= kRowKinds || mFlags[v][k] == 0 || !fresh[k]) continue;
      // The first bar of a row sets the shift, and later bars of that row reuse it, so they stay
      // level even when their heights differ.
      if (mShifts[v][k] == 0.0f) {
        // The first direct child under full-screen size is a bar part;
        // full-screen children are holders and are passed over.
        float height = object->mRect.h;
        cDisplayObjectList* children = object->GetChildList();
        if (children->Count() > 0) {
          for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
            if (child->mRect.h < 2.0f) {
              height = child->mRect.h;
              break;
            }
          }
        }
        mShifts[v][k] = height * kRowShiftFactor * float(before[k]);
      }
      if (before[k] != 0) Move(object, mShifts[v][k], &mSaved[v][e]);
    }
  }
  mApplied = 1;
}

void HudMessageSlot::UndoShifts() {
  if (mApplied == 0) return;
  const int32_t count = HudViewportCount();
  for (int32_t v = 0; v < count; ++v) {
    for (int32_t e = 0; e < mCounts[v]; ++e) {
      cDisplayObject* object = mpObjects[v][e];
      const int32_t k = mRowKinds[e];
      Saved& saved = mSaved[v][e];
      // Mended: only a bar that was moved goes back, to the place it had.
      if (object == nullptr || saved.mMoved == 0) continue;
      saved.mMoved = 0;
      MoveBack(object, k >= 0 && k < kRowKinds ? mShifts[v][k] : 0.0f, saved);
    }
    // Cleared after the viewport's bars are back, since MoveBack needs the shift for children
    // without a saved place. Zero also marks the row as fresh for the next layout.
    for (int32_t k = 0; k < kRowKinds; ++k) mShifts[v][k] = 0.0f;
  }
  mApplied = 0;
}
