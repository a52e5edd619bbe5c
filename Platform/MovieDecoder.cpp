// The movie decoder stand-in: container parsing, pacing, frame decoding and
// the audio hand-over.
#include "Platform/MovieDecoder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/GraphicsResources.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// Plays a movie from packets that the caller owns and supplies through two callbacks. Creation
// checks the movie header, then Advance fetches a packet, checks its record and keeps pointers to
// its frame and audio. GetNextFrame waits for that packet's time stamp, decodes the frame into the
// surface, hands on the audio and calls Advance for the next one. Failures inside the decoder go
// through Fail, which is final. The audio sink and the total frame count are shared by all
// decoders.
std::atomic<MovieAudioSink*> gAudioSink{nullptr};
std::atomic<uint64_t> gAudioFramesCounted{0};

// Built byte by byte, so the packet needs no alignment and the host's byte order does not matter:
// bytes 0x80, 0x02 give 640.
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }

void Report(const char* what) {
  char line[160];
  std::snprintf(line, sizeof line, "MovieDecoder: %s\n", what);
  DebugOutput(line);
}

}  // namespace

void SetMovieAudioSink(MovieAudioSink* sink) { gAudioSink.store(sink); }
uint64_t MovieAudioFramesCounted() { return gAudioFramesCounted.load(); }

bool DecodeMovieFrame(const uint8_t* code, size_t codeBytes, uint32_t width, uint32_t height, uint8_t* out,
                      uint32_t pitch) {
  const uint32_t perRow = width / 2;
  // Sizes are counted in macropixels, 4 bytes for two pixels, which is why the width must be even
  // and a row takes width * 2 bytes.
  const uint64_t total = uint64_t(perRow) * height;
  if ((width & 1) || perRow == 0 || height == 0 || pitch < width * 2) return false;
  uint64_t done = 0;
  uint32_t x = 0;
  uint8_t* row = out;
  size_t at = 0;
  // Writes n copies of the macropixel at p (step 0) or n macropixels from p.
  auto put = [&](const uint8_t* p, uint32_t n, uint32_t step) {
    while (n > 0) {
      const uint32_t span = perRow - x < n ? perRow - x : n;
      uint8_t* o = row + size_t(x) * 4;
      if (step) {
        std::memcpy(o, p, size_t(span) * 4);
        p += size_t(span) * 4;
      } else {
        for (uint32_t i = 0; i < span; ++i) std::memcpy(o + size_t(i) * 4, p, 4);
      }
      n -= span;
      x += span;
      if (x == perRow) {
        x = 0;
        row += pitch;
      }
    }
  };
  while (at < codeBytes) {
    const uint8_t c = code[at++];
    // 0x02 means 3 literal macropixels (12 bytes follow); 0x82 means one macropixel (4 bytes)
    // repeated 3 times.
    const uint32_t n = (c & 0x7Fu) + 1;
    // Checked before writing, so `put` never passes the last row. A false result can still leave
    // part of the frame written.
    if (done + n > total) return false;
    const size_t bytes = c < 0x80 ? size_t(n) * 4 : 4;
    if (codeBytes - at < bytes) return false;
    put(code + at, n, c < 0x80 ? 4 : 0);
    at += bytes;
    done += n;
  }
  return done == total;
}

int32_t CreateMovieDecoderForPackets(uint32_t flags, const uint8_t* firstPacket, uint32_t firstPacketBytes,
                                     void* context, MovieGetNextPacket getNext, MovieReleasePreviousPacket release,
                                     MovieDecoder** out) {
  if (!out) return kMoviePacketRefused;
  *out = nullptr;
  // 36 bytes of headers and a 24-byte record make 60 the least size, which also covers the header
  // loads below.
  if (!firstPacket || !getNext || !release || firstPacketBytes < kMovieFirstRecordOffset + kMoviePacketRecordBytes) {
    Report("the first packet is too short to be a movie");
    return kMovieNotAMovie;
  }
  const uint8_t* h = firstPacket + kMovieFileHeaderBytes;
  MovieVideoDesc desc;
  desc.width = Load16(h + 4);
  desc.height = Load16(h + 6);
  desc.framesPerSecond = Load32(h + 8);
  desc.audioStreamCount = Load16(h + 12);
  const uint32_t channels = Load16(h + 14);
  const uint32_t rate = Load32(h + 16);
  if (std::memcmp(h, kMovieMagic, 4) != 0) {
    Report("the first packet is not a movie of this container");
    return kMovieNotAMovie;
  }
  if (desc.width == 0 || (desc.width & 1) || desc.width > kMovieMaxSide || desc.height == 0 ||
      desc.height > kMovieMaxSide || desc.audioStreamCount > 1 ||
      (desc.audioStreamCount && (channels < 1 || channels > 2 || rate == 0))) {
    Report("the movie header is out of range");
    return kMovieNotAMovie;
  }
  MovieDecoder* decoder = new (std::nothrow) MovieDecoder;
  if (!decoder) return kMovieOutOfMemory;
  decoder->mDesc = desc;
  // Zero channels for a silent movie makes Advance refuse a packet that carries audio.
  decoder->mAudioChannels = desc.audioStreamCount ? channels : 0;
  decoder->mAudioRate = desc.audioStreamCount ? rate : 0;
  decoder->mFlags = flags;
  decoder->mpContext = context;
  decoder->mpGetNext = getNext;
  decoder->mpRelease = release;
  // `firstPacket` served only for the header; packet 0 is now asked for again through the
  // callback. If that reports size 0, creation still succeeds and the first frame request answers
  // kMovieFrameEnd.
  if (!decoder->Advance()) {
    delete decoder;
    return kMoviePacketRefused;
  }
  *out = decoder;
  return kMovieCreated;
}

