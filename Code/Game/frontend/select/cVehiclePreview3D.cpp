// The vehicle preview: loading the parts in the background, placing them at
// their points, the suspension and linkage poses, the turn and the two looks.
#include "frontend/select/cVehiclePreview3D.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "worldfx/points/Points.h"

namespace {

// Assembles a vehicle from separately loaded part models and poses it for display. SetVehicle
// resets the state and queues one background job per part and one for the point file. Update polls
// until they have ended; FinishLoading then makes the model instances, and PlaceParts puts them at
// named points, centres the whole and records the rest poses. Later updates work out linkage, turn
// and suspension from those rest values. The jobs write straight into members of the object, so
// UnloadParts must cancel or collect them before the slots are used again.
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kEnvTextureFlags = 32768;
constexpr uint32_t kAlphaReference = 6;
const cVector3 kZero{0.0f, 0.0f, 0.0f};
const cVector3 kLookAt{0.0f, 0.5f, 0.5f};
const cARGB kNormalAmbient{0.62f, 0.34f, 0.25f, 1.0f};
const cARGB kLockedAmbient{0.05f, 0.05f, 0.05f, 1.0f};
const cARGB kNormalLight{1.0f, 1.0f, 1.0f, 1.0f};
// Multiplied into the sun colour by Render: the zeros remove its light while the 1 keeps its
// alpha.
const cARGB kLockedLight{0.0f, 0.0f, 0.0f, 1.0f};
// The 180-degree turn about the vertical axis of the right-hand wheels.
const cMatrix33 kHalfTurn{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};

// One part slot of a family: centre point, pivot point (or none), model
// file (or none: the slot stays empty).
struct VehiclePartRow {
  // Centre and pivot are names looked up in the vehicle's point file once it is loaded. A null
  // name and a name the file lacks both count as no point.
  const char* mpCentre;
  const char* mpPivot;
  const char* mpModel;
};

// A family's part table, one row per part slot.
using VehiclePartTable = const VehiclePartRow*;

struct FamilyInfo {
  // The folder and the point file path are used as format strings and each holds exactly one %s,
  // for the vehicle name.
  const char* mpFolder;
  const char* mpPointFile;
  const char* mpShared;
  // Must equal the number of rows in mpParts, because the loops index that table up to this count.
  int32_t mSlots;
  // Slots below mBandA stand at their centre point. From mBandA up to, but not including, mBandB
  // they stand at the pivot point if it is found, except on trikes, which use the centre. From
  // mBandB on it is the centre again. The bike's 7 and 12 thus put slots 7 to 11 in the pivot
  // band.
  int32_t mBandA;
  int32_t mBandB;
  VehiclePartTable mpParts;
};

// The row order fixes the slot numbers used by the constants below: the wheels are slots 7 to 10.
// Both wheels of an axle load the left wheel's model, and the right one is turned round when
// posed.
const VehiclePartRow kAtvParts[] = {
    {"chassiscentre", nullptr, "Body.rom"},
    {"ExhaustCentre", "ExhaustPivot", "Exhaust.rom"},
    {"HandlebarsCentre", nullptr, "Handlebars.rom"},
    {"FLSuspCentre", nullptr, "FLWishbone.rom"},
    {"FRSuspCentre", nullptr, "FRWishbone.rom"},
    {"RSuspCentre", nullptr, "RearTrailArm.rom"},
    {"RShockPivot", nullptr, "RearShock.rom"},
    {"flwheelcentre", nullptr, "wheel_front_left.rom"},
    {"frwheelcentre", nullptr, "wheel_front_left.rom"},
    {"rlwheelcentre", nullptr, "wheel_rear_left.rom"},
    {"rrwheelcentre", nullptr, "wheel_rear_left.rom"},
};
// The empty rows hold slot numbers open: without rows 1 to 5 the handlebars would no longer be
// slot 7. The exhaust names a pivot, but slot 6 lies below mBandA, so its centre is used.
const VehiclePartRow kBikeParts[] = {
    {"ChassisCentre", nullptr, "Body.rom"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"ExhaustCentre", "ExhaustSmoke", "Exhaust.rom"},
    {"HandlebarsCentre", "HandlebarsPivot", "Handlebars.rom"},
    {"SwingArmCentre", "SwingArmPivot", "SwingArm.rom"},
    {"SwingSpringCentre", "SwingSpringPivot", "SwingSpring.rom"},
    {"ForksCentre", "ForksPivot", "FrontForks.rom"},
    {nullptr, nullptr, nullptr},
    {"FWheelCentre", nullptr, "FWheel.rom"},
    {"RWheelCentre", nullptr, "RWheel.rom"},
};
const VehiclePartRow kCarParts[] = {
    {"chassiscentre", nullptr, "Body.rom"},
    {"exhaustcentre", nullptr, "Exhaust.rom"},
    {"Handlebarcentre1", nullptr, "SteeringWheel.rom"},
    {"FLWheelcentre", nullptr, "wheel_front_left.rom"},
    {"FRWheelcentre", nullptr, "wheel_front_left.rom"},
    {"RLWheelcentre", nullptr, "wheel_rear_left.rom"},
    {"RRWheelcentre", nullptr, "wheel_rear_left.rom"},
};
const VehiclePartRow kKartParts[] = {
    {"chassiscentre", nullptr, "chassis.rom"},           {"exhaustcentre", "exhaustpivot", "Exhaust.rom"},
    {"handlebarscentre", nullptr, "handlebars.rom"},     {"flsuspcentre", nullptr, "FLWishbone.rom"},
    {"frsuspcentre", nullptr, "FRWishbone.rom"},         {"rlsuspcentre", nullptr, "RLWishbone.rom"},
    {"rrsuspcentre", nullptr, "RRWishbone.rom"},         {"rlshockpivot", nullptr, "LRearShock.rom"},
    {"rrshockpivot", nullptr, "RRearShock.rom"},         {"flwheelcentre", nullptr, "front_kart_wheel1.rom"},
    {"frwheelcentre", nullptr, "front_kart_wheel1.rom"}, {"rlwheelcentre", nullptr, "rear_kart_wheel1.rom"},
    {"rrwheelcentre", nullptr, "rear_kart_wheel1.rom"},
};
const VehiclePartRow kTrikeParts[] = {
    {"chassiscentre", nullptr, "body.rom"},
    {"ExhaustCentre", "ExhaustPivot", "exhaust.rom"},
    {"handlebarscentre", "handlebarend", "handlebars.rom"},
    {"forkscentre", "ForksPivot", "frontforks.rom"},
    {"rlsuspcentre", nullptr, "leftrearwishbone.rom"},
    {"rrsuspcentre", nullptr, "rightrearwishbone.rom"},
    {"rlshockpivot", nullptr, "leftrearshock.rom"},
    {"rrshockpivot", nullptr, "rightrearshock.rom"},
    {"fwheelcentre", nullptr, "fwheel.rom"},
    {"rlwheelcentre", nullptr, "rwheel.rom"},
    {"rrwheelcentre", nullptr, "rwheel.rom"},
};

// Indexed directly by mFamily, so the rows must stay in the order of the family values. The dirt
// bike row differs from the motorbike row only in its shared folder.
const FamilyInfo kFamilies[] = {
    {"vehicles/atvs/%s", "vehicles/atvs/%s/atv.pts", "vehicles/atvs/shared", 11, 2, 7, kAtvParts},
    {"vehicles/bikes/%s", "vehicles/bikes/%s/bike.pts", "vehicles/bikes/shared", 14, 7, 12, kBikeParts},
    {"vehicles/bikes/%s", "vehicles/bikes/%s/bike.pts", "vehicles/bikes/shareddirtbike", 14, 7, 12, kBikeParts},
    {"vehicles/cars/%s", "vehicles/cars/%s/body.pts", "vehicles/Cars/Shared", 7, 2, 3, kCarParts},
    {"vehicles/karts/%s", "vehicles/karts/%s/kart.pts", "vehicles/Karts/Shared", 13, 2, 9, kKartParts},
    {"vehicles/trikes/%s", "vehicles/trikes/%s/body.pts", nullptr, 11, 2, 8, kTrikeParts},
};
constexpr uint32_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

const char* const kCarNames[] = {"Voviv_Truck", "Icecream_Van", "Mini_Car", "Mower", "Golf_Kart"};
const char* const kKartNames[] = {"Beech_Buggy", "QX_Kart_1"};
const char* const kTrikeNames[] = {"QX_Trike_1"};
constexpr uint32_t kMotoNumbered = 15;  // indices 15 and up are the Mini Moto

// Slots of the linked parts.
constexpr int32_t kAtvWishboneFL = 3, kAtvWishboneFR = 4, kAtvTrailArm = 5;
constexpr int32_t kAtvWheels[4] = {7, 8, 9, 10};
constexpr int32_t kBikeHandlebars = 7, kBikeSwingArm = 8, kBikeForks = 10, kBikeFrontWheel = 12, kBikeRearWheel = 13;
constexpr int32_t kCarWheels[4] = {3, 4, 5, 6};
// Runs in step with kKartWheels: index k is the same corner in both, with the left side at even k
// and the right side at odd k.
constexpr int32_t kKartWishbones[4] = {3, 4, 5, 6};
constexpr int32_t kKartWheels[4] = {9, 10, 11, 12};
constexpr int32_t kTrikeHandlebars = 2, kTrikeForks = 3, kTrikeFrontWheel = 8;
constexpr int32_t kTrikeRearWheels[2] = {9, 10};
// Which slots are right-hand wheels turned half a turn, by family.
bool IsRightWheel(uint32_t family, int32_t slot) {
  switch (family) {
    case kFamilyATV: return slot == 8 || slot == 10;
    case kFamilyCar: return slot == 4 || slot == 6;
    case kFamilyKart: return slot == 10 || slot == 12;
    case kFamilyTrike: return slot == 10;
    default: return false;
  }
}
// Link rest rotations: ATV 0 FL, 1 FR, 2 trail arm; kart 0..3 wishbones;
// motorbikes 0 swing arm.
constexpr float kWishboneDegreesPerUnit = 150.0f;
constexpr float kAtvWheelTravel = 0.35f;
constexpr float kKartWheelTravel = 0.18f;

cMatrix33 RotationYNeg(float psi) {
  const float c = std::cos(psi), s = std::sin(psi);
  return cMatrix33{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}};
}

