// The sound stand-in: one device with buffers that really mix, in software, at
// 48 kHz into six speakers, in place of the console's sound processor.
//
// What it does for real: buffers play PCM (8 or 16 bits) and the console's
// ADPCM straight out of the caller's memory (SetBufferData never copies) with
// play and loop regions, streams play the packets queued on them, and both
// have pitch (linear resampling), volume and mix-bin levels in hundredths of
// a decibel. 3D buffers are heard through a simple distance
// gain and a left/right, front/back pan (see `SoundBuffer` below); their HRTF
// filtering, reverb, Doppler and rolloff curve are stored and logged only.
// `DoWork` mixes the time that passed on the platform counter since the last
// call (a virtual counter in tests), so the mix follows the game's clock.
// The mix ends in a limiter: a sum that would pass kLimiterThreshold is
// scaled down, all speakers by one gain, which then rises back to exactly 1
// at kLimiterReleaseDbPerSecond, so a mix that stays below passes bit for bit
// and nothing is ever clipped at full scale.
//
// Output: interleaved frames of six 32-bit samples whose full scale is 2^23
// (speaker order front left, front right, centre, low frequency, back left,
// back right; the same numbers as mix bins 0 to 5). They go to a ring buffer
// that a reader pulls from (`ReadOutput`; tests, or an audio backend), to an
// optional `SoundOutputSink` pushed each mixed block (the seam for a real
// audio device), and to a WAV capture file when one is named before the
// device is made (a host-side option of the program).
//
// Rules:
// - One thread uses a device and its buffers at a time (the game thread);
//   streams may be fed from another thread (see `SoundStream`).
// - Calls with bad arguments are refused with kSoundInvalidCall and change
//   nothing: regions outside the data, formats the mixer cannot play, 3D calls
//   on a buffer made without 3D control.
// - 3D settings and the reverb are deferred: they are stored and take effect
//   together at `CommitDeferredSettings` (apply value kApplyDeferred), or at
//   once with kApplyImmediate.
// - Status bits change on their own: a buffer that plays out its region
//   reports 0 from the next `DoWork` on.
// - Mixing allocates nothing: the scratch block, the ring and the decode
//   caches are made with the device and its buffers.
// - The call log is off by default; when on it keeps the first `capacity`
//   calls and counts the ones that did not fit.
#pragma once

#include <cstdint>

