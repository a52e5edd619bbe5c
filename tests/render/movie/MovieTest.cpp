// The movie player: full-screen movies driven through the pad hook, which
// advances the virtual counter each pass of the loop: a missing file, the end
// of the file, A or START on any pad, a bad movie, cached and streamed play,
// presented frames against the encoded ones, several slots at once; and the
// subtitles: names, cues, the line layout and the lines the text hook gets,
// in time.
#include "render/movie/cMPEGManager.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/MovieDecoder.h"
#include "core/shell/Shell.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/movie/SubtitlePlayer.h"
#include "support/DebugCapture.h"
#include "support/MovieFile.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using moviefile::Movie;

// Ten passes span the 100 ms between two frames of ScreenMovie, so a press or a cue can fall
// between frames.
constexpr uint64_t kPassMs = 10;

// What the hooks saw.
struct Recording {
  uint64_t nowMs = 0;
  int32_t passes = 0;
  // The default of -1 matches no pass, because passes starts at 0 and only counts up.
  int32_t pressAtPass = -1;  // the pass on which port 3 presses START
  uint32_t wrongCodes = 0;
  uint32_t queries = 0;
  struct Line {
    std::string text;
    float x, y, depth, scale;
    uint64_t ms;
  };
  std::vector<Line> lines;
};
// The hooks are plain functions with no context argument, so what they record has to live in a
// global. It outlives each test, which is why SetUp assigns a fresh Recording.
Recording gSeen;

// Sets both the recorded time and the virtual counter, so the two cannot drift apart. The 1000 is
// the same value that is handed to UseVirtualCounter. The + 999 rounds the tick count up: a count
// rounded down could read back as just under the wanted millisecond, and a frame due then would
// come a pass late.
void SetNow(uint64_t ms) {
  gSeen.nowMs = ms;
  Platform::SetVirtualCounter(1000 + (ms * Platform::kCounterFrequency + 999) / 1000);
}

// Counts the pass before moving the clock, so from time 0 pass n runs at n x 10 ms: pass 15 at 150
// ms.
void Poll() {
  ++gSeen.passes;
  SetNow(gSeen.nowMs + kPassMs);
}
// Answers for a single port during a single pass. With the press on port 3, a loop that asked only
// the first pad would run on to the end of the movie.
int32_t Pressed(const PadQuery& q) {
  ++gSeen.queries;
  if (q.mButtonCode != cMPEGManager::kSkipButtons) ++gSeen.wrongCodes;
  return q.mPort == 3 && gSeen.passes == gSeen.pressAtPass ? 1 : 0;
}
bool Measure(const char* text, float, float, float* width) {
  *width = 0.01f * float(std::strlen(text));
  return *text != 0;
}
// Copies the text, since the pointer is only known to hold during the call, and stamps it with the
// virtual time so that tests can check when a cue appeared. The second scale and the last argument
// are not recorded.
void DrawLine(const char* text, float x, float y, float depth, float sx, float, uint32_t) {
  gSeen.lines.push_back({text, x, y, depth, sx, gSeen.nowMs});
}

// The centre of every presented frame.
struct Frames : Platform::DisplayBackend {
  std::vector<uint32_t> centres;
  void Show(const Platform::Surface& front, const Platform::GammaRamp&) override {
    // One texel is enough to tell frames apart because the test movies are solid. Decoding it to
    // ARGB makes it comparable with what Shown computes.
    centres.push_back(Platform::DecodeTexel(front.GetFormat(), front.Data(), front.Pitch(), front.Width() / 2,
                                            front.Height() / 2, nullptr, 0, false));
  }
};

