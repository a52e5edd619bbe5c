// cBaseMesh: the indexed mesh that model meshes and world meshes share: a
// place in a MultiVertexBuffer, one 16-bit index buffer holding the
// triangle indices (or the sequential indices of strip mode), then the strip
// patch and grid patch indices, and the draw of those blocks.
//
// Rules:
// - Vertices lie in the buffer in the order plain vertices, strip-patch
//   vertices, grid-patch vertices; every block's indices count from the
//   block's own first vertex, so each block of a mesh is drawn with its own
//   base vertex. A mesh whose vertices 16-bit indices cannot reach is
//   refused by SetCounts.
// - Skinned drawing loads each palette's bones from the bones given; a
//   palette bone the caller has no matrix for gets the identity.
// - The caller binds the buffer's streams and shaders; Draw binds the index
//   buffer and draws.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

namespace Platform {
class IndexBuffer;
}

class MultiVertexBuffer;
class UvAnimator;
struct BasBone;
struct TextureSlot;
struct UvAnimationState;

class cBaseMesh {
 public:
  // Bones of one palette: what a palette fits in the vertex-shader
  // constants.
  static constexpr int32_t kPaletteBones = 18;
  // Vertex-shader slot of the first bone row; three rows per bone.
  static constexpr uint32_t kFirstBoneSlot = 116;

  struct StripRange {
    uint32_t mFirstIndex;
    uint32_t mIndexCount;
  };
  struct BonePalette {
    int32_t mBones[kPaletteBones] = {};
    int32_t mBoneCount = 0;
    int32_t mStripCount = 0;
    // The strips drawn with this palette (into the mesh's palette strip list).
    const int32_t* mpStrips = nullptr;
  };

  cBaseMesh();
  virtual ~cBaseMesh();
  cBaseMesh(const cBaseMesh&) = delete;
  cBaseMesh& operator=(const cBaseMesh&) = delete;

  // The mesh's first vertex becomes the buffer's append position.
  void SetVertexSource(MultiVertexBuffer* buffer);
  // Triangle mode when triangles > 0 (3T indices over `vertices`), else
  // strip mode (the sequential indices 0 .. vertices - 1); then the patch
  // blocks at tessellation level `level`. Makes the index buffer and writes
  // the patch indices. False (with its messages) when the buffer cannot be
  // made or the vertices do not fit 16-bit indices.
  bool SetCounts(uint32_t triangles, uint32_t vertices, uint32_t gridPatches, uint32_t stripPatches, int32_t level);
  // The start of the index data; null without triangles or strips.
  uint16_t* LockTriangleIndices();
  // The index data after the triangle indices; null without patches.
  uint16_t* LockPatchIndices();
  // bones: the instance's bones (count of them), or null for a plain draw.
  virtual void Draw(const BasBone* bones, int32_t boneCount) const;

  // ---- Texture-coordinate animation (UvAnimation.cpp) ----
  // Saves each animated set's coordinates (animators[k] null: set k is not
  // animated); false when memory runs out (no animation then).
  bool SetupUvAnimation(UvAnimator* const animators[3]);
  // Once per frame: bit k for each set whose animator is active; 0 on a
  // second call in the same frame.
  uint32_t UpdateUvAnimationMask();
  // The saved coordinates plus each masked set's offset, into the stream.
  void ApplyUvAnimation();
  const UvAnimationState* GetUvAnimation() const { return mpUvAnimation; }

  // Takes over the strip table and palettes (arrays the mesh deletes).
  void SetStrips(StripRange* strips, int32_t count);
  // stripLists holds every strip once: the `listed` strips of the palettes
  // in palette order (the palettes point into it), then the plainCount
  // strips of no palette.
  void SetPalettes(BonePalette* palettes, int32_t count, int32_t* stripLists, int32_t listed, int32_t plainCount);

  uint32_t GetFlags() const { return mFlags; }
  void SetFlags(uint32_t flags) { mFlags = flags; }
  const cVector3& GetCentre() const { return mCentre; }
  void SetCentre(const cVector3& centre) { mCentre = centre; }
  int32_t GetLevel() const { return mLevel; }
  uint32_t GetTriangleCount() const { return mTriangleCount; }
  uint32_t GetPlainVertexCount() const { return mTriangleCount ? mTriangleVertexCount : mStripVertexCount; }
  uint32_t GetGridPatchCount() const { return mGridPatchCount; }
  uint32_t GetStripPatchCount() const { return mStripPatchCount; }
  uint32_t GetVertexTotal() const { return mVertexTotal; }
  uint32_t GetIndexCount() const { return mIndexCount; }
  uint32_t GetFirstVertex() const { return mFirstVertex; }
  MultiVertexBuffer* GetBuffer() const { return mpBuffer; }
  Platform::IndexBuffer* GetIndexBuffer() const { return mpIndexBuffer; }
  int32_t GetStripCount() const { return mStripCount; }
  int32_t GetPaletteCount() const { return mPaletteCount; }
  const BonePalette* GetPalettes() const { return mpPalettes; }
  const TextureSlot* GetLayerSlot(int32_t layer) const { return layer >= 0 && layer < 3 ? mpLayers[layer] : nullptr; }

  static int32_t sLiveMeshes;

 protected:
  uint32_t mFlags = 0;
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
  int32_t mLevel = 0;
  uint32_t mTriangleCount = 0, mTriangleIndexCount = 0, mTriangleVertexCount = 0;
  uint32_t mSequentialIndexCount = 0, mStripVertexCount = 0;
  StripRange* mpStrips = nullptr;
  int32_t mStripCount = 0;
  BonePalette* mpPalettes = nullptr;
  int32_t mPaletteCount = 0;
  int32_t* mpPaletteStrips = nullptr;
  const int32_t* mpPlainStrips = nullptr;
  int32_t mPlainStripCount = 0;
  uint32_t mStripPatchCount = 0, mStripPatchIndices = 0, mStripPatchIndexTotal = 0, mStripPatchVertices = 0,
           mStripPatchVertexTotal = 0;
  uint32_t mGridPatchCount = 0, mGridPatchIndices = 0, mGridPatchIndexTotal = 0, mGridPatchVertices = 0,
           mGridPatchVertexTotal = 0;
  uint32_t mVertexTotal = 0;
  Platform::IndexBuffer* mpIndexBuffer = nullptr;
  uint32_t mIndexCount = 0;
  uint32_t mFirstVertex = 0;
  MultiVertexBuffer* mpBuffer = nullptr;
  const TextureSlot* mpLayers[3] = {};
  UvAnimationState* mpUvAnimation = nullptr;

 private:
  void FreeUvAnimation();
};
