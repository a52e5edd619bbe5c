// cParticleSystem and cParticleIterator (see cParticleSystem.h).
#include "particles/cParticleSystem.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "particles/ParticleComponents.h"

// ---- Iterator ---------------------------------------------------------------------------------

void cParticleIterator::Begin(cParticleSystem* system) {
  mpSystem = system;
  mpRecord = nullptr;
  mIndex = -1;
  mVisited = 0;
  if (system == nullptr || system->mLiveCount == 0) return;
  const int32_t capacity = system->mCapacity;
  // A cursor of -1 is no slot yet. It is treated as one below slot 0 and wraps to the top slot.
  int32_t cursor = system->mCursor < 0 ? capacity - 1 : system->mCursor;
  // At most one round: the live count promises a live slot.
  for (int32_t step = 0; step < capacity && system->State(cursor) != kParticleLive; ++step)
    cursor = cursor == 0 ? capacity - 1 : cursor - 1;
  if (system->State(cursor) != kParticleLive) return;
  // Pulling the cursor back to a live slot lets AllocParticle, which searches upwards from it,
  // reuse the slots of newer particles that have died.
  system->mCursor = cursor;
  mIndex = cursor;
  mpRecord = system->GetRecord(cursor);
  mVisited = 1;
}

void cParticleIterator::Next() {
  if (mpRecord == nullptr) return;
  cParticleSystem* system = mpSystem;
  // mVisited counts the live particles passed so far, so the walk ends by count and not by
  // position. With 3 live in a pool of 1000 it stops after the third instead of searching the
  // remaining slots.
  if (mVisited >= system->mLiveCount) {
    mpRecord = nullptr;
    return;
  }
  const int32_t capacity = system->mCapacity;
  int32_t index = mIndex;
  for (int32_t step = 0; step < capacity; ++step) {
    index = index == 0 ? capacity - 1 : index - 1;
    const uint32_t state = system->State(index);
    if (state == kParticleLive) {
      mIndex = index;
      mpRecord = system->GetRecord(index);
      ++mVisited;
      return;
    }
    // Notes only the first free slot the walk passes. AllocParticle tries it before searching from
    // the cursor.
    if (state == kParticleFree && system->mFreedSlotHint == -1) system->mFreedSlotHint = index;
  }
  mpRecord = nullptr;
}

// Lowers both counts so that the test in Next still holds: with 3 live and 1 visited, a kill
// leaves 2 and 0, and Next goes on to the other two. The index stays, so Next continues from this
// slot. Call it once a particle, as a second call would lower the counts again.
void cParticleIterator::KillCurrent() {
  if (mpRecord == nullptr) return;
  mpSystem->State(mIndex) = kParticleFree;
  --mpSystem->mLiveCount;
  --mVisited;
}

// ---- System -----------------------------------------------------------------------------------

cParticleSystem::cParticleSystem() {
  // The state is the first channel of every record: offset 0.
  BindChannel(mStateHandle, ParticleChannel::kState, kChannelU32);
}

// Each part leaves its list before it is deleted, because the links live in the part itself and
// the next Head() must not lead to freed memory.
cParticleSystem::~cParticleSystem() {
  while (cIntrusiveNode* node = mBehaviours.Head()) {
    if (node == mBehaviours.End()) break;
    mBehaviours.Remove(node);
    delete static_cast<cParticleBehaviourBase*>(node);
  }
  delete mpRenderer;
  mpRenderer = nullptr;
  while (cIntrusiveNode* node = mInitialisers.Head()) {
    if (node == mInitialisers.End()) break;
    mInitialisers.Remove(node);
    delete static_cast<cParticleInitialiserBase*>(node);
  }
  delete[] mpChannelSizes;
  // The layout frees the records.
}

void cParticleSystem::AddBehaviour(cParticleBehaviourBase* behaviour) {
  if (behaviour != nullptr) mBehaviours.PushBack(behaviour);
}

void cParticleSystem::AddInitialiser(cParticleInitialiserBase* initialiser) {
  if (initialiser != nullptr) mInitialisers.PushBack(initialiser);
}

// Ownership passes only when this returns true; a refused renderer stays with the caller.
bool cParticleSystem::SetRenderer(cParticleRendererBase* renderer) {
  if (mpRenderer != nullptr || renderer == nullptr) return false;
  mpRenderer = renderer;
  return true;
}

int32_t cParticleSystem::ChannelSize(int32_t offset) const {
  for (int32_t i = 0; i < mChannelCount; ++i)
    if (mpChannelSizes[i].mOffset == offset) return mpChannelSizes[i].mSize;
  return 0;
}

