// The vehicle stats window: its layout and "Settings/FEVehicleStats.xml".
#include "frontend/select/cVehicleStatsWindow.h"

#include "core/files/Files.h"
#include "frontend/select/StatsLayout.h"

namespace {

// Loads each vehicle's titles and ratings from XML and puts one vehicle at a time into the
// window's rows. Serialise reads the entries by the keys below, and SetStats later looks one up by
// vehicle name. The title and value keys share one row order, so changing one array means changing
// the other to match.
const char* const kTitleKeys[VehicleStatsEntry::kRows] = {"WheelieTitle",   "StoppieTitle",       "SpinTitle",
                                                          "NitroFillTitle", "NitroCapacityTitle", "SpeedTitle"};
const char* const kValueKeys[VehicleStatsEntry::kRows] = {"WheelieVal",   "StoppieVal",       "SpinVal",
                                                          "NitroFillVal", "NitroCapacityVal", "SpeedVal"};
const StatsFileKeys kKeys{"VehicleStats", "Vehicle", "VehicleName", kTitleKeys, kValueKeys};

}  // namespace

cVehicleStatsWindow::cVehicleStatsWindow(int32_t rows, int32_t columns, const char* id)
    : cStatsWindow(rows, columns, id) {}

void cVehicleStatsWindow::Build() {
  ApplyStatsColours(this);
  SetLabelLayout(139.0f, 305.0f, 221.0f, 16.0f, 0.0f, 16.0f);
  SetIconLayout(385.0f, 305.0f, 25.0f, 14.0f, 25.0f, 16.0f);
  BuildWidgets("GUI/chain_bones", "chain", "GUI/stats_window");
}

bool cVehicleStatsWindow::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  // A null stream skips the read, and a failed load clears mbLoaded even if an earlier load had
  // set it.
  mbLoaded = stream != nullptr && ReadStatsStream(this, stream);
  if (!mbLoaded) DebugPrintf("Stats: no vehicle stats from %s\n", fileName != nullptr ? fileName : "(none)");
  return mbLoaded;
}

bool cVehicleStatsWindow::LoadFromMemory(const char* text, uint32_t bytes) {
  cFixedMemoryStream stream(const_cast<char*>(text), bytes, static_cast<int32_t>(bytes), kOpenRead);
  mbLoaded = ReadStatsStream(this, &stream);
  return mbLoaded;
}

bool cVehicleStatsWindow::Serialise(cSerialiser* serialiser) {
  return serialiser != nullptr && serialiser->IsLoading() && mEntries.Read(serialiser, kKeys);
}

bool cVehicleStatsWindow::SetStats(const char* name, bool greyed) {
  const VehicleStatsEntry* entry = mEntries.Find(name);
  // An unknown name returns before a row is touched, so the window keeps what it showed.
  if (entry == nullptr) return false;
  // The smaller count bounds both loops: a window of 4 rows shows the entry's first 4 stats, and a
  // larger window leaves its extra rows alone.
  const int32_t rows = GetRows() < VehicleStatsEntry::kRows ? GetRows() : VehicleStatsEntry::kRows;
  for (int32_t r = 0; r < rows; ++r) {
    SetRowLabel(entry->mStats[r].mTitle.Text(), kStatsLabelScale, kStatsLabelColour[0], kStatsLabelColour[1],
                kStatsLabelColour[2], kStatsLabelColour[3], r, false);
  }
  if (greyed) {
    GreyAll();
  } else {
    for (int32_t r = 0; r < rows; ++r) LightRow(r, entry->mStats[r].mValue);
  }
  return true;
}
