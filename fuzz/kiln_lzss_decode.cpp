// Fuzzes the token-stream decoder: the first two bytes give the size to
// produce, the rest is the stream. Both buffers are exactly as large as they
// claim, so any read or write outside them trips the sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kiln/LzssCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t outputBytes = size_t(data[0]) | size_t(data[1]) << 8;
  const size_t streamBytes = size - 2;
  std::vector<uint8_t> stream(data + 2, data + size);
  std::vector<uint8_t> output(outputBytes);
  const int64_t result = LzssCodec::Decode(stream.data(), streamBytes, output.data(), outputBytes);
  if (result != int64_t(outputBytes) && result != LzssCodec::kErrorTruncatedStream) abort();
  return 0;
}
