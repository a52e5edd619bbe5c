// SpeechStreamIndex: loading the speech stream index (see
// SpeechStreamIndex.h).
#include "audio/SpeechStreamIndex.h"

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"

void SpeechStreamIndex::Free() {
  delete[] mpStreamIndex;
  mpStreamIndex = nullptr;
  mNumStreamIndex = 0;
}

void SpeechStreamIndex::Load(const char* name) {
  // The old table goes first, so a failed read or a refused file leaves Find returning -1 instead
  // of entries from the previous file.
  Free();
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* image = files != nullptr ? LoadWholeFile(files->Open(name, kOpenRead, 0), &size, false, 0, 16) : nullptr;
  if (image == nullptr) {
    DebugPrintf("GameSoundSystem: %s could not be read; no speech line can be found\n", name);
    return;
  }
  const char* reason = nullptr;
  if (!ParseStreamIndex(reinterpret_cast<const uint8_t*>(image), size, &mpStreamIndex, &mNumStreamIndex, &reason))
    DebugPrintf("GameSoundSystem: %s refused: %s; no speech line can be found\n", name, reason);
  // ParseStreamIndex copies the entries into a table of its own, so the file image can go whether
  // or not it was accepted.
  delete[] image;
}
