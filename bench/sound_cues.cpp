// The sound cue database: loading a file of 300 cues (every key given, three
// samples each, resolved through a lookup table of 100 samples) beside a bare
// TinyXML parse of the same text; and finding each of the 300 cues by name,
// beside a plain scan that compares the names without regard to case.
#include <strings.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include "Platform/System.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "core/files/Files.h"

namespace {

// Times two jobs of the cue database, each against a simpler baseline on the same input. For
// loading, CueText builds one XML text, which is either read into the database with a filled
// lookup table or only parsed into a TinyXML tree. For finding, the names that went into the text
// are looked up again, through the database or by a linear scan. Text, table and name lists are
// built before the timed loops.
constexpr int kCues = 300;
constexpr int kSamples = 100;

std::string CueName(int i) { return "Cue_Number_" + std::to_string(i) + "_Of_The_Demo"; }
// Wraps at kSamples, so each name a cue asks for exists in the table: cue 299 passes 299, 300 and
// 301 and gets samples 99, 0 and 1.
std::string SampleName(int i) { return "sample_" + std::to_string(i % kSamples); }

std::string CueText() {
  std::string text = "<Root FileVersion=\"1.0000000\">\n  <SoundCues>\n";
  for (int i = 0; i < kCues; ++i) {
    text += "    <Cue CueName=\"" + CueName(i) + "\" Type=\"" + std::to_string(i % 2) +
            "\" NumberOfSounds=\"3\" SoundName1=\"" + SampleName(i) + "\" SoundName2=\"" + SampleName(i + 1) +
            "\" SoundName3=\"" + SampleName(i + 2) +
            "\" Volume=\"0.8\" MinAudDist=\"5.0\" MaxAudDist=\"75.0\" IsLooping=\"0\" IsGlobal=\"0\" "
            "IsRandom=\"0\" Is3D=\"1\" IsStereo=\"0\" IsEnvelope=\"0\" IsSentance=\"0\" ReverbLevel=\"0.0\" "
            "FadeVol=\"0.5\" MinRandom=\"1.0\" MaxRandom=\"5.0\" MinLenRandom=\"1.0\" MaxLenRandom=\"5.0\" "
            "FadeOutTimeMod=\"2.0\" FadeInTimeMod=\"2.0\" FadeToV2TimeMod=\"2.0\" LFO1RateMod=\"0.0\" "
            "LFO2RateMod=\"0.0\" LFO3RateMod=\"0.0\" LFO1AmplitudeMod=\"0.2\" LFO2AmplitudeMod=\"0.2\" "
            "LFO3AmplitudeMod=\"0.2\" LFO1Type=\"0\" LFO2Type=\"0\" LFO3Type=\"0\" SlowMo=\"1\" "
            "FadeInStartPoint=\"0.0\" FadeInEndPoint=\"0.2\" FadeOutStartPoint=\"0.6\" FadeOutEndPoint=\"1.0\" "
            "FadeInStartPitch=\"-12\" FadeInEndPitch=\"0\" FadeOutStartPitch=\"7\" FadeOutEndPitch=\"12\" "
            "CodeCrossFade=\"0\" SampleOverLap=\"0.2\" SampleLength=\"1.0\" />\n";
  }
  return text + "  </SoundCues>\n</Root>\n";
}

// Create is given the number of elements before any is added, and InitData follows the last one;
// the table goes to a load only after that.
void FillTable(SoundLookupTable& table) {
  table.Create(kSamples);
  for (int i = 0; i < kSamples; ++i) table.AddElement(SampleName(i).c_str(), i % 3, i);
  table.InitData();
}

void BM_SoundCues_Load(benchmark::State& state) {
  const std::string text = CueText();
  SoundLookupTable table;
  FillTable(table);
  // One database serves all iterations, so each load after the first meets the cues of the one
  // before. The count check therefore demands replacement: 600 cues after the second load would be
  // an error.
  SoundCueDatabase database;
  Platform::SetDebugEcho(false);
  for (auto _ : state) {
    std::string copy = text;  // the stream reads a buffer of its own, as from a file
    cFixedMemoryStream stream(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<int32_t>(copy.size()),
                              kOpenRead);
    database.LoadFromStream(&stream, &table);
    if (database.GetCount() != kCues) state.SkipWithError("the cues did not load");
  }
  Platform::SetDebugEcho(true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SoundCues_Load)->Unit(benchmark::kMillisecond);

void BM_SoundCues_TinyXmlParse(benchmark::State& state) {
  const std::string text = CueText();
  for (auto _ : state) {
    // Copied inside the loop as in the load benchmark, so both figures carry the same copying
    // cost. Freeing the tree is timed too, since the document dies with each iteration.
    std::string copy = text;
    TiXmlDocument document;
    document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.Error());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SoundCues_TinyXmlParse)->Unit(benchmark::kMillisecond);

std::vector<std::string> LookedUpNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kCues; ++i) names.push_back(CueName(i));
  return names;
}

// Every cue once per iteration, and one name of no cue.
void BM_SoundCues_FindCue(benchmark::State& state) {
  const std::string text = CueText();
  std::string copy = text;
  cFixedMemoryStream stream(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<int32_t>(copy.size()),
                            kOpenRead);
  SoundCueDatabase database;
  Platform::SetDebugEcho(false);
  database.LoadFromStream(&stream, nullptr);
  Platform::SetDebugEcho(true);
  const std::vector<std::string> names = LookedUpNames();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const std::string& name : names) sum += database.FindCue(name.c_str());
    // The miss brings an iteration to 301 lookups, which the kCues + 1 below counts.
    sum += database.FindCue("no such cue");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kCues + 1));
}
BENCHMARK(BM_SoundCues_FindCue);

void BM_SoundCues_NameScanBaseline(benchmark::State& state) {
  const std::vector<std::string> names = LookedUpNames();
  // Points into the strings of names, which must stay unchanged while the scan runs.
  std::vector<const char*> stored;
  for (const std::string& name : names) stored.push_back(name.c_str());
  // A copy, so that the name looked for never shares its address with the stored one and
  // strcasecmp has to compare characters.
  const std::vector<std::string> wanted = names;
  // Returns the position of the first match, or -1. Cue i costs i + 1 comparisons, so an iteration
  // makes 300 * 301 / 2 = 45150 for the hits and 300 more for the miss.
  auto find = [&](const char* name) {
    for (size_t i = 0; i < stored.size(); ++i)
      if (strcasecmp(stored[i], name) == 0) return static_cast<int64_t>(i);
    return int64_t{-1};
  };
  for (auto _ : state) {
    int64_t sum = 0;
    for (const std::string& name : wanted) sum += find(name.c_str());
    sum += find("no such cue");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kCues + 1));
}
BENCHMARK(BM_SoundCues_NameScanBaseline);

}  // namespace
