// The sound stand-in's device, buffers and mixer (see Sound.h).
#include "Platform/Sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Platform/Files.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// Mixes PCM and ADPCM buffers and packet streams into six-speaker frames as the performance
// counter advances. DoWork turns elapsed time into frames and calls MixBlock for up to 256 at a
// time: dirty gains are rebuilt, samples are resampled and summed, the sum is limited and rounded,
// and the block goes to the ring, the sink and the capture file. Buffers and streams share
// SoundBufferState; setters change it and the next mix picks the change up. The device's lock
// guards streams and the mix, but buffer state is changed without it, so buffer calls belong on
// DoWork's thread.
constexpr uint32_t kBlockFrames = 256;  // frames mixed per block
constexpr uint32_t kCaptureBytesPerSample = 2;
constexpr uint32_t kMaxEffectsImageBytes = 16u << 20;

// Creations still allowed, indexed by SoundFault; a negative number means no limit.
int32_t gCreationsLeft[3] = {-1, -1, -1};
// Looked at when a device is created; an empty path means no capture.
char gCapturePath[4096] = {};
SoundOutputSink* gDefaultSink = nullptr;
// When off, MixBuffer takes its frame-by-frame path throughout and MixBlock rounds with lround.
bool gMixRuns = true;
// While set, time that passes on the real counter is not mixed.
bool gVirtualTimeOnly = false;
// The limiter's gain rises by this factor a frame.
const float kLimiterRelease = std::pow(10.0f, kLimiterReleaseDbPerSecond / 20.0f / float(kMixRate));

// Counts one creation against the limit. With a limit of 2 the first two calls succeed and leave
// 1, then 0; further calls fail until the limit is set again.
bool TakeCreation(SoundFault fault) {
  int32_t& left = gCreationsLeft[static_cast<int>(fault)];
  if (left < 0) return true;
  if (left == 0) return false;
  --left;
  return true;
}

// Carries a float's exact bit pattern into the integer fields of the call log.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Hundredths of a decibel to a linear gain; the bottom of the range is silence.
float LevelToGain(int32_t level) {
  // Exactly 0 is needed here: it is what lets BuildGains mark a sound as silent, where pow would
  // leave a tiny gain.
  if (level <= kVolumeMin) return 0.0f;
  if (level >= 0) return 1.0f;
  // -2000 gives 10^-1 = 0.1 and -600 about 0.5.
  return std::pow(10.0f, float(level) / 2000.0f);
}

// Frames advanced per mixed frame, 32.32 fixed point.
uint64_t PitchToStep(int32_t pitch) {
  // 4096 pitch units are one octave: 0 gives 2^32, one source frame per mixed frame, and -4096
  // gives 2^31, half a frame. Adding 0.5 rounds to the nearest step.
  return static_cast<uint64_t>(std::ldexp(std::exp2(double(pitch) / 4096.0), 32) + 0.5);
}

const int16_t kAdpcmSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the 4-bit code. The second half repeats the first because the sign bit does not
// affect the step size; small codes shrink the step and large ones grow it.
const int8_t kAdpcmIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Decides, with IsRightBin, which channel of a two-channel sound feeds a bin. A bin in neither
// group gets half of both channels (see BuildGains).
bool IsLeftBin(uint32_t bin) {
  return bin == kMixBinFrontLeft || bin == kMixBinBackLeft || bin == kMixBin3DFrontLeft || bin == kMixBin3DBackLeft;
}
bool IsRightBin(uint32_t bin) {
  return bin == kMixBinFrontRight || bin == kMixBinBackRight || bin == kMixBin3DFrontRight || bin == kMixBin3DBackRight;
}
// The speaker a bin is heard on, or -1.
int32_t SpeakerOfBin(uint32_t bin) {
  // The first bins share their numbers with the speakers, so no table is needed for them.
  if (bin <= kMixBinBackRight) return int32_t(bin);
  switch (bin) {
    case kMixBin3DFrontLeft: return kSpeakerFrontLeft;
    case kMixBin3DFrontRight: return kSpeakerFrontRight;
    case kMixBin3DBackLeft: return kSpeakerBackLeft;
    case kMixBin3DBackRight: return kSpeakerBackRight;
    default: return -1;
  }
}

// A sound's 3D settings, held twice in SoundBufferState: setters write the pending set, and the
// mix reads the committed one.
struct Settings3D {
  float minDistance = 1.0f;
  float maxDistance = 1.0e9f;
  SoundVector position;
  SoundVector velocity;
  float doppler = 1.0f;
  uint32_t curvePoints = 0;
  float firstCurvePoint = 0.0f;
};

// Held as a pending and a committed set too, in SoundDevice::Impl.
struct ListenerSettings {
  SoundVector position;
  SoundVector velocity;
  float rolloff = 1.0f;
  float doppler = 1.0f;
  I3DL2Listener reverb;
};

// Used when the caller gives no bins; level 0 is full gain.
const MixBin kDefault2DBins[2] = {{kMixBinFrontLeft, 0}, {kMixBinFrontRight, 0}};
const MixBin kDefault3DBins[4] = {
    {kMixBin3DFrontLeft, 0}, {kMixBin3DFrontRight, 0}, {kMixBin3DBackLeft, 0}, {kMixBin3DBackRight, 0}};

// The capture file: a WAV written into a replacement of the file the user
// named, whose sizes are brought up to date after each DoWork and which takes
// the named file's place when the device is released. Like every write it is
// all or nothing: a failed write, or an end without releasing the device,
// leaves the file that was there before.
class WavCapture;
// The capture still being written, and how the last one ended.
WavCapture* gLiveCapture = nullptr;
// Kept outside the capture, so FinishSoundCapture can still report the result after the device is
// gone.
SoundCaptureOutcome gCaptureOutcome = SoundCaptureOutcome::kNone;

// Takes mixed frames through Write, gets its sizes corrected by Update and ends with Close. Once a
// write has failed mFile is empty and further writes and updates do nothing, so the mixer need not
// look for the failure.
class WavCapture final : public SoundOutputSink {
 public:
  bool Open(const char* path) {
    mFile = OpenHostReplacement(path);
    if (!mFile) return false;
    gLiveCapture = this;
    gCaptureOutcome = SoundCaptureOutcome::kCapturing;
    mDataBytes = 0;
    // The extensible format with its channel mask, so that players and tools
    // take the six channels for 5.1 rather than guessing.
    uint8_t header[kHeaderBytes] = {};
    // The two size fields stay 0 in this header; Update fills them in.
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // The format chunk's 40 bytes start at offset 20, so the data tag falls at 60, its size at 64
    // and the samples start at 68.
    Put32(header + 16, kFormatBytes);
    Put16(header + 20, kWaveFormatExtensible);
    Put16(header + 22, kSpeakerCount);
    Put32(header + 24, kMixRate);
    Put32(header + 28, kMixRate * kSpeakerCount * kCaptureBytesPerSample);
    Put16(header + 32, kSpeakerCount * kCaptureBytesPerSample);
    Put16(header + 34, 8 * kCaptureBytesPerSample);
    // 18 bytes of the format chunk run up to the end of this field, which leaves 40 - 18 = 22.
    Put16(header + 36, kFormatBytes - 18);           // the extension's size
    Put16(header + 38, 8 * kCaptureBytesPerSample);  // valid bits
    Put32(header + 40, kSpeakerMask51);
    std::memcpy(header + 44, kPcmSubFormat, sizeof kPcmSubFormat);
    std::memcpy(header + kDataSizeAt - 4, "data", 4);
    // Fail empties mFile, so a header that could not be written makes Open return false.
    if (!WriteAll(header, sizeof header)) Fail();
    return static_cast<bool>(mFile);
  }
  void Write(const int32_t* frames, uint32_t frameCount) override {
    if (!mFile) return;
    // Sized for one block; a longer write goes out in pieces of that size.
    uint8_t bytes[kBlockFrames * kSpeakerCount * kCaptureBytesPerSample];
    while (frameCount > 0) {
      const uint32_t n = frameCount < kBlockFrames ? frameCount : kBlockFrames;
      // The mixer's samples carry 8 more bits than the file's. The shift drops them and rounds
      // down: 511 becomes 1 and -1 stays -1.
      for (uint32_t i = 0; i < n * kSpeakerCount; ++i) Put16(bytes + 2 * i, uint16_t(int16_t(frames[i] >> 8)));
      if (!WriteAll(bytes, n * kSpeakerCount * 2)) return Fail();
      // Counted after the whole piece is written, because Update derives both sizes from this
      // number.
      mDataBytes += n * kSpeakerCount * 2;
      frames += n * kSpeakerCount;
      frameCount -= n;
    }
  }
  // Writes the sizes into the header and returns to the end.
  void Update() {
    if (!mFile) return;
    uint8_t size[4];
    // The RIFF size leaves out the first 8 bytes: 12000 bytes of samples give 12000 + 68 - 8 =
    // 12060. Past 32 bits both fields stay at their largest value.
    const uint64_t riff = mDataBytes + kHeaderBytes - 8 > 0xFFFFFFFFu ? 0xFFFFFFFFu : mDataBytes + kHeaderBytes - 8;
    const uint64_t data = mDataBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : mDataBytes;
    // The && chain stops at the first failure. The last seek must bring the position back to the
    // end, or the next Write would overwrite samples near the start.
    bool ok = SeekFile(mFile, 4, kSeekBegin, nullptr);
    Put32(size, uint32_t(riff));
    ok = ok && WriteAll(size, 4) && SeekFile(mFile, kDataSizeAt, kSeekBegin, nullptr);
    Put32(size, uint32_t(data));
    ok = ok && WriteAll(size, 4) && SeekFile(mFile, 0, kSeekEnd, nullptr);
    if (!ok) Fail();
  }
  void Close() {
    // The sizes have to be right before the commit, since the handle is dropped afterwards. If
    // Update fails it has emptied mFile and set the outcome itself, and the commit is skipped.
    Update();
    if (mFile) {
      const bool saved = CommitFile(mFile);
      if (!saved) DebugOutput("Sound: the capture file could not be saved\n");
      gCaptureOutcome = saved ? SoundCaptureOutcome::kSaved : SoundCaptureOutcome::kFailed;
    }
    mFile = {};
    // Another capture may have become the live one since; it has to stay registered.
    if (gLiveCapture == this) gLiveCapture = nullptr;
  }

 private:
  static constexpr uint32_t kFormatBytes = 40;
  static constexpr uint32_t kDataSizeAt = 20 + kFormatBytes + 4;
  static constexpr uint32_t kHeaderBytes = kDataSizeAt + 4;
  // Front left, front right, centre, low frequency, back left, back right:
  // the order the mixer writes its speakers in.
  static constexpr uint32_t kSpeakerMask51 = 0x3F;

  // WAV fields are little-endian; writing byte by byte gives that order whatever the machine's own
  // is.
  static void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
  static void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
  }
  // A write that stored fewer bytes than asked counts as failed too.
  bool WriteAll(const void* bytes, uint32_t count) {
    uint32_t written = 0;
    return WriteFile(mFile, bytes, count, &written) && written == count;
  }
  // Also clears the live pointer, so that FinishSoundCapture reports the failure instead of
  // closing the capture again.
  void Fail() {
    DebugOutput("Sound: the capture file could not be written; capture stopped\n");
    CloseFile(mFile);  // throws the new file away
    mFile = {};
    gCaptureOutcome = SoundCaptureOutcome::kFailed;
    if (gLiveCapture == this) gLiveCapture = nullptr;
  }

  FileHandle mFile;
  uint64_t mDataBytes = 0;
};

}  // namespace