// Reports only the first failure and returns false, so callers can return its result directly.
bool MovieDecoder::Fail(const char* why) {
  if (!mbFailed) Report(why);
  mbFailed = true;
  mbHavePacket = false;
  return false;
}

bool MovieDecoder::Advance() {
  mbHavePacket = false;
  const uint8_t* packet = nullptr;
  uint32_t size = 0;
  if (!mpGetNext(mpContext, &packet, &size)) return Fail("the next packet could not be had");
  if (size == 0) {
    mbEnded = true;
    return true;
  }
  const uint32_t start = mPacketIndex == 0 ? kMovieFirstRecordOffset : 0;
  if (!packet || size < start + kMoviePacketRecordBytes) return Fail("a packet is too short for its record");
  const uint8_t* r = packet + start;
  const uint64_t nextOffset = Load64(r);
  const uint32_t nextSize = Load32(r + 8);
  const uint32_t stamp = Load32(r + 12);
  const uint32_t frameBytes = Load32(r + 16);
  const uint32_t audioBytes = Load32(r + 20);
  const uint64_t room = uint64_t(size) - start - kMoviePacketRecordBytes;
  // Added in 64 bits, so two large 32-bit sizes cannot wrap round and pass the check.
  if (uint64_t(frameBytes) + audioBytes > room) return Fail("a packet's frame and audio pass its end");
  if (frameBytes == 0) return Fail("a packet holds no frame");
  // Stereo frames take 4 bytes, so 1024 bytes pass and 1022 do not.
  if (mAudioChannels ? audioBytes % (2 * mAudioChannels) != 0 : audioBytes != 0)
    return Fail("a packet's audio is not whole sample frames of the movie's channels");
  // The release callback takes a signed offset, so a larger value would turn negative.
  if (nextOffset > uint64_t(INT64_MAX)) return Fail("a packet names a next packet past any file");
  mpFrame = r + kMoviePacketRecordBytes;
  mFrameBytes = frameBytes;
  mpAudio = mpFrame + frameBytes;
  mAudioBytes = audioBytes;
  mTimeStamp = stamp;
  ++mPacketIndex;
  // The caller may now load the next packet into its other buffer.
  if (!mpRelease(mpContext, int64_t(nextOffset), nextSize)) return Fail("the next packet could not be loaded");
  mbHavePacket = true;
  return true;
}

uint64_t MovieDecoder::NextFrameDue() const {
  if (mbFailed || !mbHavePacket || !mbClockStarted) return 0;
  // Multiplied before dividing to keep fractions of a second: stamp 500 at 1000000 counts a second
  // is due 500000 counts after the start.
  return mClockStart + uint64_t(mTimeStamp) * QueryPerformanceFrequency() / 1000;
}

void MovieDecoder::GetNextFrame(Surface* surface, uint32_t* result, uint32_t* timeStamp) {
  uint32_t answer = kMovieFrameNone;
  if (mbFailed) {
    answer = kMovieFrameFailed;
  } else if (!mbHavePacket) {
    answer = kMovieFrameEnd;
  } else {
    const uint64_t now = QueryPerformanceCounter();
    if (!mbClockStarted) {
      mbClockStarted = true;
      mClockStart = now;
    }
    const uint64_t due = uint64_t(mTimeStamp) * QueryPerformanceFrequency() / 1000;
    if (now - mClockStart >= due) {
      uint8_t* bits = surface ? surface->Data() : nullptr;
      if (!bits || surface->GetFormat() != kFormatYUY2 || surface->Width() < mDesc.width ||
          surface->Height() < mDesc.height) {
        Fail("the frame's surface is not a YUY2 surface of the movie's size");
        answer = kMovieFrameFailed;
      } else if (!DecodeMovieFrame(mpFrame, mFrameBytes, mDesc.width, mDesc.height, bits, surface->Pitch())) {
        Fail("a frame does not decode to the movie's size");
        answer = kMovieFrameFailed;
      } else {
        if (mbAudioEnabled && mAudioBytes) {
          // Packets are not aligned: the sink gets aligned samples only
          // when the packet's are, so the frames are copied through a
          // small block.
          int16_t block[512];
          const uint8_t* p = mpAudio;
          uint32_t left = mAudioBytes / 2;
          MovieAudioSink* sink = gAudioSink.load();
          while (left > 0) {
            // `left` counts samples, not frames: 1200 stereo samples go out as blocks of 512, 512
            // and 176, or 256, 256 and 88 frames. The channel count is not zero here, since
            // Advance lets audio through only when there are channels.
            const uint32_t samples = left < 512 ? left : 512 - 512 % mAudioChannels;
            std::memcpy(block, p, size_t(samples) * 2);
            const uint32_t frames = samples / mAudioChannels;
            if (sink) sink->Samples(block, frames, mAudioChannels, mAudioRate);
            mAudioFrames += frames;
            gAudioFramesCounted += frames;
            p += size_t(samples) * 2;
            left -= samples;
          }
        }
        ++mFramesDecoded;
        if (timeStamp) *timeStamp = mTimeStamp;
        answer = kMovieFrameNew;
        // Comes last because the caller may reuse the current packet's buffer once the next is
        // requested. If it fails, this frame still counts as new and the next request answers
        // kMovieFrameFailed.
        Advance();
      }
    }
  }
  if (result) *result = answer;
}

void MovieDecoder::GetVideoDescriptor(MovieVideoDesc* out) const {
  if (out) *out = mDesc;
}

bool MovieDecoder::EnableAudioStream(uint32_t stream, uint32_t flags, const void* mixBins) {
  (void)flags;
  (void)mixBins;
  if (stream != 0 || mDesc.audioStreamCount == 0) return false;
  mbAudioEnabled = true;
  return true;
}

void MovieDecoder::Close() { delete this; }

}  // namespace Platform
