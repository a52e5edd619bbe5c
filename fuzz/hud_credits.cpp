// Reads arbitrary bytes as the credits file from memory. Every line is
// printable ASCII of at most 189 bytes, there are no more lines than line
// feeds, and the big and small marks exclude each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hud/elements/Elements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CreditsText text;
  if (!text.Parse(reinterpret_cast<const char*>(data), size)) return 0;
  size_t feeds = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '\n') ++feeds;
  if (size_t(text.GetCount()) > feeds) std::abort();
  for (int32_t i = 0; i < text.GetCount(); ++i) {
    const char* line = text.GetLine(i);
    const size_t length = std::strlen(line);
    if (length >= size_t(CreditsText::kLineBytes)) std::abort();
    for (size_t k = 0; k < length; ++k)
      if (line[k] < 32 || line[k] > 126) std::abort();
    if (text.IsBig(i) && text.IsSmall(i)) std::abort();
  }
  if (text.GetLine(text.GetCount())[0] != 0 || text.GetLine(-1)[0] != 0) std::abort();
  return 0;
}
