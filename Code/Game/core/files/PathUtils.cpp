// Path functions (see PathUtils.h). Separators and dots are ASCII, so byte
// positions found here are always character boundaries.
#include "core/files/PathUtils.h"

#include <cstring>

#include "Kiln/Utf8.h"

namespace PathUtils {

namespace {

// Characters before the byte offset.
int CharsBefore(const char* text, int byteOffset) {
  // Truncate and Splice count characters while the searches here give byte offsets, so this walk
  // converts one to the other. In "é/a" the separator is at byte 2, yet one character stands
  // before it.
  int count = 0;
  for (const char* p = text; p < text + byteOffset;) {
    strget(&p);
    ++count;
  }
  return count;
}

// Keeps the first byteOffset bytes (a character boundary).
void CutAt(cGenString& path, int byteOffset) {
  // An offset at or past the end keeps the whole path.
  if (byteOffset >= path.Bytes()) return;
  path.Truncate(CharsBefore(path.Text(), byteOffset));
}

// Removes the first byteOffset bytes (a character boundary).
void DropFirst(cGenString& path, int byteOffset) {
  // StripDirectory passes 0 when the path has no separator, and nothing is removed then.
  if (byteOffset <= 0) return;
  path.Splice(0, CharsBefore(path.Text(), byteOffset), cGenStringView(""), 0, 0, nullptr);
}

// Byte offset of the last separator, or -1.
int LastSeparator(const char* text) {
  // With -1 for "none", the callers' + 1 gives byte 0. StripFileName then empties a bare name and
  // StripDirectory keeps it whole.
  int last = -1;
  for (int i = 0; text[i] != 0; ++i) {
    if (IsSeparator(text[i])) last = i;
  }
  return last;
}

char OtherSeparator(char separator) { return separator == '/' ? '\\' : '/'; }

// Matches ".." and "../x" but not "..x", which is an ordinary name. The tests run left to right,
// so a short text is not read past its terminator.
bool StartsWithParent(const char* text) {
  return text[0] == '.' && text[1] == '.' && (text[2] == 0 || IsSeparator(text[2]));
}

}  // namespace

bool IsAbsolutePath(const char* path) { return path != nullptr && IsSeparator(path[0]); }

bool EndsWithSeparator(const char* path) {
  if (path == nullptr || path[0] == 0) return false;
  return IsSeparator(path[std::strlen(path) - 1]);
}

void FoldSeparators(cGenString& path, char separator) {
  // The text is rewritten in place, so a view, whose text belongs to someone else, is left alone.
  // One byte replaces one byte and the length stays the same.
  if (path.IsView() || path.Data() == nullptr) return;
  const char other = OtherSeparator(separator);
  for (char* p = path.Data(); *p != 0; ++p) {
    if (*p == other) *p = separator;
  }
}

bool EnsureLeadingSeparator(cGenString& path, char separator) {
  // Either separator counts: "\a" passes as it is even when separator is "/".
  if (IsAbsolutePath(path.Text())) return true;
  const char text[2] = {separator, 0};
  return path.Splice(0, 0, cGenStringView(text), 0, -1, path.OwnGrow());
}

bool EnsureTrailingSeparator(cGenString& path, char separator) {
  const char text[2] = {separator, 0};
  if (path.Bytes() == 0) return path.Assign(text);
  const int lastByte = path.Bytes() - 1;
  const char last = path.Text()[lastByte];
  if (last == separator) return true;
  // Swapping the last byte needs no room, so this case works in a full string too.
  if (last == OtherSeparator(separator)) {
    path.Data()[lastByte] = separator;
    return true;
  }
  return path.Append(text);
}

const char* FindSeparator(const char* text) {
  while (*text != 0 && !IsSeparator(*text)) ++text;
  return text;
}

void StripFileName(cGenString& path) { CutAt(path, LastSeparator(path.Text()) + 1); }

void StripDirectory(cGenString& path) { DropFirst(path, LastSeparator(path.Text()) + 1); }

void StripExtension(cGenString& path) {
  const char* text = path.Text();
  // The search starts after the last separator, so a dot in a directory name is not taken: "a.b/c"
  // stays whole, while "a.b/c.txt" becomes "a.b/c".
  const char* dot = std::strrchr(text + LastSeparator(text) + 1, '.');
  if (dot != nullptr) CutAt(path, static_cast<int>(dot - text));
}

const char* GetExtension(const char* path) {
  if (path == nullptr) return cGenString::EmptyText();
  const char* dot = std::strrchr(path, '.');
  // The result points into path, at its terminator when there is no dot, and lives as long as path
  // does.
  return dot != nullptr ? dot + 1 : path + std::strlen(path);
}

int CountDirectoryLevels(const char* path) {
  if (path == nullptr || path[0] == 0) return 0;
  int count = 0;
  for (const char* p = path; *p != 0; ++p) {
    if (IsSeparator(*p)) ++count;
  }
  // "/a/b/" has three separators; less the leading and the trailing one it gives 1. For "/" the
  // same separator is taken off twice, giving -1, which the last line raises to 0.
  if (IsSeparator(path[0])) --count;
  if (EndsWithSeparator(path)) --count;
  return count > 0 ? count : 0;
}

bool AppendChar(cGenString& path, int32_t code) { return path.AppendChar(code); }

bool InsertChar(cGenString& path, int position, int32_t code) {
  // The zeroed buffer has one byte more than the longest character, so the text stays terminated.
  char text[kMaxCharBytes + 1] = {};
  strput(text, code);
  return path.Splice(position, 0, cGenStringView(text), 0, -1, path.OwnGrow());
}

bool MakeAbsolute(cGenString& path, const char* base, char separator) {
  const char* text = path.Text();
  if (text[0] == 0 || std::strcmp(text, ".") == 0) return path.Assign(base != nullptr ? base : "");

  // The work is done on a copy, and text keeps pointing into path, so path must stay untouched
  // until the final Assign. With base "/a/b" and path "../x", "/a/b/" is cut to "/a/" and the
  // result is "/a/x".
  cGenString result(base != nullptr ? base : "");
  if (!EnsureTrailingSeparator(result, separator)) return false;
  while (StartsWithParent(text)) {
    // Drop the trailing separator, then the last directory.
    int end = result.Bytes() - 1;
    // Here the result is empty or a lone separator, so there is no directory left to remove.
    if (end <= 0) return false;
    int cut = -1;
    for (int i = end - 1; i >= 0; --i) {
      if (IsSeparator(result.Text()[i])) {
        cut = i;
        break;
      }
    }
    if (cut < 0 && IsAbsolutePath(result.Text())) return false;
    CutAt(result, cut + 1);
    // Skips the two dots and the separator, or just the dots when the text ends there.
    text += text[2] != 0 ? 3 : 2;
  }
  if (!result.Append(text)) return false;
  return path.Assign(result);
}

bool MakeRelative(cGenString& path, const char* base, char separator) {
  if (base == nullptr || !IsAbsolutePath(path.Text())) return false;
  // The common start, ignoring case and which separator is used.
  const char* p = path.Text();
  const char* b = base;
  int sharedChars = 0;
  // The cut goes back to the last shared separator so that it cannot split a name: "/abc" and
  // "/abd" share three characters but only the leading "/". Path and base are counted apart
  // because upper and lower case can differ in byte length.
  int sharedPathBytes = 0;  // just after the last separator the two share
  int sharedBaseBytes = 0;
  for (;;) {
    const StrGetResult x = strget(p);
    const StrGetResult y = strget(b);
    if (x.mCode == 0 || y.mCode == 0) break;
    const bool bothSeparators = IsSeparator(x.mCode) && IsSeparator(y.mCode);
    if (!bothSeparators && CharToLower(x.mCode) != CharToLower(y.mCode)) break;
    ++sharedChars;
    p = x.mpNext;
    b = y.mpNext;
    if (bothSeparators) {
      sharedPathBytes = static_cast<int>(p - path.Text());
      sharedBaseBytes = static_cast<int>(b - base);
    }
  }
  // One shared character is no more than the leading separator, which any two absolute paths have
  // in common.
  if (sharedChars < 2) return false;

  // Directories of base below the shared part.
  int levels = 0;
  // Names are counted rather than separators, so doubled or trailing separators add no level. For
  // path "/a/b/c.txt" and base "/a/d/" the shared part is "/a/", "d" gives one level, and the
  // result is "../b/c.txt".
  bool inName = false;
  for (const char* q = base + sharedBaseBytes; *q != 0; ++q) {
    if (IsSeparator(*q)) {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++levels;
    }
  }
  cGenString result;
  const char up[4] = {'.', '.', separator, 0};
  for (int i = 0; i < levels; ++i) {
    if (!result.Append(up)) return false;
  }
  if (!result.Append(path.Text() + sharedPathBytes)) return false;
  return path.Assign(result);
}

}  // namespace PathUtils