// Runs the player against a virtual clock that moves only when the pad hook is polled or a test
// calls SetNow, so timings are exact and do not depend on the speed of the machine.
class MovieTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Platform::UseVirtualCounter(true, 1000);
    Start();
    gSeen = Recording{};
    SetMoviePadHooks(Poll, Pressed);
    SubtitlePlayer::SetTextHooks(Measure, DrawLine);
    device->SetDisplayBackend(&frames);
    // Must be the same code that Pressed compares against, or every query would count as wrong.
    player.SetPadQuery(0, cMPEGManager::kSkipButtons);
  }
  // The hooks and the display backend are detached first, while the device still exists. The
  // backend is a member of this fixture, so the device must not keep its address past the test.
  void TearDown() override {
    device->SetDisplayBackend(nullptr);
    SetMoviePadHooks(nullptr, nullptr);
    SubtitlePlayer::SetTextHooks(nullptr, nullptr);
    GetStringTable()->Unload();
    ShaderRendererTest::TearDown();
    Platform::UseVirtualCounter(false);
  }
  // A full-screen movie of solid frames, 100 ms apart.
  static Movie ScreenMovie(uint32_t frameCount) { return moviefile::SolidMovie(640, 480, frameCount, 10); }
  // YUY2 stores two pixels as Y0 U Y1 V, so bytes 0, 1 and 3 are one pixel's Y, U and V. The first
  // pixel stands for the centre because the frame is solid.
  static uint32_t Shown(const Movie& m, size_t frame) {
    const moviefile::Bytes& f = m.frames[frame].yuy2;
    return Platform::YuvToArgb(f[0], f[1], f[3]);
  }
  // Loads a table of one entry, written as the name, a space and the text, closed by the newline.
  void Subtitles(const std::string& entry) {
    const std::string text = entry + "\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(text.data(), uint32_t(text.size()), 0));
  }
  // Gives the player a heap block of its own. The tests never free it or touch it again after
  // passing it to CacheMovie.
  uint8_t* Copy(const moviefile::Bytes& bytes) {
    uint8_t* data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
  }

  Frames frames;
  cMPEGManager player{cMPEGManager::kStartupSlots};
};

TEST_F(MovieTest, AMissingFileReturnsAtOnceWithoutDrawing) {
  DebugCapture capture;
  player.PlayFullScreen("Movies/none-ntsc.xmv", 0);
  EXPECT_TRUE(capture.Contains("Could not find movie file Movies/none-ntsc.xmv"));
  EXPECT_TRUE(frames.centres.empty());
  // No poll at all shows that the loop was never entered, not merely left early.
  EXPECT_EQ(gSeen.passes, 0);
  for (int32_t i = 0; i < player.GetSlotCount(); ++i) EXPECT_EQ(player.GetSlot(i)->mInUse, 0u);
}

TEST_F(MovieTest, CachedAndStreamedPlayAliketoTheEndOfTheFile) {
  const Movie movie = ScreenMovie(4);
  const moviefile::Bytes file = moviefile::Build(movie);
  Put("Movies/int-ntsc.xmv", file);
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < movie.frames.size(); ++i) expected.push_back(Shown(movie, i));
  for (bool cached : {false, true}) {
    frames.centres.clear();
    // Both rounds must start from time 0, or the bounds on the end time below would not hold for
    // the second one.
    SetNow(0);
    gSeen.passes = 0;
    if (cached) {
      ASSERT_TRUE(player.CacheMovie("Movies/int-ntsc.xmv", Copy(file), uint32_t(file.size())));
    }
    player.PlayFullScreen("Movies/int-ntsc.xmv", 0);
    EXPECT_EQ(frames.centres, expected) << (cached ? "cached" : "streamed");
    // The last frame at 300 ms, the end found on the next request.
    EXPECT_GE(gSeen.nowMs, 300u);
    // Four frames 100 ms apart fall at 0, 100, 200 and 300 ms. The allowance of two passes covers
    // the request that finds the end, so 320 ms is the latest finish.
    EXPECT_LE(gSeen.nowMs, 300u + 2 * kPassMs);
    for (int32_t i = 0; i < player.GetSlotCount(); ++i) EXPECT_EQ(player.GetSlot(i)->mInUse, 0u) << "stopped";
  }
  EXPECT_EQ(gSeen.wrongCodes, 0u);
  EXPECT_EQ(gSeen.queries % 4, 0u) << "all four ports each pass";
}

