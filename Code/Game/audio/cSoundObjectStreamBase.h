// cSoundObjectStreamBase: the base of every streamed sound, a leaf of the
// sound tree that owns a device stream and eight packets of physically
// contiguous memory. The game thread asks it to play, stop, pause or change;
// the stream thread calls its Process over and over, which fills the next
// free packet and hands it to the device, and moves the stream from "to be
// opened" (2) through playing (4) to finished (5). Volume, pitch and 3D
// position reach the device stream through ApplyParams, as for voices.
//
// States: 0 nothing given, 2 to be opened, 4 playing, 5 finished, 6 stop
// requested, 7 data ended while packets still play, 8 paused, 9 stopped,
// 12 stop in progress.
//
// Rules:
// - Every change of state takes the stream mutex, and Process moves a state
//   on only from the state it read (compare and swap), so a Stop, Pause or
//   Resume made while a pass runs is never overwritten by it.
// - Process runs only while the stream is registered with the resource
//   manager; Play registers it.
// - Waits are bounded: a stop with wait, and every wait for the device
//   stream, poll at most kMaxWaitPolls times. Without a stream thread (tests)
//   a waiting stop runs the stream passes itself.
// - Packet memory is freed only after the device stream has let go of every
//   packet.
#pragma once

#include <cstdint>

#include "Platform/Sound.h"
#include "audio/cSoundObjectBase.h"

class cSoundObjectStreamBase : public cSoundObjectBase {
 public:
  static constexpr int32_t kPacketCount = 8;
  static constexpr uint32_t kPcmPacketBytes = 18432;  // PCM files and bank entries
  static constexpr uint32_t kWmaPacketBytes = 81920;  // songs
  // Play flags: the top three bits give the file format.
  static constexpr uint32_t kFormatBits = 0xE0000000u;
  static constexpr uint32_t kFormatWma = 0x80000000u;
  static constexpr uint32_t kNameBytes = 256;  // the file name with its terminator
  static constexpr uint32_t kMaxWaitPolls = 1000000;

  // One packet: its status (kSoundPending while it is read or played), the
  // bytes in it, and whether it must be filled before it is submitted.
  struct Packet {
    int32_t mStatus = 0;
    uint32_t mSize = 0;
    uint32_t mbNeedsData = 1;
  };

  cSoundObjectStreamBase();
  ~cSoundObjectStreamBase() override;

  bool Play() override { return false; }
  bool Finished() override { return true; }
  bool Process() override { return true; }
  // A stream that is not registered returns true at once; else the stop is
  // requested (state 6).
  bool Stop() override { return Stop(false); }
  // With wait, returns once the stream has left state 6 (or the bounded wait
  // ran out, which is reported).
  virtual bool Stop(bool wait);
  // Playing (4) to paused (8) and back; false in any other state.
  bool Pause() override;
  bool Resume() override;
  // Combines the parameters and, while playing with a device stream (data
  // still coming or ended), sends the changed volume, pitch and (3D)
  // position and velocity.
  bool ApplyParams(const cSoundParams* parent) override;
  uint32_t SetState(uint32_t state) override;

  // 1 once the data ran out without looping (and at construction).
  virtual uint32_t HasEnded() const { return mbEnded; }
  // Stores the name (the file streams add their extension). A name that does
  // not fit is refused with a message and leaves the name empty.
  virtual bool SetFileName(const char* name);
  // With a device stream and a new pitch factor: stores it as the own pitch
  // and sends it at once (slow motion, every frame).
  bool SetPitchNow(float pitch);

  bool IsRegistered() const { return mbRegistered != 0; }
  const char* GetFileName() const { return mFileName; }
  Platform::SoundStream* GetDeviceStream() const { return mpDeviceStream; }
  uint32_t GetByteCount() const { return mByteCount; }
  int32_t GetLastPacket() const { return mLastPacket; }
  int32_t PacketStatus(int32_t index) const { return __atomic_load_n(&mPackets[index].mStatus, __ATOMIC_ACQUIRE); }
  static bool IsWma(uint32_t playFlags) { return (playFlags & kFormatBits) == kFormatWma; }

 protected:
  // Holds the stream mutex (recursive) for a scope.
  class Lock {
   public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    bool mbHeld;
  };

  // Moves the state from `from` to `to` when it still is `from`.
  bool ChangeState(uint32_t from, uint32_t to);
  // Memory for eight packets of the packet size, when missing (memory of
  // another size is freed first); false when none can be had.
  bool AllocatePackets();
  void FreePackets();
  // Status 0, size the packet size, needs data.
  void ResetPackets();
  uint8_t* PacketData(int32_t index) { return mpPacketMemory + size_t(index) * mPacketSize; }
  bool IsPending(int32_t index) const { return PacketStatus(index) == Platform::kSoundPending; }
  bool AnyPending() const;
  // The first packet other than the last packet that is not pending; else the
  // last packet when it is not pending; else -1.
  int32_t FindFreePacket() const;
  // Hands the packet to the device stream; false when it is refused.
  bool SubmitPacket(int32_t index);
  // Flushes the device stream and waits (bounded) until it accepts input, so
  // it holds no packet afterwards.
  void StopDeviceStream();
  void ReleaseDeviceStream();
  bool Register();
  void Unregister();
  // A creation failure, said once until the stream is given something new.
  void ReportFailure(const char* format, const char* name);

  uint8_t* mpPacketMemory = nullptr;
  uint32_t mPacketMemoryBytes = 0;
  Packet mPackets[kPacketCount];
  uint32_t mPacketSize = kPcmPacketBytes;
  uint32_t mByteCount = 0;
  int32_t mLastPacket = -1;
  uint32_t mbEnded = 1;
  uint8_t mbRegistered = 0;
  char mFileName[kNameBytes] = {};
  Platform::SoundStream* mpDeviceStream = nullptr;
  bool mbFailureReported = false;
};
