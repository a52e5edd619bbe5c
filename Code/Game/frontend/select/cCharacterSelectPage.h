// cCharacterSelectPage: the page of the character select state. Lists the
// riders by name, shows the rider under the cursor as a model on a floor
// disc (intro clip, then idles), speaks the rider's intro line and shows the
// rider's stats. In a multiplayer game every joined player chooses in turn
// on his own pad under a banner of his number and colour. Each choice goes
// into the game setup; the last accept (or any back) posts the page's
// message to its state, whose accept handler writes the rider into the
// profile (story) or SelectedRider from the message's first integer.
//
// Rules:
// - Rider list index i names rider i + 1 everywhere (string "CHARACTER%d",
//   model folder, stats key, game-setup rider word).
// - Rider models come from the background loader (through RiderModelJobs);
//   the main thread never waits for one. A loaded model stays in the page's
//   cache (one per rider) until the page is left.
// - A finished load that delivered no model places nothing: the floor
//   stays empty and a message names the model.
// - The loader runs only from the page's fifth update until the page is
//   left.
// - Names are cut at a character boundary to fit their 64-byte buffers.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "gui/base/Base.h"
#include "gui/pages/Pages.h"

class cButtonLegend;
class cCharacterStatsWindow;
class cDOFloorModel;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cDisplayObject3D;
class cMenuList;
class cModel;
class ModelInstance;
class RiderPreviewAnimManager;

// How the page reaches the background loader and the model manager. The
// default forwards to the program's loader (GetBackgroundLoader) and model
// manager; tests install their own to finish jobs when they choose.
class RiderModelJobs {
 public:
  virtual ~RiderModelJobs() = default;
  // The job id, or BackgroundLoader::kNoJob (then *state is 3 and *result
  // null). The loader writes *result and then *state (2 loading, 3 done).
  virtual uint32_t QueueModelLoad(void** result, uint32_t* state, const char* fileName, uint32_t flags,
                                  const char* searchPath);
  virtual bool CancelJob(uint32_t id);
  virtual bool QueueModelRelease(void* model);
  virtual void Pause();
  virtual void Unpause();
  virtual uint32_t ReadState(const uint32_t* state);
  // Drops the page's reference to a cached model.
  virtual void ReleaseModel(cModel* model);
};
// Null: the program's loader again.
void SetRiderModelJobs(RiderModelJobs* jobs);

class cCharacterSelectPage : public cFrontEndPage {
 public:
  static constexpr int32_t kMaxRiders = 16;
  static constexpr int32_t kNameBuffers = 20;
  static constexpr int32_t kNameBytes = 64;
  static constexpr int32_t kMaxPads = 6;
  static constexpr int32_t kDevilItem = 84;
  static constexpr float kIdleSeconds = 25.0f;
  static constexpr uint32_t kRiderLoadFlags = 0x246a;
  // Draws skipped after a rider is placed (the pose settles meanwhile).
  static constexpr int32_t kSkippedDraws = 11;
  static constexpr int32_t kStartCountdown = 3;
  // Clip ids.
  static constexpr int32_t kClipBored = 241;
  static constexpr int32_t kClipBreathe = 242;
  static constexpr int32_t kClipTaunt = 243;

  // Load states of the preview slot.
  static constexpr uint32_t kLoadIdle = 0;
  static constexpr uint32_t kLoadQueued = 1;
  static constexpr uint32_t kLoadRunning = 2;
  static constexpr uint32_t kLoadDone = 3;

  struct PreviewSlot {
    cModel* mpModel = nullptr;
    cDisplayObject3D* mpView = nullptr;
    ModelInstance* mpInstance = nullptr;
    RiderPreviewAnimManager* mpAnim = nullptr;
    uint32_t mLoadState = kLoadIdle;
    uint32_t mbSetUp = 0;
  };

  cCharacterSelectPage(const cRect& rect, const char* id);
  ~cCharacterSelectPage() override;

