// Fuzzes the cue loader: the input is a whole "Settings/Sound.xml". Every
// cue must keep its sample arrays exactly while it has samples, with each
// variant resolved to a sample the lookup table names (or bank 0, sample 0),
// and every lookup by name or index must stay inside the database.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"

namespace {

struct Table {
  Table() {
    mTable.Create(4);
    mTable.AddElement("tone", 0, 4);
    mTable.AddElement("smash", 22, 1);
    mTable.AddElement("wide", 3, 2);
    mTable.InitData();
  }
  SoundLookupTable mTable;
};

bool Known(int32_t bank, int32_t sample) {
  return (bank == 0 && sample == 4) || (bank == 22 && sample == 1) || (bank == 3 && sample == 2) ||
         (bank == 0 && sample == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Table table;
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  SoundCueDatabase database;
  database.LoadFromStream(&stream, &table.mTable);
  const int32_t count = database.GetCount();
  if (count < 0) abort();
  for (int32_t i = 0; i < count; ++i) {
    const SoundCue* cue = database.GetCue(i);
    if (cue == nullptr) abort();
    const bool arrays =
        cue->mpSoundNameHashes != nullptr && cue->mpBankIds != nullptr && cue->mpSampleIndices != nullptr;
    if (cue->HasSamples() != arrays) abort();
    if (cue->HasSamples() && (cue->mNumberOfSounds < 1 || cue->mNumberOfSounds > SoundCue::kMaxSounds)) abort();
    for (int32_t v = 0; cue->HasSamples() && v < cue->mNumberOfSounds; ++v) {
      if (!Known(cue->mpBankIds[v], cue->mpSampleIndices[v])) abort();
    }
    const int32_t found = database.FindCueByHash(cue->mCueNameHash);
    if (found < 0 || found > i) abort();
  }
  if (database.GetCue(count) != nullptr || database.GetCue(-1) != nullptr) abort();
  for (const char* name : {"", "Cue", "tone"}) {
    const int32_t index = database.FindCue(name);
    if (index < -1 || index >= count) abort();
  }
  return 0;
}