// ---- Formats ----------------------------------------------------------------------

WaveFormat MakePcmFormat(uint32_t channels, uint32_t samplesPerSec, uint32_t bitsPerSample) {
  WaveFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = uint16_t(channels);
  f.samplesPerSec = samplesPerSec;
  f.bitsPerSample = uint16_t(bitsPerSample);
  // 16-bit stereo gives 16 * 2 / 8 = 4 bytes a frame.
  f.blockAlign = uint16_t(bitsPerSample * channels / 8);
  f.avgBytesPerSec = f.blockAlign * samplesPerSec;
  return f;
}

WaveFormat MakeAdpcmFormat(uint32_t channels, uint32_t samplesPerSec) {
  WaveFormat f;
  f.formatTag = kWaveFormatAdpcm;
  f.channels = uint16_t(channels);
  f.samplesPerSec = samplesPerSec;
  f.bitsPerSample = 4;
  f.blockAlign = uint16_t(kAdpcmBlockBytes * channels);
  // Whole blocks per second come first, so a rate that is not a multiple of the block's samples is
  // rounded down.
  f.avgBytesPerSec = samplesPerSec / kAdpcmBlockSamples * f.blockAlign;
  // The two extra bytes are the samplesPerBlock field.
  f.extraSize = 2;
  f.samplesPerBlock = kAdpcmBlockSamples;
  return f;
}

// CreateBuffer, CreateStream and SetFormat refuse what fails here, and the mixer then picks its
// reader from the tag and the bits without checking again. A blockAlign that passes cannot be 0,
// which matters because the frame counts divide by it.
bool IsPlayableFormat(const WaveFormat& f) {
  if (f.channels < 1 || f.channels > kMaxChannels || f.samplesPerSec < 1) return false;
  if (f.formatTag == kWaveFormatPcm)
    return (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.bitsPerSample / 8 * f.channels;
  if (f.formatTag == kWaveFormatAdpcm)
    return f.blockAlign == kAdpcmBlockBytes * f.channels && f.samplesPerBlock == kAdpcmBlockSamples;
  return false;
}

// Decodes one channel of one block into kAdpcmBlockSamples samples. Each channel has its own
// 4-byte header with a start value and a step index, so a block can be decoded without the ones
// before it.
void DecodeAdpcmBlock(const uint8_t* block, uint32_t channels, uint32_t channel, int16_t* out) {
  const uint8_t* header = block + 4 * channel;
  // Low byte first; the cast through int16_t brings back the sign.
  int32_t predictor = int16_t(uint16_t(header[0] | header[1] << 8));
  // A header byte above 88 would index past the end of the step table.
  int32_t index = header[2] > 88 ? 88 : header[2];
  const uint8_t* codes = block + 4 * channels;
  for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
    // Runs of 4 bytes (8 codes) per channel in turn.
    const uint32_t run = i / 8;
    // With two channels, sample 8 of channel 1 is in run 1, at byte (1 * 2 + 1) * 4 + 0 = 12 of
    // the codes. Of each byte the low four bits come first.
    const uint8_t byte = codes[(run * channels + channel) * 4 + (i % 8) / 2];
    const uint32_t code = (i & 1) ? byte >> 4 : byte & 15;
    // Without branches on the code's bits: each adds its part of the step
    // through a mask, and the sign bit negates the sum.
    const int32_t step = kAdpcmSteps[index];
    // Each mask is all ones or 0. With step 16 and code 5 the sum is 2 + 16 + 4 = 22; code 13 is
    // the same with the sign bit set and gives -22.
    const int32_t bit2 = -int32_t((code >> 2) & 1), bit1 = -int32_t((code >> 1) & 1), bit0 = -int32_t(code & 1);
    const int32_t diff = (step >> 3) + (step & bit2) + ((step >> 1) & bit1) + ((step >> 2) & bit0);
    const int32_t sign = -int32_t(code >> 3);
    // With sign -1 the xor gives -diff - 1 and subtracting -1 completes the negation; with sign 0
    // diff is unchanged.
    predictor += (diff ^ sign) - sign;
    predictor = predictor > 32767 ? 32767 : (predictor < -32768 ? -32768 : predictor);
    // The code also sets the step for the next sample: code 5 adds 4, which takes index 8 (step
    // 16) to 12 (step 23).
    index += kAdpcmIndexSteps[code];
    index = index < 0 ? 0 : (index > 88 ? 88 : index);
    out[i] = int16_t(predictor);
  }
}

// Makes creations of one kind fail after the given number of successes; a negative number lifts
// the limit.
void LimitSoundCreations(SoundFault fault, int32_t successes) {
  gCreationsLeft[static_cast<int>(fault)] = successes < 0 ? -1 : successes;
}

// Taken over by devices created from now on; an existing device keeps its sink until SetOutputSink
// changes it.
void SetDefaultSoundOutputSink(SoundOutputSink* sink) { gDefaultSink = sink; }

void SetSoundMixRuns(bool on) { gMixRuns = on; }

void SetSoundMixesVirtualTimeOnly(bool on) { gVirtualTimeOnly = on; }

// Ends a running capture without releasing the device. The device may go on mixing: its capture
// then has no file, and closing it again leaves the outcome as it is.
SoundCaptureOutcome FinishSoundCapture() {
  if (gLiveCapture != nullptr) gLiveCapture->Close();
  return gCaptureOutcome;
}

void SetSoundCaptureFile(const char* hostPath) {
  // Cleared first, so a null path or one that does not fit turns capture off instead of leaving a
  // cut-off name.
  gCapturePath[0] = 0;
  if (hostPath != nullptr && std::strlen(hostPath) < sizeof gCapturePath)
    std::memcpy(gCapturePath, hostPath, std::strlen(hostPath) + 1);
}

const char* SoundCallName(SoundCall call) {
  // Indexed by the SoundCall value, so the names have to stay in the order of that enumeration.
  static const char* const kNames[] = {"CreateDevice",
                                       "Install3D",
                                       "DownloadEffectsImage",
                                       "SetListenerPosition",
                                       "SetListenerVelocity",
                                       "SetRolloffFactor",
                                       "SetListenerDoppler",
                                       "SetI3DL2Listener",
                                       "CommitDeferredSettings",
                                       "SynchPlayback",
                                       "DoWork",
                                       "GetOutputLevels",
                                       "CreateBuffer",
                                       "ReleaseBuffer",
                                       "SetBufferData",
                                       "SetFormat",
                                       "SetPlayRegion",
                                       "SetLoopRegion",
                                       "Play",
                                       "Stop",
                                       "StopEx",
                                       "Pause",
                                       "SetVolume",
                                       "SetPitch",
                                       "SetMixBins",
                                       "SetMinDistance",
                                       "SetMaxDistance",
                                       "SetPosition",
                                       "SetVelocity",
                                       "SetDopplerFactor",
                                       "SetRolloffCurve",
                                       "CreateStream",
                                       "ReleaseStream",
                                       "ProcessPacket",
                                       "Flush",
                                       "FlushEx",
                                       "Discontinuity"};
  const auto index = static_cast<size_t>(call);
  return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "?";
}

// ---- Buffer state ---------------------------------------------------------------------

struct SoundBufferState {
  // One state serves both SoundBuffer and SoundStream, so the readers, gains and common setters
  // exist once.
  SoundBufferState(SoundDevice* device, uint32_t id, bool is3D) : mpDevice(device), mId(id), mb3D(is3D) {}

  SoundDevice* mpDevice;
  uint32_t mId;
  bool mb3D;
  // The caller's memory, not a copy: it has to stay in place as long as the buffer may play.
  const uint8_t* mpData = nullptr;
  uint32_t mBytes = 0;
  WaveFormat mFormat;
  bool mbHasFormat = false;
  // Bytes, as the caller gave them; ResolveFrames turns them into frames. A length of 0 means up
  // to the end of the surrounding region.
  uint32_t mPlayOffset = 0, mPlayLength = 0, mLoopStart = 0, mLoopLength = 0;
  // For a stream it counts from the start of the oldest queued packet instead.
  uint64_t mPosition = 0;  // 32.32 frames from the start of the play region
  uint32_t mStatus = 0;
  int32_t mVolume = 0;
  int32_t mPitch = 0;
  // 32.32 source frames per mixed frame; the value here plays one for one.
  uint64_t mStep = uint64_t(1) << 32;
  MixBin mBins[kMaxMixBins] = {};
  uint32_t mBinCount = 0;
  Settings3D mPending, mCommitted;
  // Gains per channel and speaker, sample scale folded in; rebuilt when a
  // setting they depend on changes.
  float mGains[kMaxChannels][kSpeakerCount] = {};
  // Starts true so that the first mix builds the gains.
  bool mbGainsDirty = true;
  // All gains are 0, so the mix moves the position on without reading samples.
  bool mbSilent = true;
  // Two decoded ADPCM blocks, by address, so a frame and its successor are
  // at hand.
  const uint8_t* mCacheBlock[2] = {nullptr, nullptr};
  int16_t mCache[2][kMaxChannels][kAdpcmBlockSamples] = {};
  // The entry the next miss overwrites; it flips between 0 and 1.
  uint32_t mCacheNext = 0;
  // Streams: the submitted packets, oldest first, in a ring.
  struct Packet {
    const uint8_t* data;
    uint32_t bytes;
    int32_t* status;
  };
  bool mbStream = false;
  // The ring always wraps at kMaxPackets; the stream's own capacity limits how many packets wait,
  // not where the ring turns.
  Packet mQueue[SoundStream::kMaxPackets] = {};
  uint32_t mQueueCapacity = 0, mQueueHead = 0, mQueueCount = 0;
  bool mbStreamPaused = false;

  // The setters buffers and streams share (a stream's run under its lock).
  SoundResult SetVolume(int32_t volume);
  SoundResult SetPitch(int32_t pitch);
  SoundResult SetPosition(float x, float y, float z, uint32_t apply);
  SoundResult SetVelocity(float x, float y, float z, uint32_t apply);

  // The regions in frames, counted from the start of the play region (so an
  // ADPCM region's blocks start at its own offset).
  struct Frames {
    uint64_t playStart, playEnd, loopStart, loopEnd;
  };
  // Counts whole blocks, so a part block at the end of the data is not played. MixBlock calls this
  // for each block it mixes, so a region changed during play takes effect at the next one.
  Frames ResolveFrames() const {
    const uint64_t blockBytes = mFormat.blockAlign;
    const uint64_t blockFrames = mFormat.formatTag == kWaveFormatAdpcm ? kAdpcmBlockSamples : 1;
    auto frames = [&](uint64_t bytes) { return bytes / blockBytes * blockFrames; };
    Frames r;
    const uint64_t regionFrames = frames(mBytes - mPlayOffset);
    r.playStart = 0;
    r.playEnd = mPlayLength != 0 ? frames(mPlayLength) : regionFrames;
    if (r.playEnd > regionFrames) r.playEnd = regionFrames;
    r.loopStart = frames(mLoopStart);
    r.loopEnd = mLoopLength != 0 ? r.loopStart + frames(mLoopLength) : r.playEnd;
    // A loop region that does not fit, for instance after SetPlayRegion made the play region
    // shorter, gives way to looping the whole play region.
    if (r.loopStart >= r.playEnd || r.loopEnd > r.playEnd || r.loopEnd <= r.loopStart) {
      r.loopStart = r.playStart;
      r.loopEnd = r.playEnd;
    }
    return r;
  }
  // The first byte of the play region.
  const uint8_t* Region() const { return mpData + mPlayOffset; }

