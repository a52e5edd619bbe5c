// cSoundResourceManager and its buffer pools (see cSoundResourceManager.h).
#include "audio/cSoundResourceManager.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "Kiln/ThreadSystem.h"
#include "Kiln/cThread.h"
#include "Platform/System.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundLevels.h"
#include "audio/cSoundObjectBase.h"
#include "audio/cSoundSamplebank.h"
#include "audio/cSoundVoice.h"
#include "core/files/Files.h"

namespace {

using Platform::kApplyDeferred;

// Bounds the status poll in Init, so a buffer that keeps reporting itself as playing cannot hang
// start-up.
constexpr uint32_t kMaxStatusPolls = 1000000;
constexpr uint32_t kNoTableWaitMs = 1000;
constexpr uint32_t kPassPauseMs = 16;

cSoundResourceManager* gpInstance = nullptr;
bool gStreamThreadEnabled = true;
// Overrides gStreamThreadEnabled: InitStatics starts no thread while this is set, and
// FeedStreamsForFrame works only when it is.
bool gStreamsOnFrames = false;

// The 3D distance range every 3D buffer returns to.
void ResetDistanceRange(Platform::SoundBuffer* buffer) {
  // The minimum drops before the maximum is set and rises to 5.5 afterwards, so an old minimum
  // above 75 does not stand over the new maximum. The range ends at 5.5 to 75.
  buffer->SetMinDistance(0.05f, kApplyDeferred);
  buffer->SetMaxDistance(75.0f, kApplyDeferred);
  buffer->SetMinDistance(5.5f, kApplyDeferred);
}

}  // namespace

// ---- Pools ---------------------------------------------------------------------------

SoundBufferSlot* cSoundObjectManager::Pool(int32_t pool) {
  switch (pool) {
    case kPool2D: return mPool2D;
    case kPool3D: return mPool3D;
    case kPool2DStereo: return mPool2DStereo;
    default: return nullptr;
  }
}

const SoundBufferSlot* cSoundObjectManager::PoolSlots(int32_t pool) const {
  // The cast is sound because Pool picks an array and changes nothing; the result goes back out as
  // const.
  return const_cast<cSoundObjectManager*>(this)->Pool(pool);
}

int32_t cSoundObjectManager::PoolSize(int32_t pool) {
  switch (pool) {
    case kPool2D: return kPool2DSize;
    case kPool3D: return kPool3DSize;
    case kPool2DStereo: return kPool2DStereoSize;
    default: return 0;
  }
}

// Lends the lowest free slot and reports its index, which the caller must keep to give the buffer
// back. On failure *slot stays as it was, so the returned pointer decides.
Platform::SoundBuffer* cSoundObjectManager::Borrow(SoundBufferSlot* slots, int32_t count, cSoundVoice* voice,
                                                   int32_t* slot, const char* diagnostic) {
  for (int32_t i = 0; i < count; ++i) {
    // A slot whose buffer could not be created is passed over, so such a failure just makes the
    // pool smaller.
    if (slots[i].mpBuffer == nullptr || slots[i].mbInUse) continue;
    slots[i].mbInUse = true;
    slots[i].mpOwner = voice;
    if (slot != nullptr) *slot = i;
    return slots[i].mpBuffer;
  }
  DebugPrintf("%s", diagnostic);
  return nullptr;
}

Platform::SoundBuffer* cSoundObjectManager::GetBuffer2D(cSoundVoice* voice, int32_t* slot) {
  return Borrow(mPool2D, kPool2DSize, voice, slot, "cSoundObjectmanager::GetBuffer2D : No Free Buffers\n");
}

Platform::SoundBuffer* cSoundObjectManager::GetBuffer3D(cSoundVoice* voice, int32_t* slot) {
  return Borrow(mPool3D, kPool3DSize, voice, slot, "cSoundObjectmanager::GetBuffer3D : No Free Buffers\n");
}

Platform::SoundBuffer* cSoundObjectManager::GetBuffer2DStereo(cSoundVoice* voice, int32_t* slot) {
  return Borrow(mPool2DStereo, kPool2DStereoSize, voice, slot,
                "cSoundObjectmanager::GetBuffer2DStereo : No Free Buffers\n");
}

