// Loading XML data files through the serialiser beside a bare TinyXML parse
// of the same text: a settings-sized file (a few hundred tweak values) and a
// large data file (thousands of objects with lists and child composites).
// The serialiser's figure includes the parse, every field read with its
// range check, and the report log.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <string>
#include <vector>

#include "Kiln/Maths.h"
#include "Kiln/strformat.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Texts and loaders come in pairs: LoadSettings reads what SettingsText writes, and LoadLarge
// reads what LargeText writes, so names, nesting and counts must agree on both sides.
// LoadThroughSerialiser opens, loads and closes the text in each iteration, while ParseWithTinyXml
// only parses it. Each text is built once before the timed loop, and both report throughput
// against its size, which makes their figures directly comparable.
constexpr int kTweaks = 300;
constexpr int kItems = 5000;
constexpr int kListLength = 16;

// The values formatted here stay below 10000 in size, so "%f" needs at most 12 characters, as in
// "-2499.500000".
std::string Number(const char* format, double value) {
  char text[64];
  strnformat(text, sizeof text, format, value);
  return text;
}

// "Settings/Settings.xml"-like: one object of tweak values and a few objects
// with vectors.
std::string SettingsText() {
  std::string text = "<Root FileVersion=\"1.0000000\">\n  <Tweaks";
  for (int i = 0; i < kTweaks; ++i) {
    // Every third tweak is written as a whole number and the rest with decimals: 3 gives "21", 4
    // gives "1.480000". The largest, 297 * 7 = 2079, is inside the range LoadSettings checks.
    text +=
        " mTweak" + std::to_string(i) + "=\"" + (i % 3 == 0 ? std::to_string(i * 7) : Number("%f", i * 0.37)) + "\"";
  }
  text += " />\n";
  for (int i = 0; i < 20; ++i) {
    text += "  <Camera" + std::to_string(i) + " Fov=\"" + Number("%f", 60.0 + i) + "\">\n    <Offset X=\"" +
            Number("%f", i * 0.5) + "\" Y=\"1.5000000\" Z=\"-4.0000000\" />\n  </Camera" + std::to_string(i) + ">\n";
  }
  return text + "</Root>\n";
}

std::string LargeText() {
  std::string text = "<Root FileVersion=\"1.0000000\">\n";
  for (int i = 0; i < kItems; ++i) {
    text += "  <Item Name=\"item_" + std::to_string(i) + "\" Id=\"" + std::to_string(i) + "\" Mass=\"" +
            Number("%f", 10.0 + i * 0.01) + "\" Enabled=\"true\" Curve=\"";
    // Sixteen numbers from 0 to 1.875, with a comma before each but the first. That is 158
    // characters an item, about 790 KB over the 5000 items.
    for (int k = 0; k < kListLength; ++k) text += (k ? ", " : "") + Number("%f", k * 0.125);
    text += "\">\n    <Pos X=\"" + Number("%f", i * 1.5) + "\" Y=\"0.0000000\" Z=\"" + Number("%f", i * -0.5) +
            "\" />\n  </Item>\n";
  }
  return text + "</Root>\n";
}

void LoadSettings(cXMLSerialiser& s) {
  s.BeginObject("Tweaks", cSerialiser::kObjectPlain);
  char name[32];
  for (int i = 0; i < kTweaks; ++i) {
    strnformat(name, sizeof name, "mTweak%d", i);
    float value = 0.0f;
    s.Serialise(name, &value, -1000.0f, 5000.0f);
  }
  s.EndObject("Tweaks");
  for (int i = 0; i < 20; ++i) {
    strnformat(name, sizeof name, "Camera%d", i);
    s.BeginObject(name, cSerialiser::kObjectPlain);
    float fov = 0.0f;
    cVector3 offset{};
    s.Serialise("Fov", &fov, 1.0f, 170.0f);
    s.Serialise("Offset", &offset);
    s.EndObject(name);
  }
}

void LoadLarge(cXMLSerialiser& s) {
  // Kept outside the loop so that each item passes on the pointer left by the one before, and the
  // single delete[] frees what the last call left. If there is no Item it stays null, which
  // delete[] accepts.
  float* curve = nullptr;
  uint32_t count = 0;
  // The longest name, "item_4999", takes ten bytes with its terminator.
  char itemName[32];
  // BeginObject enters the first Item and NextSibling moves along the rest, so one EndObject after
  // the last closes the whole walk.
  if (s.BeginObject("Item", cSerialiser::kObjectPlain)) {
    do {
      int32_t id = 0;
      float mass = 0.0f;
      bool enabled = false;
      cVector3 pos{};
      s.Serialise("Name", itemName);
      s.Serialise("Id", &id, 0, 1000000);
      s.Serialise("Mass", &mass, 0.0f, 1000.0f);
      s.Serialise("Enabled", &enabled);
      s.Serialise("Curve", &curve, &count);
      s.Serialise("Pos", &pos);
    } while (s.NextSibling("Item"));
    s.EndObject("Item");
  }
  delete[] curve;
}

template <void (*Loader)(cXMLSerialiser&)>
void LoadThroughSerialiser(benchmark::State& state, std::string text) {
  Platform::SetDebugEcho(false);
  for (auto _ : state) {
    // A new stream and serialiser in each iteration start again from the first byte, with no
    // errors carried over.
    cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                              kOpenRead);
    cXMLSerialiser serialiser(&stream, cSerialiser::TextLog, 1.0f);
    if (!serialiser.Open()) state.SkipWithError("the text did not load");
    Loader(serialiser);
    serialiser.Close();
    benchmark::DoNotOptimize(serialiser.GetErrorCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  // Turns the echo back on for whatever runs later in the same process.
  Platform::SetDebugEcho(true);
}

void ParseWithTinyXml(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // The document lives inside the loop, so freeing its tree is timed along with the parse.
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.Error());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Serialiser_Settings(benchmark::State& state) { LoadThroughSerialiser<LoadSettings>(state, SettingsText()); }
BENCHMARK(BM_Serialiser_Settings);

void BM_TinyXml_Settings(benchmark::State& state) { ParseWithTinyXml(state, SettingsText()); }
BENCHMARK(BM_TinyXml_Settings);

// The loader and the text must be from the same pair; the compiler can't check that.
void BM_Serialiser_Large(benchmark::State& state) { LoadThroughSerialiser<LoadLarge>(state, LargeText()); }
BENCHMARK(BM_Serialiser_Large)->Unit(benchmark::kMillisecond);

void BM_TinyXml_Large(benchmark::State& state) { ParseWithTinyXml(state, LargeText()); }
BENCHMARK(BM_TinyXml_Large)->Unit(benchmark::kMillisecond);

}  // namespace
