// The virtual keyboard's workings apart from its widgets: the five key
// layouts of a 10-column grid, the cursor's moves over them and the name
// being typed.
//
// Rules:
// - The name is zero-terminated UTF-8 in the shared 44-byte buffer and
//   stays valid UTF-8 whatever the initial text was: invalid bytes of the
//   initial text are dropped, and it is cut at a character boundary within
//   16 bytes.
// - Keys add characters while the name has fewer than max - 1 characters
//   and the result fits a profile name (31 bytes); the space of the X
//   button checks bytes instead (kept as the game has it).
// - A deleted character goes whole, however many bytes it takes.
// - No allocation: the key texts are held in the cells.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyCell {
  static constexpr int32_t kTextBytes = 5;
  enum Kind : int32_t { kEmpty = 0, kCharacter = 1, kDone = 2, kDelete = 3, kSpace = 4 };

  char mText[kTextBytes] = "";     // what the key types, UTF-8
  const char* mCaption = nullptr;  // string name shown when it types nothing
  int32_t mSpan = 0;
  int32_t mKind = kEmpty;
  int32_t mRow = 0;
  int32_t mColumn = 0;
};

class cKeyLayout {
 public:
  static constexpr int32_t kCells = 75;
  static constexpr int32_t kRowWidth = 10;
  static constexpr int32_t kRows = 5;

  void Clear();
  // text: Latin-1 code of the character (0 none); false when the row is
  // full.
  bool AddKey(uint8_t latin1, const char* caption, int32_t span, int32_t kind);
  const KeyCell& Cell(int32_t row, int32_t column) const;
  bool IsKey(int32_t row, int32_t column) const { return Cell(row, column).mKind != KeyCell::kEmpty; }
  int32_t GetUsed() const { return mUsed; }

  KeyCell mCells[kCells];
  int32_t mUsed = 0;
  int32_t mRow = 0;
  int32_t mColumn = 0;
};

// Modes: 0 capitals, 1 lower case, 2 symbols, 3 accented lower case, 4
// accented capitals.
constexpr int32_t kKeyboardModes = 5;
void BuildKeyLayout(int32_t mode, cKeyLayout* layout);
// The mode's name (a string name).
const char* GetKeyboardModeName(int32_t mode);

struct KeyCursor {
  int32_t mRow = 0;
  int32_t mColumn = 0;

  int32_t Index() const { return mRow * cKeyLayout::kRowWidth + mColumn; }
  // Step +1 or -1 along the row, wrapping, over empty cells and fillers.
  void StepColumn(const cKeyLayout& layout, int32_t step);
  // Step +1 or -1 across the rows, wrapping, then onto a key.
  void StepRow(const cKeyLayout& layout, int32_t step);
  // Onto a key of the same row: the nearest to the left, else (past column
  // 0) the first to the right from column 1.
  void FixUp(const cKeyLayout& layout);
};

class cNameEntry {
 public:
  static constexpr int32_t kBufferBytes = 44;
  static constexpr int32_t kInitialBytes = 16;
  static constexpr int32_t kDefaultMaxLength = 16;
  // A profile name holds 31 bytes and its terminator.
  static constexpr int32_t kNameByteLimit = 31;

  explicit cNameEntry(char* buffer) : mpBuffer(buffer) {}

  void SetInitial(const char* text);
  void Clear();
  // The key's text; false when refused by the limits.
  bool Append(const char* text);
  // The X button's space; false when refused.
  bool AppendSpace();
  void RemoveLast();
  bool IsEmpty() const { return mpBuffer[0] == '\0'; }
  int32_t CharCount() const;
  int32_t ByteCount() const;
  // The name followed by "_" for the free places (15 in all).
  void FieldText(char* out, size_t capacity) const;

  char* mpBuffer;
  int32_t mMaxLength = kDefaultMaxLength;
  int32_t mMultiByteCount = 0;
  uint32_t mFirstEdit = 1;
};

// Bytes of the valid UTF-8 sequence at text (1 to 4), 0 when it is not one.
int32_t Utf8SequenceBytes(const char* text);
bool IsValidUtf8(const char* text);