cTexture* LoadEnv(const char* name) {
  cTextureManager* textures = GetTextureManager();
  return textures != nullptr ? textures->LoadTexture(name, kEnvTextureFlags, 1, 0, -1) : nullptr;
}

BackgroundLoader* Loader() { return GetBackgroundLoader(); }

cVector3 Unit(cVector3 v) {
  v.Normalise();
  return v;
}

}  // namespace

// Only the eye comes from the caller. The direction is fixed, from (6, 1.2, 0.5) to kLookAt, so
// moving the eye shifts the view without turning it. Forward comes out near (-0.99, -0.12, 0),
// which makes the right axis +z: a change of the eye's z is a sideways move.
void PreviewCameraLookAt(cDisplayObject3D* view, float x, float y, float z) {
  if (view == nullptr) return;
  const cVector3 from{6.0f, 1.2f, 0.5f};
  const cVector3 up{0.0f, 1.0f, 0.0f};
  const cVector3 forward = Unit(kLookAt - from);
  const cVector3 right = Unit(up.Cross(forward));
  const cVector3 upward = Unit(forward.Cross(right));
  view->mCamera.mRotation = cMatrix33{right, upward, forward};
  view->mCamera.mEye = cVector3{x, y, z};
}

void PreviewCameraDefaults(cDisplayObject3D* view) {
  if (view == nullptr) return;
  view->mCamera.mFocalLength = 1.5f;
  // The start positions in SetVehicle lie about 6.3 to 8.9 units from the origin, where PlaceParts
  // centres the vehicle, so it fits between this near plane and the far plane at 16.
  view->mCamera.mNear = 1.0f;
  view->mCamera.mFar = 16.0f;
  view->mCameraScaleX = 1.0f;
  view->mCameraScaleY = 0.75f;
  view->mCamera.mFogStart = 0.0f;
  view->mCamera.mFogEnd = 0.0f;
}

