// The game's own allocation trace replayed through the own heap and through
// glibc malloc: a level load and the in-game frames after it, as the game
// recorded them with --heap-trace=FILE on Content/Host/FirstRide.pad.
// Each run replays the whole trace into a fresh allocator and times the
// start-up before the load, the load (between the loading screen's start
// and stop) and the first kFrames frames after it; the iteration time is
// the load and the frames together. A second thread stays alive beside the replay, as in the
// game, so that malloc takes its many-thread path; the trace's events of
// the game's other threads are replayed in their recorded order on the
// replay's own thread.
//
// The trace file: ZORVEX_HEAP_TRACE, else bench/data/first_ride.heaptrace
// under the source folder (ZORVEX_SOURCE_DIR, else the current folder).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/HeapInterface.h"
#include "Kiln/HeapTrace.h"

namespace {

constexpr int kFrames = 600;
constexpr double kFrameBudgetUs = 1e6 / 60.0;

// One operation of the replay: an allocation into a slot, a free of one, a
// mark.
struct Op {
  uint8_t kind;
  uint8_t placement;
  uint32_t alignment;
  uint32_t size;
  uint32_t slot;
};

struct Trace {
  std::vector<Op> ops;
  uint32_t slots = 0;
  static constexpr size_t kNone = SIZE_MAX;
  size_t loadBegin = kNone, loadEnd = kNone;  // op indices of the marks
  // The first frame mark after the load and the one that ends the
  // kFrames-th whole frame after it.
  size_t framesBegin = kNone, framesEnd = kNone;
  int frames = 0;
  uint32_t startupAllocations = 0, loadAllocations = 0, frameAllocations = 0;
  std::string error;
};

uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::string TracePath() {
  if (const char* path = std::getenv("ZORVEX_HEAP_TRACE")) return path;
  const char* top = std::getenv("ZORVEX_SOURCE_DIR");
  return std::string(top != nullptr ? top : ".") + "/bench/data/first_ride.heaptrace";
}

// Reads and checks the file, and turns block offsets into slots.
Trace ReadTrace(const std::string& path) {
  Trace t;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    t.error =
        "no heap trace at " + path + " (record one with the game's --heap-trace=FILE on Content/Host/FirstRide.pad)";
    return t;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  if (bytes.size() < HeapTrace::kHeaderBytes || std::memcmp(bytes.data(), HeapTrace::kFileTag, 8) != 0) {
    t.error = path + " is not a heap trace";
    return t;
  }
  const uint32_t count = Word(bytes.data() + 8);
  if (bytes.size() != HeapTrace::kHeaderBytes + size_t(count) * sizeof(HeapTrace::Event)) {
    t.error = path + ": the event count does not match the file's size";
    return t;
  }
  if (Word(bytes.data() + 12) != 0) {
    t.error = path + ": the recording dropped events";
    return t;
  }
  std::unordered_map<uint32_t, uint32_t> live;  // offset -> slot
  int framesAfterLoad = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + HeapTrace::kHeaderBytes + size_t(i) * sizeof(HeapTrace::Event);
    const uint8_t kind = e[0];
    const uint32_t size = Word(e + 4);
    const uint32_t offset = Word(e + 8);
    switch (kind) {
      case HeapTrace::kAllocate: {
        if (e[3] > 30) {
          t.error = path + ": an alignment past 2^30";
          return t;
        }
        if (offset == 0) break;  // failed in the game: nothing to replay
        const uint32_t slot = t.slots++;
        live[offset] = slot;
        t.ops.push_back({kind, e[2], uint32_t(1) << e[3], size, slot});
        if (t.loadBegin == Trace::kNone) ++t.startupAllocations;
        if (t.loadBegin != Trace::kNone && t.loadEnd == Trace::kNone) ++t.loadAllocations;
        if (framesAfterLoad >= 1 && framesAfterLoad <= kFrames) ++t.frameAllocations;
        break;
      }
      case HeapTrace::kFree: {
        const auto it = live.find(offset);
        // Blocks made before the recording began stay.
        if (it == live.end()) break;
        t.ops.push_back({kind, 0, 0, 0, it->second});
        live.erase(it);
        break;
      }
      case HeapTrace::kLoadBegin:
        if (t.loadBegin == Trace::kNone) t.loadBegin = t.ops.size();
        t.ops.push_back({kind, 0, 0, 0, 0});
        break;
      case HeapTrace::kLoadEnd:
        if (t.loadBegin != Trace::kNone && t.loadEnd == Trace::kNone) {
          t.loadEnd = t.ops.size();
          framesAfterLoad = 0;
        }
        t.ops.push_back({kind, 0, 0, 0, 0});
        break;
      case HeapTrace::kFrame:
        if (framesAfterLoad >= 0) {
          if (framesAfterLoad == 0) t.framesBegin = t.ops.size();
          if (framesAfterLoad == kFrames) t.framesEnd = t.ops.size();
          ++framesAfterLoad;
        }
        t.ops.push_back({kind, 0, 0, 0, 0});
        break;
      case HeapTrace::kPushHeap:
      case HeapTrace::kPopHeap: t.ops.push_back({kind, 0, 0, 0, 0}); break;
      default: t.error = path + ": an event of an unknown kind"; return t;
    }
  }
  if (t.loadEnd == Trace::kNone) t.error = path + ": no level load in the trace";
  // A trace that ends before kFrames frames times those it has.
  t.frames = framesAfterLoad <= 1 ? 0 : (framesAfterLoad - 1 > kFrames ? kFrames : framesAfterLoad - 1);
  return t;
}