bool cParticleSystem::BindChannel(cFieldLayout::Handle& handle, const char* name, const ParticleChannelKind& kind) {
  handle.mOffset = -1;
  if (name == nullptr) return false;
  if (mLayout.HasField(name, kind.mSize, kind.mAlignment)) {
    cFieldLayout::Handle found;
    mLayout.GetField(found, name);
    // A larger channel may be shared, a smaller one may not: a 12-byte vector written through a
    // 4-byte channel would run past its end.
    if (ChannelSize(found.mOffset) < kind.mSize) {
      DebugPrintf("cParticleSystem: channel '%s' has %d bytes, %d wanted\n", name,
                  static_cast<int>(ChannelSize(found.mOffset)), static_cast<int>(kind.mSize));
      return false;
    }
    handle = found;
    return true;
  }
  if (IsInitialised()) return false;  // the layout is fixed from Init on
  if (mChannelCount == kMaxChannels) {
    DebugPrintf("cParticleSystem: more than %d channels; '%s' refused\n", kMaxChannels, name);
    return false;
  }
  if (!mLayout.AddField(name, kind.mSize, kind.mAlignment)) return false;
  cFieldLayout::Handle added;
  mLayout.GetField(added, name);
  if (added.mOffset < 0) return false;
  // Room grows 8, 16, 32 and so on. If the allocation fails, the layout already holds the field
  // but no size entry exists, so a later bind that finds it reads size 0 and is refused.
  if (mChannelCount == mChannelRoom) {
    const int32_t room = mChannelRoom == 0 ? 8 : mChannelRoom * 2;
    auto* grown = new (std::nothrow) ChannelSizeEntry[static_cast<size_t>(room)];
    if (grown == nullptr) {
      DebugPrintf("cParticleSystem: no memory for channel '%s'\n", name);
      return false;
    }
    if (mChannelCount > 0) std::memcpy(grown, mpChannelSizes, sizeof(ChannelSizeEntry) * mChannelCount);
    delete[] mpChannelSizes;
    mpChannelSizes = grown;
    mChannelRoom = room;
  }
  mpChannelSizes[mChannelCount++] = {added.mOffset, kind.mSize};
  handle = added;
  return true;
}

bool cParticleSystem::Init(int32_t capacity) {
  if (IsInitialised() || capacity <= 0) return false;
  // Multiplied in 64 bits, so a huge capacity cannot wrap round to a small size and pass the
  // limit. At a stride of 64 bytes, 65536 particles make exactly 4194304 bytes and are accepted;
  // 65537 are refused.
  const int64_t bytes = static_cast<int64_t>(capacity) * mLayout.Stride();
  if (bytes > kMaxPoolBytes) {
    DebugPrintf("cParticleSystem: a pool of %d particles of %u bytes passes %d bytes; refused\n",
                static_cast<int>(capacity), static_cast<unsigned>(mLayout.Stride()), static_cast<int>(kMaxPoolBytes));
    return false;
  }
  if (!mLayout.AllocateRecords(capacity)) {
    DebugPrintf("cParticleSystem: no memory for a pool of %d particles\n", static_cast<int>(capacity));
    return false;
  }
  // The batch update's lists; without them the system updates particle by
  // particle.
  if (!mBatchRecords.Allocate(static_cast<size_t>(capacity)) || !mBatchDead.Allocate(static_cast<size_t>(capacity))) {
    mBatchRecords.Reset();
    mBatchDead.Reset();
  }
  mCapacity = capacity;
  mStride = mLayout.Stride();
  mpRecords = mLayout.Records();
  // Zeroed: every state free, and no channel starts from stale heap bytes.
  std::memset(mpRecords, 0, static_cast<size_t>(bytes));
  mLiveCount = 0;
  // AllocParticle looks one slot above the cursor, so -1 makes slot 0 the first one tried.
  mCursor = -1;
  mFreedSlotHint = -1;
  // Needs mpRecords set, so that FindChannel only looks the name up. Any earlier it would add a
  // position channel to a layout that lacks one.
  mPositionHandle = FindChannel(ParticleChannel::kPosition, kChannelVector3);
  return true;
}

int32_t cParticleSystem::SlotOf(const char* record) const {
  if (mpRecords == nullptr || record < mpRecords) return -1;
  const size_t offset = static_cast<size_t>(record - mpRecords);
  // The pointer must be the start of a record. At a stride of 48, offset 96 is slot 2, while
  // offset 100 lies inside that record and gives -1.
  if (offset % mStride != 0 || offset / mStride >= static_cast<size_t>(mCapacity)) return -1;
  return static_cast<int32_t>(offset / mStride);
}