namespace Platform {

// ---- Results ------------------------------------------------------------------

using SoundResult = int32_t;
constexpr SoundResult kSoundOk = 0;
// The completion status of a packet that is still queued or being read.
constexpr SoundResult kSoundPending = static_cast<SoundResult>(0x8000000Au);
constexpr SoundResult kSoundFail = static_cast<SoundResult>(0x80004005u);
constexpr SoundResult kSoundOutOfMemory = static_cast<SoundResult>(0x8007000Eu);
constexpr SoundResult kSoundInvalidCall = static_cast<SoundResult>(0x88780032u);
inline bool SoundSucceeded(SoundResult result) { return result >= 0; }

// ---- Output -------------------------------------------------------------------

constexpr uint32_t kMixRate = 48000;  // frames per second of the mix
constexpr uint32_t kSpeakerCount = 6;
constexpr int32_t kOutputFullScale = 1 << 23;
// Speakers, numbered as mix bins 0 to 5.
enum Speaker : uint32_t {
  kSpeakerFrontLeft = 0,
  kSpeakerFrontRight = 1,
  kSpeakerFrontCentre = 2,
  kSpeakerLowFrequency = 3,
  kSpeakerBackLeft = 4,
  kSpeakerBackRight = 5,
};
// Frames the ring holds; older frames are overwritten (and counted) when the
// reader falls behind.
constexpr uint32_t kOutputRingFrames = 1u << 16;
// A `DoWork` after a longer gap mixes only the last this many frames: the
// time before them passes in silence, as on a device whose game stalled.
constexpr uint32_t kMaxCatchUpFrames = 2 * kMixRate;
// The limiter's ceiling (about -1 dBFS, of full scale 1.0) and how fast its
// gain comes back once the sum is below it.
constexpr float kLimiterThreshold = 0.891251f;
constexpr float kLimiterReleaseDbPerSecond = 20.0f;

// Receives every mixed block (interleaved, kSpeakerCount samples a frame).
class SoundOutputSink {
 public:
  virtual ~SoundOutputSink() = default;
  virtual void Write(const int32_t* frames, uint32_t frameCount) = 0;
};

// Peaks since the last reset, on the 2^23 scale, per speaker.
struct OutputLevels {
  uint32_t analogLevel[kSpeakerCount] = {};
  uint32_t digitalPeak[kSpeakerCount] = {};
};

// ---- Formats ------------------------------------------------------------------

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAdpcm = 0x69;
// The format tag whose format chunk carries a channel mask and names its real
// format by a 16-byte sub-format; kPcmSubFormat is the one of PCM.
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The console's ADPCM: per channel and block, a 4-byte header (16-bit
// predictor, step index 0 to 88, a zero byte) and 32 bytes holding 64
// four-bit codes (low nibble first). The headers of all channels come first,
// then the codes in runs of 4 bytes per channel in turn. The header holds the
// decoder's state before the block's first sample.
constexpr uint32_t kAdpcmBlockBytes = 36;  // per channel
constexpr uint32_t kAdpcmBlockSamples = 64;
constexpr uint32_t kMaxChannels = 2;

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;        // 2 for ADPCM
  uint16_t samplesPerBlock = 0;  // ADPCM: 64
};
WaveFormat MakePcmFormat(uint32_t channels, uint32_t samplesPerSec, uint32_t bitsPerSample);
WaveFormat MakeAdpcmFormat(uint32_t channels, uint32_t samplesPerSec);
// True for the formats the mixer plays: PCM of 8 or 16 bits or the ADPCM above,
// 1 to kMaxChannels channels, a rate of 1 Hz or more, a consistent block align.
bool IsPlayableFormat(const WaveFormat& format);
// Decodes one block of one channel (the block of all channels is given) into
// kAdpcmBlockSamples samples.
void DecodeAdpcmBlock(const uint8_t* block, uint32_t channels, uint32_t channel, int16_t* out);

// ---- Mix bins -------------------------------------------------------------------

enum MixBinNumber : uint32_t {
  kMixBinFrontLeft = 0,
  kMixBinFrontRight = 1,
  kMixBinFrontCentre = 2,
  kMixBinLowFrequency = 3,
  kMixBinBackLeft = 4,
  kMixBinBackRight = 5,
  kMixBin3DFrontLeft = 6,
  kMixBin3DFrontRight = 7,
  kMixBin3DBackLeft = 8,
  kMixBin3DBackRight = 9,
  kMixBinI3DL2 = 10,
  kMixBinCount = 26,  // numbers the mixer accepts; 10 and above are effect sends
};
constexpr uint32_t kMaxMixBins = 8;  // pairs one buffer takes

struct MixBin {
  uint32_t bin;
  int32_t level;  // hundredths of a decibel, -10000 (silent) to 0
};
// Laid out as callers keep it: a count and the first of `count` pairs.
struct MixBins {
  uint32_t count;
  const MixBin* pairs;
};

// ---- Values of the calls --------------------------------------------------------

constexpr uint32_t kBufferCtrl3D = 16;  // creation flag: 3D control

constexpr uint32_t kPlayLooping = 1;
constexpr uint32_t kPlayFromStart = 2;

constexpr uint32_t kPause = 1;
constexpr uint32_t kResume = 0;

constexpr uint32_t kStatusPlaying = 1;
constexpr uint32_t kStatusPaused = 2;
constexpr uint32_t kStatusLooping = 4;

constexpr uint32_t kApplyImmediate = 0;
constexpr uint32_t kApplyDeferred = 1;

constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPitchMin = -32767;  // 4096 units an octave, 0 plays at 48000 Hz
constexpr int32_t kPitchMax = 8191;

// The twelve fields of the I3DL2 reverb of the listener.
struct I3DL2Listener {
  int32_t room = 0;    // hundredths of a decibel
  int32_t roomHF = 0;  // hundredths of a decibel
  float roomRolloffFactor = 0.0f;
  float decayTime = 0.0f;  // seconds
  float decayHFRatio = 0.0f;
  int32_t reflections = 0;        // hundredths of a decibel
  float reflectionsDelay = 0.0f;  // seconds
  int32_t reverb = 0;             // hundredths of a decibel
  float reverbDelay = 0.0f;       // seconds
  float diffusion = 0.0f;         // percent
  float density = 0.0f;           // percent
  float hfReference = 0.0f;       // Hz
};

struct SoundVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// ---- Call log ---------------------------------------------------------------------

// The calls the log records. Objects are recorded by id (the device is 0),
// floats by their bits.
enum class SoundCall : uint16_t {
  CreateDevice,            // -
  Install3D,               // -
  DownloadEffectsImage,    // bytes, reverb index, crosstalk index
  SetListenerPosition,     // x, y, z bits, apply
  SetListenerVelocity,     // x, y, z bits, apply
  SetRolloffFactor,        // factor bits, apply
  SetListenerDoppler,      // factor bits, apply
  SetI3DL2Listener,        // room, decay time bits, apply
  CommitDeferredSettings,  // -
  SynchPlayback,           // -
  DoWork,                  // frames mixed
  GetOutputLevels,         // reset flag
  CreateBuffer,            // flags, format tag, channels, rate
  ReleaseBuffer,           // -
  SetBufferData,           // bytes
  SetFormat,               // format tag, channels, rate, bits
  SetPlayRegion,           // offset, length
  SetLoopRegion,           // start, length
  Play,                    // flags
  Stop,                    // -
  StopEx,                  // time low word, flags
  Pause,                   // pause flag
  SetVolume,               // volume
  SetPitch,                // pitch
  SetMixBins,              // count, first bin, first level
  SetMinDistance,          // distance bits, apply
  SetMaxDistance,          // distance bits, apply
  SetPosition,             // x, y, z bits, apply
  SetVelocity,             // x, y, z bits, apply
  SetDopplerFactor,        // factor bits, apply
  SetRolloffCurve,         // point count, first point bits, apply
  CreateStream,            // flags, most packets, format tag, rate
  ReleaseStream,           // -
  ProcessPacket,           // bytes, packets queued after it
  Flush,                   // packets flushed
  FlushEx,                 // time low word, flags
  Discontinuity,           // -
};
const char* SoundCallName(SoundCall call);

struct SoundCallRecord {
  SoundCall call;
  uint32_t object;  // 0: the device, else the buffer's id
  uint32_t args[4];
};

// ---- Faults on demand ---------------------------------------------------------------

enum class SoundFault : uint8_t { DeviceCreation, BufferCreation, StreamCreation };
// After `successes` more creations of that kind, every further one fails with
// kSoundOutOfMemory until cleared with a negative count.
void LimitSoundCreations(SoundFault fault, int32_t successes);

// Whether buffers mix in runs (the frames up to the next loop or end point,
// and for ADPCM the next block edge, without per-frame tests, and samples
// rounded without a library call; on by default) or every frame through the
// per-frame path, rounded by the C library. Both give the same samples bit
// for bit; tests compare them.
void SetSoundMixRuns(bool on);

// The sink that devices made from now on push their mix to (null: none, the
// headless default); a device's own `SetOutputSink` replaces it. The host
// installs its audio output here before the game makes its device; the sink
// must outlive the devices that write to it.
void SetDefaultSoundOutputSink(SoundOutputSink* sink);

// The host file (a path of this machine, not of the console) that the next
// device made captures its mix into, as a six-channel 16-bit WAV at 48 kHz.
// Null or empty: no capture. A file that cannot be made is reported once.
void SetSoundCaptureFile(const char* hostPath);

