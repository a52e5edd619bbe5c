// The virtual keyboard's layouts, cursor and name buffer.
#include "frontend/menus/VirtualKeyboard.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

namespace {

// Turns a keyboard mode into a grid of key cells, moves a cursor over that grid and edits the name
// being typed. BuildKeyLayout fills a cKeyLayout in reading order through AddKey, and KeyCursor
// asks the layout which cells it may rest on, so the layout has to be built first. cNameEntry
// keeps the name as UTF-8 and adds and removes whole characters, so an edit does not leave half a
// character behind.
constexpr const char* kSpaceCaption = "VKEY_SPACE";
constexpr const char* kDeleteCaption = "VKEY_BACKSPACE";
constexpr const char* kDoneCaption = "VKEY_DONE";
const char* const kModeNames[kKeyboardModes] = {"VKEY_MODECAPS", "VKEY_MODELOWER", "VKEY_MODESYMBOL",
                                                "VKEY_MODEACCENTLOWER", "VKEY_MODEACCENTUPPER"};

// UTF-8 continuation bytes have the form 10xxxxxx, so only the top two bits are compared.
bool IsContinuation(uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

void AddRow(cKeyLayout* layout, const uint8_t* codes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) layout->AddKey(codes[i], nullptr, 1, KeyCell::kCharacter);
}

void AddRange(cKeyLayout* layout, uint8_t first, uint8_t last) {
  // The counter is wider than the codes: a uint8_t would wrap and never pass a last code of 255.
  for (int32_t code = first; code <= last; ++code) layout->AddKey(uint8_t(code), nullptr, 1, KeyCell::kCharacter);
}

// Rows 3's space and row 4, the same in every layout.
void AddSpaceAndRow4(cKeyLayout* layout) {
  // Every mode adds 36 cells before this, so the space's four complete row 3 at 40; the remaining
  // 1 + 4 + 4 + 1 cells make up row 4.
  layout->AddKey(' ', kSpaceCaption, 4, KeyCell::kSpace);
  layout->AddKey(0, nullptr, 1, KeyCell::kEmpty);
  layout->AddKey(0, kDeleteCaption, 4, KeyCell::kDelete);
  layout->AddKey(0, kDoneCaption, 4, KeyCell::kDone);
  layout->AddKey(0, nullptr, 1, KeyCell::kEmpty);
}

}  // namespace

