// cStreamProxy: a stream that forwards every operation to an inner stream and
// takes over the inner stream's error after each one. The archive file system
// hands out host files and prefetched files in proxies, so that each stream it
// returns names it as its file system and carries the path that was asked for.
//
// Rules:
// - The proxy owns the inner stream: Close closes it (which destroys it) and,
//   when the proxy owns itself, destroys the proxy too.
// - Once the proxy has recorded an error it refuses transfers like any
//   stream, until ResetError.
#pragma once

#include "core/files/cStream.h"

class cStreamProxy : public cStream {
 public:
  // inner: taken over. ownsItself: Close destroys the proxy.
  cStreamProxy(cStream* inner, cFileSystem* fileSystem, const char* path, bool ownsItself);
  ~cStreamProxy() override;

  int32_t Read(void* buffer, int32_t count) override;
  cMemoryBlock* ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  int64_t GetRemaining() override;
  int32_t Close() override;
  bool StartRead(void* buffer, int32_t count) override;
  bool FinishRead(int32_t* count, bool wait) override;
  bool StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  bool FinishReadWhole(cMemoryBlock** block, bool wait) override;
  bool StartWrite(const void* buffer, int32_t count) override;
  bool FinishWrite(int32_t* count, bool wait) override;

 private:
  void TakeInnerError();

  cStream* mpInner;
  bool mbOwnsItself;
};