// Numbered names share one static buffer, so a result holds only until the next such call and must
// be copied to be kept. Numbers start at 1: ATV index 0 gives "QX_ATV_1". Car, kart and trike
// indices past their lists give null, as does an unknown family.
const char* cVehiclePreview3D::VehicleName(uint32_t family, uint32_t index) {
  static char sName[32];
  switch (family) {
    case kFamilyATV: std::snprintf(sName, sizeof sName, "%s%d", "QX_ATV_", int(index + 1)); return sName;
    case kFamilyMotorbike:
      // Indices 0 to 14 give numbers 1 to 15; from 15 on the one unnumbered name is used.
      if (index >= kMotoNumbered) return "Mini_Moto";
      std::snprintf(sName, sizeof sName, "%s%d", "QX_Moto_", int(index + 1));
      return sName;
    case kFamilyDirtBike: std::snprintf(sName, sizeof sName, "%s%d", "QX_Dirt_", int(index + 1)); return sName;
    case kFamilyCar: return index < 5 ? kCarNames[index] : nullptr;
    case kFamilyKart: return index < 2 ? kKartNames[index] : nullptr;
    case kFamilyTrike: return index < 1 ? kTrikeNames[index] : nullptr;
    default: return nullptr;
  }
}

// Multiplies by 31 and adds each byte: "Ab" gives 65 x 31 + 98 = 2113. The final mask clears the
// top bit, so the key also fits a non-negative signed 32-bit value. A null or empty name gives 0.
uint32_t cVehiclePreview3D::NameKey(const char* name) {
  // Unsigned, so the wrap is defined; the bytes count as signed as before.
  uint32_t h = 0;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) h = h * 31u + uint32_t(int32_t(int8_t(*c)));
  return h & 0x7FFFFFFFu;
}

cVector3 cVehiclePreview3D::ForkOffset(const cVector3& axis, float drop) {
  const cVector3 d = Unit(axis);
  // A level fork axis would divide by zero: the part stays put.
  if (!(std::fabs(d.y) > 1.0e-6f) || !std::isfinite(d.y)) return kZero;
  // Dividing by d.y makes the vertical part exactly -drop, whichever way along the line the axis
  // points. An axis of (0, 2, -1) with a drop of 0.1 gives (0, -0.1, 0.05).
  return d * (-(drop / d.y));
}

cVehiclePreview3D::cVehiclePreview3D(const cRect& rect, const char* id) : cDisplayObject3D(rect, id, kDrawCapacity) {
  mpEnv[0] = LoadEnv("Env/env1");
  mpEnv[1] = LoadEnv("Env/env2");
  for (int32_t i = 0; i < kPartSlots; ++i) {
    mRestRotations[i] = kMatrix33Identity;
    mRestPositions[i] = kZero;
  }
  for (cMatrix33& m : mLinkRest) m = kMatrix33Identity;
  SetMode(0);
}

cVehiclePreview3D::~cVehiclePreview3D() {
  BackgroundLoader* loader = Loader();
  if (loader != nullptr) loader->Pause();
  UnloadParts();
  // What the slots still hold goes straight back to the model manager.
  for (PartSlot& slot : mParts) {
    for (cModel* model : {slot.mpCurrent, static_cast<cModel*>(slot.mpLoaded)}) {
      if (model == nullptr) continue;
      for (int32_t e = 0; e < 2; ++e) {
        if (model->GetEnvironmentTexture(e) == mpEnv[e]) model->SetEnvironmentTexture(e, nullptr);
      }
      if (GetModelManager() != nullptr) GetModelManager()->ReleaseModel(model);
    }
    slot.mpCurrent = nullptr;
    slot.mpLoaded = nullptr;
  }
  // The maps are freed only after the parts are unloaded, because the models point at them until
  // ReleaseModel takes them off.
  for (cTexture*& texture : mpEnv) {
    if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
    texture = nullptr;
  }
  // The base must not be left holding the delegate that the next line deletes.
  if (mpModelCallback == mpScene) mpModelCallback = nullptr;
  delete mpScene;
  mpScene = nullptr;
  if (loader != nullptr) {
    loader->Unpause(false);
    loader->CancelAll(true);
  }
}

void cVehiclePreview3D::SetVehicle(uint32_t family, uint32_t index, uint32_t view) {
  mModelOffset = kZero;
  mFirstMove = 1;
  // Only the first kart is drawn at 0.8 of its size. PlaceParts applies the factor to positions
  // and matrices alike, so the parts still meet.
  mScale = family == kFamilyKart && index == 0 ? 0.8f : 1.0f;
  mFamily = family;
  mIndex = index;
  mPartCount = 0;
  mSuspensionOffset = 0.0f;
  mPoseEnabled = 0;
  // Compared with the point (6, 1.2, 0.5) that sets the view direction, view 1 starts 6 units
  // towards +z, view 2 starts 6 units towards -z and the default starts 3 units lower.
  switch (view) {
    case 1: mEyePosition = cVector3{6.0f, 1.2f, 6.5f}; break;
    case 2: mEyePosition = cVector3{6.0f, 1.2f, -5.5f}; break;
    default: mEyePosition = cVector3{6.0f, -1.8f, 0.5f}; break;
  }
  PreviewCameraLookAt(this, mEyePosition.x, mEyePosition.y, mEyePosition.z);
  PreviewCameraDefaults(this);
  if (mpModelCallback == mpScene) mpModelCallback = nullptr;
  delete mpScene;
  // The scene is drawn through this delegate, so drawing goes to the RenderModel of this class,
  // with its skipped first draw and alpha test.
  mpScene = MakeDelegate(this, &cVehiclePreview3D::RenderModel);
  delete mpModelCallback;
  mpModelCallback = nullptr;
  // The base's callback is this one too; the base must not delete it.
  mpSceneOverride = mpScene;
  for (PartSlot& slot : mParts) slot = PartSlot{};
  for (int32_t j = 0; j < kJobSlots; ++j) {
    mJobIds[j] = BackgroundLoader::kNoJob;
    mJobStatus[j] = kJobNone;
  }
  mVehicleName[0] = '\0';
  mLoaded = 0;
  mDrawnOnce = 0;
  const char* name = VehicleName(family, index);
  // No job is queued in this case and mPartCount stays 0.
  if (name == nullptr) {
    DebugPrintf("cVehiclePreview3D: no vehicle %u of family %u\n", unsigned(index), unsigned(family));
    return;
  }
  QueueVehicleLoad(name);
}

