// The inspector's serialiser: one row per field.
#include "gui/inspector/DebugPageSerialiser.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRect.h"
#include "Kiln/cVector.h"
#include "Kiln/strformat.h"
#include "gui/inspector/DebugPage.h"
#include "gui/inspector/DebugRows.h"

namespace {

// The row names of a rectangle's two pairs.
constexpr int kPairNameBytes = 128;

// T is deduced from the pointer and both limits, so the three must agree and the row edits the
// field at its own width. When memory runs out the result is null, which AddRow reports.
template <typename T>
DebugIntRow<T>* IntRow(const char* name, T* value, T minimum, T maximum) {
  return new (std::nothrow) DebugIntRow<T>(name, value, minimum, maximum);
}

}  // namespace

DebugPageSerialiser::DebugPageSerialiser(DebugPage* page, uint32_t options)
    : cSerialiser(&mBitBucket, options, 1.0f), mpPage(page) {
  mKind = kKindEditor;
  // A null page is tolerated here, and AddRow then turns down every row.
  if (mpPage != nullptr) mpPage->mZedOffset = -1.0f;
}

bool DebugPageSerialiser::AddRow(cDisplayObject* row, const char* name) {
  // Callers pass the result of a non-throwing new straight in, so running out of memory is caught
  // in this one place for every kind of field.
  if (row == nullptr) {
    DebugPrintf("Inspector: no memory for the row of '%s'\n", name != nullptr ? name : "");
    return false;
  }
  if (mpPage == nullptr || !mpPage->AddChild(row, 0)) {
    delete row;
    return false;
  }
  return true;
}

// The null second pointer makes this a row with one value; its two zero limits are only
// placeholders.
bool DebugPageSerialiser::Serialise(const char* name, float* value, float minimum, float maximum) {
  return AddRow(new (std::nothrow) DebugFloatRow(name, value, minimum, maximum, nullptr, 0.0f, 0.0f), name);
}

bool DebugPageSerialiser::Serialise(const char* name, cVector2* value) {
  // Tested before the addresses of x and y are taken, since those would be meaningless for a null
  // vector.
  if (value == nullptr) return false;
  return AddRow(new (std::nothrow)
                    DebugFloatRow(name, &value->x, -kVectorLimit, kVectorLimit, &value->y, -kVectorLimit, kVectorLimit),
                name);
}

bool DebugPageSerialiser::Serialise(const char* name, cRect* value) {
  if (value == nullptr) return false;
  char xy[kPairNameBytes], wh[kPairNameBytes];
  // A field called "Frame" gives the rows "Frame XY" and "Frame WH"; a null name leaves just the
  // suffix after a space.
  strnformat(xy, kPairNameBytes, "%s XY", name != nullptr ? name : "");
  strnformat(wh, kPairNameBytes, "%s WH", name != nullptr ? name : "");
  const bool first = AddRow(new (std::nothrow) DebugFloatRow(xy, &value->x, -kVectorLimit, kVectorLimit, &value->y,
                                                             -kVectorLimit, kVectorLimit),
                            xy);
  const bool second = AddRow(new (std::nothrow) DebugFloatRow(wh, &value->w, -kVectorLimit, kVectorLimit, &value->h,
                                                              -kVectorLimit, kVectorLimit),
                             wh);
  // Both results are computed beforehand, so the size row is still tried when the position row
  // fails.
  return first && second;
}

bool DebugPageSerialiser::Serialise(const char* name, char** text) {
  if (text == nullptr) return false;
  // The row gets the address of the pointer, not the text it holds at this moment.
  return AddRow(new (std::nothrow) DebugTextRow(name, const_cast<const char* const*>(text)), name);
}

bool DebugPageSerialiser::Serialise(const char* name, char* text, int32_t size) {
  // The sign is checked before the conversion below, where -1 would turn into a capacity of
  // 4294967295.
  if (text == nullptr || size <= 0) return false;
  return AddRow(new (std::nothrow) DebugTextRow(name, text, uint32_t(size)), name);
}

bool DebugPageSerialiser::SerialiseText(const char* name, char* text, uint32_t capacity) {
  // The capacity is unsigned, so zero is the only size to refuse.
  if (text == nullptr || capacity == 0) return false;
  return AddRow(new (std::nothrow) DebugTextRow(name, text, capacity), name);
}

bool DebugPageSerialiser::Serialise(const char* name, const char* text) {
  // A constant text can be listed but not loaded into, so any mode other than saving is refused.
  // The all-ones capacity passed below stands in for a buffer size, as there is no buffer to
  // measure.
  if (!IsSaving() || text == nullptr) return false;
  // A constant text: the row keeps the pointer to it.
  return AddRow(new (std::nothrow) DebugTextRow(name, text, ~0u), name);
}

// This and the other integer overloads differ only in the type they hand to IntRow; the caller's
// limits pass through unchanged.
bool DebugPageSerialiser::Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}

bool DebugPageSerialiser::Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}

bool DebugPageSerialiser::Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}

bool DebugPageSerialiser::Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}

bool DebugPageSerialiser::Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}

// The value is edited as a number from 0 to 255 at most, not as a character.
bool DebugPageSerialiser::Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) {
  return AddRow(IntRow(name, value, minimum, maximum), name);
}
