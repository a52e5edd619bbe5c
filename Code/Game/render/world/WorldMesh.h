// World meshes: the level's geometry, one indexed mesh per mesh record of
// the world file (triangles, grid and strip patches, up to three texture
// layers, animated texture coordinates), with a bounding sphere, a texture
// sort key, a pixel-shader slot and blend behaviour chosen once at load; and
// the batch of up to four projected-texture layers (shadows, lights) that the
// world adds to a mesh per frame.
//
// The mesh record (little-endian): a header of 11 words (flags, texture
// indices of layers 0-2, triangle count T, vertex count V, grid patches G,
// strip patches S, animator indices of sets 0-2; 0xFFFFFFFF for none), then
// T triangles of three 32-bit indices (low 16 bits used), V vertices of 52
// bytes (position, normal, three coordinate pairs, ARGB colour), G grid
// patches and S strip patches of 604 bytes.
//
// Rules:
// - The record is outside data: its counts are checked against its bytes,
//   triangle indices against V, texture and animator indices against the
//   world's tables, positions and control points for being finite, and the
//   vertices against the buffer's room, all before anything is written. A
//   refused record builds nothing (with its message).
// - The world owns its texture slots and animators; a mesh points at them.
// - The vertex shader and the stream binding of WorldMesh::Render are the
//   caller's; a projection batch binds its own.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cVector.h"
#include "render/mesh/Mesh.h"

class cTexture;
class MultiVertexBuffer;
class UvAnimator;
class WorldMesh;
struct TextureSlot;

// The world's texture table (slots laid out as a model's) and its
// texture-coordinate animators.
struct WorldTextureTable {
  TextureSlot* mpSlots = nullptr;
  uint32_t mCount = 0;
};
struct WorldAnimatorTable {
  UvAnimator* const* mpAnimators = nullptr;
  uint32_t mCount = 0;
};

// World mesh flags.
enum : uint32_t {
  kWorldMeshDoubleSided = 0x2,
  kWorldMeshAlpha = 0x4,
  kWorldMeshAdditive = 0x8,
  kWorldMeshAdditiveAlpha = 0x10,
  kWorldMeshNoProjections = 0x400,
  kWorldMeshAlphaOnly = 0x800,  // no alpha test; also drawn in the alpha-only pass
  kWorldMeshSpecial1 = 0x2000,
  kWorldMeshSpecial2 = 0x4000,
  kWorldMeshSubtractive = 0x8000,
};

// Up to four projected layers of one key, drawn together in one extra pass.
class ProjectionBatch {
 public:
  static constexpr uint32_t kMaxLayers = 4;

  explicit ProjectionBatch(WorldMesh* mesh) : mpMesh(mesh) {}

  // rows: two rows of four floats (texture coordinates from the position);
  // depthRow: four floats. A key other than the batch's flushes it first; the
  // fourth layer or flush set flushes after.
  void Add(cTexture* texture, const float rows[8], const cARGB& colour, const float depthRow[4], uint32_t key,
           bool flush);
  void Flush();

  uint32_t GetLayerCount() const { return mLayerCount; }
  uint32_t GetKey() const { return mKey; }

 private:
  WorldMesh* mpMesh;
  cARGB mColour{0.0f, 0.0f, 0.0f, 0.0f};
  float mDepthRow[4] = {};
  uint32_t mKey = 0;
  uint32_t mLayerCount = 0;
  cTexture* mpTextures[kMaxLayers] = {};
  float mRows[kMaxLayers][8] = {};
};

// The key of a projection: a and b (below 256) in bits 0-15, the colour in
// bits 16-31 (alpha 7 bits, red, green and blue 3 bits each).
uint32_t PackProjectionKey(const cARGB& colour, float a, float b);

class WorldMesh : public cBaseMesh {
 public:
  static constexpr uint32_t kHeaderBytes = 44;
  static constexpr uint32_t kTriangleBytes = 12;
  static constexpr uint32_t kVertexBytes = 52;
  static constexpr uint32_t kPatchBytes = 604;
  static constexpr uint32_t kPixelShaderTableSize = 16;
  // Passes of Render.
  static constexpr int32_t kPassNormal = 1;
  static constexpr int32_t kPassAlphaOnly = 2;

  using StateFunction = void (*)();

  WorldMesh();
  ~WorldMesh() override;

  // The bytes of the record at the start of `available` bytes, or 0 when its
  // header or its counts do not fit them.
  static size_t RecordBytes(const uint8_t* record, size_t available);

  // Builds from one record at tessellation level `level` into the buffer's
  // append position: the vertex total, or -1 (nothing built) for a refused
  // record.
  int32_t Build(const uint8_t* record, size_t bytes, const WorldTextureTable& textures, int32_t level,
                MultiVertexBuffer* buffer, const WorldAnimatorTable& animators, uint32_t layerCount);
  // Pass 1 the normal pass, pass 2 the alpha-only pass.
  virtual void Render(int32_t pass);
  // The mesh without bones.
  virtual void DrawPlain() const;

  ProjectionBatch& GetProjections() { return mProjections; }
  const cVector3& GetSphereCentre() const { return mSphereCentre; }
  float GetSphereRadius() const { return mSphereRadius; }
  float GetSortKey() const { return mSortKey; }
  uint32_t GetPixelShaderSlot() const { return mPixelShaderSlot; }

 private:
  cVector3 mSphereCentre{0.0f, 0.0f, 0.0f};
  float mSortKey = 0.0f;
  float mSphereRadius = 0.0f;
  uint32_t mLayerCount = 0;
  uint32_t mPixelShaderSlot = 0;
  uint32_t mSpare = 0;
  ProjectionBatch mProjections;
  StateFunction mpAfterDraw = nullptr;
  StateFunction mpBeforeDraw = nullptr;
};
