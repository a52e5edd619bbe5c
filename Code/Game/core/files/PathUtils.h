// Path functions shared by the file systems, on cGenString text in place
// unless a result is named. "/" and "\" are both separators everywhere; the
// functions that fold separators are told which one to keep.
//
// Rules:
// - An edit that does not fit a fixed string returns false and leaves the
//   path as it was.
// - Nothing here allocates beyond the string's own growth, locks or keeps
//   state.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"

namespace PathUtils {

inline bool IsSeparator(int32_t c) { return c == '/' || c == '\\'; }

// The first character is a separator.
bool IsAbsolutePath(const char* path);
inline bool IsAbsolutePath(const cGenString& path) { return IsAbsolutePath(path.Text()); }
// Not empty, and the last character is a separator.
bool EndsWithSeparator(const char* path);
// Every occurrence of the other separator becomes separator.
void FoldSeparators(cGenString& path, char separator);
// Inserts the separator at the start of a relative path.
bool EnsureLeadingSeparator(cGenString& path, char separator);
// An empty path gets the separator; a path ending in the other separator has
// it replaced; a path ending in neither gets it appended.
bool EnsureTrailingSeparator(cGenString& path, char separator);
// The first separator, or the terminator.
const char* FindSeparator(const char* text);
// Cuts the path after its last separator (none: empty).
void StripFileName(cGenString& path);
// Keeps the text after the last separator.
void StripDirectory(cGenString& path);
// Cuts the path at the last "." that follows the last separator.
void StripExtension(cGenString& path);
// The text after the last "." of the path (the empty text when none).
const char* GetExtension(const char* path);
// The separators, less one for a leading and one for a trailing one; >= 0.
int CountDirectoryLevels(const char* path);
// One character in UTF-8 at the end, or before character position.
bool AppendChar(cGenString& path, int32_t code);
bool InsertChar(cGenString& path, int position, int32_t code);
// An empty path or "." becomes base; each leading ".." and separator removes
// the last directory of base; the rest of the path is appended. False (path
// unchanged) when it climbs above base or the result does not fit.
bool MakeAbsolute(cGenString& path, const char* base, char separator);
// For an absolute path that shares at least two characters (ignoring case)
// with base: ".." and the separator once for each directory of base below
// the shared part, then the rest of the path. False (unchanged) otherwise.
bool MakeRelative(cGenString& path, const char* base, char separator);

}  // namespace PathUtils
