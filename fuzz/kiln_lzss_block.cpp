// Fuzzes the block reader with whole blocks (header and data), and checks
// that compressing the input and reading it back gives the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Kiln/LzssCodec.h"
#include "Platform/System.h"

namespace {
constexpr size_t kLargestOutput = 1 << 20;
// The round trip takes this much of the input at most: past the store limit,
// so unforced inputs are compressed too. The encoder's search is by far the
// slowest part; longer inputs would keep the target from a million runs in
// ten minutes, and the codec's tests take the encoder round its window.
constexpr size_t kRoundTripBytes = LzssCodec::kStoreBelow + 512;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LzssCodec* codec = [] {
    Platform::SetDebugEcho(false);  // refusals are expected here
    return new LzssCodec;
  }();

  // As a block: the destination is exactly the declared size when that is
  // reasonable, otherwise smaller so that the refusal path runs.
  const int64_t declared = LzssCodec::GetUncompressedSize(data, size);
  const size_t capacity = declared < 0 ? 0 : size_t(declared) <= kLargestOutput ? size_t(declared) : 64;
  // Left unfilled: a declared size up to a megabyte would otherwise be
  // cleared on every run, and the decoder writes what it hands out.
  std::unique_ptr<uint8_t[]> output(new uint8_t[capacity > 0 ? capacity : 1]);
  const int64_t result = LzssCodec::Decompress(data, size, output.get(), capacity);
  if (result >= 0 && result != declared) abort();

  // As data: it must survive a round trip, forced or not.
  const bool force = size > 0 && (data[0] & 1);
  const size_t plain = size < kRoundTripBytes ? size : kRoundTripBytes;
  std::vector<uint8_t> block(LzssCodec::CompressedBound(plain));
  const int64_t written = codec->Compress(data, plain, block.data(), block.size(), false, force);
  if (written < 12 || size_t(written) > block.size()) abort();
  block.resize(size_t(written));
  std::vector<uint8_t> back(plain);
  if (LzssCodec::Decompress(block.data(), block.size(), back.data(), back.size()) != int64_t(plain)) abort();
  if (plain > 0 && std::memcmp(back.data(), data, plain) != 0) abort();
  return 0;
}
