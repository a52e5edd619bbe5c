// The credits file's reader.
#include "hud/elements/CreditsText.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"

// Turns the credits file into an array of fixed-size lines, each with a big and a small mark. Load
// reads the whole file and hands the bytes to Parse, which counts the line feeds to size the array
// and then cuts the printable runs out of the data. Both begin with Clear, so a failure leaves no
// lines from an earlier file. The getters test the index against mCount and so work without an
// array.
CreditsText::~CreditsText() { Clear(); }

void CreditsText::Clear() {
  delete[] mpLines;
  mpLines = nullptr;
  mCount = 0;
}

bool CreditsText::Parse(const char* data, size_t size) {
  Clear();
  if (data == nullptr) return true;
  size_t feeds = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '\n') ++feeds;
  if (feeds == 0) return true;
  // More lines than a file could hold are not worth a try.
  const size_t capacity = feeds < 0x100000 ? feeds : 0x100000;
  mpLines = new (std::nothrow) Line[capacity];
  if (mpLines == nullptr) {
    DebugPrintf("CreditsText: no memory for %u lines\n", unsigned(capacity));
    return false;
  }
  size_t start = 0;
  // Capacity counts line feeds only, but other bytes end a line too, so the slot test is needed:
  // "a", a tab, "b" and one feed give one slot, which "a" takes, and "b" is dropped.
  for (size_t i = 0; i < size && size_t(mCount) < capacity; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c >= 32 && c < 127) continue;
    // A line end: the printable run [start, i) is a line when not empty.
    if (i > start) {
      Line& line = mpLines[mCount++];
      size_t from = start;
      line.mBig = data[from] == '+' ? 1 : 0;
      line.mSmall = data[from] == '-' ? 1 : 0;
      // A lone "+" or "-" is still stored, as a marked line with empty text.
      if (line.mBig != 0 || line.mSmall != 0) ++from;
      size_t bytes = i - from;
      if (bytes > size_t(kLineBytes - 1)) bytes = size_t(kLineBytes - 1);
      for (size_t k = 0; k < bytes; ++k) line.mText[k] = data[from + k];
      line.mText[bytes] = 0;
    }
    // The next run begins after the ending byte, so the feed of a CR LF pair finds an empty run
    // and adds no line.
    start = i + 1;
  }
  return true;
}

bool CreditsText::Load(const char* name) {
  Clear();
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* data = files != nullptr ? LoadWholeFile(files->Open(name, kOpenRead, 0), &size, false, 0, 0) : nullptr;
  if (data == nullptr) {
    DebugPrintf("CreditsText: %s could not be read; no credits\n", name);
    return false;
  }
  const bool ok = Parse(data, size);
  delete[] data;
  return ok;
}

const char* CreditsText::GetLine(int32_t i) const { return i >= 0 && i < mCount ? mpLines[i].mText : ""; }

bool CreditsText::IsBig(int32_t i) const { return i >= 0 && i < mCount && mpLines[i].mBig != 0; }

bool CreditsText::IsSmall(int32_t i) const { return i >= 0 && i < mCount && mpLines[i].mSmall != 0; }
