// cModelMesh: one mesh of a model, built from a parsed mesh block of a model
// file into the model's vertex region: layer slots, indices, plain vertices,
// tessellated patches and, for skinned models, the bone palettes that split
// its strips into groups of at most 18 bones.
//
// Rules:
// - Build appends exactly the mesh's vertices at the buffer's append
//   position; a rebuild writes the same counts again over them and keeps
//   indices, strips, palettes and slots.
// - A strip that refers to more than 18 distinct bones is refused.
// - Vertex colours are ARGB words; colour edits touch every vertex of the
//   mesh.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "render/mesh/Mesh.h"

class cPatch;
class MultiVertexBuffer;
struct RomMesh;
struct TextureSlot;

// One skin-stream entry: matrix register offsets (three times the bone's
// slot in its palette) and weights.
struct SkinEntry {
  uint16_t mOffsets[4];
  float mWeights[4];
};
static_assert(sizeof(SkinEntry) == 24);

// What the build of one mesh works with.
struct MeshBuildContext {
  TextureSlot* mpTextures = nullptr;
  uint32_t mTextureCount = 0;
  // Index of the model's slot for each of the file's texture indices (null:
  // the same index).
  const uint32_t* mpTextureRemap = nullptr;
  TextureSlot* mpDefaultSlot = nullptr;
  float* mpRadius = nullptr;
  cBBox* mpBounds = nullptr;
  int32_t mLevel = 5;
  MultiVertexBuffer* mpBuffer = nullptr;
  uint32_t mLoadFlags = 0;
  uint32_t mLayerCount = 0;
  bool mbRebuild = false;
};

class cModelMesh : public cBaseMesh {
 public:
  cModelMesh() = default;
  ~cModelMesh() override;

  // False when the mesh's vertices do not fit its indices or memory runs
  // out.
  bool Build(const RomMesh& mesh, const MeshBuildContext& context);
  // Bends each plain vertex normal away from the origin:
  // n = normalise(n + strength * normalise(position + origin)).
  void RoundNormals(float strength, const cVector3& origin);
  void SetPatchCornerTexCoords(bool keepGrid);
  // mask 1 writes R, G and B, mask 2 the alpha byte.
  void SetVertexDiffuse(uint32_t colour, uint32_t mask);
  // Every vertex whose R, G and B equal old's takes new's (mask as above).
  void ReplaceVertexDiffuse(uint32_t newColour, uint32_t oldColour, uint32_t mask);

  // The palettes of a skinned mesh; false for a strip of too many bones.
  bool BuildPalettes(const RomMesh& mesh);
  // One entry per plain vertex, from the mesh's first vertex on.
  void WriteSkinEntries(const RomMesh& mesh, SkinEntry* out) const;

  int32_t GetGroup() const { return mGroup; }
  uint32_t GetLayerCount() const { return mLayerCount; }

 private:
  uint32_t mLayerCount = 0;
  int32_t mGroup = -1;
  cPatch* mpPatches = nullptr;
  uint32_t mPatchCount = 0;
  // The palette each strip was given (-1: none).
  int32_t* mpStripPalette = nullptr;
};

// The colour with R, G and B set to its luminance; alpha kept.
uint32_t MakeGreyColour(uint32_t colour);
