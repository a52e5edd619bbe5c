// The renderer's diagnostics: device failures reported with the device's text
// for the code (and shown on screen once a device exists), memory reports to
// an optional log file, and the memory status lines.
//
// Rules:
// - Messages are formatted into fixed buffers on the stack (longer ones are
//   cut); nothing here allocates, so a report may follow a failed allocation.
// - Memory reports go nowhere until SetLogFile names a file; the file is
//   emptied the first time a name is set and appended to afterwards, through
//   the file-system manager, with CR LF line ends.
// - One thread at a time (the renderer's own rule).
#pragma once

#include <cstdint>

constexpr uint32_t kReportMessageBytes = 512;
constexpr uint32_t kErrorTextBytes = 260;
constexpr uint32_t kLogFileNameBytes = 256;

// Shows a report on screen; the text renderer installs it. Called only once a
// device exists.
using ErrorDisplayHook = void (*)(const char* text);
void SetErrorDisplayHook(ErrorDisplayHook hook);

// The message, then the device's text for the code, to the debug output (and
// the screen).
void ReportDXError(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

void MemoryReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A name (at most kLogFileNameBytes - 1 bytes, else refused) becomes the log
// file; null clears it.
void SetLogFile(const char* name);
// Forgets the log file's name and that it was emptied, as at start-up. The
// game never calls it (it names its log once); a test that names a log
// calls it first, so that it runs the same every time in one process.
void ResetLogFile();
// "%4d  free KB of physical memory.\n" through MemoryReport.
void ReportFreeMemory();
// The seven memory-status lines, as one text to the debug output.
void ReportMemoryStatus();
// Passes the text to the debug output; the two values are ignored.
void DebugOutputCallback(int32_t, int32_t, const char* text);
