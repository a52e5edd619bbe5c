// The sound stand-in's media services, beside the device of Sound.h: the
// readers that feed streams (a wave-file reader, a song decoder and an
// asynchronous file reader), the physically contiguous memory their packets
// live in, and the console's user soundtracks.
//
// What is real and what stands in:
// - The wave-file reader reads RIFF files of PCM (8 or 16 bits, one or two
//   channels), from a file of the content drive or from memory; PCM may come
//   plain or in the extensible format (its sub-format PCM, its valid bits the
//   sample size; the channel mask is not used).
// - No song codec is packaged here: the song decoder reads the project's own
//   songs, which are RIFF PCM files under the ".wma" name, and always hands
//   out 16-bit samples. Anything else is refused at creation with a message
//   naming the file, so a stream takes it as a creation failure. Its output is
//   ready from its first `DoWork` on (its look-ahead is then full), and its
//   `Flush` starts the song again.
// - The asynchronous file reader queues reads of a file's bytes (at most the
//   packet count given at creation); each completes at the reader's next
//   `DoWork`, or after as many `DoWork` calls as `SetAsyncReadDelay` says.
//   A packet's status word reads kSoundPending until then.
// - Soundtracks: none by default; tests provide a list (`SetSoundtracks`)
//   whose songs are files of the content drive.
//
// Rules:
// - One thread uses a media object at a time.
// - Sizes and chunks of a file are checked before they are used: a chunk
//   past the end of the file, a format that is not PCM of 8 or 16 bits and one
//   or two channels, or a block size that does not match is refused with the
//   reason; a data chunk longer than the file is cut to what the file holds.
// - Reads at or past the end of the data deliver fewer bytes (or none); the
//   asynchronous reader fills the rest of the packet with zeros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Files.h"
#include "Platform/Sound.h"

namespace Platform {

// ---- Media objects ------------------------------------------------------------

// Status bits of a media object.
constexpr uint32_t kMediaAcceptsInput = 1;
constexpr uint32_t kMediaOutputReady = 2;

// A buffer to fill: *completedBytes (when given) receives the bytes
// delivered and *status (when given) the result, kSoundPending until a
// queued read is done.
struct MediaPacket {
  void* buffer = nullptr;
  uint32_t bytes = 0;
  uint32_t* completedBytes = nullptr;
  int32_t* status = nullptr;
};

class MediaObject {
 public:
  MediaObject(const MediaObject&) = delete;
  MediaObject& operator=(const MediaObject&) = delete;

  // Frees the object (queued reads end as flushed); the pointer is invalid
  // afterwards.
  virtual void Release() = 0;
  // Fills output with the next bytes; input is not used by these readers
  // (null). The asynchronous reader returns kSoundPending for a queued read.
  virtual SoundResult Process(const MediaPacket* input, const MediaPacket* output) = 0;
  virtual SoundResult GetStatus(uint32_t* status) = 0;
  // The wave reader: nothing; the song decoder: back to the start of the
  // song; the asynchronous reader: every queued read ends as flushed.
  virtual SoundResult Flush() = 0;
  // Moves the read position within the data (kSeekBegin, kSeekCurrent or
  // kSeekEnd of Files.h); a position outside it is refused.
  virtual SoundResult Seek(int64_t offset, uint32_t origin, uint32_t* absolute) = 0;
  // Bytes of the data (the asynchronous reader: of the file).
  virtual SoundResult GetLength(uint32_t* bytes) = 0;
  virtual SoundResult DoWork() = 0;

