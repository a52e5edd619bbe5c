// Fuzzes the particle editor's two readers: the input is read both as its
// template (".tpl", a particle description file, for the system names) and
// as its placements (".wpd" in the world particle form, clamped to the
// editor's table). Names must stay within their slots and end inside them,
// and no count may pass the tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/QuietLog.h"
#include "particles/WorldParticles.h"
#include "worldfx/effects/ParticleEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  {
    std::vector<char> bytes(data, data + size);
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    static char names[ParticleEditor::kMaxNames][ParticleEditor::kNameBytes];
    const int32_t count = ParticleEditor::ReadSystemNames(&serialiser, names, ParticleEditor::kMaxNames);
    if (count < 0 || count > ParticleEditor::kMaxNames) abort();
    for (int32_t i = 0; i < count; ++i) {
      if (std::memchr(names[i], 0, ParticleEditor::kNameBytes) == nullptr) abort();
    }
  }
  {
    std::vector<char> bytes(data, data + size);
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
    static WorldParticles::FileEntry entries[ParticleEditor::kMaxEntries - 1];
    const int32_t count = WorldParticles::ReadEntries(&stream, entries, ParticleEditor::kMaxEntries - 1, true);
    if (count < -1 || count > ParticleEditor::kMaxEntries - 1) abort();
    for (int32_t i = 0; i < count; ++i) {
      if (std::memchr(entries[i].mName, 0, sizeof entries[i].mName) == nullptr) abort();
    }
  }
  return 0;
}
