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
#include "fuzz/support/QuietLog.h"

namespace {

// Entries of a loaded file whose stats are set, besides the input's key.
constexpr int32_t kEntriesSet = 6;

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
  window.LoadFromMemory(text, bytes);
  const int32_t first = window.GetEntryCount();
  if (first > window.GetAnnouncedCount()) std::abort();
  window.LoadFromMemory(text, bytes);
  if (window.GetEntryCount() != first) std::abort();
  const bool found = set(key.c_str());
  if (found && first == 0) std::abort();
  // Entries spread over the list, at most kEntriesSet of them: each SetStats
  // searches the list by name, so setting every entry of a long file made a
  // run quadratic in its length, and one entry's rows go through the same
  // code as any other's.
  const int32_t setCount = first < kEntriesSet ? first : kEntriesSet;
  for (int32_t n = 0; n < setCount; ++n) set(window.GetEntry(int32_t(int64_t(n) * first / setCount))->mName.Text());
  CheckGrid(window);
}

// Kept for the whole run (never freed, so no exit-time teardown order).
template <typename Window>
Window& Built(Window* window) {
  window->Build();
  return *window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  if (size == 0 || size > 1 << 18) return 0;
  const uint8_t control = data[0];
  const size_t keyBytes = std::min<size_t>(control >> 2, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyBytes);
  const char* text = reinterpret_cast<const char*>(data + 1 + keyBytes);
  const uint32_t bytes = static_cast<uint32_t>(size - 1 - keyBytes);
  const bool greyed = (control & 2) != 0;
  // One window of each kind, built once: a load starts its entries afresh,
  // and building the grid's widgets for every input was most of each run.
  if ((control & 1) != 0) {
    static cVehicleStatsWindow& window = Built(new cVehicleStatsWindow(6, 8, "ID_CHARACTER_STATS"));
    Run(window, text, bytes, key, [&](const char* name) { return window.SetStats(name, greyed); });
  } else {
    static cCharacterStatsWindow& window = Built(new cCharacterStatsWindow(4, 8, "ID_CHARACTER_STATS"));
    Run(window, text, bytes, key, [&](const char* name) { return window.SetStats(name); });
  }
  return 0;
}