// Headless runs: devices mix only time that passed on the virtual counter
// (the real time of the start-up and of movies passes unmixed), so the
// output depends on the game's frames alone, never on the machine's speed.
// Off (the default), DoWork mixes whatever clock the counter runs.
void SetSoundMixesVirtualTimeOnly(bool on);

enum class SoundCaptureOutcome : uint8_t { kNone, kCapturing, kSaved, kFailed };
// Saves the capture that a device still writes, as its release would, so
// that a program that ends without releasing its device keeps its capture.
// Returns how the last capture ended: kNone when no device captured.
// Main thread, with no device mixing.
SoundCaptureOutcome FinishSoundCapture();

class SoundDevice;
class SoundStream;
struct SoundBufferState;

// ---- Buffers --------------------------------------------------------------------------

// A voice of the mixer. Positions and regions are bytes of the attached data;
// for ADPCM they count whole blocks. A play region of length 0 runs to the
// end of the data; a loop region of length 0 loops the whole play region; the
// loop region is relative to the start of the play region. Setting the play
// region moves the position to its start.
//
// Mixing: each channel of the data is resampled to 48 kHz by the pitch and
// scaled by the volume; each mix bin adds it, at the bin's level, to its
// speaker (bins 0 to 5 to the speaker of that number, the 3D bins 6 to 9 to
// front left, front right, back left and back right; bin 10 and the other
// effect sends are not heard). A stereo buffer's left channel feeds the left
// bins, its right channel the right bins, and both at half level feed the
// centre and low-frequency bins. A 3D buffer is further scaled by its
// distance gain, min / (min + rolloff × (d − min)) for a distance d past the
// min distance (d held at the max distance; rolloff the listener's factor),
// and its 3D bins are panned by the direction from the listener, who faces
// +z with +y up: left/right weights √((1 ∓ x/h)/2), front/back weights
// √((1 ± z/h)/2), where h = √(x² + z²) (straight ahead when h is 0).
class SoundBuffer {
 public:
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Stops the buffer and frees it; the pointer is invalid afterwards.
  void Release();

  // Points the buffer at memory that must outlive its playing (no copy). A
  // playing buffer stops first. Null with 0 bytes detaches it.
  SoundResult SetBufferData(const void* data, uint32_t bytes);
  SoundResult SetFormat(const WaveFormat& format);
  SoundResult SetPlayRegion(uint32_t offset, uint32_t length);
  SoundResult SetLoopRegion(uint32_t start, uint32_t length);
  // kPlayLooping loops the loop region; kPlayFromStart restarts at the start
  // of the play region, else a stopped buffer goes on where it stopped.
  SoundResult Play(uint32_t flags);
  SoundResult Stop();
  // time is a start time of the console's clock (0: now); flags 0 stop at once.
  SoundResult StopEx(int64_t time, uint32_t flags);
  SoundResult Pause(uint32_t pause);
  SoundResult GetStatus(uint32_t* status) const;
  SoundResult SetVolume(int32_t volume);
  SoundResult SetPitch(int32_t pitch);
  // Null gives the default: front left and front right at 0 (3D buffers: the
  // four 3D bins).
  SoundResult SetMixBins(const MixBins* bins);

  // 3D (buffers made with kBufferCtrl3D).
  SoundResult SetMinDistance(float distance, uint32_t apply);
  SoundResult SetMaxDistance(float distance, uint32_t apply);
  SoundResult SetPosition(float x, float y, float z, uint32_t apply);
  SoundResult SetVelocity(float x, float y, float z, uint32_t apply);
  SoundResult SetDopplerFactor(float factor, uint32_t apply);
  SoundResult SetRolloffCurve(const float* points, uint32_t count, uint32_t apply);

