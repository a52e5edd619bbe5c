// LZSS decode and encode speed beside zlib's inflate and deflate on the same
// data: about 1 MiB of archive-like content (settings text, number lists and
// packed vertex records). Each benchmark reports its compressed size as a
// fraction of the input ("ratio").
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "Kiln/LzssCodec.h"
#include "Kiln/cRandom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The content is built on the first call and kept, so the codecs here all compress the same bytes.
// Each benchmark calls this before its timed loop, which keeps the building out of the
// measurement.
const Bytes& Content() {
  static const Bytes content = [] {
    static const char* const kNames[] = {"Ramp", "Kicker", "Halfpipe", "Rail", "Crate", "Barrel", "Light", "Tree"};
    cRandom random;
    Bytes b;
    char line[256];
    // The size is tested only between chunks, so the last one may run past 1 MiB: a vertex run is
    // 16 x 28 = 448 bytes, which makes the overshoot 447 bytes at most.
    while (b.size() < (1u << 20)) {
      if (random.GetInt(3) != 0) {
        const int n =
            snprintf(line, sizeof line, "  <Object Name=\"%s%d\" X=\"%.3f\" Y=\"%.3f\" Z=\"%.3f\" Rot=\"%d\"/>\r\n",
                     kNames[random.GetInt(8)], random.GetInt(200), random.GetFloat(2000.0f) - 1000.0f,
                     random.GetFloat(50.0f), random.GetFloat(2000.0f) - 1000.0f, random.GetInt(360));
        // snprintf's count leaves out the terminating zero, so none gets into the content.
        b.insert(b.end(), line, line + n);
      } else {
        // A run of vertex records: position floats that vary, and normals and
        // colours that repeat.
        for (int v = 0; v < 16; ++v) {
          // Twelve bytes of position, then twelve of normal; with the four colour bytes below, the
          // last 16 of each 28-byte record repeat those of the record before, giving matches at
          // distance 28.
          const float record[6] = {
              random.GetFloat(10.0f), random.GetFloat(10.0f), random.GetFloat(10.0f), 0.0f, 1.0f, 0.0f};
          const uint8_t* p = reinterpret_cast<const uint8_t*>(record);
          b.insert(b.end(), p, p + sizeof record);
          const uint8_t colour[4] = {0xFF, 0x80, 0x80, 0x80};
          b.insert(b.end(), colour, colour + 4);
        }
      }
    }
    return b;
  }();
  return content;
}

// One codec serves both LZSS benchmarks. It is created on first use and never deleted, so no
// destructor runs at exit.
LzssCodec& Codec() {
  static LzssCodec* codec = new LzssCodec;
  return *codec;
}

void LzssEncode(benchmark::State& state) {
  const Bytes& input = Content();
  // Sized for the worst case before the loop, so no iteration pays for an allocation.
  Bytes block(LzssCodec::CompressedBound(input.size()));
  int64_t written = 0;
  for (auto _ : state) {
    written = Codec().Compress(input.data(), input.size(), block.data(), block.size(), false, true);
    benchmark::DoNotOptimize(block.data());
  }
  // Throughput counts uncompressed bytes in both directions, so encode and decode rates can be set
  // side by side.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["ratio"] = double(written) / double(input.size());
}
BENCHMARK(LzssEncode)->Unit(benchmark::kMillisecond);

void LzssDecode(benchmark::State& state) {
  const Bytes& input = Content();
  Bytes block(LzssCodec::CompressedBound(input.size()));
  // Compressed once, untimed, with the same flags as LzssEncode, so both report the ratio of the
  // same kind of stream.
  const int64_t written = Codec().Compress(input.data(), input.size(), block.data(), block.size(), false, true);
  Bytes output(input.size());
  for (auto _ : state) {
    const int64_t result = LzssCodec::Decompress(block.data(), size_t(written), output.data(), output.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.data());
  }
  // Compared after the loop to keep the check out of the timing; each pass overwrites output, so
  // this sees the last one.
  if (output != input) state.SkipWithError("round trip failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["ratio"] = double(written) / double(input.size());
}
BENCHMARK(LzssDecode)->Unit(benchmark::kMillisecond);

void ZlibDeflate(benchmark::State& state) {
  const Bytes& input = Content();
  Bytes output(compressBound(uLong(input.size())));
  uLongf written = 0;
  for (auto _ : state) {
    // compress2 reads the buffer's capacity from written and replaces it with the compressed size,
    // so it is reset each pass; otherwise the next pass would be offered only the previous
    // result's size.
    written = uLongf(output.size());
    compress2(output.data(), &written, input.data(), uLong(input.size()), int(state.range(0)));
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["ratio"] = double(written) / double(input.size());
}
// The argument is the zlib level: 1 is the fastest that compresses, and Z_DEFAULT_COMPRESSION is
// -1, which zlib maps to level 6.
BENCHMARK(ZlibDeflate)->Arg(1)->Arg(Z_DEFAULT_COMPRESSION)->Unit(benchmark::kMillisecond);

void ZlibInflate(benchmark::State& state) {
  const Bytes& input = Content();
  Bytes packed(compressBound(uLong(input.size())));
  uLongf packedBytes = uLongf(packed.size());
  compress2(packed.data(), &packedBytes, input.data(), uLong(input.size()), Z_DEFAULT_COMPRESSION);
  Bytes output(input.size());
  for (auto _ : state) {
    // Also read as capacity and overwritten with the decoded size, hence set anew each pass.
    uLongf outBytes = uLongf(output.size());
    uncompress(output.data(), &outBytes, packed.data(), packedBytes);
    benchmark::DoNotOptimize(output.data());
  }
  if (output != input) state.SkipWithError("round trip failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["ratio"] = double(packedBytes) / double(input.size());
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
