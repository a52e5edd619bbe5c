// cCharacterStatsWindow: the stats window of a rider: 4 rows read from "Settings/FECharacterStats.xml",
// one entry shown at a time.
//
// Rules:
// - Load reads the whole file again each time, from an empty list.
// - SetStats finds the first entry (file order) whose name contains the
//   key, ignoring case; no entry changes nothing and answers false.
// - Main thread only.
#pragma once

#include <cstdint>

#include "frontend/select/StatsEntryList.h"
#include "frontend/select/cStatsWindow.h"

class cSerialiser;

struct CharacterStatsEntry {
  static constexpr int32_t kRows = 4;
  cGenString mName;             // CharacterName
  StatsRowValue mStats[kRows];  // AirControl, Flight, Toughness, TrickSkill
};

class cCharacterStatsWindow : public cStatsWindow {
 public:
  static constexpr const char* kFileName = "Settings/FECharacterStats.xml";

  cCharacterStatsWindow(int32_t rows, int32_t columns, const char* id);

  // The fixed layout, widgets and colours; called once after construction.
  void Build();
  // True when the file was read and held at least one entry.
  virtual bool Load(const char* fileName);
  virtual bool Serialise(cSerialiser* serialiser);
  // The same load from bytes in memory.
  bool LoadFromMemory(const char* text, uint32_t bytes);

  // Shows the entry the name finds: labels and segments lit to the values.
  bool SetStats(const char* name);

  int32_t GetEntryCount() const { return mEntries.GetCount(); }
  int32_t GetAnnouncedCount() const { return mEntries.GetAnnounced(); }
  const CharacterStatsEntry* GetEntry(int32_t index) const { return mEntries.GetEntry(index); }

 private:
  StatsEntryList<CharacterStatsEntry> mEntries;
};
