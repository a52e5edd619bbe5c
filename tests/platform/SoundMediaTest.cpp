// The sound stand-in's media services: the wave-file checks and reader, the
// song decoder's 16-bit output and restart, the asynchronous reader's
// completion, zero fill, delay, flush and failures, aligned packet memory,
// and soundtracks.
#include "Platform/SoundMedia.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System.h"
#include "support/DebugCapture.h"
#include "support/WaveBankFile.h"

namespace {

using namespace Platform;

// Drives the sound media services through the calls a player would make, on small files built in
// memory and written under a temporary content root. Readers and decoders share one interface:
// DoWork moves the work on, Process fills a packet and reports the byte count or status through
// the packet's pointers, and Release ends the object. Wave images are patched field by field to
// reach each refusal, and sample bytes are chosen so that a wrong offset shows in the output. The
// read delay, soundtrack list, file faults and creation limits outlive a test, so TearDown puts
// them back before it removes the folder.
class SoundMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mTop = std::filesystem::temp_directory_path() / ("zorvex_media_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(mTop);
    ASSERT_TRUE(SetContentRoot(mTop.c_str()));
  }
  void TearDown() override {
    SetAsyncReadDelay(1);
    SetSoundtracks(nullptr, 0);
    ClearFileFaults();
    // A test may leave a limit at 0, which makes the next creation fail. The -1 lifts it for each
    // kind, so later tests can create these objects again.
    for (MediaFault fault :
         {MediaFault::Reader, MediaFault::Decoder, MediaFault::AsyncReader, MediaFault::PhysicalMemory})
      LimitMediaCreations(fault, -1);
    SetContentRoot(nullptr);
    std::filesystem::remove_all(mTop);
  }
  // Paths are relative to the content root and missing parent folders are made first, since the
  // stream would not create them. Binary mode keeps the bytes exactly as given.
  void Put(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories((mTop / relative).parent_path());
    std::ofstream(mTop / relative, std::ios::binary) << bytes;
  }

  std::filesystem::path mTop;
  DebugCapture mDebug;
};

// Takes ints so that values above 127, such as 0xFE, can be listed without a narrowing error; each
// is cut to one byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// The same file in the extensible format: a 40-byte format chunk with the
// valid bits, a stereo channel mask and the sub-format.
std::string MakeExtensibleWaveFile(const std::string& samples, uint32_t channels, uint32_t rate, uint32_t bits,
                                   const uint8_t* subFormat = kPcmSubFormat) {
  // The plain header has fixed places: the format chunk's size at 16, its 16 bytes at 20 and the
  // data chunk from 36. The new file is spliced together from those parts.
  const std::string plain = wavebank::MakeWaveFile(samples, channels, rate, bits);
  std::string format = plain.substr(20, 16);
  // The format tag is the first two bytes, low byte first, so this writes 0xFFFE.
  format.replace(0, 2, Bytes({0xFE, 0xFF}));
  // An extension size of 22, the valid bits and a four-byte channel mask add 8 bytes to the first
  // 16. The 16-byte sub-format then makes the 40 written as the chunk size. The mask stays 3 even
  // for one channel.
  format += Bytes({22, 0, int(bits), 0, 3, 0, 0, 0});
  format += std::string(reinterpret_cast<const char*>(subFormat), 16);
  std::string file = plain.substr(0, 16) + Bytes({40, 0, 0, 0}) + format + plain.substr(36);
  // The RIFF size counts everything after its own eight-byte header. The file has grown by 24
  // bytes, so the size copied from the plain file would be too small.
  wavebank::Put32(file, 4, uint32_t(file.size() - 8));
  return file;
}

// Everything a reader hands out, read in packets of 64 bytes.
std::string ReadAll(MediaObject* reader) {
  std::string all;
  char buffer[64];
  uint32_t got = 0;
  MediaPacket packet{buffer, sizeof buffer, &got, nullptr};
  // The bound ends the loop even if a reader never reports its end; at 64 bytes a turn it still
  // allows 6.4 million bytes.
  for (int guard = 0; guard < 100000; ++guard) {
    // Work comes before each read because the song decoder has no output ready until it has worked
    // once. A negative result or an empty packet ends the reading.
    reader->DoWork();
    if (reader->Process(nullptr, &packet) < 0 || got == 0) break;
    all.append(buffer, got);
  }
  return all;
}

