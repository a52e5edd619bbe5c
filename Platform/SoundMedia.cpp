// The sound stand-in's media services (see SoundMedia.h).
#include "Platform/SoundMedia.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/System.h"

namespace Platform {

namespace {

constexpr uint32_t kMaxChunksScanned = 64;  // a file of tiny chunks cannot keep the reader busy
// A multiple of both possible 8-bit frame sizes (1 and 2 bytes), so a full chunk ends on a whole
// frame.
constexpr uint32_t kConvertChunkBytes = 4096;
constexpr uint32_t kMaxFinds = 4;
constexpr uint32_t kPlainFormatBytes = 16;
constexpr uint32_t kExtensibleFormatBytes = 40;

// Creations left for each MediaFault, used as the index; a negative count means no limit.
int32_t gMediaLeft[4] = {-1, -1, -1, -1};
// The number of DoWork calls a queued read takes; each packet copies it when queued, so a change
// leaves waiting packets alone.
uint32_t gAsyncDelay = 1;
MediaCreationHook gpCreationHook = nullptr;
void* gpCreationUser = nullptr;

// Spends one allowed creation of this kind. With a limit of 2, two calls return true and leave 0,
// and further ones return false until the limit is set again.
bool TakeMedia(MediaFault fault) {
  int32_t& left = gMediaLeft[static_cast<int>(fault)];
  if (left < 0) return true;
  if (left == 0) return false;
  --left;
  return true;
}

void CallCreationHook() {
  if (gpCreationHook != nullptr) gpCreationHook(gpCreationUser);
}

// Builds the value byte by byte, lowest first, so the pointer needs no alignment and the host's
// byte order does not matter. The bytes 44 AC give 0xAC44, which is 44100.
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Text past the 512-byte buffer is cut by snprintf, the newline with it. A null name marks a
// source in memory.
void Report(const char* what, const char* name, const char* reason) {
  char text[512];
  std::snprintf(text, sizeof text, "Sound: %s %s: %s\n", what, name != nullptr ? name : "(memory)", reason);
  DebugOutput(text);
}

// Where a reader takes its bytes from: a file or memory.
struct Source {
  FileHandle file;
  // Stays false for a handle lent by the caller, which Close then leaves open.
  bool ownsFile = false;
  const uint8_t* memory = nullptr;
  uint64_t size = 0;

