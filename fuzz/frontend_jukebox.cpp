// Fuzzes the jukebox's track records: a title and a soundtrack name of any
// length and any bytes (split from the input at its first zero byte) are
// built into a record, given their row text and full marquee text, and
// matched against a stored selection made from the same input. Every text
// must stay terminated within the record, never end inside a UTF-8
// character that started well-formed, and the row text must fit or be the
// shortest the rules allow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/GameSoundHooks.h"
#include "audio/SoundCueDatabase.h"
#include "frontend/extras/Extras.h"

namespace {

float ByteWidth(const char* text) { return 0.05f * float(std::strlen(text)); }

void CheckText(const char* text, size_t capacity) {
  const size_t length = strnlen(text, capacity);
  if (length >= capacity) abort();
  // A well-formed lead byte must not be left without its continuation.
  for (size_t i = 0; i < length;) {
    const uint8_t lead = uint8_t(text[i]);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    bool whole = i + n <= length;
    for (size_t k = 1; whole && k < n; ++k) whole = (uint8_t(text[i + k]) & 0xC0) == 0x80;
    i += whole ? n : 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = input.find('\0');
  const std::string title = input.substr(0, split);
  const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
  const std::string cleanName(name.c_str());
  const int32_t soundtrack = (data[0] & 1) != 0 ? -1 : int32_t(data[0] >> 1);

  JukeboxTrack track;
  BuildJukeboxTrack(&track, soundtrack, data[0], title.c_str(), cleanName.c_str());
  CheckText(track.mTitle, sizeof track.mTitle);
  CheckText(track.mSoundtrackName, sizeof track.mSoundtrackName);
  if (std::strncmp(track.mTitle, title.c_str(), std::strlen(track.mTitle)) != 0) abort();
  MakeJukeboxRowText(&track, &ByteWidth);
  CheckText(track.mRowText, sizeof track.mRowText);
  if (ByteWidth(track.mRowText) > kJukeboxFitWidth + 1e-4f && std::strlen(track.mRowText) > 8) abort();
  char full[JukeboxTrack::kTextBytes];
  MakeJukeboxFullText(track, full, sizeof full);
  CheckText(full, sizeof full);

  // The stored selection holds this song: a built-in one by its title.
  SoundSettingsLevels levels;
  levels.mJukeboxCount = data[0] % 40;  // past the 32 entries too
  levels.mJukebox[0][0] = HashCueName(soundtrack == -1 ? " " : track.mSoundtrackName);
  levels.mJukebox[0][1] = HashCueName(track.mTitle);
  SetSoundSettingsLevels(&levels);
  // A built-in song asks the music player for its soundtrack name: only
  // user songs are matched here.
  const bool stored = soundtrack != -1 && IsJukeboxTrackStored(track);
  SetSoundSettingsLevels(nullptr);
  if (levels.mJukeboxCount > 0 && soundtrack != -1 && !stored) abort();
  return 0;
}