Platform::SoundBuffer* cSoundObjectManager::GetBuffer(int32_t pool, cSoundVoice* voice, int32_t* slot) {
  switch (pool) {
    case kPool2D: return GetBuffer2D(voice, slot);
    case kPool3D: return GetBuffer3D(voice, slot);
    case kPool2DStereo: return GetBuffer2DStereo(voice, slot);
    default: return nullptr;
  }
}

// Ends the loan and nothing more: the buffer stays allocated for the next borrower and is neither
// stopped nor detached from its data here.
void cSoundObjectManager::ReleaseSlot(int32_t pool, int32_t slot) {
  // PoolSize gives 0 for an unknown pool, so kPoolNone returns here before the null from Pool
  // could be indexed.
  if (slot < 0 || slot >= PoolSize(pool)) return;
  SoundBufferSlot& s = Pool(pool)[slot];
  s.mbInUse = false;
  s.mpOwner = nullptr;
}

void cSoundObjectManager::ReleaseBuffer2D(int32_t slot) { ReleaseSlot(kPool2D, slot); }
void cSoundObjectManager::ReleaseBuffer2DStereo(int32_t slot) { ReleaseSlot(kPool2DStereo, slot); }

void cSoundObjectManager::ReleaseBuffer3D(int32_t slot) {
  ReleaseSlot(kPool3D, slot);
  // The range is tested again because ReleaseSlot returns silently on a bad index. The reset keeps
  // one voice's distances from reaching the next borrower.
  if (slot >= 0 && slot < kPool3DSize && mPool3D[slot].mpBuffer != nullptr) ResetDistanceRange(mPool3D[slot].mpBuffer);
}

void cSoundObjectManager::ReleaseBuffer(int32_t pool, int32_t slot) {
  switch (pool) {
    case kPool2D: ReleaseBuffer2D(slot); break;
    case kPool3D: ReleaseBuffer3D(slot); break;
    case kPool2DStereo: ReleaseBuffer2DStereo(slot); break;
    default: break;
  }
}

// May run again, since a slot that already has a buffer is skipped. Without a device the pools
// stay empty and each later Borrow fails with its message.
void cSoundObjectManager::InitDirectSoundBuffers() {
  DebugTrace("InitDirectSoundBuffers Called\n");
  if (mpDevice == nullptr) return;
  const Platform::WaveFormat mono = Platform::MakePcmFormat(1, 44100, 16);
  const Platform::WaveFormat stereo = Platform::MakePcmFormat(2, 44100, 16);
  for (SoundBufferSlot& slot : mPool2D) {
    if (slot.mpBuffer == nullptr && mpDevice->CreateBuffer(0, &mono, nullptr, &slot.mpBuffer) < 0)
      DebugPrintf("Can't Create 2D Buffer\n");
  }
  for (SoundBufferSlot& slot : mPool2DStereo) {
    if (slot.mpBuffer == nullptr && mpDevice->CreateBuffer(0, &stereo, nullptr, &slot.mpBuffer) < 0)
      DebugPrintf("Can't Create 2D  Stereo Buffer\n");
  }
  static const Platform::MixBin k3DBins[] = {{Platform::kMixBin3DFrontLeft, 0},  {Platform::kMixBin3DBackLeft, 0},
                                             {Platform::kMixBin3DFrontRight, 0}, {Platform::kMixBin3DBackRight, 0},
                                             {Platform::kMixBinFrontCentre, 0},  {Platform::kMixBinI3DL2, 0},
                                             {Platform::kMixBinLowFrequency, 0}};
  // The 7 must match the number of entries in k3DBins.
  const Platform::MixBins bins3D{7, k3DBins};
  const float rolloffPoint = 0.0f;
  for (SoundBufferSlot& slot : mPool3D) {
    if (slot.mpBuffer != nullptr) continue;
    if (mpDevice->CreateBuffer(Platform::kBufferCtrl3D, &mono, &bins3D, &slot.mpBuffer) < 0) {
      DebugPrintf("Can't Create 3D Buffer\n");
      continue;
    }
    // These settings are deferred, so they wait for the commit in CommitFrame.
    ResetDistanceRange(slot.mpBuffer);
    slot.mpBuffer->SetRolloffCurve(&rolloffPoint, 1, kApplyDeferred);
  }
}