  // Reading at or past the end succeeds with *got at 0, and a read across the end is shortened.
  // Callers therefore compare *got with what they asked for; false means that the file read itself
  // failed.
  bool ReadAt(uint64_t offset, void* out, uint32_t bytes, uint32_t* got) const {
    *got = 0;
    if (offset >= size) return true;
    const uint64_t left = size - offset;
    const uint32_t n = left < bytes ? uint32_t(left) : bytes;
    if (memory != nullptr) {
      std::memcpy(out, memory + offset, n);
      *got = n;
      return true;
    }
    return ReadFileAt(file, offset, out, n, got);
  }
  // Clears the handle as well, so a second call does nothing.
  void Close() {
    if (ownsFile && file) CloseFile(file);
    file = FileHandle{};
  }
};

// The chunk walk shared by files and memory.
bool ParseWave(const Source& source, WaveFileLayout* out, const char** reason) {
  auto refuse = [&](const char* text) {
    *reason = text;
    return false;
  };
  uint8_t head[12];
  uint32_t got = 0;
  if (!source.ReadAt(0, head, sizeof head, &got)) return refuse("cannot be read");
  if (got < sizeof head) return refuse("shorter than a RIFF header");
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return refuse("not a RIFF wave file");
  bool haveFormat = false;
  // The first chunk follows the 12-byte RIFF header. The offset has 64 bits, so adding 32-bit
  // chunk sizes from the file cannot wrap it.
  uint64_t at = 12;
  for (uint32_t chunk = 0; chunk < kMaxChunksScanned; ++chunk) {
    uint8_t header[8];
    if (!source.ReadAt(at, header, sizeof header, &got)) return refuse("cannot be read");
    if (got < sizeof header) return refuse("no data chunk");
    const uint32_t bytes = Get32(header + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      uint8_t fmt[kExtensibleFormatBytes];
      if (bytes < kPlainFormatBytes) return refuse("format chunk too short");
      // Reads either the plain 16 bytes or the full 40. An 18-byte chunk gives 16, so its last two
      // bytes are ignored; a 50-byte chunk gives 40.
      const uint32_t want = bytes < sizeof fmt ? kPlainFormatBytes : uint32_t(sizeof fmt);
      if (!source.ReadAt(body, fmt, want, &got) || got < want) return refuse("format chunk cut short");
      uint32_t tag = Get16(fmt);
      const uint32_t channels = Get16(fmt + 2), rate = Get32(fmt + 4);
      const uint32_t blockAlign = Get16(fmt + 12), bits = Get16(fmt + 14);
      if (tag == kWaveFormatExtensible) {
        // Tools write multi-channel and high-rate files this way; its PCM is
        // the plain PCM below, with the container as wide as its valid bits.
        if (want < kExtensibleFormatBytes || Get16(fmt + 16) < kExtensibleFormatBytes - kPlainFormatBytes - 2)
          return refuse("extensible format chunk too short");
        if (std::memcmp(fmt + 24, kPcmSubFormat, sizeof kPcmSubFormat) != 0) return refuse("not PCM");
        if (Get16(fmt + 18) != bits) return refuse("valid bits differ from the sample size");
        tag = kWaveFormatPcm;
      }
      if (tag != kWaveFormatPcm) return refuse("not PCM");
      if (channels < 1 || channels > kMaxChannels) return refuse("not one or two channels");
      if (bits != 8 && bits != 16) return refuse("not 8 or 16 bits a sample");
      if (rate < 1) return refuse("no sample rate");
      // For 16-bit stereo this must be 2 * 16 / 8 = 4. The check also rules out a block size of 0,
      // as channels and bits are already known to be valid.
      if (blockAlign != channels * bits / 8) return refuse("block size does not match the format");
      out->format = MakePcmFormat(channels, rate, bits);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) return refuse("data before its format");
      // A data chunk may claim more bytes than the file holds; the length is then cut to what is
      // there instead of refusing the file.
      const uint64_t held = body < source.size ? source.size - body : 0;
      const uint64_t length = bytes < held ? bytes : held;
      out->dataOffset = body;
      // Drops a partial frame at the end: 10 bytes of 16-bit stereo become 8. Positions in the
      // reader can then reach the end on a frame edge.
      out->dataBytes = uint32_t(length - length % out->format.blockAlign);
      return true;
    }
    // An odd chunk is followed by one pad byte that its size does not count: a body at 20 with 7
    // bytes puts the next header at 28.
    at = body + bytes + (bytes & 1);  // chunks are padded to even sizes
    if (at >= source.size) return refuse("no data chunk");
  }
  return refuse("too many chunks before the data");
}

// The wave reader and the song decoder: PCM out of a RIFF file. The decoder
// hands out 16-bit samples whatever the file holds.
class PcmReader final : public MediaObject {
 public:
  PcmReader(const Source& source, const WaveFileLayout& layout, bool song)
      : mSource(source), mLayout(layout), mbSong(song) {
    // A song promises 16-bit output even for an 8-bit file; a wave reader passes the file's own
    // format through.
    mOutFormat = song ? MakePcmFormat(layout.format.channels, layout.format.samplesPerSec, 16) : layout.format;
  }

  // The destructor is private, so this is how a reader is freed. The format pointer given out at
  // creation points into the object and dies with it.
  void Release() override {
    mSource.Close();
    delete this;
  }

  // Fills the output buffer at once and leaves the input packet unused. The end of the data is not
  // an error: the call returns kSoundOk with fewer completed bytes than asked, finally 0.
  SoundResult Process(const MediaPacket*, const MediaPacket* output) override {
    if (output == nullptr || (output->buffer == nullptr && output->bytes > 0)) return kSoundInvalidCall;
    uint32_t done = 0;
    bool ok = true;
    if (!mbSong || mLayout.format.bitsPerSample == 16) {
      // mPosition never passes dataBytes, so this subtraction cannot wrap.
      const uint32_t left = mLayout.dataBytes - mPosition;
      const uint32_t want = output->bytes < left ? output->bytes : left;
      ok = mSource.ReadAt(mLayout.dataOffset + mPosition, output->buffer, want, &done);
      mPosition += done;
    } else {
      // 8-bit samples to 16: each source byte becomes two output bytes.
      uint8_t chunk[kConvertChunkBytes];
      auto* to = static_cast<uint8_t*>(output->buffer);
      const uint32_t frame = mLayout.format.blockAlign;
      // Counts source bytes, rounded down to whole frames that fit once doubled. For 8-bit mono, a
      // 7-byte buffer gives 7 / 2 = 3 source bytes and 6 output bytes; the seventh is left
      // untouched.
      uint32_t want = (output->bytes / (2 * frame)) * frame;
      while (ok && want > 0 && mPosition < mLayout.dataBytes) {
        uint32_t n = want < sizeof chunk ? want : sizeof chunk;
        if (n > mLayout.dataBytes - mPosition) n = mLayout.dataBytes - mPosition;
        uint32_t got = 0;
        ok = mSource.ReadAt(mLayout.dataOffset + mPosition, chunk, n, &got);
        for (uint32_t i = 0; i < got; ++i) {
          // 8-bit wave samples are unsigned around 128, 16-bit ones signed around 0: 0 becomes
          // -32768, 128 becomes 0 and 255 becomes 32512.
          const int16_t s = int16_t((int32_t(chunk[i]) - 128) * 256);
          // `done` counts output bytes, so done / 2 is the number of samples written so far.
          // Writing single bytes, low one first, needs no alignment of the caller's buffer.
          to[2 * (done / 2 + i)] = uint8_t(s & 0xFF);
          to[2 * (done / 2 + i) + 1] = uint8_t((s >> 8) & 0xFF);
        }
        done += 2 * got;
        mPosition += got;
        want -= got;
        // A short read ends the loop with what was converted; without this a source that stops
        // early would be asked again forever.
        if (got < n) break;
      }
    }
    if (output->completedBytes != nullptr) *output->completedBytes = done;
    const SoundResult result = ok ? kSoundOk : kSoundFail;
    if (output->status != nullptr) *output->status = result;
    return result;
  }

