// The HUD's readings of the running game mode (see GameModeReadout.h).
#include "game/modes/GameModeReadout.h"

#include "game/modes/GameModes.h"
#include "world/mapentity/MapEntities.h"

// Checks the running mode's real class against the mission type before reading its clock, so a
// mismatch answers false instead of reading the wrong object. Type 9 gives time elapsed in the
// turn, while the others give time left.
bool ReadGameModeClock(int32_t missionType, GameModeClock* out) {
  GameMode* mode = GameMode::GetCurrent();
  if (mode == nullptr || out == nullptr) return false;
  switch (missionType) {
    case 7:
    case 8:
      if (const auto* tag = dynamic_cast<const TagMode*>(mode)) {
        out->mSeconds = tag->GetTimeLeft();
        return true;
      }
      return false;
    case 9:
      if (const auto* fight = dynamic_cast<const EliminationMode*>(mode)) {
        out->mSeconds = fight->GetTurnTime();
        return true;
      }
      return false;
    case 16:
    case 17:
      if (const auto* timed = dynamic_cast<const TimedMode*>(mode)) {
        out->mSeconds = timed->GetTimeLeft();
        // Written for type 16 too, which clears a true left from an earlier reading; types 7 to 9
        // leave the field alone.
        out->mCounterStrip = missionType == 17;
        return true;
      }
      return false;
    default: return false;
  }
}

bool ReadGameModeJumpDistance(float* metres) {
  // A dynamic_cast of null gives null, so having no running mode needs no test of its own.
  const auto* top = dynamic_cast<const TopScoreMode*>(GameMode::GetCurrent());
  if (top == nullptr || metres == nullptr || top->GetVariant() == TopScoreMode::kScore) return false;
  *metres = top->GetLiveDistance();
  return true;
}
