// The rider stats window: its layout and "Settings/FECharacterStats.xml".
#include "frontend/select/cCharacterStatsWindow.h"

#include "core/files/Files.h"
#include "frontend/select/StatsLayout.h"

namespace {

// Shows one rider's four ratings at a time, taken from entries read out of a settings file. Build
// creates the widgets once, Load or LoadFromMemory fills the entry list through a stream, and
// SetStats copies one entry into the row labels and segments. SetStats therefore needs both a
// Build and a successful load before it has anything to show.
const char* const kTitleKeys[CharacterStatsEntry::kRows] = {"AirControlTitle", "FlightTitle", "ToughnessTitle",
                                                            "TrickSkillTitle"};
// Position r here, in kTitleKeys and in CharacterStatsEntry::mStats means the same row, so
// reordering one list alone pairs a title with another row's value.
const char* const kValueKeys[CharacterStatsEntry::kRows] = {"AirControlVal", "FlightVal", "ToughnessVal",
                                                            "TrickSkillVal"};
const StatsFileKeys kKeys{"CharacterStats", "Character", "CharacterName", kTitleKeys, kValueKeys};

}  // namespace

cCharacterStatsWindow::cCharacterStatsWindow(int32_t rows, int32_t columns, const char* id)
    : cStatsWindow(rows, columns, id) {}

void cCharacterStatsWindow::Build() {
  ApplyStatsColours(this);
  // BuildWidgets reads both layouts while it creates the widgets, so they are set first. The row
  // steps match: row 2 has its label at y 305 + 2 x 23 = 351 and its segments at 302 + 46 = 348.
  SetLabelLayout(139.0f, 305.0f, 221.0f, 16.0f, 0.0f, 23.0f);
  SetIconLayout(385.0f, 302.0f, 27.0f, 23.0f, 27.0f, 23.0f);
  BuildWidgets("GUI/chain_bones", "bones", "GUI/stats_window");
}

bool cCharacterStatsWindow::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  mbLoaded = stream != nullptr && ReadStatsStream(this, stream);
  if (!mbLoaded) DebugPrintf("Stats: no rider stats from %s\n", fileName != nullptr ? fileName : "(none)");
  return mbLoaded;
}

bool cCharacterStatsWindow::LoadFromMemory(const char* text, uint32_t bytes) {
  cFixedMemoryStream stream(const_cast<char*>(text), bytes, static_cast<int32_t>(bytes), kOpenRead);
  mbLoaded = ReadStatsStream(this, &stream);
  return mbLoaded;
}

// Works for reading only: a serialiser that is not loading gets false and the entries stay as they
// are.
bool cCharacterStatsWindow::Serialise(cSerialiser* serialiser) {
  return serialiser != nullptr && serialiser->IsLoading() && mEntries.Read(serialiser, kKeys);
}

bool cCharacterStatsWindow::SetStats(const char* name) {
  const CharacterStatsEntry* entry = mEntries.Find(name);
  // Leaving before a row is touched keeps the previous rider's stats on show.
  if (entry == nullptr) return false;
  const int32_t rows = GetRows() < CharacterStatsEntry::kRows ? GetRows() : CharacterStatsEntry::kRows;
  for (int32_t r = 0; r < rows; ++r) {
    SetRowLabel(entry->mStats[r].mTitle.Text(), kStatsLabelScale, kStatsLabelColour[0], kStatsLabelColour[1],
                kStatsLabelColour[2], kStatsLabelColour[3], r, false);
  }
  for (int32_t r = 0; r < rows; ++r) LightRow(r, entry->mStats[r].mValue);
  return true;
}