void cVehiclePreview3D::QueueVehicleLoad(const char* name) {
  const uint32_t key = NameKey(name);
  if (mFamily >= kFamilyCount) return;
  const FamilyInfo& info = kFamilies[mFamily];
  // The old jobs must be settled first, because the new ones are given the same mpLoaded and
  // mJobStatus members to write to.
  UnloadParts();
  std::snprintf(mVehicleName, sizeof mVehicleName, "%s", name);
  char folder[kNameBytes];
  char points[kNameBytes];
  std::snprintf(folder, sizeof folder, info.mpFolder, mVehicleName);
  std::snprintf(points, sizeof points, info.mpPointFile, mVehicleName);
  mPartCount = info.mSlots;
  BackgroundLoader* loader = Loader();
  const float vector[3] = {0.0f, 0.0f, 0.0f};
  for (int32_t s = 0; s < mPartCount; ++s) {
    const VehiclePartRow& row = info.mpParts[s];
    if (row.mpModel == nullptr) {
      // A slot without a model queues nothing and keeps the status kJobNone, which
      // AreLoadsFinished does not wait for.
      mParts[s].mUsed = 0;
      continue;
    }
    mParts[s].mUsed = 1;
    if (loader == nullptr) {
      // Without a loader the jobs count as finished with no model, so the update after this
      // completes the load instead of waiting for ever.
      mJobStatus[s] = kJobFinished;
      continue;
    }
    // The loader keeps both addresses and writes to them later, so the slot must stay where it is
    // until its job has ended or been cancelled.
    mJobIds[s] = loader->QueueModelLoad(&mParts[s].mpLoaded, &mJobStatus[s], row.mpModel, kModelLoadFlags, key, vector,
                                        folder, info.mpShared);
  }
  if (loader == nullptr) {
    DebugPrintf("cVehiclePreview3D: no background loader; '%s' shows nothing\n", mVehicleName);
    mJobStatus[kPartSlots] = kJobFinished;
    return;
  }
  // The point file's job sits at index kPartSlots, just after the part slots, in both job arrays.
  mJobIds[kPartSlots] = loader->QueueFileLoad(&mpPointBuffer, &mJobStatus[kPartSlots], points, 0);
}

// Parts and point file are waited for together, since placing needs them all. A failed load is not
// told apart here; it shows later as a null model or buffer.
bool cVehiclePreview3D::AreLoadsFinished() const {
  for (int32_t j = 0; j < kJobSlots; ++j) {
    const uint32_t state = BackgroundLoader::ReadState(&mJobStatus[j]);
    if (state == kJobQueued || state == kJobRunning) return false;
  }
  return true;
}

void cVehiclePreview3D::ReleaseModel(cModel* model) {
  if (model == nullptr) return;
  // A model others still share must not keep maps this preview frees.
  for (int32_t e = 0; e < 2; ++e) {
    if (mpEnv[e] != nullptr && model->GetEnvironmentTexture(e) == mpEnv[e]) model->SetEnvironmentTexture(e, nullptr);
  }
  BackgroundLoader* loader = Loader();
  // The loader lists a model once however often it is given, but slots
  // that share a model (the right-hand wheels) hold a reference each: a
  // model already listed in this pass is released here, with the loader
  // held so that the model manager is not used by two threads.
  bool listed = false;
  for (int32_t i = 0; i < mReleasedCount && !listed; ++i) listed = mReleased[i] == model;
  if (!listed && mReleasedCount < kJobSlots * 2) mReleased[mReleasedCount++] = model;
  // Going past this line means there is no loader, it refused the model, or the model was already
  // listed. For example, ATV slots 7 and 8 name the same wheel file: if both hold one model, the
  // first reference goes to the queue and the second is released below.
  if (loader != nullptr && !listed && loader->QueueModelRelease(model)) return;
  if (loader != nullptr) loader->Pause();
  if (GetModelManager() != nullptr) GetModelManager()->ReleaseModel(model);
  if (loader != nullptr) loader->Unpause(false);
}