  // Needed whenever the memory at a cached address may hold other bytes, because the cache
  // compares addresses only.
  void ClearCache() { mCacheBlock[0] = mCacheBlock[1] = nullptr; }
  const int16_t* AdpcmBlock(const uint8_t* block, uint32_t channel) {
    for (uint32_t s = 0; s < 2; ++s)
      if (mCacheBlock[s] == block) return mCache[s][channel];
    // Misses overwrite the two entries in turn, so the block fetched just before stays at hand.
    // Blending across a block edge can then switch between two blocks without decoding either
    // again.
    const uint32_t s = mCacheNext;
    mCacheNext ^= 1;
    mCacheBlock[s] = block;
    // All channels are decoded together, since the mixer asks for the same block once per channel.
    for (uint32_t c = 0; c < mFormat.channels; ++c) DecodeAdpcmBlock(block, mFormat.channels, c, mCache[s][c]);
    return mCache[s][channel];
  }
  // Frames in a run of bytes of this format (whole blocks only).
  uint64_t FramesIn(uint64_t bytes) const {
    // In 16-bit stereo, 4 bytes a frame, both 100 and 103 bytes are 25 frames.
    return bytes / mFormat.blockAlign * (mFormat.formatTag == kWaveFormatAdpcm ? kAdpcmBlockSamples : 1);
  }
};

namespace {

// Sample readers: one frame's channel as a raw integer; the scale is in the gains.
// `base` is the first byte of the run the frame counts from.
struct Pcm16Reader {
  static constexpr float kScale = 1.0f / 32768.0f;
  static float Get(SoundBufferState&, const uint8_t* base, uint64_t frame, uint32_t channel, uint32_t channels) {
    int16_t v;
    // Copied rather than read through a cast pointer, as the data need not be aligned for 16-bit
    // access.
    std::memcpy(&v, base + (frame * channels + channel) * 2, 2);
    return float(v);
  }
};
struct Pcm8Reader {
  static constexpr float kScale = 1.0f / 128.0f;
  static float Get(SoundBufferState&, const uint8_t* base, uint64_t frame, uint32_t channel, uint32_t channels) {
    // 8-bit PCM is unsigned with silence at 128, so the range becomes -128 to 127.
    return float(int32_t(base[frame * channels + channel]) - 128);
  }
};
struct AdpcmReader {  // 16-bit samples: the PCM 16 scale
  static float Get(SoundBufferState& b, const uint8_t* base, uint64_t frame, uint32_t channel, uint32_t) {
    const uint8_t* block = base + frame / kAdpcmBlockSamples * b.mFormat.blockAlign;
    return float(b.AdpcmBlock(block, channel)[frame % kAdpcmBlockSamples]);
  }
};

// Resamples `n` frames of one channel from `pos` on into `out`, as the
// per-frame path does; every frame read and its successor lie in the run
// (for ADPCM, in the block of `pos`).
template <typename Reader>
void ResampleRun(SoundBufferState& b, const uint8_t* base, uint64_t pos, uint64_t step, uint32_t channel,
                 uint32_t channels, float* out, uint32_t n) {
  constexpr float kFraction = 1.0f / 4294967296.0f;
  if constexpr (std::is_same_v<Reader, AdpcmReader>) {
    // The run stays inside one block, so the block is fetched once and indexed from its first
    // frame.
    const uint64_t first = (pos >> 32) / kAdpcmBlockSamples * kAdpcmBlockSamples;
    const int16_t* samples = b.AdpcmBlock(base + first / kAdpcmBlockSamples * b.mFormat.blockAlign, channel);
    for (uint32_t k = 0; k < n; ++k, pos += step) {
      const uint64_t at = (pos >> 32) - first;
      const float s0 = float(samples[at]), s1 = float(samples[at + 1]);
      // The low 32 bits of the position are the fraction: at 2.25, between samples of 100 and 200,
      // the result is 100 + 100 * 0.25 = 125.
      out[k] = s0 + (s1 - s0) * (float(uint32_t(pos)) * kFraction);
    }
  } else {
    for (uint32_t k = 0; k < n; ++k, pos += step) {
      const uint64_t frame = pos >> 32;
      const float s0 = Reader::Get(b, base, frame, channel, channels);
      const float s1 = Reader::Get(b, base, frame + 1, channel, channels);
      out[k] = s0 + (s1 - s0) * (float(uint32_t(pos)) * kFraction);
    }
  }
}

// Adds a channel's resampled run into the six speakers by its gains: two
// frames (twelve speakers) in three four-lane steps, each lane the same
// product and sum as the frame-by-frame loop.
void PanRun(const float* samples, const float* gains, float* acc, uint32_t n) {
  uint32_t k = 0;
#if defined(__SSE2__)
  // The twelve outputs need gains 0 to 5 twice: lanes 0 to 3, then 4, 5, 0, 1, then 2 to 5.
  const __m128 g0 = _mm_loadu_ps(gains), g2 = _mm_loadu_ps(gains + 2);
  const __m128 g1 = _mm_shuffle_ps(g2, g0, _MM_SHUFFLE(1, 0, 3, 2));  // gains 4, 5, 0, 1
  for (; k + 2 <= n; k += 2) {
    float* out = acc + k * kSpeakerCount;
    const __m128 a = _mm_set1_ps(samples[k]), b = _mm_set1_ps(samples[k + 1]);
    // Two lanes of the first sample and two of the second, since the middle step covers the end of
    // one frame and the start of the next.
    const __m128 ab = _mm_shuffle_ps(a, b, 0);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(a, g0)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(ab, g1)));
    _mm_storeu_ps(out + 8, _mm_add_ps(_mm_loadu_ps(out + 8), _mm_mul_ps(b, g2)));
  }
#endif
  // Takes an odd last frame, or the whole run when SSE2 is not available.
  for (; k < n; ++k) {
    float* out = acc + k * kSpeakerCount;
    for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) out[sp] += samples[k] * gains[sp];
  }
}

// Mixes `count` frames of one buffer into acc; false when it played out.
template <typename Reader, uint32_t kChannels>
bool MixBuffer(SoundBufferState& b, const SoundBufferState::Frames& r, float* acc, uint32_t count) {
  const bool looping = (b.mStatus & kStatusLooping) != 0;
  // While looping, the loop's end is the turning point, even if the play region goes on after it.
  const uint64_t end = looping ? r.loopEnd : r.playEnd;
  const uint64_t loopFrames = r.loopEnd - r.loopStart;
  const float(&g)[kMaxChannels][kSpeakerCount] = b.mGains;
  const uint8_t* base = b.Region();
  uint64_t pos = b.mPosition;
  float run[kMaxChannels][kBlockFrames];
  for (uint32_t i = 0; i < count;) {
    uint64_t frame = pos >> 32;
    if (frame >= end) {
      // The test for 0 protects the division below. A buffer that has played out goes back to the
      // start, so the next Play begins there.
      if (!looping || loopFrames == 0) {
        b.mPosition = r.playStart << 32;
        return false;
      }
      // Takes off whole loops, since a large step may pass the end by more than one. With a loop
      // from 100 to 300, frame 305 is 205 / 200 = 1 loop too far and becomes 105; the fraction is
      // kept.
      pos -= ((frame - r.loopStart) / loopFrames) * (loopFrames << 32);
      frame = pos >> 32;
    }
    // A run: the frames before `limit` have their successor in the same
    // stretch (before the loop or end point, and in the same ADPCM block).
    uint64_t limit = end - 1;
    if constexpr (std::is_same_v<Reader, AdpcmReader>) {
      const uint64_t blockEnd = (frame / kAdpcmBlockSamples + 1) * kAdpcmBlockSamples;
      if (blockEnd - 1 < limit) limit = blockEnd - 1;
    }
    if (gMixRuns && frame < limit) {
      // The number of steps that still start before `limit`: from position 10 with limit 15 and
      // step 2 it is 3, for frames 10, 12 and 14. The 1 taken off keeps a position exactly on the
      // limit out of the run.
      const uint64_t frames = ((limit << 32) - pos - 1) / b.mStep + 1;
      const uint32_t n = frames < count - i ? uint32_t(frames) : count - i;
      for (uint32_t c = 0; c < kChannels; ++c) ResampleRun<Reader>(b, base, pos, b.mStep, c, kChannels, run[c], n);
      // Channel by channel, as the per-frame path adds them.
      for (uint32_t c = 0; c < kChannels; ++c) PanRun(run[c], g[c], acc + i * kSpeakerCount, n);
      pos += b.mStep * n;
      i += n;
      continue;
    }
    // Frames whose successor is not the next one in memory end up here. The last frame of a loop
    // is blended towards the loop's start, so the seam is as smooth as the rest; the last frame of
    // a one-shot sound is held.
    uint64_t next = frame + 1;
    bool hold = false;
    if (next >= end) {
      if (looping)
        next = r.loopStart;
      else
        hold = true;
    }
    const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
    float* out = acc + i * kSpeakerCount;
    for (uint32_t c = 0; c < kChannels; ++c) {
      const float s0 = Reader::Get(b, base, frame, c, kChannels);
      const float s1 = hold ? s0 : Reader::Get(b, base, next, c, kChannels);
      const float s = s0 + (s1 - s0) * t;
      for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) out[sp] += s * g[c][sp];
    }
    pos += b.mStep;
    ++i;
  }
  // A buffer that has just reached its end has played out.
  if (!looping && (pos >> 32) >= end) {
    // Ending here lets MixBlock clear the status now; otherwise the buffer would read as playing
    // until the next block.
    b.mPosition = r.playStart << 32;
    return false;
  }
  b.mPosition = pos;
  return true;
}

// Moves a silent buffer on by `count` frames; false when it played out.
bool AdvanceBuffer(SoundBufferState& b, const SoundBufferState::Frames& r, uint32_t count) {
  // Ends and wraps by the same rules as MixBuffer, so a muted sound is where it would have been
  // when its volume comes back.
  const bool looping = (b.mStatus & kStatusLooping) != 0;
  const uint64_t end = looping ? r.loopEnd : r.playEnd;
  const uint64_t loopFrames = r.loopEnd - r.loopStart;
  // One multiplication covers the whole block, as no samples are read.
  uint64_t pos = b.mPosition + b.mStep * count;
  const uint64_t frame = pos >> 32;
  if (frame >= end) {
    if (!looping || loopFrames == 0) {
      b.mPosition = r.playStart << 32;
      return false;
    }
    pos -= ((frame - r.loopStart) / loopFrames) * (loopFrames << 32);
  }
  b.mPosition = pos;
  return true;
}

