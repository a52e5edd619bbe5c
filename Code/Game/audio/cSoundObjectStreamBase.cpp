// cSoundObjectStreamBase: packets, states, stops and parameters of streams
// (see cSoundObjectStreamBase.h).
#include "audio/cSoundObjectStreamBase.h"

#include <cstdio>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/SoundMedia.h"
#include "Platform/System.h"
#include "audio/SoundLevels.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"

namespace {

constexpr size_t kPacketAlignment = 4096;

cSoundResourceManager* Resources() { return cSoundResourceManager::Create(); }

}  // namespace

// Without a resource manager (after its shutdown) there is no stream thread to
// keep out.
cSoundObjectStreamBase::Lock::Lock() : mbHeld(cSoundResourceManager::Exists()) {
  // mbHeld keeps the answer from construction, so the destructor unlocks exactly when this line
  // has locked, even if the manager comes or goes in between.
  if (mbHeld) Resources()->LockStreams();
}
cSoundObjectStreamBase::Lock::~Lock() {
  if (mbHeld) Resources()->UnlockStreams();
}

cSoundObjectStreamBase::cSoundObjectStreamBase() = default;

cSoundObjectStreamBase::~cSoundObjectStreamBase() {
  Lock lock;
  Unregister();
  ReleaseDeviceStream();
  FreePackets();
}

uint32_t cSoundObjectStreamBase::SetState(uint32_t state) {
  // Pairs with the acquire load in GetState: a thread that reads the new state also sees what was
  // written before it.
  __atomic_store_n(&mState, state, __ATOMIC_RELEASE);
  return state;
}

