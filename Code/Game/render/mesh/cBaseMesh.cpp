// Index blocks and the draw of shared meshes.
#include "render/mesh/cBaseMesh.h"

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/mesh/BasSkeleton.h"
#include "render/mesh/MultiVertexBuffer.h"
#include "render/mesh/cPatch.h"

// Builds a mesh's 16-bit index buffer and draws the mesh from its region of a shared vertex
// buffer. Vertices and indices follow one block order: triangles or strips, then strip patches,
// then grid patches. SetCounts sizes the blocks and writes the patch indices, the triangle or
// strip indices are filled through LockTriangleIndices, and Draw walks the blocks in the same
// order. A change to the order must be made in all of these places.
int32_t cBaseMesh::sLiveMeshes = 0;

cBaseMesh::cBaseMesh() { ++sLiveMeshes; }

cBaseMesh::~cBaseMesh() {
  if (mpIndexBuffer) mpIndexBuffer->Release();
  delete[] mpStrips;
  delete[] mpPalettes;
  delete[] mpPaletteStrips;
  FreeUvAnimation();
  --sLiveMeshes;
}

// Must run before the mesh's vertices are appended, because the position read here is where the
// next append lands; afterwards it would point past them. The buffer is borrowed and the
// destructor does not release it.
void cBaseMesh::SetVertexSource(MultiVertexBuffer* buffer) {
  mpBuffer = buffer;
  mFirstVertex = buffer ? buffer->GetAppendPosition() : 0;
}

// The plain vertices belong either to a triangle list or to strips: a nonzero triangle count gives
// three indices per triangle, while zero triangles gives one index per vertex. Any earlier index
// buffer is released first, so its indices must be written again.
bool cBaseMesh::SetCounts(uint32_t triangles, uint32_t vertices, uint32_t gridPatches, uint32_t stripPatches,
                          int32_t level) {
  if (mpIndexBuffer) mpIndexBuffer->Release();
  mpIndexBuffer = nullptr;
  mIndexCount = 0;
  mLevel = level;
  mTriangleCount = triangles;
  mTriangleIndexCount = triangles ? 3 * triangles : 0;
  mTriangleVertexCount = triangles ? vertices : 0;
  mSequentialIndexCount = triangles ? 0 : vertices;
  mStripVertexCount = triangles ? 0 : vertices;
  mStripPatchCount = stripPatches;
  mStripPatchIndices = StripPatchIndexCount(level);
  mStripPatchIndexTotal = stripPatches * mStripPatchIndices;
  mStripPatchVertices = StripPatchVertexCount(level);
  mStripPatchVertexTotal = stripPatches * mStripPatchVertices;
  mGridPatchCount = gridPatches;
  mGridPatchIndices = GridPatchIndexCount(level);
  mGridPatchIndexTotal = gridPatches * mGridPatchIndices;
  mGridPatchVertices = GridPatchVertexCount(level);
  mGridPatchVertexTotal = gridPatches * mGridPatchVertices;
  mVertexTotal = vertices + mStripPatchVertexTotal + mGridPatchVertexTotal;

  // Each block is drawn from its own base vertex: every block must lie
  // within reach of 16-bit indices, and patches need a tessellation level.
  const uint64_t stripBlock = uint64_t(stripPatches) * mStripPatchVertices;
  const uint64_t gridBlock = uint64_t(gridPatches) * mGridPatchVertices;
  // A 16-bit index reaches 0 to 65535, hence 65536 vertices per block. The blocks are tested one
  // by one: 60000 plain vertices and 20000 strip patch vertices pass together.
  if (vertices > 65536 || stripBlock > 65536 || gridBlock > 65536 ||
      ((stripPatches || gridPatches) && !IsPatchLevel(level))) {
    DebugPrintf("Too many vertices (%u) for base mesh.\n", unsigned(vertices + stripBlock + gridBlock));
    return false;
  }
  const uint64_t indices =
      uint64_t(triangles ? mTriangleIndexCount : vertices) + mStripPatchIndexTotal + mGridPatchIndexTotal;
  if (indices == 0) return true;
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  Platform::IndexBuffer* buffer = nullptr;
  if (!device || indices > 0x7FFFFFFFu || Platform::Failed(device->CreateIndexBuffer(uint32_t(indices * 2), &buffer))) {
    ReportDXError(Platform::kResultOutOfMemory, "Failed to create index buffer.");
    DebugPrintf("Failed to create %d indices for base mesh.\n", int32_t(indices > 0x7FFFFFFFu ? -1 : indices));
    return true;
  }
  mpIndexBuffer = buffer;
  mIndexCount = uint32_t(indices);
  uint16_t* out = LockPatchIndices();
  // Indices count from the start of the block, not of the mesh: with 25 vertices per patch, the
  // third patch starts at 50. The grid patches below start again from 0 because Draw gives them
  // their own base, while out runs on from where the strip patches ended.
  for (uint32_t p = 0; out && p < stripPatches; ++p) out = WriteStripPatchIndices(out, p * mStripPatchVertices, level);
  for (uint32_t p = 0; out && p < gridPatches; ++p) out = WriteGridPatchIndices(out, p * mGridPatchVertices, level);
  return true;
}

uint16_t* cBaseMesh::LockTriangleIndices() {
  if (!mpIndexBuffer || (!mTriangleIndexCount && !mSequentialIndexCount)) return nullptr;
  void* data = nullptr;
  return Platform::Succeeded(mpIndexBuffer->Lock(0, 0, &data)) ? static_cast<uint16_t*>(data) : nullptr;
}

