// The world-map pages' shared parts.
#include "frontend/multiplayer/MapPageParts.h"

#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace mapparts {

namespace {

// Supplies the pieces that world-map pages are put together from: background and sprite widgets,
// small animations, pad input, story progress and script paths. The functions keep no state of
// their own; the glow, bob and fire counters live in objects the caller holds and steps.
// ShowChosenMarker returns the index it settled on, in the form ShowChosenFire takes to light the
// matching fire. ReadMapInput moves the carousel itself but leaves accept and back to the page.
constexpr const char* kSearchPath = "FrontEnd/GUI";
constexpr const char* kScriptFormat = "LEVELS\\%s\\MissionScripts\\%s%s";

}  // namespace

cRect Pixels(float x, float y, float w, float h) {
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

// The returned pointer is for use only, since the widget now belongs to the parent's children.
// Null means that memory ran out or the parent was missing or refused it; in the latter cases the
// widget is deleted here.
cDOWidget* AddSprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture,
                     const char* frame) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, texture, frame, 1.0f);
  if (widget == nullptr) {
    DebugPrintf("Map page: no memory for '%s'\n", id);
    return nullptr;
  }
  if (parent == nullptr || !parent->AddChild(widget, 0)) {
    delete widget;
    return nullptr;
  }
  widget->SetVisible(true);
  return widget;
}

// Follows the same ownership rule as AddSprite, but passes u and v to the widget in place of an
// atlas frame.
cDOWidget* AddTiled(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture, float u, float v) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, texture, u, v, 1.0f);
  if (widget == nullptr) {
    DebugPrintf("Map page: no memory for '%s'\n", id);
    return nullptr;
  }
  if (parent == nullptr || !parent->AddChild(widget, 0)) {
    delete widget;
    return nullptr;
  }
  widget->SetVisible(true);
  return widget;
}

void AddWorldMap(cDisplayObject* page, float alpha, cDOWidget** glow) {
  // The side tiles overlap the map by 32 pixels each: the left one ends at -174 + 256 = 82 while
  // the map starts at 50, and the right one starts at 530 while the map ends at 562.
  cDOWidget* pieces[3] = {AddSprite(page, Pixels(50.0f, 69.0f, 512.0f, 256.0f), "ID_WORLD_MAP", "gui/map"),
                          AddSprite(page, Pixels(-174.0f, 69.0f, 256.0f, 256.0f), "ID_WORLD_MAP", "gui/map_tile"),
                          AddSprite(page, Pixels(530.0f, 69.0f, 256.0f, 256.0f), "ID_WORLD_MAP", "gui/map_tile")};
  for (cDOWidget* piece : pieces) {
    if (piece != nullptr) piece->mAlpha = alpha;
  }
  *glow = AddSprite(page, Pixels(50.0f, 69.0f, 512.0f, 256.0f), "ID_OVERLAY_GLOW", "gui/map_overlay");
  // The glow starts fully transparent, and the caller raises its alpha through the pointer handed
  // back. That pointer can be null.
  if (*glow != nullptr) (*glow)->mAlpha = 0.0f;
  // This rectangle is already in screen units, so it does not go through Pixels.
  AddSprite(page, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_BMP", "gui/shadow_mask_centre");
}

// Adding and removing use the same constant, so a call with false takes back exactly the path that
// a call with true put in.
void BuildSearchPath(bool add) {
  cTextureManager* textures = GetTextureManager();
  if (textures == nullptr) return;
  if (add) {
    textures->GetSearchPaths().AddPath(kSearchPath);
  } else {
    textures->GetSearchPaths().RemovePath(kSearchPath);
  }
}

// Cycles through rising (0), falling (1) and waiting (any other state). The value is clamped at
// both ends, so a long dt never pushes it out of 0..kGlowTop.
float GlowPulse::Step(float dt) {
  switch (mState) {
    case 0:
      mValue += dt;
      if (mValue >= kGlowTop) {
        mValue = kGlowTop;
        mState = 1;
      }
      break;
    case 1:
      mValue -= dt;
      if (mValue <= 0.0f) {
        mValue = 0.0f;
        // A new random wait is drawn each time the glow reaches 0, which keeps the pulses from
        // coming at a fixed beat.
        mPause = GetGuiRandom().GetFloat(kGlowPauseMax);
        mState = 2;
      }
      break;
    default:
      mPause -= dt;
      if (mPause <= 0.0f) {
        mPause = 0.0f;
        mState = 0;
      }
      break;
  }
  return mValue;
}

// Counts calls, not time, so the speed follows how often it is called. The result runs between 0
// and 0.1; halfway up the counter it is 0.05.
float Bob::Step() {
  if (mDown == 0) {
    if (++mCounter >= kBobTop) mDown = 1;
  } else {
    if (--mCounter <= 0) mDown = 0;
  }
  return float(mCounter) * (1.0f / float(kBobTop)) * 0.1f;
}

// Shrinks the marker about its centre. With x 10, width 100 and s 0.1 it gets x 20 and width 80,
// and the centre stays at 60. Working from the kept rectangle instead of the current one stops the
// changes from adding up.
void PlaceBobbed(cDisplayObject* marker, const cRect& kept, float s) {
  if (marker == nullptr) return;
  marker->SetPosition(kept.x + kept.w * s, kept.y + kept.h * s);
  marker->SetSize(kept.w - 2.0f * kept.w * s, kept.h - 2.0f * kept.h * s);
}

void FireAnimation::Step(float dt, cDOWidget* fire) {
  mTimer -= dt;
  if (mTimer > 0.0f) return;
  mFrame = (mFrame + 1) % kFireFrames;
  // The timer restarts in full, so one call advances at most one frame however long dt was.
  mTimer = kFireFrameTime;
  char name[16];
  // Frames count from 0 here but from 1 in the atlas, so mFrame 0 selects "fire1".
  std::snprintf(name, sizeof name, "fire%d", int(mFrame + 1));
  if (fire != nullptr && fire->mpSprite != nullptr) fire->mpSprite->SetAtlasFrame(name);
}

int32_t ShowChosenMarker(const cArrowSelector* carousel, int32_t count, cDisplayObject* const* markers,
                         const cRect* rects, Bob& bob) {
  int32_t chosen = carousel != nullptr ? carousel->mCurrentIndex : 0;
  // An index out of range falls back to 0, so count must be at least 1 and both arrays need a
  // first entry.
  if (chosen < 0 || chosen >= count) chosen = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (markers[i] != nullptr) markers[i]->SetVisible(false);
  }
  if (markers[chosen] != nullptr) markers[chosen]->SetVisible(true);
  PlaceBobbed(markers[chosen], rects[chosen], bob.Step());
  return chosen;
}