// The file's chunks and fields that the reader checks.
TEST_F(SoundMediaTest, WaveFilesAreCheckedChunkByChunk) {
  const std::string samples = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  const std::string good = wavebank::MakeWaveFile(samples, 1, 22050, 16);
  // Overwrites bytes in a copy of the good file without changing its length, so each case differs
  // from an accepted file in that one field.
  auto patched = [&](size_t offset, const std::string& bytes) {
    std::string file = good;
    file.replace(offset, bytes.size(), bytes);
    return file;
  };
  const std::string extensibleGood = MakeExtensibleWaveFile(samples, 1, 22050, 16);
  auto extensible = [&](size_t offset, const std::string& bytes) {
    std::string file = extensibleGood;
    file.replace(offset, bytes.size(), bytes);
    return file;
  };
  static constexpr uint8_t kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // An odd-sized chunk before the data is padded to an even size.
  std::string padded =
      good.substr(0, 36) + "LIST" + Bytes({3, 0, 0, 0}) + "abc" + std::string(1, '\0') + good.substr(36);
  struct Case {
    const char* what;
    std::string file;
    // Matched as a part of the reported reason, so a case needs only the telling words.
    const char* reason;  // null: accepted
    // Compared only for accepted files; refused ones carry 0 as a filler.
    uint32_t dataBytes;
  };
  // The good file is mono 16-bit, so a frame is 2 bytes and the samples start at 44. Cut to 5
  // sample bytes, it keeps two whole frames, 4 bytes. The oversized data chunk has 9 bytes behind
  // it, the samples and an "x", and so gives 8. A block size of 4 fails because one channel of 16
  // bits needs 2. Offset 38 holds the extensible valid bits, where 12 disagrees with the 16-bit
  // samples, and a chunk size of 18 ends before the mask and sub-format.
  const Case kCases[] = {
      {"good", good, nullptr, 8},
      {"padded chunk", padded, nullptr, 8},
      {"data cut short", good.substr(0, 44 + 5), nullptr, 4},  // whole frames of what is there
      {"8-bit stereo", wavebank::MakeWaveFile(samples, 2, 8000, 8), nullptr, 8},
      {"short", good.substr(0, 10), "shorter than a RIFF header", 0},
      {"not RIFF", patched(0, "RIFX"), "not a RIFF wave file", 0},
      {"float", patched(20, Bytes({3, 0})), "not PCM", 0},
      {"three channels", patched(22, Bytes({3, 0})), "not one or two channels", 0},
      {"24 bits", patched(34, Bytes({24, 0})), "not 8 or 16 bits a sample", 0},
      {"no rate", patched(24, Bytes({0, 0, 0, 0})), "no sample rate", 0},
      {"block size", patched(32, Bytes({4, 0})), "block size does not match", 0},
      {"data first", patched(12, "data"), "data before its format", 0},
      {"no data", good.substr(0, 36), "no data chunk", 0},
      {"data longer than the file", patched(40, Bytes({0, 0, 0, 0x7F})) + "x", nullptr, 8},
      {"extensible PCM", MakeExtensibleWaveFile(samples, 2, 96000, 16), nullptr, 8},
      {"extensible float", MakeExtensibleWaveFile(samples, 1, 22050, 16, kFloatSubFormat), "not PCM", 0},
      {"extensible valid bits", extensible(38, Bytes({12, 0})), "valid bits differ", 0},
      {"extensible cut short", extensible(16, Bytes({18, 0})), "extensible format chunk too short", 0},
  };
  for (const Case& c : kCases) {
    WaveFileLayout layout;
    const char* reason = nullptr;
    const bool ok = ParseWaveFile(c.file.data(), c.file.size(), &layout, &reason);
    EXPECT_EQ(ok, c.reason == nullptr) << c.what;
    if (c.reason != nullptr) {
      ASSERT_NE(reason, nullptr) << c.what;
      EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << c.what << ": " << reason;
    } else {
      EXPECT_EQ(layout.dataBytes, c.dataBytes) << c.what;
    }
  }
}