uint16_t* cBaseMesh::LockPatchIndices() {
  if (!mpIndexBuffer || (!mStripPatchCount && !mGridPatchCount)) return nullptr;
  void* data = nullptr;
  // In bytes, two per index: after 10 triangles, which use 30 indices, the patch indices start at
  // byte 60.
  const uint32_t offset = (mTriangleCount ? mTriangleIndexCount : mSequentialIndexCount) * 2;
  return Platform::Succeeded(mpIndexBuffer->Lock(offset, 0, &data)) ? static_cast<uint16_t*>(data) : nullptr;
}

// Takes over the array, which must come from new[], and frees the one before it. A null array
// counts as no strips.
void cBaseMesh::SetStrips(StripRange* strips, int32_t count) {
  delete[] mpStrips;
  mpStrips = strips;
  mStripCount = strips ? count : 0;
}

// Takes over both arrays. stripLists is one allocation in which the plain strips follow the first
// listed entries, so mpPlainStrips points inside it and must never be deleted by itself.
void cBaseMesh::SetPalettes(BonePalette* palettes, int32_t count, int32_t* stripLists, int32_t listed,
                            int32_t plainCount) {
  delete[] mpPalettes;
  delete[] mpPaletteStrips;
  mpPalettes = palettes;
  mPaletteCount = palettes ? count : 0;
  mpPaletteStrips = stripLists;
  mpPlainStrips = stripLists ? stripLists + listed : nullptr;
  mPlainStripCount = stripLists ? plainCount : 0;
}

namespace {

// The first three rows of the transposed skin matrix of each palette bone.
void LoadPaletteBones(Platform::GraphicsDevice* device, const cBaseMesh::BonePalette& palette, const BasBone* bones,
                      int32_t boneCount) {
  float rows[cBaseMesh::kPaletteBones * 3][4];
  for (int32_t k = 0; k < cBaseMesh::kPaletteBones; ++k) {
    const int32_t bone = palette.mBones[k];
    // A palette slot without a valid bone gets the identity, so every constant sent is defined.
    // The fourth row of the transpose is dropped, which leaves three constants per bone, with bone
    // k starting at kFirstBoneSlot + 3 * k.
    const cMatrix44 t = (bone >= 0 && bone < boneCount ? bones[bone].mSkin : kMatrix44Identity).GetTranspose();
    for (int32_t j = 0; j < 3; ++j) {
      rows[3 * k + j][0] = t.row[j].x;
      rows[3 * k + j][1] = t.row[j].y;
      rows[3 * k + j][2] = t.row[j].z;
      rows[3 * k + j][3] = t.row[j].w;
    }
  }
  device->SetVertexShaderConstant(cBaseMesh::kFirstBoneSlot, &rows[0][0], cBaseMesh::kPaletteBones * 3);
}

}  // namespace

// Draws nothing without a device or an index buffer. The vertex streams are not bound here, so the
// caller must have set them.
void cBaseMesh::Draw(const BasBone* bones, int32_t boneCount) const {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  if (!device || !mpIndexBuffer) return;
  uint32_t base = mFirstVertex, index = 0;
  if (mTriangleCount) {
    device->SetIndices(mpIndexBuffer, base);
    device->DrawIndexedVertices(Platform::kPrimitiveTriangleList, 0, mTriangleIndexCount);
    index = mTriangleIndexCount;
  } else if (mSequentialIndexCount) {
    device->SetIndices(mpIndexBuffer, base);
    auto drawStrip = [&](int32_t s) {
      // Strip numbers outside the table are skipped, and so are strips of fewer than three
      // indices, which form no triangle.
      if (s >= 0 && s < mStripCount && mpStrips[s].mIndexCount >= 3)
        device->DrawIndexedVertices(Platform::kPrimitiveTriangleStrip, mpStrips[s].mFirstIndex,
                                    mpStrips[s].mIndexCount);
    };
    for (int32_t p = 0; p < mPaletteCount; ++p) {
      const BonePalette& palette = mpPalettes[p];
      // Each palette replaces the constants of the one before, so its strips must be drawn before
      // the next is loaded. With null bones the strips are still drawn, using the constants
      // already set.
      if (bones) LoadPaletteBones(device, palette, bones, boneCount);
      for (int32_t i = 0; i < palette.mStripCount; ++i) drawStrip(palette.mpStrips[i]);
    }
    // Strips of no palette (without bones, or a mesh without palettes) are
    // drawn plainly.
    if (mPaletteCount == 0) {
      for (int32_t s = 0; s < mStripCount; ++s) drawStrip(s);
    } else {
      // A mesh with palettes draws only its listed plain strips here; going through all strips
      // would draw the palettes' strips a second time.
      for (int32_t i = 0; i < mPlainStripCount; ++i) drawStrip(mpPlainStrips[i]);
    }
    index = mSequentialIndexCount;
  }
  // The base vertex moves on block by block while index runs through the whole index buffer. For a
  // region at vertex 500 with 100 strip vertices, the strip patches use base 600 and start at
  // index 100.
  base += mTriangleCount ? mTriangleVertexCount : mStripVertexCount;
  if (mStripPatchCount) {
    device->SetIndices(mpIndexBuffer, base);
    for (uint32_t p = 0; p < mStripPatchCount; ++p, index += mStripPatchIndices)
      device->DrawIndexedVertices(Platform::kPrimitiveTriangleStrip, index, mStripPatchIndices);
    base += mStripPatchVertexTotal;
  }
  if (mGridPatchCount) {
    device->SetIndices(mpIndexBuffer, base);
    // Each draw takes one index fewer than the block holds, but index still steps over the full
    // block to reach the next patch.
    for (uint32_t p = 0; p < mGridPatchCount; ++p, index += mGridPatchIndices)
      device->DrawIndexedVertices(Platform::kPrimitiveTriangleStrip, index, mGridPatchIndices - 1);
  }
}