// ---- The stream thread ---------------------------------------------------------------

class cSoundResourceManager::StreamThread : public cThread {
 public:
  explicit StreamThread(cSoundResourceManager* manager)
      : cThread(kModeCreateOnResume, 0, 1), mpManager(manager), mpWake(Platform::CreateSemaphore(0, 1)) {}
  // The quit flag is raised before the wake, so a thread that comes out of its wait does not start
  // another. The semaphore goes last, after Stop, because the thread may still be waiting on it.
  ~StreamThread() override {
    __atomic_store_n(&mbQuit, true, __ATOMIC_RELEASE);
    Wake();
    Stop();
    if (mpWake != nullptr) Platform::DestroySemaphore(mpWake);
  }

  void Step() override {
    // The priority call acts on the calling thread, so it has to be made from inside the first
    // step and not from the constructor.
    if (!mbPrioritySet) {
      SetCurrentThreadPriority(1);  // one step above normal
      mbPrioritySet = true;
    }
    mpManager->StreamThreadStep();
  }
  // Ends a wait early; wakes that come while the thread is busy fold into one.
  void Wake() {
    if (mpWake != nullptr) Platform::ReleaseSemaphore(mpWake);
  }
  // Waits until woken or until the time has passed; at once when ending.
  void WaitForWork(uint32_t milliseconds) {
    // The acquire load pairs with the release store in the destructor.
    if (__atomic_load_n(&mbQuit, __ATOMIC_ACQUIRE)) return;
    if (mpWake != nullptr) {
      Platform::WaitSemaphore(mpWake, int(milliseconds));
    } else {
      // With no semaphore Wake does nothing, so the thread falls back to plain sleeps and notices
      // new work when the time is up.
      Platform::Sleep(milliseconds);
    }
  }

 private:
  cSoundResourceManager* mpManager;
  Platform::Semaphore* mpWake;
  bool mbPrioritySet = false;
  bool mbQuit = false;
};

void cSoundResourceManager::StreamThreadStep() {
  if (!HasStreamTable()) {
    mpStreamThread->WaitForWork(kNoTableWaitMs);  // Init wakes it
    return;
  }
  RunStreamPass(true);
  // Relaxed order is enough because the count publishes no other data; the streams themselves are
  // guarded by the mutex.
  __atomic_add_fetch(&mStreamThreadPasses, 1, __ATOMIC_RELAXED);
  // A pass every 16 ms at the latest, and one as soon as a frame has mixed
  // (packets may have played out) or a stream asks for service. Pausing per
  // slot instead would round to no pause at all past 16 slots and spin.
  mpStreamThread->WaitForWork(kPassPauseMs);
}

void cSoundResourceManager::WakeStreamThread() {
  if (mpStreamThread != nullptr) mpStreamThread->Wake();
}

// Takes the mutex because Init swaps the table on the game thread. The answer can be out of date
// once the lock is released, which is why RunStreamPass tests the table again.
bool cSoundResourceManager::HasStreamTable() {
  LockStreams();
  const bool has = mppStreamSlots != nullptr;
  UnlockStreams();
  return has;
}

// Visits the slots in order and takes the mutex afresh for each one, so the game thread waits for
// at most one Process call before it gets a chance at the lock.
void cSoundResourceManager::RunStreamPass(bool yield) {
  LockStreams();
  const int32_t count = mppStreamSlots != nullptr ? mStreamSlotCount : 0;
  UnlockStreams();
  for (int32_t i = 0; i < count; ++i) {
    LockStreams();
    // The table is tested again for each slot because between two locks a stream may have left, or
    // Init may have put in a shorter table.
    const bool busy = mppStreamSlots != nullptr && i < mStreamSlotCount && mppStreamSlots[i] != nullptr;
    // Process runs with the mutex held, so UnregisterThread on another thread cannot return in the
    // middle of it.
    if (busy) mppStreamSlots[i]->Process();
    UnlockStreams();
    // Only a stream's work earns the others a turn: an empty slot is no
    // work, and a yield per slot spent a system call each.
    if (yield && busy) Platform::YieldThread();
  }
}

