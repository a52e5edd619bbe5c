// Movie file names.
#include "core/shell/MoviePath.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

// Joins a movie name and its suffix in the caller's buffer, which is emptied first so that a
// refusal leaves an empty string.
bool BuildMoviePath(const char* name, uint32_t refreshRateHz, char out[kMoviePathBytes]) {
  out[0] = '\0';
  if (name == nullptr) return false;
  const char* suffix = refreshRateHz == 60 ? "-ntsc.xmv" : "-pal.xmv";
  const size_t nameBytes = std::strlen(name);
  const size_t suffixBytes = std::strlen(suffix);
  // With the 9-byte "-ntsc.xmv", a name of 54 bytes still fits: 63 and the zero.
  if (nameBytes + suffixBytes >= static_cast<size_t>(kMoviePathBytes)) {
    DebugPrintf("PlayMovie: '%s' with its suffix is longer than %d bytes; not played\n", name, kMoviePathBytes - 1);
    return false;
  }
  std::memcpy(out, name, nameBytes);
  std::memcpy(out + nameBytes, suffix, suffixBytes + 1);
  return true;
}
