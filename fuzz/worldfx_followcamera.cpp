// Fuzzes the follow camera's settings: the input is the whole of
// "Settings/FollowCameraSettings.xml". The camera loads it for a vehicle
// standing and then moving, and steps a few frames: whatever the values
// (zeros, huge numbers, infinities read as limits), the camera must not
// crash, and its eye and orientation must stay finite numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "fuzz/support/MemoryFiles.h"
#include "physics/sim/cSimWorld.h"
#include "render/camera/Camera.h"
#include "vehicles/VehiclePlayer.h"
#include "worldfx/cameras/CameraHost.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/FollowCamera.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace {

class FuzzPlayer : public VehiclePlayer {
 public:
  bool GetCameraVehicleView(CameraVehicleView& out) override {
    out = view;
    out.mpCameraSettingsName = "Bike";
    return true;
  }
  float GetDriverAction(int32_t action) override { return action == 27 || action == 29 ? 0.5f : 0.0f; }
  CameraVehicleView view;
};

class FuzzHost : public CameraHost {
 public:
  VehiclePlayer* GetVehiclePlayer(Player*) override { return &player; }
  FuzzPlayer player;
};

struct Setup {
  fuzzfiles::cMemoryFiles files;
  cFileSystemManager manager;
  Setup() {
    Platform::SetDebugEcho(false);
    DisableDebugOutput();
    files.SetPlatformDrive("D:");
    manager.RegisterFileSystem(&files, "HOST");
    // A taken-over camera rolls on for five seconds of physics steps; at a
    // coarse step (five a second, a frequency the script function accepts)
    // the same code runs in a twelfth of the time.
    PhysicsFrequency = 5;
  }
};

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  setup.files.Clear();
  setup.files.Put(kFollowCameraSettingsFile, data, size);
  FuzzHost host;
  SetCameraHost(&host);
  {
    cSimWorld world;
    cCameraDirector director;
    // The type first: with no player yet, the camera's five-second take-over
    // roll runs once (at SetPlayer) instead of twice.
    director.SetType(cCameraDirector::kTypeFollow);
    director.GetGroup()->SetActiveCamera(cFollowCameraGroup::kChase);
    // Any non-null token: the host answers its own player.
    director.SetPlayer(reinterpret_cast<Player*>(&host));
    for (int frame = 0; frame < 8; ++frame) {
      host.player.view.mVelocity = {0.0f, frame < 4 ? 0.0f : 6.0f, frame * 3.0f};
      host.player.view.mLocalVelocity = {0.0f, 0.0f, frame * 3.0f - 6.0f};
      host.player.view.mbInHalfPipe = frame >= 4;
      host.player.view.mPosition += host.player.view.mVelocity * (1.0f / 60.0f);
      host.player.view.mBodyPosition = host.player.view.mPosition;
      director.UpdateAll(1.0f / 60.0f);
      const RenderCamera* camera = director.GetGroup()->GetFollowCamera()->GetRenderCamera();
      if (camera == nullptr || !Finite(camera->mEye)) abort();
      for (const cVector3& row : camera->mRotation.row)
        if (!Finite(row)) abort();
    }
  }
  SetCameraHost(nullptr);
  return 0;
}