// Completes the oldest packet of a stream: its status word becomes `result`.
void CompletePacket(SoundBufferState& b, int32_t result) {
  // The queue must not be empty; callers check mQueueCount first.
  SoundBufferState::Packet& p = b.mQueue[b.mQueueHead];
  // The release order lets a feeding thread that reads the new status with acquire order see
  // everything written before it. The mixer does not read the packet's samples after this.
  if (p.status != nullptr) __atomic_store_n(p.status, result, __ATOMIC_RELEASE);
  p = SoundBufferState::Packet{};
  b.mQueueHead = (b.mQueueHead + 1) % SoundStream::kMaxPackets;
  --b.mQueueCount;
}

// Mixes up to `count` frames of a stream's queued packets (nothing once they
// run out); `silent` moves through them without adding anything.
template <typename Reader, uint32_t kChannels>
void MixStream(SoundBufferState& b, float* acc, uint32_t count, bool silent) {
  const float(&g)[kMaxChannels][kSpeakerCount] = b.mGains;
  uint64_t pos = b.mPosition;
  // When the packets run out, the rest of the block gets nothing added, which is silence from this
  // stream.
  for (uint32_t i = 0; i < count && b.mQueueCount > 0;) {
    const SoundBufferState::Packet& head = b.mQueue[b.mQueueHead];
    // A packet shorter than one block has 0 frames and is completed without being heard.
    const uint64_t frames = b.FramesIn(head.bytes);
    const uint64_t frame = pos >> 32;
    if (frame >= frames) {
      // The remainder carries over: position 50.5 in a packet of 50 frames becomes 0.5 in the next
      // one, so no time is lost between packets.
      pos -= frames << 32;
      CompletePacket(b, kSoundOk);
      // The feeder may put new samples at the same address for a later packet, and the cache would
      // then return the old ones.
      b.ClearCache();
      continue;
    }
    if (!silent) {
      // The next frame may open the next packet.
      const uint8_t* nextBase = head.data;
      uint64_t next = frame + 1;
      bool hold = false;
      if (next >= frames) {
        // Blending into the next packet's first frame hides the seam; with nothing queued behind,
        // the last sample is held.
        if (b.mQueueCount > 1) {
          nextBase = b.mQueue[(b.mQueueHead + 1) % SoundStream::kMaxPackets].data;
          next = 0;
        } else {
          hold = true;
        }
      }
      const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
      float* out = acc + i * kSpeakerCount;
      for (uint32_t c = 0; c < kChannels; ++c) {
        const float s0 = Reader::Get(b, head.data, frame, c, kChannels);
        const float s1 = hold ? s0 : Reader::Get(b, nextBase, next, c, kChannels);
        const float s = s0 + (s1 - s0) * t;
        for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) out[sp] += s * g[c][sp];
      }
    }
    pos += b.mStep;
    ++i;
  }
  // Packets played to their end are done now, not at the next block.
  while (b.mQueueCount > 0 && (pos >> 32) >= b.FramesIn(b.mQueue[b.mQueueHead].bytes)) {
    pos -= b.FramesIn(b.mQueue[b.mQueueHead].bytes) << 32;
    CompletePacket(b, kSoundOk);
    b.ClearCache();
  }
  // With an empty queue the overshoot is dropped, so the next packet starts at its first frame.
  b.mPosition = b.mQueueCount > 0 ? pos : 0;
}

}  // namespace

// ---- Device state ------------------------------------------------------------------------

struct SoundDevice::Impl {
  // The device owns what these two tables hold and deletes what is left when it goes.
  SoundBuffer* mBuffers[kMaxBuffers] = {};
  SoundStream* mStreams[kMaxStreams] = {};
  Mutex* mpLock = nullptr;  // streams and the mix
  // Starts at 1, because object 0 in the call log stands for the device itself.
  uint32_t mNextId = 1;
  ListenerSettings mPending, mCommitted;
  bool mb3DInstalled = false;
  uint32_t mEffectsImageBytes = 0;
  uint32_t mReverbIndex = 0, mCrosstalkIndex = 0;
  // Clock.
  uint64_t mStartCounter = 0;
  uint64_t mFramesDue = 0;  // frames of the clock consumed (mixed or skipped)
  uint64_t mFramesMixed = 0;
  bool mbClockVirtual = false;  // the counter was virtual at the last DoWork
  // Limiter.
  float mLimiterGain = 1.0f;
  float mLowestLimiterGain = 1.0f;
  uint64_t mLimitedFrames = 0;
  // Mix.
  float mAcc[kBlockFrames * kSpeakerCount] = {};
  // Like mAcc it has room for one block, so MixBlock must not be asked for more than kBlockFrames.
  int32_t mBlock[kBlockFrames * kSpeakerCount] = {};
  uint32_t mPeaks[kSpeakerCount] = {};
  // Ring.
  int32_t* mpRing = nullptr;
  // Both positions only count up. Modulo the ring's size they give the place in the ring, and
  // their difference is the number of unread frames.
  uint64_t mRingWrite = 0;  // frames ever written
  uint64_t mRingRead = 0;   // frames ever consumed (or dropped)
  uint64_t mDropped = 0;
  SoundOutputSink* mpSink = nullptr;
  WavCapture mCapture;
  bool mbCapturing = false;
};

SoundResult CreateSoundDevice(SoundDevice** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  // A limit set by LimitSoundCreations looks to the caller like a real shortage of memory.
  if (!TakeCreation(SoundFault::DeviceCreation)) return kSoundOutOfMemory;
  auto* device = new SoundDevice();
  if (device == nullptr) return kSoundOutOfMemory;
  device->mpImpl = new SoundDevice::Impl();
  if (device->mpImpl != nullptr) {
    device->mpImpl->mpRing = new int32_t[size_t(kOutputRingFrames) * kSpeakerCount];
    device->mpImpl->mpLock = CreateMutex();
  }
  if (device->mpImpl == nullptr || device->mpImpl->mpRing == nullptr || device->mpImpl->mpLock == nullptr) {
    // The destructor copes with a half-built device, so one path cleans up whatever was made.
    delete device;
    return kSoundOutOfMemory;
  }
  SoundDevice::Impl& d = *device->mpImpl;
  // Time counts from here, so the first DoWork owes just what has passed since creation.
  d.mStartCounter = QueryPerformanceCounter();
  d.mbClockVirtual = IsVirtualCounter();
  d.mpSink = gDefaultSink;
  if (gCapturePath[0] != 0) {
    // A capture that cannot start does not stop the device; it plays without one.
    d.mbCapturing = d.mCapture.Open(gCapturePath);
    if (!d.mbCapturing) DebugOutput("Sound: the capture file could not be made; no capture\n");
  }
  device->Log(SoundCall::CreateDevice, 0);
  *out = device;
  return kSoundOk;
}

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() {
  if (mpImpl != nullptr) {
    for (SoundBuffer*& buffer : mpImpl->mBuffers) {
      // Deleted directly, since Release would search the table being emptied and write to the log.
      // Deleting a stream, below, also marks its waiting packets as flushed.
      delete buffer;
      buffer = nullptr;
    }
    for (SoundStream*& stream : mpImpl->mStreams) {
      delete stream;
      stream = nullptr;
    }
    // Has to come before Impl is deleted, as this is what commits the file.
    if (mpImpl->mbCapturing) mpImpl->mCapture.Close();
    if (mpImpl->mpLock != nullptr) DestroyMutex(mpImpl->mpLock);
    delete[] mpImpl->mpRing;
    delete mpImpl;
  }
  delete[] mpLog;
}

// Buffers and streams that still exist are deleted too, so pointers to them end with the device.
void SoundDevice::Release() { delete this; }

void SoundDevice::Log(SoundCall call, uint32_t object, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (mpLog == nullptr) return;
  // Several stream calls come here already holding this lock, so the mutex has to let its owner
  // take it again.
  LockMutex(mpImpl->mpLock);  // streams log from their feeding thread
  // A full log keeps its oldest records and counts the rest as dropped.
  if (mLogSize >= mLogCapacity)
    ++mLogDropped;
  else
    mpLog[mLogSize++] = SoundCallRecord{call, object, {a, b, c, d}};
  UnlockMutex(mpImpl->mpLock);
}

void SoundDevice::EnableCallLog(uint32_t capacity) {
  DisableCallLog();
  // A capacity of 0 still allocates one record, which keeps logging on, but mLogCapacity stays 0
  // and each call is counted as dropped.
  mpLog = new SoundCallRecord[capacity > 0 ? capacity : 1];
  mLogCapacity = mpLog != nullptr ? capacity : 0;
}

void SoundDevice::DisableCallLog() {
  delete[] mpLog;
  mpLog = nullptr;
  mLogCapacity = mLogSize = mLogDropped = 0;
}

// The memory stays, so logging goes on from an empty log.
void SoundDevice::ClearCallLog() { mLogSize = mLogDropped = 0; }

uint32_t SoundDevice::CountCalls(SoundCall call, uint32_t object) const {
  uint32_t n = 0;
  // Object 0xFFFFFFFF matches any object. Dropped calls are not in the log and so are not counted.
  for (uint32_t i = 0; i < mLogSize; ++i)
    if (mpLog[i].call == call && (object == 0xFFFFFFFFu || mpLog[i].object == object)) ++n;
  return n;
}

SoundResult SoundDevice::CreateBuffer(uint32_t flags, const WaveFormat* format, const MixBins* bins,
                                      SoundBuffer** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  // The format may be null and come later through SetFormat; until then Play refuses the buffer.
  if ((flags & ~kBufferCtrl3D) != 0 || (format != nullptr && !IsPlayableFormat(*format))) return kSoundInvalidCall;
  uint32_t slot = 0;
  while (slot < kMaxBuffers && mpImpl->mBuffers[slot] != nullptr) ++slot;
  if (slot == kMaxBuffers) {
    DebugOutput("Sound: no more buffers (the device holds 256)\n");
    return kSoundOutOfMemory;
  }
  // Asked after the checks above, so a refused call does not use up an allowed creation.
  if (!TakeCreation(SoundFault::BufferCreation)) return kSoundOutOfMemory;
  auto* buffer = new SoundBuffer(this, mpImpl->mNextId, flags);
  if (buffer == nullptr || buffer->mpState == nullptr) {
    delete buffer;
    return kSoundOutOfMemory;
  }
  ++mpImpl->mNextId;
  SoundBufferState& s = *buffer->mpState;
  if (format != nullptr) {
    s.mFormat = *format;
    s.mbHasFormat = true;
  }
  // The buffer is in the table before its bins are set, because the failure path below uses
  // Release, which clears the slot again.
  mpImpl->mBuffers[slot] = buffer;
  Log(SoundCall::CreateBuffer, s.mId, flags, format ? format->formatTag : 0, format ? format->channels : 0,
      format ? format->samplesPerSec : 0);
  if (bins != nullptr && buffer->SetMixBins(bins) != kSoundOk) {
    buffer->Release();
    return kSoundInvalidCall;
  }
  if (bins == nullptr) buffer->SetMixBins(nullptr);
  // At half the mix rate this is 4096 * log2(0.5) = -4096: each source frame lasts two mixed
  // frames, and the sound keeps its natural speed.
  if (s.mbHasFormat) s.mPitch = int32_t(std::lround(4096.0 * std::log2(double(s.mFormat.samplesPerSec) / kMixRate)));
  if (s.mPitch < kPitchMin) s.mPitch = kPitchMin;
  if (s.mPitch > kPitchMax) s.mPitch = kPitchMax;
  s.mStep = PitchToStep(s.mPitch);
  *out = buffer;
  return kSoundOk;
}

