// CreditsText: the credits file read into lines: a line ends at any byte
// that is not printable ASCII, empty lines are dropped, a leading "+" marks
// a big line and a leading "-" a small one (the mark is not shown).
//
// Rules:
// - At most as many lines as the file has line feeds are kept; a last line
//   without a line end is not; a file without a line feed has no lines.
// - A line keeps at most kLineBytes - 1 bytes; the rest of a longer line
//   is dropped.
// - Parsing never reads outside the given bytes; any bytes are accepted.
#pragma once

#include <cstddef>
#include <cstdint>

class CreditsText {
 public:
  static constexpr int32_t kLineBytes = 190;
  static constexpr const char* kFileName = "Credits/credits.txt";

  CreditsText() = default;
  ~CreditsText();
  CreditsText(const CreditsText&) = delete;
  CreditsText& operator=(const CreditsText&) = delete;

  // Replaces the lines by those of the bytes; false when memory ran out
  // (no lines then).
  bool Parse(const char* data, size_t size);
  // The file through the file system; false (no lines) when it cannot be
  // read.
  bool Load(const char* name = kFileName);
  void Clear();

  int32_t GetCount() const { return mCount; }
  // "" outside 0..count-1.
  const char* GetLine(int32_t i) const;
  bool IsBig(int32_t i) const;
  bool IsSmall(int32_t i) const;

 private:
  struct Line {
    char mText[kLineBytes];
    uint8_t mBig;
    uint8_t mSmall;
  };
  Line* mpLines = nullptr;
  int32_t mCount = 0;
};