// Takes the free slot noted by the last walk, or else the next free one above the cursor, wrapping
// at the top. The live count does not change until EmitParticle, so between the two calls the
// caller can fill in the record while no walk visits it.
char* cParticleSystem::AllocParticle() {
  if (mLiveCount >= mCapacity) return nullptr;
  int32_t slot = mFreedSlotHint;
  // The slot may have been taken since it was noted, so its state is read again. The hint serves
  // one allocation, and using it leaves the cursor where it is.
  if (slot != -1 && State(slot) == kParticleFree) {
    mFreedSlotHint = -1;
  } else {
    mFreedSlotHint = -1;
    slot = mCursor;
    int32_t step = 0;
    do {
      slot = slot + 1 >= mCapacity ? 0 : slot + 1;
    } while (State(slot) != kParticleFree && ++step < mCapacity);
    // Every slot allocated but not emitted: a caller broke the calling order.
    if (State(slot) != kParticleFree) return nullptr;
    mCursor = slot;
  }
  State(slot) = kParticleAllocated;
  char* record = GetRecord(slot);
  for (cIntrusiveNode* node = mInitialisers.Head(); node != mInitialisers.End(); node = node->mpNext)
    static_cast<cParticleInitialiserBase*>(node)->Apply(record);
  return record;
}

void cParticleSystem::EmitParticle(char* record) {
  const int32_t slot = SlotOf(record);
  // The state test makes a second emit of the same record do nothing; otherwise the live count
  // would end up one too high.
  if (slot < 0 || State(slot) != kParticleAllocated) return;
  for (cIntrusiveNode* node = mBehaviours.Head(); node != mBehaviours.End(); node = node->mpNext)
    static_cast<cParticleBehaviourBase*>(node)->Start(record);
  if (mpRenderer != nullptr) mpRenderer->Start(record);
  State(slot) = kParticleLive;
  ++mLiveCount;
}

void cParticleSystem::KillAllParticles() {
  cParticleIterator it;
  for (it.Begin(this); it.Record() != nullptr; it.Next()) it.KillCurrent();
}

char* cParticleSystem::GetFirstLiveParticle() {
  cParticleIterator it;
  it.Begin(this);
  return it.Record();
}

void cParticleSystem::Update(float seconds) {
  if (mLiveCount == 0) return;
  mFreedSlotHint = -1;
  const cIntrusiveNode* end = mBehaviours.End();
  // One behaviour that does not update in batches sends the whole system to the
  // particle-by-particle loop at the end.
  bool batches = mBatchRecords.Get() != nullptr && mBatchDead.Get() != nullptr;
  for (cIntrusiveNode* node = mBehaviours.Head(); batches && node != end; node = node->mpNext)
    batches = static_cast<cParticleBehaviourBase*>(node)->UpdatesInBatches();
  if (batches) {
    // Behaviour by behaviour over every live record: the same values, deaths
    // and freed slot as particle by particle.
    char** records = mBatchRecords.Get();
    uint8_t* dead = mBatchDead.Get();
    cParticleIterator it;
    it.Begin(this);
    if (it.Record() == nullptr) return;
    // The iterator's walk, newest first, without a call a record (and, as
    // it does, noting the first free slot it passes). A particle killed in
    // the walk is never passed again, so deaths cannot change the hint.
    const int32_t first = it.Index();
    int32_t count = 0;
    records[count++] = it.Record();
    // Down from the first slot to 0, then from the top down to it.
    auto walk = [&](int32_t from, int32_t to) {
      // With first at 0 the call is walk(-1, 0), and this return keeps GetRecord from being given
      // slot -1.
      if (from < to) return;
      char* record = GetRecord(from);
      for (int32_t slot = from; slot >= to && count < mLiveCount; --slot, record -= mStride) {
        const uint32_t state = *reinterpret_cast<const uint32_t*>(record);
        if (state == kParticleLive) {
          records[count++] = record;
        } else if (state == kParticleFree && mFreedSlotHint == -1) {
          mFreedSlotHint = slot;
        }
      }
    };
    // In a pool of 8 with the first live slot at 2, the two calls cover 1 and 0, then 7 down to 3.
    walk(first - 1, 0);
    walk(mCapacity - 1, first + 1);
    // A share of the records at a time goes through every behaviour, so
    // that a record is still in cache for the next behaviour; each
    // behaviour touches only its own record, so the order between records
    // does not matter.
    const int32_t stateOffset = mStateHandle.mOffset;
    for (int32_t start = 0; start < count; start += kBatchRecords) {
      char** share = records + start;
      // With 300 live records the shares are 128, 128 and 44.
      int32_t n = count - start < kBatchRecords ? count - start : kBatchRecords;
      for (cIntrusiveNode* node = mBehaviours.Head(); node != end && n > 0; node = node->mpNext) {
        // A return of 0 skips the flags altogether, so an UpdateRecords that marks a death must
        // return a non-zero count or the particle stays live.
        if (static_cast<cParticleBehaviourBase*>(node)->UpdateRecords(seconds, share, n, dead) == 0) continue;
        // The dead are freed now and left out of the later behaviours' lists.
        int32_t kept = 0;
        for (int32_t k = 0; k < n; ++k) {
          if (dead[k]) {
            *reinterpret_cast<uint32_t*>(share[k] + stateOffset) = kParticleFree;
            --mLiveCount;
          } else {
            // Closes the gaps in place and keeps the order: if the second of four dies, the list
            // becomes first, third, fourth and n becomes 3. kept never passes k, so no unread
            // entry is overwritten.
            share[kept++] = share[k];
          }
        }
        n = kept;
      }
    }
    return;
  }
  cParticleIterator it;
  for (it.Begin(this); it.Record() != nullptr; it.Next()) {
    char* record = it.Record();
    for (cIntrusiveNode* node = mBehaviours.Head(); node != end; node = node->mpNext) {
      // False means the particle died in this step. The break keeps later behaviours from touching
      // it, as in the batch path, where the dead leave the list.
      if (!static_cast<cParticleBehaviourBase*>(node)->UpdateParticle(seconds, record)) {
        it.KillCurrent();
        break;
      }
    }
  }
}

