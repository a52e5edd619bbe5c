// The demo dirt bike drawn from its right side on the software device after
// its frame update: at rest, steered, counter-steered in a full powerslide,
// and with both suspensions compressed; then the demo rider seated on it and
// thrown off as a ragdoll. Each picture equals its golden image
// (uncompressed 32-bit Targa files in golden/ beside this test).
// ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing (look at
// them before committing them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MotorbikeFixture.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsFormats.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/AnimTweak.h"
#include "anim/JigPhysics.h"
#include "anim/RiderAnimManager.h"
#include "anim/Skeleton.h"
#include "physics/body/BodyContact.h"
#include "render/device/Device.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ShaderContent.h"
#include "vehicles/Rider.h"

namespace motorbike_test {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr int kTolerance = 2;

std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/vehicles/golden" / (name + ".tga");
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

class MotorbikeGolden : public MotorbikeTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    MotorbikeTest::SetUp();
    if (HasFatalFailure()) return;
    rendertest::CopyShaderContent(mTop);
    ASSERT_EQ(RendererStartup(), 1);
    Renderer::ResetSceneLights();
    mpBike = MakeBike("TestDirtBike", cVector3(0.0f, 0.55f, 0.0f));
    ASSERT_NE(mpBike, nullptr);
  }

  // What is drawn after the bike (the rider's fixture adds it).
  virtual void DrawMore(uint32_t) {}

  // The bike from its right side: the eye 2.4 units out along x (from
  // mEye), looking back at it, the bike's front to the right of the picture.
  std::vector<uint32_t> Draw(float overlay = 0.0f) {
    mpBike->Update();
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mWindowWidth = 1.0f;
    camera.mWindowHeight = float(kHeight) / float(kWidth);
    camera.mNear = 0.5f;
    camera.mFar = 50.0f;
    camera.mFogColour = cARGB(0.35f, 0.45f, 0.55f, 1.0f);
    camera.mEye = mEye;
    camera.mRotation = cMatrix33({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(),
                                    Renderer::kViewClearColour | Renderer::kViewClearDepth));
    const uint32_t flags = kRenderLit | kRenderSun;
    for (int32_t k = 0; k < mpBike->mPartCount; ++k)
      if (mpBike->mpParts[k].HasModel()) mpBike->mpParts[k].mModel.Render(flags);
    for (AnimatedPartSlot& slot : mpBike->mSlots)
      if (slot.mbLoaded != 0) slot.mModel.Render(flags);
    for (int32_t w = 0; w < Motorbike::kWheelCount; ++w) mpBike->mpWheels[w].mModel.Render(flags);
    DrawMore(flags);
    if (overlay > 0.0f) {
      OverlayVertex strips[8 * 18];
      VehicleFrame::BuildOverlayStrips(overlay, strips);
      DrawVehicleScreenOverlay(&camera, strips, 8, 18);
    }
    Platform::GraphicsDevice* device = Renderer::GetDevice();
    std::vector<uint32_t> pixels;
    Platform::Surface* target = nullptr;
    device->GetRenderTarget(&target);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        pixels.push_back(
            Platform::DecodeTexel(target->GetFormat(), target->Data(), target->Pitch(), x, y, nullptr, 0, false) |
            0xFF000000u);
    target->Release();
    return pixels;
  }

  void ExpectGolden(const std::string& name, float overlay = 0.0f) {
    const std::vector<uint32_t> frame = Draw(overlay);
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(GoldenPath(name), kWidth, kHeight, frame));
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(GoldenPath(name), kWidth, kHeight, &golden))
        << GoldenPath(name) << " is missing or not a Targa file";
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      bool same = true;
      for (int shift : {0, 8, 16})
        same = same && std::abs(Channel(frame[i], shift) - Channel(golden[i], shift)) <= kTolerance;
      if (!same && differing++ < 5)
        ADD_FAILURE() << name << " pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i]
                      << ", golden " << golden[i];
    }
    EXPECT_EQ(differing, 0) << name;
  }

  Motorbike* mpBike = nullptr;
  cVector3 mEye{2.4f, 0.7f, 0.0f};
};