// Asks the shell whether it can find the tool and discards the output; an exit status of 0 means
// it is there.
bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Reads through the host's own streams, not the platform's file calls, so it takes a full host
// path. A file that cannot be opened gives an empty string.
std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Tools write multi-channel and high-rate files in the extensible format;
// its PCM plays as the plain file does, through the wave reader and the song
// decoder alike.
TEST_F(SoundMediaTest, AnExtensiblePcmFilePlaysTheSamplesOfItsPlainForm) {
  std::string samples;
  // Gives 300 stereo frames of 16 bits, 1200 bytes. The product alone would repeat every 256
  // bytes; the shifted term breaks that, so a block read twice or from the wrong place does not
  // match.
  for (int i = 0; i < 2 * 2 * 300; ++i) samples.push_back(char((i * 37) ^ (i >> 3)));
  const std::string extensible = MakeExtensibleWaveFile(samples, 2, 96000, 16);
  Put("Sound/plain.wav", wavebank::MakeWaveFile(samples, 2, 96000, 16));
  Put("Sound/ext.wav", extensible);
  Put("Sound/ext.wma", extensible);
  // Takes the creating function as a parameter. A failed creation returns the word "refused",
  // which cannot equal the samples, so the comparison outside reports it. The format is read
  // before Release, while the reader that supplied it still exists.
  auto read = [](SoundResult (*create)(const char*, const WaveFormat**, MediaObject**), const char* path) {
    MediaObject* reader = nullptr;
    const WaveFormat* format = nullptr;
    if (create(path, &format, &reader) != kSoundOk) return std::string("refused");
    EXPECT_EQ(format->formatTag, kWaveFormatPcm) << path;
    EXPECT_EQ(format->channels, 2u) << path;
    const std::string all = ReadAll(reader);
    reader->Release();
    return all;
  };
  EXPECT_EQ(read(&CreateWaveFileReader, "d:\\Sound\\plain.wav"), samples);
  EXPECT_EQ(read(&CreateWaveFileReader, "d:\\Sound\\ext.wav"), samples);
  MediaObject* decoder = nullptr;
  ASSERT_EQ(CreateSongDecoder("Sound\\ext.wma", 0xA0000, &decoder), kSoundOk);
  EXPECT_EQ(ReadAll(decoder), samples);
  decoder->Release();

  // The skip returns from the test here, so the checks that need no tool stand above it and have
  // already run.
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed: the tool's own reading of the file is not checked";
  // The tool reads our extensible file as the same samples...
  const std::filesystem::path ext = mTop / "Sound" / "ext.wav", plain = mTop / "from_sox.wav";
  ASSERT_EQ(std::system(("sox '" + ext.string() + "' -t wavpcm '" + plain.string() + "'").c_str()), 0);
  const std::string converted = ReadHostFile(plain);
  WaveFileLayout layout;
  const char* reason = nullptr;
  ASSERT_TRUE(ParseWaveFile(converted.data(), converted.size(), &layout, &reason)) << reason;
  // Uses the parsed offset and length instead of a fixed 44, since a tool may write other chunks
  // before the data.
  EXPECT_EQ(converted.substr(layout.dataOffset, layout.dataBytes), samples);
  // ...and writes more than two channels this way: its file is taken for
  // PCM and refused for its channels only.
  const std::filesystem::path three = mTop / "three.wav";
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 3 -b 16 '" + three.string() + "' synth 0.01 sine 440").c_str()), 0);
  const std::string threeBytes = ReadHostFile(three);
  // Bytes 20 and 21 are read next, so a shorter file must stop the test here.
  ASSERT_GE(threeBytes.size(), 22u);
  // Joins the tag low byte first. The casts keep a byte above 127 from turning negative and
  // filling the upper bits.
  EXPECT_EQ(uint8_t(threeBytes[20]) | uint8_t(threeBytes[21]) << 8, kWaveFormatExtensible);
  EXPECT_FALSE(ParseWaveFile(threeBytes.data(), threeBytes.size(), &layout, &reason));
  EXPECT_STREQ(reason, "not one or two channels");
}

