// cSoundObjectBase: parameter combining and list membership (see cSoundObjectBase.h).
#include "audio/cSoundObjectBase.h"

#include <initializer_list>

#include "audio/SoundManager.h"

namespace {

// Merges an object's own parameters with its parent's into the effective record, and keeps list
// membership consistent when objects die. A link's mpList names the list it is in, null meaning
// none, and each unlinking here resets it.
void Unlink(cSoundObjectLink& link) {
  if (link.mpList != nullptr) link.mpList->Remove(&link);
  link.mpList = nullptr;
}

}  // namespace

cSoundObjectBase::cSoundObjectBase() {
  mUpdateLink.mpOwner = this;
  mControlLink.mpOwner = this;
}

cSoundObjectBase::~cSoundObjectBase() {
  Unlink(mUpdateLink);
  Unlink(mControlLink);
  // Children outlive their parent unlinked.
  for (cIntrusiveList* list : {&mUpdateList, &mControlList}) {
    while (!list->Empty()) {
      auto* link = static_cast<cSoundObjectLink*>(list->Head());
      list->Remove(link);
      // Without this the child's own destructor would call Remove on a list that no longer exists.
      link->mpList = nullptr;
    }
  }
}

void cSoundObjectBase::CombineParams(const cSoundParams* parent) {
  if (parent == nullptr || mInheritFlags == 0) {
    // The copy takes mOwn's dirty bits along, so they are cleared only afterwards.
    mEffective = mOwn;
    mOwn.mDirty = 0;
    return;
  }
  const uint32_t inherit = mInheritFlags;
  cSoundParams& e = mEffective;
  // Volume and pitch multiply, the other inherited values add: volumes 0.5 and 0.5 give 0.25, pans
  // 0.2 and 0.1 give 0.3.
  e.SetVolume((inherit & cSoundParams::kVolume) ? mOwn.mVolume * parent->mVolume : mOwn.mVolume);
  e.SetPitch((inherit & cSoundParams::kPitch) ? mOwn.mPitch * parent->mPitch : mOwn.mPitch);
  e.SetBaseFrequency(mOwn.mBaseFrequency);
  e.SetPan((inherit & cSoundParams::kPan) ? mOwn.mPan + parent->mPan : mOwn.mPan);
  e.SetAux((inherit & cSoundParams::kAux) ? mOwn.mAux + parent->mAux : mOwn.mAux);
  e.SetPosition((inherit & cSoundParams::kPosition) ? mOwn.mPosition + parent->mPosition : mOwn.mPosition);
  e.UpdateVelocity(SoundManager::GetFrameTime());
  const bool addDistance = (inherit & cSoundParams::kDistance) != 0;
  e.mMinDistance = addDistance ? mOwn.mMinDistance + parent->mMinDistance : mOwn.mMinDistance;
  e.mMaxDistance = addDistance ? mOwn.mMaxDistance + parent->mMaxDistance : mOwn.mMaxDistance;
  // The distances are written straight to the fields, so their dirty bit is set by hand.
  e.mDirty |= cSoundParams::kDistance;
  mOwn.mDirty = 0;
}

void cSoundObjectBase::FindNearestListener() {
  // Searches with the effective record, so CombineParams has to run first for the current position
  // to count.
  mpNearestListener = SoundManager::Instance()->FindNearestListener(&mEffective);
}
