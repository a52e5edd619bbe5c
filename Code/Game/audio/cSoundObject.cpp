// cSoundObject: groups of sound objects (see cSoundObject.h).
#include "audio/cSoundObject.h"

#include <initializer_list>

#include "Kiln/DebugOutput.h"

// Passes calls on a group down to its children through two lists, one for control and parameters
// and one for time steps, so a child may follow either or both. Parameters flow from the parent
// through ApplyParams, while a position set on the group waits for the next Update. The
// constructor gives the group's own parameters their starting values.
cSoundObject::cSoundObject() {
  mOwn.SetVolume(1.0f);
  mOwn.SetPitch(1.0f);
  mOwn.SetPan(0.0f);
  mOwn.SetAux(1.0f);
  mOwn.SetPosition(cVector3{0.0f, 0.0f, 0.0f});
}

cSoundObject::~cSoundObject() {
  // Must happen here, while the children are still linked; the base destructor empties the lists.
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Stop(); });
  // The base destructor unlinks the children.
}

bool cSoundObject::Play() {
  mEffective.mDirty = cSoundParams::kAll;
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Play(); });
  return true;
}

bool cSoundObject::Stop() {
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Stop(); });
  return true;
}

bool cSoundObject::Pause() {
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Pause(); });
  return true;
}

bool cSoundObject::Resume() {
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Resume(); });
  return true;
}

bool cSoundObject::Poll() {
  ForEachChild(mControlList, [](cSoundObjectBase* child) { child->Poll(); });
  return true;
}

bool cSoundObject::Update(float dt) {
  const bool move = mPositionPending != 0;
  const cVector3 position = mPendingPosition;
  ForEachChild(mUpdateList, [&](cSoundObjectBase* child) {
    // The position goes into the child's own parameters before its step, so that step already sees
    // it. It is handed over once, and children added later do not receive it.
    if (move) child->OwnParams().SetPosition(position);
    child->Update(dt);
  });
  mPositionPending = 0;
  return true;
}

bool cSoundObject::ApplyParams(const cSoundParams* parent) {
  CombineParams(parent);
  const cSoundParams* mine = &mEffective;
  ForEachChild(mControlList, [&](cSoundObjectBase* child) { child->ApplyParams(mine); });
  // Cleared only after the children have run, because they receive this record with its dirty
  // bits.
  mEffective.mDirty = 0;
  return true;
}

bool cSoundObject::AddChild(cSoundObjectBase* child, int32_t mode) {
  if (child == nullptr || child == this || mode < kControl || mode > kBoth) return false;
  // A child has one link per list, so a second parent would overwrite the links the first list
  // still runs through.
  if (child->mControlLink.mpList != nullptr || child->mUpdateLink.mpList != nullptr) {
    DebugPrintf("cSoundObject::AddChild - the object already has a parent; not added\n");
    return false;
  }
  if (mode & kControl) {
    mControlList.PushFront(&child->mControlLink);
    child->mControlLink.mpList = &mControlList;
  }
  if (mode & kUpdate) {
    mUpdateList.PushFront(&child->mUpdateLink);
    child->mUpdateLink.mpList = &mUpdateList;
  }
  return true;
}

bool cSoundObject::RemoveChild(cSoundObjectBase* child) {
  if (child == nullptr) return false;
  bool found = false;
  for (cSoundObjectLink* link : {&child->mControlLink, &child->mUpdateLink}) {
    // Checks each link by its list, so a child of another group is left alone and one added with a
    // single mode is still found. The null mpList lets AddChild take the child again.
    if (link->mpList != &mControlList && link->mpList != &mUpdateList) continue;
    link->mpList->Remove(link);
    link->mpList = nullptr;
    found = true;
  }
  return found;
}

void cSoundObject::SetPosition(float x, float y, float z) {
  mPendingPosition = cVector3{x, y, z};
  mPositionPending = 1;
}