  SoundResult GetStatus(uint32_t* status) override {
    if (status == nullptr) return kSoundInvalidCall;
    *status = kMediaAcceptsInput | (!mbSong || mbReady ? kMediaOutputReady : 0);
    return kSoundOk;
  }

  SoundResult Flush() override {
    // A song goes back to its beginning, while a wave reader keeps its place.
    if (mbSong) mPosition = 0;
    return kSoundOk;
  }

  // Checks the target before changing anything, so a refused seek leaves the position alone.
  // Seeking exactly to the end is allowed, and an offset from the end must be zero or negative.
  SoundResult Seek(int64_t offset, uint32_t origin, uint32_t* absolute) override {
    // Positions are of the output: a decoder of 8-bit files counts twice the bytes.
    const int64_t scale = mbSong && mLayout.format.bitsPerSample == 8 ? 2 : 1;
    const int64_t length = int64_t(mLayout.dataBytes) * scale;
    int64_t base = 0;
    if (origin == kSeekCurrent) base = int64_t(mPosition) * scale;
    if (origin == kSeekEnd) base = length;
    if (origin > kSeekEnd) return kSoundInvalidCall;
    const int64_t target = base + offset;
    if (target < 0 || target > length) return kSoundInvalidCall;
    // Rounds down to a whole source frame, and *absolute reports where it really landed. In an
    // 8-bit mono song, output offset 5 becomes source byte 2, reported as 4.
    mPosition = uint32_t(target / scale);
    mPosition -= mPosition % mLayout.format.blockAlign;
    if (absolute != nullptr) *absolute = uint32_t(int64_t(mPosition) * scale);
    return kSoundOk;
  }

  SoundResult GetLength(uint32_t* bytes) override {
    if (bytes == nullptr) return kSoundInvalidCall;
    *bytes = mbSong && mLayout.format.bitsPerSample == 8 ? mLayout.dataBytes * 2 : mLayout.dataBytes;
    return kSoundOk;
  }

  SoundResult DoWork() override {
    mbReady = true;
    return kSoundOk;
  }

  const WaveFormat& OutFormat() const { return mOutFormat; }
  bool IsSong() const { return mbSong; }

 private:
  ~PcmReader() override = default;

  Source mSource;
  WaveFileLayout mLayout;
  WaveFormat mOutFormat;
  bool mbSong;
  bool mbReady = false;
  uint32_t mPosition = 0;  // bytes of the file's data
};

// Takes over the source: it ends up in the new reader or is closed on failure, so callers must not
// close it. If `format` is given, it receives a pointer into the reader, valid until Release.
SoundResult MakeReader(Source source, const char* name, bool song, MediaFault fault, const WaveFormat** format,
                       MediaObject** out) {
  const char* what = song ? "song" : "wave file";
  const char* reason = nullptr;
  WaveFileLayout layout;
  if (!ParseWave(source, &layout, &reason)) {
    // Replaces the parser's detailed reason, since a song file in another encoding is simply not
    // supported here.
    if (song) reason = "not a song this decoder reads (it reads RIFF PCM only)";
    Report(what, name, reason);
    source.Close();
    return kSoundFail;
  }
  // Asked after parsing, so a file that is refused does not use up an allowed creation.
  if (!TakeMedia(fault)) {
    source.Close();
    return kSoundOutOfMemory;
  }
  auto* reader = new PcmReader(source, layout, song);
  if (reader == nullptr) {
    source.Close();
    return kSoundOutOfMemory;
  }
  if (format != nullptr) *format = &reader->OutFormat();
  *out = reader;
  return kSoundOk;
}

// Fills *source only on success and closes the file itself on failure, so the caller has nothing
// to clean up. A null path is refused without a report.
SoundResult OpenSource(const char* path, const char* what, Source* source) {
  if (path == nullptr) return kSoundInvalidCall;
  const FileHandle file = OpenFile(path, kAccessRead, kOpenExisting);
  uint64_t size = 0;
  if (!file || !FileSize(file, &size)) {
    if (file) CloseFile(file);
    Report(what, path, "cannot be opened");
    return kSoundFail;
  }
  source->file = file;
  source->ownsFile = true;
  source->size = size;
  return kSoundOk;
}

// Queued reads of a file, completed by DoWork.
class AsyncReader final : public MediaObject {
 public:
  AsyncReader(FileHandle file, uint32_t maxPackets, uint64_t size) : mFile(file), mMax(maxPackets), mSize(size) {}

