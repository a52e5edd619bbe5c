// The results table's fill rules and the effect-target choice.
#include "game/session/GameSessionResults.h"

#include <cstdio>
#include <cstring>

#include "core/shell/Shell.h"

namespace {

// Cuts text to fit bytes (with its zero) without splitting a UTF-8 character.
void CutAtCharacter(char* text, size_t bytes) {
  size_t length = std::strlen(text);
  // The closing zero needs the last byte, so a length equal to bytes is already too long: with
  // bytes 8, seven bytes of text pass and eight are cut.
  if (length < bytes) return;
  // The cut starts at the last place the zero may take and steps back while the byte there
  // continues a character. With bytes 8 and a two-byte character at 6 and 7, it moves from 7 to 6
  // and drops the whole character.
  length = bytes - 1;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
  text[length] = '\0';
}

// Label is a local buffer, valid only during the call. The player cell passes -1 because a number
// below 0 with a text makes the table write the text.
void WriteRow(ResultsTable& table, int32_t row, int32_t place, int32_t port) {
  char label[kLabelBytes];
  FormatPlayerLabel(port, label);
  table.SetCell(kResultPlace, row, static_cast<float>(place), nullptr, port);
  table.SetCell(kResultPlayer, row, -1.0f, label, port);
}

// Ranked tables: a row already taken pushes the player to the next free one.
void FillRanked(ResultsSource& players, ResultsTable& table, bool modeScore) {
  bool taken[kResultRows] = {};
  for (int32_t i = 0; i < players.GetPlayerCount(); ++i) {
    int32_t row = players.GetRank(i);
    // Row 0 is the header, so a rank below 1 starts at the first player row.
    if (row < 1) row = 1;
    while (row < kResultRows && taken[row]) ++row;
    // With rows 1 to 8 all taken from the rank down, this player is left out, but a later one with
    // a better rank can still get a row.
    if (row >= kResultRows) continue;
    taken[row] = true;
    // The place shown is the row, so player order breaks ties: ranks 1, 1, 3 give places 1, 2, 3.
    WriteRow(table, row, row, players.GetPort(i));
    const int32_t score = modeScore ? players.GetModeScore(i) : players.GetMissionScore(i);
    table.SetCell(kResultScore, row, static_cast<float>(score), nullptr, players.GetPort(i));
  }
}

void FillRace(ResultsSource& players, ResultsTable& table) {
  bool taken[kResultRows] = {};
  const int32_t count = players.GetPlayerCount();
  // Finishers on their places first, then the unfinished in the rows left.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t place = players.GetFinishPlace(i);
      const bool finished = place >= 1;
      // Finish places -1, 2, 1 put the second player on row 2 and the third on row 1 in pass 0;
      // pass 1 then gives the first player row 3.
      if (finished != (pass == 0)) continue;
      int32_t row = finished ? place : 1;
      while (row < kResultRows && taken[row]) ++row;
      if (row >= kResultRows) continue;
      taken[row] = true;
      const int32_t port = players.GetPort(i);
      WriteRow(table, row, row, port);
      // An unfinished racer's time and lap cells are not written; the score is written for both.
      if (finished) {
        table.SetCell(kResultTime, row, players.GetRaceTime(i), nullptr, port);
        table.SetCell(kResultBestLap, row, players.GetBestLap(i), nullptr, port);
      }
      table.SetCell(kResultScore, row, static_cast<float>(players.GetMissionScore(i)), nullptr, port);
    }
  }
}

}  // namespace

ResultsSource::~ResultsSource() = default;
ResultsTable::~ResultsTable() = default;

void FormatPlayerLabel(int32_t port, char* out) {
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr && table->IsLoaded() ? table->FindIndexByName("MP_PLAYER_NOUN") : -1;
  const char* noun = id >= 0 ? table->GetString(id) : nullptr;
  // The buffer is wider than a label so that CutAtCharacter, not snprintf, decides where a long
  // noun ends.
  char label[kLabelBytes * 4];
  std::snprintf(label, sizeof label, "%s %01d", noun != nullptr ? noun : "Player", static_cast<int>(port + 1));
  CutAtCharacter(label, kLabelBytes);
  std::memcpy(out, label, std::strlen(label) + 1);
}

void FillModeResults(int32_t missionType, int32_t minutes, ResultsSource& players, ResultsTable& table) {
  const int32_t count = players.GetPlayerCount();
  switch (missionType) {
    case 7:
    case 8:
      for (int32_t i = 0; i < count && i + 1 < kResultRows; ++i) {
        int32_t port = players.GetPort(i);
        float seconds = 0.0f;
        // A missing record leaves its row unwritten; later records keep their own rows and do not
        // move up.
        if (!players.GetParticipant(i, &port, &seconds)) continue;
        const float cap = static_cast<float>(minutes) * 60.0f;
        // With minutes 3 the cap is 180 seconds, so 185 is written as 180.
        if (minutes > 0 && seconds > cap) seconds = cap;
        WriteRow(table, i + 1, i + 1, port);
        table.SetCell(kResultTime, i + 1, seconds, nullptr, port);
      }
      return;
    case 10:
      for (int32_t i = 0; i < count && i + 1 < kResultRows; ++i) {
        const int32_t port = players.GetPort(i);
        WriteRow(table, i + 1, i, port);
        table.SetCell(kResultScore, i + 1, static_cast<float>(players.GetMissionScore(i)), nullptr, port);
      }
      return;
    case 12: FillRace(players, table); return;
    // The flag picks only which score is shown; GetRank orders the rows for both types.
    case 16: FillRanked(players, table, false); return;
    case 17: FillRanked(players, table, true); return;
    default: return;
  }
}

// Priorities 0.5, 0.9, 0.5 give best 1 and second 0: slot 1 moves slot 0 down to second, and slot
// 2 only equals the second value, so it changes nothing.
void ChooseEffectTargets(const float* priorities, int32_t count, int32_t* best, int32_t* second) {
  *best = -1;
  *second = -1;
  float bestValue = 0.0f;
  float secondValue = 0.0f;
  for (int32_t slot = 0; slot < count; ++slot) {
    const float value = priorities[slot];
    if (value > bestValue) {
      *second = *best;
      secondValue = bestValue;
      *best = slot;
      bestValue = value;
    } else if (value > secondValue) {
      *second = slot;
      secondValue = value;
    }
  }
}
