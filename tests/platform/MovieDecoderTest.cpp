// The movie decoder stand-in over the packet protocol: frames decode to the
// bytes that were encoded, paced by the virtual counter; the last frame ends
// the movie; audio reaches the sink; and bad containers fail the decoder
// instead of reading past a packet.
#include "Platform/MovieDecoder.h"

#include <vector>

#include "GraphicsTestSupport.h"
#include "Platform/System.h"
#include "support/DebugCapture.h"
#include "support/MovieFile.h"

namespace {

using namespace Platform;
using moviefile::Bytes;

// Feeds packets straight from the file, as a caller holding the whole file
// does: the current packet pointer toggles between two slots, and a release
// points the current slot at the next packet.
struct Player {
  Bytes file;
  // Slot 0 is filled by Open; slot 1 stays null until a Release with a non-zero size succeeds.
  // Both point into file, so file must not be resized while a decoder is open.
  const uint8_t* buffers[2] = {};
  uint32_t current = 0;
  uint32_t nextSize = 0;
  bool failRelease = false;
  int releases = 0;

  static bool GetNext(void* context, const uint8_t** packet, uint32_t* size) {
    Player* p = static_cast<Player*>(context);
    *packet = p->buffers[p->current];
    *size = p->nextSize;
    // After buffers[0] is handed out, current is 1, so the following Release fills buffers[1] and
    // the packet just given keeps its slot.
    p->current ^= 1;
    return true;
  }
  static bool Release(void* context, int64_t offset, uint32_t size) {
    Player* p = static_cast<Player*>(context);
    ++p->releases;
    // The negative offset is ruled out before the cast, and the sum is made in 64 bits so it
    // cannot wrap. A range ending exactly at file.size() is accepted.
    if (p->failRelease || offset < 0 || uint64_t(offset) + size > p->file.size()) return false;
    if (size) p->buffers[p->current] = p->file.data() + offset;
    p->nextSize = size;
    return true;
  }
  // Rewinds to the first packet, so one Player can be opened again; failRelease stays as the test
  // set it. Returns null when creation fails. The Player is the callbacks' context and must
  // outlive the decoder, which the test closes.
  MovieDecoder* Open() {
    buffers[0] = file.data();
    current = 0;
    // Little-endian size from bytes 4 to 7; a file under 8 bytes gives 0. The clamp below keeps a
    // corrupted size within file.
    nextSize = file.size() >= 8 ? uint32_t(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24) : 0;
    if (nextSize > file.size()) nextSize = uint32_t(file.size());
    MovieDecoder* decoder = nullptr;
    CreateMovieDecoderForPackets(0, file.data(), nextSize, this, GetNext, Release, &decoder);
    return decoder;
  }
};

class MovieDecoderTest : public gfxtest::GraphicsFixture {
 protected:
  void SetUp() override {
    // The base goes first because the texture is made on its device; TearDown undoes the steps in
    // reverse.
    GraphicsFixture::SetUp();
    UseVirtualCounter(true, 1000);
    ASSERT_EQ(device->CreateTexture(16, 8, 1, kFormatYUY2, &texture), kResultOk);
    surface = texture->GetSurfaceLevel(0);
  }
  void TearDown() override {
    surface->Release();
    texture->Release();
    UseVirtualCounter(false);
    GraphicsFixture::TearDown();
  }
  // The counter at the start plus ms milliseconds, rounded up to a count.
  void AdvanceMs(uint32_t ms) {
    nowMs += ms;
    // Worked out from the total, not per step, so roundings do not add up: 99 ms and then 1 ms
    // land on the same count as 100 ms. Rounding down could stop one count short of a frame's
    // time.
    SetVirtualCounter(1000 + (nowMs * kCounterFrequency + 999) / 1000);
  }
  // Copies whole rows including any padding, so it equals a frame's bytes only while the pitch is
  // 32, 16 pixels of 2 bytes.
  Bytes Shown() const { return Bytes(surface->Data(), surface->Data() + size_t(surface->Pitch()) * 8); }