SoundResult SoundDevice::CreateStream(uint32_t flags, uint32_t maxPackets, const WaveFormat& format,
                                      const MixBins* bins, SoundStream** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  if ((flags & ~kBufferCtrl3D) != 0 || maxPackets < 1 || maxPackets > SoundStream::kMaxPackets ||
      !IsPlayableFormat(format))
    return kSoundInvalidCall;
  uint32_t slot = 0;
  while (slot < kMaxStreams && mpImpl->mStreams[slot] != nullptr) ++slot;
  if (slot == kMaxStreams) {
    DebugOutput("Sound: no more streams (the device holds 32)\n");
    return kSoundOutOfMemory;
  }
  if (!TakeCreation(SoundFault::StreamCreation)) return kSoundOutOfMemory;
  auto* stream = new SoundStream(this, mpImpl->mNextId, flags, maxPackets);
  if (stream == nullptr || stream->mpState == nullptr) {
    delete stream;
    return kSoundOutOfMemory;
  }
  ++mpImpl->mNextId;
  SoundBufferState& s = *stream->mpState;
  s.mFormat = format;
  s.mbHasFormat = true;
  double pitch = std::round(4096.0 * std::log2(double(format.samplesPerSec) / kMixRate));
  s.mPitch = int32_t(pitch < kPitchMin ? kPitchMin : pitch > kPitchMax ? kPitchMax : pitch);
  s.mStep = PitchToStep(s.mPitch);
  Log(SoundCall::CreateStream, s.mId, flags, maxPackets, format.formatTag, format.samplesPerSec);
  // The stream is not in the table yet, so the mixer cannot see it and a plain delete is enough.
  if (stream->SetMixBins(bins) != kSoundOk) {
    delete stream;
    return kSoundInvalidCall;
  }
  // Entered last and under the lock, so a mix running on another thread finds either a finished
  // stream or none.
  LockMutex(mpImpl->mpLock);
  mpImpl->mStreams[slot] = stream;
  UnlockMutex(mpImpl->mpLock);
  *out = stream;
  return kSoundOk;
}

SoundResult SoundDevice::Install3D() {
  mpImpl->mb3DInstalled = true;
  Log(SoundCall::Install3D, 0);
  return kSoundOk;
}

SoundResult SoundDevice::DownloadEffectsImage(const char* consolePath, uint32_t reverbIndex, uint32_t crosstalkIndex) {
  uint64_t size = 0;
  // The image is opened to learn that it exists and how large it is; its bytes are not read.
  const FileHandle file = consolePath != nullptr ? OpenFile(consolePath, kAccessRead, kOpenExisting) : FileHandle{};
  const bool ok = file && FileSize(file, &size) && size > 0 && size <= kMaxEffectsImageBytes;
  if (file) CloseFile(file);
  // Logged before the failure return, so a failed download is in the log as well. The size and
  // indices stored earlier stay in force then.
  Log(SoundCall::DownloadEffectsImage, 0, uint32_t(size), reverbIndex, crosstalkIndex);
  if (!ok) {
    DebugOutput("Sound: the effects image could not be read\n");
    return kSoundFail;
  }
  mpImpl->mEffectsImageBytes = uint32_t(size);
  mpImpl->mReverbIndex = reverbIndex;
  mpImpl->mCrosstalkIndex = crosstalkIndex;
  return kSoundOk;
}

namespace {
bool ValidApply(uint32_t apply) { return apply == kApplyImmediate || apply == kApplyDeferred; }
}  // namespace

// Stores a listener setting as pending, and as committed when applied at once.
template <typename Setter>
void SoundDevice::SetListener(uint32_t apply, Setter set) {
  set(mpImpl->mPending);
  // Deferred settings stop here. The gains stay valid, because they are built from the committed
  // set.
  if (apply != kApplyImmediate) return;
  set(mpImpl->mCommitted);
  // Gains depend on the listener, so all objects are marked; the rebuilding waits until each is
  // next mixed.
  for (SoundBuffer* b : mpImpl->mBuffers)
    if (b != nullptr) b->mpState->mbGainsDirty = true;
  // Streams can be released on other threads, so their table is walked under the lock.
  LockMutex(mpImpl->mpLock);
  for (SoundStream* stream : mpImpl->mStreams)
    if (stream != nullptr) stream->mpState->mbGainsDirty = true;
  UnlockMutex(mpImpl->mpLock);
}

SoundResult SoundDevice::SetListenerPosition(float x, float y, float z, uint32_t apply) {
  if (!ValidApply(apply)) return kSoundInvalidCall;
  SetListener(apply, [&](ListenerSettings& l) { l.position = SoundVector{x, y, z}; });
  Log(SoundCall::SetListenerPosition, 0, Bits(x), Bits(y), Bits(z), apply);
  return kSoundOk;
}

SoundResult SoundDevice::SetListenerVelocity(float x, float y, float z, uint32_t apply) {
  if (!ValidApply(apply)) return kSoundInvalidCall;
  SetListener(apply, [&](ListenerSettings& l) { l.velocity = SoundVector{x, y, z}; });
  Log(SoundCall::SetListenerVelocity, 0, Bits(x), Bits(y), Bits(z), apply);
  return kSoundOk;
}

SoundResult SoundDevice::SetRolloffFactor(float factor, uint32_t apply) {
  // Written as a negated range test so that NaN is refused too.
  if (!ValidApply(apply) || !(factor >= 0.0f && factor <= 10.0f)) return kSoundInvalidCall;
  SetListener(apply, [&](ListenerSettings& l) { l.rolloff = factor; });
  Log(SoundCall::SetRolloffFactor, 0, Bits(factor), apply);
  return kSoundOk;
}

SoundResult SoundDevice::SetDopplerFactor(float factor, uint32_t apply) {
  if (!ValidApply(apply) || !(factor >= 0.0f && factor <= 10.0f)) return kSoundInvalidCall;
  SetListener(apply, [&](ListenerSettings& l) { l.doppler = factor; });
  Log(SoundCall::SetListenerDoppler, 0, Bits(factor), apply);
  return kSoundOk;
}

SoundResult SoundDevice::SetI3DL2Listener(const I3DL2Listener& reverb, uint32_t apply) {
  if (!ValidApply(apply)) return kSoundInvalidCall;
  SetListener(apply, [&](ListenerSettings& l) { l.reverb = reverb; });
  Log(SoundCall::SetI3DL2Listener, 0, uint32_t(reverb.room), Bits(reverb.decayTime), apply);
  return kSoundOk;
}

SoundResult SoundDevice::CommitDeferredSettings() {
  // Settings applied at once were stored as pending too, so this copy does not bring older values
  // back.
  mpImpl->mCommitted = mpImpl->mPending;
  for (SoundBuffer* b : mpImpl->mBuffers) {
    if (b == nullptr) continue;
    b->mpState->mCommitted = b->mpState->mPending;
    b->mpState->mbGainsDirty = true;
  }
  LockMutex(mpImpl->mpLock);
  for (SoundStream* stream : mpImpl->mStreams) {
    if (stream == nullptr) continue;
    stream->mpState->mCommitted = stream->mpState->mPending;
    stream->mpState->mbGainsDirty = true;
  }
  UnlockMutex(mpImpl->mpLock);
  Log(SoundCall::CommitDeferredSettings, 0);
  return kSoundOk;
}

SoundResult SoundDevice::SynchPlayback() {
  Log(SoundCall::SynchPlayback, 0);
  return kSoundOk;
}

// These getters read the committed set: a deferred change shows after CommitDeferredSettings.
SoundVector SoundDevice::ListenerPosition() const { return mpImpl->mCommitted.position; }
float SoundDevice::RolloffFactor() const { return mpImpl->mCommitted.rolloff; }
const I3DL2Listener& SoundDevice::CurrentI3DL2() const { return mpImpl->mCommitted.reverb; }
uint32_t SoundDevice::EffectsImageBytes() const { return mpImpl->mEffectsImageBytes; }

namespace {

// Builds a buffer's gains from its volume, mix bins and (3D) committed
// position relative to the committed listener.
void BuildGains(SoundBufferState& b, const ListenerSettings& listener) {
  const float scale =
      b.mFormat.formatTag == kWaveFormatPcm && b.mFormat.bitsPerSample == 8 ? Pcm8Reader::kScale : Pcm16Reader::kScale;
  const float volume = LevelToGain(b.mVolume) * scale;
  float distanceGain = 1.0f;
  float left = 1.0f, right = 1.0f, front = 1.0f, back = 1.0f;
  if (b.mb3D) {
    const SoundVector& p = b.mCommitted.position;
    const float x = p.x - listener.position.x, y = p.y - listener.position.y, z = p.z - listener.position.z;
    float d = std::sqrt(x * x + y * y + z * z);
    const float minD = b.mCommitted.minDistance, maxD = b.mCommitted.maxDistance;
    // Beyond the maximum distance a sound gets no quieter.
    if (d > maxD) d = maxD;
    if (std::isfinite(d) && d > minD) {
      // With minimum 1, rolloff 1 and distance 5 the gain is 1 / (1 + 1 * 4) = 0.2. A rolloff of 0
      // with the same minimum gives 1 at any distance, and so does a sound within the minimum.
      const float denominator = minD + listener.rolloff * (d - minD);
      // The denominator is 0 when minimum and rolloff both are; the sound then keeps its full
      // level.
      distanceGain = denominator > 0.0f ? minD / denominator : 1.0f;
    }
    if (!std::isfinite(distanceGain)) distanceGain = 0.0f;
    // Height counts towards the distance but not the direction. The listener has no facing here:
    // +x is right and +z is ahead.
    const float h = std::sqrt(x * x + z * z);
    if (std::isfinite(h) && h > 1e-6f) {
      const float pan = x / h, ahead = z / h;
      // The squares of each pair add up to 1, which keeps the power even as a sound moves round.
      // Straight to the right, pan is 1 and ahead is 0: left 0, right 1, front and back about 0.71
      // each.
      left = std::sqrt(0.5f * (1.0f - pan));
      right = std::sqrt(0.5f * (1.0f + pan));
      front = std::sqrt(0.5f * (1.0f + ahead));
      back = std::sqrt(0.5f * (1.0f - ahead));
    } else {
      // At the listener, or straight above or below, there is no direction to divide by; the sound
      // is put in front and centred.
      left = right = std::sqrt(0.5f);
      back = 0.0f;
    }
  }
  std::memset(b.mGains, 0, sizeof b.mGains);
  const uint32_t channels = b.mFormat.channels;
  for (uint32_t i = 0; i < b.mBinCount; ++i) {
    const int32_t speaker = SpeakerOfBin(b.mBins[i].bin);
    if (speaker < 0) continue;
    float gain = volume * LevelToGain(b.mBins[i].level) * distanceGain;
    // Ordinary bins of a 3D sound get the distance but not the panning. The range test relies on
    // the 3D bins being numbered in a row.
    if (b.mb3D && b.mBins[i].bin >= kMixBin3DFrontLeft && b.mBins[i].bin <= kMixBin3DBackRight) {
      const uint32_t bin = b.mBins[i].bin;
      gain *= (bin == kMixBin3DFrontLeft || bin == kMixBin3DBackLeft) ? left : right;
      gain *= (bin == kMixBin3DFrontLeft || bin == kMixBin3DFrontRight) ? front : back;
    }
    if (channels == 1) {
      // Added rather than set, because a plain bin and a 3D bin can lead to the same speaker.
      b.mGains[0][speaker] += gain;
    } else if (IsLeftBin(b.mBins[i].bin)) {
      b.mGains[0][speaker] += gain;
    } else if (IsRightBin(b.mBins[i].bin)) {
      b.mGains[1][speaker] += gain;
    } else {
      // A bin on neither side, such as the centre, gets half of each channel, so both are heard
      // there.
      b.mGains[0][speaker] += 0.5f * gain;
      b.mGains[1][speaker] += 0.5f * gain;
    }
  }
  b.mbSilent = true;
  for (const auto& row : b.mGains)
    for (float g : row)
      if (g != 0.0f) b.mbSilent = false;
  b.mbGainsDirty = false;
}

}  // namespace

