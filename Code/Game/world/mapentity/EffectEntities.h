// Sound and particles placed by the level: the sound emitter (kind 55) on
// the world sound emitter, the reverb zone (47), and the particle effect
// (137) that emits at one effect node (138) or along a chain of them.
//
// Rules:
// - Emission runs at 60 steps per second of game time whatever the substep
//   rate: one particle per system per node (one node) or per segment.
// - Every particle effect draws from one program-wide 30-bit random state
//   that is never reset (ResetEffectRandom is for tests).
// - Reverb zones are never removed: the sound system clears them with the
//   level.
// - Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"

class cParticleSystem;

class cSoundEmitterEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mWords[4];  // cue, start at once, volume scale, pitch
    cVector3 mPosition;
    cVector3 mAngles;
    uint32_t mMode;  // 2: the emitter's box-zone flag
    cVector3 mInner;
    cVector3 mOuter;
    uint32_t mFollow;
  };
  static_assert(sizeof(Payload) == 72);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  int32_t GetEmitterId() const { return mEmitterId; }

 private:
  Payload mData{};
  int32_t mEmitterId = -1;
  cMapEntity* mpFollowed = nullptr;
};

class cReverbZoneEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mPresetCode;
    cVector3 mCentre;
    cVector3 mAngles;
    uint32_t mUnread;
    cVector3 mHalfExtents;
    float mParameter;
  };
  static_assert(sizeof(Payload) == 48);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  // The sound system's preset index (0 Default … 7 Space) of a payload code.
  static int32_t PresetIndexOf(uint32_t code);

 private:
  Payload mData{};
};

class cEffectNode : public cMapEntity {
 public:
  struct Payload {
    uint32_t mPlaceOnGround;
    uint32_t mNext;
    cVector3 mPosition;
    cVector3 mSecond;
  };
  static_assert(sizeof(Payload) == 32);

  cEffectNode* AsEffectNode() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mPosition; }
  uint32_t GetNext() const { return mData.mNext; }

 private:
  Payload mData{};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
};

class cParticleEffectEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mEffect;
    uint32_t mFirstNode;
  };
  static_assert(sizeof(Payload) == 8);
  static constexpr int32_t kMaxSystems = 3;
  static constexpr float kStep = 1.0f / 60.0f;

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;

  int32_t GetNodeCount() const { return static_cast<int32_t>(mNodes.size()); }
  const cVector3& GetNode(int32_t i) const { return mNodes[static_cast<size_t>(i)]; }
  int32_t GetSystemCount() const { return mSystemCount; }
  // The particle system names of an effect number (unknown numbers: 0).
  static int32_t GetEffectSystems(uint32_t effect, const char* const** names);
  static void ResetEffectRandom();

 private:
  void EmitStep();
  Payload mData{};
  std::vector<cVector3> mNodes;
  float mAccumulator = 0.0f;
  cParticleSystem* mpSystems[kMaxSystems] = {};
  cFieldLayout::Handle mPositionChannel[kMaxSystems];
  int32_t mSystemCount = 0;
  uint8_t mbTimed = 0;
  float mTimeLeft = 0.0f;
};
