// PhysicalDefs: reading "Settings/Physicals.xml" and the lookups.
#include "world/PhysicalDefs.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Fills a table of prop records from an XML stream and answers lookups by index or name. Load
// opens the file and hands the stream to LoadFromStream, which empties the old table, counts the
// elements, allocates once for that count and reads them in order through ReadDef.
constexpr const char* kElement = "Physical";

void ReadDef(cSerialiser& s, PhysicalDef& def) {
  s.Serialise("Name", def.mName);
  s.Serialise("Mass", &def.mMass, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
  s.Serialise("CriticalHitSpeed", &def.mCriticalHitSpeed, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
  s.Serialise("ModelFilename", def.mModelFilename);
  s.Serialise("CollisionFilename", def.mCollisionFilename);
  s.Serialise("CollisionSoundName", def.mCollisionSoundName);
}

}  // namespace

PhysicalDefs::PhysicalDefs(const char* fileName) { Load(fileName); }

PhysicalDefs::~PhysicalDefs() { Clear(); }

void PhysicalDefs::Clear() {
  mpDefs.Reset();
  mCount = 0;
}

bool PhysicalDefs::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    // The old records go even when the file is missing, so no lookup can return data from an
    // earlier load.
    Clear();
    DebugPrintf("Failed to open physicals file '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  return LoadFromStream(stream);
}

bool PhysicalDefs::LoadFromStream(cStream* stream) {
  Clear();
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return false;
  const int count = s.CountChildren(kElement);
  if (count > 0) {
    // The trailing parentheses zero the records, so those not reached when the sibling loop breaks
    // early have empty names and zero numbers, though they still count.
    mpDefs.Reset(new (std::nothrow) PhysicalDef[static_cast<size_t>(count)]());
    if (mpDefs == nullptr) {
      DebugPrintf("No memory for %d physical definitions\n", count);
      s.Close();
      return false;
    }
    // Set only once the array exists, because the lookups trust the count alone.
    mCount = count;
    if (s.BeginObject(kElement, cSerialiser::kObjectPlain)) {
      for (int32_t i = 0; i < mCount; ++i) {
        if (i > 0 && !s.NextSibling(kElement)) break;
        ReadDef(s, mpDefs[i]);
      }
      s.EndObject(kElement);
    }
  }
  s.Close();
  return true;
}

const PhysicalDef* PhysicalDefs::GetByIndex(int32_t index) const {
  // The pointer is into the table and dies with the next load or Clear.
  return index >= 0 && index < mCount ? &mpDefs[index] : nullptr;
}

int32_t PhysicalDefs::FindIndexByName(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < mCount; ++i) {
    if (strcomparei(mpDefs[i].mName, name) == 0) return i;
  }
  return -1;
}