TEST_F(MotorbikeGolden, AtRestSteeredCounterSteeredAndCompressed) {
  ExpectGolden("bike_at_rest");
  mpBike->mModel.mSteer = 0.8f;
  ExpectGolden("bike_steered");
  // Full powerslide with full counter-steer: the bars turn the other way.
  mpBike->mModel.mPowerslide = 1.0f;
  mpBike->mWords.mCounterSteer = 1.0f;
  ExpectGolden("bike_counter_steered");
  mpBike->mModel.mSteer = 0.0f;
  mpBike->mModel.mPowerslide = 0.0f;
  for (int w = 0; w < 2; ++w) mpBike->mModel.mWheel[w].mSuspensionPosition = 0.12f;
  ExpectGolden("bike_compressed");
}

// The speed-blur overlay over the bike at rest, at the drunk strength: a
// reduced copy of the frame laid over it, faint in the middle and full at
// the rim, so the edges smear.
TEST_F(MotorbikeGolden, TheSpeedBlurOverlaySmearsTheRimAndKeepsTheMiddle) {
  const std::vector<uint32_t> plain = Draw();
  ExpectGolden("bike_speed_blur", VehicleFrame::kDrunkOverlay);
  const std::vector<uint32_t> blurred = Draw(VehicleFrame::kDrunkOverlay);
  // Where the picture changes most: towards the rim.
  const auto change = [&](uint32_t x0, uint32_t x1) {
    int total = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = x0; x < x1; ++x)
        for (int shift : {0, 8, 16})
          total += std::abs(Channel(blurred[y * kWidth + x], shift) - Channel(plain[y * kWidth + x], shift));
    return total;
  };
  EXPECT_GT(change(0, kWidth / 8) + change(kWidth - kWidth / 8, kWidth), 2 * change(kWidth * 7 / 16, kWidth * 9 / 16));
}