  // Read-back for tests and tools.
  uint32_t Id() const;
  const void* Data() const;
  uint32_t DataBytes() const;
  int32_t Volume() const;
  int32_t Pitch() const;
  const WaveFormat& Format() const;
  MixBins CurrentMixBins() const;
  bool Is3D() const;
  // The committed 3D values.
  float MinDistance() const;
  float MaxDistance() const;
  SoundVector Position() const;
  SoundVector Velocity() const;
  float DopplerFactor() const;
  // The frame of the play region the next mixed frame starts from.
  uint64_t PlayFrame() const;

 private:
  friend class SoundDevice;
  SoundBuffer(SoundDevice* device, uint32_t id, uint32_t flags);
  ~SoundBuffer();

  SoundBufferState* mpState;
};

// ---- Streams ----------------------------------------------------------------------------

// A packet handed to a stream: the stream plays `bytes` of `data` (which
// must stay until the packet is done) and writes the packet's final result
// into *status (kSoundOk when played, kSoundPacketFlushed when flushed);
// until then *status reads kSoundPending. Status words are written with
// release order, so another thread may poll them.
struct SoundPacket {
  const void* data = nullptr;
  uint32_t bytes = 0;
  int32_t* status = nullptr;
};
constexpr SoundResult kSoundPacketFlushed = static_cast<SoundResult>(0x80004004u);

// Stream status bits.
constexpr uint32_t kStreamStatusReady = 1;  // accepts another packet
constexpr uint32_t kStreamStatusPlaying = 0x10000;
constexpr uint32_t kStreamStatusPaused = 0x20000;
constexpr uint32_t kStreamStatusQueued = 0x40000;  // packets wait to be played
constexpr uint32_t kStreamStatusActive = 0x70000;  // data queued or playing

// A voice fed by packets in turn, mixed like a buffer (same volume, pitch,
// mix bins and 3D rules). It plays whenever packets are queued and it is not
// paused; a stream that runs out waits silently for the next packet. Packets
// are decoded whole blocks at a time: the bytes of a packet past its last
// whole block are not heard.
//
// Rules: unlike buffers, a stream may be fed from another thread than the
// one that mixes: every stream call and the mixing take the device's lock.
class SoundStream {
 public:
  static constexpr uint32_t kMaxPackets = 32;

  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Flushes the queue and frees the stream.
  void Release();
  // Queues a packet; refused (kSoundInvalidCall) while the stream holds its
  // most packets, for an empty packet or one without a status word.
  SoundResult Process(const SoundPacket& packet);
  SoundResult GetStatus(uint32_t* status);
  // Every queued packet ends as flushed; the stream starts afresh.
  SoundResult Flush();
  // time 0 and any flags: as Flush, at once.
  SoundResult FlushEx(int64_t time, uint32_t flags);
  // Marks the end of the data queued so far (kept in the log; the stand-in
  // never glitches when a stream runs dry).
  SoundResult Discontinuity();
  SoundResult Pause(uint32_t pause);
  SoundResult SetVolume(int32_t volume);
  SoundResult SetPitch(int32_t pitch);
  SoundResult SetMixBins(const MixBins* bins);
  // 3D (streams made with kBufferCtrl3D).
  SoundResult SetPosition(float x, float y, float z, uint32_t apply);
  SoundResult SetVelocity(float x, float y, float z, uint32_t apply);

  uint32_t Id() const;
  uint32_t QueuedPackets();
  int32_t Volume() const;
  int32_t Pitch() const;

 private:
  friend class SoundDevice;
  SoundStream(SoundDevice* device, uint32_t id, uint32_t flags, uint32_t maxPackets);
  ~SoundStream();

  SoundBufferState* mpState;
};

// ---- Device ----------------------------------------------------------------------------

// Makes the device, its ring and its scratch block; the capture file opens
// here. The mix clock starts at the counter's value now.
SoundResult CreateSoundDevice(SoundDevice** out);

class SoundDevice {
 public:
  static constexpr uint32_t kMaxBuffers = 256;
  static constexpr uint32_t kMaxStreams = 32;

  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Frees the device and every buffer still made from it; closes the capture.
  void Release();

