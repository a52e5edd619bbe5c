// The front end's shared words and text services.
#include "frontend/spine/FrontEndWords.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

// Holds the words the menus share and the helpers that build movie names. The path and suffix
// helpers edit the caller's buffer in place and leave it unchanged when the result would not fit,
// so callers must test the result before playing. PlayFrontEndMovie hands the name to the
// installed player.
int32_t GameLanguage = 0;
char PendingMovieName[kPendingMovieBytes] = "";
uint32_t MoviePlayedFlag = 0;
uint32_t PortWatchEnabled = 0;
int32_t ActiveTopLevelMode = 0;
int32_t SelectedRider = 0;
char ProfileNameBuffer[kProfileNameBufferBytes] = "";

namespace {

constexpr const char* kMoviesFolder = "Movies/";

}  // namespace

bool SetPendingMovie(const char* name) {
  if (name == nullptr || std::strlen(name) >= sizeof PendingMovieName) {
    DebugPrintf("SetPendingMovie: '%s' is no movie name of fewer than %d bytes; not played\n",
                name != nullptr ? name : "(null)", kPendingMovieBytes);
    return false;
  }
  std::memcpy(PendingMovieName, name, std::strlen(name) + 1);
  return true;
}

bool MakeMoviePath(char* buffer, size_t bytes) {
  if (buffer == nullptr) return false;
  const size_t name = strnlen(buffer, bytes);
  const size_t folder = std::strlen(kMoviesFolder);
  // Reaching the full size means no terminator was found. The sum must stay below the size to
  // leave room for one: "int" with "Movies/" is 3 + 7 characters and needs 11 bytes.
  if (name >= bytes || name + folder >= bytes) {
    DebugPrintf("MakeMoviePath: '%.*s' with \"%s\" does not fit in %u bytes; not played\n", int(name), buffer,
                kMoviesFolder, unsigned(bytes));
    return false;
  }
  // The name moves first, terminator included, or the folder would overwrite it; the ranges can
  // overlap, hence memmove.
  std::memmove(buffer + folder, buffer, name + 1);
  std::memcpy(buffer, kMoviesFolder, folder);
  return true;
}

bool AppendLanguageSuffix(char* buffer, size_t bytes) {
  if (buffer == nullptr) return false;
  const char* suffix = "";
  switch (GameLanguage) {
    case 0: suffix = "_en_US"; break;
    case 2: suffix = "_fr"; break;
    case 3: suffix = "_de"; break;
    case 4: suffix = "_es"; break;
    case 5: suffix = "_it"; break;
    // A language without a case, such as 1, keeps the empty suffix and still succeeds.
    default: break;
  }
  const size_t name = strnlen(buffer, bytes);
  if (name >= bytes || name + std::strlen(suffix) >= bytes) {
    DebugPrintf("AppendLanguageSuffix: '%.*s%s' does not fit in %u bytes\n", int(name), buffer, suffix,
                unsigned(bytes));
    return false;
  }
  std::memcpy(buffer + name, suffix, std::strlen(suffix) + 1);
  return true;
}

void ResetFrontEndWords() {
  FrontEndEntryReason = 0;
  GameLanguage = 0;
  PendingMovieName[0] = '\0';
  MoviePlayedFlag = 0;
  PortWatchEnabled = 0;
  ActiveTopLevelMode = 0;
  CurrentGameMode = -1;
  SelectedRider = 0;
  ProfileNameBuffer[0] = '\0';
}

namespace {

FrontEndMoviePlayer sMoviePlayer = nullptr;

}  // namespace

void SetFrontEndMoviePlayer(FrontEndMoviePlayer player) { sMoviePlayer = player; }

void PlayFrontEndMovie(const char* name) {
  if (sMoviePlayer != nullptr) {
    sMoviePlayer(name);
    return;
  }
  // Static, so the message is printed once per run, however many movies are asked for.
  static bool sSaid = false;
  if (!sSaid) {
    sSaid = true;
    DebugPrintf("Front end: no movie player; '%s' and later movies are not played\n", name);
  }
}
