// The rings of dynamic vertex and index buffers through which all immediate
// geometry is drawn: three size classes, each a ring of buffer pairs, one
// buffer per draw. A reservation appends to the current buffer of its class
// (locked with kLockNoOverwrite once it holds vertices); a reservation that
// no longer fits first draws what the buffer holds and steps the ring.
//
// Rules:
// - Buffers are made once (Create) and reused in ring order: no allocation
//   per draw.
// - A reservation the class cannot hold at all is refused: null pointers and
//   0; callers then write and draw nothing.
// - Indices are absolute within the buffer: writers add the reservation's
//   first vertex (GetFirstVertex), so one buffer may hold several
//   reservations and still be drawn whole.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

// The immediate vertex (52 bytes, one stream).
struct ImmediateVertex {
  cVector3 mPosition;
  cVector3 mNormal;
  uint32_t mColour;  // ARGB
  float mUV[3][2];
};
static_assert(sizeof(ImmediateVertex) == 52);

namespace DynamicGeometry {

enum SizeClass : uint32_t { kSmall, kMedium, kLarge, kClassCount };
constexpr uint32_t kRingBuffers[kClassCount] = {400, 8, 5};
constexpr uint32_t kBufferVertices[kClassCount] = {64, 512, 2048};
constexpr uint32_t kBufferIndices[kClassCount] = {192, 1536, 6144};

// Draw modes.
constexpr uint32_t kDrawIndexedList = 0;
constexpr uint32_t kDrawStrip = 1;

// 1, or 0 at the first buffer that cannot be made (those made before stay).
int32_t Create();
// Releases every buffer. 1.
int32_t Release();
bool IsCreated();

// Reserves nv vertices and ni indices in the class nv chooses; out v (when
// nv > 0) and the result (when ni > 0) point at the first free ones.
uint16_t* Begin(uint32_t nv, ImmediateVertex** v, uint32_t ni, uint16_t** i, uint32_t flushMode);
// Counts written vertices and indices into the current buffer.
void Advance(uint32_t nv, uint32_t ni);
// Mode kDrawIndexedList: count triangles of the indexed list from index
// start (0: every written index); kDrawStrip: count triangles of a strip
// from vertex start (0: every written vertex). Other modes draw nothing.
void Draw(uint32_t mode, uint32_t start, uint32_t count);
// Empties the current buffer of the current class and steps its ring.
void NextBuffer();

// Where the last reservation starts in the current buffer.
uint32_t GetFirstVertex();
uint32_t GetFirstIndex();
SizeClass GetCurrentClass();
uint32_t GetRingPosition(SizeClass sizeClass);
uint32_t GetVertexCount();  // of the current buffer of the current class
uint32_t GetIndexCount();

}  // namespace DynamicGeometry
