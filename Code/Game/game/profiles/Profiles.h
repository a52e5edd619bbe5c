// The profiles wing's public header: the profile records, their save files,
// the game data manager, the progression and the profiles popup box.
#pragma once

#include "game/profiles/GameDataManager.h"
#include "game/profiles/GameProgression.h"
#include "game/profiles/ProfileRecord.h"
#include "game/profiles/ProfilesPopupBox.h"
#include "game/profiles/ProfilesSave.h"