TEST_F(MovieTest, AOrStartOnAnyPadEndsTheLoop) {
  Put("Movies/int-pal.xmv", moviefile::Build(ScreenMovie(10)));
  gSeen.pressAtPass = 15;  // at 150 ms: frames at 0 and 100 ms shown
  player.PlayFullScreen("Movies/int-pal.xmv", 0);
  EXPECT_EQ(gSeen.passes, 15);
  // The third frame is due at 200 ms, after the press has ended the loop.
  EXPECT_EQ(frames.centres.size(), 2u);
  EXPECT_EQ(player.GetSlot(0)->mInUse, 0u);
}

TEST_F(MovieTest, ABadMovieEndsTheLoopWithAMessage) {
  const Movie movie = ScreenMovie(4);
  moviefile::Bytes file = moviefile::Build(movie);
  // Packet 1 names a packet 2 that lies past the end of the file.
  const size_t second = size_t(file[0] | file[1] << 8 | file[2] << 16);
  // The value at the start of the file serves as the offset of the size to overwrite. A packet as
  // long as the whole file cannot fit behind the packets before it.
  moviefile::Set32(file, second, uint32_t(file.size()));
  Put("Movies/bad-ntsc.xmv", file);
  for (bool cached : {false, true}) {
    DebugCapture capture;
    frames.centres.clear();
    if (cached) {
      ASSERT_TRUE(player.CacheMovie("Movies/bad-ntsc.xmv", Copy(file), uint32_t(file.size())));
    }
    player.PlayFullScreen("Movies/bad-ntsc.xmv", 0);
    EXPECT_TRUE(capture.Contains("Could not get next frame of movie.")) << capture.Text();
    // The two ways of reading notice the overrun in different places and word it differently, so
    // each round looks for its own message.
    EXPECT_TRUE(capture.Contains(cached ? "passes its" : "does not fit its buffers")) << capture.Text();
    EXPECT_EQ(frames.centres.size(), 1u) << "frame 0 was shown; packet 1's frame never comes";
  }
  // Header sizes that do not fit are refused before anything is read.
  moviefile::Set32(file, 8, 1u << 30);
  // The file still carries the damaged packet from above, so the different message shows that the
  // header was checked first.
  Put("Movies/huge-ntsc.xmv", file);
  DebugCapture capture;
  player.PlayFullScreen("Movies/huge-ntsc.xmv", 0);
  EXPECT_TRUE(capture.Contains("do not fit its")) << capture.Text();
  EXPECT_EQ(player.GetSlot(0)->mInUse, 0u);
}

