// Internal to the graphics device: the worker threads the rasteriser draws
// bands of rows on. A pool has a fixed number of lanes; lane 0 is the thread
// that calls Run, the others are threads of the system layer that the pool
// makes when it is created and ends when it is destroyed.
//
// Rules:
// - One thread calls Run at a time (the device's one user); Run returns only
//   when every lane's call has returned, so nothing a job touches is used by
//   a worker after it.
// - A worker that finds no job waits a little on the spot (draws come in
//   quick succession) and then sleeps on its semaphore.
// - What each lane does must not depend on which thread runs it or when:
//   jobs share their work out by rows, never by timing.
#pragma once

#include <atomic>
#include <cstdint>

namespace Platform {

struct Semaphore;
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
  // Calls job(lane, user) for every lane, lane 0 on the calling thread, and
  // returns when all have returned.
  void Run(Job job, void* user);

 private:
  WorkerPool() = default;
  struct Worker;
  static uint32_t WorkerMain(void* arg);
  void Wake(Worker& w);

  uint32_t mLanes = 1;
  Worker* mpWorkers = nullptr;  // lanes 1 .. mLanes-1
  Job mJob = nullptr;
  void* mpUser = nullptr;
  std::atomic<uint64_t> mGeneration{0};  // one more per Run
  std::atomic<uint32_t> mPending{0};     // workers still in the current job
  std::atomic<bool> mStop{false};
};

}  // namespace Platform
