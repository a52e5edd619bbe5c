// Fixtures of the particle tests: a handle table and a manager with its
// loader, descriptions written as text and loaded from memory, parts made in
// the test that log what the system calls, and channel access by name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "particles/ParticleComponents.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cParticleSystem.h"
#include "support/DebugCapture.h"

namespace particletest {

// A description file around the systems' elements.
inline std::string File(const std::string& systems) { return "<Root FileVersion=\"1.0\">\n" + systems + "</Root>\n"; }
// One "ParticleSystem" element.
inline std::string System(const std::string& name, int maxParticles, const std::string& body) {
  return "<ParticleSystem Name=\"" + name + "\" MaxParticles=\"" + std::to_string(maxParticles) + "\">" + body +
         "</ParticleSystem>\n";
}
// A renderer element of one frame (no texture manager: no texture).
inline std::string Renderer(const std::string& className, const std::string& keys = "", int frames = 1) {
  std::string text = "<Renderer Name=\"" + className + "\" " + keys + ">";
  for (int i = 0; i < frames; ++i) text += "<ParticleInfo Texture=\"tex\" Box=\"box\"/>";
  return text + "</Renderer>";
}
inline std::string Flat() { return Renderer("cRendererFlatFaceme"); }
inline std::string Behaviour(const std::string& className, const std::string& keys = "") {
  return "<Behaviour Name=\"" + className + "\" " + keys + "/>";
}
inline std::string Initialiser(const std::string& className, const std::string& keys = "",
                               const std::string& children = "") {
  return "<Initialiser Name=\"" + className + "\" " + keys + ">" + children + "</Initialiser>";
}

// Reads description text through a loader, as the owners do (missing keys
// silent) but without the text log, which would only print.
inline bool LoadText(ParticleSystemLoader& loader, const std::string& text) {
  std::vector<char> bytes(text.begin(), text.end());
  cFixedMemoryStream stream(bytes.data(), uint32_t(bytes.size()), int32_t(bytes.size()), kOpenRead);
  cXMLSerialiser serialiser(&stream, 0, 1.0f);
  serialiser.SetReportMask(cSerialiser::kSeverityMissing);
  return loader.Load(&serialiser);
}

// A channel of a record by name (the test fails on a missing channel, whose
// writes go to a scratch value).
template <typename T>
T& Channel(cParticleSystem* system, char* record, const char* name) {
  cFieldLayout::Handle handle;
  system->GetLayout().GetField(handle, name);
  EXPECT_GE(handle.mOffset, 0) << name;
  static T scratch{};
  return handle.mOffset >= 0 ? cFieldLayout::Field<T>(record, handle) : scratch;
}

// A behaviour made in the test: logs its calls with its tag and rejects the
// particles whose channel "Kill" is non-zero.
class LogBehaviour : public cParticleBehaviourBase {
 public:
  LogBehaviour(std::vector<std::string>* log, std::string tag) : mpLog(log), mTag(std::move(tag)) {}
  const char* GetClassName() const override { return "LogBehaviour"; }
  bool Bind(cParticleSystem* system) { return system->BindChannel(mKill, "Kill", kChannelU32); }
  void Start(char* record) override { mpLog->push_back(mTag + ".Start"); }
  bool UpdateParticle(float, char* record) override {
    mpLog->push_back(mTag + ".Update");
    return mKill.mOffset < 0 || cFieldLayout::Field<uint32_t>(record, mKill) == 0;
  }

 private:
  std::vector<std::string>* mpLog;
  std::string mTag;
  cFieldLayout::Handle mKill;
};

// A renderer made in the test: counts its renders and the slots it was
// handed, newest first.
class CountingRenderer : public cParticleRendererBase {
 public:
  const char* GetClassName() const override { return "CountingRenderer"; }
  void Render(cParticleIterator& iterator) override {
    ++mRenders;
    for (; iterator.Record() != nullptr; iterator.Next()) mSlots.push_back(iterator.Index());
  }
  void BeginRender(int32_t) override {}
  void EndRender() override {}
  void Start(char*) override { mStarts++; }

  int mRenders = 0;
  int mStarts = 0;
  std::vector<int32_t> mSlots;
};

// A handle table, a manager of capacity 80 and a loader, as the level's
// effects make them.
class ParticleFixture : public ::testing::Test {
 protected:
  void SetUp() override { mpManager = new ParticleManager(80); }
  void TearDown() override { delete mpManager; }

  bool Load(const std::string& text) { return LoadText(mLoader, text); }
  cParticleSystem* Find(const char* name) const { return mpManager->FindSystem(name).Get(); }
  // Allocates, lets fill write the record, and emits; the record or null.
  template <typename Fill>
  char* Emit(cParticleSystem* system, Fill fill) {
    char* record = system->AllocParticle();
    if (record == nullptr) return nullptr;
    fill(record);
    system->EmitParticle(record);
    return record;
  }
  char* Emit(cParticleSystem* system) {
    return Emit(system, [](char*) {});
  }

  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
};

}  // namespace particletest
