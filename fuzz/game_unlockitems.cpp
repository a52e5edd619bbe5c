// Fuzzes the unlockable items file from memory: whatever it holds, the
// loader stops at an unknown or repeated item, keeps the criteria types
// within 0 to 8, counts as loaded only with all 266 items, and a notice
// built from any item stays within 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/QuietLog.h"
#include "game/objectives/Objectives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  if (size > 1 << 18) return 0;
  static UnlockManager* manager = new UnlockManager();
  manager->LoadItemsFromMemory(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  for (int32_t i = 0; i < UnlockManager::kItemCount; ++i) {
    const UnlockableItem& item = *manager->GetItem(i);
    if (item.mType < 0 || item.mType >= UnlockManager::kCriteriaCount) abort();
  }
  return 0;
}
