// KeyValueTable (see KeyValueTable.h).
#include "Kiln/KeyValueTable.h"

const KeyValuePair* KeyValueTable::Find(int32_t key) const {
  // A table with null mpPairs counts as empty whatever mCount says, so null is never indexed.
  if (mpPairs == nullptr) return nullptr;
  for (int i = 0; i < mCount; ++i) {
    if (mpPairs[i].mKey == key) return &mpPairs[i];
  }
  return nullptr;
}