// Succeeds also when the stream is already in the table; fails when the table is full or not made
// yet.
bool cSoundResourceManager::RegisterThread(cSoundObjectBase* stream) {
  LockStreams();
  bool result = false;
  if (mppStreamSlots == nullptr) {
    DebugPrintf(
        "cSoundResourceManager::RegisterThread: Naughty - you're trying to register a thread without calling "
        "cSoundRenderer::Init()\n");
  } else {
    int32_t empty = -1;
    for (int32_t i = 0; i < mStreamSlotCount && !result; ++i) {
      if (mppStreamSlots[i] == stream) result = true;
      // The free slot is only noted here and filled after the scan, so a stream is not entered
      // twice. With slots {null, A}, registering A notes slot 0, finds A in slot 1 and leaves slot
      // 0 empty.
      if (mppStreamSlots[i] == nullptr && empty < 0) empty = i;
    }
    if (!result && empty >= 0) {
      mppStreamSlots[empty] = stream;
      result = true;
    }
  }
  UnlockStreams();
  // Woken after the unlock, so the thread does not run straight into a mutex still held here.
  if (result) WakeStreamThread();
  return result;
}

bool cSoundResourceManager::UnregisterThread(cSoundObjectBase* stream) {
  LockStreams();
  bool result = false;
  if (mppStreamSlots == nullptr) {
    DebugPrintf(
        "cSoundResourceManager::UnregisterThread: Naughty - you're trying to unregister a thread without calling "
        "cSoundRenderer::Init()\n");
  } else {
    for (int32_t i = 0; i < mStreamSlotCount; ++i) {
      // Without the null test a null stream would match an empty slot and be reported as removed.
      if (mppStreamSlots[i] != stream || stream == nullptr) continue;
      // The slot is emptied in place and the others do not move up; shifting them could make a
      // pass in progress miss a stream.
      mppStreamSlots[i] = nullptr;
      result = true;
      break;
    }
  }
  UnlockStreams();
  return result;
}

// ---- Life -----------------------------------------------------------------------------

namespace {

// Ends the stream thread when the program ends, before the statics it uses go.
struct StreamThreadAtExit {
  ~StreamThreadAtExit() { cSoundResourceManager::StopStreamThreadAtExit(); }
};

}  // namespace

cSoundResourceManager* cSoundResourceManager::Create() {
  // Built on the first call, so at program end it is destroyed ahead of the statics that were
  // finished before that call.
  static StreamThreadAtExit sAtExit;
  if (gpInstance == nullptr) gpInstance = new cSoundResourceManager();
  return gpInstance;
}

bool cSoundResourceManager::Exists() { return gpInstance != nullptr; }

// Read by InitStatics alone, so a later change does not stop a thread that is already running.
void cSoundResourceManager::SetStreamThreadEnabled(bool enabled) { gStreamThreadEnabled = enabled; }

void cSoundResourceManager::SetStreamsOnFrames(bool on) { gStreamsOnFrames = on; }

bool cSoundResourceManager::StreamsOnFrames() { return gStreamsOnFrames; }

// Ends the thread but leaves the singleton with its banks and buffers. Clearing the pointer keeps
// a later Shutdown from deleting the thread twice and turns WakeStreamThread into a no-op.
void cSoundResourceManager::StopStreamThreadAtExit() {
  if (gpInstance == nullptr || gpInstance->mpStreamThread == nullptr) return;
  delete gpInstance->mpStreamThread;
  gpInstance->mpStreamThread = nullptr;
}

// Harmless when there is no instance. A later Create makes a fresh one, which needs InitStatics
// and Init again.
void cSoundResourceManager::Shutdown() {
  delete gpInstance;
  gpInstance = nullptr;
}

