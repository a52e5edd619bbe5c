// Particle update and drawing against baselines doing the same work in the
// same run: a typical system (momentum, gravity, lifetime, colour fade, fade
// in and out) updated at 1,000 and 10,000 live particles beside a plain
// struct-array loop of the same arithmetic; and 200 particles (one face-me
// batch) drawn through cRendererSimpleFaceme beside Renderer::DrawFaceMeSprites
// fed the same sprites, on a 640 x 480 view with the game's shaders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "bench/support/ContentFrame.h"
#include "bench/support/FrameScene.h"
#include "core/serial/Serial.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleRenderers.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"

namespace {

using namespace benchframe;

constexpr float kStep = 1.0f / 60.0f;

const char kTypical[] =
    "<Root FileVersion=\"1.0\"><ParticleSystem Name=\"Typical\" MaxParticles=\"%d\">"
    "<Behaviour Name=\"cBehaviourMomentum\"/><Behaviour Name=\"cBehaviourGravity\"/>"
    "<Behaviour Name=\"cBehaviourLifetime\"/><Behaviour Name=\"cBehaviourColourFade\"/>"
    "<Behaviour Name=\"cBehaviourFadeInOut\"/>"
    "<Renderer Name=\"cRendererSimpleFaceme\"><ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer>"
    "</ParticleSystem></Root>";

// One system of capacity n from the description above, in its manager.
struct TypicalSystem {
  cHandleTable table{kHandleTableSlots};
  ParticleManager manager{4};
  ParticleSystemLoader loader;
  cParticleSystem* system = nullptr;
  Lcg lcg;  // goes on across fills, so that each fill's particles lie elsewhere

