// Fuzzes world mesh records: any record is refused with a message and
// writes nothing, or becomes a mesh whose vertices lie at the buffer's
// append position and whose triangle indices address its vertices. The
// first byte picks the tessellation level.
#include <cstddef>
#include <cstdint>

#include "Platform/GraphicsDevice.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/world/World.h"

namespace {

struct Still : UvAnimator {
  bool IsActive() const override { return true; }
  cUV GetOffset() const override { return cUV(0.5f, 0.25f); }
};

struct Setup {
  RenderFuzzSetup render;
  MultiVertexBuffer buffer;
  TextureSlot slots[4];
  Still animator;
  UvAnimator* animators[2] = {&animator, nullptr};
  Setup() {
    buffer.Create(1 << 16, 0, 3);
    slots[1].mBlendMode = 2;
    slots[2].mBlendMode = 1000;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup;
  if (size < 1) return 0;
  const int32_t level = 1 + data[0] % 8;
  ++data;
  --size;
  setup->buffer.SetAppendPosition(0);
  WorldMesh mesh;
  const int32_t total = mesh.Build(data, size, {setup->slots, 4}, level, &setup->buffer, {setup->animators, 2}, 3);
  if (total < 0) {
    if (setup->buffer.GetAppendPosition() != 0 || mesh.GetIndexBuffer()) __builtin_trap();
    return 0;
  }
  if (WorldMesh::RecordBytes(data, size) == 0) __builtin_trap();
  if (setup->buffer.GetAppendPosition() != uint32_t(total) || mesh.GetFirstVertex() != 0) __builtin_trap();
  if (const Platform::IndexBuffer* indices = mesh.GetIndexBuffer()) {
    const uint32_t plain = mesh.GetTriangleCount() ? 3 * mesh.GetTriangleCount() : mesh.GetPlainVertexCount();
    for (uint32_t i = 0; i < plain; ++i)
      if (indices->Data()[i] >= mesh.GetPlainVertexCount()) __builtin_trap();
  }
  if (!(mesh.GetSphereRadius() >= 0.0f)) __builtin_trap();
  mesh.UpdateUvAnimationMask();
  mesh.ApplyUvAnimation();
  mesh.DrawPlain();
  return 0;
}