void cVehiclePreview3D::UnloadParts() {
  BackgroundLoader* loader = Loader();
  // Starts a new pass for the duplicate check in ReleaseModel.
  mReleasedCount = 0;
  // Covers all slots and not just mPartCount, so nothing depends on which family was loaded
  // before.
  for (int32_t s = 0; s < kPartSlots; ++s) {
    PartSlot& slot = mParts[s];
    const uint32_t state = BackgroundLoader::ReadState(&mJobStatus[s]);
    bool cancelled = false;
    if ((state == kJobQueued || state == kJobRunning) && loader != nullptr) cancelled = loader->CancelJob(mJobIds[s]);
    // A cancelled job delivers nothing: a running one hands its model to the
    // loader's own release. One that finished meanwhile delivered it here.
    if (!cancelled) {
      // A model is in mpLoaded only between its delivery and FinishLoading, which moves it to
      // mpCurrent. Releasing both covers an unload on either side of that step.
      ReleaseModel(static_cast<cModel*>(slot.mpLoaded));
      ReleaseModel(slot.mpCurrent);
    } else {
      ReleaseModel(slot.mpCurrent);
    }
    slot.mpLoaded = nullptr;
    slot.mpCurrent = nullptr;
    if (slot.mpInstance != nullptr) {
      // The draw list works with the instance's pointer, so the instance has to leave it before it
      // is deleted.
      mModels.Remove(slot.mpInstance);
      slot.mpInstance->SetModel(nullptr);
      delete slot.mpInstance;
      slot.mpInstance = nullptr;
    }
    slot.mUsed = 0;
    // With the status, id and pointers cleared, a second unload finds nothing to cancel or
    // release.
    mJobStatus[s] = kJobNone;
    mJobIds[s] = BackgroundLoader::kNoJob;
  }
  const uint32_t pointState = BackgroundLoader::ReadState(&mJobStatus[kPartSlots]);
  bool pointCancelled = false;
  if ((pointState == kJobQueued || pointState == kJobRunning) && loader != nullptr) {
    pointCancelled = loader->CancelJob(mJobIds[kPartSlots]);
  }
  // The buffer belongs to this object once delivered. If no file arrived the pointer is null and
  // the delete does nothing.
  if (!pointCancelled) delete[] static_cast<char*>(mpPointBuffer);
  mpPointBuffer = nullptr;
  mJobStatus[kPartSlots] = kJobNone;
  mJobIds[kPartSlots] = BackgroundLoader::kNoJob;
  mLoaded = 0;
}

// Lets go of the parts and the scene delegate but keeps the environment maps, so another
// SetVehicle can follow.
void cVehiclePreview3D::ReleaseVehicle() {
  UnloadParts();
  // The override is cleared before the delegate it points to is deleted.
  if (mpSceneOverride == mpScene) mpSceneOverride = nullptr;
  delete mpScene;
  mpScene = nullptr;
  for (int32_t i = 0; i < kPartSlots; ++i) {
    mRestRotations[i] = kMatrix33Identity;
    mRestPositions[i] = kZero;
  }
}

void cVehiclePreview3D::FinishLoading() {
  // Update calls in here each time until this test passes once; mLoaded is set only at the very
  // end.
  if (!AreLoadsFinished()) return;
  mReleasedCount = 0;
  for (int32_t s = 0; s < kPartSlots; ++s) {
    PartSlot& slot = mParts[s];
    // The previous model's reference is given up before the pointer is overwritten, or nothing
    // would be left to release it by.
    ReleaseModel(slot.mpCurrent);
    slot.mpCurrent = static_cast<cModel*>(slot.mpLoaded);
    slot.mpLoaded = nullptr;
    // A load that brought no model leaves the slot without an instance. The placing and posing
    // code takes a null instance as a part that is not there.
    if (slot.mUsed == 0 || slot.mpCurrent == nullptr) continue;
    ModelInstance* instance = new (std::nothrow) ModelInstance;
    // The model stays in mpCurrent even without an instance, so UnloadParts still releases it.
    if (instance == nullptr) continue;
    instance->SetModel(slot.mpCurrent);
    // The maps are set on the model and not on the instance, so slots sharing a model share them
    // too. ReleaseModel takes them off again.
    for (int32_t e = 0; e < 2; ++e) slot.mpCurrent->SetEnvironmentTexture(e, mpEnv[e]);
    slot.mpInstance = instance;
  }
  PointFile points;
  if (mpPointBuffer != nullptr) {
    // The loader hands the bytes without their count: the file layer says
    // how many there are, so the parse never reads past them.
    char path[kNameBytes];
    std::snprintf(path, sizeof path, kFamilies[mFamily].mpPointFile, mVehicleName);
    int64_t size = 0;
    if (cFileSystemManager* files = cFileSystemManager::Instance()) {
      if (cStream* stream = files->Open(path, kOpenRead, 0)) {
        // Read straight after opening, the remaining count is the size of the whole file.
        size = stream->GetRemaining();
        stream->Close();  // closing frees the stream
      }
    }
    // With no size the buffer is not parsed and the point list stays empty, so PlaceParts is run
    // without any named points.
    if (size > 0) points.Read(mpPointBuffer, size_t(size), path);
    delete[] static_cast<char*>(mpPointBuffer);
    mpPointBuffer = nullptr;
  }
  // Must come after the instances are made and the points are read, as it works on both.
  PlaceParts(points);
  mLoaded = 1;
}

