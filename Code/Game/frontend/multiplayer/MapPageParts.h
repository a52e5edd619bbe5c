// The parts the world-map pages share (country select and the multiplayer
// pages): sprites from pixel rectangles, the glow pulse over the map, the
// frame-counted bob of the chosen marker, the smouldering fire, the most
// advanced profile's progress, and the level script paths.
//
// Rules: local to the multiplayer wing. Every helper takes null children
// (memory ran out) without harm. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cRect.h"

class cArrowSelector;
class cDisplayObject;
class cDOWidget;
struct InputEvent;

namespace mapparts {

constexpr float kFireFrameTime = 0.075f;  // seconds
constexpr int32_t kFireFrames = 8;
constexpr int32_t kBobTop = 30;
constexpr float kGlowTop = 0.5f;
constexpr float kGlowPauseMax = 2.0f;  // seconds

// The 640 x 480 pixel rectangle (y from the top) in display space.
cRect Pixels(float x, float y, float w, float h);
// A sprite widget on a display-space rectangle, added to parent and shown;
// null when it could not be made or added.
cDOWidget* AddSprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture,
                     const char* frame = nullptr);
// The texture repeated across and down.
cDOWidget* AddTiled(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture, float u, float v);
// The world map: map, left tile, right tile, then the glow (returned in
// *glow), then the shadow over the whole screen. alpha: the map's.
void AddWorldMap(cDisplayObject* page, float alpha, cDOWidget** glow);

// The search path "FrontEnd/GUI" for the time of a build.
void BuildSearchPath(bool add);

// 0 rising, 1 falling, 2 pausing for a random time below 2 s.
struct GlowPulse {
  int32_t mState = 2;
  float mValue = 0.0f;
  float mPause = 0.0f;
  // One frame; the value (0 to 0.5).
  float Step(float dt);
};

// Counts frames up to 30 and back down; the shrink factor s = n / 30 * 0.1.
struct Bob {
  int32_t mCounter = 0;
  int32_t mDown = 0;
  float Step();
};
// The marker placed on its kept rectangle shrunk about its centre by s.
void PlaceBobbed(cDisplayObject* marker, const cRect& kept, float s);

// The fire's frames "fire1" to "fire8", one every 0.075 s.
struct FireAnimation {
  float mTimer = kFireFrameTime;
  int32_t mFrame = 0;
  void Step(float dt, cDOWidget* fire);
};

// The frame the two map pages share: the chosen item is the carousel's (0
// when it is out of range); its marker is shown and bobbed, the others
// hidden. Returns the chosen item.
int32_t ShowChosenMarker(const cArrowSelector* carousel, int32_t count, cDisplayObject* const* markers,
                         const cRect* rects, Bob& bob);
// Every fire hidden, then the chosen item's shown and animated when it is open.
void ShowChosenFire(cDOWidget* const* fires, int32_t count, int32_t chosen, bool open, FireAnimation& fire, float dt);

// What a press means on a map page. Left and right turn the carousel here
// (with the navigate cue); a pad that is not an acting port is refused.
enum class MapInput { kRefused, kAccept, kBack, kTaken, kPassOn };
MapInput ReadMapInput(bool ready, cArrowSelector* carousel, const InputEvent& event);

// The most advanced story progress over the five profiles: the largest
// level (the first profile holding it wins) and that profile's mission.
struct Progress {
  int32_t mLevel = 0;
  int32_t mMission = 0;
};
Progress FindBestProgress();

// "LEVELS\<name>\MissionScripts\<name><suffix>" for the level of the
// progression data into out; false (out empty) when the level is not in the
// table or the path does not fit.
bool FormatLevelScript(char* out, size_t bytes, int32_t level, const char* suffix);

// A string name as a string reference (table 0); 0xFFFF when the table
// lacks it.
uint32_t StringRef(const char* name);

}  // namespace mapparts
