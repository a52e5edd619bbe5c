// The game modes of the multiplayer and bonus games on the world's GameMode
// interface, the factory that makes them for the game-mode map entity, the
// players' ranking and the screen-rectangle conversion of the HUD and the
// front end.
//
// Rules:
// - The factory answers the mode ids built so far (7 and 8); the other ids
//   of the mode table give null, said once each, and the entity then runs
//   no mode.
// - A mode's time limit comes from the game setup's minutes when it starts.
// - Main thread only.
#pragma once

#include <cstdint>

#include "world/mapentity/MapEntities.h"

class Player;

// Seconds a timed mode runs: the setup's minutes x 60 + 1.
float GetGameModeTimeLimit();

// Every player of the list gets mPosition = 1 + the number of the others
// whose score is strictly greater (equal scores share a place). Null
// entries are skipped. missionScore: rank by mMissionScore, else mScore.
void RankPlayers(Player* const* players, int32_t count, bool missionScore);

// A rectangle in pixels of the 640 x 480 screen, y from the top, into
// display space (-1 to 1, y up): left, bottom, width, height.
struct DisplayRect {
  float mLeft;
  float mBottom;
  float mWidth;
  float mHeight;
};
DisplayRect ScreenRectToViewport(float x, float y, float w, float h);

// The crash grab (mode 8): the players' scores over the time limit, crash
// scoring off.
class TimedMode : public GameMode {
 public:
  static constexpr int32_t kModeId = 8;
  void Begin() override { Start(); }
  void Start() override;
  // dt: seconds.
  int32_t Update(float dt) override;
  float GetTimeLeft() const { return mTimeLeft; }

 protected:
  // The session's players, ranked by the mode's score.
  virtual void RankSession();
  float mTimeLeft = 0.0f;
};

// The stunt contest (mode 7): the players' mission scores over the time
// limit, without the crash grab's HUD and feature changes.
class SimpleTimedMode : public TimedMode {
 public:
  static constexpr int32_t kModeId = 7;
  SimpleTimedMode() { mTimeLeft = 180.0f; }
  void Start() override;

 protected:
  void RankSession() override;
};

// The factory behind the map-entity services: a new mode for the mode id,
// or null where none is built.
GameMode* CreateGameModeById(int32_t modeId);
