// The pieces every gauge of this folder builds from: adoption of children,
// pixel rectangles, sprites and labels, the palette, a session listener that
// forwards to its element, and what the gauges read of the viewport's player.
//
// Rules: local to this folder. Readers of the player answer "nothing" for a
// viewport without a player or vehicle (the caller keeps its last picture).
#pragma once

#include <cstdint>
#include <new>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"

class Player;
class Vehicle;
class cDOLabel;
class cDOWidget;
class GameSession;

namespace gauges {

inline constexpr cARGB kGold{0.933f, 0.706f, 0.012f, 1.0f};
inline constexpr cARGB kOrange{1.0f, 0.463f, 0.008f, 1.0f};
inline constexpr cARGB kAmber{1.0f, 0.757f, 0.0118f, 1.0f};
inline constexpr cARGB kCream{0.949f, 0.863f, 0.663f, 1.0f};
inline constexpr cARGB kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr cARGB kGreen{0.141f, 0.741f, 0.0235f, 1.0f};
inline constexpr cARGB kCrimson{0.808f, 0.0196f, 0.0196f, 1.0f};

// The child added to parent, or null (and deleted) when it could not be.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr || parent == nullptr) return child;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  return child;
}

// A pixel rectangle (y from the top) of a w × h screen in display space.
cRect Px(float x, float y, float w, float h, float screenW = 640.0f, float screenH = 480.0f);
// A sprite widget over rect, made visible or hidden; not added.
cDOWidget* NewSprite(const cRect& rect, const char* id, const char* texture, const char* frame, bool visible);
// A one-line label: font register, layout, colour as top and bottom, size.
cDOLabel* NewLabel(const cRect& rect, const char* id, int32_t font, uint32_t layout, const cARGB& colour, float size,
                   uint32_t flags = 0);
void SetLabelColour(cDOLabel* label, const cARGB& top, const cARGB& bottom);
void SetLabelSize(cDOLabel* label, float size);
// The width of text in display units at the scale (0 without a font).
float MeasureWidth(const char* text, float scale);

GameSession& Session();
Player* ViewportPlayer(int32_t viewport);
Vehicle* ViewportVehicle(int32_t viewport);
// Nitro left, 0..1, from the vehicle's handling model; false for a model
// that carries no tank.
bool NitroFraction(const Vehicle* vehicle, float* fraction);
bool IsVehicleCrashed(const Vehicle* vehicle);
void PlayCue(const char* name);

// A session listener that hands the event to its owner's handler.
template <typename T, void (T::*Handler)(int32_t, intptr_t) = &T::OnSessionEvent>
class Listener : public SessionListener {
 public:
  explicit Listener(T* owner) : mpOwner(owner) {}
  void OnSessionEvent(int32_t eventId, intptr_t value) override { (mpOwner->*Handler)(eventId, value); }

 private:
  T* mpOwner;
};

}  // namespace gauges