  void Release() override {
    // Ends waiting packets as flushed, so that nobody goes on polling a status that would stay
    // pending. Their status words must therefore still exist here.
    Flush();
    delete this;
  }

  // Reserves the next stretch of the file for this packet. The buffer, count and status word must
  // stay valid until the packet finishes or is flushed. The normal result is kSoundPending, which
  // is negative, so SoundSucceeded reports false for it.
  SoundResult Process(const MediaPacket*, const MediaPacket* output) override {
    if (output == nullptr || (output->buffer == nullptr && output->bytes > 0)) return kSoundInvalidCall;
    if (mCount >= mMax) return kSoundInvalidCall;
    // Set before the packet joins the queue, so a status word used again cannot still show the
    // result of an earlier read.
    if (output->status != nullptr) __atomic_store_n(output->status, kSoundPending, __ATOMIC_RELEASE);
    if (output->completedBytes != nullptr) *output->completedBytes = 0;
    mQueue[mCount++] =
        Read{output->buffer, output->bytes, mPosition, output->completedBytes, output->status, gAsyncDelay};
    // Moves on by the bytes asked for, not those read, so queued packets cover consecutive ranges:
    // two of 2048 bytes from 0 read at 0 and 2048. The position may pass the end of the file.
    mPosition += output->bytes;
    return kSoundPending;
  }

  SoundResult GetStatus(uint32_t* status) override {
    if (status == nullptr) return kSoundInvalidCall;
    *status = mCount < mMax ? kMediaAcceptsInput | kMediaOutputReady : 0;
    return kSoundOk;
  }

  SoundResult Flush() override {
    // Reports 0 bytes for each waiting packet. The position is not moved back, so later packets go
    // on behind the flushed ones unless the caller seeks.
    for (uint32_t i = 0; i < mCount; ++i) Finish(mQueue[i], 0, kSoundPacketFlushed);
    mCount = 0;
    return kSoundOk;
  }

  // Affects only packets queued afterwards, since waiting ones carry their own offset. A target
  // past the end is accepted; one before the start is refused.
  SoundResult Seek(int64_t offset, uint32_t origin, uint32_t* absolute) override {
    int64_t base = 0;
    if (origin == kSeekCurrent) base = int64_t(mPosition);
    if (origin == kSeekEnd) base = int64_t(mSize);
    if (origin > kSeekEnd) return kSoundInvalidCall;
    if (base + offset < 0) return kSoundInvalidCall;
    mPosition = uint64_t(base + offset);
    if (absolute != nullptr) *absolute = uint32_t(mPosition);
    return kSoundOk;
  }

  SoundResult GetLength(uint32_t* bytes) override {
    if (bytes == nullptr) return kSoundInvalidCall;
    *bytes = mSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(mSize);
    return kSoundOk;
  }

  // Gives every waiting packet one step. Packets not yet due move to the front of the same array
  // in their order; this overwrites nothing unread, because `kept` is never greater than `i`.
  SoundResult DoWork() override {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
      Read& r = mQueue[i];
      // A delay of 1 finishes in the first DoWork after queueing, a delay of 3 in the third. If
      // the delay was lowered in between, a later packet can finish before an earlier one.
      if (r.wait > 1) {
        --r.wait;
        mQueue[kept++] = r;
        continue;
      }
      uint32_t got = 0;
      // An empty packet succeeds without touching the file, and its buffer may be null.
      const bool ok = r.bytes == 0 || ReadFileAt(mFile, r.offset, r.buffer, r.bytes, &got);
      // Clears the part that was not filled, so a read across the end of the file leaves zeros and
      // not old buffer contents.
      if (got < r.bytes) std::memset(static_cast<uint8_t*>(r.buffer) + got, 0, r.bytes - got);
      Finish(r, got, ok ? kSoundOk : kSoundFail);
    }
    mCount = kept;
    return kSoundOk;
  }