// Runs with the device's lock held by DoWork. Buffers and streams are summed first, and the sum is
// limited, rounded and handed on once.
void SoundDevice::MixBlock(uint32_t frames) {
  Impl& d = *mpImpl;
  std::memset(d.mAcc, 0, sizeof(float) * frames * kSpeakerCount);
  for (SoundBuffer* buffer : d.mBuffers) {
    if (buffer == nullptr) continue;
    SoundBufferState& b = *buffer->mpState;
    // Stopped and paused buffers are passed over and keep their position.
    if ((b.mStatus & kStatusPlaying) == 0) continue;
    if (b.mbGainsDirty) BuildGains(b, d.mCommitted);
    const SoundBufferState::Frames r = b.ResolveFrames();
    bool playing;
    if (b.mbSilent) {
      playing = AdvanceBuffer(b, r, frames);
    } else if (b.mFormat.formatTag == kWaveFormatAdpcm) {
      // Reader and channel count are template arguments, so the inner loops need no branch on the
      // format.
      playing = b.mFormat.channels == 1 ? MixBuffer<AdpcmReader, 1>(b, r, d.mAcc, frames)
                                        : MixBuffer<AdpcmReader, 2>(b, r, d.mAcc, frames);
    } else if (b.mFormat.bitsPerSample == 16) {
      playing = b.mFormat.channels == 1 ? MixBuffer<Pcm16Reader, 1>(b, r, d.mAcc, frames)
                                        : MixBuffer<Pcm16Reader, 2>(b, r, d.mAcc, frames);
    } else {
      playing = b.mFormat.channels == 1 ? MixBuffer<Pcm8Reader, 1>(b, r, d.mAcc, frames)
                                        : MixBuffer<Pcm8Reader, 2>(b, r, d.mAcc, frames);
    }
    if (!playing) b.mStatus = 0;
  }
  for (SoundStream* stream : d.mStreams) {
    if (stream == nullptr) continue;
    SoundBufferState& b = *stream->mpState;
    // A paused stream keeps its packets pending and its position unchanged.
    if (b.mQueueCount == 0 || b.mbStreamPaused) continue;
    if (b.mbGainsDirty) BuildGains(b, d.mCommitted);
    // A silent stream still goes through MixStream, because its packets have to be completed on
    // time.
    const bool silent = b.mbSilent;
    if (b.mFormat.formatTag == kWaveFormatAdpcm) {
      b.mFormat.channels == 1 ? MixStream<AdpcmReader, 1>(b, d.mAcc, frames, silent)
                              : MixStream<AdpcmReader, 2>(b, d.mAcc, frames, silent);
    } else if (b.mFormat.bitsPerSample == 16) {
      b.mFormat.channels == 1 ? MixStream<Pcm16Reader, 1>(b, d.mAcc, frames, silent)
                              : MixStream<Pcm16Reader, 2>(b, d.mAcc, frames, silent);
    } else {
      b.mFormat.channels == 1 ? MixStream<Pcm8Reader, 1>(b, d.mAcc, frames, silent)
                              : MixStream<Pcm8Reader, 2>(b, d.mAcc, frames, silent);
    }
  }
  // The limiter works on the float sums, where peaks above full scale are still intact; after the
  // clamp below they would be lost.
  Limit(frames);
  constexpr float kFull = float(kOutputFullScale);
  for (uint32_t i = 0; i < frames * kSpeakerCount; ++i) {
    float v = d.mAcc[i] * kFull;
    // The range is lopsided, as in two's complement: full scale minus 1 at the top, but minus full
    // scale itself at the bottom.
    if (!(v < kFull - 1.0f)) v = v > 0.0f ? kFull - 1.0f : 0.0f;  // NaN mixes as silence
    if (v < -kFull) v = -kFull;
    // Rounded half away from zero as lround would, without the call: the
    // part after the point of a float is exact. The per-frame path keeps
    // the call, so that tests compare the two.
    int32_t s = int32_t(v);
    // 2.5 is cut to 2 with 0.5 left over and becomes 3; -2.5 becomes -3.
    const float rest = v - float(s);
    s += int32_t(rest >= 0.5f) - int32_t(rest <= -0.5f);
    if (!gMixRuns) s = int32_t(std::lround(v));
    d.mBlock[i] = s;
    // Widened before negating, as the negative of the smallest int32_t does not fit an int32_t.
    const uint32_t magnitude = s < 0 ? uint32_t(-int64_t(s)) : uint32_t(s);
    uint32_t& peak = d.mPeaks[i % kSpeakerCount];
    if (magnitude > peak) peak = magnitude;
  }
  // Ring: the oldest unread frames give way.
  for (uint32_t i = 0; i < frames; ++i) {
    std::memcpy(d.mpRing + (d.mRingWrite % kOutputRingFrames) * kSpeakerCount, d.mBlock + i * kSpeakerCount,
                sizeof(int32_t) * kSpeakerCount);
    ++d.mRingWrite;
  }
  if (d.mRingWrite - d.mRingRead > kOutputRingFrames) {
    // If the reader is 200 frames further behind than the ring is long, 200 are counted as dropped
    // and the read position moves on by 200, to the oldest frame still held.
    const uint64_t lost = d.mRingWrite - d.mRingRead - kOutputRingFrames;
    d.mDropped += lost;
    d.mRingRead += lost;
  }
  // Sink and capture get each block whole, whatever the ring has dropped. The lock is still held,
  // so stream calls on other threads wait while the sink runs.
  if (d.mpSink != nullptr) d.mpSink->Write(d.mBlock, frames);
  if (d.mbCapturing) d.mCapture.Write(d.mBlock, frames);
  d.mFramesMixed += frames;
}

// One gain for every speaker, so the image stays where it was: lowered at
// once to what keeps the loudest speaker of the frame at the threshold, then
// raised a little each frame until it is exactly 1 again, when the frames
// pass untouched.
void SoundDevice::Limit(uint32_t frames) {
  Impl& d = *mpImpl;
  float gain = d.mLimiterGain;
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = d.mAcc + f * kSpeakerCount;
    // The gain rises before the peak test, so the rise cannot push this same frame over the
    // threshold.
    if (gain < 1.0f) {
      gain *= kLimiterRelease;
      if (gain > 1.0f) gain = 1.0f;
    }
    float loudest = 0.0f;
    // fmax returns its other argument for a NaN, so one bad sample does not spoil the gain.
    for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) loudest = std::fmax(loudest, std::fabs(frame[sp]));
    // With a loudest sample of 2 the gain becomes half the threshold, which brings that sample
    // exactly down to it.
    if (loudest * gain > kLimiterThreshold) gain = kLimiterThreshold / loudest;
    // Comparing floats for equality works because the rise above is capped at 1 itself.
    if (gain == 1.0f) continue;
    for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) frame[sp] *= gain;
    ++d.mLimitedFrames;
    if (gain < d.mLowestLimiterGain) d.mLowestLimiterGain = gain;
  }
  // Carried over to the next block, so the rise continues without a jump.
  d.mLimiterGain = gain;
}

SoundResult SoundDevice::DoWork() {
  Impl& d = *mpImpl;
  const uint64_t now = QueryPerformanceCounter();
  const bool clockVirtual = IsVirtualCounter();
  // Both this call and the last have to be on the virtual clock. After the change the first call
  // just sets the starting point, and mixing begins with the one after it.
  if (gVirtualTimeOnly && !(clockVirtual && d.mbClockVirtual)) {
    // Real time, or the turn onto the virtual clock: nothing is due; the
    // virtual time counts from here.
    d.mStartCounter = now;
    d.mFramesDue = 0;
  }
  d.mbClockVirtual = clockVirtual;
  if (now < d.mStartCounter) {  // a clock set back (tests): start again from here
    d.mStartCounter = now;
    d.mFramesDue = 0;
  }
  // 128 bits wide, because the elapsed count times the mix rate could outgrow 64 bits in a long
  // session.
  const unsigned __int128 elapsed = now - d.mStartCounter;
  // Worked out from the start each time instead of added up call by call, so the rounding down
  // does not build up.
  const uint64_t due = uint64_t(elapsed * kMixRate / kCounterFrequency);
  uint64_t toMix = due - d.mFramesDue;
  // A long gap is not made up in full. mFramesDue still moves to the whole count below, so the
  // skipped frames do not come due again.
  if (toMix > kMaxCatchUpFrames) toMix = kMaxCatchUpFrames;
  d.mFramesDue = due;
  uint64_t left = toMix;
  // Held across all blocks of this call, so stream calls from other threads take effect before or
  // after it, not in between.
  LockMutex(d.mpLock);
  while (left > 0) {
    const uint32_t n = left < kBlockFrames ? uint32_t(left) : kBlockFrames;
    MixBlock(n);
    left -= n;
  }
  UnlockMutex(d.mpLock);
  if (d.mbCapturing) d.mCapture.Update();
  Log(SoundCall::DoWork, 0, uint32_t(toMix));
  return kSoundOk;
}

SoundResult SoundDevice::GetOutputLevels(OutputLevels* out, bool resetPeaks) {
  if (out == nullptr) return kSoundInvalidCall;
  // The largest magnitudes since the last reset; both outputs get the same numbers.
  for (uint32_t i = 0; i < kSpeakerCount; ++i) out->analogLevel[i] = out->digitalPeak[i] = mpImpl->mPeaks[i];
  if (resetPeaks) std::memset(mpImpl->mPeaks, 0, sizeof mpImpl->mPeaks);
  Log(SoundCall::GetOutputLevels, 0, resetPeaks ? 1 : 0);
  return kSoundOk;
}

