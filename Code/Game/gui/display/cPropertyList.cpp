// cPropertyList: registration, search and serialisation of named members.
#include "gui/display/cPropertyList.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"

// Keeps a list of named references to members owned elsewhere, so that one loop can serialise them
// all. Register checks its arguments, then appends an entry holding the name pointer and a variant
// bound to the member; both must outlive the entry. Find, GetAt and SerialiseAll walk the list
// from its head, in registration order. Duplicate names are accepted, and Find then returns the
// earliest.
bool cPropertyList::Register(const char* name, void* member, uint32_t type) {
  if (name == nullptr || member == nullptr || type == cVariant::kUnknown || type >= cVariant::kTypeCount) {
    DebugPrintf("cPropertyList: property '%s' refused (no member or unknown type %u)\n", name != nullptr ? name : "",
                type);
    return false;
  }
  Entry* entry = new (std::nothrow) Entry();
  if (entry == nullptr) {
    DebugPrintf("cPropertyList: no memory for property '%s'\n", name);
    return false;
  }
  entry->mpName = name;
  entry->mValue.SetType(type, member, true);
  mEntries.PushBack(entry);
  return true;
}

cPropertyList::Entry* cPropertyList::Find(const char* name, bool caseSensitive) const {
  if (name == nullptr) return nullptr;
  for (cIntrusiveNode* node = mEntries.Head(); node != mEntries.End(); node = node->mpNext) {
    Entry* entry = static_cast<Entry*>(node);
    const int order = caseSensitive ? strcompare(entry->mpName, name) : strcomparei(entry->mpName, name);
    if (order == 0) return entry;
  }
  return nullptr;
}

// Walks from the head, so the cost grows with the index; an index at or past the count gives null.
cPropertyList::Entry* cPropertyList::GetAt(uint32_t index) const {
  cIntrusiveNode* node = mEntries.Head();
  for (uint32_t i = 0; node != mEntries.End(); node = node->mpNext, ++i) {
    if (i == index) return static_cast<Entry*>(node);
  }
  return nullptr;
}

bool cPropertyList::SerialiseAll(cSerialiser* serialiser) {
  if (serialiser == nullptr) return false;
  bool ok = true;
  for (cIntrusiveNode* node = mEntries.Head(); node != mEntries.End(); node = node->mpNext) {
    Entry* entry = static_cast<Entry*>(node);
    // The call stands before "&& ok" so that one failure does not stop the later entries from
    // being serialised.
    ok = entry->mValue.Serialise(entry->mpName, serialiser) && ok;
  }
  return ok;
}

void cPropertyList::Clear() {
  while (!mEntries.Empty()) {
    cIntrusiveNode* node = mEntries.Head();
    // The links live inside the entry, so it is unlinked before it is deleted.
    mEntries.Remove(node);
    delete static_cast<Entry*>(node);
  }
}
