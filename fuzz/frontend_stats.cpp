// Fuzzes both stats files from memory: whatever the document holds, a load
// keeps the entry count within what the file announced, a second load of
// the same bytes gives the same count (it never appends), and SetStats with
// an arbitrary key (greyed or not) keeps every row's lit segments within the
// grid and every title within its 64 bytes.
//
// Input: one byte k (bit 0: vehicle window, bit 1: greyed, bits 2..7: key
// length), the key, then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/select/Select.h"
#include "support/DebugCapture.h"

namespace {

void CheckGrid(const cStatsWindow& window) {
  for (int32_t r = 0; r < window.GetRows(); ++r) {
    if (strlen(window.GetRowTitle(r)) >= size_t(cStatsWindow::kTitleBytes)) std::abort();
    for (int32_t c = 0; c < window.GetColumns(); ++c) {
      if (window.GetIcon(c, r) == nullptr) std::abort();
    }
  }
}

template <typename Window, typename Set>
void Run(Window& window, const char* text, uint32_t bytes, const std::string& key, Set set) {
  window.Build();
  window.LoadFromMemory(text, bytes);
  const int32_t first = window.GetEntryCount();
  if (first > window.GetAnnouncedCount()) std::abort();
  window.LoadFromMemory(text, bytes);
  if (window.GetEntryCount() != first) std::abort();
  const bool found = set(key.c_str());
  if (found && first == 0) std::abort();
  for (int32_t i = 0; i < first; ++i) set(window.GetEntry(i)->mName.Text());
  CheckGrid(window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugCapture quiet;
  if (size == 0 || size > 1 << 18) return 0;
  const uint8_t control = data[0];
  const size_t keyBytes = std::min<size_t>(control >> 2, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyBytes);
  const char* text = reinterpret_cast<const char*>(data + 1 + keyBytes);
  const uint32_t bytes = static_cast<uint32_t>(size - 1 - keyBytes);
  const bool greyed = (control & 2) != 0;
  if ((control & 1) != 0) {
    cVehicleStatsWindow window(6, 8, "ID_CHARACTER_STATS");
    Run(window, text, bytes, key, [&](const char* name) { return window.SetStats(name, greyed); });
  } else {
    cCharacterStatsWindow window(4, 8, "ID_CHARACTER_STATS");
    Run(window, text, bytes, key, [&](const char* name) { return window.SetStats(name); });
  }
  return 0;
}