TEST_F(MovieTest, TwoSlotsPlayAtOnceASixthFindsNone) {
  std::vector<Movie> movies;
  // Held by pointer so that the textures stay at one address while the vector grows; the player is
  // given those addresses.
  std::vector<std::unique_ptr<cTexture>> targets;
  for (int i = 0; i < 6; ++i) {
    movies.push_back(moviefile::SolidMovie(16, 8, 2, 10));
    // Gives each movie its own first luma byte, 200 to 205, so a frame decoded into the wrong
    // slot's target would fail the comparison.
    for (auto& f : movies.back().frames) f.yuy2[0] = uint8_t(200 + i);
    Put("m" + std::to_string(i) + ".xmv", moviefile::Build(movies.back()));
    targets.push_back(std::make_unique<cTexture>());
    ASSERT_TRUE(targets.back()->CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatYUY2, false));
  }
  DebugCapture capture;
  // Five starts take slots 0 to 4 in order and leave none for the sixth movie.
  for (int i = 0; i < 5; ++i) {
    int32_t slot = -1;
    EXPECT_TRUE(player.StartMovie(("m" + std::to_string(i) + ".xmv").c_str(), targets[i].get(), 0, 30, &slot));
    EXPECT_EQ(slot, i);
  }
  EXPECT_FALSE(player.StartMovie("m5.xmv", targets[5].get(), 0, 30, nullptr));
  EXPECT_TRUE(capture.Contains("Could not find free slot for movie"));
  EXPECT_FALSE(player.StartMovie("m1.xmv", targets[1].get(), 0, 30, nullptr)) << "already playing";
  player.Update();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(player.GetSlot(i)->mFrameResult, Platform::kMovieFrameNew);
    const uint8_t* shown = targets[i]->GetDeviceTexture()->Data();
    // Compares the whole frame byte for byte, 16 x 8 x 2 = 256 bytes, which relies on the rows
    // lying in the texture without padding.
    EXPECT_EQ(moviefile::Bytes(shown, shown + movies[i].frames[0].yuy2.size()), movies[i].frames[0].yuy2) << i;
  }
  player.StopMovie("m0.xmv");
  EXPECT_EQ(player.GetSlot(0)->mInUse, 0u);
  // Stopping a movie that no longer has a slot is reported and otherwise harmless.
  player.StopMovie("m0.xmv");
  EXPECT_TRUE(capture.Contains("Could not find movie m0.xmv to stop"));
  player.UncacheMovie("m1.xmv");
  EXPECT_TRUE(capture.Contains("Attempt to uncache a movie file that was not cached [m1.xmv]"));
  player.StopAllMovies();
  for (int32_t i = 0; i < player.GetSlotCount(); ++i) EXPECT_EQ(player.GetSlot(i)->mInUse, 0u);
  // A target that is not YUY2 is refused.
  cTexture argb;
  // Same size and kind as the targets accepted above, so only the format can be the reason for the
  // refusal.
  ASSERT_TRUE(argb.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatARGB8888, false));
  EXPECT_FALSE(player.StartMovie("m0.xmv", &argb, 0, 30, nullptr));
  EXPECT_TRUE(capture.Contains("requires a YUY2 format target texture"));
  // Cached data waits in its slot until uncached.
  const moviefile::Bytes file = moviefile::Build(movies[0]);
  // All slots are free again, so the cached data lands in slot 0, and it holds that slot although
  // the movie is never started.
  ASSERT_TRUE(player.CacheMovie("cached.xmv", Copy(file), uint32_t(file.size())));
  EXPECT_EQ(player.GetSlot(0)->mStorage, MovieSlot::kStorageCached);
  player.UncacheMovie("cached.xmv");
  EXPECT_EQ(player.GetSlot(0)->mInUse, 0u);
  EXPECT_EQ(player.GetSlot(0)->mStorage, MovieSlot::kStorageStreamed);
}

TEST_F(MovieTest, EnabledAudioIsCountedWithoutASink) {
  Movie movie = ScreenMovie(3);
  movie.audioStreams = 1;
  for (auto& f : movie.frames) f.audio.assign(800, 1000);
  Put("a.xmv", moviefile::Build(movie));
  // The counter is a running total, so the test compares differences: 3 frames of 800 samples add
  // 2400.
  const uint64_t before = Platform::MovieAudioFramesCounted();
  player.PlayFullScreen("a.xmv", 0);
  EXPECT_EQ(Platform::MovieAudioFramesCounted() - before, 2400u);
}

TEST(SubtitleNames, FromTheMovieFileName) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The file-name part, suffix included, is appended below 64 bytes.
  const std::string path64 = "Movies/" + std::string(56, 'a') + "-pal.xmv";
  // The part after the separator is 55 + 8 = 63 bytes, the longest that is kept. In path64 it is
  // 56 + 8 = 64 bytes, which leaves the bare prefix. The backslash here separates just as the
  // slash does there.
  const std::string path63 = "Movies\\" + std::string(55, 'a') + "-pal.xmv";
  // The name ends at the first dash or dot, so qv2.b-c gives QV2, and the rest is put in upper
  // case. That includes two-byte letters: C3 A9 becomes C3 89.
  const Case cases[] = {
      {"Movies/Extras/Tour/tr1-pal.xmv", "SUBTITLE_TR1"},
      {"Movies/Extras/Tour/tr1-ntsc.xmv", "SUBTITLE_TR1"},
      {"Movies\\int-ntsc.xmv", "SUBTITLE_INT"},
      {"qv2.b-c", "SUBTITLE_QV2"},
      {"", "SUBTITLE_"},
      {path64.c_str(), "SUBTITLE_"},
      {"Movies/caf\xc3\xa9.xmv", "SUBTITLE_CAF\xc3\x89"},
  };
  for (const Case& c : cases) {
    SubtitlePlayer::SetMovieName(c.path);
    EXPECT_STREQ(SubtitlePlayer::GetSubtitleName(), c.name) << c.path;
  }
  SubtitlePlayer::SetMovieName(path63.c_str());
  EXPECT_EQ(std::string(SubtitlePlayer::GetSubtitleName()), "SUBTITLE_" + std::string(55, 'A'));
}

