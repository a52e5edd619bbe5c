// Fakes for the camera tests: a player with a vehicle, driver and rider of
// plain fields, a host that hands the player through and answers the split,
// the replay restart, the frame time and the pad, and a level collision
// skin built from quads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "WorldFxSupport.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/LevelCollision.h"
#include "vehicles/VehiclePlayer.h"
#include "worldfx/cameras/FollowCamera.h"

namespace worldfxtest {

class FakeVehiclePlayer : public VehiclePlayer {
 public:
  bool GetCameraVehicleView(CameraVehicleView& out) override {
    if (!hasVehicle) return false;
    out = view;
    out.mpCameraSettingsName = settingsName.c_str();
    return true;
  }
  float GetDriverAction(int32_t action) override { return action >= 0 && action < 33 ? actions[action] : 0.0f; }
  void ResetDriver() override {
    for (float& a : actions) a = 0.0f;
  }
  bool IsFrozen() override { return frozen; }
  float GetFrozenRoll() override { return roll; }
  bool IsInAir() override { return inAir; }
  bool IsTrickInProgress() override { return trick; }
  void SetCameraMoving(bool moving) override { cameraMoving = moving; }
  bool IsRiderVisible() override { return riderVisible; }
  void SetRiderVisible(bool visible) override { riderVisible = visible; }
  bool IsRiderBailing() override { return bailing; }
  bool IsRiderRagdollActive() override { return ragdoll; }
  bool GetRiderPose(cVector3& position, cVector3& up) override {
    position = riderPosition;
    up = {0, 1, 0};
    return ragdoll;
  }
  bool GetRiderAnchor(cVector3& position, cMatrix33& orientation) override {
    position = riderPosition;
    orientation = kMatrix33Identity;
    return ragdoll || onBike;
  }
  bool GetRiderCollisionSphere(cVector3& centre) override {
    centre = riderSphere;
    return hasRiderSphere;
  }

  // Moves the vehicle (entity and body) by its velocity over t seconds.
  void Drive(float t) {
    view.mPosition += view.mVelocity * t;
    view.mBodyPosition = view.mPosition;
  }

  bool hasVehicle = true;
  CameraVehicleView view;
  std::string settingsName = "TestBike";
  float actions[33] = {};
  bool frozen = false;
  float roll = 0.0f;
  bool inAir = false;
  bool trick = false;
  bool cameraMoving = false;
  bool riderVisible = true;
  bool bailing = false;
  bool ragdoll = false;
  bool onBike = false;  // a rider on the vehicle: an anchor without a ragdoll
  cVector3 riderPosition{0, 0, 0};
  bool hasRiderSphere = false;
  cVector3 riderSphere{0, 0, 0};
};

class CameraHostFake : public FakeHost {
 public:
  // The tests hand the fake player over as the director's opaque player.
  VehiclePlayer* GetVehiclePlayer(Player* player) override { return reinterpret_cast<FakeVehiclePlayer*>(player); }
  bool IsStackedSplit() override { return stacked; }
  bool HasReplayRestarted() override { return restarted; }
  float GetRealFrameTime() override { return frameTime; }
  float ReadPadValue(int32_t port, uint32_t code) override {
    for (const auto& [p, c, v] : pad)
      if (p == port && c == code) return v;
    return 0.0f;
  }

  bool stacked = false;
  bool restarted = false;
  float frameTime = 1.0f / 60.0f;
  std::vector<std::tuple<int32_t, uint32_t, float>> pad;
};

inline Player* AsPlayer(FakeVehiclePlayer& player) { return reinterpret_cast<Player*>(&player); }

// A level collision skin of quads (counter-clockwise seen from the front),
// installed while it lives.
class TestSkin {
 public:
  void AddQuad(const cVector3& a, const cVector3& b, const cVector3& c, const cVector3& d) {
    Add(a, b, c);
    Add(a, c, d);
  }
  void Add(const cVector3& a, const cVector3& b, const cVector3& c) {
    CollisionTriangle t;
    t.Set(a, b, c, 0);
    t.mMaterial = 0;
    mTriangles.push_back(t);
  }
  void Install() {
    mMesh.Create(mTriangles.data(), static_cast<int32_t>(mTriangles.size()), CollisionTriMesh::kModelLeafSize);
    mLevel.mpSkin = &mMesh;
    SetLevelCollision(&mLevel);
  }
  ~TestSkin() {
    if (GetLevelCollision() == &mLevel) SetLevelCollision(nullptr);
  }

 private:
  std::vector<CollisionTriangle> mTriangles;
  CollisionTriMesh mMesh;
  LevelCollision mLevel;
};

// A settings file: every key at a value from the defaults below, with the
// given changes, as "CameraDefaults" and one "Camera" of the name.
inline std::string FollowCameraXml(const std::vector<std::pair<std::string, float>>& defaults, const std::string& name,
                                   const std::vector<std::pair<std::string, float>>& own) {
  auto attributes = [](const std::vector<std::pair<std::string, float>>& values) {
    std::string text;
    for (const auto& [key, value] : values) text += " " + key + "=\"" + std::to_string(value) + "\"";
    return text;
  };
  return "<Root FileVersion=\"1.0\">\n  <CameraDefaults" + attributes(defaults) + " />\n  <Camera Name=\"" + name +
         "\"" + attributes(own) + " />\n</Root>\n";
}

}  // namespace worldfxtest
