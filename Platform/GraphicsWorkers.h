// Internal to the graphics device: the worker threads the rasteriser draws
// bands of rows on. A pool has a fixed number of lanes; lane 0 is the thread
// that calls Run, the others are threads of the system layer that the pool
// makes when it is created and ends when it is destroyed.
//
// Rules:
// - One thread calls Run (or Start and Finish) at a time (the device's one
//   user). Lane 0 is the caller's; lane i + 1 is always worker i's, so a
//   lane's own working memory is never used by two threads at once.
// - A worker enters the open job when it is signalled (the job starts, or
//   the caller or a lane signals that there is more work) and leaves it
//   when it finds nothing to do at once: no worker waits or sleeps inside
//   a job, so the job's end never waits for a worker the machine left
//   unscheduled, only for those inside it. It may enter the same job again
//   at the next signal. Finish closes the job once the caller's own call
//   returns and returns when no worker is inside it, so nothing a job
//   touches is used by a worker after it.
// - A worker with nothing to enter waits a little on the spot (work comes
//   in quick succession) and then sleeps on the signal word.
// - Workers run a few steps of niceness below the thread that made the
//   pool: on a busy machine the caller, which the job's work waits on,
//   keeps its processor.
// - Waking sleepers is a system call (on a virtual machine, an interrupt
//   to another processor for each): a signal wakes only as many as there
//   is work for, in one call, and none when no worker sleeps.
// - Which lanes run, and on which thread, depends on timing: jobs share
//   their work out by claiming it, and what each piece draws depends on the
//   piece alone.
#pragma once

#include <atomic>
#include <cstdint>

namespace Platform {

struct Thread;

// Lanes the rasteriser draws on: ZORVEX_RASTER_THREADS when it is set to a
// number from 1 to kMaxRasterLanes, else the processors this process may run
// on (capped). A bad value is refused with a line, once.
constexpr uint32_t kMaxRasterLanes = 32;
uint32_t DefaultRasterLanes();

// Counts a wait's rounds on the spot and says when its time there is over
// (about the gap between a frame's large draws).
class SpinBudget {
 public:
  bool Spin();

 private:
  uint32_t mRounds = 0;
  int64_t mStart = 0;
};

class WorkerPool {
 public:
  using Job = void (*)(uint32_t lane, void* user);

  // Null when a thread cannot be made (every one made so far is ended).
  static WorkerPool* Create(uint32_t lanes);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  uint32_t Lanes() const { return mLanes; }
  // Calls job(0, user) on the calling thread and job(lane, user) on the
  // workers that come to it before that call returns, a lane's calls one
  // after another; returns when every call made has returned. `wanted`
  // lanes at most (0: every lane) are worth waking for: the job shares out
  // no more pieces than that.
  void Run(Job job, void* user, uint32_t wanted = 0);
  // Run in two halves: Start publishes the job to the workers and returns;
  // Finish calls job(0, user) on the calling thread and returns as Run
  // does. Between them the caller may do other work, and the workers'
  // lanes run meanwhile.
  void Start(Job job, void* user, uint32_t wanted = 0);
  void Finish();
  // Tells the workers that the open job has more work, for up to `wanted`
  // more lanes: called by the caller or from inside the job.
  void Signal(uint32_t wanted);

 private:
  WorkerPool() = default;
  struct Worker;
  static uint32_t WorkerMain(void* arg);
  // Wakes up to `count` sleeping workers to a signal just raised.
  void Wake(uint32_t count);

  uint32_t mLanes = 1;
  Worker* mpWorkers = nullptr;  // lanes 1 .. mLanes-1
  Job mJob = nullptr;
  void* mpUser = nullptr;
  // One more at each job, signal and the end: the word sleepers wait on;
  // and how many workers sleep or are about to.
  std::atomic<uint32_t> mSignal{0};
  std::atomic<uint32_t> mSleepers{0};
  std::atomic<bool> mOpen{false};    // a job is open to workers
  std::atomic<uint32_t> mInside{0};  // workers inside the open job
  std::atomic<bool> mStop{false};
  bool mShared = false;  // the started job was published to the workers
};

}  // namespace Platform
