// Fuzzes the trick table's loader: the input is a whole "Settings/Tricks.xml".
// Every trick id must keep a record and every id outside the table none;
// the rotation scores must stay defined (they saturate) and every lookup by
// id must answer inside its tables. A partial file draws one report per
// missing element (nearly two hundred): most runs read with the missing
// reports masked, which keeps the run rate up, and every sixteenth input
// (by its first byte) takes the logged load the game runs.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/QuietLog.h"
#include "vehicles/TrickTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  static TrickTable table;
  if (size > 0 && (data[0] & 15) == 0) {
    table.LoadFromStream(&stream);
  } else {
    table.SetDefaults();
    cXMLSerialiser s(&stream, 0, 1.0f);
    s.SetReportMask(cSerialiser::kSeverityMissing);
    if (s.Open()) {
      table.Read(s);
      s.Close();
    }
  }
  for (int32_t id = 0; id < TrickTable::kTrickCount; ++id) {
    const TrickRecord* record = table.GetTrick(id);
    if (record == nullptr || record != &table.mTricks[id]) abort();
  }
  for (int32_t id : {-1, TrickTable::kTrickCount, INT32_MIN, INT32_MAX}) {
    if (table.GetTrick(id) != nullptr || TrickTable::GetTrickName(id) != nullptr) abort();
  }
  // Record 0 is never read from the file.
  if (table.mTricks[0].mInitialScore != 0 || table.mTricks[0].mRestrictedToRider != -1) abort();
  for (int32_t count : {INT32_MIN, -3, 0, 3, INT32_MAX}) {
    (void)table.GetXRotScore(count);
    (void)table.GetYRotScore(count);
  }
  if (table.GetXRotScore(0) != 0 || table.GetBonusScore(TrickTable::kBonusCount) != 0) abort();
  return 0;
}
