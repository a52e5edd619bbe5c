// Fuzzes the model-file parse and the model build: any file is refused with
// "Failed to load model" or becomes a model whose meshes lie inside its
// vertex region and whose indices stay inside each block, and which frees
// cleanly. The first byte picks the load flags (skinned, composite of three
// copies, tessellation level, grey, rounded normals, an origin, sharing
// class 0).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/GraphicsDevice.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"

namespace {

constexpr uint32_t kLevelFlags[4] = {0, kModelLevel4, kModelLevel6, kModelLevel7};

void Fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RenderFuzzSetup setup;
  if (size < 1) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  uint32_t flags = kLevelFlags[(control >> 2) & 3];
  if (control & 1) flags |= kModelSkinned;
  if (control & 0x10) flags |= kModelGrey;
  if (control & 0x20) flags |= kModelRoundNormals;
  if (control & 0x80) flags |= kModelShareClass0;
  const int32_t parts = (control & 2) ? 3 : 1;
  // Each part gets its own copy: the parse edits its buffer.
  std::vector<uint8_t> copies[3];
  uint8_t* buffers[3] = {};
  size_t sizes[3] = {};
  for (int32_t p = 0; p < parts; ++p) {
    copies[p].assign(data, data + size);
    buffers[p] = copies[p].data();
    sizes[p] = size;
  }
  const float origin[3] = {(control & 0x40) ? 1.5f : 0.0f, 0.0f, -2.0f};
  cModel model;
  if (!model.LoadFromMemory("fuzz.rom", buffers, sizes, parts, flags, 0, origin)) {
    if (VertexBufferPool::Instance()->GetBufferCount() != 0) Fail();
    return 0;
  }
  const VertexRegion* region = model.GetRegion();
  uint32_t used = 0;
  for (int32_t m = 0; m < model.GetMeshCount(); ++m) {
    const cModelMesh& mesh = *model.GetMesh(m);
    if (mesh.GetFirstVertex() != region->mFirstVertex + used) Fail();
    used += mesh.GetVertexTotal();
    if (const Platform::IndexBuffer* indices = mesh.GetIndexBuffer()) {
      // Triangle or sequential indices address the plain vertices.
      const uint32_t plain = mesh.GetTriangleCount() ? 3 * mesh.GetTriangleCount() : mesh.GetPlainVertexCount();
      for (uint32_t i = 0; i < plain; ++i)
        if (indices->Data()[i] >= mesh.GetPlainVertexCount()) Fail();
    }
    BasBone bones[2];
    mesh.Draw(bones, 2);
  }
  if (used > region->mVertexCount) Fail();
  model.SetVertexDiffuse(0x00FF00FFu);
  model.SetDoubleSided(true);
  if (!model.Free() || VertexBufferPool::Instance()->GetBufferCount() != 0) Fail();
  return 0;
}
