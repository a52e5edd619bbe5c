// Internal to the graphics device: the worker threads the rasteriser draws
// bands of rows on. A pool has a fixed number of lanes; lane 0 is the thread
// that calls Run, the others are threads of the system layer that the pool
// makes when it is created and ends when it is destroyed.
//
// Rules:
// - One thread calls Run at a time (the device's one user). Lane 0 is the
//   caller's; a worker takes the next free lane when it wakes to the job.
//   When the caller's own call returns the job is closed: no worker takes
//   a lane of it after that, and Run returns once the lanes taken have
//   returned, so nothing a job touches is used by a worker after it. A
//   busy machine that leaves a worker unscheduled delays no draw.
// - A worker that finds no job waits a little on the spot (draws come in
//   quick succession) and then sleeps on the job word, which holds the
//   current job's generation.
// - Waking sleepers is a system call (on a virtual machine, an interrupt
//   to another processor for each): a job wakes only as many as it has
//   work for, in one call, and none when no worker sleeps.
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
  // workers that come to it before that call returns, each lane at most
  // once; returns when every call made has returned. `wanted` lanes at
  // most (0: every lane) are worth waking for: the job shares out no more
  // pieces than that.
  void Run(Job job, void* user, uint32_t wanted = 0);

 private:
  WorkerPool() = default;
  struct Worker;
  static uint32_t WorkerMain(void* arg);
  // Wakes up to `count` sleeping workers to a job just published.
  void Wake(uint32_t count);

  uint32_t mLanes = 1;
  Worker* mpWorkers = nullptr;  // lanes 1 .. mLanes-1
  Job mJob = nullptr;
  void* mpUser = nullptr;
  std::atomic<uint64_t> mGeneration{0};  // one more per Run
  // The generation's low 32 bits, the word sleepers wait on; and how many
  // workers sleep or are about to.
  std::atomic<uint32_t> mJobWord{0};
  std::atomic<uint32_t> mSleepers{0};
  // The current job: its generation's low 32 bits, lanes taken (bits
  // 32..62) and bit 63 once it is closed.
  std::atomic<uint64_t> mClaims{0};
  std::atomic<uint32_t> mDone{0};  // calls of the current job returned
  std::atomic<bool> mStop{false};
};

}  // namespace Platform
