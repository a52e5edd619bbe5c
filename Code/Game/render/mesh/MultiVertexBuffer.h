// MultiVertexBuffer: one shared vertex buffer of separate device streams for
// positions, normals, colours and up to three texture-coordinate sets, all
// of one vertex capacity, filled in order through an append position. Models
// and world meshes keep their vertices in regions of these buffers (see
// VertexBufferPool.h) and draw by index ranges from a region's first vertex.
//
// Rules:
// - Streams are written straight in memory (locks cost nothing).
// - An append that would pass the capacity is refused with its message and
//   leaves the append position as it was.
// - No lock: one build at a time per buffer.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

namespace Platform {
class VertexBuffer;
}

class cPatch;

// The input of AppendVertices (52 bytes).
struct VertexAppendRecord {
  cVector3 mPosition;
  cVector3 mNormal;
  uint32_t mColour;
  cUV mTexCoords[3];
};
static_assert(sizeof(VertexAppendRecord) == 52);

// Write pointers into every stream at one vertex (null for a set the buffer
// has not).
struct VertexStreams {
  cVector3* mpPositions = nullptr;
  cVector3* mpNormals = nullptr;
  uint32_t* mpColours = nullptr;
  cUV* mpTexCoords[3] = {};
};

class MultiVertexBuffer {
 public:
  static constexpr uint32_t kMaxTexCoordSets = 3;
  static constexpr uint32_t kStreamCount = 3 + kMaxTexCoordSets;

  MultiVertexBuffer() = default;
  ~MultiVertexBuffer() { Release(); }
  MultiVertexBuffer(const MultiVertexBuffer&) = delete;
  MultiVertexBuffer& operator=(const MultiVertexBuffer&) = delete;

  // True when every stream was made (sets above 3 count as 3).
  bool Create(uint32_t capacity, uint32_t sharingClass, uint32_t setCount);
  // False when the range passes the capacity or a stream is missing.
  bool Lock(uint32_t firstVertex, uint32_t count, VertexStreams* out) const;
  // Each returns the new append position.
  uint32_t AppendVertices(const VertexAppendRecord* records, uint32_t count);
  uint32_t AppendGridPatch(const cPatch& patch, int32_t level);
  uint32_t AppendStripPatch(const cPatch& patch, int32_t level);
  // Positions on stream first, normals first + 1, colours first + 2, set k
  // on first + 3 + k; the streams of missing sets repeat set 0 (the normals
  // without sets).
  void SetStreamSources(uint32_t firstStream) const;
  bool Release();

  uint32_t GetSharingClass() const { return mSharingClass; }
  uint32_t GetCapacity() const { return mCapacity; }
  uint32_t GetSetCount() const { return mSetCount; }
  uint32_t GetAppendPosition() const { return mAppendPosition; }
  // A model rebuild refills its region from its first vertex.
  void SetAppendPosition(uint32_t vertex) { mAppendPosition = vertex; }
  Platform::VertexBuffer* GetStream(uint32_t stream) const {
    return stream < kStreamCount ? mpStreams[stream] : nullptr;
  }

 private:
  uint32_t AppendPatch(const cPatch& patch, int32_t level, bool strip);

  uint32_t mSharingClass = 0;
  Platform::VertexBuffer* mpStreams[kStreamCount] = {};
  uint32_t mCapacity = 0;
  uint32_t mAppendPosition = 0;
  uint32_t mSetCount = 0;
};