uint32_t SoundDevice::ReadOutput(int32_t* out, uint32_t maxFrames) {
  Impl& d = *mpImpl;
  uint32_t n = 0;
  while (n < maxFrames && d.mRingRead < d.mRingWrite) {
    // With a null `out` the frames are still consumed and counted, just not copied.
    if (out != nullptr)
      std::memcpy(out + size_t(n) * kSpeakerCount, d.mpRing + (d.mRingRead % kOutputRingFrames) * kSpeakerCount,
                  sizeof(int32_t) * kSpeakerCount);
    ++d.mRingRead;
    ++n;
  }
  return n;
}

uint32_t SoundDevice::OutputAvailable() const { return uint32_t(mpImpl->mRingWrite - mpImpl->mRingRead); }
// Frames thrown away here are not counted in OutputDropped.
void SoundDevice::DiscardOutput() { mpImpl->mRingRead = mpImpl->mRingWrite; }
uint64_t SoundDevice::OutputDropped() const { return mpImpl->mDropped; }
uint64_t SoundDevice::FramesMixed() const { return mpImpl->mFramesMixed; }
uint64_t SoundDevice::LimitedFrames() const { return mpImpl->mLimitedFrames; }
float SoundDevice::LowestLimiterGain() const { return mpImpl->mLowestLimiterGain; }
void SoundDevice::SetOutputSink(SoundOutputSink* sink) { mpImpl->mpSink = sink; }

// ---- Buffers -------------------------------------------------------------------------------

SoundBuffer::SoundBuffer(SoundDevice* device, uint32_t id, uint32_t flags)
    : mpState(new SoundBufferState(device, id, (flags & kBufferCtrl3D) != 0)) {}

SoundBuffer::~SoundBuffer() { delete mpState; }

void SoundBuffer::Release() {
  SoundDevice* device = mpState->mpDevice;
  device->Log(SoundCall::ReleaseBuffer, mpState->mId);
  // Frees the slot before the delete, so the mixer does not meet a deleted buffer.
  for (SoundBuffer*& slot : device->mpImpl->mBuffers)
    if (slot == this) slot = nullptr;
  delete this;
}

SoundResult SoundBuffer::SetBufferData(const void* data, uint32_t bytes) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::SetBufferData, s.mId, bytes);
  // Null has to go with 0 bytes, which takes the data away; one without the other is refused.
  if ((data == nullptr) != (bytes == 0)) return kSoundInvalidCall;
  s.mStatus = 0;
  s.mpData = static_cast<const uint8_t*>(data);
  s.mBytes = bytes;
  // Back to the whole data, since the old offsets may lie outside the new.
  s.mPlayOffset = s.mPlayLength = s.mLoopStart = s.mLoopLength = 0;
  s.mPosition = 0;
  s.ClearCache();
  return kSoundOk;
}

SoundResult SoundBuffer::SetFormat(const WaveFormat& format) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::SetFormat, s.mId, format.formatTag, format.channels, format.samplesPerSec,
                  format.bitsPerSample);
  if (!IsPlayableFormat(format)) return kSoundInvalidCall;
  s.mStatus = 0;
  s.mFormat = format;
  s.mbHasFormat = true;
  // Cached blocks were decoded with the old channel count.
  s.ClearCache();
  // The pitch follows the new rate until SetPitch says otherwise.
  double pitch = std::round(4096.0 * std::log2(double(format.samplesPerSec) / kMixRate));
  if (pitch < kPitchMin) pitch = kPitchMin;
  if (pitch > kPitchMax) pitch = kPitchMax;
  s.mPitch = int32_t(pitch);
  s.mStep = PitchToStep(s.mPitch);
  // 8-bit and 16-bit samples have different scales, and the scale is part of the gains.
  s.mbGainsDirty = true;
  return kSoundOk;
}

SoundResult SoundBuffer::SetPlayRegion(uint32_t offset, uint32_t length) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::SetPlayRegion, s.mId, offset, length);
  // Added in 64 bits, so a large offset and length cannot wrap round and pass the test.
  if (uint64_t(offset) + length > s.mBytes) return kSoundInvalidCall;
  s.mPlayOffset = offset;
  s.mPlayLength = length;
  // The position counts from the start of the region, so after a move the old one would mean a
  // different place in the data.
  s.mPosition = 0;
  s.ClearCache();
  return kSoundOk;
}

SoundResult SoundBuffer::SetLoopRegion(uint32_t start, uint32_t length) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::SetLoopRegion, s.mId, start, length);
  // The loop region is given from the start of the play region, not of the data, so it is checked
  // against the play region's size.
  const uint64_t playBytes = s.mPlayLength != 0 ? s.mPlayLength : s.mBytes - s.mPlayOffset;
  if (uint64_t(start) + length > playBytes) return kSoundInvalidCall;
  s.mLoopStart = start;
  s.mLoopLength = length;
  return kSoundOk;
}

SoundResult SoundBuffer::Play(uint32_t flags) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::Play, s.mId, flags);
  if ((flags & ~(kPlayLooping | kPlayFromStart)) != 0 || s.mpData == nullptr || !s.mbHasFormat)
    return kSoundInvalidCall;
  const SoundBufferState::Frames r = s.ResolveFrames();
  // Data shorter than one block has no whole frame to play.
  if (r.playEnd <= r.playStart) return kSoundInvalidCall;
  const uint64_t frame = s.mPosition >> 32;
  // Without kPlayFromStart, play goes on from where Stop or Pause left it, as long as that still
  // lies in the region.
  if ((flags & kPlayFromStart) != 0 || frame < r.playStart || frame >= r.playEnd) s.mPosition = r.playStart << 32;
  s.mStatus = kStatusPlaying | ((flags & kPlayLooping) != 0 ? kStatusLooping : 0);
  return kSoundOk;
}

SoundResult SoundBuffer::Stop() {
  mpState->mpDevice->Log(SoundCall::Stop, mpState->mId);
  // The position stays, unlike that of a buffer that plays out, which returns to the start.
  mpState->mStatus = 0;
  return kSoundOk;
}

SoundResult SoundBuffer::StopEx(int64_t time, uint32_t flags) {
  mpState->mpDevice->Log(SoundCall::StopEx, mpState->mId, uint32_t(time), flags);
  // Takes effect at once; time, by its low 32 bits, and flags go to the log.
  mpState->mStatus = 0;
  return kSoundOk;
}

SoundResult SoundBuffer::Pause(uint32_t pause) {
  SoundBufferState& s = *mpState;
  s.mpDevice->Log(SoundCall::Pause, s.mId, pause);
  if (pause != kPause && pause != kResume) return kSoundInvalidCall;
  const uint32_t looping = s.mStatus & kStatusLooping;
  // Pausing a stopped buffer or resuming one that is not paused changes nothing and still
  // succeeds. The looping bit is carried over, so a resumed loop goes on looping.
  if (pause == kPause && (s.mStatus & kStatusPlaying) != 0) s.mStatus = kStatusPaused | looping;
  if (pause == kResume && (s.mStatus & kStatusPaused) != 0) s.mStatus = kStatusPlaying | looping;
  return kSoundOk;
}

SoundResult SoundBuffer::GetStatus(uint32_t* status) const {
  if (status == nullptr) return kSoundInvalidCall;
  *status = mpState->mStatus;
  return kSoundOk;
}

SoundResult SoundBufferState::SetVolume(int32_t volume) {
  mpDevice->Log(SoundCall::SetVolume, mId, uint32_t(volume));
  // The call is logged before this check, so the log holds refused calls too.
  if (volume < kVolumeMin || volume > kVolumeMax) return kSoundInvalidCall;
  mVolume = volume;
  mbGainsDirty = true;
  return kSoundOk;
}

SoundResult SoundBufferState::SetPitch(int32_t pitch) {
  mpDevice->Log(SoundCall::SetPitch, mId, uint32_t(pitch));
  if (pitch < kPitchMin || pitch > kPitchMax) return kSoundInvalidCall;
  mPitch = pitch;
  // Replaces the pitch worked out from the format rather than adding to it. The gains do not
  // depend on the pitch and stay as they are.
  mStep = PitchToStep(pitch);
  return kSoundOk;
}

SoundResult SoundBuffer::SetVolume(int32_t volume) { return mpState->SetVolume(volume); }

SoundResult SoundBuffer::SetPitch(int32_t pitch) { return mpState->SetPitch(pitch); }

SoundResult SoundBuffer::SetMixBins(const MixBins* bins) {
  SoundBufferState& s = *mpState;
  if (bins == nullptr) {
    const MixBin* defaults = s.mb3D ? kDefault3DBins : kDefault2DBins;
    s.mBinCount = s.mb3D ? 4 : 2;
    std::memcpy(s.mBins, defaults, sizeof(MixBin) * s.mBinCount);
    s.mpDevice->Log(SoundCall::SetMixBins, s.mId, 0);
    s.mbGainsDirty = true;
    return kSoundOk;
  }
  s.mpDevice->Log(SoundCall::SetMixBins, s.mId, bins->count, bins->count > 0 ? bins->pairs[0].bin : 0,
                  bins->count > 0 ? uint32_t(bins->pairs[0].level) : 0);
  if (bins->count > kMaxMixBins || (bins->count > 0 && bins->pairs == nullptr)) return kSoundInvalidCall;
  // All pairs are checked before the first is stored, so a refused call leaves the old bins in
  // force.
  for (uint32_t i = 0; i < bins->count; ++i)
    if (bins->pairs[i].bin >= kMixBinCount || bins->pairs[i].level < kVolumeMin || bins->pairs[i].level > kVolumeMax)
      return kSoundInvalidCall;
  std::memcpy(s.mBins, bins->pairs, sizeof(MixBin) * bins->count);
  // A count of 0 is accepted: with no bins all gains are 0, and the buffer moves on in silence.
  s.mBinCount = bins->count;
  s.mbGainsDirty = true;
  return kSoundOk;
}

namespace {

template <typename Setter>
SoundResult Set3D(SoundBufferState& s, uint32_t apply, Setter set) {
  // Objects created without the 3D flag refuse 3D settings. The public setters log and check their
  // own values first and then come here.
  if (!s.mb3D || !ValidApply(apply)) return kSoundInvalidCall;
  set(s.mPending);
  if (apply == kApplyImmediate) {
    set(s.mCommitted);
    s.mbGainsDirty = true;
  }
  return kSoundOk;
}

// Keeps infinities and NaN out of the distance sums in BuildGains.
bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace

SoundResult SoundBufferState::SetPosition(float x, float y, float z, uint32_t apply) {
  mpDevice->Log(SoundCall::SetPosition, mId, Bits(x), Bits(y), Bits(z), apply);
  if (!Finite3(x, y, z)) return kSoundInvalidCall;
  return Set3D(*this, apply, [&](Settings3D& t) { t.position = SoundVector{x, y, z}; });
}

SoundResult SoundBufferState::SetVelocity(float x, float y, float z, uint32_t apply) {
  mpDevice->Log(SoundCall::SetVelocity, mId, Bits(x), Bits(y), Bits(z), apply);
  if (!Finite3(x, y, z)) return kSoundInvalidCall;
  return Set3D(*this, apply, [&](Settings3D& t) { t.velocity = SoundVector{x, y, z}; });
}

SoundResult SoundBuffer::SetMinDistance(float distance, uint32_t apply) {
  mpState->mpDevice->Log(SoundCall::SetMinDistance, mpState->mId, Bits(distance), apply);
  if (!(distance >= 0.0f && std::isfinite(distance))) return kSoundInvalidCall;
  return Set3D(*mpState, apply, [&](Settings3D& t) { t.minDistance = distance; });
}

SoundResult SoundBuffer::SetMaxDistance(float distance, uint32_t apply) {
  mpState->mpDevice->Log(SoundCall::SetMaxDistance, mpState->mId, Bits(distance), apply);
  // The maximum may be below the minimum: BuildGains then caps the distance under the minimum, and
  // the gain stays 1.
  if (!(distance >= 0.0f && std::isfinite(distance))) return kSoundInvalidCall;
  return Set3D(*mpState, apply, [&](Settings3D& t) { t.maxDistance = distance; });
}

SoundResult SoundBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
  return mpState->SetPosition(x, y, z, apply);
}

