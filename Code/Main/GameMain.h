// The game's main: the whole life of the program, from the command line
// through the start-up in its fixed order, the main loop and the shutdown.
#pragma once

#include <cstdint>

// Returns 1 when the main loop has ended and the shutdown is done, or when
// start-up could not get past the archive (the host's exit code says which;
// see HostExit.h).
int32_t GameMain(int32_t count, const char* const* arguments);

// The host's choice of archive header ("archive.xml" unless --archive= names
// another; a name containing ".bin" is read in the binary form). Names that
// do not fit are refused and the old name kept.
constexpr int kArchiveHeaderNameBytes = 256;
void SetArchiveHeaderName(const char* name);

// Makes the game's systems; does its work on the first call only.
void InitGameSystems();

// Plays a movie full screen with sound paused around it (the front end and
// the script function PlayMovie call it).
void PlayMovie(const char* name);
// The host's --skip-menus: after the start-up script the in-game state is
// requested in place of what the script requested, so the mission it named
// runs at once.
void SetSkipMenus(bool skip);
// With --skip-menus: the game setup takes the demo level and the progress
// switches the story turns on.
void SetHostProgress(bool on);
// --players=N: N local players (1..4) enter the demo mission at once; 0 none.
void SetHostPlayers(int32_t players);

// The host's --mission=, --mission-type= and --laps= (null or 0: not
// given): with --skip-menus they replace the start-up script's mission and
// fill the game setup before the game starts.
void SetHostMission(const char* mission, int32_t missionType, int32_t laps);
// --minutes=N: the game setup's minutes when the host enters a mission (0:
// the setup's own).
void SetHostMinutes(int32_t minutes);
// --credits: with --skip-menus the game starts in the credits level, set up
// as the front end's credits state sets it up.
void SetHostCredits(bool credits);