TEST(Subtitles, CuesAlternateTimesAndTexts) {
  SubtitlePlayer player;
  // Brackets and bars all separate, and a run of them counts once, so the pieces read 0.5, Hello,
  // 2.25, two words with their spaces, 4, a space, 6. Pieces pair up as time and text.
  player.Parse("[0.5]Hello||[2.25]  Two words ][4] |[6]");
  std::vector<std::pair<float, std::string>> cues;
  for (const SubtitlePlayer::Cue* c = player.GetFirstCue(); c; c = c->mpNext) cues.push_back({c->mTime, c->mpText});
  EXPECT_EQ(cues, (std::vector<std::pair<float, std::string>>{{0.5f, "Hello"}, {2.25f, "  Two words "}, {4.0f, " "}}))
      << "the last time has no text and is dropped";
  // Parsing already makes the first cue current and lays out its lines, without waiting for its
  // time.
  EXPECT_EQ(player.GetCurrentCue(), player.GetFirstCue());
  ASSERT_EQ(player.GetLineCount(), 1);
  EXPECT_STREQ(player.GetLine(0), "Hello");
}

TEST(Subtitles, LinesOfAtMostFortyFiveCharacters) {
  std::string tens;  // spaces every ten characters
  for (int i = 0; i < 10; ++i) tens += "abcdefghi ";
  std::string noSpace(100, 'x');
  std::string words48 = std::string(47, 'y') + " z";
  struct Case {
    std::string text;
    std::vector<size_t> lengths;
  };
  // A line breaks after the last space within 45 characters, so words of ten give 40. Without a
  // space it is cut at 45: of the 47 y's two are left, and with the space and z they make 4. There
  // are at most three lines, and the third takes all that remains: 300 - 80 = 220. Empty text
  // makes no cue and so no lines.
  const Case cases[] = {
      {tens, {40, 40, 20}},
      {noSpace, {45, 45, 10}},
      {std::string(45, 'w'), {45}},
      {words48, {45, 4}},
      {tens + tens + tens, {40, 40, 220}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SubtitlePlayer player;
    player.Parse(("[1]" + c.text).c_str());
    std::vector<size_t> lengths;
    for (int32_t i = 0; i < player.GetLineCount(); ++i) lengths.push_back(std::strlen(player.GetLine(i)));
    EXPECT_EQ(lengths, c.lengths) << c.text;
  }
  // Characters, not bytes: two-byte letters.
  std::string wide;
  for (int i = 0; i < 50; ++i) wide += "\xc3\xa9";
  SubtitlePlayer player;
  player.Parse(("[0]" + wide).c_str());
  ASSERT_EQ(player.GetLineCount(), 2);
  // The first line holds 45 letters of two bytes, 90 bytes; the other five letters go to the
  // second line.
  EXPECT_EQ(std::strlen(player.GetLine(0)), 90u);
}

TEST_F(MovieTest, SubtitleLinesReachTheTextHookInTime) {
  Put("Movies/int-ntsc.xmv", moviefile::Build(ScreenMovie(10)));
  std::string tens;
  for (int i = 0; i < 10; ++i) tens += "abcdefghi ";
  // With frames every 100 ms, a cue shows from the first frame at or after its time: 0.25 s at 300
  // ms, 0.55 s at 600 ms and 0.75 s at 800 ms. Each is recorded 10 ms later because of the poll.
  Subtitles("SUBTITLE_INT [0.25]" + tens + "[0.55]Second|[0.75] |");
  player.PlayFullScreen("Movies/int-ntsc.xmv", 0);
  ASSERT_FALSE(gSeen.lines.empty());
  for (const Recording::Line& l : gSeen.lines) {
    EXPECT_GE(l.y, -0.7f - 1e-6f);
    EXPECT_FLOAT_EQ(l.scale, 0.55f);
    EXPECT_FLOAT_EQ(l.depth, -1.0f);
    // Half of the width that Measure reports, to the left of the centre.
    EXPECT_FLOAT_EQ(l.x, -0.005f * float(l.text.size()));
  }
  // Frames at 0, 100, ... ms, drawn in the pass whose pad poll has moved the
  // clock on by 10 ms: nothing before the first cue's time.
  EXPECT_EQ(gSeen.lines.front().ms, 310u);
  ASSERT_GE(gSeen.lines.size(), 3u);
  EXPECT_EQ(gSeen.lines[0].text.size(), 40u);
  // Lines stack upwards from a fixed lowest one at -0.7, 0.1 apart, so three lines start at -0.5
  // and a single line sits at -0.7.
  EXPECT_FLOAT_EQ(gSeen.lines[0].y, -0.5f);
  EXPECT_FLOAT_EQ(gSeen.lines[1].y, -0.6f);
  EXPECT_FLOAT_EQ(gSeen.lines[2].y, -0.7f);
  EXPECT_EQ(gSeen.lines[2].text.size(), 20u);
  // Zero means not seen yet, so only the first drawing of each text is kept.
  uint64_t second = 0, blank = 0;
  for (const Recording::Line& l : gSeen.lines) {
    if (l.text == "Second" && !second) second = l.ms;
    if (l.text == " " && !blank) blank = l.ms;
  }
  EXPECT_EQ(second, 610u);
  // A cue of one space is still drawn, and it is what takes the text before it off the screen.
  EXPECT_EQ(blank, 810u);
  EXPECT_FLOAT_EQ(gSeen.lines.back().y, -0.7f);
}

// The demo content's intro movie with its subtitles from the English
// strings, from the loose files.
TEST(DemoMovieContent, TheIntroPlaysWithItsSubtitles) {
  // The test needs real content on disk, so it is skipped where the variable is not set.
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
  const std::filesystem::path content = std::filesystem::path(source) / "Content";
  ASSERT_TRUE(Platform::SetContentRoot(content.c_str()));
  cHostFileSystem host{{"D:", nullptr}};
  cFileSystemManager files;
  files.RegisterFileSystem(&host, "HOST");
  Platform::UseVirtualCounter(true, 1000);
  ASSERT_EQ(GraphicsStartup("test", 2, 64.0f, 48.0f, 32), 1);
  ASSERT_EQ(RendererStartup(), 1);
  ASSERT_TRUE(GetStringTable()->Load(0));
  gSeen = Recording{};
  SetMoviePadHooks(Poll, Pressed);
  SubtitlePlayer::SetTextHooks(Measure, DrawLine);
  Frames frames;
  Renderer::GetDevice()->SetDisplayBackend(&frames);
  {
    // The block ends the player's life before the graphics are shut down below.
    cMPEGManager player(cMPEGManager::kStartupSlots);
    player.SetPadQuery(0, cMPEGManager::kSkipButtons);
    const uint64_t audio = Platform::MovieAudioFramesCounted();
    player.PlayFullScreen("Movies\\int-ntsc.xmv", 0);
    EXPECT_EQ(frames.centres.size(), 30u);
    EXPECT_EQ(Platform::MovieAudioFramesCounted() - audio, 3u * 8000u);
  }
  std::vector<std::string> texts;
  // A line is drawn again for as long as its cue stands, so repeats are dropped and the order of
  // first appearance is kept.
  for (const Recording::Line& l : gSeen.lines)
    if (std::find(texts.begin(), texts.end(), l.text) == texts.end()) texts.push_back(l.text);
  // The second cue breaks after "on ", which with its trailing space is exactly 45 characters.
  EXPECT_EQ(texts, (std::vector<std::string>{"Zorvex", "Ride anywhere, trick everything, and land on ",
                                             "your wheels if you can.", " "}));
  // The backend is a local object, so it is detached while the device is still there to be told.
  Renderer::GetDevice()->SetDisplayBackend(nullptr);
  SetMoviePadHooks(nullptr, nullptr);
  SubtitlePlayer::SetTextHooks(nullptr, nullptr);
  GetStringTable()->Unload();
  GraphicsShutdown();
  Platform::UseVirtualCounter(false);
  // The content root and the hooks are shared by the whole process, so they are put back for the
  // tests that follow.
  Platform::SetContentRoot(nullptr);
}

}  // namespace
}  // namespace rendertest