SoundResult SoundBuffer::SetVelocity(float x, float y, float z, uint32_t apply) {
  return mpState->SetVelocity(x, y, z, apply);
}

SoundResult SoundBuffer::SetDopplerFactor(float factor, uint32_t apply) {
  mpState->mpDevice->Log(SoundCall::SetDopplerFactor, mpState->mId, Bits(factor), apply);
  if (!(factor >= 0.0f && factor <= 10.0f)) return kSoundInvalidCall;
  return Set3D(*mpState, apply, [&](Settings3D& t) { t.doppler = factor; });
}

SoundResult SoundBuffer::SetRolloffCurve(const float* points, uint32_t count, uint32_t apply) {
  mpState->mpDevice->Log(SoundCall::SetRolloffCurve, mpState->mId, count, count > 0 && points ? Bits(points[0]) : 0,
                         apply);
  if (count > 0 && points == nullptr) return kSoundInvalidCall;
  // Keeps the count and the first point, not a pointer to the caller's array, which may go away
  // after the call.
  return Set3D(*mpState, apply, [&](Settings3D& t) {
    t.curvePoints = count;
    t.firstCurvePoint = count > 0 ? points[0] : 0.0f;
  });
}

uint32_t SoundBuffer::Id() const { return mpState->mId; }
const void* SoundBuffer::Data() const { return mpState->mpData; }
uint32_t SoundBuffer::DataBytes() const { return mpState->mBytes; }
int32_t SoundBuffer::Volume() const { return mpState->mVolume; }
int32_t SoundBuffer::Pitch() const { return mpState->mPitch; }
const WaveFormat& SoundBuffer::Format() const { return mpState->mFormat; }
// Points into the buffer's own state, so the result follows later SetMixBins calls and is valid as
// long as the buffer.
MixBins SoundBuffer::CurrentMixBins() const { return MixBins{mpState->mBinCount, mpState->mBins}; }
bool SoundBuffer::Is3D() const { return mpState->mb3D; }
float SoundBuffer::MinDistance() const { return mpState->mCommitted.minDistance; }
float SoundBuffer::MaxDistance() const { return mpState->mCommitted.maxDistance; }
SoundVector SoundBuffer::Position() const { return mpState->mCommitted.position; }
SoundVector SoundBuffer::Velocity() const { return mpState->mCommitted.velocity; }
float SoundBuffer::DopplerFactor() const { return mpState->mCommitted.doppler; }
// Whole frames from the start of the play region; the fraction is cut off.
uint64_t SoundBuffer::PlayFrame() const { return mpState->mPosition >> 32; }

// ---- Streams --------------------------------------------------------------------------------

namespace {

// Holds the device's lock for the length of a stream call.
class StreamLock {
 public:
  // Tied to the object's lifetime, so the early returns in stream calls unlock as well.
  explicit StreamLock(Mutex* mutex) : mpMutex(mutex) { LockMutex(mpMutex); }
  ~StreamLock() { UnlockMutex(mpMutex); }
  StreamLock(const StreamLock&) = delete;
  StreamLock& operator=(const StreamLock&) = delete;

 private:
  Mutex* mpMutex;
};

}  // namespace

SoundStream::SoundStream(SoundDevice* device, uint32_t id, uint32_t flags, uint32_t maxPackets)
    : mpState(new SoundBufferState(device, id, (flags & kBufferCtrl3D) != 0)) {
  if (mpState == nullptr) return;
  mpState->mbStream = true;
  mpState->mQueueCapacity = maxPackets;
}

SoundStream::~SoundStream() {
  // A feeder waiting on a status word would otherwise see it pending for ever after the stream is
  // gone.
  if (mpState != nullptr)
    while (mpState->mQueueCount > 0) CompletePacket(*mpState, kSoundPacketFlushed);
  delete mpState;
}

void SoundStream::Release() {
  SoundDevice* device = mpState->mpDevice;
  device->Log(SoundCall::ReleaseStream, mpState->mId);
  // Keeps the mixer away while the stream leaves the table. The lock object has its own copy of
  // the mutex pointer, so unlocking after `delete this` does not touch the stream.
  StreamLock lock(device->mpImpl->mpLock);
  for (SoundStream*& slot : device->mpImpl->mStreams)
    if (slot == this) slot = nullptr;
  delete this;
}

SoundResult SoundStream::Process(const SoundPacket& packet) {
  SoundBufferState& s = *mpState;
  StreamLock lock(s.mpDevice->mpImpl->mpLock);
  s.mpDevice->Log(SoundCall::ProcessPacket, s.mId, packet.bytes, s.mQueueCount);
  // A full queue is refused rather than waited for; the feeder may try again once a packet is
  // done.
  if (packet.data == nullptr || packet.bytes == 0 || packet.status == nullptr || s.mQueueCount >= s.mQueueCapacity)
    return kSoundInvalidCall;
  // The queue keeps pointers to the status word and the samples, so both have to stay in place
  // until the status is no longer pending.
  __atomic_store_n(packet.status, kSoundPending, __ATOMIC_RELEASE);
  // Head plus count is the first free place behind the waiting packets, wrapped at the end of the
  // ring.
  s.mQueue[(s.mQueueHead + s.mQueueCount) % kMaxPackets] =
      SoundBufferState::Packet{static_cast<const uint8_t*>(packet.data), packet.bytes, packet.status};
  ++s.mQueueCount;
  return kSoundOk;
}

SoundResult SoundStream::GetStatus(uint32_t* status) {
  if (status == nullptr) return kSoundInvalidCall;
  SoundBufferState& s = *mpState;
  StreamLock lock(s.mpDevice->mpImpl->mpLock);
  // Ready means there is room for another packet. Playing or paused is reported with packets
  // queued; a paused stream with none shows ready alone.
  uint32_t bits = s.mQueueCount < s.mQueueCapacity ? kStreamStatusReady : 0;
  if (s.mQueueCount > 0) bits |= kStreamStatusQueued | (s.mbStreamPaused ? kStreamStatusPaused : kStreamStatusPlaying);
  *status = bits;
  return kSoundOk;
}

SoundResult SoundStream::Flush() {
  SoundBufferState& s = *mpState;
  StreamLock lock(s.mpDevice->mpImpl->mpLock);
  s.mpDevice->Log(SoundCall::Flush, s.mId, s.mQueueCount);
  while (s.mQueueCount > 0) CompletePacket(s, kSoundPacketFlushed);
  s.mQueueHead = 0;
  // The position belonged to a packet that is gone; the next one has to start at its first frame.
  s.mPosition = 0;
  s.ClearCache();
  return kSoundOk;
}

SoundResult SoundStream::FlushEx(int64_t time, uint32_t flags) {
  // Flush writes its own record as well, so one call leaves two in the log.
  mpState->mpDevice->Log(SoundCall::FlushEx, mpState->mId, uint32_t(time), flags);
  return Flush();
}

SoundResult SoundStream::Discontinuity() {
  mpState->mpDevice->Log(SoundCall::Discontinuity, mpState->mId);
  return kSoundOk;
}

SoundResult SoundStream::Pause(uint32_t pause) {
  SoundBufferState& s = *mpState;
  StreamLock lock(s.mpDevice->mpImpl->mpLock);
  s.mpDevice->Log(SoundCall::Pause, s.mId, pause);
  if (pause != kPause && pause != kResume) return kSoundInvalidCall;
  // Lasts through Flush and an empty queue, so packets queued later wait for the resume.
  s.mbStreamPaused = pause == kPause;
  return kSoundOk;
}

SoundResult SoundStream::SetVolume(int32_t volume) {
  // Keeps the volume from changing while a mix on another thread builds the gains from it.
  StreamLock lock(mpState->mpDevice->mpImpl->mpLock);
  return mpState->SetVolume(volume);
}

SoundResult SoundStream::SetPitch(int32_t pitch) {
  StreamLock lock(mpState->mpDevice->mpImpl->mpLock);
  return mpState->SetPitch(pitch);
}

SoundResult SoundStream::SetMixBins(const MixBins* bins) {
  SoundBufferState& s = *mpState;
  // Checked before the log is written: unlike the buffer's SetMixBins, a refused call leaves no
  // record.
  if (bins != nullptr && (bins->count > kMaxMixBins || (bins->count > 0 && bins->pairs == nullptr)))
    return kSoundInvalidCall;
  for (uint32_t i = 0; bins != nullptr && i < bins->count; ++i)
    if (bins->pairs[i].bin >= kMixBinCount || bins->pairs[i].level < kVolumeMin || bins->pairs[i].level > kVolumeMax)
      return kSoundInvalidCall;
  StreamLock lock(s.mpDevice->mpImpl->mpLock);
  s.mpDevice->Log(SoundCall::SetMixBins, s.mId, bins != nullptr ? bins->count : 0);
  if (bins == nullptr) {
    s.mBinCount = s.mb3D ? 4 : 2;
    std::memcpy(s.mBins, s.mb3D ? kDefault3DBins : kDefault2DBins, sizeof(MixBin) * s.mBinCount);
  } else {
    s.mBinCount = bins->count;
    std::memcpy(s.mBins, bins->pairs, sizeof(MixBin) * bins->count);
  }
  s.mbGainsDirty = true;
  return kSoundOk;
}

SoundResult SoundStream::SetPosition(float x, float y, float z, uint32_t apply) {
  StreamLock lock(mpState->mpDevice->mpImpl->mpLock);
  return mpState->SetPosition(x, y, z, apply);
}

SoundResult SoundStream::SetVelocity(float x, float y, float z, uint32_t apply) {
  StreamLock lock(mpState->mpDevice->mpImpl->mpLock);
  return mpState->SetVelocity(x, y, z, apply);
}

uint32_t SoundStream::Id() const { return mpState->mId; }
int32_t SoundStream::Volume() const { return mpState->mVolume; }
int32_t SoundStream::Pitch() const { return mpState->mPitch; }
uint32_t SoundStream::QueuedPackets() {
  // The mixer takes packets off the queue on DoWork's thread, so even this read takes the lock.
  StreamLock lock(mpState->mpDevice->mpImpl->mpLock);
  return mpState->mQueueCount;
}

}  // namespace Platform