void ShowChosenFire(cDOWidget* const* fires, int32_t count, int32_t chosen, bool open, FireAnimation& fire, float dt) {
  for (int32_t i = 0; i < count; ++i) {
    if (fires[i] != nullptr) fires[i]->SetVisible(false);
  }
  // The fires are hidden before this test, so a closed entry shows none and its animation stands
  // still.
  if (!open || chosen < 0 || chosen >= count) return;
  if (fires[chosen] != nullptr) fires[chosen]->SetVisible(true);
  fire.Step(dt, fires[chosen]);
}

// Separates input that is refused from input the page should pass on. Left and right are reported
// as taken even without a carousel, and the sound still plays.
MapInput ReadMapInput(bool ready, cArrowSelector* carousel, const InputEvent& event) {
  if (!ready) return MapInput::kRefused;
  if (!ControllerPortManager::Get().IsPortActive(event.mPlayer)) return MapInput::kRefused;
  if (event.mPressed == 0) return MapInput::kPassOn;
  switch (event.mAction) {
    case kActionSelect: return MapInput::kAccept;
    case kActionCancel: return MapInput::kBack;
    case kActionLeft:
      PlayMenuNavigate();
      if (carousel != nullptr) carousel->StepBack(0);
      return MapInput::kTaken;
    case kActionRight:
      PlayMenuNavigate();
      if (carousel != nullptr) carousel->StepForward(0);
      return MapInput::kTaken;
    default: return MapInput::kPassOn;
  }
}

Progress FindBestProgress() {
  Progress best;
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr) return best;
  bool found = false;
  for (int32_t i = 0; i < GameDataManager::kProfileCount; ++i) {
    const ProfileRecord* profile = profiles->GetProfile(i);
    if (profile == nullptr) continue;
    // Saved words: a level past the signed range is no level at all.
    const int32_t level = int32_t(profile->mStoryLevel);
    if (level < 0) continue;
    // Only a higher level replaces the best, so on a tie the earlier slot keeps its mission:
    // levels 2, 4, 4 give the mission of the second slot. The found flag lets the first valid
    // level in whatever best started with.
    if (!found || level > best.mLevel) {
      best.mLevel = level;
      best.mMission = int32_t(profile->mStoryMission) < 0 ? 0 : int32_t(profile->mStoryMission);
      found = true;
    }
  }
  return best;
}

bool FormatLevelScript(char* out, size_t bytes, int32_t level, const char* suffix) {
  if (out == nullptr || bytes == 0) return false;
  // Emptied first, so a caller that ignores the result finds an empty string after a later
  // failure.
  out[0] = '\0';
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  if (info == nullptr) {
    DebugPrintf("Map page: no level %d in the progression data; no mission script\n", int(level));
    return false;
  }
  // The name field is bounded by its record, whatever the file held.
  char name[MissionInfo::kNameBytes + 1] = "";
  std::snprintf(name, sizeof name, "%.*s", int(MissionInfo::kNameBytes), info->mName);
  // The level name goes in twice, as folder and as start of the file name: name "A" with suffix
  // "_b" gives LEVELS\A\MissionScripts\A_b.
  const int written = std::snprintf(out, bytes, kScriptFormat, name, name, suffix);
  // snprintf returns the full length without the terminator, so a result equal to the buffer size
  // is already cut short: 40 characters need 41 bytes. A cut path is emptied instead of being
  // handed out.
  if (written < 0 || size_t(written) >= bytes) {
    DebugPrintf("Map page: the mission script of level '%s' does not fit %d bytes\n", name, int(bytes));
    out[0] = '\0';
    return false;
  }
  return true;
}

uint32_t StringRef(const char* name) {
  const int32_t id = MenuStringId(name);
  // Keeps the low 16 bits of the id, so 0x12345 becomes 0x2345; a negative id becomes 0xFFFF.
  return id >= 0 ? uint32_t(id) & 0xFFFFu : 0xFFFFu;
}

}  // namespace mapparts
