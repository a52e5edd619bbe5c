// StripRenderer and its three kinds: fire sheets along the vehicles' fire
// trail rings, ropes as two crossed ribbons, and vehicle light trails that
// stay where the lights were on each viewport's screen.
//
// Rules:
// - A renderer holds a fixed table of registered sources (32 rings, 5 ropes,
//   64 light histories), one device vertex buffer per table slot. Sources
//   are not owned: their owners register them (Add) and take them out
//   (Remove) before deleting them.
// - Add beyond the capacity is refused with a message. A slot whose buffer
//   cannot be made says so and its source draws nothing.
// - Remove moves the later sources down one slot each; the last occupied
//   slot's buffer is released, so every source draws from its own slot.
// - Build writes the buffers, Render draws them, once per viewport scene.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cTexture;
struct ImmediateVertex;
struct StripPointArray;
namespace Platform {
class VertexBuffer;
}

// One point of a fire trail ring, as the fire strips read it.
struct FireTrailPoint {
  cVector3 mPosition;
  cVector3 mSide;  // across the trail, not normalised
  float mHeight;   // 0..1
  uint32_t mbGrowing;
  float mU;
  uint32_t mbUDown;
  float mAlpha;
  float mWidth;
  uint32_t mbGap;  // drawn with alpha 0
};

// The record the fire strips read: 75 points and the ring's header.
struct FireStripSource {
  static constexpr int32_t kPoints = 75;
  FireTrailPoint mPoints[kPoints];
  int32_t mCount = 0;
  int32_t mOldest = 0;
  int32_t mNext = 0;
  float mLowerV = 0.0f;
  float mUpperV = 0.0625f;
  uint32_t mbEnabled = 1;
};

// One light's recent positions for the light trails.
class LightTrailHistory {
 public:
  static constexpr int32_t kEntries = 10;
  static constexpr int32_t kMaxViewports = 4;

  struct View {
    cVector3 mPosition;  // camera space
    cVector3 mSide;
    float mAlpha;
    float mFacing;
    uint32_t mbComputed;
  };
  struct Entry {
    cVector3 mPosition;
    cVector3 mDirection;
    View mViews[kMaxViewports];
  };

  // viewports: the session's count (1..4).
  void Setup(const cARGB& colour, int32_t viewports);
  void Push(const cVector3& position, const cVector3& direction);
  void Clear() { mCount = mTail = mHead = 0; }

  Entry mEntries[kEntries] = {};
  int32_t mViewportCount = 1;
  int32_t mCount = 0;
  int32_t mTail = 0;
  int32_t mHead = 0;
  cARGB mColour{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t mbEnabled = 1;
};

struct VertexBufferSlot {
  Platform::VertexBuffer* mpBuffer = nullptr;
  int32_t mVertexCount = 0;
  // Releases the buffer; false (slot unchanged) when the device still holds
  // references.
  bool Release();
};

class StripRenderer {
 public:
  StripRenderer(int32_t capacity, int32_t verticesPerBuffer, const char* texture, const char* bufferMessage);
  virtual ~StripRenderer();
  StripRenderer(const StripRenderer&) = delete;
  StripRenderer& operator=(const StripRenderer&) = delete;

  virtual void LoadTexture();
  virtual void Render();
  virtual void Build(float frameTime) = 0;
  // Sets / clears a registered source's enabled flag.
  virtual void Disable(void* source);
  virtual void Enable(void* source);
  // False when the table is full or the source is already registered.
  virtual bool Add(void* source);
  virtual void Remove(void* source);
  // The buffers and the texture go; count 0.
  void FreeAll();

  int32_t GetCount() const { return mCount; }
  int32_t GetCapacity() const { return mCapacity; }
  void* GetSource(int32_t slot) const { return slot >= 0 && slot < mCount ? mppSources[slot] : nullptr; }
  const VertexBufferSlot& GetSlot(int32_t slot) const { return mpSlots[slot]; }
  // The slot's vertices while its buffer exists (tests and goldens).
  const ImmediateVertex* GetVertices(int32_t slot) const;

 protected:
  virtual void SetEnabled(void* source, uint32_t enabled) = 0;
  // The source's point count for drawing.
  virtual int32_t PointCount(const void* source) const = 0;
  virtual void DrawSource(int32_t slot, int32_t points) = 0;
  virtual bool Additive() const { return true; }
  ImmediateVertex* LockSlot(int32_t slot);
  int32_t Find(const void* source) const;

  int32_t mCapacity;
  int32_t mVerticesPerBuffer;
  const char* mpTextureName;
  const char* mpBufferMessage;
  void** mppSources;
  int32_t mCount = 0;
  cTexture* mpTexture = nullptr;
  VertexBufferSlot* mpSlots;
};

class FireStripRenderer : public StripRenderer {
 public:
  static constexpr int32_t kCapacity = 32;
  static constexpr int32_t kVertices = 4 * FireStripSource::kPoints * 2;
  FireStripRenderer();
  void Build(float frameTime) override;

 protected:
  void SetEnabled(void* source, uint32_t enabled) override;
  int32_t PointCount(const void* source) const override;
  void DrawSource(int32_t slot, int32_t points) override;

 private:
  uint32_t mbFlamesSaid = 0;  // the first ring with flames is told once
};

class RopeStripRenderer : public StripRenderer {
 public:
  static constexpr int32_t kCapacity = 5;
  static constexpr int32_t kVertices = 2 * 17 * 2;
  RopeStripRenderer();
  void Build(float frameTime) override;

 protected:
  void SetEnabled(void*, uint32_t) override {}
  int32_t PointCount(const void* source) const override;
  void DrawSource(int32_t slot, int32_t points) override;
  bool Additive() const override { return false; }
};

// What the light trails read of the viewport they build for.
struct LightTrailView {
  cVector3 mEye{0.0f, 0.0f, 0.0f};
  cMatrix33 mView{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};  // rows; third the view direction
};

class cLightTrail : public StripRenderer {
 public:
  static constexpr int32_t kCapacity = 64;
  static constexpr int32_t kVertices = 2 * LightTrailHistory::kEntries * 2;
  cLightTrail();
  // For the viewport at the cursor; the cursor then moves on.
  void Build(float frameTime) override;
  // The same, with the viewport's camera given (tests).
  void BuildForView(const LightTrailView& view, int32_t viewport);
  virtual void ClearHistories();
  int32_t mViewportCursor = 0;

 protected:
  void SetEnabled(void* source, uint32_t enabled) override;
  int32_t PointCount(const void* source) const override;
  void DrawSource(int32_t slot, int32_t points) override;
};
