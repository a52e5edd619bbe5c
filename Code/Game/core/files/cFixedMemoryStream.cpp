// cFixedMemoryStream (see cFixedMemoryStream.h).
#include "core/files/cFixedMemoryStream.h"

#include <cstring>

// Moves bytes between a caller's buffer and one fixed block of memory, with a single position that
// reads, writes and seeks share. Read, Write, Seek, Tell and GetRemaining first ask IsUsable and
// return -1 when it refuses. The position stays within 0 and the length, and the length within the
// capacity, so the differences taken from them are not negative.
cFixedMemoryStream::cFixedMemoryStream(void* data, uint32_t capacity, int32_t length, int32_t mode)
    : cSyncStream(nullptr, "Fixed Memory Buffer", mode, 0),
      mpData(static_cast<char*>(data)),
      mCapacity(data != nullptr ? capacity : 0),
      mLength(length) {
  if (mLength < 0) mLength = 0;
  if (mLength > mCapacity) mLength = mCapacity;
}

int32_t cFixedMemoryStream::Read(void* buffer, int32_t count) {
  if (!IsUsable()) return -1;
  if (count < 0 || (buffer == nullptr && count > 0)) {
    SetError(kFileErrorInvalidArgument);
    return -1;
  }
  const int64_t left = mLength - mPosition;
  // At position 90 of length 100, a count of 20 takes 10; at position 100 it takes 0, which is
  // returned without an error.
  const int32_t take = static_cast<int32_t>(left < count ? left : count);
  if (take > 0) std::memcpy(buffer, mpData + mPosition, static_cast<size_t>(take));
  mPosition += take;
  SetError(kFileErrorNone);
  return take;
}

int32_t cFixedMemoryStream::Write(const void* buffer, int32_t count) {
  if (!IsUsable()) return -1;
  if (GetMode() == kOpenRead) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  if (count < 0 || (buffer == nullptr && count > 0)) {
    SetError(kFileErrorInvalidArgument);
    return -1;
  }
  const int64_t room = static_cast<int64_t>(mCapacity) - mPosition;
  const int32_t put = static_cast<int32_t>(room < count ? room : count);
  if (put > 0) std::memcpy(mpData + mPosition, buffer, static_cast<size_t>(put));
  mPosition += put;
  // Overwriting earlier bytes leaves the length alone; only a write that ends past it makes it
  // grow.
  if (mPosition > mLength) mLength = mPosition;
  if (put < count) {
    SetError(kFileErrorIncompleteWrite);
    return -1;
  }
  SetError(kFileErrorNone);
  return count;
}

int64_t cFixedMemoryStream::Seek(int64_t offset, int32_t origin) {
  if (!IsUsable()) return -1;
  int64_t base = mPosition;
  if (origin == kSeekFromStart) base = 0;
  if (origin == kSeekFromEnd) base = mLength;
  // Clamp before adding so that no offset can overflow.
  if (offset < -mLength) offset = -mLength - 1;
  // With length 100 and position 40, an offset of 500 becomes 101, and the sum 141 is then cut to
  // 100.
  if (offset > mLength) offset = mLength + 1;
  mPosition = base + offset;
  if (mPosition < 0) mPosition = 0;
  if (mPosition > mLength) mPosition = mLength;
  SetError(kFileErrorNone);
  return mPosition;
}

int64_t cFixedMemoryStream::Tell() {
  if (!IsUsable()) return -1;
  SetError(kFileErrorNone);
  return mPosition;
}

int64_t cFixedMemoryStream::GetRemaining() {
  if (!IsUsable()) return -1;
  SetError(kFileErrorNone);
  return mLength - mPosition;
}

int32_t cFixedMemoryStream::Close() {
  mMode = kOpenClosed;
  return ResetError();
}

void cFixedMemoryStream::Reopen(int32_t mode) {
  mMode = mode;
  ResetError();
  // The length is kept, so bytes from an earlier use stay readable.
  mPosition = 0;
}
