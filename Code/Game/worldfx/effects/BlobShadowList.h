// Blob shadows: simple ground shadows that objects carry. The list keeps up
// to its capacity of shadow objects, updates them once per frame and draws
// them once per view; kind-2 shadows are drawn in a second pass while the
// shared 256 x 256 shadow texture has its device memory.
//
// Rules:
// - The list never owns its shadow objects; an object may be listed twice,
//   and Remove takes away its first entry only.
// - A shadow object going away removes every entry of itself from the level's
//   list (its destructor), so the list never keeps a dead object.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"

class cTexture;

// Any object the list can update and draw; kind 2 marks the second pass.
class BlobShadow {
 public:
  static constexpr int32_t kKindTexturePass = 2;
  virtual ~BlobShadow();
  virtual void Update() = 0;
  virtual void Render() = 0;

  int32_t mKind = 0;
};

class BlobShadowList {
 public:
  static constexpr int32_t kCapacity = 200;
  static constexpr int32_t kTextureSize = 256;

  explicit BlobShadowList(int32_t capacity);
  ~BlobShadowList();
  BlobShadowList(const BlobShadowList&) = delete;
  BlobShadowList& operator=(const BlobShadowList&) = delete;

  // 1 when listed; 0 (with a message) when the list is full.
  int32_t Add(BlobShadow* shadow);
  // The first entry of the object; nothing when it is not listed.
  void Remove(BlobShadow* shadow);
  // Every entry of the object.
  void RemoveAll(BlobShadow* shadow);
  void Update();
  void Render();
  void Clear();

  int32_t GetCount() const { return mCount; }
  int32_t GetTexturePassCount() const { return mTexturePassCount; }
  int32_t GetFreeNodes() const;

 private:
  int32_t mTexturePassCount = 0;
  cTexture* mpShadowTexture = nullptr;
  PooledList mList;
  int32_t mCapacity = 0;
  int32_t mCount = 0;
};

// The level's list (the effects manager's), or null.
BlobShadowList* GetBlobShadowList();
void SetBlobShadowList(BlobShadowList* list);
