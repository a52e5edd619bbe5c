// cVehicleSelectPage: the vehicle choice. A scrolling list of the vehicles
// the game allows, the highlighted one turning on a floor disc in the 3D
// preview, its icon on a swinging tag and its ratings in a stats window.
// Two-variant vehicles switch variant with left and right; locked vehicles
// are shown dark and cannot be chosen; in multiplayer each joined player
// chooses in turn on his own pad. The choice goes into the game setup and
// the last accept posts code 0 to the state.
//
// Rules:
// - The list comes from the mission type (1..18) and whether the devil bike
//   is unlocked. Any other mission type gives no list: the page is empty and
//   only backs out.
// - Up and down are refused during a variant slide; left and right while a
//   vehicle loads or a change is pending. A refused press is handled and
//   changes nothing.
// - The page holds one pause of the background loader from its build until
//   its start countdown ends, and again once it is left: accept and back
//   cancel every job (waiting for the running one) and pause it.
// - The shake after a landing puts the page back at its kept rect once it
//   ends, so no offset stays behind.
// - Main thread only.
#pragma once

#include <cstdint>

#include "frontend/spine/Spine.h"
#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOFloorModel;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;
class cTexture;
class cVehiclePreview3D;
class cVehicleStatsWindow;

struct VehicleSelectEntry {
  uint32_t mVariants;
  uint32_t mName;  // string reference: id low 16 bits, table 0
  const char* mpIcon;
  uint32_t mFamily;
  uint32_t mBase;  // 1-based vehicle number within the family
  int32_t mItems[2];
};

constexpr int32_t kVehicleSelectEntries = 25;
extern const VehicleSelectEntry VehicleSelectTable[kVehicleSelectEntries];

class cVehicleSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_VEHICLESELECT_PAGE";
  static constexpr int32_t kNameBytes = 32;
  static constexpr int32_t kSetupNameBytes = 100;
  static constexpr int32_t kDevilBikeItem = 73;
  static constexpr int32_t kDevilBikeEntry = 24;
  static constexpr int32_t kMaxPlayers = 6;
  static constexpr float kArrowFlash = 0.35f;     // seconds
  static constexpr float kSwingOut = 2.0943952f;  // radians
  static constexpr float kSwingRate = 6.0f;       // radians a second
  static constexpr float kSpinRate = 12.566371f;  // radians a second
  static constexpr float kSlideRate = 0.8f;       // eye step gain a second
  static constexpr float kSlideCap = 0.9f;
  static constexpr float kDropGain = 10.0f;  // units a second, each second
  static constexpr float kBounceFrequency = 6.0f;
  static constexpr float kBounceDamping = 1.0f;
  static constexpr float kBounceAmplitude = 0.2f;
  static constexpr float kShakeAmplitude = 0.004f;
  static constexpr float kShakeDecay = 3.0f;
  static constexpr float kNoBounceTime = 5.0f;  // seconds: past every bounce
  static constexpr float kStartYaw = 1.5707964f;

  // Change state machine and modes.
  enum Mode : int32_t { kModeIdle = 0, kModeSlide = 1, kModeLoading = 2 };

  cVehicleSelectPage(const cRect& rect, const char* id, int32_t first, int32_t second);
  ~cVehicleSelectPage() override;

  const char* GetClassName() const override { return "cVehicleSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The list of a mission type and its count (null and 0 outside 1..18).
  static const int32_t* VehicleList(int32_t missionType, bool devilBike, bool motorbikeMission, int32_t* count);
  // Whether the story mission of the setup uses the motorbike list.
  static bool UsesMotorbikeList();
  // The vehicle name of an entry and variant (the stats key and the setup's
  // vehicle name), bounded by capacity; false when it did not fit or the
  // entry does not exist.
  static bool FormatVehicleName(int32_t entry, int32_t variant, char* out, int32_t capacity);
  // The setup's vehicle class of a family.
  static uint32_t VehicleClass(uint32_t family);

  int32_t BuildVehicleList();
  bool IsLocked() const;
  int32_t VehicleNumber() const;
  bool SelectVehicle(bool previous);
  bool ChangeVariant(int32_t direction);
  void UpdateVehicleName();
  void UpdateStatsWindow();
  void SetIcon();
  void LoadVehicle();
  void CancelLoads();
  void AnimatePreview(float dt);
  void SwingIcon(float dt);
  // The floor's model turned with the vehicle.
  void TurnFloor();
  const VehicleSelectEntry* CurrentEntry() const;

  // The list.
  const int32_t* mpVehicles = nullptr;
  int32_t mCount = 0;
  int32_t mCursor = 0;
  int32_t mVariant = 0;
  char mNames[kVehicleSelectEntries][kNameBytes] = {};
  cTexture* mpIcons[kVehicleSelectEntries] = {};

  // Widgets.
  cMenuList* mpList = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOWidget* mpLicencePlate = nullptr;
  cDOWidget* mpShadow = nullptr;
  cDOWidget* mpLoader = nullptr;
  cDOFloorModel* mpFloor = nullptr;
  cDOWidget* mpArrows[2] = {};
  cDOWidget* mpArrowLights[2] = {};
  cDOWidget* mpIconTag = nullptr;
  cDOLabel* mpBannerText = nullptr;
  cDisplayObject* mpBanner = nullptr;
  cDSSlide* mpBannerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpPlateZoom = nullptr;
  cVehiclePreview3D* mpPreview = nullptr;
  cVehicleStatsWindow* mpStats = nullptr;
  uint32_t mStatsShown = 0;  // the key was found
  char mStatsKey[kNameBytes] = "";
  char mSetupName[kSetupNameBytes] = "";
  const char* mpBannerString = nullptr;

  // Players.
  int32_t mPlayers = 1;
  int32_t mSlot = 0;
  int32_t mPad = 0;
  uint32_t mChosen[kMaxPlayers] = {};

  // Transitions.
  int32_t mChangeState = 2;
  int32_t mMode = kModeIdle;
  uint32_t mLanded = 1;
  float mDropSpeed = 0.0f;
  float mBounceTime = 0.0f;  // seconds
  float mBaseEyeHeight = 0.0f;
  uint32_t mSlideOut = 0;
  int32_t mSlideDirection = 0;
  float mSlideStep = 0.0f;
  cRect mKeptRect;
  float mArrowTimer = kArrowFlash;
  float mSwingAngle = kSwingOut;
  int32_t mSwingState = 0;
  float mSpinAngle = 0.0f;
  uint32_t mBannerActive = 0;
  int32_t mBannerPhase = 0;
  int32_t mStartCountdown = 3;
  uint32_t mFinished = 0;
  uint32_t mHoldsLoader = 0;  // the page's own pause of the loader

 private:
  void Build();
  void CreateStatsWindow();
  void ShowArrows(bool twoVariants);
  void Post(uint32_t code);
  // The page's one pause of the background loader, taken and let go.
  void HoldLoader();
  void ReleaseLoader();
};

// The page maker of the vehicle select state (13).
void InstallVehicleSelectPage();
