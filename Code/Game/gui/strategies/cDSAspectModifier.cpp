// The aspect modifier.
#include "gui/strategies/cDSAspectModifier.h"

#include "Kiln/Utf8.h"
#include "gui/display/Display.h"

namespace {

// Fits the owner's rectangle to the current aspect mode. Mode 0 uses the stored 4:3 rectangle;
// other modes derive one from it, or take the custom rectangle. Changes of mode, modifier or owner
// all end in Apply, which writes the result to the owner. The ratio falls back to 4:3 when there
// is no display manager.
float AspectRatioOf(uint32_t mode) {
  DisplayManager* manager = DisplayManager::Get();
  return manager != nullptr ? manager->GetAspectRatio(mode) : 4.0f / 3.0f;
}

}  // namespace

cDSAspectModifier::cDSAspectModifier() {
  if (DisplayManager* manager = DisplayManager::Get()) mAppliedMode = manager->GetAspectMode();
  mProperties.Register("mModifier", &mModifier, cVariant::kU32);
  mProperties.Register("mModifierRect", &mModifierRect, cVariant::kRect);
}

// With k = 0.75 and a 2 by 2 rectangle, modifier 1 gives a width of 1.5 and modifier 2 gives 1.75;
// modifier 3 gives a height of about 2.67 and modifier 4 about 2.33. An unknown modifier leaves
// the rectangle as it is.
cRect cDSAspectModifier::GetModeRect() const {
  const float k = (4.0f / 3.0f) / AspectRatioOf(mAppliedMode);
  const cRect& r = mRect43;
  float w = r.w, h = r.h;
  switch (mModifier) {
    case 0: return r;
    case 1: w = r.w * k; break;
    case 2: w = r.w * (1.0f - (1.0f - k) * 0.5f); break;
    case 3: h = r.h * (1.0f / k); break;
    case 4: h = r.h * (1.0f - (1.0f - 1.0f / k) * 0.5f); break;
    case kModifierRect: return mModifierRect;
    default: return r;
  }
  // Half the size difference goes to each side, so the centre stays put: x = -1 with the width
  // going from 2 to 1.5 becomes -0.75.
  return cRect(r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h);
}

void cDSAspectModifier::Apply() {
  if (mpParent == nullptr) return;
  const cRect rect = mAppliedMode == 0 ? mRect43 : GetModeRect();
  mpParent->SetPosition(rect.x, rect.y);
  mpParent->SetSize(rect.w, rect.h);
}

void cDSAspectModifier::SetOwner(cDisplayObject* object) {
  cDisplayStrategy::SetOwner(object);
  if (object == nullptr) return;
  mRect43 = object->mRect;
  mModifierRect = object->mRect;
  Apply();
}

// The owner's rectangle must be saved before mAppliedMode changes, since the old mode decides
// where it goes. Under the other modifiers it is not saved, because it is derived again from
// mRect43.
void cDSAspectModifier::SetAspectMode(uint32_t mode) {
  if (mode == mAppliedMode) return;
  if (mpParent != nullptr) {
    // Edits made on one screen shape are kept for it.
    if (mAppliedMode == 0) {
      mRect43 = mpParent->mRect;
    } else if (mModifier == kModifierRect) {
      mModifierRect = mpParent->mRect;
    }
  }
  mAppliedMode = mode;
  Apply();
}

void cDSAspectModifier::SetModifier(uint32_t modifier) {
  mModifier = modifier;
  Apply();
}

void cDSAspectModifier::SetModifierRect(const cRect& rect) {
  mModifierRect = rect;
  mModifier = kModifierRect;
  Apply();
}

void cDSAspectModifier::SetProperty(cPropertyList::Entry* entry, const cVariant& value) {
  cDisplayStrategy::SetProperty(entry, value);
  if (entry != nullptr && entry->mpName != nullptr && strcomparei(entry->mpName, "mModifier") == 0 &&
      mModifier == kModifierRect) {
    // Choosing 5 by property overwrites the custom rectangle; SetModifier keeps the one already
    // stored.
    mModifierRect = mRect43;
  }
  Apply();
}
