// The gauges' shared pieces.
#include "hud/gauges/GaugeParts.h"

#include "audio/GameSoundSystem.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "physics/vehicle/cFourWheelRideModel.h"
#include "physics/vehicle/cSCBModel.h"
#include "render/device/Device.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleFrame.h"

namespace gauges {

// Builds the sprites and labels that gauges are made of, measures text, and reads a viewport's
// player and vehicle. New pieces come back unattached, or null when allocation fails, and the
// header's Adopt hands them to a parent or deletes them if the parent refuses. The readers go from
// viewport to player to vehicle to handling model, and a null at any step ends as null or false.
cRect Px(float x, float y, float w, float h, float screenW, float screenH) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, screenW, screenH);
  return rect;
}

cDOWidget* NewSprite(const cRect& rect, const char* id, const char* texture, const char* frame, bool visible) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, texture, frame, 1.0f);
  if (widget != nullptr) widget->SetVisible(visible);
  return widget;
}

// A label that has no text strategy is still returned, but without font, layout or colour, so a
// non-null result does not prove it was styled.
cDOLabel* NewLabel(const cRect& rect, const char* id, int32_t font, uint32_t layout, const cARGB& colour, float size,
                   uint32_t flags) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, size, flags);
  if (label == nullptr) return nullptr;
  if (cDSText* text = label->mpTextStrategy) {
    text->SetFontRegister(font);
    text->mLayout = layout;
    text->mTopColour = text->mBottomColour = colour;
    text->SetTextSize(size);
  }
  return label;
}

// Ignores a null label, so a failed NewLabel result can be passed straight in.
void SetLabelColour(cDOLabel* label, const cARGB& top, const cARGB& bottom) {
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  label->mpTextStrategy->mTopColour = top;
  label->mpTextStrategy->mBottomColour = bottom;
}

void SetLabelSize(cDOLabel* label, float size) {
  if (label != nullptr && label->mpTextStrategy != nullptr) label->mpTextStrategy->SetTextSize(size);
}

float MeasureWidth(const char* text, float scale) {
  cTextRenderer* renderer = GetTextRenderer();
  if (renderer == nullptr || text == nullptr || text[0] == '\0') return 0.0f;
  const float x = renderer->mXScale;
  const float y = renderer->mYScale;
  // The renderer is shared, so its scales are borrowed for one measurement and put back before the
  // result is looked at, even when measuring fails. Returning in between would leave later text at
  // the wrong scale.
  renderer->mXScale = renderer->mYScale = scale;
  cTextRenderer::Bounds bounds{};
  const bool measured = renderer->MeasureText(text, &bounds);
  renderer->mXScale = x;
  renderer->mYScale = y;
  return measured ? bounds.mWidth : 0.0f;
}

GameSession& Session() { return GetGameSession(); }

Player* ViewportPlayer(int32_t viewport) { return GetHudViewportPlayer(viewport); }

Vehicle* ViewportVehicle(int32_t viewport) {
  const Player* player = ViewportPlayer(viewport);
  return player != nullptr ? player->GetVehicle() : nullptr;
}

// On false, fraction is left unwritten, so callers must test the result before reading it.
bool NitroFraction(const Vehicle* vehicle, float* fraction) {
  if (vehicle == nullptr) return false;
  cPhysicalObject* model = vehicle->GetHandlingModel();
  float f = 0.0f;
  // A null model fails both casts and ends in the false branch. Otherwise the model's type picks
  // which pair of tank fields is read.
  if (const auto* bike = dynamic_cast<const cSCBModel*>(model)) {
    f = VehicleFrame::TankFraction(bike->mNitroSpent, bike->mNitroDuration);
  } else if (const auto* four = dynamic_cast<const cFourWheelRideModel*>(model)) {
    f = VehicleFrame::TankFraction(four->mNitroCounter, four->mNitroDuration);
  } else {
    return false;
  }
  // A tank that is no number reads empty.
  *fraction = f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f;
  return true;
}

// A missing vehicle or model answers false, the same as an intact one.
bool IsVehicleCrashed(const Vehicle* vehicle) {
  const cPhysicalObject* model = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr;
  return model != nullptr && model->mbCrashed != 0;
}

void PlayCue(const char* name) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICueByName(name);
}

}  // namespace gauges
