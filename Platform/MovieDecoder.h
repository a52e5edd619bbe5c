// The movie decoder stand-in: plays movies of the project's own container in
// place of the console's movie decoder, with the same packet protocol, so
// that the game's movie path, its timing, skipping and subtitles run for
// real.
//
// The container (little-endian). A movie is a chain of packets; each packet
// tells where the next one lies and how long it is, and the caller fetches
// packets for the decoder through two callbacks. Packet 0 starts at offset 0
// and opens with the file header:
//   u32 this-packet size, u32 next-packet size (both the size of packet 0),
//   u32 largest packet size;
// then the movie header (kMovieHeaderBytes):
//   "ZMV1", u16 width (even), u16 height, u32 frames per second,
//   u16 audio streams (0 or 1), u16 audio channels (1 or 2),
//   u32 audio sample rate, u32 reserved.
// Every packet (packet 0 after the two headers) holds one packet record
// (kPacketRecordBytes):
//   u64 offset of the next packet, u32 size of the next packet (0: this is
//   the last), u32 time stamp in milliseconds, u32 frame bytes, u32 audio
//   bytes;
// then the frame, run-length coded YUY2 (a byte c: below 0x80, c + 1
// literal 4-byte macropixels follow; from 0x80, the next macropixel repeats
// (c & 0x7F) + 1 times; exactly width / 2 x height macropixels), then the
// audio, 16-bit PCM frames of the header's channels.
//
// Protocol: the decoder is made from packet 0 and asks for the packet to
// decode with get-next-packet (the caller hands back its current buffer and
// the size it was told last); as soon as it has read a packet's record it
// calls release-previous-packet with the next packet's offset and size, so
// that the caller loads it into its other buffer while this one is shown. A
// next size of 0 ends the movie after the current frame.
//
// Rules:
// - Everything in a packet is checked against the size the caller gives
//   before it is used; a packet that does not hold what it claims, a frame
//   that decodes to another size, or a callback that reports failure fails
//   the decoder: from then on every frame request answers kMovieFrameFailed.
// - Pacing: the movie's clock starts at the first frame request, on the
//   platform's performance counter (virtual in tests); a frame is handed out
//   once the clock has reached its time stamp, one frame per request. Nothing
//   waits.
// - Audio of an enabled stream goes to the movie audio sink when one is set
//   (the sound stand-in's seam); without one the samples are only counted.
// - One thread uses a decoder; decoding allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

class Surface;

constexpr uint32_t kMovieFileHeaderBytes = 12;
constexpr uint32_t kMovieHeaderBytes = 24;
constexpr uint32_t kMoviePacketRecordBytes = 24;
// Where packet 0's record starts.
constexpr uint32_t kMovieFirstRecordOffset = kMovieFileHeaderBytes + kMovieHeaderBytes;
constexpr uint32_t kMovieMaxSide = 2048;
constexpr char kMovieMagic[4] = {'Z', 'M', 'V', '1'};

// GetNextFrame results.
constexpr uint32_t kMovieFrameNone = 0;
constexpr uint32_t kMovieFrameNew = 1;
constexpr uint32_t kMovieFrameEnd = 2;
constexpr uint32_t kMovieFrameFailed = 3;

// Creation flags.
constexpr uint32_t kMovieDecoderLoop = 0x2;  // kept; the stand-in plays once

// Callbacks report success with true.
using MovieGetNextPacket = bool (*)(void* context, const uint8_t** packet, uint32_t* size);
using MovieReleasePreviousPacket = bool (*)(void* context, int64_t nextOffset, uint32_t nextSize);

struct MovieVideoDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t framesPerSecond = 0;
  uint32_t audioStreamCount = 0;
};

// Receives the audio of an enabled stream, packet by packet.
class MovieAudioSink {
 public:
  virtual ~MovieAudioSink() = default;
  virtual void Samples(const int16_t* frames, uint32_t frameCount, uint32_t channels, uint32_t sampleRate) = 0;
};
// One sink at a time; null: the samples are only counted.
void SetMovieAudioSink(MovieAudioSink* sink);
// Sample frames of enabled streams handed out since the program started.
uint64_t MovieAudioFramesCounted();

class MovieDecoder {
 public:
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Writes the frame into the top-left of the surface (YUY2, at least the
  // movie's size) when its time has come. result: kMovieFrame*; time stamp
  // in milliseconds of the frame handed out.
  void GetNextFrame(Surface* surface, uint32_t* result, uint32_t* timeStamp);
  void GetVideoDescriptor(MovieVideoDesc* out) const;
  // The counter value at which the next frame is due; 0 when a request may
  // answer at once (the clock not started, the movie ended or failed).
  uint64_t NextFrameDue() const;
  // Stream 0 of a movie with audio; false otherwise. flags and mix bins are
  // kept for the sound stand-in.
  bool EnableAudioStream(uint32_t stream, uint32_t flags, const void* mixBins);
  // Frees the decoder; the pointer is invalid afterwards.
  void Close();

  bool HasFailed() const { return mbFailed; }
  uint32_t FramesDecoded() const { return mFramesDecoded; }
  uint64_t AudioFramesDelivered() const { return mAudioFrames; }

 private:
  friend int32_t CreateMovieDecoderForPackets(uint32_t, const uint8_t*, uint32_t, void*, MovieGetNextPacket,
                                              MovieReleasePreviousPacket, MovieDecoder**);
  MovieDecoder() = default;
  ~MovieDecoder() = default;
  // Fetches the next packet and reads its record; false when it fails.
  bool Advance();
  bool Fail(const char* why);

  MovieVideoDesc mDesc;
  uint32_t mAudioChannels = 0;
  uint32_t mAudioRate = 0;
  uint32_t mFlags = 0;
  void* mpContext = nullptr;
  MovieGetNextPacket mpGetNext = nullptr;
  MovieReleasePreviousPacket mpRelease = nullptr;
  // The packet being shown: its frame and audio.
  const uint8_t* mpFrame = nullptr;
  uint32_t mFrameBytes = 0;
  const uint8_t* mpAudio = nullptr;
  uint32_t mAudioBytes = 0;
  uint32_t mTimeStamp = 0;
  uint32_t mPacketIndex = 0;
  bool mbHavePacket = false;
  bool mbEnded = false;
  bool mbFailed = false;
  bool mbAudioEnabled = false;
  bool mbClockStarted = false;
  uint64_t mClockStart = 0;
  uint32_t mFramesDecoded = 0;
  uint64_t mAudioFrames = 0;
};

// Results of CreateMovieDecoderForPackets.
constexpr int32_t kMovieCreated = 0;
constexpr int32_t kMovieNotAMovie = -1;      // the first packet is not a movie of this container
constexpr int32_t kMoviePacketRefused = -2;  // the first packet or a callback failed
constexpr int32_t kMovieOutOfMemory = -3;

// Makes a decoder from packet 0 (firstPacketBytes of it) and fetches the
// first packet to show: kMovieCreated, or a negative code with a message.
int32_t CreateMovieDecoderForPackets(uint32_t flags, const uint8_t* firstPacket, uint32_t firstPacketBytes,
                                     void* context, MovieGetNextPacket getNext, MovieReleasePreviousPacket release,
                                     MovieDecoder** out);

// Decodes one run-length coded YUY2 frame of width x height pixels into rows
// of pitch bytes; false when the code does not fill the frame exactly.
bool DecodeMovieFrame(const uint8_t* code, size_t codeBytes, uint32_t width, uint32_t height, uint8_t* out,
                      uint32_t pitch);

}  // namespace Platform
