// The own heap's allocate and free against glibc malloc and free, on one
// fixed seeded sequence of sizes shaped like the game's: mostly small objects,
// some strings and arrays, a few file-sized buffers up to 64 KiB. Each step
// frees one of the live blocks and allocates its replacement; the argument is
// the number of blocks alive at once.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/HeapInterface.h"

namespace {

constexpr int kMaxSlots = 4096;     // blocks alive at once, at most
constexpr int kSequence = 1 << 16;  // steps before the sequence repeats

struct Step {
  uint32_t size;
  uint32_t slot;  // 0 .. kMaxSlots - 1; taken modulo the live count
};

const std::vector<Step>& Sequence(uint32_t maxSize) {
  static std::vector<Step> steps[2];
  std::vector<Step>& s = steps[maxSize > 512];
  if (!s.empty()) return s;
  uint32_t seed = 20240601;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < kSequence; ++i) {
    const uint32_t bucket = next() % 100;
    uint32_t size;
    if (bucket < 60 || maxSize <= 512) {
      size = 16 + next() % 49;  // 16 .. 64: small objects
    } else if (bucket < 85) {
      size = 65 + next() % 448;  // .. 512: strings, small arrays
    } else if (bucket < 97) {
      size = 513 + next() % 3584;  // .. 4 KiB
    } else {
      size = 4097 + next() % 61440;  // .. 64 KiB: file-sized buffers
    }
    s.push_back({size, next() % kMaxSlots});
  }
  return s;
}

template <typename Alloc, typename Free>
void Run(benchmark::State& state, uint32_t maxSize, Alloc alloc, Free release) {
  const std::vector<Step>& steps = Sequence(maxSize);
  const uint32_t slots = static_cast<uint32_t>(state.range(0));
  std::vector<void*> live(slots, nullptr);
  // Fill every slot first, so that the timed steps run at the full count.
  size_t at = 0;
  for (uint32_t i = 0; i < slots; ++i, ++at) live[i] = alloc(steps[at].size);
  for (auto _ : state) {
    const Step& s = steps[at];
    at = (at + 1) & (kSequence - 1);
    void*& slot = live[s.slot % slots];
    release(slot);
    slot = alloc(s.size);
    benchmark::DoNotOptimize(slot);
  }
  for (void* p : live) release(p);
  state.SetItemsProcessed(state.iterations());
}

void BM_HeapMixed(benchmark::State& state) {
  void* block = std::malloc(HeapInterface::kPlatformBlockBytes);
  HeapInterface* heap = HeapInterface::Create(block, HeapInterface::kPlatformBlockBytes);
  Run(
      state, 65536, [heap](uint32_t n) { return heap->Allocate(n); }, [heap](void* p) { heap->Free(p); });
  HeapInterface::Destroy(heap);
  std::free(block);
}

void BM_MallocMixed(benchmark::State& state) {
  Run(
      state, 65536, [](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_HeapSmall(benchmark::State& state) {
  void* block = std::malloc(HeapInterface::kPlatformBlockBytes);
  HeapInterface* heap = HeapInterface::Create(block, HeapInterface::kPlatformBlockBytes);
  Run(
      state, 512, [heap](uint32_t n) { return heap->Allocate(n); }, [heap](void* p) { heap->Free(p); });
  HeapInterface::Destroy(heap);
  std::free(block);
}

void BM_MallocSmall(benchmark::State& state) {
  Run(
      state, 512, [](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

}  // namespace

BENCHMARK(BM_HeapMixed)->Arg(1024)->Arg(4096);
BENCHMARK(BM_MallocMixed)->Arg(1024)->Arg(4096);
BENCHMARK(BM_HeapSmall)->Arg(1024)->Arg(4096);
BENCHMARK(BM_MallocSmall)->Arg(1024)->Arg(4096);