// Gives the byte length of the character at text. Both the terminator and a malformed sequence
// give 0, so callers test for the terminator first. For C3 A9 the length is 2 and the code is (3
// << 6) | 0x29 = 0xE9.
int32_t Utf8SequenceBytes(const char* text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = s[0];
  if (lead == 0) return 0;
  if (lead < 0x80u) return 1;
  int32_t bytes = 0;
  uint32_t code = 0;
  // Leads C0 and C1 could only encode codes below 0x80, so leaving them out here spares the
  // two-byte form an overlong test later.
  if (lead >= 0xC2u && lead <= 0xDFu) {
    bytes = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0u && lead <= 0xEFu) {
    bytes = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0u && lead <= 0xF4u) {
    bytes = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  for (int32_t i = 1; i < bytes; ++i) {
    // The terminator is not a continuation byte, so a sequence cut short ends here before anything
    // past the string is read.
    if (!IsContinuation(s[i])) return 0;
    code = (code << 6) | (s[i] & 0x3Fu);
  }
  // Overlong forms, surrogates and codes past the last plane.
  if ((bytes == 3 && code < 0x800u) || (bytes == 4 && code < 0x10000u) || (code >= 0xD800u && code <= 0xDFFFu) ||
      code > 0x10FFFFu) {
    return 0;
  }
  return bytes;
}

bool IsValidUtf8(const char* text) {
  while (*text != '\0') {
    const int32_t bytes = Utf8SequenceBytes(text);
    if (bytes == 0) return false;
    text += bytes;
  }
  return true;
}

void cKeyLayout::Clear() {
  for (KeyCell& cell : mCells) cell = KeyCell{};
  mUsed = mRow = mColumn = 0;
}

// Appends at the next free position and fails without changing anything when the span would cross
// the row's end or the grid's. The first cell carries the key, and the rest of the span becomes
// blank fillers.
bool cKeyLayout::AddKey(uint8_t latin1, const char* caption, int32_t span, int32_t kind) {
  if (span < 1 || mColumn + span > kRowWidth || mUsed + span > kCells) {
    DebugPrintf("Virtual keyboard: a key of span %d does not fit row %d\n", int(span), int(mRow));
    return false;
  }
  KeyCell& cell = mCells[mUsed];
  cell = KeyCell{};
  if (latin1 != 0) {
    // Latin-1 to UTF-8: one byte below 0x80, else two.
    if (latin1 < 0x80u) {
      cell.mText[0] = char(latin1);
    } else {
      // For 0xE9 this gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      cell.mText[0] = char(0xC0u | (latin1 >> 6));
      cell.mText[1] = char(0x80u | (latin1 & 0x3Fu));
    }
  }
  cell.mCaption = caption;
  cell.mSpan = span;
  cell.mKind = kind;
  cell.mRow = mRow;
  cell.mColumn = mColumn;
  for (int32_t i = 1; i < span; ++i) {
    KeyCell& filler = mCells[mUsed + i];
    filler = KeyCell{};
    filler.mRow = mRow;
    filler.mColumn = mColumn + i;
  }
  mUsed += span;
  mColumn += span;
  if (mColumn >= kRowWidth) {
    mColumn = 0;
    ++mRow;
  }
  return true;
}

const KeyCell& cKeyLayout::Cell(int32_t row, int32_t column) const {
  // A static blank cell keeps the returned reference valid for positions outside the grid.
  static const KeyCell kNone;
  if (row < 0 || row >= kRows || column < 0 || column >= kRowWidth) return kNone;
  // Direct indexing works because fillers and empty keys take up cells too, so storage order
  // matches grid position.
  return mCells[row * kRowWidth + column];
}

void BuildKeyLayout(int32_t mode, cKeyLayout* layout) {
  layout->Clear();
  static const uint8_t kSymbols0[] = {'!', '"', '#', '$', '%', '&', '\'', '(', ')', '*'};
  static const uint8_t kSymbols1[] = {'+', ',', '-', '.', '/', ':', ';', '<', '=', '>'};
  static const uint8_t kSymbols2[] = {'?', '@', '[', '\\', ']', '^', '_', '\'', 0xBF, 0xA1};
  static const uint8_t kAccentUpper1[] = {0xCA, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4};
  switch (mode) {
    case 0:
    case 1: {
      AddRange(layout, '0', '9');
      const uint8_t a = mode == 0 ? 'A' : 'a';
      // Twenty letters, A to T, fill two rows; the six left over share row 3 with the space.
      AddRange(layout, a, uint8_t(a + 19));
      AddRange(layout, uint8_t(a + 20), uint8_t(a + 25));
      break;
    }
    case 2:
      AddRow(layout, kSymbols0, 10);
      AddRow(layout, kSymbols1, 10);
      AddRow(layout, kSymbols2, 10);
      layout->AddKey(0, nullptr, 6, KeyCell::kEmpty);
      break;
    case 3:
      // 0xE0 to 0xFD is 30 keys; one more and five empty cells bring the total to 36.
      AddRange(layout, 0xE0, 0xFD);
      layout->AddKey(0xFE, nullptr, 1, KeyCell::kCharacter);
      layout->AddKey(0, nullptr, 5, KeyCell::kEmpty);
      break;
    // Any mode outside 0 to 3 ends up with this layout.
    default:
      AddRange(layout, 0xC0, 0xC9);
      AddRow(layout, kAccentUpper1, 10);
      AddRange(layout, 0xD5, 0xDE);
      layout->AddKey(0xDF, nullptr, 1, KeyCell::kCharacter);
      layout->AddKey(0, nullptr, 5, KeyCell::kEmpty);
      break;
  }
  AddSpaceAndRow4(layout);
}

const char* GetKeyboardModeName(int32_t mode) {
  return mode >= 0 && mode < kKeyboardModes ? kModeNames[mode] : nullptr;
}

void KeyCursor::StepColumn(const cKeyLayout& layout, int32_t step) {
  for (int32_t tries = 0; tries < cKeyLayout::kRowWidth; ++tries) {
    // Adding the width before the remainder keeps a step to the left from going negative: with a
    // width of 10, column 0 and step -1 give 9. The try limit ends the search in a row without
    // keys.
    mColumn = (mColumn + step + cKeyLayout::kRowWidth) % cKeyLayout::kRowWidth;
    if (layout.IsKey(mRow, mColumn)) return;
  }
}

// The old column may not hold a key in the new row, so FixUp has to follow.
void KeyCursor::StepRow(const cKeyLayout& layout, int32_t step) {
  mRow = (mRow + step + cKeyLayout::kRows) % cKeyLayout::kRows;
  FixUp(layout);
}

// Looks left first, because a wide key's own cell lies left of its fillers: in row 4, column 7
// moves to Done at 5. If nothing is there it scans right, so column 0 moves to Delete at 1. Column
// 0 has been tested by then, so that scan starts at 1.
void KeyCursor::FixUp(const cKeyLayout& layout) {
  if (layout.IsKey(mRow, mColumn)) return;
  for (int32_t column = mColumn - 1; column >= 0; --column) {
    if (layout.IsKey(mRow, column)) {
      mColumn = column;
      return;
    }
  }
  for (int32_t column = 1; column < cKeyLayout::kRowWidth; ++column) {
    if (layout.IsKey(mRow, column)) {
      mColumn = column;
      return;
    }
  }
}

void cNameEntry::SetInitial(const char* text) {
  Clear();
  mFirstEdit = 1;
  if (text == nullptr) return;
  // Whole, valid characters within the first 16 bytes; a save's broken
  // bytes are dropped rather than shown.
  int32_t length = 0;
  while (*text != '\0') {
    const int32_t bytes = Utf8SequenceBytes(text);
    if (bytes == 0) {
      ++text;
      continue;
    }
    // A character that does not fit whole ends the copy: with 15 bytes held, a two-byte one would
    // make 17.
    if (length + bytes > kInitialBytes) break;
    std::memcpy(mpBuffer + length, text, size_t(bytes));
    length += bytes;
    if (bytes > 1) ++mMultiByteCount;
    text += bytes;
  }
  mpBuffer[length] = '\0';
}

void cNameEntry::Clear() {
  mpBuffer[0] = '\0';
  mMultiByteCount = 0;
}

int32_t cNameEntry::ByteCount() const { return int32_t(std::strlen(mpBuffer)); }

int32_t cNameEntry::CharCount() const {
  int32_t count = 0;
  // Each character has exactly one byte that is not a continuation, so counting those bytes counts
  // characters.
  for (const char* s = mpBuffer; *s != '\0'; ++s) count += IsContinuation(uint8_t(*s)) ? 0 : 1;
  return count;
}

// One of mMaxLength's places is kept back, so at most mMaxLength - 1 characters fit. All limits
// are checked before the copy, so a refused text leaves the name as it was.
bool cNameEntry::Append(const char* text) {
  const int32_t bytes = text != nullptr ? int32_t(std::strlen(text)) : 0;
  if (bytes == 0 || CharCount() >= mMaxLength - 1) return false;
  const int32_t length = ByteCount();
  if (length + bytes > kNameByteLimit || length + bytes >= kBufferBytes || !IsValidUtf8(text)) return false;
  // The extra byte copies the terminator along with the text.
  std::memcpy(mpBuffer + length, text, size_t(bytes) + 1);
  if (bytes > 1) ++mMultiByteCount;
  return true;
}

bool cNameEntry::AppendSpace() {
  const int32_t length = ByteCount();
  if (length >= mMaxLength - 1 || length + 1 > kNameByteLimit) return false;
  mpBuffer[length] = ' ';
  mpBuffer[length + 1] = '\0';
  return true;
}

// Steps back over continuation bytes to the lead byte and cuts there: 61 C3 A9 becomes 61. An
// empty name is left alone.
void cNameEntry::RemoveLast() {
  int32_t length = ByteCount();
  if (length == 0) return;
  if (IsContinuation(uint8_t(mpBuffer[length - 1])) && mMultiByteCount > 0) --mMultiByteCount;
  do {
    --length;
  } while (length > 0 && IsContinuation(uint8_t(mpBuffer[length])));
  mpBuffer[length] = '\0';
}

// Pads the name with an underscore for each free place: with mMaxLength 9, "Bob" gets five. Both
// loops keep one byte of capacity for the terminator, so a small buffer shortens the text.
void cNameEntry::FieldText(char* out, size_t capacity) const {
  if (capacity == 0) return;
  const int32_t places = mMaxLength - 1;
  size_t at = 0;
  for (const char* s = mpBuffer; *s != '\0' && at + 1 < capacity; ++s) out[at++] = *s;
  for (int32_t free = places - CharCount(); free > 0 && at + 1 < capacity; --free) out[at++] = '_';
  out[at] = '\0';
}