void cParticleSystem::Render() {
  if (mLiveCount == 0 || mpRenderer == nullptr) return;
  cParticleIterator it;
  it.Begin(this);
  mpRenderer->Render(it);
}

cFieldLayout::Handle cParticleSystem::FindChannel(const char* name, const ParticleChannelKind& kind) {
  cFieldLayout::Handle handle;
  if (name == nullptr) return handle;
  if (IsInitialised()) {
    // No message: emitters ask for channels a system may lack.
    if (!mLayout.HasField(name, kind.mSize, kind.mAlignment)) return handle;
    cFieldLayout::Handle found;
    mLayout.GetField(found, name);
    if (ChannelSize(found.mOffset) >= kind.mSize) handle = found;
    return handle;
  }
  // The result can be ignored, because a failed bind leaves the handle unbound.
  BindChannel(handle, name, kind);
  return handle;
}

cFieldLayout::Handle cParticleSystem::FindParameter(const char* name) { return FindChannel(name, kChannelVector3); }
cFieldLayout::Handle cParticleSystem::FindParameterF32(const char* name) { return FindChannel(name, kChannelF32); }
cFieldLayout::Handle cParticleSystem::FindParameterMatrix33(const char* name) {
  return FindChannel(name, kChannelMatrix33);
}

// ---- Parts ------------------------------------------------------------------------------------

int32_t cParticleBehaviourBase::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) {
  int32_t died = 0;
  for (int32_t k = 0; k < count; ++k) {
    // The flag is written for the living too, because the array may still hold the flags of an
    // earlier share.
    dead[k] = UpdateParticle(seconds, records[k]) ? 0 : 1;
    died += dead[k];
  }
  return died;
}

void cParticleBehaviourBase::UpdateAll(float seconds, cParticleIterator& iterator) {
  for (; iterator.Record() != nullptr; iterator.Next())
    if (!UpdateParticle(seconds, iterator.Record())) iterator.KillCurrent();
}

// out must have room for ParticleChannel::kNameBytes, as both paths write that many bytes. The
// text goes to a local buffer first, so a failed read cannot leave part of a name in out.
void ReadChannelName(cSerialiser* serialiser, const char* key, const char* defaultName, char* out) {
  char text[ParticleChannel::kNameBytes];
  if (serialiser != nullptr && serialiser->SerialiseText(key, text, sizeof text)) {
    std::memcpy(out, text, sizeof text);
    return;
  }
  std::strncpy(out, defaultName, ParticleChannel::kNameBytes - 1);
  // strncpy adds no terminator when the name fills the space.
  out[ParticleChannel::kNameBytes - 1] = 0;
}