 private:
  struct Read {
    void* buffer;
    uint32_t bytes;
    uint64_t offset;
    uint32_t* completed;
    int32_t* status;
    uint32_t wait;
  };
  // The status is written last and with release order: a thread that reads it with acquire order
  // and sees the final result also sees the byte count and the buffer contents.
  static void Finish(const Read& r, uint32_t got, SoundResult result) {
    if (r.completed != nullptr) *r.completed = got;
    if (r.status != nullptr) __atomic_store_n(r.status, result, __ATOMIC_RELEASE);
  }
  ~AsyncReader() override = default;

  FileHandle mFile;
  uint32_t mMax;
  uint64_t mSize;
  uint64_t mPosition = 0;
  // Holds the waiting packets in its first mCount entries. mMax must not exceed its size;
  // CreateAsyncFileReader checks that.
  Read mQueue[kMaxAsyncPackets] = {};
  uint32_t mCount = 0;
};

// ---- Soundtracks ----

struct Song {
  uint16_t name[kMaxSoundtrackNameChars];
  char path[kMaxPathBytes + 1];
};
struct Soundtrack {
  uint32_t id;
  uint16_t name[kMaxSoundtrackNameChars];
  uint32_t songCount;
  Song songs[kMaxSoundtrackSongs];
};
// Only the first gSoundtrackCount entries are valid. Entries beyond them may still hold an older
// list.
Soundtrack gSoundtracks[kMaxSoundtracks];
uint32_t gSoundtrackCount = 0;
uint32_t gFindCursor[kMaxFinds] = {};
bool gFindOpen[kMaxFinds] = {};

// Cuts the name to leave room for the terminator; a null source gives an empty name.
void CopyName(uint16_t* to, const char16_t* from) {
  uint32_t n = 0;
  for (; from != nullptr && from[n] != 0 && n + 1 < kMaxSoundtrackNameChars; ++n) to[n] = uint16_t(from[n]);
  to[n] = 0;
}

// Song ids: soundtrack slot and song index, never 0.
uint32_t SongId(uint32_t slot, uint32_t song) { return (slot + 1) << 16 | song; }

void Describe(uint32_t slot, SoundtrackData* out) {
  if (out == nullptr) return;
  const Soundtrack& s = gSoundtracks[slot];
  out->soundtrackId = s.id;
  out->songCount = s.songCount;
  // No song is opened to measure it, so the length is reported as 0.
  out->lengthMs = 0;
  std::memcpy(out->name, s.name, sizeof out->name);
}

}  // namespace

// ---- Wave files and songs ----------------------------------------------------------

bool ParseWaveFile(const void* bytes, size_t size, WaveFileLayout* out, const char** reason) {
  const char* why = nullptr;
  Source source;
  source.memory = static_cast<const uint8_t*>(bytes);
  source.size = bytes != nullptr ? size : 0;
  WaveFileLayout layout;
  const bool ok = ParseWave(source, &layout, &why);
  if (ok && out != nullptr) *out = layout;
  if (!ok && reason != nullptr) *reason = why;
  return ok;
}

SoundResult CreateWaveFileReader(const char* path, const WaveFormat** format, MediaObject** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  CallCreationHook();
  Source source;
  const SoundResult opened = OpenSource(path, "wave file", &source);
  // OpenSource has already closed whatever it opened, so returning here leaks nothing.
  if (opened < 0) return opened;
  return MakeReader(source, path, false, MediaFault::Reader, format, out);
}

// The bytes are not copied, so they must outlive the reader. Releasing it does not free them.
SoundResult CreateWaveMemoryReader(const void* bytes, size_t size, const WaveFormat** format, MediaObject** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  CallCreationHook();
  Source source;
  source.memory = static_cast<const uint8_t*>(bytes);
  source.size = bytes != nullptr ? size : 0;
  return MakeReader(source, nullptr, false, MediaFault::Reader, format, out);
}

SoundResult CreateSongDecoder(const char* path, uint32_t, MediaObject** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  CallCreationHook();
  Source source;
  const SoundResult opened = OpenSource(path, "song", &source);
  if (opened < 0) return opened;
  return MakeReader(source, path, true, MediaFault::Decoder, nullptr, out);
}

// The caller keeps ownership of the handle: ownsFile stays false, so neither a failure here nor
// the decoder's Release closes it. It must stay open as long as the decoder is used.
SoundResult CreateSongDecoderOnFile(FileHandle file, uint32_t, MediaObject** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  CallCreationHook();
  Source source;
  source.file = file;
  if (!file || !FileSize(file, &source.size)) {
    Report("song", "(soundtrack file)", "cannot be read");
    return kSoundFail;
  }
  return MakeReader(source, "(soundtrack file)", true, MediaFault::Decoder, nullptr, out);
}