const Trace& TheTrace() {
  static const Trace trace = ReadTrace(TracePath());
  return trace;
}

// A thread that lives through the replay, as the game's other threads do.
class SecondThread {
 public:
  SecondThread()
      : mThread([this] {
          std::unique_lock<std::mutex> lock(mMutex);
          mWake.wait(lock, [this] { return mStop; });
        }) {}
  ~SecondThread() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStop = true;
    }
    mWake.notify_one();
    mThread.join();
  }

 private:
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStop = false;
  std::thread mThread;
};

struct Times {
  double startupUs = 0;  // from the first event to the load
  double loadUs = 0;
  double framesUs = 0;
};

// Replays the whole trace; the load and the frames are timed.
template <typename Allocator>
Times Replay(const Trace& t, Allocator& allocator, std::vector<void*>& slots) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  Clock::time_point loadStart, loadStop, framesStart, framesStop;
  for (size_t i = 0; i < t.ops.size(); ++i) {
    const Op& op = t.ops[i];
    if (op.kind == HeapTrace::kAllocate) {
      slots[op.slot] = allocator.Allocate(op);
    } else if (op.kind == HeapTrace::kFree) {
      allocator.Free(slots[op.slot]);
      slots[op.slot] = nullptr;
    } else if (op.kind == HeapTrace::kPushHeap || op.kind == HeapTrace::kPopHeap) {
      allocator.Stack(op.kind == HeapTrace::kPushHeap);
    }
    if (i == t.loadBegin) loadStart = Clock::now();
    if (i == t.loadEnd) loadStop = Clock::now();
    if (i == t.framesBegin) framesStart = Clock::now();
    if (i == t.framesEnd) framesStop = Clock::now();
  }
  if (t.framesEnd == Trace::kNone) framesStop = Clock::now();
  if (t.framesBegin == Trace::kNone) framesStart = framesStop;
  for (void*& p : slots) {
    if (p != nullptr) allocator.Free(p);
    p = nullptr;
  }
  Times times;
  times.startupUs = std::chrono::duration<double, std::micro>(loadStart - begin).count();
  times.loadUs = std::chrono::duration<double, std::micro>(loadStop - loadStart).count();
  times.framesUs = std::chrono::duration<double, std::micro>(framesStop - framesStart).count();
  return times;
}

struct OwnHeap {
  HeapInterface* heap;
  void* Allocate(const Op& op) {
    if (op.placement != AllocFromBottom || op.alignment != HeapInterface::kDefaultAlignment)
      heap->SetNextAllocation(op.placement, op.alignment);
    return heap->Allocate(op.size);
  }
  void Free(void* p) { heap->Free(p); }
  void Stack(bool push) {
    if (push) {
      heap->PushHeap();
    } else {
      heap->PopHeap();
    }
  }
};

struct Malloc {
  void* Allocate(const Op& op) {
    if (op.alignment <= 16) return std::malloc(op.size);
    return std::aligned_alloc(op.alignment, (op.size + op.alignment - 1) & ~size_t(op.alignment - 1));
  }
  void Free(void* p) { std::free(p); }
  void Stack(bool) {}
};

template <typename Make>
void RunReplay(benchmark::State& state, Make make) {
  const Trace& t = TheTrace();
  if (!t.error.empty()) {
    state.SkipWithError(t.error.c_str());
    return;
  }
  SecondThread other;
  std::vector<void*> slots(t.slots, nullptr);
  Times total;
  for (auto _ : state) {
    auto allocator = make();
    const Times times = Replay(t, **allocator, slots);
    state.SetIterationTime((times.loadUs + times.framesUs) * 1e-6);
    total.startupUs += times.startupUs;
    total.loadUs += times.loadUs;
    total.framesUs += times.framesUs;
  }
  const double runs = static_cast<double>(state.iterations());
  const double perFrame = t.frames > 0 ? total.framesUs / runs / t.frames : 0.0;
  state.counters["startup_us"] = total.startupUs / runs;
  state.counters["load_us"] = total.loadUs / runs;
  state.counters["frame_us"] = perFrame;
  state.counters["frame_budget_pct"] = 100.0 * perFrame / kFrameBudgetUs;
  state.counters["frames"] = t.frames;
  state.counters["startup_allocs"] = t.startupAllocations;
  state.counters["load_allocs"] = t.loadAllocations;
  state.counters["frame_allocs"] = t.frames > 0 ? double(t.frameAllocations) / t.frames : 0.0;
}

void BM_HeapTraceOwnHeap(benchmark::State& state) {
  void* block = std::malloc(HeapInterface::kPlatformBlockBytes);
  struct Owned {
    OwnHeap heap;
    ~Owned() { HeapInterface::Destroy(heap.heap); }
    OwnHeap& operator*() { return heap; }
  };
  RunReplay(state, [block] {
    auto owned = std::make_unique<Owned>();
    owned->heap.heap = HeapInterface::Create(block, HeapInterface::kPlatformBlockBytes);
    return owned;
  });
  std::free(block);
}

void BM_HeapTraceMalloc(benchmark::State& state) {
  RunReplay(state, [] {
    struct Owned {
      Malloc m;
      Malloc& operator*() { return m; }
    };
    return std::make_unique<Owned>();
  });
}

}  // namespace

BENCHMARK(BM_HeapTraceOwnHeap)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeapTraceMalloc)->UseManualTime()->Unit(benchmark::kMicrosecond);
