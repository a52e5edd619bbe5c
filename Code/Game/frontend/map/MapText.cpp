// The map wing's shared helpers.
#include "frontend/map/MapText.h"

#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cGenString.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace maptext {

namespace {

// The mission index is checked against the array's capacity as well as the stored count, so a
// count larger than the array cannot lead past mMissions.
const MissionInfo* FindMission(int32_t level, int32_t mission) {
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  if (info == nullptr || mission < 0 || mission >= info->mMissionCount || mission >= LevelInfo::kMissionCapacity) {
    return nullptr;
  }
  return &info->mMissions[mission];
}

}  // namespace

void FormatMissionDescription(int32_t level, int32_t mission, char* out, size_t bytes) {
  if (out == nullptr || bytes == 0) return;
  // Emptied first, so that each early return below leaves a valid empty string.
  out[0] = '\0';
  const MissionInfo* info = FindMission(level, mission);
  if (info == nullptr) return;
  // The 16 extra bytes hold the longer of the two patterns: "MISSNAME_" and "_DESC" are 14
  // characters, plus the terminator.
  char name[MissionInfo::kNameBytes + 16];
  // The precision limits the read to the name field, which therefore need not end in a zero.
  std::snprintf(name, sizeof name, "MISSDESC_%.*s", int(MissionInfo::kNameBytes), info->mName);
  strupper(name);
  if (MenuStringId(name) < 0) {
    // The text table has no briefing text of the mission: the map's own
    // description of it, else none (never the missing-text marker).
    std::snprintf(name, sizeof name, "MISSNAME_%.*s_DESC", int(MissionInfo::kNameBytes), info->mName);
    strupper(name);
    if (MenuStringId(name) < 0) return;
  }
  // Copied through "%s" so that a percent sign in the text is not taken as a format; a text too
  // long for out is cut.
  std::snprintf(out, bytes, "%s", Text(name));
}

void FormatLevelName(int32_t level, char* out, size_t bytes) {
  if (out == nullptr || bytes == 0) return;
  out[0] = '\0';
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  if (info == nullptr) return;
  // "LEVEL_" and the terminator need 7 of the 8 extra bytes.
  char name[MissionInfo::kNameBytes + 8];
  std::snprintf(name, sizeof name, "LEVEL_%.*s", int(MissionInfo::kNameBytes), info->mName);
  strupper(name);
  // A level the text table does not name shows its progression name.
  if (MenuStringId(name) < 0) {
    std::snprintf(out, bytes, "%.*s", int(MissionInfo::kNameBytes), info->mName);
    return;
  }
  std::snprintf(out, bytes, "%s", Text(name));
}

// Builds the path from the progression names with their case unchanged, unlike the text lookups
// above. A false result comes with an empty out whenever there is a buffer to empty.
bool FormatMissionScript(int32_t level, int32_t mission, char* out, size_t bytes) {
  if (out == nullptr || bytes == 0) return false;
  out[0] = '\0';
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  const MissionInfo* missionInfo = FindMission(level, mission);
  if (info == nullptr || missionInfo == nullptr) {
    DebugPrintf("Map pages: no mission %d of level %d in the progression data; no mission script\n", int(mission),
                int(level));
    return false;
  }
  const int written = std::snprintf(out, bytes, "LEVELS\\%.*s\\MissionScripts\\%.*s.lua", int(MissionInfo::kNameBytes),
                                    info->mName, int(MissionInfo::kNameBytes), missionInfo->mName);
  // snprintf returns the length the whole path needs, so a result equal to bytes is already cut:
  // 40 characters need 41 bytes. A cut path would name another file, so it is emptied rather than
  // returned.
  if (written < 0 || size_t(written) >= bytes) {
    DebugPrintf("Map pages: the mission script of level %d mission %d does not fit %d bytes\n", int(level),
                int(mission), int(bytes));
    out[0] = '\0';
    return false;
  }
  return true;
}

const char* Text(const char* name) {
  const char* text = MenuString(name);
  // Never null, so callers can hand the result straight to a "%s".
  return text != nullptr ? text : "";
}

void Send(cDisplayObject* page, uint32_t code, uint32_t int1, uint32_t int2) {
  // A local copy keeps the id's text alive until SendMessage has returned.
  const cGenString sender(page->GetID());
  page->SendMessage(cDisplayMessage(sender.Text(), code, 0, int1, int2, 0.0f, sender.Text()), 0);
}

cDOWidget* AddSprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture,
                     const char* frame) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, texture, frame, 1.0f);
  if (widget == nullptr) {
    DebugPrintf("Map pages: no memory for '%s'\n", id);
    return nullptr;
  }
  if (parent == nullptr || !parent->AddChild(widget, 0)) {
    // A child that was not taken still belongs to this function, so it is deleted here; once added
    // it is the parent's, and the caller gets a plain pointer.
    delete widget;
    return nullptr;
  }
  widget->SetVisible(true);
  return widget;
}

cRect Pixels(float x, float y, float w, float h) {
  cRect rect{x, y, w, h};
  // Converts in place, hence the local rect.
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

cDOLabel* AddLabel(cDisplayObject* parent, const cRect& rect, const char* id, float scale, uint32_t layout, float r,
                   float g, float b, float a) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, scale, 0);
  if (label == nullptr) {
    DebugPrintf("Map pages: no memory for '%s'\n", id);
    return nullptr;
  }
  // A label without a text strategy is still added, just without the colour, layout and size set
  // here.
  if (cDSText* text = label->mpTextStrategy) {
    // The same colour at top and bottom gives plain text without a gradient.
    text->mTopColour = text->mBottomColour = cARGB{r, g, b, a};
    text->mLayout = layout;
    text->SetTextSize(scale);
  }
  if (parent == nullptr || !parent->AddChild(label, 0)) {
    delete label;
    return nullptr;
  }
  label->SetVisible(true);
  return label;
}

int32_t LevelCount() {
  const GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetLevelCount() : 0;
}

int32_t MissionCount(int32_t level) {
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  // This is the stored count, not limited to the array's capacity as in FindMission; for an index
  // beyond the capacity the format helpers give an empty text.
  return info != nullptr ? info->mMissionCount : 0;
}

}  // namespace maptext
