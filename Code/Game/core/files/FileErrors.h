// Error codes of the file layer: 0 is no error, small positive numbers follow
// the POSIX meanings, and the system's own codes count up from -1000000.
// Every file system and every stream records the code of its last operation.
//
// Rules:
// - FileErrorCodeText never fails: an unlisted code is formatted as
//   "Unknown error %d" into a buffer of the calling thread, which that
//   thread's next such call overwrites.
#pragma once

#include <cstdint>

constexpr int32_t kFileErrorNone = 0;
constexpr int32_t kFileErrorNotPermitted = 1;
constexpr int32_t kFileErrorNoEntry = 2;
constexpr int32_t kFileErrorIO = 5;
constexpr int32_t kFileErrorNoDeviceOrAddress = 6;
constexpr int32_t kFileErrorExecFormat = 8;
constexpr int32_t kFileErrorBadFileNumber = 9;
constexpr int32_t kFileErrorOutOfMemory = 12;
constexpr int32_t kFileErrorPermissionDenied = 13;
constexpr int32_t kFileErrorBusy = 16;
constexpr int32_t kFileErrorExists = 17;
constexpr int32_t kFileErrorNoDevice = 19;
constexpr int32_t kFileErrorNotDirectory = 20;
constexpr int32_t kFileErrorIsDirectory = 21;
constexpr int32_t kFileErrorInvalidArgument = 22;
constexpr int32_t kFileErrorTooManyOpenFiles = 24;
constexpr int32_t kFileErrorNoSpace = 28;
constexpr int32_t kFileErrorReadOnly = 30;
constexpr int32_t kFileErrorBrokenPipe = 32;
constexpr int32_t kFileErrorNotEmpty = 39;

constexpr int32_t kFileErrorUnknown = -1000000;
constexpr int32_t kFileErrorIncompleteRead = -999999;
constexpr int32_t kFileErrorIncompleteWrite = -999998;
constexpr int32_t kFileErrorTooManyAsyncOps = -999997;
constexpr int32_t kFileErrorIoctlUnsupported = -999996;
// -999995 .. -999979 belong to a memory-card device that no file system here
// has; they keep their texts only.

// The longest text of an unlisted code ("Unknown error -2147483648").
constexpr int kUnknownErrorTextBytes = 26;

const char* FileErrorCodeText(int32_t code);