bool GetSongDecoderFormat(MediaObject* decoder, WaveFormat* out) {
  // A wave reader has the same class as a song decoder, so the cast alone is not enough and IsSong
  // has to tell them apart. Any other object, or null, yields false.
  auto* reader = dynamic_cast<PcmReader*>(decoder);
  if (reader == nullptr || !reader->IsSong() || out == nullptr) return false;
  *out = reader->OutFormat();
  return true;
}

SoundResult CreateAsyncFileReader(FileHandle file, uint32_t maxPackets, MediaObject** out) {
  if (out == nullptr) return kSoundInvalidCall;
  *out = nullptr;
  uint64_t size = 0;
  // The packet limit protects the reader's fixed queue, which has kMaxAsyncPackets entries.
  if (!file || maxPackets < 1 || maxPackets > kMaxAsyncPackets || !FileSize(file, &size)) return kSoundInvalidCall;
  if (!TakeMedia(MediaFault::AsyncReader)) return kSoundOutOfMemory;
  auto* reader = new AsyncReader(file, maxPackets, size);
  if (reader == nullptr) return kSoundOutOfMemory;
  *out = reader;
  return kSoundOk;
}

// 0 is raised to 1, as a read cannot finish before the next DoWork.
void SetAsyncReadDelay(uint32_t workCalls) { gAsyncDelay = workCalls > 0 ? workCalls : 1; }

// ---- Memory and faults ---------------------------------------------------------------

void* AllocatePhysicalMemory(size_t bytes, size_t alignment) {
  if (alignment == 0) alignment = 4096;
  // A power of two has a single bit set, so 4096 & 4095 is 0, while 3000 & 2999 is not and is
  // refused.
  if ((alignment & (alignment - 1)) != 0 || bytes == 0) return nullptr;
  if (!TakeMedia(MediaFault::PhysicalMemory)) return nullptr;
  // aligned_alloc wants a size that is a multiple of the alignment: 5000 bytes at 4096 become
  // 8192. The whole rounded block is cleared, not just the bytes asked for.
  const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, rounded);
  if (memory != nullptr) {
    PrefaultPages(memory, rounded);
    std::memset(memory, 0, rounded);
  }
  return memory;
}

// Pairs with the aligned_alloc above; null is allowed, as free ignores it.
void FreePhysicalMemory(void* memory) { std::free(memory); }

void LimitMediaCreations(MediaFault fault, int32_t successes) {
  gMediaLeft[static_cast<int>(fault)] = successes < 0 ? -1 : successes;
}

void SetMediaCreationHook(MediaCreationHook hook, void* user) {
  gpCreationHook = hook;
  gpCreationUser = user;
}

// ---- Soundtracks ----------------------------------------------------------------------

bool SetSoundtracks(const SoundtrackSpec* list, uint32_t count) {
  if (list == nullptr) count = 0;
  if (count > kMaxSoundtracks) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i].songCount > kMaxSoundtrackSongs || (list[i].songCount > 0 && list[i].songs == nullptr)) return false;
    for (uint32_t s = 0; s < list[i].songCount; ++s) {
      const char* path = list[i].songs[s].path;
      if (path == nullptr || std::strlen(path) > kMaxPathBytes) return false;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    Soundtrack& t = gSoundtracks[i];
    t.id = list[i].id;
    CopyName(t.name, list[i].name);
    t.songCount = list[i].songCount;
    for (uint32_t s = 0; s < t.songCount; ++s) {
      CopyName(t.songs[s].name, list[i].songs[s].name);
      // Fits, because the first pass refused longer paths and the array has one byte more for the
      // terminator.
      std::strcpy(t.songs[s].path, list[i].songs[s].path);
    }
  }
  gSoundtrackCount = count;
  return true;
}

// Describes the first soundtrack and takes one of kMaxFinds cursors, which stays taken until
// FindCloseSoundtrack. An empty list or no free cursor gives an empty handle.
SoundtrackFind FindFirstSoundtrack(SoundtrackData* out) {
  if (gSoundtrackCount == 0) return SoundtrackFind{};
  for (uint32_t f = 0; f < kMaxFinds; ++f) {
    if (gFindOpen[f]) continue;
    gFindOpen[f] = true;
    // Entry 0 is handed out right here, so the next call continues at 1.
    gFindCursor[f] = 1;
    Describe(0, out);
    return SoundtrackFind{f + 1};
  }
  return SoundtrackFind{};
}

bool FindNextSoundtrack(SoundtrackFind find, SoundtrackData* out) {
  if (!find || find.value > kMaxFinds || !gFindOpen[find.value - 1]) return false;
  uint32_t& cursor = gFindCursor[find.value - 1];
  // The end of the list does not close the find; the caller still has to.
  if (cursor >= gSoundtrackCount) return false;
  Describe(cursor++, out);
  return true;
}