// The order matters: the thread goes first because it uses the slot table and the mutex, banks go
// while the pools can still be searched for buffers holding their data, and the device goes after
// its buffers.
cSoundResourceManager::~cSoundResourceManager() {
  delete mpStreamThread;
  mpStreamThread = nullptr;
  while (!mBanks.Empty()) {
    auto* bank = static_cast<cSoundSamplebank*>(mBanks.Head());
    // The search by id starts at the head, so it finds this same bank and unlinks it; the list
    // shrinks each time and the loop ends.
    ReleaseSampleBank(bank->GetId());
  }
  for (int32_t pool : {kPool2D, kPool3D, kPool2DStereo}) {
    SoundBufferSlot* slots = Pool(pool);
    for (int32_t i = 0; i < PoolSize(pool); ++i) {
      if (slots[i].mpBuffer != nullptr) slots[i].mpBuffer->Release();
      slots[i] = SoundBufferSlot{};
    }
  }
  if (mpDevice != nullptr) mpDevice->Release();
  mpDevice = nullptr;
  for (int32_t i = 0; i < kPlaylistCount; ++i) ClearPlaylist(i);
  // Frees the table of pointers; the streams it names are not deleted here.
  delete[] mppStreamSlots;
  Mutex::Destroy(&mStreamMutex);
}

// Can be run again: the device, buffers, mutex and thread are each made only when absent. The
// mutex comes before the thread because the thread's first step locks it.
void cSoundResourceManager::InitStatics() {
  DebugTrace("cSoundObjectManager::InitStatics called\n");
  // The device and its 3D processing.
  mReverbRoomLevel = 0;
  if (mpDevice == nullptr && Platform::CreateSoundDevice(&mpDevice) < 0) {
    DebugPrintf("cSoundResourceManager::InitStatics - no sound device; the game runs silent\n");
    // A null device is the mark of a silent run, which the later steps test before using it.
    mpDevice = nullptr;
  }
  if (mpDevice != nullptr) {
    mpDevice->Install3D();
    // The effects image, by its platform path.
    cFileSystemManager* files = cFileSystemManager::Instance();
    const char* path = files != nullptr ? files->GetPlatformPath(kEffectsImageName) : nullptr;
    DebugTrace("Downloading DSP\n");
    mpDevice->DownloadEffectsImage(path, kReverbIndex, kCrosstalkIndex);
    // The device's listener stays at the origin; sounds are placed relative to it.
    mpDevice->SetListenerPosition(0.0f, 0.0f, 0.0f, kApplyDeferred);
    mpDevice->SetListenerVelocity(0.0f, 0.0f, 0.0f, kApplyDeferred);
    mpDevice->SetRolloffFactor(0.1f, kApplyDeferred);
    // Factor 0 turns the device's own Doppler shift off.
    mpDevice->SetDopplerFactor(0.0f, kApplyDeferred);
  }
  // The pools.
  for (int32_t pool : {kPool2D, kPool3D, kPool2DStereo}) {
    SoundBufferSlot* slots = Pool(pool);
    for (int32_t i = 0; i < PoolSize(pool); ++i) {
      if (slots[i].mpBuffer != nullptr) continue;  // a second start-up keeps what it has
      // Clears leftover loan marks on slots without a buffer before InitDirectSoundBuffers fills
      // them.
      slots[i] = SoundBufferSlot{};
    }
  }
  InitDirectSoundBuffers();
  // The stream mutex; the slot table stays empty until Init.
  if (mStreamMutex.mpHandle == nullptr && !Mutex::Create(&mStreamMutex))
    DebugPrintf("Failed to create mutex for sound streams");
  // The stream thread.
  if (gStreamThreadEnabled && !gStreamsOnFrames && mpStreamThread == nullptr) {
    mpStreamThread = new StreamThread(this);
    // Resume comes after the pointer is stored because StreamThreadStep reaches its wait through
    // mpStreamThread, which must be set by the time the thread runs.
    if (mpStreamThread != nullptr && !mpStreamThread->Resume()) {
      DebugPrintf("cSoundResourceManager::InitStatics - the stream thread could not be started\n");
      delete mpStreamThread;
      mpStreamThread = nullptr;
    }
  }
  // The peak meters start low.
  ResetDebugSoundPeakValues();
}