TEST_F(SoundMediaTest, TheWaveReaderReadsItsDataInPiecesAndSeeks) {
  std::string samples;
  // Each 8-bit sample equals its own index, so the first byte of a packet tells where the read
  // began.
  for (int i = 0; i < 100; ++i) samples.push_back(char(i));
  Put("Sound/w.wav", wavebank::MakeWaveFile(samples, 1, 11025, 8));
  const WaveFormat* format = nullptr;
  MediaObject* reader = nullptr;
  ASSERT_EQ(CreateWaveFileReader("d:\\Sound\\w.wav", &format, &reader), kSoundOk);
  EXPECT_EQ(format->samplesPerSec, 11025u);
  EXPECT_EQ(format->bitsPerSample, 8u);
  uint32_t length = 0, got = 0, status = 0;
  reader->GetLength(&length);
  EXPECT_EQ(length, 100u);
  reader->GetStatus(&status);
  EXPECT_EQ(status, kMediaAcceptsInput | kMediaOutputReady);
  char buffer[64] = {};
  MediaPacket out{buffer, 64, &got, nullptr};
  ASSERT_EQ(reader->Process(nullptr, &out), kSoundOk);
  EXPECT_EQ(got, 64u);
  EXPECT_EQ(buffer[63], 63);
  reader->Process(nullptr, &out);
  EXPECT_EQ(got, 36u);  // the rest
  EXPECT_EQ(buffer[0], 64);
  reader->Process(nullptr, &out);
  EXPECT_EQ(got, 0u);
  uint32_t at = 0;
  EXPECT_EQ(reader->Seek(-10, kSeekEnd, &at), kSoundOk);
  EXPECT_EQ(at, 90u);
  // One byte past the end is refused and the position stays at 90, as the next read shows: it gets
  // the last 10 bytes, beginning with 90.
  EXPECT_LT(reader->Seek(1, kSeekEnd, nullptr), 0);
  reader->Process(nullptr, &out);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buffer[0], 90);
  reader->Release();
  // The variable still holds the released reader, so the null checked next must come from the
  // failed creation.
  EXPECT_LT(CreateWaveFileReader("d:\\Sound\\none.wav", nullptr, &reader), 0);
  EXPECT_EQ(reader, nullptr);
}

TEST_F(SoundMediaTest, TheSongDecoderHandsOutSixteenBitsFromTheProjectsSongsOnly) {
  // 8-bit samples are unsigned around 128, and the decoder widens each to (value - 128) * 256: 128
  // gives 0, 255 gives 32512, 0 gives -32768 and 129 gives 256. Four bytes in the file thus become
  // eight bytes out, and GetLength counts those eight.
  Put("Sound/song.wma", wavebank::MakeWaveFile(Bytes({128, 255, 0, 129}), 2, 22050, 8));
  MediaObject* decoder = nullptr;
  ASSERT_EQ(CreateSongDecoder("Sound\\song.wma", 0xA0000, &decoder), kSoundOk);
  WaveFormat format;
  ASSERT_TRUE(GetSongDecoderFormat(decoder, &format));
  EXPECT_EQ(format.bitsPerSample, 16u);
  EXPECT_EQ(format.channels, 2u);
  uint32_t status = 0;
  decoder->GetStatus(&status);
  EXPECT_EQ(status & kMediaOutputReady, 0u);  // until its look-ahead is full
  decoder->DoWork();
  decoder->GetStatus(&status);
  EXPECT_NE(status & kMediaOutputReady, 0u);
  int16_t out[8] = {};
  uint32_t got = 0;
  MediaPacket packet{out, sizeof out, &got, nullptr};
  decoder->Process(nullptr, &packet);
  ASSERT_EQ(got, 8u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 127 * 256);
  EXPECT_EQ(out[2], -128 * 256);
  EXPECT_EQ(out[3], 256);
  uint32_t length = 0;
  decoder->GetLength(&length);
  EXPECT_EQ(length, 8u);
  decoder->Flush();  // the song again from its start
  // Output is there straight after the flush, with no DoWork in between.
  decoder->Process(nullptr, &packet);
  EXPECT_EQ(got, 8u);
  decoder->Release();

  Put("Sound/real.wma", std::string("0&\xB2\x75\x8E\x66\xCF\x11", 8) + std::string(100, 'x'));
  // The name ends like a song's, but the content decides: bytes that are not RIFF are refused, and
  // the debug output names the file and the reason.
  EXPECT_LT(CreateSongDecoder("Sound\\real.wma", 0xA0000, &decoder), 0);
  EXPECT_TRUE(mDebug.Contains("Sound\\real.wma: not a song this decoder reads (it reads RIFF PCM only)"));
  WaveFormat none;
  EXPECT_FALSE(GetSongDecoderFormat(nullptr, &none));
}

