// Fuzzes the anims.txt reader from memory: the input is a whole file,
// unterminated. The list stays within its 64 animations, every listed one
// is found by its own name, and updates (including odd steps) keep the
// offsets finite and the frames within their arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/QuietLog.h"
#include "worldfx/texanim/TexAnims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  TexAnimManager manager;
  manager.Read(reinterpret_cast<const char*>(data), size);
  if (manager.GetCount() < 0 || manager.GetCount() > TexAnimManager::TEX_ANIM_MAX) abort();
  for (const PooledListNode* node = manager.GetList().Head(); node != nullptr; node = node->mpNext) {
    TexAnim* animation = PayloadOf<TexAnim>(node);
    TexAnim* found = manager.FindForTexture(animation->GetName());
    if (found == nullptr) abort();
  }
  for (float dt : {0.016f, 0.5f, 3.0f, -0.25f, 1e30f}) {
    manager.Update(dt);
    for (const PooledListNode* node = manager.GetList().Head(); node != nullptr; node = node->mpNext) {
      const TexAnim* animation = PayloadOf<TexAnim>(node);
      const cUV offset = animation->GetOffset();
      if (!std::isfinite(offset.u) || !std::isfinite(offset.v)) abort();
      if (!animation->IsScrolling()) {
        const auto* frames = static_cast<const FrameTexAnim*>(animation);
        const int32_t current = frames->GetCurrentFrame();
        if (current < 0 || (current >= frames->GetFrameCount() && current != 0)) abort();
      }
    }
  }
  for (int32_t i = -1; i <= manager.GetSlotCount(); ++i) (void)manager.GetSlot(i);
  manager.Clear();
  if (manager.GetCount() != 0) abort();
  return 0;
}