 protected:
  MediaObject() = default;
  virtual ~MediaObject() = default;
};

// Where the samples of a RIFF wave file lie.
struct WaveFileLayout {
  WaveFormat format;
  uint64_t dataOffset = 0;
  uint32_t dataBytes = 0;  // whole frames only
};
// Reads the chunks of a RIFF wave file held in memory; false with *reason
// (a static text) when it is refused.
bool ParseWaveFile(const void* bytes, size_t size, WaveFileLayout* out, const char** reason);

// The reader of a ".wav" file of the content drive; *format (when given)
// points at its format for the life of the reader.
SoundResult CreateWaveFileReader(const char* path, const WaveFormat** format, MediaObject** out);
// The same over bytes in memory, which must outlive the reader.
SoundResult CreateWaveMemoryReader(const void* bytes, size_t size, const WaveFormat** format, MediaObject** out);

// The song decoder on a file of the content drive, or on an open file (which
// the decoder reads but does not close). lookAheadBytes is kept only.
SoundResult CreateSongDecoder(const char* path, uint32_t lookAheadBytes, MediaObject** out);
SoundResult CreateSongDecoderOnFile(FileHandle file, uint32_t lookAheadBytes, MediaObject** out);
// The 16-bit output format of a song decoder; false for any other object.
bool GetSongDecoderFormat(MediaObject* decoder, WaveFormat* out);

// The asynchronous reader of an open file (not closed by the reader), with
// at most maxPackets (1 to kMaxAsyncPackets) reads queued.
constexpr uint32_t kMaxAsyncPackets = 32;
SoundResult CreateAsyncFileReader(FileHandle file, uint32_t maxPackets, MediaObject** out);
// Tests: queued reads complete after this many DoWork calls (1, the default:
// at the next one).
void SetAsyncReadDelay(uint32_t workCalls);

// ---- Physically contiguous memory ----------------------------------------------

// Memory for packets that a device reads directly: aligned to `alignment`
// (a power of two; 0 takes 4096), zero-filled. Null when it cannot be had.
void* AllocatePhysicalMemory(size_t bytes, size_t alignment);
void FreePhysicalMemory(void* memory);

// ---- Faults on demand ------------------------------------------------------------

enum class MediaFault : uint8_t { Reader, Decoder, AsyncReader, PhysicalMemory };
// After `successes` more creations (allocations) of that kind, every further
// one fails with kSoundOutOfMemory (null) until cleared with a negative count.
void LimitMediaCreations(MediaFault fault, int32_t successes);
// Tests: called at the start of every creation of a reader or decoder (null
// removes it).
using MediaCreationHook = void (*)(void* user);
void SetMediaCreationHook(MediaCreationHook hook, void* user);

// ---- Soundtracks -----------------------------------------------------------------------

constexpr uint32_t kMaxSoundtrackNameChars = 64;  // UTF-16 units, with the terminator
constexpr uint32_t kMaxSoundtracks = 16;
constexpr uint32_t kMaxSoundtrackSongs = 64;  // in each soundtrack

// What a test lends: a soundtrack's id, name and songs (names and content
// paths of their files).
struct SoundtrackSongSpec {
  const char16_t* name = nullptr;
  const char* path = nullptr;
};
struct SoundtrackSpec {
  uint32_t id = 0;
  const char16_t* name = nullptr;
  const SoundtrackSongSpec* songs = nullptr;
  uint32_t songCount = 0;
};
// Replaces the console's soundtracks with a copy of the list (null or 0:
// none). Names are cut to fit. A list of more than kMaxSoundtracks
// soundtracks, a soundtrack of more than kMaxSoundtrackSongs songs or a path
// longer than kMaxPathBytes is refused whole (false, the old list kept).
bool SetSoundtracks(const SoundtrackSpec* list, uint32_t count);

// The console's soundtracks from a text list (the host's stand-in for what a
// player copied onto the console): lines "soundtrack <id> <name>" start a
// soundtrack, lines "song <content path> <name>" add a song to the last one;
// "#" starts a comment; names are UTF-8. The list replaces the soundtracks
// only when it parses whole: a bad line, a song before any soundtrack, or a
// count or path SetSoundtracks refuses gives false with the line's reason
// and keeps the old list.
bool SetSoundtracksFromText(const char* text, size_t size, const char** reason);
// Reads the list from a content file (a missing file: none, true).
bool LoadSoundtrackFile(const char* path);

struct SoundtrackData {
  uint32_t soundtrackId = 0;
  uint32_t songCount = 0;
  uint32_t lengthMs = 0;
  uint16_t name[kMaxSoundtrackNameChars] = {};
};
struct SoundtrackFind {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
};
// The first soundtrack; an empty handle when there is none.
SoundtrackFind FindFirstSoundtrack(SoundtrackData* out);
bool FindNextSoundtrack(SoundtrackFind find, SoundtrackData* out);
void FindCloseSoundtrack(SoundtrackFind find);
// The song of a soundtrack: its id and name (nameChars UTF-16 units with the
// terminator). False for a soundtrack or song that does not exist.
bool GetSoundtrackSongInfo(uint32_t soundtrackId, uint32_t songIndex, uint32_t* songId, uint32_t* lengthMs,
                           uint16_t* name, uint32_t nameChars);
// Opens the song's file for reading; an empty handle for an unknown song.
FileHandle OpenSoundtrackSong(uint32_t songId, bool asynchronous);

}  // namespace Platform
