// BackgroundLoader: a thread that loads models and whole files while the
// main thread goes on drawing. Requests go into a queue of fixed job records
// and run in request order; the requester polls its state word (1 queued,
// 2 loading, 3 done) and finds the result behind the pointer it passed in.
// Models the main thread no longer needs can be listed for release on the
// loader thread, in step with its loads.
//
// Rules:
// - The main thread queues, cancels, pauses and lists releases; the loader
//   thread runs jobs and releases. Requesters read their state word with
//   ReadState (the result is written before the state becomes 3).
// - Capacities are fixed: a request that finds every job record in use is
//   refused (kNoJob, state 3, null result); a model that finds the release
//   list full is refused (false) and stays the caller's; a name that does
//   not fit a record is refused rather than cut.
// - No wake-up is lost: a request that arrives while the loader is on its
//   way to sleep is remembered by the thread, which looks at the queue again.
// - Locks: the run lock is held while a job runs and while the main thread
//   has the loader paused; the queue lock guards the records and is taken
//   briefly, inside the run lock; the release list is copied out under its
//   own lock and released under the run lock, so no two locks wait on each
//   other in another order.
// - While it loads or releases, the loader asks the program heap for its
//   thread-safe mode.
// - Model work needs the renderer's model manager, reached through the hooks
//   it installs; without them a model job ends with a null result.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kiln/cThread.h"

struct LockHolder;

class BackgroundLoader : public cThread {
 public:
  static constexpr uint32_t kStackBytes = 0x10000;
  static constexpr int32_t kJobCount = 64;  // what the start-up asks for
  static constexpr int32_t kReleaseSlots = 40;
  static constexpr int32_t kNameBytes = 256;
  static constexpr uint32_t kNoJob = 0xFFFFFFFFu;

  static constexpr uint32_t kStateQueued = 1;
  static constexpr uint32_t kStateLoading = 2;
  static constexpr uint32_t kStateDone = 3;

  static constexpr uint32_t kKindModel = 1;
  static constexpr uint32_t kKindFile = 2;

  // The model manager's part, installed by the renderer.
  struct ModelHooks {
    // A managed model with one more reference, or null.
    void* (*mpLoadModel)(const char* name, uint32_t flags, uint32_t variant, const float vector[3]);
    // Drops one reference.
    bool (*mpReleaseModel)(void* model);
    // Add or drop one reference of a search path in the texture and model
    // managers' lists.
    void (*mpAddSearchPath)(const char* path);
    void (*mpRemoveSearchPath)(const char* path);
  };
  // Null removes them. Install before the loader runs model jobs.
  static void SetModelHooks(const ModelHooks* hooks);

  // Makes the thread (suspended) and jobCount free records; the start-up
  // then calls Resume.
  explicit BackgroundLoader(int32_t jobCount);
  // Cancels everything (waiting for a running job), stops the thread.
  ~BackgroundLoader() override;

  // The loader thread's step: runs queued jobs until the queue is empty or
  // the loader is paused, releases listed models, then sleeps.
  void Step() override { ThreadStep(); }
  virtual void ThreadStep();
  // Takes the run lock on the first pause (waiting for a running job).
  virtual void Pause();
  virtual bool IsPaused() const;
  // Drops one pause; the last frees the run lock. resume wakes the thread.
  virtual void Unpause(bool resume);

  // Returns the job id, or kNoJob when refused. *result becomes null and
  // *state 1 (state may be null). Texts are copied; null paths are none.
  uint32_t QueueModelLoad(void** result, uint32_t* state, const char* name, uint32_t flags, uint32_t variant,
                          const float vector[3], const char* searchPath1, const char* searchPath2);
  // The result is a buffer of the whole file (no terminator), freed by the
  // requester with delete[], or null when it cannot be read.
  uint32_t QueueFileLoad(void** result, uint32_t* state, const char* fileName, int32_t unused);
  // A queued job that is not yet cancelled: removed (state stays 1), or,
  // when it runs, marked so that its result is released instead of handed
  // back (state stays 2). False when there is no such job. Once it returns
  // true the loader writes neither the state nor the result of that job.
  bool CancelJob(uint32_t id);
  // Cancels every job; with wait, also waits for a running one and releases
  // the listed models on the calling thread first.
  void CancelAll(bool wait);
  // Lists the model for release on the loader thread (once, however often
  // it is listed). Does not wake the thread.
  bool QueueModelRelease(void* model);

  // How a requester reads its state word. With reads waiting for jobs, a
  // read on the thread that queued waits until the job is done (unless that
  // thread holds the loader paused or the job was cancelled), so what the
  // requester sees follows its own frames, not the loader thread's pace.
  static uint32_t ReadState(const uint32_t* state);
  // Headless runs: ReadState waits as above (default off). Set before the
  // first request.
  static void SetReadsWaitForJobs(bool on);

  int32_t GetQueuedCount() const { return mQueuedCount.load(); }
  int32_t GetReleaseCount() const { return mReleaseCount.load(); }
  int32_t GetJobCount() const { return mJobCount; }

 private:
  struct LoadJob {
    LoadJob* mpPrevious;
    LoadJob* mpNext;
    uint32_t mInUse;
    uint32_t mRunning;
    uint32_t mId;
    uint32_t* mpState;
    void** mpResult;
    uint32_t mKind;
    uint32_t mCancel;
    char mName[kNameBytes];
    char mSearchPath1[kNameBytes];
    char mSearchPath2[kNameBytes];
    uint32_t mFlags;
    uint32_t mVariant;
    float mModelVector[3];
  };

  uint32_t QueueJob(uint32_t kind, void** result, uint32_t* state, const char* name, uint32_t flags, uint32_t variant,
                    const float vector[3], const char* searchPath1, const char* searchPath2);
  LoadJob* AllocateJob();
  void RemoveJob(LoadJob* job);
  void RunNextJob();
  void ProcessModelReleases();
  void* LoadModel(const LoadJob& job);
  void* LoadFile(const LoadJob& job);
  static void SetHeapThreadSafe(bool on);

  std::atomic<int32_t> mPauseCount{0};
  uint32_t mNextJobId = 0;
  LoadJob* mpJobs = nullptr;
  int32_t mJobCount = 0;
  std::atomic<int32_t> mQueuedCount{0};
  LoadJob* mpQueueHead = nullptr;
  LoadJob* mpQueueTail = nullptr;
  void* mReleaseList[kReleaseSlots] = {};
  std::atomic<int32_t> mReleaseCount{0};
  LockHolder* mpQueueLock = nullptr;
  LockHolder* mpRunLock = nullptr;
  LockHolder* mpReleaseLock = nullptr;
};

// The loader the start-up made and installed, or null; a loader leaves the
// slot when it is destroyed.
void SetBackgroundLoader(BackgroundLoader* loader);
BackgroundLoader* GetBackgroundLoader();