// Silences and empties the pooled buffers, then installs a fresh stream table. The first argument
// is ignored. Streams and playlists set up before this call are dropped and have to be entered
// again.
void cSoundResourceManager::Init(int32_t, int32_t streamSlots) {
  DebugTrace("cSoundResourceManager::Init called\n");
  for (int32_t pool : {kPool2D, kPool3D, kPool2DStereo}) {
    SoundBufferSlot* slots = Pool(pool);
    for (int32_t i = 0; i < PoolSize(pool); ++i) {
      Platform::SoundBuffer* buffer = slots[i].mpBuffer;
      if (buffer == nullptr) continue;
      buffer->Stop();
      // Starts as playing so that the status is asked for at least once.
      uint32_t status = Platform::kStatusPlaying;
      // The data is detached once the buffer has stopped playing; the wait gives up after a failed
      // query or kMaxStatusPolls tries.
      for (uint32_t poll = 0; poll < kMaxStatusPolls && (status & Platform::kStatusPlaying) != 0; ++poll)
        if (buffer->GetStatus(&status) < 0) break;
      buffer->SetBufferData(nullptr, 0);
    }
  }
  if (streamSlots < 0) {
    DebugPrintf("cSoundResourceManager::Init - %d stream slots refused; streams cannot play\n", streamSlots);
    return;
  }
  // The trailing parentheses zero the entries, so the slots start empty. A count of 0 still
  // allocates one element: the table then exists, but its recorded size is 0 and registering
  // fails.
  cSoundObjectBase** table = new cSoundObjectBase*[streamSlots > 0 ? streamSlots : 1]();
  if (table == nullptr) {
    DebugPrintf("cSoundResourceManager::Init - no memory for the stream slots\n");
    return;
  }
  LockStreams();
  // The old table is freed under the mutex because a pass may be about to read it.
  delete[] mppStreamSlots;
  mppStreamSlots = table;
  mStreamSlotCount = streamSlots;
  UnlockStreams();
  // Ends the wait of up to kNoTableWaitMs that the thread makes while there is no table.
  WakeStreamThread();
  mReverbPreset = -2;  // the first reverb setting is always sent
  for (int32_t i = 0; i < kPlaylistCount; ++i) ClearPlaylist(i);
}

// ---- Playlists --------------------------------------------------------------------------

void cSoundResourceManager::CreatePlaylist(int32_t capacity, int32_t playlist) {
  if (playlist < 0 || playlist >= kPlaylistCount || mPlaylists[playlist].mbCreated || capacity < 0) return;
  Playlist& p = mPlaylists[playlist];
  // Capacity 0 still allocates one entry, but AddToPlaylist refuses it because the count of 0
  // already equals the capacity.
  p.mpEntries = new PlaylistEntry[capacity > 0 ? capacity : 1];
  if (p.mpEntries == nullptr) return;
  p.mbCreated = true;
  p.mCapacity = capacity;
  p.mCount = 0;
}

bool cSoundResourceManager::AddToPlaylist(int32_t soundtrack, uint32_t song, const char* path, int32_t playlist) {
  if (playlist < 0 || playlist >= kPlaylistCount) return false;
  Playlist& p = mPlaylists[playlist];
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  // The longest path that fits is 255 characters, leaving one of the 256 bytes for the terminator.
  if (!p.mbCreated || p.mCount >= p.mCapacity || length >= PlaylistEntry::kPathBytes) return false;
  PlaylistEntry& e = p.mpEntries[p.mCount++];
  e.mSoundtrack = soundtrack;
  e.mSong = song;
  // Skipped for a null or empty path, as memcpy must not be given a null source; the terminator
  // below then leaves an empty string.
  if (length > 0) std::memcpy(e.mPath, path, length);
  e.mPath[length] = 0;
  return true;
}

void cSoundResourceManager::ClearPlaylist(int32_t playlist) {
  if (playlist < 0 || playlist >= kPlaylistCount) return;
  Playlist& p = mPlaylists[playlist];
  delete[] p.mpEntries;
  // Resets the created flag and the cursor too, so CreatePlaylist can make this playlist anew,
  // perhaps with another capacity.
  p = Playlist{};
}