  // Makes a buffer: flags 0 or kBufferCtrl3D, a format (null: none until
  // SetFormat) and mix bins (null: the default). More than kMaxBuffers are
  // refused with kSoundOutOfMemory.
  SoundResult CreateBuffer(uint32_t flags, const WaveFormat* format, const MixBins* bins, SoundBuffer** out);
  // Makes a stream: flags 0 or kBufferCtrl3D, its most queued packets (1 to
  // SoundStream::kMaxPackets), a playable format and mix bins (null: the
  // default). More than kMaxStreams are refused with kSoundOutOfMemory.
  SoundResult CreateStream(uint32_t flags, uint32_t maxPackets, const WaveFormat& format, const MixBins* bins,
                           SoundStream** out);

  // Installs the 3D processing (stored; the mixer's 3D is always on).
  SoundResult Install3D();
  // Reads the effects image at a console path and keeps its size and indices.
  // An image that cannot be read is reported and refused.
  SoundResult DownloadEffectsImage(const char* consolePath, uint32_t reverbIndex, uint32_t crosstalkIndex);

  SoundResult SetListenerPosition(float x, float y, float z, uint32_t apply);
  SoundResult SetListenerVelocity(float x, float y, float z, uint32_t apply);
  SoundResult SetRolloffFactor(float factor, uint32_t apply);
  SoundResult SetDopplerFactor(float factor, uint32_t apply);
  SoundResult SetI3DL2Listener(const I3DL2Listener& reverb, uint32_t apply);
  // Every deferred setting of the device and its buffers takes effect.
  SoundResult CommitDeferredSettings();
  SoundResult SynchPlayback();
  // Mixes the frames due since the last call by the platform counter.
  SoundResult DoWork();
  SoundResult GetOutputLevels(OutputLevels* out, bool resetPeaks);

  // The committed listener.
  SoundVector ListenerPosition() const;
  float RolloffFactor() const;
  const I3DL2Listener& CurrentI3DL2() const;
  uint32_t EffectsImageBytes() const;

  // ---- Output ----
  // Copies up to maxFrames of the oldest unread frames into out (kSpeakerCount
  // samples a frame) and consumes them; returns the frames copied.
  uint32_t ReadOutput(int32_t* out, uint32_t maxFrames);
  uint32_t OutputAvailable() const;
  void DiscardOutput();
  // Frames overwritten before they were read.
  uint64_t OutputDropped() const;
  uint64_t FramesMixed() const;
  // Frames the limiter has scaled down, and its lowest gain so far.
  uint64_t LimitedFrames() const;
  float LowestLimiterGain() const;
  // One sink at a time; null removes it. The sink must outlive its use.
  void SetOutputSink(SoundOutputSink* sink);

  // ---- Call log ----
  void EnableCallLog(uint32_t capacity);
  void DisableCallLog();
  void ClearCallLog();
  uint32_t CallLogSize() const { return mLogSize; }
  uint32_t CallLogDropped() const { return mLogDropped; }
  const SoundCallRecord& CallLogEntry(uint32_t index) const { return mpLog[index]; }
  // Calls of one kind in the log (object 0xFFFFFFFF: any object).
  uint32_t CountCalls(SoundCall call, uint32_t object = 0xFFFFFFFFu) const;

 private:
  friend class SoundBuffer;
  friend class SoundStream;
  friend struct SoundBufferState;
  friend SoundResult CreateSoundDevice(SoundDevice** out);
  struct Impl;
  SoundDevice();
  ~SoundDevice();

  void Log(SoundCall call, uint32_t object, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
  void MixBlock(uint32_t frames);
  void Limit(uint32_t frames);
  template <typename Setter>
  void SetListener(uint32_t apply, Setter set);

  Impl* mpImpl = nullptr;
  SoundCallRecord* mpLog = nullptr;
  uint32_t mLogCapacity = 0;
  uint32_t mLogSize = 0;
  uint32_t mLogDropped = 0;
};

}  // namespace Platform
