// cFieldMap (see cFieldMap.h).
#include "Kiln/cFieldMap.h"
#include "Kiln/DebugOutput.h"

#include <cstddef>
#include <new>

#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"

namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

void Report(const char* format, const char* name) { DebugPrintf(format, name); }

}  // namespace

cFieldMap::~cFieldMap() {
  if (mbOwnsEntries) delete[] mpEntries;
}

bool cFieldMap::Reserve(int n) {
  if (n == mCapacity) return true;
  // The members are put into the empty state before the allocation, so a failure leaves a map of
  // capacity 0 whose destructor frees nothing.
  if (mbOwnsEntries) delete[] mpEntries;
  mpEntries = nullptr;
  mbOwnsEntries = false;
  mCapacity = 0;
  mCount = 0;
  if (n <= 0) return n == 0;
  mpEntries = new (std::nothrow) Entry[static_cast<size_t>(n)];
  if (mpEntries == nullptr) {
    DebugPrintf("cFieldMap: no memory for the entries\n");
    return false;
  }
  mCapacity = n;
  mbOwnsEntries = true;
  return true;
}

cFieldMap::Entry* cFieldMap::LowerBound(const char* name) const {
  const char* key = OrEmpty(name);
  Entry* first = mpEntries;
  int count = mCount;
  // The answer stays within first .. first + count. With 5 entries and the third less than key,
  // first moves to the fourth and count becomes 5 - (2 + 1) = 2.
  while (count > 0) {
    const int half = count / 2;
    Entry* middle = first + half;
    if (strcompare(middle->mName.Text(), key) < 0) {
      first = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

cFieldMap::Entry* cFieldMap::Find(const char* name) const {
  Entry* found = LowerBound(name);
  // LowerBound gives an entry not less than name; if name is not less than it either, the two are
  // equal.
  if (found != End() && strcompare(OrEmpty(name), found->mName.Text()) >= 0) return found;
  return End();
}

cFieldMap::InsertResult cFieldMap::FindOrInsert(const Entry& entry) {
  Entry* found = LowerBound(entry.mName.Text());
  if (found != End() && !(entry.mName < found->mName)) return {found, false};
  if (!InsertAt(found, entry)) return {nullptr, false};
  return {found, true};
}

bool cFieldMap::InsertAt(Entry* position, const Entry& entry) {
  if (mCount >= mCapacity) {
    Report("cFieldMap: map full, field '%s' refused\n", entry.mName.Text());
    return false;
  }
  // Runs from the top down so that no entry is overwritten before it is copied. Names go through
  // Assign because each fixed string points at storage inside its own entry, which a raw byte move
  // would break.
  for (Entry* p = End(); p > position; --p) {
    p->mName.Assign(p[-1].mName);
    p->mValue = p[-1].mValue;
  }
  position->mName.Assign(entry.mName);
  position->mValue = entry.mValue;
  ++mCount;
  return true;
}

uint32_t& cFieldMap::operator[](const char* name) {
  // An earlier caller may have written to the scratch word, so it is zeroed for each lookup.
  mRefused = 0;
  Entry key;
  if (!key.mName.Assign(OrEmpty(name))) {
    Report("cFieldMap: field name '%s' is too long\n", name);
    return mRefused;
  }
  const InsertResult result = FindOrInsert(key);
  return result.mpEntry != nullptr ? result.mpEntry->mValue : mRefused;
}