// Each output pointer may be null. No size is passed for path, so a caller that wants it must
// offer PlaylistEntry::kPathBytes bytes.
bool cSoundResourceManager::NextFromPlaylist(int32_t* soundtrack, uint32_t* song, char* path, int32_t playlist) {
  if (playlist < 0 || playlist >= kPlaylistCount) return false;
  Playlist& p = mPlaylists[playlist];
  if (p.mCount == 0) return false;
  if (p.mCursor >= p.mCount) p.mCursor = 0;
  const PlaylistEntry& e = p.mpEntries[p.mCursor];
  if (soundtrack != nullptr) *soundtrack = e.mSoundtrack;
  if (song != nullptr) *song = e.mSong;
  if (path != nullptr) std::memcpy(path, e.mPath, std::strlen(e.mPath) + 1);
  // With three entries the calls return 0, 1, 2 and then 0 again.
  p.mCursor = p.mCursor + 1 >= p.mCount ? 0 : p.mCursor + 1;
  return true;
}

int32_t cSoundResourceManager::GetPlaylistCount(int32_t playlist) const {
  return playlist >= 0 && playlist < kPlaylistCount ? mPlaylists[playlist].mCount : 0;
}

// ---- Banks ------------------------------------------------------------------------------

int32_t cSoundResourceManager::LoadSampleBank(int32_t id, const char* path) {
  // An id stays with its bank until ReleaseSampleBank, so loading other contents under it needs a
  // release first.
  if (cSoundSamplebank* bank = FindSampleBank(id)) {
    DebugPrintf("cSoundResourceManager::LoadSampleBank - trying to reload bank %i - ignoring\n", id);
    return int32_t(bank->GetEntryCount());
  }
  // "<path>.xwb" with backslashes; a path that does not fit is refused, never cut.
  char name[kMaxBankPathBytes];
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  const char* reason = nullptr;
  // The 5 covers ".xwb" and the terminator, so at most 251 characters fit in the 256 bytes.
  if (path == nullptr || length + 5 > sizeof name) {
    reason = "the path is too long";
  } else {
    for (size_t i = 0; i < length; ++i) name[i] = path[i] == '/' ? '\\' : path[i];
    std::memcpy(name + length, ".xwb", 5);
  }
  cSoundSamplebank* bank = nullptr;
  if (reason == nullptr) {
    cFileSystemManager* files = cFileSystemManager::Instance();
    uint32_t size = 0;
    char* image = files != nullptr ? LoadWholeFile(files->Open(name, kOpenRead, 0), &size, false, 0, 16) : nullptr;
    if (image == nullptr) {
      reason = "the file could not be read";
    } else {
      bank = new cSoundSamplebank(id);
      if (bank == nullptr) {
        reason = "out of memory";
      } else if (!bank->LoadFromMemory(reinterpret_cast<const uint8_t*>(image), size, &reason)) {
        delete bank;
        bank = nullptr;
      }
      // The image is freed whether or not the load worked, so a bank must not keep pointers into
      // it.
      delete[] image;
    }
  }
  // The failures above meet here with their reason set, and nothing has been added to the list
  // yet.
  if (bank == nullptr) {
    DebugPrintf("cSoundResourceManager::LoadSampleBank - %s: %s\n", path != nullptr ? path : "(null)", reason);
    DebugPrintf("cSoundResourceManager::LoadSampleBank - load failed\n");
    return 0;
  }
  // From here the list holds the bank, and ReleaseSampleBank is what deletes it.
  mBanks.PushBack(bank);
  DebugTrace("cSoundResourceManager::LoadSampleBank - %d sample(s) to bank %d from %s\n",
             int32_t(bank->GetEntryCount()), id, name);
  return int32_t(bank->GetEntryCount());
}

