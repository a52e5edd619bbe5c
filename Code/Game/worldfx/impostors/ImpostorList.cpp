// ImpostorList: the global list of impostors, the near set and the choice
// of the one picture each viewport takes per frame; and the scene pass's
// three impostor steps.
#include <new>

#include "Kiln/DebugOutput.h"
#include "render/camera/Camera.h"
#include "worldfx/impostors/ImpostorLocal.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/SceneSteps.h"

namespace {

// Each viewport's turn starts in UpdateForCamera, which ranks the impostors by depth, lets each
// one decide how it will be drawn and leaves at most one in mpSelected. The scene steps then act
// on those decisions: RenderTextures photographs the selected impostor, and Render and
// RenderBillboards draw from the per-camera states. Viewport 0 has to be updated first, because
// its update restarts the depths that the ranking reads.
ImpostorList* gpImpostorList = nullptr;

void RenderTexturesStep(void* context, const SceneStepArgs& args) {
  static_cast<ImpostorList*>(context)->RenderTextures(*args.mpCamera, args.mViewport);
}
void RenderStep(void* context, const SceneStepArgs& args) {
  static_cast<ImpostorList*>(context)->Render(*args.mpCamera, args.mViewport, true);
}
void RenderBillboardsStep(void* context, const SceneStepArgs& args) {
  static_cast<ImpostorList*>(context)->RenderBillboards(*args.mpCamera, args.mViewport);
}
void ClearGlobalList() {
  if (gpImpostorList != nullptr) gpImpostorList->Clear();
}

}  // namespace

ImpostorList* GetImpostorList() { return gpImpostorList; }

// The pool gets as many nodes as Add admits impostors.
ImpostorList::ImpostorList() { mList.InitPool(kCapacity); }

bool ImpostorList::Add(cImposter* impostor) {
  if (impostor == nullptr) return false;
  if (mList.Count() >= kCapacity) {
    DebugPrintf("Ballz mate!  Too many impostors pal!\n");
    return false;
  }
  return mList.PushBack(impostor) != 0;
}

// ~cImposter calls this too, so no selection outlives its impostor. All viewports are searched
// because several can select the same one.
bool ImpostorList::Remove(cImposter* impostor) {
  // A removed impostor is no longer photographed, even this frame.
  for (cImposter*& selected : mpSelected)
    if (selected == impostor) selected = nullptr;
  return mList.Remove(impostor);
}

bool ImpostorList::Contains(const cImposter* impostor) const { return mList.Find(impostor) != nullptr; }

// RenderTextures reads the selections without consulting the list, so both must be emptied
// together.
void ImpostorList::Clear() {
  mList.RemoveAll();
  for (cImposter*& selected : mpSelected) selected = nullptr;
}

void ImpostorList::Update() {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
    cImposter* impostor = PayloadOf<cImposter>(node);
    impostor->CallOwner(impostor->mpUpdate);
  }
}

void ImpostorList::UpdateForCamera(const RenderCamera& camera, int32_t c, int32_t nearCount) {
  if (c < 0 || c >= kMaxViewports) return;
  // Cleared before the empty-list return, so last frame's choice is not photographed again.
  mpSelected[c] = nullptr;
  if (mList.Empty()) return;

  // The near set: the nearCount nearest impostors, those drawing their
  // models first, never those that only draw the billboard.
  if (nearCount > kCapacity) nearCount = kCapacity;
  float distances[kCapacity];
  cImposter* nearest[kCapacity];
  for (int32_t i = 0; i < nearCount; ++i) {
    distances[i] = cImposter::kFar;
    nearest[i] = nullptr;
  }
  for (PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) {
    cImposter* impostor = PayloadOf<cImposter>(node);
    if (!impostor->Valid(c)) continue;
    impostor->mViews[c].mNear = 0;
    const uint32_t mode = impostor->mViews[c].mMode;
    if (mode == cImposter::kModeBillboard) continue;
    // This depth comes from earlier Update calls: for viewport 0 it is last frame's minimum over
    // the cameras, for viewport 1 only what camera 0 has measured this frame. An impostor outside
    // every view still has kFar and fails the test below.
    float d = impostor->mNearestDepth;
    // A models-mode impostor at depth 50 becomes -99950 and beats an automatic one at 3. kFar is
    // too large for the subtraction to change it.
    if (mode == cImposter::kModeModels) d -= 100000.0f;
    for (int32_t i = 0; i < nearCount; ++i) {
      if (!(distances[i] > d)) continue;
      // With 10, 20, 30 held and d = 15, 20 moves to the last slot, 30 drops out and 15 takes slot
      // 1.
      for (int32_t k = nearCount - 1; k > i; --k) {
        distances[k] = distances[k - 1];
        nearest[k] = nearest[k - 1];
      }
      distances[i] = d;
      nearest[i] = impostor;
      break;
    }
  }
  for (int32_t i = 0; i < nearCount; ++i)
    if (distances[i] != cImposter::kFar) nearest[i]->mViews[c].mNear = 1;

  Frustum frustum;
  frustum.Build(camera, 0);
  float best = 0.0f;
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
    cImposter* impostor = PayloadOf<cImposter>(node);
    const float priority = impostor->Update(camera, c, frustum);
    // Every impostor is updated even after a dirty one returns kFar, since Update also sets its
    // state. The strict test ignores priority 0 and gives ties to the earlier entry, so other
    // dirty cells wait for later frames.
    if (priority > best) {
      best = priority;
      mpSelected[c] = impostor;
    }
  }
  if (mpSelected[c] != nullptr) mpSelected[c]->mViews[c].mState = cImposter::kStateRefresh;
}

void ImpostorList::RenderTextures(const RenderCamera& camera, int32_t c) {
  if (cImposter* selected = GetSelected(c)) selected->RenderToTexture(camera, c);
}

void ImpostorList::Render(const RenderCamera& camera, int32_t c, bool flag) {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk())
    PayloadOf<cImposter>(node)->Render(camera, c, flag);
}

// Render must have run for the same viewport just before: it fills the impostor's single
// mBillboard with that camera's cell and size, which this draw reuses.
void ImpostorList::RenderBillboards(const RenderCamera& camera, int32_t c) {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk())
    PayloadOf<cImposter>(node)->RenderBillboard(camera, c);
}

void ImpostorList::Dump() {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
  }
}

bool CreateImpostorList() {
  if (gpImpostorList == nullptr) {
    gpImpostorList = new (std::nothrow) ImpostorList();
    if (gpImpostorList == nullptr) return false;
    ResetImpostorSizeChanges();
  }
  // Set on every call, so a repeated call keeps the list but restores the steps and the hook.
  SetSceneStep(SceneStep::kImpostorTextures, &RenderTexturesStep, gpImpostorList);
  SetSceneStep(SceneStep::kImpostors, &RenderStep, gpImpostorList);
  SetSceneStep(SceneStep::kImpostorBillboards, &RenderBillboardsStep, gpImpostorList);
  SetImpostorListClearHook(&ClearGlobalList);
  return true;
}

void DestroyImpostorList() {
  SetSceneStep(SceneStep::kImpostorTextures, nullptr, nullptr);
  SetSceneStep(SceneStep::kImpostors, nullptr, nullptr);
  SetSceneStep(SceneStep::kImpostorBillboards, nullptr, nullptr);
  SetImpostorListClearHook(nullptr);
  delete gpImpostorList;
  // Impostors may be deleted after the list, as their destructor tests this pointer for null.
  gpImpostorList = nullptr;
}
