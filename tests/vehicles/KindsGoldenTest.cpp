// The demo ATV and trike drawn from the front right on the software device
// after their frame update, at rest and steered with one front wheel
// compressed, the mini car steered, the kart with its front-left wheel
// compressed (its wishbone, camber and track following), and Voviv's model at its body's pose; each picture equals its
// golden image (uncompressed 32-bit Targa files in golden/ beside this
// test). ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing (look
// at them before committing them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AtvFixture.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsFormats.h"
#include "render/device/Device.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ShaderContent.h"
#include "vehicles/Car.h"
#include "vehicles/Kart.h"
#include "vehicles/Trike.h"
#include "vehicles/Voviv.h"

namespace atv_test {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
// Largest gap allowed in one colour channel, on the 0 to 255 scale: 100 against 102 passes, 100
// against 103 makes the pixel count as differing.
constexpr int kTolerance = 2;

// ZORVEX_SOURCE_DIR must be set, because the result of getenv goes into the path without a check.
std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/vehicles/golden" / (name + ".tga");
}

// The result is signed so that subtracting two channels can go below zero before std::abs.
int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The vector must not have zero length, since its length is the divisor.
cVector3 Unit(const cVector3& v) { return v * (1.0f / v.Length()); }

class KindsGolden : public AtvTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    AtvTest::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so it has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    // The parent folder is made first because the recursive copy creates only the last folder of
    // its destination.
    std::filesystem::create_directories(mTop / "Characters");
    std::filesystem::copy(std::filesystem::path(source) / "Content" / "Characters" / "Voviv",
                          mTop / "Characters" / "Voviv", std::filesystem::copy_options::recursive);
    rendertest::CopyShaderContent(mTop);
    ASSERT_EQ(RendererStartup(), 1);
    Renderer::ResetSceneLights();
  }

  // The eye up and to the front right, looking at the vehicle's middle.
  void Begin() {
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mWindowWidth = 1.0f;
    // 96 / 128 gives 0.75, the shape of the picture, so the view is not stretched.
    camera.mWindowHeight = float(kHeight) / float(kWidth);
    camera.mNear = 0.5f;
    camera.mFar = 50.0f;
    camera.mFogColour = cARGB(0.35f, 0.45f, 0.55f, 1.0f);
    camera.mEye = cVector3(2.0f, 1.6f, 2.2f);
    // From the eye to the target is (-2, -1.15, -2.2), about 3.19 long, well between the near and
    // far planes. The right vector comes from the world's up, so the camera has no roll; looking
    // straight up or down would make that cross product zero.
    const cVector3 forward = Unit(cVector3(0.0f, 0.45f, 0.0f) - camera.mEye);
    const cVector3 right = Unit(cVector3(0.0f, 1.0f, 0.0f).Cross(forward));
    camera.mRotation = cMatrix33(right, forward.Cross(right), forward);
    // Colour and depth are both cleared, so a test that draws twice carries nothing over from its
    // first picture.
    EXPECT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(),
                                    Renderer::kViewClearColour | Renderer::kViewClearDepth));
  }

  // Update runs before the drawing so that steering or suspension values a test has just written
  // reach the part, slot and wheel models.
  template <typename V>
  void DrawVehicle(V& vehicle) {
    vehicle.Update();
    Begin();
    const uint32_t flags = kRenderLit | kRenderSun;
    for (int32_t k = 0; k < vehicle.mPartCount; ++k)
      if (vehicle.mpParts[k].HasModel()) vehicle.mpParts[k].mModel.Render(flags);
    for (AnimatedPartSlot& slot : vehicle.mSlots)
      if (slot.mbLoaded != 0) slot.mModel.Render(flags);
    for (int32_t w = 0; w < V::kWheelCount; ++w) vehicle.mpWheels[w].mModel.Render(flags);
  }

  std::vector<uint32_t> Pixels() {
    Platform::GraphicsDevice* device = Renderer::GetDevice();
    std::vector<uint32_t> pixels;
    Platform::Surface* target = nullptr;
    device->GetRenderTarget(&target);
    // Pixels go in row by row, so pixel (x, y) lands at index y * 128 + x. Alpha is forced to 255
    // whatever the target holds.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        pixels.push_back(
            Platform::DecodeTexel(target->GetFormat(), target->Data(), target->Pitch(), x, y, nullptr, 0, false) |
            0xFF000000u);
    // Released only after the loop, which reads the surface's memory.
    target->Release();
    return pixels;
  }

  void ExpectGolden(const std::string& name) {
    const std::vector<uint32_t> frame = Pixels();
    // Only the exact value "1" writes the picture; anything else, or no value, compares.
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(GoldenPath(name), kWidth, kHeight, frame));
      return;
    }
    std::vector<uint32_t> golden;
    // A failed read leaves this function only; the calling test carries on after it.
    ASSERT_TRUE(goldenimage::ReadTarga(GoldenPath(name), kWidth, kHeight, &golden))
        << GoldenPath(name) << " is missing or not a Targa file";
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      bool same = true;
      // Just the three low bytes are compared; alpha is left out.
      for (int shift : {0, 8, 16})
        same = same && std::abs(Channel(frame[i], shift) - Channel(golden[i], shift)) <= kTolerance;
      // The count rises for each differing pixel but only the first five are printed: with 12
      // wrong pixels there are five messages, then the total of 12 below. Index 300 is reported as
      // (44, 2).
      if (!same && differing++ < 5)
        ADD_FAILURE() << name << " pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i]
                      << ", golden " << golden[i];
    }
    EXPECT_EQ(differing, 0) << name;
  }
};