void FindCloseSoundtrack(SoundtrackFind find) {
  if (find && find.value <= kMaxFinds) gFindOpen[find.value - 1] = false;
}

bool GetSoundtrackSongInfo(uint32_t soundtrackId, uint32_t songIndex, uint32_t* songId, uint32_t* lengthMs,
                           uint16_t* name, uint32_t nameChars) {
  for (uint32_t slot = 0; slot < gSoundtrackCount; ++slot) {
    const Soundtrack& t = gSoundtracks[slot];
    // The first slot with this id decides: should two soundtracks share an id, the later one is
    // not reached here.
    if (t.id != soundtrackId) continue;
    if (songIndex >= t.songCount) return false;
    if (songId != nullptr) *songId = SongId(slot, songIndex);
    if (lengthMs != nullptr) *lengthMs = 0;
    if (name != nullptr && nameChars > 0) {
      uint32_t n = 0;
      // Leaves room for the terminator: with nameChars 4, "Song" becomes "Son".
      for (; t.songs[songIndex].name[n] != 0 && n + 1 < nameChars; ++n) name[n] = t.songs[songIndex].name[n];
      name[n] = 0;
    }
    return true;
  }
  return false;
}

FileHandle OpenSoundtrackSong(uint32_t songId, bool) {
  // Reverses SongId: 0x00010003 gives slot 0, song 3. For an id with a zero upper half the
  // subtraction wraps, which is why the next line tests that half before using the slot.
  const uint32_t slot = (songId >> 16) - 1, song = songId & 0xFFFF;
  if ((songId >> 16) == 0 || slot >= gSoundtrackCount || song >= gSoundtracks[slot].songCount) return FileHandle{};
  return OpenFile(gSoundtracks[slot].songs[song].path, kAccessRead, kOpenExisting);
}

// ---- The soundtrack list ----

