// Pickup: a small spinning model that a player collects by touching it:
// riding points (kind 0) with the vehicle while it is ridden, bail points
// (kind 1) with the flung rider while the vehicle is crashed. Made by the
// object spawner, which hears of the collection through the owner delegate.
//
// Rules:
// - Every pickup shares one spin: it advances once per in-game frame (by the
//   first pickup updated that frame), never while paused, and its angles stay
//   within 0 to 2π whatever the frame time; a frame time that is not finite
//   leaves the spin as it was.
// - Only pad players and players without a control source collect, the
//   lowest slot first; a pickup scores once.
// - During recording a collected pickup is hidden at once; a replay restart
//   shows it again until playback passes its collected time; after a reset
//   to live play it stays collected for good.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/DelegateHolder.h"
#include "world/Entity.h"
#include "world/WorldHooks.h"

class cModel;
class ModelInstance;

class Pickup : public Entity, public ReplayPickup {
 public:
  enum Kind : int32_t {
    kRidingPoints = 0,
    kBailPoints = 1,
  };
  static constexpr float kCollectRadiusSquared = 3.8416f;  // 1.96 units
  static constexpr int32_t kRidingPointsScore = 250;
  static constexpr float kDefaultSpinRateX = 0.0f;
  static constexpr float kDefaultSpinRateY = 2.0f;
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr uint32_t kLoadFlags = 8;

  // A new pickup of the kind at the position (null with a message when the
  // Object list is full or the kind is unknown). A model that cannot be
  // loaded leaves the instance without a model.
  static Pickup* Create(int32_t kind, const cVector3& position);

  Pickup();
  ~Pickup() override;

  // The spawner's event method (events 2 collected, 3 shut down) and the
  // handler it keeps for messages to the pickup (4 unbinds).
  template <typename T>
  void BindOwner(T* object, void (T::*method)(int32_t)) {
    mOwner.Bind(object, method);
  }
  void HandleOwnerMessage(int32_t message);

  // ---- Overrides ----
  bool Initialise() override;
  void Shutdown() override;
  void Update() override;
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return sSpin.mOrientation; }
  void OnReplayReset() override;
  void OnReplayRestart() override;

  int32_t GetPickupKind() const { return mKind; }
  bool IsArmed() const { return mbArmed != 0; }
  bool IsCollected() const { return mbCollected != 0; }
  bool IsCollectedForGood() const { return mbCollectedForGood != 0; }
  float GetCollectedTime() const { return mCollectedTime; }
  const ModelInstance* GetInstance() const { return mpInstance; }

  // The shared spin: dt in seconds.
  static void AdvanceSpin(float dt);
  // Rates back to their defaults (construction and Initialise).
  static void ResetSpin();
  // Angles, matrix and frame count as at start-up; the game never calls it,
  // tests do so that each starts from the same spin.
  static void ClearSpin();
  static float GetSpinAngleX() { return sSpin.mAngleX; }
  static float GetSpinAngleY() { return sSpin.mAngleY; }
  static void SetSpinRates(float x, float y);

 private:
  struct Spin {
    float mAngleX = 0.0f;
    float mAngleY = 0.0f;
    float mRateX = kDefaultSpinRateX;
    float mRateY = kDefaultSpinRateY;
    cMatrix33 mOrientation = kMatrix33Identity;
    uint32_t mFrame = 0;
  };
  static Spin sSpin;

  void LoadModel(const char* name);
  void PlaceModel();
  void Collect(int32_t slot);
  bool InDrawList() const;
  void Hide();

  cModel* mpModel = nullptr;
  ModelInstance* mpInstance = nullptr;
  int32_t mKind = kRidingPoints;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mCollectRadiusSquared = kCollectRadiusSquared;
  uint32_t mbArmed = 0;
  DelegateHolder mOwner;
  float mCollectedTime = 0.0f;
  uint32_t mbCollected = 0;
  uint32_t mbCollectedForGood = 0;
  uint32_t mbRegistrationPending = 1;
};