// The demo rider on the demo bike: the skeletons, the shared clips and the
// dirt bike's riding clips (ids 59 on, in the order the script's loader
// gives them) from a copy of the demo content, the rider made and loaded as
// the player's AddRider does, and the animation controllers run each frame
// as the in-game frame runs them.
class RiderGolden : public MotorbikeGolden {
 protected:
  void SetUp() override {
    MotorbikeGolden::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
    const std::filesystem::path content = std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content";
    for (const char* folder : {"Characters", "Animations"})
      std::filesystem::copy(content / folder, mTop / folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(mTop / "Settings");
    std::filesystem::copy(content / "Settings" / "AnimTweak.xml", mTop / "Settings" / "AnimTweak.xml");
    ASSERT_TRUE(LoadAnimTweak(kAnimTweakFileName));
    SkeletonLibrary* skeletons = SkeletonLibrary::Create();
    for (int32_t slot = 0; slot < SkeletonLibrary::kSlotCount; ++slot)
      ASSERT_TRUE(skeletons->LoadSkeleton(slot, SkeletonLibrary::kSkeletonFiles[slot])) << slot;
    std::vector<ClipRequest> requests;
    auto request = [&](uint32_t id, const std::string& file) {
      ClipRequest r{};
      r.mClipId = id;
      std::snprintf(r.mFileName, sizeof r.mFileName, "%s", file.c_str());
      requests.push_back(r);
    };
    request(0, "Animations/RagDoll/morcar_ragdoll.bac");
    request(1, "Animations/RagDoll/maleped_ragdoll.bac");
    request(2, "Animations/RagDoll/morcar_bail.bac");
    request(3, "Animations/RagDoll/morcar_mid_point.bac");
    const char* const riding[] = {"Cube1/base_dn",
                                  "Cube1/base_up",
                                  "Cube1/BF_top",
                                  "Cube1/BF",
                                  "Cube1/BF_bot",
                                  "Cube1/BF_imp",
                                  "Cube1/steering_top",
                                  "Cube1/steering",
                                  "Cube1/steering_bot",
                                  "Cube1/steering_imp",
                                  "Cube1/BF_nitro",
                                  "Cube1/steering_BF_nitro",
                                  "Cube1/steering_BF_top",
                                  "Cube1/steering_BF",
                                  "Cube1/steering_BF_bot",
                                  "Cube1/steering_BF_imp",
                                  "Cube2/base",
                                  "Cube2/BF",
                                  "Cube2/steering_left",
                                  "Cube2/steering_right",
                                  "Cube2/steering_BF_left",
                                  "Cube2/steering_BF_right",
                                  "static",
                                  "static_steer_left",
                                  "static_steer_right",
                                  "reverse_loop",
                                  "reverse_into",
                                  "reverse_left",
                                  "reverse_right"};
    for (uint32_t i = 0; i < std::size(riding); ++i)
      request(59 + i, std::string("Animations/Dirt/Generic/") + riding[i] + ".bac");
    AnimClipLibrary* clips = AnimClipLibrary::Create();
    ASSERT_NE(clips, nullptr);
    ASSERT_EQ(clips->LoadClips(requests.data(), static_cast<int32_t>(requests.size())),
              static_cast<int32_t>(requests.size()));
    RiderAnimManager::ResetSharedRandom();

    mpRider = new Rider(&mPlayer, mpBike, 2);  // the dirt bike's manager
    ASSERT_TRUE(mpRider->LoadCharacter("Riders/DemoRider", mpBike->mChassisOffset, false));
    ASSERT_NE(mpRider->GetAnimManager(), nullptr);
    const cVector3 at = mpBike->GetPosition();
    mpRider->Reset(&at, &kMatrix33Identity);
  }
  void TearDown() override {
    delete mpRider;
    mpRider = nullptr;
    AnimClipLibrary::Destroy();
    SkeletonLibrary::Destroy();
    AnimTweak::Reset();
    BodyContact::ResetPool();
    MotorbikeGolden::TearDown();
  }

  // One frame of the rider: its own step after the vehicle, the light
  // physics (the ragdoll), then the controllers pose the model.
  void Step(int frames) {
    for (int n = 0; n < frames; ++n) {
      mpBike->Update();
      mpRider->Update(kFrame);
      GetWorldJigPhysics().Step(kFrame, 0);
      AnimController::UpdateAll(kFrame);
      AnimController::PostUpdateAll(kFrame);
    }
  }
  void DrawMore(uint32_t flags) override { mpRider->mModelInstance.Render(flags); }

  Rider* mpRider = nullptr;
};

TEST_F(RiderGolden, SeatedOnTheBikeAndThrownOffAsARagdoll) {
  Step(30);
  ASSERT_FALSE(mpRider->IsRagdollMode());
  ExpectGolden("rider_seated");

  // A crash: the rider leaves the bike forwards and up and tumbles.
  mpBike->mModel.mCrashCheckVector = {0.0f, 0.0f, 6.0f};
  mpBike->mModel.TriggerCrash(1);
  Step(1);
  ASSERT_TRUE(mpRider->IsRagdollMode());
  EXPECT_EQ(mpRider->mRagdoll.mbInjury, 1u) << "a bail's ragdoll can break bones";
  const cVector3 start = mpRider->mRagdoll.mParts[0].mPosition;
  Step(45);
  const cVector3 torso = mpRider->mRagdoll.mParts[0].mPosition;
  EXPECT_GT(torso.z - start.z, 0.5f);  // it flies forwards
  mEye = torso + cVector3(2.4f, 0.0f, 0.0f);
  ExpectGolden("rider_ragdoll");
}

}  // namespace
}  // namespace motorbike_test
