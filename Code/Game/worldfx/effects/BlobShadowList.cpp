// Blob shadows (see BlobShadowList.h).
#include "worldfx/effects/BlobShadowList.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"

namespace {

// The registered list, where a shadow being destroyed looks to take itself out. The list's
// destructor sets this back to null when it is the registered one, so a shadow that outlives the
// list skips the removal.
BlobShadowList* gpBlobShadows = nullptr;
constexpr uint32_t kModeVideoMemory = 5;
constexpr uint32_t kBackBufferFormat = 0x8000;

}  // namespace

BlobShadow::~BlobShadow() {
  // A shadow deleted while listed would leave a dangling entry.
  if (gpBlobShadows != nullptr) gpBlobShadows->RemoveAll(this);
}

BlobShadowList* GetBlobShadowList() { return gpBlobShadows; }
void SetBlobShadowList(BlobShadowList* list) { gpBlobShadows = list; }

BlobShadowList::BlobShadowList(int32_t capacity) : mCapacity(capacity) {
  if (!mList.InitPool(capacity)) DebugPrintf("BlobShadowList: no pool of %d nodes\n", static_cast<int>(capacity));
  mpShadowTexture = new (std::nothrow) cTexture();
  if (mpShadowTexture != nullptr &&
      !mpShadowTexture->CreateInVRAM(kModeVideoMemory, kTextureSize, kTextureSize, kBackBufferFormat, false)) {
    DebugPrintf("BlobShadowList: the shared shadow texture was not made\n");
  }
  // Its device memory exists only during the kind-2 pass.
  if (mpShadowTexture != nullptr) mpShadowTexture->Destroy();
  mList.RemoveAll();
}

BlobShadowList::~BlobShadowList() {
  while (mList.Head() != nullptr) Remove(static_cast<BlobShadow*>(mList.Head()->mpPayload));
  if (gpBlobShadows == this) gpBlobShadows = nullptr;
  delete mpShadowTexture;
  mList.Clear();
}

int32_t BlobShadowList::GetFreeNodes() const {
  return mList.GetPool() != nullptr ? mList.GetPool()->GetFreeCount() : 0;
}

// The same object may be added again and then counts again: a kind-2 shadow added twice raises
// both mCount and mTexturePassCount by 2.
int32_t BlobShadowList::Add(BlobShadow* shadow) {
  if (shadow == nullptr) return 0;
  if (mList.Count() >= mList.GetCapacity()) {
    DebugTrace("Ballz mate!  Too many basic shadows!\n");
    return 0;
  }
  if (mList.PushBack(shadow) == 0) return 0;
  // Remove reads mKind again to undo this count, so a shadow's kind must stay the same while it is
  // listed.
  if (shadow->mKind == BlobShadow::kKindTexturePass) ++mTexturePassCount;
  mCount = mList.Count();
  DebugTrace("BlobShadowList: a kind-%d shadow listed (%d listed)\n", static_cast<int>(shadow->mKind),
             static_cast<int>(mCount));
  return 1;
}

// Takes out one entry per call and lowers the counts by one entry, which is why RemoveAll repeats
// it until Find gives null.
void BlobShadowList::Remove(BlobShadow* shadow) {
  PooledListNode* node = mList.Find(shadow);
  if (node == nullptr) return;
  if (shadow->mKind == BlobShadow::kKindTexturePass) --mTexturePassCount;
  mList.Unlink(node);
  mCount = mList.Count();
}

void BlobShadowList::RemoveAll(BlobShadow* shadow) {
  while (mList.Find(shadow) != nullptr) Remove(shadow);
}

// NextWalk takes no node, so the walk's position lives in the list itself. A shadow's Update must
// not start another walk over the same list.
void BlobShadowList::Update() {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk())
    static_cast<BlobShadow*>(node->mpPayload)->Update();
}

void BlobShadowList::Render() {
  SetWorldMatrixConstants(Renderer::GetViewProjection());
  Renderer::DisableZWrite();
  RenderState::EnableAlphaBlend();
  Renderer::SetCullMode(Platform::kCullNone);
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
    auto* shadow = static_cast<BlobShadow*>(node->mpPayload);
    if (shadow->mKind != BlobShadow::kKindTexturePass) shadow->Render();
  }
  // The count spares a view without kind-2 shadows from making the texture's device memory. It
  // must match the list exactly, or the second walk would be skipped or run for nothing.
  if (mTexturePassCount > 0 && mpShadowTexture != nullptr) {
    mpShadowTexture->Create();
    Renderer::MarkTargetSwitch(0, 0);
    for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk()) {
      auto* shadow = static_cast<BlobShadow*>(node->mpPayload);
      if (shadow->mKind == BlobShadow::kKindTexturePass) shadow->Render();
    }
    mpShadowTexture->Destroy();
  }
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
  Renderer::MarkTargetSwitch(0, 1);
}

void BlobShadowList::Clear() {
  // This empties the pooled list directly and bypasses Remove, so both counts have to be zeroed by
  // hand.
  mList.RemoveAll();
  mCount = 0;
  mTexturePassCount = 0;
}