  const char* GetClassName() const override { return "cCharacterSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;

  // 16 once item 84 is unlocked (the current profile in story mode, any
  // profile otherwise), else 15.
  static int32_t RiderCount();
  // The rider view's scene: nothing for the first kSkippedDraws calls after
  // a placement, then the rider.
  void DrawRider();

  int32_t GetSelectedRider() const { return mSelectedRider; }
  int32_t GetRiderCount() const { return mRiderCount; }
  int32_t GetChoosingSlot() const { return mSlot; }
  int32_t GetChoosingPad() const { return mPad; }
  bool IsFinished() const { return mbFinished; }
  const char* GetRiderName(int32_t index) const;
  const PreviewSlot& GetPreview() const { return mPreview; }
  cModel* GetCachedModel(int32_t rider) const;
  int32_t GetDrawCounter() const { return mDrawCounter; }
  float GetIdleTimer() const { return mIdleTimer; }
  cCharacterStatsWindow* GetStatsWindow() const { return mpStats; }
  cMenuList* GetList() const { return mpList; }
  cDOWidget* GetLoadingIcon() const { return mpLoadingIcon; }
  cDOLabel* GetPlayerText() const { return mpPlayerText; }
  cDSSlide* GetBannerSlide() const { return mpBannerSlide; }
  bool IsBannerSliding() const { return mbSlideActive; }
  int32_t GetBannerPhase() const { return mSlidePhase; }

 private:
  void Build();
  void BuildBanner();
  void CreateStatsWindow();
  void UpdateRiderLoad();
  void UpdateStatsWindow();
  void UpdateBanner();
  void UpdateIdle(float dt);
  // A pending job cancelled, or its delivered model listed for release.
  void DropPendingLoad();
  void PlaceRider();
  void ReleaseRider();
  void ReleaseEverything();
  void SetCamera();
  void PlayIntroSpeech();
  void ShowPlayer(int32_t pad);
  void StopSlides();
  void PostMessage(uint32_t code);
  bool Accept(const InputEvent& event);
  bool Back(const InputEvent& event);

  int32_t mRiderCount = kMaxRiders;
  int32_t mSelectedRider = 0;
  char mNames[kNameBuffers][kNameBytes] = {};

  PreviewSlot mPreview;
  PreviewSlot* mpPreview = &mPreview;
  cModel* mModelCache[kMaxRiders] = {};
  int32_t mLoadedRider = -1;
  uint32_t mJobId = 0;
  void* mpDeliveredModel = nullptr;
  char mSearchPath[32] = {};
  int32_t mDrawCounter = -1;

  cVector3 mEye{0.0f, 0.0f, -1.0f};
  cVector3 mDirection{0.0f, 0.0f, 1.0f};
  float mTurnAngle = 0.0f;

  MethodDelegate<void()>* mpDrawCallback = nullptr;

  int32_t mPlayers = 1;
  int32_t mSlot = 0;
  int32_t mPad = 0;
  int32_t mChosen[kMaxPads] = {};

  float mSpinAngle = 0.0f;
  float mIdleTimer = kIdleSeconds;
  bool mbIdleTaunt = false;
  bool mbSlideActive = false;
  int32_t mSlidePhase = 0;
  bool mbFinished = false;
  int32_t mStartCountdown = kStartCountdown;
  bool mbViewHidden = false;
  bool mbLoaderRunning = false;

  cMenuList* mpList = nullptr;
  cDOWidget* mpHighlight = nullptr;
  cDOFloorModel* mpFloor = nullptr;
  cDOWidget* mpShadow = nullptr;
  cDOWidget* mpLoadingIcon = nullptr;
  cDOWidget* mpBannerHighlight = nullptr;
  cDOLabel* mpPlayerText = nullptr;
  cDOWidget* mpSkulls = nullptr;
  cDisplayObject* mpWrapper = nullptr;
  cDSSlide* mpBannerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpHighlightZoom = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cCharacterStatsWindow* mpStats = nullptr;
  char mStatsKey[64] = {};
};

// The page maker of the character select state.
void InstallCharacterSelectPage();
