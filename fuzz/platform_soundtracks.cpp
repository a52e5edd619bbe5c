// Fuzzes the soundtrack list the host reads at start-up: any bytes are taken
// or refused whole. A taken list must describe itself within the console's
// limits: at most 16 soundtracks, names terminated inside their record and
// every song's name readable.
#include <cstdint>
#include <cstdlib>

#include "Platform/SoundMedia.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Terminated(const uint16_t* name, uint32_t units) {
  for (uint32_t i = 0; i < units; ++i)
    if (name[i] == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* reason = nullptr;
  if (!Platform::SetSoundtracksFromText(reinterpret_cast<const char*>(data), size, &reason)) {
    Check(reason != nullptr);
    return 0;
  }
  Platform::SoundtrackData track;
  Platform::SoundtrackFind find = Platform::FindFirstSoundtrack(&track);
  uint32_t count = 0;
  if (find) {
    do {
      ++count;
      Check(count <= Platform::kMaxSoundtracks);
      Check(Terminated(track.name, Platform::kMaxSoundtrackNameChars));
      Check(track.songCount <= Platform::kMaxSoundtrackSongs);
      for (uint32_t s = 0; s < track.songCount; ++s) {
        uint16_t name[Platform::kMaxSoundtrackNameChars];
        // Two soundtracks may share an id: the first of them answers.
        if (Platform::GetSoundtrackSongInfo(track.soundtrackId, s, nullptr, nullptr, name,
                                            Platform::kMaxSoundtrackNameChars))
          Check(Terminated(name, Platform::kMaxSoundtrackNameChars));
      }
    } while (Platform::FindNextSoundtrack(find, &track));
    Platform::FindCloseSoundtrack(find);
  }
  Platform::SetSoundtracks(nullptr, 0);
  return 0;
}