  explicit TypicalSystem(int n) {
    std::vector<char> text(sizeof kTypical + 16);
    text.resize(size_t(snprintf(text.data(), text.size(), kTypical, n)));
    cFixedMemoryStream stream(text.data(), uint32_t(text.size()), int32_t(text.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.SetReportMask(cSerialiser::kSeverityMissing);
    loader.Load(&serialiser);
    system = manager.FindSystem("Typical").Get();
  }
  // n more live particles spread before a camera at the origin looking along +z.
  void Fill(int n, float life) {
    const cFieldLayout& layout = system->GetLayout();
    cFieldLayout::Handle h[9];
    const char* names[9] = {"Position",   "Velocity",    "Life",  "Colour", "FinalColour",
                            "FadeInTime", "FadeOutTime", "Width", "Height"};
    for (int k = 0; k < 9; ++k) layout.GetField(h[k], names[k]);
    for (int i = 0; i < n; ++i) {
      char* r = system->AllocParticle();
      if (r == nullptr) return;
      const float z = 10.0f + lcg.Next() * 40.0f;
      cFieldLayout::Field<cVector3>(r, h[0]) = cVector3((lcg.Next() - 0.5f) * z, (lcg.Next() - 0.5f) * z * 0.75f, z);
      cFieldLayout::Field<cVector3>(r, h[1]) = cVector3(lcg.Next(), lcg.Next() * 4.0f, lcg.Next());
      cFieldLayout::Field<float>(r, h[2]) = life;
      cFieldLayout::Field<uint32_t>(r, h[3]) = 0xFFFFC080u;
      cFieldLayout::Field<uint32_t>(r, h[4]) = 0x00402010u;
      cFieldLayout::Field<float>(r, h[5]) = 0.2f;
      cFieldLayout::Field<float>(r, h[6]) = 0.5f;
      cFieldLayout::Field<float>(r, h[7]) = 0.1f * z / 10.0f;
      cFieldLayout::Field<float>(r, h[8]) = 0.1f * z / 10.0f;
      system->EmitParticle(r);
    }
  }
};

void BM_ParticleUpdate(benchmark::State& state) {
  SetDebugEcho(false);
  const int n = int(state.range(0));
  TypicalSystem typical(n);
  // A life long enough that no particle dies while the benchmark runs.
  typical.Fill(n, 1e9f);
  for (auto _ : state) typical.system->Update(kStep);
  if (typical.system->GetLiveCount() != n) state.SkipWithError("particles died");
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000);

// Baseline: the same arithmetic over a plain array of structs.
struct PlainParticle {
  cVector3 position, velocity;
  float life, age, fade, fadeIn, fadeOut;
  uint32_t colour, startColour, finalColour;
  bool live;
};

void BM_ParticleUpdatePlainArray(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<PlainParticle> particles(static_cast<size_t>(n));
  Lcg lcg;
  for (PlainParticle& p : particles) {
    p.position = cVector3(lcg.Next(), lcg.Next(), 10.0f + lcg.Next());
    p.velocity = cVector3(lcg.Next(), lcg.Next() * 4.0f, lcg.Next());
    p.life = 1e9f;
    p.age = 0.0f;
    p.fadeIn = 0.2f;
    p.fadeOut = 0.5f;
    p.startColour = p.colour = 0xFFFFC080u;
    p.finalColour = 0x00402010u;
    p.live = true;
  }
  const cVector3 gravity(0.0f, -9.81f, 0.0f);
  for (auto _ : state) {
    for (PlainParticle& p : particles) {
      if (!p.live) continue;
      p.position += p.velocity * kStep;
      p.velocity += gravity * kStep;
      p.age += kStep;
      if (!(p.age < p.life)) {
        p.live = false;
        continue;
      }
      const float f = p.age / p.life;
      uint32_t colour = 0;
      for (int shift = 24; shift >= 0; shift -= 8) {
        const float from = float((p.startColour >> shift) & 0xFF), to = float((p.finalColour >> shift) & 0xFF);
        colour |= (uint32_t(int32_t(from * (1.0f - f) + to * f)) & 0xFF) << shift;
      }
      p.colour = colour;
      const float in = p.age / p.fadeIn, out = (p.life - p.age) / p.fadeOut;
      float fade = in < out ? in : out;
      p.fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    }
    benchmark::DoNotOptimize(particles.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ParticleUpdatePlainArray)->Arg(1000)->Arg(10000);

constexpr int kDrawn = int(cRendererSimpleFaceme::kFaceMeBatchSprites);

void BM_ParticlesDrawnFaceMe(benchmark::State& state) {
  ContentFrame frame;
  TypicalSystem typical(kDrawn);
  typical.Fill(kDrawn, 1e9f);
  for (auto _ : state) typical.system->Render();
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawn);
}
BENCHMARK(BM_ParticlesDrawnFaceMe);

// The same batch with ages spread over a one-second life: sprites fading
// in, whole and fading out, as a running effect draws them (the batch above
// is all just emitted, so its faded-in alpha is 0 everywhere).
void BM_ParticlesDrawnFaceMeAgesSpread(benchmark::State& state) {
  ContentFrame frame;
  TypicalSystem typical(kDrawn);
  constexpr int kWaves = 10;
  for (int wave = 0; wave < kWaves; ++wave) {
    typical.Fill(kDrawn / kWaves, 1.0f);
    typical.system->Update(0.95f / kWaves);
  }
  if (typical.system->GetLiveCount() != kDrawn) state.SkipWithError("particles died");
  for (auto _ : state) typical.system->Render();
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawn);
}
BENCHMARK(BM_ParticlesDrawnFaceMeAgesSpread);

// Baseline: the sprites the renderer makes of those particles, handed to the
// renderer core directly with the same device state.
void BM_FaceMeSpritesDirect(benchmark::State& state) {
  ContentFrame frame;
  TypicalSystem typical(kDrawn);
  typical.Fill(kDrawn, 1e9f);
  std::vector<cVector3> positions;
  std::vector<FaceMeSprite> sprites;
  cFieldLayout::Handle position, width, height;
  typical.system->GetLayout().GetField(position, "Position");
  typical.system->GetLayout().GetField(width, "Width");
  typical.system->GetLayout().GetField(height, "Height");
  cParticleIterator it;
  for (it.Begin(typical.system); it.Record() != nullptr; it.Next()) {
    positions.push_back(cFieldLayout::Field<cVector3>(it.Record(), position));
    FaceMeSprite s{};
    s.mHalfWidth = cFieldLayout::Field<float>(it.Record(), width);
    s.mHalfHeight = cFieldLayout::Field<float>(it.Record(), height);
    s.mColour = 0xFFFFC080u;
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::memcpy(s.mUV, uv, sizeof uv);
    sprites.push_back(s);
  }
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetTexture(0, Renderer::GetWhiteTexture());
  for (auto _ : state) Renderer::DrawFaceMeSprites(positions.data(), sprites.data(), uint32_t(sprites.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawn);
}
BENCHMARK(BM_FaceMeSpritesDirect);

}  // namespace
