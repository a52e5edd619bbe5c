// cStreamProxy (see cStreamProxy.h).
#include "core/files/cStreamProxy.h"

#include "core/files/cMemoryBlock.h"

// Most calls follow one pattern: a guard that answers with a failure value, the inner call, then
// TakeInnerError, so the caller finds the error on the proxy itself. Plain operations and starts
// are guarded by IsUsable as well as a null test, while the finishing calls test only for null.
// Close and the destructor share the release of mpInner. A null inner is accepted: the proxy then
// begins as kOpenClosed with persistent 0.
cStreamProxy::cStreamProxy(cStream* inner, cFileSystem* fileSystem, const char* path, bool ownsItself)
    : cStream(fileSystem, path, inner != nullptr ? inner->GetMode() : kOpenClosed,
              inner != nullptr ? inner->GetPersistent() : 0),
      mpInner(inner),
      mbOwnsItself(ownsItself) {}

cStreamProxy::~cStreamProxy() {
  // Covers a proxy destroyed without Close. The code returned here is dropped, so a caller that
  // needs it must call Close.
  if (mpInner != nullptr) mpInner->Close();
}

// Dereferences mpInner without a test, so callers check it first.
void cStreamProxy::TakeInnerError() { SetError(mpInner->ResetError()); }

int32_t cStreamProxy::Read(void* buffer, int32_t count) {
  if (!IsUsable() || mpInner == nullptr) return -1;
  const int32_t result = mpInner->Read(buffer, count);
  TakeInnerError();
  return result;
}

cMemoryBlock* cStreamProxy::ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!IsUsable() || mpInner == nullptr) return nullptr;
  cMemoryBlock* result = mpInner->ReadWhole(size, persistent, alignment, terminator);
  TakeInnerError();
  return result;
}

int32_t cStreamProxy::Write(const void* buffer, int32_t count) {
  if (!IsUsable() || mpInner == nullptr) return -1;
  const int32_t result = mpInner->Write(buffer, count);
  TakeInnerError();
  return result;
}

int64_t cStreamProxy::Seek(int64_t offset, int32_t origin) {
  if (!IsUsable() || mpInner == nullptr) return -1;
  const int64_t result = mpInner->Seek(offset, origin);
  TakeInnerError();
  return result;
}

int64_t cStreamProxy::Tell() {
  if (!IsUsable() || mpInner == nullptr) return -1;
  const int64_t result = mpInner->Tell();
  TakeInnerError();
  return result;
}

int64_t cStreamProxy::GetRemaining() {
  if (!IsUsable() || mpInner == nullptr) return -1;
  const int64_t result = mpInner->GetRemaining();
  TakeInnerError();
  return result;
}

int32_t cStreamProxy::Close() {
  int32_t result = mpInner != nullptr ? mpInner->Close() : kFileErrorNone;
  // Cleared before the possible delete below, or the destructor would close the inner stream a
  // second time.
  mpInner = nullptr;
  mMode = kOpenClosed;
  // An error taken over earlier is not lost by closing.
  const int32_t recorded = ResetError();
  // The earlier error wins: after a failed Write, a clean inner Close still returns the write's
  // error.
  if (recorded != kFileErrorNone) result = recorded;
  // No member may be touched after this; result is a local, so it can still be returned.
  if (mbOwnsItself) delete this;
  return result;
}

bool cStreamProxy::StartRead(void* buffer, int32_t count) {
  if (!IsUsable() || mpInner == nullptr) return false;
  const bool result = mpInner->StartRead(buffer, count);
  TakeInnerError();
  return result;
}

bool cStreamProxy::FinishRead(int32_t* count, bool wait) {
  // IsUsable is not tested, so a started request can be collected after an error was recorded.
  // Without an inner stream the request counts as finished, which ends a loop that polls for true.
  if (mpInner == nullptr) {
    if (count != nullptr) *count = -1;
    return true;
  }
  const bool result = mpInner->FinishRead(count, wait);
  TakeInnerError();
  return result;
}

bool cStreamProxy::StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!IsUsable() || mpInner == nullptr) return false;
  const bool result = mpInner->StartReadWhole(size, persistent, alignment, terminator);
  TakeInnerError();
  return result;
}

bool cStreamProxy::FinishReadWhole(cMemoryBlock** block, bool wait) {
  if (mpInner == nullptr) {
    // Set to null so that the caller is not left with an unset pointer.
    if (block != nullptr) *block = nullptr;
    return true;
  }
  const bool result = mpInner->FinishReadWhole(block, wait);
  TakeInnerError();
  return result;
}

bool cStreamProxy::StartWrite(const void* buffer, int32_t count) {
  if (!IsUsable() || mpInner == nullptr) return false;
  const bool result = mpInner->StartWrite(buffer, count);
  TakeInnerError();
  return result;
}

bool cStreamProxy::FinishWrite(int32_t* count, bool wait) {
  if (mpInner == nullptr) {
    if (count != nullptr) *count = -1;
    return true;
  }
  const bool result = mpInner->FinishWrite(count, wait);
  TakeInnerError();
  return result;
}