void cVehiclePreview3D::PlaceParts(const PointFile& points) {
  const FamilyInfo& info = kFamilies[mFamily];
  for (int32_t s = 0; s < mPartCount; ++s) {
    ModelInstance* instance = mParts[s].mpInstance;
    if (instance == nullptr) continue;
    cVector3 position = kZero;
    const VehiclePartRow& row = info.mpParts[s];
    const PointRecord* c = row.mpCentre != nullptr ? points.FindPoint(row.mpCentre) : nullptr;
    const PointRecord* p = row.mpPivot != nullptr ? points.FindPoint(row.mpPivot) : nullptr;
    if (s < info.mBandA) {
      // The body too: its model is built round the chassis centre, where the
      // game vehicle puts it, so left at the origin it would sit that far low.
      if (c != nullptr) position = c->mPosition;
    } else if (s < info.mBandB) {
      if (mFamily == kFamilyTrike) {
        if (c != nullptr) position = c->mPosition;
      } else {
        if (c == nullptr) continue;
        position = p != nullptr ? p->mPosition : c->mPosition;
      }
    } else if (c != nullptr) {
      position = c->mPosition;
    }
    // Scaling the position as well as the matrix keeps the gaps in proportion: at 0.8, a part 1.0
    // from the origin moves to 0.8.
    instance->mPosition = position * mScale;
    instance->mMatrix = cMatrix33{{mScale, 0.0f, 0.0f}, {0.0f, mScale, 0.0f}, {0.0f, 0.0f, mScale}};
  }
  // The box of the assembled vehicle centres it on the origin.
  cBBox box;
  box.Reset();
  for (int32_t s = 0; s < mPartCount; ++s) {
    if (mParts[s].mpInstance == nullptr) continue;
    const PointRecord* c = info.mpParts[s].mpCentre != nullptr ? points.FindPoint(info.mpParts[s].mpCentre) : nullptr;
    // Part bounds are measured round the part's own origin, so they are moved to its centre point
    // before they join the common box.
    const cVector3 shift = c != nullptr ? c->mPosition : kZero;
    const cBBox& part = mParts[s].mpCurrent->GetBounds();
    // A minimum above the maximum marks empty bounds, which would otherwise stretch the box with
    // meaningless corners.
    if (part.min.x > part.max.x) continue;
    box.AddPoint(part.min.x + shift.x, part.min.y + shift.y, part.min.z + shift.z);
    box.AddPoint(part.max.x + shift.x, part.max.y + shift.y, part.max.z + shift.z);
  }
  // Half the sum of the corners is the middle, and its negative moves that middle to the origin: x
  // from -1 to 3 gives an offset of -1. If no part had bounds the vehicle is not moved.
  mModelOffset = box.min.x <= box.max.x ? (box.min + box.max) * -0.5f : kZero;
  for (int32_t s = 0; s < mPartCount; ++s) {
    if (mParts[s].mpInstance != nullptr && !mModels.Add(mParts[s].mpInstance)) {
      DebugPrintf("cVehiclePreview3D: '%s': the draw list is full\n", GetID());
    }
  }
  auto rot = [this](int32_t slot) {
    return mParts[slot].mpInstance != nullptr ? mParts[slot].mpInstance->mMatrix : kMatrix33Identity;
  };
  // Adds the centring offset itself because the loop that applies it to the positions comes later.
  // Called after that loop, it would count the offset twice.
  auto restX = [this](int32_t slot) {
    return mParts[slot].mpInstance != nullptr ? mParts[slot].mpInstance->mPosition.x + mModelOffset.x : 0.0f;
  };
  switch (mFamily) {
    case kFamilyATV:
      // The link rest matrices carry mScale, so the linkage poses keep the size of a scaled
      // vehicle.
      mLinkRest[0] = rot(kAtvWishboneFL);
      mLinkRest[1] = rot(kAtvWishboneFR);
      mLinkRest[2] = rot(kAtvTrailArm);
      mRestWheelX[0] = restX(kAtvWheels[0]);
      mRestWheelX[1] = restX(kAtvWheels[1]);
      break;
    case kFamilyMotorbike:
    case kFamilyDirtBike: mLinkRest[0] = rot(kBikeSwingArm); break;
    case kFamilyKart:
      for (int32_t k = 0; k < 4; ++k) {
        mLinkRest[k] = rot(kKartWishbones[k]);
        mRestWheelX[k] = restX(kKartWheels[k]);
      }
      break;
    default: break;
  }
  for (int32_t s = 0; s < kPartSlots; ++s) {
    ModelInstance* instance = s < mPartCount ? mParts[s].mpInstance : nullptr;
    if (instance == nullptr) {
      mRestRotations[s] = kMatrix33Identity;
      mRestPositions[s] = kZero;
      continue;
    }
    instance->mPosition = instance->mPosition + mModelOffset;
    // These centred values are the base for ApplyYaw and the suspension. Posing from them, instead
    // of from the last pose, keeps the turn from building up rounding errors.
    mRestPositions[s] = instance->mPosition;
    mRestRotations[s] = instance->mMatrix;
  }
}

UpdateResult cVehiclePreview3D::Update(float dt) {
  if (mLoaded == 0) FinishLoading();
  if (mPoseEnabled != 0 && mLoaded != 0) {
    switch (mFamily) {
      case kFamilyATV:
        PoseSuspension();
        PoseATVLinkage();
        break;
      case kFamilyMotorbike:
      case kFamilyDirtBike:
        PoseSuspension();
        PoseSwingArm();
        break;
      case kFamilyKart:
        PoseSuspension();
        PoseKartLinkage();
        break;
      default: PoseSuspension(); break;
    }
    // The turn comes after the linkage because the linkage may alter the rest x of the wheels,
    // which ApplyYaw then reads.
    if (mRotating != 0) ApplyYaw(kTurnSpeed, dt);
    // ApplyYaw rebuilds the positions from the rest positions, which hold no suspension drop, so
    // the drop has to be put in again.
    PoseSuspension();
  } else if (mRotating != 0) {
    ApplyYaw(kTurnSpeed, dt);
  }
  return UpdateResult{};
}

void cVehiclePreview3D::PoseSuspension() {
  const float b = mSuspensionOffset;
  auto drop = [this, b](int32_t slot) {
    // Set from the rest height and not from the present one, so repeated calls give the same
    // result: rest 0.4 with an offset of 0.1 is 0.3 each time.
    if (mParts[slot].mpInstance != nullptr) mParts[slot].mpInstance->mPosition.y = mRestPositions[slot].y - b;
  };
  auto fork = [this, b](int32_t wheel, int32_t top, int32_t bottom) {
    ModelInstance* instance = mParts[wheel].mpInstance;
    if (instance == nullptr || mParts[top].mpInstance == nullptr || mParts[bottom].mpInstance == nullptr) return;
    // The line between the two parts gives the slope of the fork. Taken from the present
    // positions, it follows the turn of the vehicle.
    const cVector3 axis = mParts[top].mpInstance->mPosition - mParts[bottom].mpInstance->mPosition;
    instance->mPosition = instance->mPosition + ForkOffset(axis, b);
  };
  switch (mFamily) {
    case kFamilyATV:
      for (int32_t slot : kAtvWheels) drop(slot);
      break;
    case kFamilyCar:
      for (int32_t slot : kCarWheels) drop(slot);
      break;
    case kFamilyKart:
      for (int32_t slot : kKartWheels) drop(slot);
      break;
    case kFamilyMotorbike:
    case kFamilyDirtBike:
      drop(kBikeRearWheel);
      fork(kBikeFrontWheel, kBikeHandlebars, kBikeForks);
      break;
    case kFamilyTrike:
      fork(kTrikeFrontWheel, kTrikeHandlebars, kTrikeForks);
      for (int32_t slot : kTrikeRearWheels) drop(slot);
      break;
    default: break;
  }
}

