// cPropertyList: the named members of a display object or strategy, each a
// variant that refers to the member itself, so that the members can be
// listed, saved, loaded and set by name through one loop.
//
// Rules:
// - Names are constant texts that the list does not own.
// - Entries keep their registration order; the list owns them.
// - A registration that cannot be made (no memory, null name or member, a
//   type the variant does not know) is refused with a message.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "core/serial/Serial.h"

class cPropertyList {
 public:
  struct Entry : cIntrusiveNode {
    const char* mpName = nullptr;
    cVariant mValue;
  };

  cPropertyList() = default;
  ~cPropertyList() { Clear(); }
  cPropertyList(const cPropertyList&) = delete;
  cPropertyList& operator=(const cPropertyList&) = delete;

  // Appends an entry whose value refers to the member (type: a cVariant code).
  bool Register(const char* name, void* member, uint32_t type);
  // The first entry of that name: byte-wise when caseSensitive, else ignoring
  // letter case by code point. A null name matches nothing.
  Entry* Find(const char* name, bool caseSensitive) const;
  Entry* GetAt(uint32_t index) const;
  // Every entry's value under its name; true only when all succeeded.
  bool SerialiseAll(cSerialiser* serialiser);
  void Clear();
  uint32_t Count() const { return mEntries.Count(); }

 private:
  cIntrusiveList mEntries;
};
