// cParticleSystem: a fixed pool of particle records of named channels, with
// the behaviours, initialisers and renderer that give the channels their
// meaning; cParticleIterator walks its live particles, newest first.
//
// Rules:
// - Two phases. While the description is read, parts bind channels and the
//   layout grows: the first part naming a channel creates it, later ones
//   share it. Init then allocates the pool once (zeroed) and the layout
//   never changes again: a lookup of a missing channel, or of one smaller
//   than asked for, gives an unbound handle (-1), and callers skip writing
//   through it.
// - A slot is free, allocated (AllocParticle, initialisers run) or live
//   (EmitParticle, Start run). Every allocated record must be emitted.
// - Records are not cleared when a particle dies: a channel no initialiser
//   writes keeps what the slot's previous particle left.
// - The system owns its parts and deletes them: behaviours, then the
//   renderer, then initialisers, each in list order.
// - Main thread only; nothing allocates after Init.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cIntrusiveList.h"
#include "Kiln/cOwnedArray.h"
#include "particles/ParticleChannels.h"

class cParticleBehaviourBase;
class cParticleInitialiserBase;
class cParticleRendererBase;
class cParticleSystem;

// Walks the live particles of one system from its cursor downwards: the
// newest particle first. Lives on the caller's stack.
class cParticleIterator {
 public:
  // On the newest live particle (Record() null when there is none). Moves
  // the system's cursor to it.
  void Begin(cParticleSystem* system);
  // To the next older live particle; Record() null after the last.
  void Next();
  // Frees the current particle; call Next as usual afterwards.
  void KillCurrent();

  char* Record() const { return mpRecord; }
  int32_t Index() const { return mIndex; }
  cParticleSystem* System() const { return mpSystem; }

 private:
  cParticleSystem* mpSystem = nullptr;
  char* mpRecord = nullptr;
  int32_t mIndex = -1;
  int32_t mVisited = 0;
};

class cParticleSystem {
 public:
  // Pools larger than this are refused (the heap holds 20 MiB).
  static constexpr int64_t kMaxPoolBytes = 4 * 1024 * 1024;

  cParticleSystem();
  virtual ~cParticleSystem();
  cParticleSystem(const cParticleSystem&) = delete;
  cParticleSystem& operator=(const cParticleSystem&) = delete;

  // Advances every live particle by seconds through the behaviours.
  virtual void Update(float seconds);
  // Hands the live particles to the renderer.
  virtual void Render();

  // The system owns the part from now on.
  void AddBehaviour(cParticleBehaviourBase* behaviour);
  void AddInitialiser(cParticleInitialiserBase* initialiser);
  // False (nothing changes) when the system already has a renderer.
  bool SetRenderer(cParticleRendererBase* renderer);

  // Allocates capacity zeroed records; all free. False, with a message, when
  // the pool is refused or cannot be allocated; called once.
  bool Init(int32_t capacity);

  // A record in state allocated with the initialisers applied, or null when
  // the pool is full (or the system was never initialised).
  char* AllocParticle();
  // Makes an allocated record live; anything else is ignored.
  void EmitParticle(char* record);
  void KillAllParticles();
  // The newest live particle's record, or null. Moves the cursor to it.
  char* GetFirstLiveParticle();

  // Handles of channels of at least 12 bytes, 4 bytes and 36 bytes. Before
  // Init a missing channel is added with that size; afterwards it stays
  // unbound.
  cFieldLayout::Handle FindParameter(const char* name);
  cFieldLayout::Handle FindParameterF32(const char* name);
  cFieldLayout::Handle FindParameterMatrix33(const char* name);

  // Binds handle to the channel name, adding it with the kind's size and
  // alignment while the layout may still grow. False (handle unbound, with a
  // message) when the channel is smaller than the kind, or cannot be added.
  bool BindChannel(cFieldLayout::Handle& handle, const char* name, const ParticleChannelKind& kind);

  int32_t GetLiveCount() const { return mLiveCount; }
  int32_t GetCapacity() const { return mCapacity; }
  bool IsInitialised() const { return mpRecords != nullptr; }
  cParticleRendererBase* GetRenderer() const { return mpRenderer; }
  const cIntrusiveList& GetBehaviours() const { return mBehaviours; }
  const cFieldLayout& GetLayout() const { return mLayout; }
  // The "Position" channel bound by Init (unbound when the system has none).
  cFieldLayout::Handle GetPositionHandle() const { return mPositionHandle; }
  uint32_t GetStride() const { return mStride; }
  char* GetRecord(int32_t slot) const { return mpRecords + static_cast<size_t>(slot) * mStride; }
  uint32_t GetState(int32_t slot) const { return *reinterpret_cast<const uint32_t*>(GetRecord(slot)); }
  int32_t GetCursor() const { return mCursor; }
  int32_t GetFreedSlotHint() const { return mFreedSlotHint; }
  // The slot of a record of this pool, or -1.
  int32_t SlotOf(const char* record) const;

 private:
  friend class cParticleIterator;

  static constexpr int kMaxChannels = cFieldLayout::kMaxFields;
  // Records a batch update runs through every behaviour before the next
  // share: few enough to stay in the first cache levels.
  static constexpr int32_t kBatchRecords = 128;

  uint32_t& State(int32_t slot) const { return *reinterpret_cast<uint32_t*>(GetRecord(slot)); }
  // The size a channel was added with, or 0.
  int32_t ChannelSize(int32_t offset) const;
  cFieldLayout::Handle FindChannel(const char* name, const ParticleChannelKind& kind);

  cIntrusiveList mBehaviours;
  cParticleRendererBase* mpRenderer = nullptr;
  cIntrusiveList mInitialisers;
  cFieldLayout mLayout;
  int32_t mLiveCount = 0;
  int32_t mCursor = -1;
  int32_t mFreedSlotHint = -1;
  cFieldLayout::Handle mStateHandle;

  int32_t mCapacity = 0;
  char* mpRecords = nullptr;  // the layout's storage, once Init has run
  uint32_t mStride = 0;
  cFieldLayout::Handle mPositionHandle;
  // Offset and size of every channel: the layout keeps offsets only.
  struct ChannelSizeEntry {
    int32_t mOffset;
    int32_t mSize;
  };
  ChannelSizeEntry* mpChannelSizes = nullptr;
  // Scratch of the batch update, one entry a slot: the live records and
  // whether each has died.
  cOwnedArray<char*> mBatchRecords;
  cOwnedArray<uint8_t> mBatchDead;
  int32_t mChannelCount = 0;
  int32_t mChannelRoom = 0;
};
