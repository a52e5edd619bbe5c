// Mission markers, vehicle change points and arrows.
#include "world/mapentity/MarkerEntities.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/WorldHooks.h"

namespace {

// Draws spinning markers and arrows in the level and turns the accept button, pressed at a marker,
// into a message pair or a vehicle change dialog. Initialise places a marker, loads its models and
// shows it; Update then runs the zone test, whose enter and leave calls put the prompt up and take
// it down, turns the models and asks Accepted. Being shown and being updated go together, so a
// hidden marker neither tests nor spins. Drawing goes through the mpShownModels pointers, which
// lets the vehicle change point swap its icon without loading. The arrow has no zone and only
// animates its pose and colour.
constexpr const char* kModelFolder = "Pickups";
constexpr uint32_t kLoadFlags = 4;
constexpr float kTwoPi = 6.28318530718f;
constexpr const char* kPromptIcon = "button rleft";

// Heights above the position and spin rates (radians per second) of the
// three models.
constexpr float kHeights[] = {2.75f, 2.75f, 4.0f};
// Same index as kHeights. The first model turns the opposite way, one turn in about 31 seconds;
// the second needs about 2.1 seconds.
constexpr float kSpinRates[] = {-0.2f, 3.0f, 1.0f};

// The row is the vehicle kind less one, so the order must follow the kinds. Row 0 also supplies
// the icon and text for the way back.
constexpr VehicleChangeRow kVehicleRows[] = {
    {"dirtbike_icon.rom", "VEHICLE_CHANGE_DIRT_BIKE", 1893},
    {"minicar_icon.rom", "VEHICLE_CHANGE_MINI_CAR", 1898},
    {"icecreamvan_icon.rom", "VEHICLE_CHANGE_ICE_CREAM_VAN", 1896},
    {"beachbuggy_icon.rom", "VEHICLE_CHANGE_BEACH_BUGGY", 1890},
    {"gokart_icon.rom", "VEHICLE_CHANGE_GO_KART", 1894},
    {"golfkart_icon.rom", "VEHICLE_CHANGE_GOLF_CART", 1895},
    {"minimoto_icon.rom", "VEHICLE_CHANGE_MINI_MOTO", 1899},
    {"trike_icon.rom", "VEHICLE_CHANGE_TRIKE", 1902},
    {"bubbatruck_icon.rom", "VEHICLE_CHANGE_VOVIV_TRUCK", 1891},
    {"mower_icon.rom", "VEHICLE_CHANGE_LAWN_MOWER", 1897},
    {"atv_icon.rom", "VEHICLE_CHANGE_ATV", 1889},
};
// Limits the complaint about a bad kind to one for the whole program, not one per marker.
bool gBadKindSaid = false;

// One colour cycle: for mPulse seconds the colour swings from mA to mB and back, then it rests on
// mA for mPause seconds.
struct ArrowStyle {
  cARGB mA;
  cARGB mB;
  float mPulse;
  float mPause;
};
// Rows 0 and 2 have equal colours and look steady. Row 0 has no pulse, so its pause must stay
// above zero, or the cycle length used in fmod would be zero.
constexpr ArrowStyle kArrowStyles[] = {
    {{0.9f, 0.0f, 0.0f, 1.0f}, {0.9f, 0.0f, 0.0f, 1.0f}, 0.0f, 100.0f},
    {{1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 0.5f, 0.5f},
    {{0.0f, 0.18f, 0.98f, 1.0f}, {0.0f, 0.18f, 0.98f, 1.0f}, 0.5f, 1.0f},
};
// Radians per second: one bob takes about 1.05 seconds, and one spin at the rate below about 1.26.
constexpr float kBobRate = 6.0f;
constexpr float kArrowSpinRate = 5.0f;
constexpr float kFadeStart = 0.001f;
// The growth closes a tenth of the remaining gap per update and so only approaches 1; from this
// value on the arrow is drawn at full size.
constexpr float kFadeFull = 0.99f;

float Wrap(float angle) {
  // An infinite or NaN angle restarts at 0, since it would otherwise stay in the stored spin for
  // good.
  if (!std::isfinite(angle)) return 0.0f;
  angle = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of the angle, so a backward spin needs the extra turn: -0.2 becomes about
  // 6.08.
  return angle < 0.0f ? angle + kTwoPi : angle;
}

}  // namespace

// ---- Models ----

MapEntityModel::~MapEntityModel() { Free(); }

// Can be called again, as it frees the earlier model first. That also takes the model off the draw
// list, so the caller must show it anew. After a failure the other methods find no instance and
// draw nothing.
bool MapEntityModel::Load(const char* name) {
  Free();
  char file[96];
  std::snprintf(file, sizeof file, "%s\\%s", kModelFolder, name);
  SearchPathList* texturePaths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  // The folder is searched for textures during this one load; it is removed below whether or not
  // the load succeeded.
  if (texturePaths != nullptr) texturePaths->AddPath(kModelFolder);
  ModelManager* models = GetModelManager();
  mpModel = models != nullptr ? models->LoadModel(file, kLoadFlags, 0xFFFFFFFFu, nullptr, 0, 1, 8) : nullptr;
  if (texturePaths != nullptr) texturePaths->RemovePath(kModelFolder);
  if (mpModel == nullptr) {
    DebugPrintf("Map entities: cannot load '%s'; nothing is drawn for it\n", file);
    return false;
  }
  mpInstance = new (std::nothrow) ModelInstance();
  // The model stays held here and is released by the next Free.
  if (mpInstance == nullptr) return false;
  mpInstance->SetModel(mpModel);
  mpInstance->mScale = mpModel->GetCoordinateScale();
  mpInstance->mMatrix = kMatrix33Identity;
  return true;
}

void MapEntityModel::Free() {
  // Comes first because taking the instance off the draw list needs the pointer that is deleted
  // below. The model is released last, after the instance that refers to it.
  Show(false);
  if (mpInstance != nullptr) {
    mpInstance->Release();
    delete mpInstance;
    mpInstance = nullptr;
  }
  if (mpModel != nullptr && GetModelManager() != nullptr) GetModelManager()->ReleaseModel(mpModel);
  mpModel = nullptr;
}

void MapEntityModel::SetColour(const cARGB& colour) {
  if (mpInstance != nullptr) mpInstance->mTint1 = colour;
}

void MapEntityModel::SetPose(const cVector3& position, const cMatrix33& orientation) {
  if (mpInstance == nullptr) return;
  mpInstance->mPosition = position;
  mpInstance->mMatrix = orientation;
}

void MapEntityModel::Show(bool shown) {
  // Keeps Add and Remove paired: a repeated call cannot enter the instance twice or remove it
  // twice.
  if (shown == mbShown) return;
  mbShown = shown;
  if (mpInstance == nullptr) return;
  if (shown) {
    GetDrawListHooks().Add(mpInstance);
  } else {
    GetDrawListHooks().Remove(mpInstance);
  }
}

// Kinds 1 to 11 map to rows 0 to 10; others give null, which the callers must check.
const VehicleChangeRow* FindVehicleChangeRow(uint32_t kind) {
  if (kind >= 1 && kind <= 11) return &kVehicleRows[kind - 1];
  if (!gBadKindSaid) {
    gBadKindSaid = true;
    DebugPrintf("Map entities: vehicle kind %u has no icon or text\n", kind);
  }
  return nullptr;
}

// ---- Prompt markers ----

void cPromptMarkerBase::Reset() {
  cMapEntityZone::Reset();
  mbShown = 0;
  mbNear = 0;
  for (float& spin : mSpin) spin = 0.0f;
}

void cPromptMarkerBase::Place(const cVector3& position, const cVector3& angles) {
  // Without ground below (no skin there) the marker stays where the file
  // puts it rather than 25 units up.
  mPosition = position;
  // The ground search works on a copy, so mPosition keeps the file's value when it fails.
  cVector3 dropped = position;
  if (PlaceOnGround(dropped, 0.0f)) mPosition = dropped;
  MakeMapEntityOrientation(mOrientation, angles.x, angles.y, angles.z);
  // Set after the drop, so the cube is centred where the marker ends up. Filter mode 0 leaves AI
  // vehicles out.
  SetShapeCube(0, mPosition, kCubeHalf);
}

void cPromptMarkerBase::PlaceModels() {
  for (int32_t i = 0; i < kModels; ++i) {
    const cVector3 at = mPosition + cVector3(0.0f, kHeights[i], 0.0f);
    // Starts from the unspun orientation each time, so the spin angle is applied once and does not
    // add up in mOrientation.
    cMatrix33 orientation = mOrientation;
    orientation *= cMatrix33::RotationY(mSpin[i]);
    mpShownModels[i]->SetPose(at, orientation);
  }
}

void cPromptMarkerBase::Spin(float dt) {
  for (int32_t i = 0; i < kModels; ++i) mSpin[i] = Wrap(mSpin[i] + kSpinRates[i] * dt);
  PlaceModels();
}

void cPromptMarkerBase::Show() {
  if (mbShown != 0) return;
  mbShown = 1;
  SetUpdating(true);
  // A freshly loaded instance has no pose of its own yet, so the models are placed before they
  // join the draw list.
  PlaceModels();
  for (MapEntityModel* model : mpShownModels) model->Show(true);
}

void cPromptMarkerBase::Hide() {
  if (mbShown == 0) return;
  mbShown = 0;
  SetUpdating(false);
  // With the list empty, a player still standing here when the marker is shown again counts as
  // entering, which brings the prompt back.
  ClearMembers(false);
  // The members go without OnLeave: the prompt goes with them, or a hidden
  // marker would take the accept button from anywhere.
  if (mbNear != 0) GetMapEntityServices().HideIconMessage(mMessageId);
  mbNear = 0;
  for (MapEntityModel* model : mpShownModels) model->Show(false);
}

void cPromptMarkerBase::HandleMessage(uint32_t message) {
  if (message == kMapEntityActivate) Show();
  if (message == kMapEntityDeactivate) Hide();
}

// mbNear is asked first because mMessageId means something only while the prompt is up. The
// message must also be the current one, so a press made while another message is on top is not
// taken. The extra argument carries the caller's own conditions.
bool cPromptMarkerBase::Accepted(bool extra) {
  MapEntityServices& services = GetMapEntityServices();
  return mbNear != 0 && extra && !services.IsVehicleCrashed(0) && !services.IsPlayerBusy(0) &&
         services.IsIconMessageCurrent(mMessageId) && services.IsAcceptPressed(0);
}

void cPromptMarkerBase::OnEnter(PhysicalEntity* entity) {
  MapEntityServices& services = GetMapEntityServices();
  // Only the live vehicle of slot 0 gets a prompt. The mbNear test keeps a second message from
  // overwriting the id needed to hide the first.
  if (FindPlayerIndex(entity) != 0 || mbNear != 0 || services.IsVehicleCrashed(0)) return;
  mMessageId = services.ShowIconMessage(PromptText(), kPromptIcon);
  mbNear = 1;
}

void cPromptMarkerBase::OnLeave(PhysicalEntity* entity) {
  if (FindPlayerIndex(entity) != 0 || mbNear == 0) return;
  GetMapEntityServices().HideIconMessage(mMessageId);
  mbNear = 0;
}

void cPromptMarkerBase::Deactivate() {
  // Takes the prompt and the models down while the model instances still exist; only then are they
  // freed.
  Hide();
  for (MapEntityModel& model : mModels) model.Free();
  cMapEntityZone::Deactivate();
}

// ---- Mission marker ----

void cMissionMarkerEntity::Initialise() {
  cMapEntityZone::Initialise();
  // Initialised again without a reset: the models about to be loaded
  // replace drawn ones, so they must be shown anew.
  Hide();
  Place(mData.mPosition, mData.mAngles);
  mModels[0].Load("Checkpoint.rom");
  // The tint is stored in the instance, so it has to follow Load; after a failed load it does
  // nothing.
  mModels[0].SetColour({1.0f, 0.54f, 0.1f, 1.0f});
  mModels[1].Load("Checkpoint_Orbit.rom");
  mModels[1].SetColour({1.0f, 1.0f, 1.0f, 1.0f});
  mModels[2].Load("race_pickup.rom");
  Show();
}

// The zone test runs first, so Accepted works with the prompt state of this same update.
void cMissionMarkerEntity::Update(float dt) {
  cMapEntityZone::Update(dt);
  Spin(dt);
  if (Accepted(true)) SendPair(mData.mAccept);
}

// ---- Vehicle change point ----

cVehicleChangeEntity::~cVehicleChangeEntity() { Unsubscribe(); }

void cVehicleChangeEntity::Unsubscribe() {
  // Both Deactivate and the destructor come here; the flag makes the second call do nothing.
  if (!mbSubscribed) return;
  MapEntityServices& services = GetMapEntityServices();
  services.UnsubscribeSessionEvent(MapEntityServices::kEventMissionBegun, this);
  services.UnsubscribeSessionEvent(MapEntityServices::kEventMissionEnd, this);
  services.UnsubscribeSessionEvent(MapEntityServices::kEventVehicleChanged, this);
  mbSubscribed = false;
}

void cVehicleChangeEntity::Initialise() {
  cMapEntityZone::Initialise();
  Hide();
  Place(mData.mPosition, mData.mAngles);
  mModels[0].Load("Checkpoint.rom");
  mModels[0].SetColour({1.0f, 0.0f, 0.0f, 1.0f});
  mModels[1].Load("Checkpoint_Orbit.rom");
  mModels[1].SetColour({1.0f, 1.0f, 1.0f, 1.0f});
  const VehicleChangeRow* offered = FindVehicleChangeRow(mData.mVehicleKind);
  // An unknown kind has no row: no icon is loaded for it, and Update opens no change dialog.
  if (offered != nullptr) mModels[2].Load(offered->mIcon);
  // Loaded in advance, so that a vehicle change only has to switch a pointer.
  mDirtIcon.Load(kVehicleRows[0].mIcon);
  mpShownModels[2] = &mModels[2];
  if (!mbSubscribed) {
    MapEntityServices& services = GetMapEntityServices();
    services.SubscribeSessionEvent(MapEntityServices::kEventMissionBegun, this);
    services.SubscribeSessionEvent(MapEntityServices::kEventMissionEnd, this);
    services.SubscribeSessionEvent(MapEntityServices::kEventVehicleChanged, this);
    mbSubscribed = true;
  }
  Show();
}

void cVehicleChangeEntity::OnMapEntityEvent(int32_t event, intptr_t value) {
  if (event == MapEntityServices::kEventMissionBegun) {
    // Remembers the state from before the mission, so that its end does not bring back a point
    // that was already hidden.
    mbWasShown = mbShown;
    Hide();
  } else if (event == MapEntityServices::kEventMissionEnd) {
    if (mbWasShown != 0) Show();
  } else if (event == MapEntityServices::kEventVehicleChanged) {
    const bool shown = mbShown != 0;
    // The old icon must go through the old pointer; once that is switched, the icon would stay on
    // the draw list.
    if (shown) mpShownModels[2]->Show(false);
    // Driving the offered vehicle, the point offers the way back.
    mpShownModels[2] = static_cast<uint32_t>(value) == mData.mVehicleKind ? &mDirtIcon : &mModels[2];
    // The icon just switched in missed the poses given while it was not selected, so it is placed
    // before it is shown.
    PlaceModels();
    if (shown) mpShownModels[2]->Show(true);
  } else if (event == MapEntityServices::kEventBoxAnswer && value == 0) {
    // Answer 0 is the one that carries the change out. mbReturning was settled when the dialog
    // opened, so the answer fits the question that was asked.
    const uint32_t kind = mbReturning != 0 ? kDirtBike : mData.mVehicleKind;
    GetMapEntityServices().RequestVehicleChange(static_cast<int32_t>(kind), mPosition, mOrientation);
  } else {
    // Passing the rest on matters: the zone drops destroyed objects by such an event and would
    // otherwise keep dangling pointers.
    cMapEntityZone::OnMapEntityEvent(event, value);
  }
}

void cVehicleChangeEntity::OnLeave(PhysicalEntity* entity) {
  // While the vehicle is crashed the prompt stays up, but Accepted turns presses down for that
  // time.
  if (GetMapEntityServices().IsVehicleCrashed(0)) return;
  cPromptMarkerBase::OnLeave(entity);
}

void cVehicleChangeEntity::Update(float dt) {
  cMapEntityZone::Update(dt);
  Spin(dt);
  MapEntityServices& services = GetMapEntityServices();
  if (!Accepted(!services.IsPauseMenuOpen() && !services.IsPromptBlocked())) return;
  const VehicleChangeRow* offered = FindVehicleChangeRow(mData.mVehicleKind);
  // Kept in a member because the answer arrives later, through OnMapEntityEvent. Driving kind 5 at
  // a point that offers kind 5 asks about going back to the dirt bike.
  mbReturning = static_cast<uint32_t>(services.GetCurrentVehicleKind()) == mData.mVehicleKind ? 1 : 0;
  if (mbReturning != 0) {
    services.ShowDialog("VEHICLE_CHANGE_RETURN_DIALOG", kVehicleRows[0].mText, this);
  } else if (offered != nullptr) {
    services.ShowDialog("VEHICLE_CHANGE_CHANGE_DIALOG", offered->mText, this);
  }
}

void cVehicleChangeEntity::Deactivate() {
  // Done first, so that a mission end cannot show the point again once its models are freed.
  Unsubscribe();
  cPromptMarkerBase::Deactivate();
  // This model is not one of mModels, so the base class does not free it. The pointer is reset
  // only after the base has hidden the icon through it.
  mDirtIcon.Free();
  mpShownModels[2] = &mModels[2];
}

// ---- Arrow ----

void cArrowMarkerEntity::Reset() {
  cMapEntity::Reset();
  mBob = mSpin = mFade = mPulse = 0.0f;
}

void cArrowMarkerEntity::Initialise() {
  cMapEntity::Initialise();
  // For the arrow the updating flag also means shown. Clearing it lets the Show below run in full
  // and start the growth again.
  if (IsUpdating()) {
    mModel.Show(false);
    SetUpdating(false);
  }
  mModel.Load("Arrow.rom");
  mPlaced = mData.mPosition;
  if (mData.mPlaceOnGround != 0) PlaceOnGround(mPlaced, 0.0f);
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  Show();
}

void cArrowMarkerEntity::Show() {
  const bool completed = GetMapEntityServices().GetProgressFlag(MapEntityServices::kProgressCompleted, mData.mMission);
  // Worked out even when the arrow is already shown, so another activate message picks up a
  // completed mission without restarting the growth. Data style 1 gives row 1, or row 2 once
  // completed; other values give row 0.
  mStyle = mData.mStyle == 1 ? (completed ? 2 : 1) : 0;
  if (IsUpdating()) return;
  mModel.Show(true);
  SetUpdating(true);
  mPulse = 0.0f;
  mFade = kFadeStart;
}

void cArrowMarkerEntity::Update(float dt) {
  cMapEntity::Update(dt);
  mBob += kBobRate * dt;
  mSpin += kArrowSpinRate * dt;
  // Wrapped as the game does, one turn per update at most.
  if (mBob > kTwoPi) mBob -= kTwoPi;
  if (mSpin > kTwoPi) mSpin -= kTwoPi;
  cVector3 up = mOrientation.row[1];
  // The bob moves along this row, so unit length keeps its height in world units.
  up.Normalise();
  mOrientation.row[1] = up;
  // The sine is mapped to 0 to 0.5, so the arrow floats between mHover and mHover + 0.5 above its
  // place.
  const cVector3 at = mPlaced + up * ((std::sin(mBob) + 1.0f) * 0.5f * 0.5f + mData.mHover);
  cMatrix33 orientation = mOrientation;
  orientation *= cMatrix33::RotationY(mSpin);
  if (mFade < kFadeFull) {
    // Once per update, not by time: the arrow grows in over 44 updates.
    mFade += (1.0f - mFade) * 0.1f;
    // Shrinks the arrow by scaling the local copy; mOrientation keeps its full length for the next
    // update.
    for (cVector3& row : orientation.row) row *= mFade;
  }
  mModel.SetPose(at, orientation);
  const ArrowStyle& style = kArrowStyles[mStyle];
  const float cycle = style.mPulse + style.mPause;
  mPulse = std::fmod(mPulse + dt, cycle);
  // In style 1, 0.25 seconds into the cycle gives cos(pi) and f = 0, which is mB; from 0.5 to 1.0
  // seconds f is 1, which is mA. A pulse of zero takes the first branch and so avoids the
  // division.
  const float f = mPulse >= style.mPulse ? 1.0f : std::cos(mPulse / style.mPulse * kTwoPi) * 0.5f + 0.5f;
  mModel.SetColour({style.mB.r + (style.mA.r - style.mB.r) * f, style.mB.g + (style.mA.g - style.mB.g) * f,
                    style.mB.b + (style.mA.b - style.mB.b) * f, 1.0f});
}

void cArrowMarkerEntity::HandleMessage(uint32_t message) {
  if (message == kMapEntityActivate) Show();
  if (message == kMapEntityDeactivate && IsUpdating()) {
    mModel.Show(false);
    SetUpdating(false);
  }
}

void cArrowMarkerEntity::Deactivate() {
  if (IsUpdating()) {
    mModel.Show(false);
    SetUpdating(false);
  }
  cMapEntity::Deactivate();
  // Showing the arrow again after this needs Initialise, which loads the model.
  mModel.Free();
}