bool cSoundResourceManager::ReleaseSampleBank(int32_t id) {
  cSoundSamplebank* bank = FindSampleBank(id);
  if (bank == nullptr) return false;
  // No buffer may point into the wave data once it is freed: the voices that
  // play from it stop, and any other buffer still holding it lets go.
  const uint8_t* data = bank->GetWaveData();
  for (int32_t pool : {kPool2D, kPool3D, kPool2DStereo}) {
    SoundBufferSlot* slots = Pool(pool);
    for (int32_t i = 0; i < PoolSize(pool); ++i) {
      Platform::SoundBuffer* buffer = slots[i].mpBuffer;
      // A buffer belongs to this bank when its data pointer equals the start of the wave data. The
      // null test matters because a bank without data would otherwise match the buffers that hold
      // nothing.
      if (buffer == nullptr || buffer->Data() != data || data == nullptr) continue;
      // The owner is told first so the voice itself stops. The buffer pointer was read beforehand
      // and stays good even if the slot is given back, since a release keeps the buffer.
      if (slots[i].mpOwner != nullptr) slots[i].mpOwner->Stop();
      buffer->Stop();
      buffer->SetBufferData(nullptr, 0);
    }
  }
  // The list node is part of the bank object, so it has to be unlinked before the delete.
  mBanks.Remove(bank);
  delete bank;
  return true;
}

cSoundSamplebank* cSoundResourceManager::FindSampleBank(int32_t id) const {
  for (cIntrusiveNode* node = mBanks.Head(); node != mBanks.End(); node = node->mpNext) {
    auto* bank = static_cast<cSoundSamplebank*>(node);
    // LoadSampleBank refuses an id that is in use, so the first match is the sole one.
    if (bank->GetId() == id) return bank;
  }
  return nullptr;
}

// ---- Reverb and the frame ------------------------------------------------------------

void cSoundResourceManager::SetReverb(int32_t preset, float level) {
  const int32_t room = GainToVolume(level);
  // The level is compared after conversion to an integer volume, so gain changes too small to
  // alter that number send nothing.
  if (preset == mReverbPreset && room == mReverbRoomLevel) return;
  ReverbPreset* record = GetReverbPresetRecord(preset);
  // An unknown preset leaves the remembered setting as it was, so the next valid call is compared
  // with what was last accepted.
  if (record == nullptr) return;
  // The room level is written into the preset's own record, which keeps it until the next change.
  record->mParams.room = room;
  if (mpDevice != nullptr) mpDevice->SetI3DL2Listener(record->mParams, kApplyDeferred);
  // Remembered even without a device, so the getters still report the requested setting.
  mReverbPreset = preset;
  mReverbRoomLevel = room;
}

void cSoundResourceManager::FeedStreamsForFrame() {
  // With a stream thread alive this does nothing, so the streams are not serviced from two places.
  if (!gStreamsOnFrames || mpStreamThread != nullptr) return;
  for (int32_t pass = 0; pass < kFrameStreamPasses; ++pass) RunStreamPass(false);
}

void cSoundResourceManager::CommitFrame() {
  if (mpDevice == nullptr) return;
  // The commit comes before DoWork so that this frame's deferred volumes, positions and distances
  // are in force for its mix.
  mpDevice->CommitDeferredSettings();
  mpDevice->SynchPlayback();
  mpDevice->DoWork();
  WakeStreamThread();  // the mix may have played packets out
  Platform::OutputLevels levels;
  mpDevice->GetOutputLevels(&levels, false);
  // Translates the meter order that GetPeakLevel promises into the device's speaker indices; the
  // two orders need not agree.
  static const uint32_t kSpeakerOfMeter[6] = {Platform::kSpeakerFrontLeft,   Platform::kSpeakerFrontRight,
                                              Platform::kSpeakerFrontCentre, Platform::kSpeakerBackLeft,
                                              Platform::kSpeakerBackRight,   Platform::kSpeakerLowFrequency};
  for (int32_t meter = 0; meter < 6; ++meter) {
    const double v = levels.digitalPeak[kSpeakerOfMeter[meter]];
    // Full scale gives 0 dB and half of it 20 * log10(0.5), about -6.02 dB. A peak of 0 gives
    // minus infinity, which cannot raise the highest level.
    const float level = float(20.0 * std::log10(v / double(Platform::kOutputFullScale)));
    mPeaks[meter][0] = level;
    if (level > mPeaks[meter][1]) mPeaks[meter][1] = level;
  }
}

void cSoundResourceManager::ResetDebugSoundPeakValues() {
  // Both values drop to -64 dB, so the highest level starts over. Left at their initial 0 they
  // would already read full scale, and no quieter sound could register as a new highest.
  for (auto& meter : mPeaks) meter[0] = meter[1] = kPeakFloor;
}
