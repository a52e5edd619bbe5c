// The object walk of the serialiser fuzz targets: objects of any name depth
// first, lists by name, sibling steps and a child run on a saved node, the
// way loaders move through a file. Each target supplies what it does with
// the values of every object it enters.
#pragma once

#include "Kiln/KeyValueTable.h"
#include "core/serial/Serial.h"

namespace serialiserwalk {

// The enum table the value walks read with.
inline constexpr KeyValuePair kPairs[] = {{0, "none"}, {1, "zlib"}, {2, "lzss"}, {-1, ""}};
inline constexpr KeyValueTable kTable{kPairs, 4};

// Runs values(s) in the current object and walks on into its children, at
// most 8 levels deep and budget objects in all. Leaf is the object run
// through SerialiseChild; itemMode the mode the "Item" list is entered with.
template <typename Leaf, typename Serialiser, typename Values>
void Walk(Serialiser& s, int depth, int* budget, int32_t itemMode, Values values) {
  if (depth > 8 || --*budget < 0) return;
  values(s);
  s.CountChildren(nullptr);
  s.CountChildren("Item");
  if (s.BeginObject(nullptr, cSerialiser::kObjectPlain)) {
    do {
      s.GetNodeName();
      Walk<Leaf>(s, depth + 1, budget, itemMode, values);
    } while (*budget > 0 && s.NextSibling(nullptr));
    s.FirstSibling("Item");
    SerialiseNode node = 0;
    s.GetCurrentNode(&node);
    Leaf leaf;
    s.SerialiseChild(node, &leaf);
    s.EndObject(nullptr);
  }
  if (s.BeginObject("Item", itemMode)) {
    while (*budget > 0 && s.NextSibling("Item")) --*budget;
    s.EndObject("Item");
  }
}

}  // namespace serialiserwalk
