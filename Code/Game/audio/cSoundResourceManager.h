// cSoundResourceManager: the sound engine's one resource singleton. It starts
// the device and downloads the effects image, lends the pooled buffers
// (cSoundObjectManager), keeps the loaded sample banks by id, runs the stream
// thread that services registered streams, sends the reverb, and once a
// frame commits the device's deferred settings, mixes and reads the output
// peaks.
//
// Rules:
// - Two threads: the game thread uses everything; the stream thread only
//   runs the stream loop. They share the slot table and the registered
//   streams under the one recursive stream mutex: the stream thread holds it
//   for one Process call, the game thread while it registers, unregisters or
//   changes a stream.
// - Banks, pools and the device belong to the game thread.
// - Capacities are fixed: 60 2D, 50 3D and 50 2D stereo buffers, the slot
//   count given to Init.
// - The stream thread passes over the slots once a mixed frame, a request
//   or 16 ms without either, and waits in between (never spins).
// - With the streams on frames (headless runs) there is no stream thread:
//   each frame's update runs kFrameStreamPasses passes, then applies the
//   parameters and mixes.
// - The stream thread ends at program end (or at Shutdown).
#pragma once

#include <cstdint>

#include "Kiln/Mutex.h"
#include "Kiln/cIntrusiveList.h"
#include "Platform/Sound.h"

class cSoundObjectBase;
class cSoundSamplebank;
class cSoundVoice;

// One song of a music playlist.
struct PlaylistEntry {
  static constexpr uint32_t kPathBytes = 256;
  int32_t mSoundtrack = -1;  // -1: a song of the game
  uint32_t mSong = 0;
  char mPath[kPathBytes] = {};  // empty for user soundtrack songs
};

// One pooled buffer.
struct SoundBufferSlot {
  Platform::SoundBuffer* mpBuffer = nullptr;  // null when its creation failed
  bool mbInUse = false;
  cSoundVoice* mpOwner = nullptr;
};

// The buffer pools and their lending.
class cSoundObjectManager {
 public:
  static constexpr int32_t kPool2DSize = 60;
  static constexpr int32_t kPool3DSize = 50;
  static constexpr int32_t kPool2DStereoSize = 50;
  // Pool kinds, as voices record them.
  enum : int32_t { kPoolNone = -1, kPool3D = 0, kPool2DStereo = 1, kPool2D = 2 };

  // The first free slot that has a buffer, marked in use for the voice; null
  // (with a message) when the pool is full.
  Platform::SoundBuffer* GetBuffer2D(cSoundVoice* voice, int32_t* slot);
  Platform::SoundBuffer* GetBuffer3D(cSoundVoice* voice, int32_t* slot);
  Platform::SoundBuffer* GetBuffer2DStereo(cSoundVoice* voice, int32_t* slot);
  Platform::SoundBuffer* GetBuffer(int32_t pool, cSoundVoice* voice, int32_t* slot);
  void ReleaseBuffer2D(int32_t slot);
  void ReleaseBuffer2DStereo(int32_t slot);
  // Also resets the buffer's distance range (deferred).
  void ReleaseBuffer3D(int32_t slot);
  void ReleaseBuffer(int32_t pool, int32_t slot);
  // Creates a buffer for every slot that has none.
  void InitDirectSoundBuffers();

  // The pool's slots and size (kind as above), for tests and tools.
  const SoundBufferSlot* PoolSlots(int32_t pool) const;
  static int32_t PoolSize(int32_t pool);
  Platform::SoundDevice* GetDevice() const { return mpDevice; }

 protected:
  cSoundObjectManager() = default;
  ~cSoundObjectManager() = default;

  SoundBufferSlot* Pool(int32_t pool);
  Platform::SoundBuffer* Borrow(SoundBufferSlot* slots, int32_t count, cSoundVoice* voice, int32_t* slot,
                                const char* diagnostic);
  void ReleaseSlot(int32_t pool, int32_t slot);

  Platform::SoundDevice* mpDevice = nullptr;
  SoundBufferSlot mPool2D[kPool2DSize];
  SoundBufferSlot mPool3D[kPool3DSize];
  SoundBufferSlot mPool2DStereo[kPool2DStereoSize];
};

class cSoundResourceManager : public cSoundObjectManager {
 public:
  static constexpr const char* kStreamMutexName = "ProcessSoundStreamDeleteMutex";
  static constexpr const char* kEffectsImageName = "Sound\\dsstdfx.bin";
  static constexpr int32_t kReverbIndex = 3;
  static constexpr int32_t kCrosstalkIndex = 4;
  static constexpr uint32_t kMaxBankPathBytes = 256;  // with ".xwb" and the terminator
  static constexpr float kPeakFloor = -64.0f;         // decibels

