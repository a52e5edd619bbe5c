// Batches drawn through the dynamic-geometry rings: StripBatch (world-space
// strips of trails and vehicle effects), SpriteBatch (screen-space polygons
// drawn at once: droplets, particle renderers) and the projected-sprite batch
// of the halo flares; with them the face-me sprite record.
//
// Rules:
// - A batch writes only inside its reservation: a sprite or vertex that would
//   pass it, a polygon of fewer than three vertices, and everything after a
//   refused reservation is dropped.
// - Indices written are absolute within the ring buffer (DynamicGeometry.h).
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

struct ImmediateVertex;

// A camera-facing sprite (72 bytes): particles, halos, impostors, world
// decorations.
struct FaceMeSprite {
  float mHalfWidth;
  float mHalfHeight;
  float mOffsetX;  // 0: centred; else the sprite spans offset -/+ half width
  float mOffsetY;
  uint32_t mColour;  // ARGB
  // Top-left, top-right, bottom-left, bottom-right, as a strip visits them.
  float mUV[4][2];
  uint32_t mFlags;  // kFaceMe*
  // With kFaceMeScale: a positive scale multiplies the size; zero or negative
  // keeps the size constant on screen (size x -scale x size factor x depth).
  float mScale;
  // With kFaceMeSizeByDistance: a positive offset pulls the sprite that far
  // towards the eye and shrinks it to match.
  float mDistanceOffset;
  // With kFaceMeFade: alpha falls to 0 towards the eye inside this distance.
  float mFadeDistance;
  float mAngle;  // radians about the view axis
};
static_assert(sizeof(FaceMeSprite) == 72);

constexpr uint32_t kFaceMeSizeByDistance = 1;
constexpr uint32_t kFaceMeScale = 2;
constexpr uint32_t kFaceMeFade = 4;

class StripBatch {
 public:
  virtual ~StripBatch() = default;
  // Reserves n vertices of one strip. 1.
  virtual int32_t Begin(uint32_t n);
  virtual void AddVertex(const cVector3& position, const cVector2& uv, uint32_t colour);
  // Draws the strip world-space with slot 14 and steps the ring.
  virtual void Flush();

  uint32_t GetRemaining() const { return mRemaining; }

 private:
  uint32_t mRemaining = 0;
  uint32_t mCount = 0;
  ImmediateVertex* mpWrite = nullptr;
};

namespace SpriteBatch {
// The batch holds n vertices and n x 3 - 6 indices.
void Begin(uint32_t n);
// A convex polygon of n vertices (clip-space x, y, z) in one colour with its
// texture pairs (t1 and t2 may be null); the indices written so far.
uint32_t AddSprite(const cVector3* positions, const cVector2* uv, uint32_t n, uint32_t colour, const cVector2* uv1,
                   const cVector2* uv2);
// Draws everything added (with useOwnShaders: no lights, the screen-space
// shader and slot 14) and steps the ring.
void Flush(bool useOwnShaders);
}  // namespace SpriteBatch

namespace Renderer {
constexpr uint32_t kMaxProjectedSprites = 250;
// Reserves n sprites (at most kMaxProjectedSprites count).
void BeginProjectedSprites(uint32_t n);
// The sprite drawn flat on the screen at the projection of position.
void AddProjectedSprite(const cVector3& position, const FaceMeSprite& sprite);
void FlushProjectedSprites();
}  // namespace Renderer
