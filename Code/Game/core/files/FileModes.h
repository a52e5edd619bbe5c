// The arguments shared by every file system and stream: open modes, seek
// origins, the terminator and alignment arguments of whole reads, and the
// limits on names.
#pragma once

#include <cstdint>

// Open modes. A closed stream has mode 0.
constexpr int32_t kOpenClosed = 0;
constexpr int32_t kOpenRead = 1;       // an existing file
constexpr int32_t kOpenWrite = 2;      // create or truncate
constexpr int32_t kOpenReadWrite = 3;  // open or create

// Seek origins.
constexpr int32_t kSeekFromStart = 0;
constexpr int32_t kSeekFromCurrent = 1;
constexpr int32_t kSeekFromEnd = 2;

// Terminator argument of the whole reads.
constexpr int32_t kAddTerminator = -3;  // one zero byte after the data (text)
constexpr int32_t kNoTerminator = -2;
// Alignment argument of the whole reads: the file system's read alignment.
constexpr int32_t kFileSystemAlignment = -1;
// Size argument of the whole reads: everything left.
constexpr int64_t kReadToEnd = -1;

// File-system names and paths hold at most this many bytes of text.
constexpr int kMaxPathBytes = 255;
// The fixed strings that hold them.
constexpr uint32_t kPathStringBytes = kMaxPathBytes + 1;
