// Loading the same object from its binary and its XML form: a settings-like
// object of a few hundred fields with vectors, texts and lists, saved once in
// each form and loaded through the matching serialiser. The XML figure
// includes the parse; the binary one the keyed search of every field.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Kiln/Maths.h"
#include "Kiln/strformat.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Measures how long a filled settings object takes to load through a given serialiser class. Saved
// writes the object into memory once before the timing, and LoadSettings reads those bytes back
// into a fresh object on each iteration. One Serialise method serves both directions, so the order
// of its calls is the layout of the file, and the mode of the stream beneath decides whether
// fields are written or read.
constexpr int kTweaks = 200;
constexpr int kItems = 100;

struct cItem {
  char mName[32] = "";
  int32_t mId = 0;
  float mMass = 0.0f;
  bool mbEnabled = false;
  cVector3 mPos{};
};

struct cSettings : cSerialiseObject {
  float mTweaks[kTweaks] = {};
  cItem mItems[kItems];
  // Owned here and released with delete[], so whatever a load stores must come from new[].
  float* mpCurve = nullptr;
  uint32_t mCurveCount = 0;
  cMatrix43 mFrame{};

  cSettings() = default;
  ~cSettings() override { delete[] mpCurve; }
  const char* GetClassName() const override { return "cSettings"; }

  // Expects a fresh object, since mpCurve is overwritten without a delete[]. The values stay
  // inside the limits Serialise passes: the last tweak is 199 * 0.37 = 73.63, the last mass 109.
  void Fill() {
    for (int i = 0; i < kTweaks; ++i) mTweaks[i] = static_cast<float>(i) * 0.37f;
    for (int i = 0; i < kItems; ++i) {
      strnformat(mItems[i].mName, sizeof mItems[i].mName, "item_%d", i);
      mItems[i].mId = i;
      mItems[i].mMass = 10.0f + static_cast<float>(i);
      mItems[i].mbEnabled = i % 2 == 0;
      mItems[i].mPos = {static_cast<float>(i), 0.5f, -static_cast<float>(i)};
    }
    mCurveCount = 16;
    mpCurve = new float[mCurveCount];
    for (uint32_t k = 0; k < mCurveCount; ++k) mpCurve[k] = static_cast<float>(k) * 0.125f;
  }

  bool Serialise(cSerialiser* s) override {
    bool ok = s->BeginObject("Tweaks", kObjectPlain);
    char name[32];
    for (int i = 0; i < kTweaks; ++i) {
      strnformat(name, sizeof name, "mTweak%d", i);
      // The call stands left of && so that it runs even after an earlier failure; the other way
      // round, one bad field would skip the later ones.
      ok = s->Serialise(name, &mTweaks[i], -1000.0f, 5000.0f) && ok;
    }
    s->EndObject("Tweaks");
    ok = s->Serialise("Curve", &mpCurve, &mCurveCount) && ok;
    ok = s->Serialise("Frame", &mFrame) && ok;
    for (int i = 0; i < kItems; ++i) {
      cItem& item = mItems[i];
      // The items form a run of siblings: the first opens it, the other 99 step along it, and one
      // EndObject closes it after the loop. A missing item ends the load at once.
      const bool begun = i == 0 ? s->BeginObject("Item", kObjectPlain) : s->NextSibling("Item");
      if (!begun) return false;
      ok = s->Serialise("Name", item.mName) && ok;
      ok = s->Serialise("Id", &item.mId, 0, 1000000) && ok;
      ok = s->Serialise("Mass", &item.mMass, 0.0f, 1000.0f) && ok;
      ok = s->Serialise("Enabled", &item.mbEnabled) && ok;
      ok = s->Serialise("Pos", &item.mPos) && ok;
    }
    s->EndObject("Item");
    return ok;
  }

  static constexpr int32_t kObjectPlain = cSerialiser::kObjectPlain;
};

template <typename Serialiser>
std::vector<char> Saved() {
  std::vector<char> memory(1 << 20);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    cSettings settings;
    settings.Fill();
    Serialiser serialiser(&stream, 0, 1.0f);
    serialiser.Open();
    settings.Serialise(&serialiser);
    serialiser.Close();
  }
  // Cuts the 1 MiB buffer to the bytes written, so that a load sees no unused tail.
  memory.resize(static_cast<size_t>(stream.GetLength()));
  return memory;
}

template <typename Serialiser>
void LoadSettings(benchmark::State& state) {
  Platform::SetDebugEcho(false);
  std::vector<char> file = Saved<Serialiser>();
  for (auto _ : state) {
    cFixedMemoryStream stream(file.data(), static_cast<uint32_t>(file.size()), static_cast<int32_t>(file.size()),
                              kOpenRead);
    Serialiser serialiser(&stream, 0, 1.0f);
    cSettings settings;
    if (!serialiser.Open() || !settings.Serialise(&serialiser)) state.SkipWithError("the file did not load");
    serialiser.Close();
    benchmark::DoNotOptimize(settings.mItems[kItems - 1].mMass);
  }
  // The two forms differ in size, so compare them by time per iteration, not by bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  Platform::SetDebugEcho(true);
}

void BM_Load_Binary(benchmark::State& state) { LoadSettings<cBinSerialiser>(state); }
BENCHMARK(BM_Load_Binary);

void BM_Load_XML(benchmark::State& state) { LoadSettings<cXMLSerialiser>(state); }
BENCHMARK(BM_Load_XML);

}  // namespace
