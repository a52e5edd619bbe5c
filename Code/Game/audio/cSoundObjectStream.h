// cSoundObjectStream: a stream of one file, PCM from a ".wav" file through
// the wave-file reader or a song (".wma") through the song decoder. Its
// Process opens the file and the device stream in state 2, fills one free
// packet a pass in state 4 (a short read calls Finished, which loops back to
// the start or ends the data), and runs the stop and end states down to 5.
// The playlist and song streams of the music player build on it.
//
// Rules:
// - The name is the one given with ".wma" (songs) or ".wav" added and every
//   "/" turned into "\"; a name that does not fit refuses the stream.
// - Creation failures (reader, decoder, device stream, memory) leave the
//   stream in state 2, retried every pass and reported once.
// - A paused stream fills nothing: its free packets wait for Resume, which
//   goes on from where it paused.
// - A file that delivers nothing twice in a row ends the data, so an empty
//   looping file cannot keep a pass busy.
#pragma once

#include "Platform/Files.h"
#include "Platform/SoundMedia.h"
#include "audio/cSoundObjectStreamBase.h"

class cSoundObjectStream : public cSoundObjectStreamBase {
 public:
  static constexpr uint32_t kLookAheadBytes = 0xA0000;

  // State 0: nothing to play until Change.
  cSoundObjectStream();
  // State 2 with the file (without extension) and the play flags.
  cSoundObjectStream(const char* fileName, uint32_t playFlags);
  ~cSoundObjectStream() override;

  // Adds ".wma" or ".wav" by the format bits of the play flags.
  bool SetFileName(const char* name) override;
  // Starts afresh on another file: unregistered, readers released, packets
  // reset (their memory freed when the packet size changes), volume 0, pitch
  // 1, state 2.
  virtual bool Change(const char* fileName, uint32_t playFlags);
  // Songs: a new decoder on the file. Then registered; the state stays 2
  // until Process opens the file.
  bool Play() override;
  bool Process() override;
  // The data ran out: loops back to the start (flag 8) or ends (state 7).
  bool Finished() override;

  Platform::MediaObject* GetSource() const { return mpSource; }

 protected:
  // Opens the reader (or takes the decoder's format) and the device stream.
  bool Create();
  // Fills the packet from the file while the stream plays; the rest of a
  // packet the data could not fill is zeros.
  void FillPacket(int32_t index);
  void ReleaseReaders();
  // Starts a song (the playlist and song streams): soundtrack -1 opens the
  // file name, any other the soundtrack's song; then registered, state 2.
  bool PlaySong(int32_t soundtrack, uint32_t song);
  // The decoder of a song as PlaySong opens it; null, said, when none.
  Platform::MediaObject* OpenSongDecoder(int32_t soundtrack, uint32_t song);
  // Where a song ends inside a packet: the next song's decoder takes the
  // place of the last. When the device stream takes its data at the same
  // rate the packet goes on with it (true), so nothing queued is flushed and
  // no gap opens; a song of another format waits until the queued packets
  // have played and then opens afresh (false). A song that cannot be opened
  // ends the data (false).
  bool FollowWithSong(int32_t soundtrack, uint32_t song);
  // Whether the device stream takes data of the format.
  bool DeviceStreamFits(const Platform::WaveFormat& format) const;

  Platform::MediaObject* mpSource = nullptr;
  Platform::MediaObject* mpDecoder = nullptr;
  Platform::FileHandle mSongFile;
  uint32_t mDecoderStatus = 0;
  Platform::WaveFormat mOutputFormat;
  Platform::WaveFormat mDeviceFormat;
  bool mbSongWaits = false;  // a song of another format opens once the queue has played
};