TEST_F(KindsGolden, AtvAtRestAndSteeredWithAWheelCompressed) {
  // Placed 0.5 up by the respot: the point 0.5 lower puts the body at 0.55.
  Atv* atv = MakeQuad(cVector3(0.0f, 0.05f, 0.0f));
  ASSERT_NE(atv, nullptr);
  DrawVehicle(*atv);
  ExpectGolden("atv_at_rest");
  // The same vehicle is drawn again, so the picture at rest has to be taken before these values
  // change.
  atv->mModel.mSteer = 0.8f;
  atv->mModel.mWheels[1].mSuspensionPosition = 0.15f;
  DrawVehicle(*atv);
  ExpectGolden("atv_steered_compressed");
}

TEST_F(KindsGolden, TrikeAtRestAndSteeredWithItsFrontWheelCompressed) {
  Trike* trike = MakeTrike(&mPlayer, 0, kTrike, cVector3(0.0f, 0.05f, 0.0f), kMatrix33Identity);
  ASSERT_NE(trike, nullptr);
  DrawVehicle(*trike);
  ExpectGolden("trike_at_rest");
  trike->mModel.mSteer = 0.8f;
  trike->mModel.mWheels[0].mSuspensionPosition = 0.15f;
  trike->mModel.mWheels[2].mSuspensionPosition = 0.1f;
  DrawVehicle(*trike);
  ExpectGolden("trike_steered_compressed");
}

TEST_F(KindsGolden, MiniCarSteered) {
  mHooks.mPointFiles.Put("vehicles\\Cars\\Mini_Car\\Body.pts",
                         motorbike_test::ReadPoints(Slurp("vehicles/Cars/Mini_Car/Body.pts")));
  // The jitter belongs to the class, not to one car, so it is reset to keep earlier tests in the
  // same run from altering the picture.
  Car::ResetJitter();
  // The wheels' centres lie 0.3 below the body: the body at 0.6.
  Car* car = MakeCar(&mPlayer, 0, "Mini_Car", cVector3(0.0f, 0.1f, 0.0f), kMatrix33Identity);
  ASSERT_NE(car, nullptr);
  car->mModel.mSteer = 0.8f;
  DrawVehicle(*car);
  ExpectGolden("mini_car_steered");
}

TEST_F(KindsGolden, KartWithItsFrontLeftWheelCompressed) {
  mHooks.mPointFiles.Put("vehicles\\Karts\\QX_Kart_1\\Kart.pts",
                         motorbike_test::ReadPoints(Slurp("vehicles/Karts/QX_Kart_1/Kart.pts")));
  Kart::ResetJitter();
  // The wheels' centres lie 0.1 below the body: the body at 0.3.
  Kart* kart = MakeKart(&mPlayer, 0, "QX_Kart_1", cVector3(0.0f, -0.2f, 0.0f), kMatrix33Identity);
  ASSERT_NE(kart, nullptr);
  // Only this wheel is moved, so the two front corners differ in the picture.
  kart->mModel.mWheels[0].mSuspensionPosition = 0.1f;
  DrawVehicle(*kart);
  ExpectGolden("kart_front_left_compressed");
}

TEST_F(KindsGolden, VovivAtItsBodysPose) {
  Voviv* voviv = MakeVoviv(&mPlayer, 0, "Voviv", cVector3(0.0f, -1.0f, 0.0f), cMatrix33::RotationY(0.5f));
  ASSERT_NE(voviv, nullptr);
  voviv->Update();
  ModelInstance model;
  ASSERT_NE(model.LoadModel("Characters\\Voviv\\Voviv.rom", 0, 0, nullptr, 0), 0);
  // The model is loaded separately from the vehicle, so the body's pose is copied over by hand,
  // after the update that may change it.
  model.mPosition = voviv->mBody.mPosition;
  model.mMatrix = voviv->mBody.mRotation;
  Begin();
  model.Render(kRenderLit | kRenderSun);
  ExpectGolden("voviv");
  // Reached even when the comparison fails, since an assertion inside ExpectGolden does not end
  // this test.
  model.Release();
}

}  // namespace
}  // namespace atv_test