// A tilt by theta about the z axis. While the vehicle rotates, the product of that tilt and the
// yaw matrix is written out in one step, because ApplyYaw leaves the matrices of linked parts
// alone.
cMatrix33 cVehiclePreview3D::Swing(float theta) const {
  const float ct = std::cos(theta), st = std::sin(theta);
  if (mRotating == 0) return cMatrix33{{ct, -st, 0.0f}, {st, ct, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float cp = std::cos(mYaw), sp = std::sin(mYaw);
  return cMatrix33{{ct * cp, -st, ct * sp}, {st * cp, ct, st * sp}, {-sp, 0.0f, cp}};
}

// A tilt by phi about the x axis multiplied by the yaw matrix. With phi 0 it is the same matrix as
// RotationYNeg(mYaw).
cMatrix33 cVehiclePreview3D::Pitch(float phi) const {
  const float cf = std::cos(phi), sf = std::sin(phi);
  const float cp = std::cos(mYaw), sp = std::sin(mYaw);
  return cMatrix33{{cp, 0.0f, sp}, {sf * sp, cf, -sf * cp}, {-cf * sp, sf, cf * cp}};
}

// Turns a drop into radians at 150 degrees per unit: 0.1 gives 15 degrees, about 0.262.
float cVehiclePreview3D::WishboneAngle(float drop) { return drop * kWishboneDegreesPerUnit * 3.14159265f / 180.0f; }

void cVehiclePreview3D::PoseATVLinkage() {
  const float a = WishboneAngle(mSuspensionOffset);
  // The two sides mirror each other, so their wishbones swing by opposite angles.
  const float thetas[2] = {-a, a};
  const int32_t wishbones[2] = {kAtvWishboneFL, kAtvWishboneFR};
  for (int32_t k = 0; k < 2; ++k) {
    const cMatrix33 w = Swing(thetas[k]) * mLinkRest[k];
    if (ModelInstance* bone = mParts[wishbones[k]].mpInstance) bone->mMatrix = w;
    ModelInstance* wheel = mParts[kAtvWheels[k]].mpInstance;
    if (wheel == nullptr) continue;
    wheel->mMatrix = k == 0 ? w : kHalfTurn * w;
    // As the wishbone tilts, its wheel shifts sideways. At a drop of 0.1 the sine is about 0.259,
    // so the left wheel goes to rest x + 0.091 and the right one to rest x - 0.091. Starting from
    // mRestWheelX keeps the shift from adding up over the updates.
    const float x = mRestWheelX[k] - kAtvWheelTravel * std::sin(thetas[k]);
    wheel->mPosition.x = x;
    // Stored in the rest position too, because ApplyYaw rebuilds the wheel's position from there
    // and would lose the shift.
    mRestPositions[kAtvWheels[k]].x = x;
  }
  ModelInstance* arm = mParts[kAtvTrailArm].mpInstance;
  ModelInstance* wheel = mParts[kAtvWheels[2]].mpInstance;
  if (arm == nullptr || wheel == nullptr) return;
  // Distance in the ground plane only, which the turn about the vertical axis does not change.
  const float dx = arm->mPosition.x - wheel->mPosition.x, dz = arm->mPosition.z - wheel->mPosition.z;
  const float l = std::sqrt(dx * dx + dz * dz);
  // The arm tilts so that its end drops by the offset: 0.1 over a length of 0.5 gives atan(0.2),
  // about 11 degrees. If arm and wheel stand at the same spot the angle is 0 instead of a division
  // by zero.
  const float phi = l > 0.0f ? std::atan(mSuspensionOffset / l) : 0.0f;
  arm->mMatrix = Pitch(phi) * mLinkRest[2];
}

void cVehiclePreview3D::PoseKartLinkage() {
  const float a = WishboneAngle(mSuspensionOffset);
  for (int32_t k = 0; k < 4; ++k) {
    // Even k is a left corner and odd k a right one, so the sign alternates to mirror the two
    // sides.
    const float theta = (k % 2 == 0) ? -a : a;
    const cMatrix33 w = Swing(theta) * mLinkRest[k];
    if (ModelInstance* bone = mParts[kKartWishbones[k]].mpInstance) bone->mMatrix = w;
    ModelInstance* wheel = mParts[kKartWheels[k]].mpInstance;
    if (wheel == nullptr) continue;
    wheel->mMatrix = k % 2 == 1 ? kHalfTurn * w : w;
    // The same sideways shift as on the ATV with a smaller reach: a drop of 0.1 moves the wheel by
    // about 0.18 x 0.259 = 0.047. It also goes into the rest position, for ApplyYaw.
    const float x = mRestWheelX[k] - kKartWheelTravel * std::sin(theta);
    wheel->mPosition.x = x;
    mRestPositions[kKartWheels[k]].x = x;
  }
}

void cVehiclePreview3D::PoseSwingArm() {
  ModelInstance* arm = mParts[kBikeSwingArm].mpInstance;
  ModelInstance* wheel = mParts[kBikeRearWheel].mpInstance;
  if (arm == nullptr || wheel == nullptr) return;
  const float dx = arm->mPosition.x - wheel->mPosition.x, dz = arm->mPosition.z - wheel->mPosition.z;
  const float l = std::sqrt(dx * dx + dz * dz);
  // Aims the arm at the dropped rear wheel: the offset is the height and l the base of the
  // triangle. A zero length gives no tilt.
  const float phi = l > 0.0f ? std::atan(mSuspensionOffset / l) : 0.0f;
  arm->mMatrix = Pitch(phi) * mLinkRest[0];
}

void cVehiclePreview3D::ApplyYaw(float speed, float dt) {
  mYaw += speed * dt;
  // Takes off one full turn, which is enough while a single step stays below a turn: 6.30 becomes
  // about 0.017.
  if (mYaw > kTwoPi) mYaw -= kTwoPi;
  // The angle runs on while the parts load, so the vehicle appears at the current angle and not at
  // the start of a turn.
  if (mLoaded == 0) return;
  const cMatrix33 y = RotationYNeg(mYaw);
  const bool bike = mFamily == kFamilyMotorbike || mFamily == kFamilyDirtBike;
  for (int32_t s = 0; s < mPartCount; ++s) {
    ModelInstance* instance = mParts[s].mpInstance;
    if (instance == nullptr) continue;
    // Turning the positions about the origin spins the vehicle on the spot because PlaceParts
    // centred it there.
    instance->mPosition = mRestPositions[s] * y;
    bool linked = false;
    switch (mFamily) {
      case kFamilyATV:
        // The linkage poses write the matrices of these parts with the yaw already included. Only
        // their positions are turned here; writing the matrix as well would wipe out the swing.
        linked =
            s == kAtvWishboneFL || s == kAtvWishboneFR || s == kAtvTrailArm || s == kAtvWheels[0] || s == kAtvWheels[1];
        break;
      case kFamilyKart: linked = (s >= 3 && s <= 6) || (s >= 9 && s <= 12); break;
      case kFamilyMotorbike:
      case kFamilyDirtBike: linked = s == kBikeSwingArm; break;
      default: break;
    }
    if (!linked) {
      // The rest matrix comes last in the product and brings the scale with it. Right-hand wheels
      // get the extra half turn because they use the left wheel's model.
      instance->mMatrix = IsRightWheel(mFamily, s) ? y * kHalfTurn * mRestRotations[s] : y * mRestRotations[s];
    }
  }
  // The forks slide with the front wheel along their axis.
  const int32_t forks = bike ? kBikeForks : (mFamily == kFamilyTrike ? kTrikeForks : -1);
  // Families without forks stop here, as does a vehicle whose fork model did not load.
  if (forks < 0 || mParts[forks].mpInstance == nullptr) return;
  const int32_t top = bike ? kBikeHandlebars : kTrikeHandlebars;
  const int32_t bottom = bike ? kBikeFrontWheel : kTrikeForks;
  if (mParts[top].mpInstance == nullptr || mParts[bottom].mpInstance == nullptr) return;
  // Both positions were turned in the loop above, so the axis already points along the turned fork
  // and the offset fits without further rotation.
  const cVector3 axis = mParts[top].mpInstance->mPosition - mParts[bottom].mpInstance->mPosition;
  mParts[forks].mpInstance->mPosition = mRestPositions[forks] * y + ForkOffset(axis, mSuspensionOffset);
}

// Moves only the camera's own eye and leaves mEyePosition as it is. True is returned once a step
// has gone past the limit and been set back to it; landing exactly on the limit still answers
// false. From z 1.0 with step 0.5 and limit 0.5, the first call gives false and the second true.
bool cVehiclePreview3D::SlideCamera(bool towardsLowerZ, float step, float limit, float) {
  float& z = mCamera.mEye.z;
  if (towardsLowerZ) {
    z -= step;
    if (z < limit) {
      z = limit;
      return true;
    }
  } else {
    z += step;
    if (z > limit) {
      z = limit;
      return true;
    }
  }
  return false;
}

bool cVehiclePreview3D::MoveCameraTowards(const cVector3& target, float speed, float dt) {
  cVector3 direction = target - mEyePosition;
  const float distance = direction.Length();
  // At zero distance the direction stays the zero vector, which avoids dividing by zero.
  if (distance > 0.0f) direction = direction * (1.0f / distance);
  float step = speed * dt;
  // The first call after SetVehicle takes no step, so a long dt from that moment cannot make the
  // camera jump. It answers false even when the camera is already at the target.
  if (mFirstMove != 0) {
    step = 0.0f;
    mFirstMove = 0;
  }
  // Arrival is reported only when the step is longer than the way left. With 2 units to go and
  // steps of 1, the second call reaches the target but answers false; the third answers true.
  if (step > distance) {
    mEyePosition = target;
    mCamera.mEye = target;
    return true;
  }
  mEyePosition = mEyePosition + direction * step;
  mCamera.mEye = mEyePosition;
  return false;
}

void cVehiclePreview3D::Render(const cDisplayContext& context) {
  // The light scale acts on the directional (sun) light: the locked look
  // keeps only the dim ambient and the environment maps.
  const cARGB ambient = Renderer::GetAmbientColour();
  const cARGB sun = Renderer::GetSunColour();
  const cARGB& scale = mLocked != 0 ? kLockedLight : kNormalLight;
  Renderer::SetAmbientColour(mLocked != 0 ? kLockedAmbient : kNormalAmbient);
  // The light in force is scaled and not replaced: the normal look multiplies by 1 and keeps the
  // scene's sun, the locked look turns it black.
  Renderer::SetSunColour(sun.r * scale.r, sun.g * scale.g, sun.b * scale.b, sun.a * scale.a);
  cDisplayObject3D::Render(context);
  // These settings belong to the renderer as a whole, so the values read at the start go back for
  // whatever is drawn next.
  Renderer::SetAmbientColour(ambient);
  Renderer::SetSunColour(sun.r, sun.g, sun.b, sun.a);
}

void cVehiclePreview3D::RenderModel() {
  // The first call after SetVehicle draws nothing and only sets the mark; drawing starts with the
  // second.
  if (mDrawnOnce == 0) {
    mDrawnOnce = 1;
    return;
  }
  Renderer::SetAlphaRef(kAlphaReference);
  Renderer::SetAlphaTestEnable(true);
  cDisplayObject3D::RenderModel();
  // Switched off again so that the alpha test applies to the vehicle alone. The reference value is
  // left as set.
  Renderer::SetAlphaTestEnable(false);
}