namespace {

// UTF-8 to UTF-16, cut to `units` with the terminator, never inside a pair
// or a character. False for bytes that are not UTF-8.
bool DecodeName(const char* from, size_t bytes, char16_t* to, uint32_t units) {
  uint32_t n = 0;
  bool full = false;
  for (size_t i = 0; i < bytes;) {
    const uint8_t c = uint8_t(from[i]);
    uint32_t code = 0, extra = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // Makes sure that all the following bytes exist before the loop below reads them.
    if (i + extra >= bytes) return false;  // a character cut by the line's end
    for (uint32_t k = 1; k <= extra; ++k) {
      const uint8_t t = uint8_t(from[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
      code = code << 6 | (t & 0x3F);
    }
    static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses characters written with more bytes than they need, such as C0 80 for 0, values past
    // the Unicode range, and surrogates, which UTF-8 must not encode.
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    i += extra + 1;
    const uint32_t need = code >= 0x10000 ? 2 : 1;
    // With 4 units and 2 used, a pair needs 2 + 2 + 1 = 5 and is dropped. `full` then stays set,
    // so no shorter character slips in behind the gap, while the remaining bytes are still checked
    // for valid UTF-8.
    if (full || n + need + 1 > units) {
      full = true;
      continue;
    }
    if (need == 2) {
      // Splits the value less 0x10000 into two halves of ten bits: U+1F600 leaves 0xF600, which
      // gives D83D and DE00.
      to[n++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
      to[n++] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      to[n++] = char16_t(code);
    }
  }
  to[n] = 0;
  return true;
}

struct ListSong {
  char16_t name[kMaxSoundtrackNameChars];
  char path[kMaxPathBytes + 1];
};
struct ListSoundtrack {
  uint32_t id;
  char16_t name[kMaxSoundtrackNameChars];
  std::vector<ListSong> songs;
};

// The next space-separated word of [*at, end); false when there is none.
bool NextWord(const char** at, const char* end, const char** word, size_t* bytes) {
  const char* p = *at;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char* start = p;
  while (p < end && *p != ' ' && *p != '\t') ++p;
  *at = p;
  *word = start;
  *bytes = size_t(p - start);
  return p > start;
}

// The rest of the line without its leading and trailing spaces.
void Rest(const char* at, const char* end, const char** word, size_t* bytes) {
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  while (end > at && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
  *word = at;
  *bytes = size_t(end - at);
}

// Returns null for a line that is taken or skipped (blank, or starting with #), else the reason it
// is refused. A soundtrack line starts a new entry and a song line joins the latest one, so the
// order of lines matters. A path ends at the first space or tab; the rest of the line is the name,
// which may be empty.
const char* ParseListLine(const char* line, const char* end, std::vector<ListSoundtrack>* list) {
  const char* word = nullptr;
  size_t bytes = 0;
  const char* at = line;
  while (end > at && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) --end;
  if (!NextWord(&at, end, &word, &bytes) || word[0] == '#') return nullptr;
  const bool soundtrack = bytes == 10 && std::memcmp(word, "soundtrack", 10) == 0;
  const bool song = bytes == 4 && std::memcmp(word, "song", 4) == 0;
  if (!soundtrack && !song) return "not a soundtrack or song line";
  const char* value = nullptr;
  size_t valueBytes = 0;
  if (!NextWord(&at, end, &value, &valueBytes))
    return soundtrack ? "a soundtrack without an id" : "a song without a path";
  const char* name = nullptr;
  size_t nameBytes = 0;
  Rest(at, end, &name, &nameBytes);
  if (soundtrack) {
    uint32_t id = 0;
    for (size_t i = 0; i < valueBytes; ++i) {
      // The size test comes before the multiplication, so the id cannot overflow: the highest
      // value let through gives at most 268435455 * 10 + 9 = 2684354559. "4294967295" is refused
      // at its tenth digit.
      if (value[i] < '0' || value[i] > '9' || id > 0x0FFFFFFF) return "a soundtrack id that is not a number";
      id = id * 10 + uint32_t(value[i] - '0');
    }
    if (list->size() >= kMaxSoundtracks) return "too many soundtracks";
    ListSoundtrack& t = list->emplace_back();
    t.id = id;
    if (!DecodeName(name, nameBytes, t.name, kMaxSoundtrackNameChars)) return "a name that is not UTF-8";
    return nullptr;
  }
  if (list->empty()) return "a song before any soundtrack";
  ListSoundtrack& t = list->back();
  if (t.songs.size() >= kMaxSoundtrackSongs) return "too many songs in a soundtrack";
  if (valueBytes > kMaxPathBytes) return "a song path too long";
  ListSong& s = t.songs.emplace_back();
  std::memcpy(s.path, value, valueBytes);
  s.path[valueBytes] = 0;
  if (!DecodeName(name, nameBytes, s.name, kMaxSoundtrackNameChars)) return "a name that is not UTF-8";
  return nullptr;
}

}  // namespace

// Parses everything into a temporary list and installs it in one step at the end, so a bad line
// leaves the current soundtracks unchanged. Text without any entry clears them.
bool SetSoundtracksFromText(const char* text, size_t size, const char** reason) {
  if (text == nullptr) size = 0;
  std::vector<ListSoundtrack> list;
  const char* end = text + size;
  for (const char* line = text; line < end;) {
    const char* stop = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    if (stop == nullptr) stop = end;
    // Paths and names end at a zero byte once stored, so one inside a line would silently cut
    // them.
    if (std::memchr(line, 0, size_t(stop - line)) != nullptr) {
      if (reason != nullptr) *reason = "a zero byte in the list";
      return false;
    }
    if (const char* why = ParseListLine(line, stop, &list)) {
      if (reason != nullptr) *reason = why;
      return false;
    }
    line = stop + 1;
  }
  std::vector<std::vector<SoundtrackSongSpec>> songs(list.size());
  std::vector<SoundtrackSpec> specs(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    // The specs point into `list`, so the loop must take each song by reference; pointers into a
    // loop copy would dangle. `list` must not change from here until SetSoundtracks has made its
    // own copies.
    for (const ListSong& s : list[i].songs) songs[i].push_back(SoundtrackSongSpec{s.name, s.path});
    specs[i] = SoundtrackSpec{list[i].id, list[i].name, songs[i].data(), uint32_t(songs[i].size())};
  }
  if (!SetSoundtracks(specs.data(), uint32_t(specs.size()))) {
    if (reason != nullptr) *reason = "refused by the console";
    return false;
  }
  return true;
}

bool LoadSoundtrackFile(const char* path) {
  const FileHandle file = OpenFile(path, kAccessRead, kOpenExisting);
  // The list is optional: a file that does not open counts as success and leaves the current
  // soundtracks in place.
  if (!file) return true;
  uint64_t size = 0;
  std::vector<char> text;
  // Accepts at most 1 MiB (1048576 bytes), so the size also fits the 32-bit read below.
  bool ok = FileSize(file, &size) && size <= 1u << 20;
  if (ok) {
    text.resize(size_t(size));
    uint32_t got = 0;
    // An empty file needs no read, and a read that returns fewer bytes than the file's size counts
    // as a failure.
    ok = size == 0 || (ReadFile(file, text.data(), uint32_t(size), &got) && got == size);
  }
  CloseFile(file);
  const char* reason = ok ? nullptr : "cannot be read";
  if (ok && !SetSoundtracksFromText(text.data(), text.size(), &reason)) ok = false;
  if (!ok) Report("soundtrack list", path, reason);
  return ok;
}

}  // namespace Platform