TEST_F(SoundMediaTest, AsynchronousReadsCompleteAtTheReadersWorkAndFillPastTheEndWithZeros) {
  std::string bytes(1000, 'a');
  Put("bank.bin", bytes);
  const FileHandle file = OpenFile("bank.bin", kAccessRead, kOpenExisting);
  ASSERT_TRUE(file);
  MediaObject* reader = nullptr;
  // The reader takes two packets at a time. The file has 1000 bytes, so the first packet of 600
  // gets bytes 0 to 599, and the second gets the last 400 and then 200 zeros.
  ASSERT_EQ(CreateAsyncFileReader(file, 2, &reader), kSoundOk);
  // Filled with 'z' so that the zeros found past the end must have been written by the read.
  std::vector<char> first(600, 'z'), second(600, 'z'), third(600, 'z');
  int32_t s1 = 0, s2 = 0, s3 = 0;
  uint32_t got2 = 99;
  // Only the second packet asks for a byte count; the other two pass null there and report through
  // their status words alone.
  MediaPacket p1{first.data(), 600, nullptr, &s1}, p2{second.data(), 600, &got2, &s2},
      p3{third.data(), 600, nullptr, &s3};
  EXPECT_EQ(reader->Process(nullptr, &p1), kSoundPending);
  EXPECT_EQ(reader->Process(nullptr, &p2), kSoundPending);
  EXPECT_EQ(s1, kSoundPending);
  uint32_t status = 0;
  reader->GetStatus(&status);
  EXPECT_EQ(status, 0u);  // both packets taken
  // Both places stay taken until DoWork completes the reads, so a third packet is refused, not
  // queued.
  EXPECT_LT(reader->Process(nullptr, &p3), 0);
  reader->DoWork();
  EXPECT_EQ(s1, kSoundOk);
  EXPECT_EQ(s2, kSoundOk);
  EXPECT_EQ(got2, 400u);
  EXPECT_EQ(second[399], 'a');
  EXPECT_EQ(second[400], '\0');
  EXPECT_EQ(second[599], '\0');

  // A delay holds reads for more work calls; a flush ends them.
  SetAsyncReadDelay(3);
  // The earlier reads ran to the end of the file, so the position goes back to the start. With a
  // delay of 3, two work calls leave the read pending and the third completes it.
  reader->Seek(0, kSeekBegin, nullptr);
  reader->Process(nullptr, &p1);
  reader->DoWork();
  reader->DoWork();
  EXPECT_EQ(s1, kSoundPending);
  reader->DoWork();
  EXPECT_EQ(s1, kSoundOk);
  reader->Process(nullptr, &p1);
  // The flush sets the status at once, without a work call, so a waiting owner is not left with a
  // pending packet.
  reader->Flush();
  EXPECT_EQ(s1, kSoundPacketFlushed);
  // A failing read reports its failure in the status word.
  SetAsyncReadDelay(1);
  // The fault is set before the packet is given. The status word then carries the general sound
  // failure, not the file error chosen here.
  FailFileOps(FileOp::Read, kErrorReadFault);
  reader->Process(nullptr, &p1);
  reader->DoWork();
  EXPECT_EQ(s1, kSoundFail);
  // The reader goes before the file it reads from. The test opened the handle and closes it
  // itself.
  reader->Release();
  CloseFile(file);
}

