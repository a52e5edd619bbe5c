// The map wing's shared helpers: texts by string name, the mission
// descriptions, the pages' messages with their integers, and sprites.
//
// Rules: local to the map wing. Every helper takes null children (memory
// ran out) without harm. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cRect.h"

class cDisplayObject;
class cDOLabel;
class cDOWidget;

namespace maptext {

// The text of "MISSDESC_" + the upper-cased name of that mission into out,
// else the map's description of it ("MISSNAME_<mission>_DESC"); empty when
// the level, the mission or both texts are missing.
void FormatMissionDescription(int32_t level, int32_t mission, char* out, size_t bytes);
// The level's name from the text table (LEVEL_<name>), else its progression name.
void FormatLevelName(int32_t level, char* out, size_t bytes);
// "LEVELS\<level>\MissionScripts\<mission>.lua" into out; false (out empty)
// when the level or mission is not in the progression data.
bool FormatMissionScript(int32_t level, int32_t mission, char* out, size_t bytes);
// The text of a string name, "" when the table lacks it.
const char* Text(const char* name);
// A message to the page's state: the page's id as sender and target.
void Send(cDisplayObject* page, uint32_t code, uint32_t int1 = 0, uint32_t int2 = 0);
// A sprite on a display-space rect, added and shown; null when not made.
cDOWidget* AddSprite(cDisplayObject* parent, const cRect& rect, const char* id, const char* texture,
                     const char* frame = nullptr);
// The 640 x 480 pixel rect (y from the top) in display space.
cRect Pixels(float x, float y, float w, float h);
// A label added and shown with one colour in both slots.
cDOLabel* AddLabel(cDisplayObject* parent, const cRect& rect, const char* id, float scale, uint32_t layout, float r,
                   float g, float b, float a);
// The level count of the progression data and a level's missions (0 for
// a level outside it).
int32_t LevelCount();
int32_t MissionCount(int32_t level);

}  // namespace maptext