bool cSoundObjectStreamBase::ChangeState(uint32_t from, uint32_t to) {
  // Returns false and leaves the state alone if it is no longer `from`. `from` is a copy, so the
  // value the exchange writes back on failure does not reach the caller.
  return __atomic_compare_exchange_n(&mState, &from, to, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// ---- Packets ----------------------------------------------------------------------------

bool cSoundObjectStreamBase::AllocatePackets() {
  // All packets share one block. Memory of the right size is kept, so calling this on every start
  // or retry costs nothing.
  const uint32_t bytes = mPacketSize * kPacketCount;
  if (mpPacketMemory != nullptr && mPacketMemoryBytes == bytes) return true;
  FreePackets();
  mpPacketMemory = static_cast<uint8_t*>(Platform::AllocatePhysicalMemory(bytes, kPacketAlignment));
  if (mpPacketMemory == nullptr) {
    DebugPrintf("cSoundObjectStreamBase: no memory for the packets of %s\n", mFileName);
    return false;
  }
  mPacketMemoryBytes = bytes;
  return true;
}

void cSoundObjectStreamBase::FreePackets() {
  if (mpPacketMemory == nullptr) return;
  // The device must not hold a packet of the memory.
  StopDeviceStream();
  Platform::FreePhysicalMemory(mpPacketMemory);
  mpPacketMemory = nullptr;
  mPacketMemoryBytes = 0;
}

void cSoundObjectStreamBase::ResetPackets() {
  for (Packet& packet : mPackets) {
    __atomic_store_n(&packet.mStatus, 0, __ATOMIC_RELEASE);
    // Takes the current mPacketSize, so a new size must be set before this call.
    packet.mSize = mPacketSize;
    packet.mbNeedsData = 1;
  }
}

bool cSoundObjectStreamBase::AnyPending() const {
  for (int32_t i = 0; i < kPacketCount; ++i)
    if (IsPending(i)) return true;
  return false;
}

// Any other free packet is preferred to mLastPacket, which is taken only when nothing else is
// free. With mLastPacket at -1 the packets are simply tried from index 0 up.
int32_t cSoundObjectStreamBase::FindFreePacket() const {
  for (int32_t i = 0; i < kPacketCount; ++i)
    if (i != mLastPacket && !IsPending(i)) return i;
  if (mLastPacket >= 0 && mLastPacket < kPacketCount && !IsPending(mLastPacket)) return mLastPacket;
  return -1;
}

bool cSoundObjectStreamBase::SubmitPacket(int32_t index) {
  Packet& packet = mPackets[index];
  if (mpDeviceStream == nullptr || mpPacketMemory == nullptr) return false;
  // The device gets the address of mStatus to report through, so the packet record must stay where
  // it is while the device holds the packet.
  const Platform::SoundPacket submitted{PacketData(index), packet.mSize, &packet.mStatus};
  return mpDeviceStream->Process(submitted) >= 0;
}

// ---- The device stream ---------------------------------------------------------------

void cSoundObjectStreamBase::StopDeviceStream() {
  if (mpDeviceStream == nullptr) return;
  mpDeviceStream->FlushEx(0, 0);
  uint32_t status = 0;
  for (uint32_t poll = 0; poll < kMaxWaitPolls; ++poll) {
    if (mpDeviceStream->GetStatus(&status) < 0 || (status & Platform::kStreamStatusReady) != 0) return;
  }
  DebugPrintf("cSoundObjectStreamBase: the device stream of %s did not stop\n", mFileName);
}

void cSoundObjectStreamBase::ReleaseDeviceStream() {
  if (mpDeviceStream == nullptr) return;
  // FreePackets calls StopDeviceStream too; once the pointer is null that call returns at once.
  StopDeviceStream();
  mpDeviceStream->Release();
  mpDeviceStream = nullptr;
}

bool cSoundObjectStreamBase::Register() {
  mbRegistered = Resources()->RegisterThread(this) ? 1 : 0;
  if (mbRegistered == 0)
    DebugPrintf("cSoundObjectStreamBase: %s could not be registered; it stays silent\n", mFileName);
  return mbRegistered != 0;
}

void cSoundObjectStreamBase::Unregister() {
  // Streams may be destroyed after the manager has shut down, so it is asked for only while it
  // exists.
  if (cSoundResourceManager::Exists()) Resources()->UnregisterThread(this);
  mbRegistered = 0;
}

// Process retries a failed opening on every pass, and the flag keeps that from flooding the
// output. SetFileName clears it, so a new name can report again. The format must take exactly one
// string.
void cSoundObjectStreamBase::ReportFailure(const char* format, const char* name) {
  if (mbFailureReported) return;
  mbFailureReported = true;
  DebugPrintf(format, name);
}

// ---- Control ---------------------------------------------------------------------------

bool cSoundObjectStreamBase::Stop(bool wait) {
  {
    // The lock is held only while the request is written. Waiting with it held would keep the
    // stream thread out of Process, and the state could never move on. An unregistered stream gets
    // no passes, so there is nothing to ask of it.
    Lock lock;
    if (mbRegistered == 0) return true;
    SetState(kSoundStateStopRequested);
  }
  cSoundResourceManager* resources = Resources();
  resources->WakeStreamThread();
  if (!wait) return true;
  for (uint32_t poll = 0; poll < kMaxWaitPolls; ++poll) {
    // The wait ends as soon as a pass has picked up the request. The stream may then still be in
    // the stopping state rather than ended.
    if (GetState() != kSoundStateStopRequested) return true;
    if (resources->IsStreamThreadRunning()) {
      Platform::YieldThread();
    } else {
      // Without a running stream thread nobody else would serve the request, so the pass is run
      // here.
      resources->RunStreamPass(false);
    }
  }
  DebugPrintf("cSoundObjectStreamBase::Stop - %s did not stop; gave up waiting\n", mFileName);
  return true;
}

bool cSoundObjectStreamBase::Pause() {
  Lock lock;
  // Only a playing stream can be paused: one still opening, or one whose data has ended, is
  // refused. The lock keeps Process from changing the state between this test and SetState.
  if (GetState() != kSoundStatePlaying) return false;
  if (mpDeviceStream != nullptr) mpDeviceStream->Pause(Platform::kPause);
  SetState(kSoundStatePaused);
  return true;
}

bool cSoundObjectStreamBase::Resume() {
  Lock lock;
  if (GetState() != kSoundStatePaused) return false;
  if (mpDeviceStream != nullptr) mpDeviceStream->Pause(Platform::kResume);
  SetState(kSoundStatePlaying);
  return true;
}

bool cSoundObjectStreamBase::SetFileName(const char* name) {
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  mbFailureReported = false;
  if (length >= kNameBytes) {
    DebugPrintf("cSoundObjectStreamBase: a stream name of %u characters is refused (at most %u)\n", unsigned(length),
                unsigned(kNameBytes - 1));
    mFileName[0] = 0;
    return false;
  }
  // length + 1 copies the closing zero as well; a null name is stored as an empty one.
  std::memcpy(mFileName, name != nullptr ? name : "", length + 1);
  return true;
}

// ---- Parameters -------------------------------------------------------------------------

bool cSoundObjectStreamBase::ApplyParams(const cSoundParams* parent) {
  Lock lock;
  const bool is3D = (mPlayFlags & kSoundPlay3D) != 0;
  CombineParams(parent);
  if (is3D) FindNearestListener();
  // Also once the data has ended while its packets still play: a short
  // stream (a line of speech) gets there in the pass that opens it, before
  // the frame could send its volume, and would play at full level.
  const uint32_t state = GetState();
  // Returning here leaves the dirty bits set, so changes made before the device stream plays are
  // not lost but sent by the first call that gets past this line.
  if ((state != kSoundStatePlaying && state != kSoundStateDataEnded) || mpDeviceStream == nullptr) return true;
  cSoundParams& e = mEffective;
  if (e.mDirty & cSoundParams::kVolume) mpDeviceStream->SetVolume(GainToVolume(e.mVolume));
  if (e.mDirty & cSoundParams::kPitch) mpDeviceStream->SetPitch(RateToPitch(e.mBaseFrequency, e.mPitch));
  // A change of either position or velocity sends both, after conversion to the frame of the
  // nearest listener. Both are deferred, so the device holds them until deferred settings are
  // committed, which is not done here.
  if (is3D && (e.mDirty & (cSoundParams::kPosition | cSoundParams::kVelocity))) {
    SoundManager::ToListenerFrame(&e, mpNearestListener);
    mpDeviceStream->SetVelocity(e.mVelocity.x, e.mVelocity.y, e.mVelocity.z, Platform::kApplyDeferred);
    mpDeviceStream->SetPosition(e.mPosition.x, e.mPosition.y, e.mPosition.z, Platform::kApplyDeferred);
  }
  e.mDirty = 0;
  return true;
}

// Sends the pitch at once instead of waiting for the next ApplyParams. It works from the own
// record, so a parent's pitch has no part in the value sent. On false nothing has changed, not
// even the stored pitch.
bool cSoundObjectStreamBase::SetPitchNow(float pitch) {
  Lock lock;
  if (mpDeviceStream == nullptr || pitch == mOwn.mPitch) return false;
  mOwn.SetPitch(pitch);
  mpDeviceStream->SetPitch(RateToPitch(mOwn.mBaseFrequency, pitch));
  return true;
}