TEST_F(SoundMediaTest, PhysicalMemoryIsAlignedAndZeroedAndFailsOnDemand) {
  void* memory = AllocatePhysicalMemory(1000, 4096);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 4096, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(memory)[999], 0);
  FreePhysicalMemory(memory);
  // An alignment must be a power of two, so 3 is refused.
  EXPECT_EQ(AllocatePhysicalMemory(16, 3), nullptr);
  // A limit of 0 fails the very next allocation, although its size and alignment are good.
  LimitMediaCreations(MediaFault::PhysicalMemory, 0);
  EXPECT_EQ(AllocatePhysicalMemory(16, 16), nullptr);
}

TEST_F(SoundMediaTest, SoundtracksAreNoneUntilAListIsGiven) {
  SoundtrackData data;
  EXPECT_FALSE(FindFirstSoundtrack(&data));
  Put("tracks/a.wma", "song");
  // The second song's file is never put in the folder, yet the list is accepted: setting a list
  // does not require its files to exist.
  const SoundtrackSongSpec songs[] = {{u"First", "tracks/a.wma"}, {u"Second", "tracks/b.wma"}};
  const SoundtrackSpec list[] = {{7, u"Road Mix", songs, 2}, {9, u"Empty", nullptr, 0}};
  ASSERT_TRUE(SetSoundtracks(list, 2));
  SoundtrackFind find = FindFirstSoundtrack(&data);
  ASSERT_TRUE(find);
  EXPECT_EQ(data.soundtrackId, 7u);
  EXPECT_EQ(data.songCount, 2u);
  EXPECT_EQ(data.name[0], u'R');
  ASSERT_TRUE(FindNextSoundtrack(find, &data));
  EXPECT_EQ(data.soundtrackId, 9u);
  EXPECT_FALSE(FindNextSoundtrack(find, &data));
  FindCloseSoundtrack(find);
  uint32_t songId = 0;
  uint16_t name[4];
  // Song indexes count from 0, so 1 is "Second" and 2 is past the end. The buffer of four units
  // holds "Sec" and the closing zero.
  ASSERT_TRUE(GetSoundtrackSongInfo(7, 1, &songId, nullptr, name, 4));
  EXPECT_EQ(name[0], u'S');
  EXPECT_EQ(name[3], 0);  // cut to fit
  EXPECT_FALSE(GetSoundtrackSongInfo(7, 2, &songId, nullptr, nullptr, 0));
  EXPECT_FALSE(GetSoundtrackSongInfo(8, 0, &songId, nullptr, nullptr, 0));
  // Asks for the first song's id again, since the last good call gave the id of the song without a
  // file.
  GetSoundtrackSongInfo(7, 0, &songId, nullptr, nullptr, 0);
  const FileHandle file = OpenSoundtrackSong(songId, true);
  EXPECT_TRUE(file);
  CloseFile(file);
  EXPECT_FALSE(OpenSoundtrackSong(0, true));
  // A list past the limits is refused whole.
  const std::string longPath(300, 'p');
  // A path of 300 characters is over the limit. The refusal leaves the earlier list in place, so
  // the search below still finds a soundtrack.
  const SoundtrackSongSpec bad[] = {{u"Long", longPath.c_str()}};
  const SoundtrackSpec badList[] = {{1, u"Bad", bad, 1}};
  EXPECT_FALSE(SetSoundtracks(badList, 1));
  find = FindFirstSoundtrack(&data);
  EXPECT_TRUE(find);
  FindCloseSoundtrack(find);
}

