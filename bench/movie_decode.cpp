// One 640 x 480 movie frame decoded from its run-length code beside a
// memcpy of the same YUY2 frame: what a movie frame costs over moving its
// bytes. Two frames: the demo's bands (long runs) and a noisy picture (runs
// broken by literals every few macropixels).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/MovieDecoder.h"
#include "tests/support/MovieFile.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

using Bytes = std::vector<uint8_t>;

// Bands of colour; with noise, every fourth macropixel differs.
Bytes Frame(bool noisy) {
  Bytes frame(kFrameBytes);
  uint32_t seed = 12345;
  for (size_t i = 0; i < kFrameBytes / 4; ++i) {
    const uint32_t row = uint32_t(i / (kWidth / 2));
    uint8_t y = uint8_t(40 + 20 * (row / 60)), u = 100, v = 160;
    seed = seed * 1664525u + 1013904223u;
    if (noisy && (seed >> 30) == 0) y = uint8_t(seed >> 8);
    const uint8_t m[4] = {y, u, y, v};
    std::memcpy(&frame[i * 4], m, 4);
  }
  return frame;
}

void BM_MovieFrameDecode(benchmark::State& state) {
  const Bytes frame = Frame(state.range(0) != 0);
  const Bytes code = moviefile::Encode(frame);
  Bytes out(kFrameBytes);
  for (auto _ : state) {
    if (!Platform::DecodeMovieFrame(code.data(), code.size(), kWidth, kHeight, out.data(), kWidth * 2))
      state.SkipWithError("the frame did not decode");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  state.counters["code_bytes"] = double(code.size());
}
BENCHMARK(BM_MovieFrameDecode)->Arg(0)->Arg(1);

void BM_MovieFrameMemcpyBaseline(benchmark::State& state) {
  const Bytes frame = Frame(true);
  Bytes out(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), frame.data(), kFrameBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_MovieFrameMemcpyBaseline);

}  // namespace
