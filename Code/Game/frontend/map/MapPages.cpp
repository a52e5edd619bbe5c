// The page makers of the map wing's states.
#include <new>

#include "frontend/map/Map.h"
#include "frontend/spine/Spine.h"

namespace {

const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};

// Serves every page class built from an id and a rect; the state's integers are ignored. Gives
// null when memory runs out.
template <typename Page>
cDisplayObject* Make(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) Page(pageID, kFullScreen);
}

// The state's integers: the source, the level and the mission.
cDisplayObject* MakeLevelStats(const char* pageID, const int32_t* ints, int32_t count) {
  // The source, ints[0], is not used. A list too short for a value gives 0: with {1, 5, 3} and a
  // count of 2 the level is 5 and the mission 0.
  const int32_t level = ints != nullptr && count > 1 ? ints[1] : 0;
  const int32_t mission = ints != nullptr && count > 2 ? ints[2] : 0;
  return new (std::nothrow) cLevelStatsPage(pageID, level, mission, 0, true);
}

}  // namespace

void InstallMapPages() {
  SetFrontEndPageMaker(kFrontEndStateMissionBriefing, &Make<cMissionBriefingPage>);
  SetFrontEndPageMaker(kFrontEndStateToybox, &Make<cToyboxPage>);
  SetFrontEndPageMaker(kFrontEndStateBonusGames, &Make<cBonusGamesPage>);
  SetFrontEndPageMaker(kFrontEndStateStoryMap, &Make<cGlobalAssaultPage>);
  SetFrontEndPageMaker(kFrontEndStateLevelStats, &MakeLevelStats);
}