TEST_F(SoundMediaTest, SoundtrackListFromText) {
  // Mixes what the parser must put up with: a comment, a CRLF ending, an empty line, and extra
  // blanks before and after a song's name. The name read back below has none of those blanks.
  const std::string good =
      "# comment\n"
      "soundtrack 3 Road Tapes\r\n"
      "song tracks/a.wma  Dust Devil \n"
      "\n"
      "soundtrack 4 \xc3\x89t\xc3\xa9 \xf0\x9f\x8e\xb5\n"
      "song tracks/b.wma Two\n";
  const char* reason = nullptr;
  ASSERT_TRUE(SetSoundtracksFromText(good.data(), good.size(), &reason));
  SoundtrackData data;
  SoundtrackFind find = FindFirstSoundtrack(&data);
  ASSERT_TRUE(find);
  EXPECT_EQ(data.soundtrackId, 3u);
  EXPECT_EQ(data.songCount, 1u);
  ASSERT_TRUE(FindNextSoundtrack(find, &data));
  // UTF-8 to UTF-16: two accented letters, a space and a surrogate pair.
  const uint16_t expected[] = {0xC9, u't', 0xE9, u' ', 0xD83C, 0xDFB5, 0};
  // The seventh unit is the closing zero. The note is U+1F3B5; less 0x10000 that is 0xF3B5, whose
  // upper ten bits give 0xD83C and lower ten 0xDFB5.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(data.name[i], expected[i]) << i;
  FindCloseSoundtrack(find);
  uint16_t name[16];
  ASSERT_TRUE(GetSoundtrackSongInfo(3, 0, nullptr, nullptr, name, 16));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Dust Devil");

  // A bad list is refused whole with its reason; the good one stays.
  const struct {
    const char* text;
    const char* reason;
  } bad[] = {
      {"song a.wma Lost\n", "a song before any soundtrack"},
      {"soundtrack x Name\n", "a soundtrack id that is not a number"},
      {"soundtrack 1 Bad \xc3\n", "a name that is not UTF-8"},
      {"soundtrack 1 Bad \xed\xa0\x80\n", "a name that is not UTF-8"},
      {"playlist 1 Name\n", "not a soundtrack or song line"},
      {"soundtrack\n", "a soundtrack without an id"},
  };
  for (const auto& c : bad) {
    // Cleared for each case, so a reason left from the case before cannot satisfy the check.
    reason = nullptr;
    EXPECT_FALSE(SetSoundtracksFromText(c.text, std::strlen(c.text), &reason)) << c.text;
    EXPECT_STREQ(reason, c.reason) << c.text;
  }
  std::string many;
  // The loop includes 16, so it writes 17 soundtracks, more than a list may hold. Id 3 found
  // afterwards shows the good list is still in use.
  for (int i = 0; i <= 16; ++i) many += "soundtrack " + std::to_string(i) + " T\n";
  EXPECT_FALSE(SetSoundtracksFromText(many.data(), many.size(), &reason));
  find = FindFirstSoundtrack(&data);
  ASSERT_TRUE(find);
  EXPECT_EQ(data.soundtrackId, 3u);
  FindCloseSoundtrack(find);

  // A name longer than the record is cut whole, never inside a pair.
  std::string longName = "soundtrack 5 ";
  // The 62 letters and the pair make 64 units before the closing zero. A cut after 63 units would
  // leave half a pair at index 62, so the name must end there instead.
  longName += std::string(62, 'a') + "\xf0\x9f\x8e\xb5";
  ASSERT_TRUE(SetSoundtracksFromText(longName.data(), longName.size(), &reason));
  find = FindFirstSoundtrack(&data);
  EXPECT_EQ(data.name[61], u'a');
  EXPECT_EQ(data.name[62], 0);
  FindCloseSoundtrack(find);
  // A missing list file is no soundtracks to add, not a failure.
  EXPECT_TRUE(LoadSoundtrackFile("nothing/here.txt"));
}

}  // namespace
