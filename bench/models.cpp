// Models and textures by name: building a model of about 20,000 vertices
// with curved patches from its file in memory (parse, tessellation, vertex
// and index buffers, free), beside a memcpy of the same file; and a shared
// texture request that hits an entry among 1000 names, beside a plain
// strcasecmp scan of the same names to the same entry.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/System.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

void Put(std::vector<uint8_t>& b, const void* p, size_t n) {
  // Grown then copied into: an insert at the end of the empty vector draws a
  // false overflow warning from the optimised build.
  const size_t at = b.size();
  b.resize(at + n);
  std::memcpy(b.data() + at, p, n);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put(b, &v, 4); }
void PutF(std::vector<uint8_t>& b, float f) { Put(b, &f, 4); }

// Ten meshes, each a grid of 40 x 38 vertices in triangles and 14 patches:
// 10 x (1520 + 14 x 36) = 20,240 vertices at the default level 5.
std::vector<uint8_t> MakeModelFile() {
  constexpr uint32_t kMeshes = 10, kColumns = 40, kRows = 38, kPatches = 14;
  std::vector<uint8_t> b;
  const char magic[12] = "ROM 1.28";
  Put(b, magic, 12);
  for (uint32_t n : {1u, 0u, 0u, 0u, 0u, kMeshes}) Put32(b, n);
  Put32(b, kNone);
  Put32(b, kNone);
  PutF(b, -1.0f);
  for (float f : {0.0f, 0.0f, 0.0f, 40.0f, 4.0f, 40.0f}) PutF(b, f);
  char name[129] = "ground";
  Put(b, name, 129);
  for (uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(1)}) b.push_back(v);
  Put32(b, 0);
  Put32(b, 0);
  for (uint32_t m = 0; m < kMeshes; ++m) {
    const uint32_t triangles = (kColumns - 1) * (kRows - 1) * 2;
    for (uint32_t w : {0u, 0u, kNone, kNone, kNone, triangles, kPatches, 0u, kColumns * kRows, 0u, 0u, 0u, 0u})
      Put32(b, w);
    for (uint32_t r = 0; r + 1 < kRows; ++r)
      for (uint32_t c = 0; c + 1 < kColumns; ++c) {
        const uint32_t v = r * kColumns + c;
        for (uint32_t i : {v, v + 1, v + kColumns, v + kColumns, v + 1, v + kColumns + 1}) Put32(b, i);
      }
    for (uint32_t p = 0; p < kPatches; ++p) {
      for (int i = 0; i < 3; ++i) Put32(b, 0);
      for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < 4; ++c)
          for (int r = 0; r < 4; ++r)
            PutF(b, axis == 0 ? float(p * 3 + c) : axis == 1 ? float((r * c) % 3) : float(m * 4 + r));
      Put32(b, 0);
      for (int i = 0; i < 96; ++i) PutF(b, float(i % 4) * 0.25f);
      for (int i = 0; i < 4; ++i) Put32(b, 0xFF808080u + uint32_t(i));
      for (int i = 0; i < 16; ++i) Put32(b, kNone);
    }
    for (uint32_t r = 0; r < kRows; ++r)
      for (uint32_t c = 0; c < kColumns; ++c) {
        for (float f : {float(c), float((r + c) % 5) * 0.1f, float(r + m * kRows), 0.0f, 1.0f, 0.0f}) PutF(b, f);
        for (float f : {float(c) / kColumns, float(r) / kRows, 0.0f, 0.0f, 0.0f, 0.0f}) PutF(b, f);
        Put32(b, 0xFFFFFFFFu);
        for (int i = 0; i < 4; ++i) Put32(b, kNone);
        for (int i = 0; i < 4; ++i) PutF(b, 0.0f);
      }
  }
  return b;
}

struct Device {
  Device() {
    Platform::SetDebugEcho(false);
    GraphicsStartup("bench", 2, 64.0f, 48.0f, 32);
  }
  ~Device() { GraphicsShutdown(); }
};

void BM_ModelBuild20kVertices(benchmark::State& state) {
  Device device;
  std::vector<uint8_t> file = MakeModelFile();
  uint8_t* buffers[1] = {file.data()};
  const size_t sizes[1] = {file.size()};
  uint32_t vertices = 0;
  for (auto _ : state) {
    cModel model;
    if (!model.LoadFromMemory("bench.rom", buffers, sizes, 1, 0, 0, nullptr)) state.SkipWithError("not built");
    vertices = model.VertexTotal();
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = vertices;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ModelBuild20kVertices)->Unit(benchmark::kMicrosecond);

void BM_ModelFileMemcpyBaseline(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeModelFile();
  std::vector<uint8_t> copy(file.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ModelFileMemcpyBaseline)->Unit(benchmark::kMicrosecond);

constexpr int kNames = 1000;
std::string TextureName(int i) { return "Textures\\Track_" + std::to_string(i); }

void BM_TextureManagerSharedHit(benchmark::State& state) {
  Device device;
  cTextureManager manager;
  std::vector<cTexture> textures(kNames);
  for (int i = 0; i < kNames; ++i) manager.AddTexture(&textures[i], TextureName(i).c_str(), false, 0, -1);
  // Entries are walked newest first: this one is the 500th looked at.
  const std::string wanted = "TEXTURES\\track_500";
  for (auto _ : state) benchmark::DoNotOptimize(manager.LoadTexture(wanted.c_str(), kImageFormatAuto, 1, 0, -1));
  manager.Reset();
}
BENCHMARK(BM_TextureManagerSharedHit);

void BM_StrcasecmpScanBaseline(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = kNames - 1; i >= 0; --i) names.push_back("Track_" + std::to_string(i));
  const char* wanted = "track_500";
  for (auto _ : state) {
    const std::string* hit = nullptr;
    for (const std::string& name : names)
      if (strcasecmp(name.c_str(), wanted) == 0) {
        hit = &name;
        break;
      }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_StrcasecmpScanBaseline);

}  // namespace