  Texture* texture = nullptr;
  Surface* surface = nullptr;
  uint64_t nowMs = 0;
};

TEST_F(MovieDecoderTest, FramesArriveOnTimeAsEncodedThenTheMovieEnds) {
  // The second frame's first byte in each 4-byte macropixel becomes i / 24, which changes every
  // six macropixels. A row holds eight, so equal stretches run over row ends.
  moviefile::Movie movie = moviefile::SolidMovie(16, 8, 3, 10);
  // A frame of runs and literals that cross rows.
  for (size_t i = 0; i < movie.frames[1].yuy2.size(); i += 4) movie.frames[1].yuy2[i] = uint8_t(i / 24);
  Player player{moviefile::Build(movie)};
  MovieDecoder* decoder = player.Open();
  ASSERT_NE(decoder, nullptr);
  MovieVideoDesc desc;
  decoder->GetVideoDescriptor(&desc);
  EXPECT_EQ(desc.width, 16u);
  EXPECT_EQ(desc.height, 8u);
  EXPECT_EQ(desc.framesPerSecond, 10u);

  uint32_t result = 99, stamp = 99;
  // Nothing moves the virtual counter before the first request, so this is also the movie's time
  // zero.
  const uint64_t start = QueryPerformanceCounter();
  EXPECT_EQ(decoder->NextFrameDue(), 0u);  // the clock starts at the first request
  for (uint32_t frame = 0; frame < 3; ++frame) {
    decoder->GetNextFrame(surface, &result, &stamp);
    EXPECT_EQ(result, kMovieFrameNew) << frame;
    EXPECT_EQ(stamp, frame * 100);
    EXPECT_EQ(Shown(), movie.frames[frame].yuy2) << frame;
    // What the full-screen loop sleeps until: the next frame's time, none
    // after the last.
    EXPECT_EQ(decoder->NextFrameDue(), frame == 2 ? 0u : start + (frame + 1) * kCounterFrequency / 10) << frame;
    // Asked again at the same time, and again at 99 ms, the decoder must hold back the next frame,
    // due at 100 ms. After the last frame the end is reported at once, without waiting out its 100
    // ms.
    decoder->GetNextFrame(surface, &result, &stamp);
    EXPECT_EQ(result, frame == 2 ? kMovieFrameEnd : kMovieFrameNone) << "one frame per request, on time";
    AdvanceMs(99);
    decoder->GetNextFrame(surface, &result, &stamp);
    EXPECT_EQ(result, frame == 2 ? kMovieFrameEnd : kMovieFrameNone);
    AdvanceMs(1);
  }
  // Nine requests were made, but only the three that gave a new frame count.
  EXPECT_EQ(decoder->FramesDecoded(), 3u);
  decoder->Close();
}

struct CountingSink : MovieAudioSink {
  uint64_t frames = 0;
  int16_t first = 0;
  void Samples(const int16_t* data, uint32_t count, uint32_t channels, uint32_t rate) override {
    // Kept from the first delivery only; later ones find frames already above 0.
    if (frames == 0) first = data[0];
    frames += count;
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(rate, 8000u);
  }
};

TEST_F(MovieDecoderTest, EnabledAudioReachesTheSinkOrIsCounted) {
  moviefile::Movie movie = moviefile::SolidMovie(16, 8, 2, 10);
  movie.audioStreams = 1;
  movie.channels = 2;
  // 1400 values make 700 stereo sample frames per movie frame. They start at -3, so a lost sign
  // would show in sink.first.
  for (moviefile::Frame& f : movie.frames)
    for (int i = 0; i < 2 * 700; ++i) f.audio.push_back(int16_t(i - 3));
  Player player{moviefile::Build(movie)};
  CountingSink sink;
  SetMovieAudioSink(&sink);
  MovieDecoder* decoder = player.Open();
  ASSERT_NE(decoder, nullptr);
  EXPECT_FALSE(decoder->EnableAudioStream(1, 0, nullptr));
  EXPECT_TRUE(decoder->EnableAudioStream(0, 0, nullptr));
  uint32_t result = 0, stamp = 0;
  decoder->GetNextFrame(surface, &result, &stamp);
  EXPECT_EQ(sink.frames, 700u);
  EXPECT_EQ(sink.first, -3);
  SetMovieAudioSink(nullptr);
  // The count is not tied to this decoder, so the test compares a difference. With no sink set,
  // the second frame's 700 go here, while AudioFramesDelivered covers both routes: 700 + 700.
  const uint64_t counted = MovieAudioFramesCounted();
  AdvanceMs(100);
  decoder->GetNextFrame(surface, &result, &stamp);
  EXPECT_EQ(result, kMovieFrameNew);
  EXPECT_EQ(MovieAudioFramesCounted() - counted, 700u);
  EXPECT_EQ(decoder->AudioFramesDelivered(), 1400u);
  decoder->Close();
}

TEST_F(MovieDecoderTest, BadContainersFailInsteadOfReadingPastAPacket) {
  const Bytes good = moviefile::Build(moviefile::SolidMovie(16, 8, 2, 10));
  // Only two bytes are read, which is enough while the offset stays below 65536.
  const size_t second = size_t(good[0] | good[1] << 8);  // packet 1 starts where packet 0 ends
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    bool createFails;
  };
  const Case cases[] = {
      {"magic", 12, 'Q', true},
      {"odd width", 16, 15, true},
      {"two audio streams", 24, 2, true},
      {"next packet too short for its record", 36 + 8, 10, false},
      {"frame bytes past the packet", second + 18, 0x7F, false},
      {"audio without an audio stream", second + 20, 2, false},
      {"frame shorter than its code", second + 16, 4, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so exactly one byte is replaced, and from a new capture,
    // so an earlier case's message cannot satisfy it.
    Player player{good};
    player.file[c.at] = c.value;
    DebugCapture capture;
    MovieDecoder* decoder = player.Open();
    if (c.createFails) {
      EXPECT_EQ(decoder, nullptr) << c.name;
      EXPECT_NE(capture.Text().find("MovieDecoder:"), std::string::npos) << c.name;
      continue;
    }
    uint32_t result = 0, stamp = 0;
    // Cases not marked createFails may fail at creation or while playing; either way a message
    // must be logged.
    if (decoder) {
      // Two frames need two requests 100 ms apart, and the third is spare. The loop stops at the
      // first failure so that result keeps it.
      for (int i = 0; i < 3 && result != kMovieFrameFailed; ++i) {
        decoder->GetNextFrame(surface, &result, &stamp);
        AdvanceMs(100);
      }
      EXPECT_EQ(result, kMovieFrameFailed) << c.name;
      EXPECT_TRUE(decoder->HasFailed()) << c.name;
      decoder->Close();
    }
    EXPECT_NE(capture.Text().find("MovieDecoder:"), std::string::npos) << c.name;
  }
}

TEST_F(MovieDecoderTest, ACallerThatCannotLoadTheNextPacketFailsTheMovie) {
  Player player{moviefile::Build(moviefile::SolidMovie(16, 8, 3, 10))};
  player.failRelease = true;
  DebugCapture capture;
  // Creation itself asks for the following packet, so a refused Release already fails here.
  EXPECT_EQ(player.Open(), nullptr);
  player.failRelease = false;
  MovieDecoder* decoder = player.Open();
  ASSERT_NE(decoder, nullptr);
  player.failRelease = true;
  uint32_t result = 0, stamp = 0;
  decoder->GetNextFrame(surface, &result, &stamp);
  EXPECT_EQ(result, kMovieFrameNew) << "the frame in hand still shows";
  // The clock has not moved, so a healthy movie would answer kMovieFrameNone; the failed load is
  // reported without waiting for the next frame's time.
  decoder->GetNextFrame(surface, &result, &stamp);
  EXPECT_EQ(result, kMovieFrameFailed);
  decoder->Close();
}

TEST(MovieFrameCode, RunsAndLiteralsMustFillTheFrameExactly) {
  const Bytes frame = moviefile::SolidFrame(4, 2, 1, 2, 3);  // four macropixels
  // 4 by 2 pixels at 2 bytes each is 16 bytes, in rows of 8. The 0xEE fill shows that the matching
  // bytes were written by the decoder.
  Bytes out(16, 0xEE);
  const Bytes code = moviefile::Encode(frame);
  EXPECT_TRUE(DecodeMovieFrame(code.data(), code.size(), 4, 2, out.data(), 8));
  EXPECT_EQ(out, frame);
  // The frame takes four copies of the macropixel: the first code gives one too many, the second
  // one too few, and the third announces more literals than its bytes hold.
  const Bytes tooLong = {0x84, 1, 2, 1, 3};  // five copies
  const Bytes tooShort = {0x82, 1, 2, 1, 3};
  const Bytes literalCut = {0x03, 1, 2, 1, 3};
  for (const Bytes& bad : {tooLong, tooShort, literalCut})
    EXPECT_FALSE(DecodeMovieFrame(bad.data(), bad.size(), 4, 2, out.data(), 8));
}

}  // namespace
