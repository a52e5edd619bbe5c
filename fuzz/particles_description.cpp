// Fuzzes the particle description loader and everything a loaded system
// does: the input is a whole description file, read into a manager; every
// system is then fed particles, updated and drawn for a few frames through
// both of the manager's passes. A system must never hold more live particles
// than its pool, its walk must return each live particle once, and channel
// lookups after loading must never grow its layout.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/QuietLog.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "render/camera/Camera.h"
#include "render/frame/Frame.h"
#include "render/view/View.h"

namespace {

// A headless 16 x 16 device with a camera looking along +z, and the handle
// table, made once per process.
struct ParticleFuzzSetup {
  cHandleTable mTable{kHandleTableSlots};
  ParticleFuzzSetup() {
    Platform::SetDebugEcho(false);
    GraphicsStartup("fuzz", 2, 16.0f, 16.0f, 32);
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mNear = 0.5f;
    Renderer::SetCamera(camera, false);
  }
  ~ParticleFuzzSetup() { GraphicsShutdown(); }
};

// Particles fed to each system per frame.
constexpr int kEmitPerFrame = 6;
constexpr int kFrames = 4;

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ParticleFuzzSetup setup;
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  ParticleManager manager(8);
  ParticleSystemLoader loader;
  {
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    loader.Load(&serialiser);
  }
  Check(manager.GetCount() <= manager.GetCapacity());
  for (int frame = 0; frame < kFrames; ++frame) {
    for (uint32_t i = 0; i < manager.GetCount(); ++i) {
      cParticleSystem* system = manager.GetSystem(i);
      Check(system != nullptr && system->IsInitialised());
      const uint32_t layoutBytes = system->GetLayout().Size();
      const cFieldLayout::Handle position = system->FindParameter("Position");
      const cFieldLayout::Handle velocity = system->FindParameter("Velocity");
      const cFieldLayout::Handle colour = system->FindParameterF32("Colour");
      const cFieldLayout::Handle missing = system->FindParameterMatrix33("NoSuchChannelHere");
      Check(missing.mOffset == -1 && system->GetLayout().Size() == layoutBytes);
      for (int n = 0; n < kEmitPerFrame; ++n) {
        char* record = system->AllocParticle();
        if (record == nullptr) break;
        const float spread = static_cast<float>(n + frame) * 0.25f;
        if (position.mOffset >= 0) cFieldLayout::Field<cVector3>(record, position) = cVector3(spread, 0.0f, 5.0f);
        if (velocity.mOffset >= 0) cFieldLayout::Field<cVector3>(record, velocity) = cVector3(1.0f, spread, 0.0f);
        if (colour.mOffset >= 0) cFieldLayout::Field<uint32_t>(record, colour) = 0xFFFFFFFFu;
        system->EmitParticle(record);
      }
      Check(system->GetLiveCount() >= 0 && system->GetLiveCount() <= system->GetCapacity());
      int32_t walked = 0;
      cParticleIterator it;
      for (it.Begin(system); it.Record() != nullptr; it.Next()) ++walked;
      Check(walked == system->GetLiveCount());
    }
    manager.Update(1.0f / 30.0f);
    manager.Render(cVector3(0.0f, 0.0f, 0.0f), ParticleManager::kRenderRadius);
    manager.RenderAll();
  }
  uint32_t live = 0;
  for (uint32_t i = 0; i < manager.GetCount(); ++i) live += uint32_t(manager.GetSystem(i)->GetLiveCount());
  Check(live == manager.CountLiveParticles());
  return 0;
}