  // The getter: the singleton, made on first use (without starting anything).
  static cSoundResourceManager* Create();
  static bool Exists();
  // Stops the stream thread, frees every bank, buffer and the device and the
  // singleton. Whoever holds voices must have deleted them first.
  static void Shutdown();
  // Tests: whether InitStatics starts the stream thread (default true); with
  // it off, RunStreamPass services the streams by hand.
  static void SetStreamThreadEnabled(bool enabled);
  // Headless runs: no stream thread; the frame's commit runs the passes
  // before it mixes, so what streams queue depends on the frames alone. Set
  // before InitStatics.
  static constexpr int32_t kFrameStreamPasses = 3;  // open, then two packets
  static void SetStreamsOnFrames(bool on);
  static bool StreamsOnFrames();
  // Ends the stream thread (run when the program ends).
  static void StopStreamThreadAtExit();

  // Start-up: the device, the effects image, the listener, the pools, the
  // stream mutex and thread.
  void InitStatics();
  // Readies the buffers and a table of streamSlots stream slots (a negative
  // count is refused and leaves no table).
  void Init(int32_t unused, int32_t streamSlots);

  // Loads "<path>.xwb" as bank id; returns its entry count, 0 on failure.
  // A bank already loaded under the id returns its count without reading.
  int32_t LoadSampleBank(int32_t id, const char* path);
  // Stops every voice that plays from the bank, then frees it; false when no
  // bank has the id.
  bool ReleaseSampleBank(int32_t id);
  cSoundSamplebank* FindSampleBank(int32_t id) const;
  uint32_t BankCount() const { return mBanks.Count(); }

  // Put a stream into, or take it out of, the stream slot table.
  bool RegisterThread(cSoundObjectBase* stream);
  bool UnregisterThread(cSoundObjectBase* stream);
  void LockStreams() { Mutex::Lock(&mStreamMutex); }
  void UnlockStreams() { Mutex::Unlock(&mStreamMutex); }
  // One pass of the stream loop over every slot; `yield` gives up the time
  // slice after each slot as the thread does.
  void RunStreamPass(bool yield);
  // The thread passes once more without waiting out its pause: a frame has
  // mixed, a stream was registered or asked to stop.
  void WakeStreamThread();
  // Passes the stream thread has made.
  uint64_t StreamThreadPasses() const { return __atomic_load_n(&mStreamThreadPasses, __ATOMIC_RELAXED); }
  int32_t StreamSlotCount() const { return mStreamSlotCount; }
  bool HasStreamTable();
  bool IsStreamThreadRunning() const { return mpStreamThread != nullptr; }

  // Sends the reverb preset (-1 to 6) at a level (linear gain) when either
  // differs from what was last sent.
  void SetReverb(int32_t preset, float level);
  int32_t GetReverbPreset() const { return mReverbPreset; }
  int32_t GetReverbRoomLevel() const { return mReverbRoomLevel; }

  // The two music playlists (0 front end, 1 in game). Create only makes a
  // playlist that is not made yet; Add refuses a full or unmade playlist (and
  // a path that does not fit); Next copies the entry at the cursor and moves
  // the cursor on, back to 0 after the last, false when empty.
  static constexpr int32_t kPlaylistCount = 2;
  void CreatePlaylist(int32_t capacity, int32_t playlist);
  bool AddToPlaylist(int32_t soundtrack, uint32_t song, const char* path, int32_t playlist);
  void ClearPlaylist(int32_t playlist);
  bool NextFromPlaylist(int32_t* soundtrack, uint32_t* song, char* path, int32_t playlist);
  int32_t GetPlaylistCount(int32_t playlist) const;

  // With the streams on frames: the frame's passes, run before the tree's
  // parameters are applied, so a stream opened this frame gets its volume
  // and pitch before this frame's mix. Nothing otherwise.
  void FeedStreamsForFrame();
  // The frame's end: commit, mix and read the peaks.
  void CommitFrame();
  // Current and highest output levels in decibels, in the order front left,
  // front right, centre, back left, back right, low frequency.
  float GetPeakLevel(int32_t meter) const { return mPeaks[meter][0]; }
  float GetHighestPeakLevel(int32_t meter) const { return mPeaks[meter][1]; }
  void ResetDebugSoundPeakValues();

 private:
  class StreamThread;
  friend class StreamThread;

  cSoundResourceManager() = default;
  ~cSoundResourceManager();
  // The stream thread's step: a pass, or a wait while there is no table.
  void StreamThreadStep();

  int32_t mReverbRoomLevel = 0;
  MutexHolder mStreamMutex;
  StreamThread* mpStreamThread = nullptr;
  cIntrusiveList mBanks;
  cSoundObjectBase** mppStreamSlots = nullptr;
  int32_t mStreamSlotCount = 0;
  uint64_t mStreamThreadPasses = 0;  // written by the stream thread
  int32_t mReverbPreset = -2;
  struct Playlist {
    bool mbCreated = false;
    PlaylistEntry* mpEntries = nullptr;
    int32_t mCursor = 0;
    int32_t mCapacity = 0;
    int32_t mCount = 0;
  };
  Playlist mPlaylists[kPlaylistCount];
  float mPeaks[6][2] = {};
};
