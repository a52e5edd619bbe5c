// --debug-draw=LIST: the game's debug views switched on from the command
// line, a development aid like --inspector. LIST names, comma-separated:
//   collision  the collision view under the player's vehicle (the switch the
//              script function RenderCollisionInfo sets)
//   boxes      the level's camera boxes, filled and outlined
//   textures   the texture manager's debug view, stepping through the list
//   stats      the renderer's frame statistics and the swap monitor
//
// Rules: nothing is drawn or logged unless named; each view tells once when
// it first draws, the texture view each texture it shows. The screen-space
// views (textures, stats) draw in play only, over the frame's end. What the views
// log comes from game state and the simulated device only, so a run stays
// the same in every build. Main thread.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kDebugDrawCollision = 1u << 0;
constexpr uint32_t kDebugDrawBoxes = 1u << 1;
constexpr uint32_t kDebugDrawTextures = 1u << 2;
constexpr uint32_t kDebugDrawStats = 1u << 3;

struct DebugDrawViewName {
  const char* mpName;
  uint32_t mView;
};
inline constexpr DebugDrawViewName kDebugDrawViewNames[] = {{"collision", kDebugDrawCollision},
                                                            {"boxes", kDebugDrawBoxes},
                                                            {"textures", kDebugDrawTextures},
                                                            {"stats", kDebugDrawStats}};

// The views of a comma-separated list; false when a name is none of them.
// Inline: the option reader uses it alone, without the views' code.
inline bool ParseDebugDrawList(const char* list, uint32_t* views) {
  uint32_t found = 0;
  const char* word = list;
  while (word != nullptr && *word != '\0') {
    const size_t length = std::strcspn(word, ",");
    uint32_t view = 0;
    for (const DebugDrawViewName& name : kDebugDrawViewNames) {
      if (std::strlen(name.mpName) == length && std::strncmp(word, name.mpName, length) == 0) view = name.mView;
    }
    if (view == 0) return false;
    found |= view;
    word += length;
    if (*word == ',') ++word;
  }
  if (found == 0) return false;
  *views = found;
  return true;
}

void SetHostDebugDraw(uint32_t views);
// Once the renderer is up: switches the asked views on.
void StartHostDebugDraw();
// Before shutdown: the swap monitor's total, and the monitor off.
void StopHostDebugDraw();
