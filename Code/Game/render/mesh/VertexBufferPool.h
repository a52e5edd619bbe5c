// VertexBufferPool: hands out regions of shared multi-stream vertex buffers.
// A user asks for the vertices it needs with a sharing class and a
// texture-coordinate set count, gets a region in an existing buffer of the
// same kind or in a new one (of at least 1024 vertices), fills it at once,
// and returns it when done; a buffer whose last region is returned is
// destroyed.
//
// Rules:
// - Regions of a buffer are handed out back to back from vertex 0; the space
//   of a returned region is reused only after the whole buffer emptied.
// - A buffer whose streams cannot all be made is refused: Allocate returns
//   null rather than a region nothing could be written to.
// - One pool, made on first use (Instance); no lock: one build at a time.
#pragma once

#include <cstdint>

#include "render/mesh/MultiVertexBuffer.h"

class SharedVertexBuffer;

struct VertexRegion {
  VertexRegion* mpPrevious = nullptr;
  VertexRegion* mpNext = nullptr;
  MultiVertexBuffer* mpBuffer = nullptr;
  uint32_t mFirstVertex = 0;
  uint32_t mVertexCount = 0;
};

// One entry of the pool: a buffer and the regions taken from it.
class SharedVertexBuffer {
 public:
  SharedVertexBuffer(uint32_t capacity, uint32_t sharingClass, uint32_t setCount);
  ~SharedVertexBuffer();
  SharedVertexBuffer(const SharedVertexBuffer&) = delete;
  SharedVertexBuffer& operator=(const SharedVertexBuffer&) = delete;

  // Null when count exceeds the free vertices.
  VertexRegion* TakeRegion(uint32_t count);
  // 1 while regions remain, 0 when the entry became empty.
  int32_t RemoveRegion(VertexRegion* region);

  bool IsCreated() const { return mbCreated; }
  MultiVertexBuffer& Buffer() { return mBuffer; }
  uint32_t GetFreeCount() const { return mFreeCount; }
  uint32_t GetCapacity() const { return mCapacity; }
  int32_t GetRegionCount() const { return mRegionCount; }

  SharedVertexBuffer* mpPrevious = nullptr;
  SharedVertexBuffer* mpNext = nullptr;

  static int32_t sLiveEntries;
  static int32_t sLiveRegions;

 private:
  MultiVertexBuffer mBuffer;
  bool mbCreated = false;
  uint32_t mFreeCount = 0;
  uint32_t mCapacity = 0;
  int32_t mRegionCount = 0;
  VertexRegion* mpFirst = nullptr;
  VertexRegion* mpLast = nullptr;
};

class VertexBufferPool {
 public:
  static constexpr uint32_t kMinCapacity = 1024;

  VertexBufferPool() = default;
  ~VertexBufferPool() { RemoveAll(); }
  VertexBufferPool(const VertexBufferPool&) = delete;
  VertexBufferPool& operator=(const VertexBufferPool&) = delete;

  // The pool, made on the first call (null only when memory runs out).
  static VertexBufferPool* Instance();

  // dedicated: a buffer of exactly count vertices of its own (models and
  // world meshes pass false). Null when no buffer could be made.
  VertexRegion* Allocate(uint32_t count, uint32_t sharingClass, uint32_t setCount, bool dedicated);
  // A region of no entry only lowers the vertices in use.
  void Free(VertexRegion* region);
  void RemoveAll();

  int32_t GetBufferCount() const { return mBufferCount; }
  uint32_t GetVerticesInUse() const { return mVerticesInUse; }
  SharedVertexBuffer* GetFirst() const { return mpFirst; }

 private:
  int32_t mBufferCount = 0;
  SharedVertexBuffer* mpFirst = nullptr;
  SharedVertexBuffer* mpLast = nullptr;
  uint32_t mMinCapacity = kMinCapacity;
  uint32_t mVerticesInUse = 0;
};
