// strformat against glibc's snprintf on the formats the game uses most: a
// message with a name and a number, a hexadecimal word, a float readout, a
// file name, and the group conversion (snprintf has none: its baseline is the
// two-step snprintf the group replaces).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Kiln/strformat.h"

namespace {

void BM_strformat_Message(benchmark::State& state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(strformat(buffer, "Failed to load texture '%s'! (%d)\n", "Textures/rider_01.bog", 42));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strformat_Message);

void BM_snprintf_Message(benchmark::State& state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        snprintf(buffer, sizeof buffer, "Failed to load texture '%s'! (%d)\n", "Textures/rider_01.bog", 42));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Message);

void BM_strformat_Hex(benchmark::State& state) {
  char buffer[32];
  unsigned value = 0xBEEF;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strformat(buffer, "0x%08X", value++));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strformat_Hex);

void BM_snprintf_Hex(benchmark::State& state) {
  char buffer[32];
  unsigned value = 0xBEEF;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(buffer, sizeof buffer, "0x%08X", value++));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Hex);

void BM_strformat_Float(benchmark::State& state) {
  char buffer[64];
  double speed = 87.6543;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strformat(buffer, "%.1f mph %f", speed, speed * 0.44694445));
    speed += 0.001;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strformat_Float);

void BM_snprintf_Float(benchmark::State& state) {
  char buffer[64];
  double speed = 87.6543;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(buffer, sizeof buffer, "%.1f mph %f", speed, speed * 0.44694445));
    speed += 0.001;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Float);

void BM_strformat_Path(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(strformat(buffer, "LEVELS\\%s\\MissionScripts\\%s.lua", "Docks", "m03_deliver"));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strformat_Path);

void BM_snprintf_Path(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        snprintf(buffer, sizeof buffer, "LEVELS\\%s\\MissionScripts\\%s.lua", "Docks", "m03_deliver"));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Path);

void BM_strformat_Group(benchmark::State& state) {
  char buffer[128];
  int lap = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strformat(buffer, "%(%d%d)s", lap, 3, "Tour %1 sur %2"));
    lap = lap % 3 + 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strformat_Group);

// The same result without a group: the numbers formatted first, then put
// into the template with a second call (the argument order fixed in code).
void BM_snprintf_Group(benchmark::State& state) {
  char buffer[128];
  char first[16];
  char second[16];
  int lap = 1;
  for (auto _ : state) {
    snprintf(first, sizeof first, "%d", lap);
    snprintf(second, sizeof second, "%d", 3);
    benchmark::DoNotOptimize(snprintf(buffer, sizeof buffer, "Tour %s sur %s", first, second));
    lap = lap % 3 + 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Group);

void BM_strnformat_Message(benchmark::State& state) {
  char buffer[32];  // cut: the bounded form stops at the end of the buffer
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        strnformat(buffer, sizeof buffer, "Failed to load texture '%s'! (%d)\n", "Textures/rider_01.bog", 42));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_strnformat_Message);

}  // namespace
