// The game setup record (see GameSetup.h).
#include "game/setup/Setup.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"

namespace {

// A heap copy of the text into *slot (null clears); false, the slot kept,
// without memory.
bool ReplaceText(char** slot, const char* text) {
  char* copy = nullptr;
  if (text != nullptr) {
    const size_t bytes = std::strlen(text) + 1;
    // The new copy is complete before the old text is freed, so a failed allocation keeps the old
    // text, and a caller may pass the text the slot already holds.
    copy = new (std::nothrow) char[bytes];
    if (copy == nullptr) {
      DebugPrintf("Game setup: no memory for a text of %d bytes\n", static_cast<int>(bytes));
      return false;
    }
    std::memcpy(copy, text, bytes);
  }
  delete[] * slot;
  *slot = copy;
  return true;
}

}  // namespace

PlayerSelection::~PlayerSelection() {
  delete[] mpCharacterName;
  delete[] mpVehicleName;
}

bool PlayerSelection::SetCharacterName(const char* name) { return ReplaceText(&mpCharacterName, name); }
bool PlayerSelection::SetVehicleName(const char* name) { return ReplaceText(&mpVehicleName, name); }

GameSetup::GameSetup() {
  // Reset leaves the texts, the spawner choice and the spare alone, so the constructor gives the
  // last two their first values itself.
  Reset();
  mSpawnerChoice = -1;
  mSpare = 0;
}

GameSetup::~GameSetup() {
  delete[] mpDevLevelName;
  delete[] mpSecondText;
}

void GameSetup::Reset() {
  mPlayerCount = 1;
  mHorizontalSplit = 1;
  mLaps = 3;
  mMinutes = 0;
  for (PlayerSelection& selection : mSelections) selection.mControllerType = kControllerNone;
  mMissionType = 0;
  mRecordStats = 0;
  mTrackLevelTime = 0;
  mUnlockListeners = 0;
  mSaveLevelState = 0;
  mStoryRace = 0;
}

bool GameSetup::SetDevLevelName(const char* name) { return ReplaceText(&mpDevLevelName, name); }

bool GameSetup::SetQuickLoadText(const char* text) { return ReplaceText(&mpSecondText, text); }

int32_t FrontEndEntryReason = 0;
int32_t CurrentGameMode = -1;

GameSetup& GetGameSetup() {
  static GameSetup sSetup;
  return sSetup;
}

void GameSetup::PickSpareMotorbike(int32_t chosen) {
  constexpr int32_t kMotorbikes = 14;
  cRandom& random = PlusMinusRandom();
  int32_t n = chosen;
  // Chosen outside 1..14 cannot repeat: the first draw stands.
  do {
    // Shifted seeds from 0 to 32767 map onto 1 to 14: 16384 gives 16384 * 14 >> 15 = 7, plus 1 is
    // 8. The 64-bit product leaves room for larger seeds. A draw equal to the chosen number is
    // thrown away and drawn again.
    n = int32_t((int64_t(random.NextSeed() >> 15) * kMotorbikes) >> 15) + 1;
  } while (n == chosen);
  mSpare = uint32_t(n);
}
