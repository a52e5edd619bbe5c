// Device error reports, memory reports and memory status.
#include "render/device/RenderDiagnostics.h"

#include <cstdarg>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsTypes.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "render/device/DeviceAccess.h"

namespace {

// Sends device errors and memory status to the debug output, and memory reports to a log file that
// is opened and closed again for each report. An empty gLogFile switches memory reports off.
// gLogCreated outlives the name, so clearing and setting a name again does not empty the file a
// second time; ResetLogFile clears both.
ErrorDisplayHook gErrorDisplay = nullptr;
char gLogFile[kLogFileNameBytes] = {};
bool gLogCreated = false;

// The reports print with %4d, so larger values stop at the highest int instead of turning
// negative.
int32_t ToInt(uint64_t value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(value); }

}  // namespace

void SetErrorDisplayHook(ErrorDisplayHook hook) { gErrorDisplay = hook; }

void ReportDXError(int32_t code, const char* format, ...) {
  // The extra bytes keep room for the device's text when the message fills its own 512.
  char text[kReportMessageBytes + kErrorTextBytes];
  va_list args;
  va_start(args, format);
  int used = vstrnformat(text, kReportMessageBytes, format ? format : "", args);
  va_end(args);
  char errorText[kErrorTextBytes];
  strnformat(errorText, sizeof errorText, " (%s)\n", Platform::ResultText(code));
  strnformat(text + used, int(sizeof text) - used, "%s", errorText);
  DebugOutput(nullptr, text);
  if (gErrorDisplay && Renderer::GetDevice()) gErrorDisplay(text);
}

void MemoryReport(const char* format, ...) {
  if (!gLogFile[0] || !format) return;
  char text[kReportMessageBytes];
  va_list args;
  va_start(args, format);
  // One byte is held back so that a cut message still has room for the line feed added below.
  int used = vstrnformat(text, sizeof text - 1, format, args);
  va_end(args);
  // The zero test comes first, as an empty message has no last character to read.
  if (used == 0 || text[used - 1] != '\n') {
    text[used++] = '\n';
    text[used] = 0;
  }
  // Every line feed becomes CR LF.
  char crlf[2 * kReportMessageBytes];
  // Twice the size covers a text made wholly of line feeds. "a\n" becomes three bytes, and n, not
  // a terminator, tells Write the length.
  int n = 0;
  for (int i = 0; i < used; ++i) {
    if (text[i] == '\n') crlf[n++] = '\r';
    crlf[n++] = text[i];
  }
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (!files) return;
  cStream* stream = files->Open(gLogFile, kOpenReadWrite, 0);
  if (!stream) return;
  // Without the seek the write would land on earlier reports, so a failed seek drops this one.
  if (stream->Seek(0, kSeekFromEnd) >= 0) stream->Write(crlf, n);
  stream->Close();
}

void SetLogFile(const char* name) {
  if (!name) {
    gLogFile[0] = 0;
    return;
  }
  // A refused name leaves the former log file in use. 255 bytes fit with the terminator, 256 do
  // not.
  if (strbytes(name) >= int(kLogFileNameBytes)) {
    DebugPrintf("SetLogFile: name too long\n");
    return;
  }
  strcopy(gLogFile, name);
  if (gLogCreated) return;
  gLogCreated = true;
  if (cFileSystemManager* files = cFileSystemManager::Instance())
    if (cStream* stream = files->Open(gLogFile, kOpenWrite, 0)) stream->Close();
}

void ResetLogFile() {
  gLogFile[0] = 0;
  gLogCreated = false;
}

void ReportFreeMemory() {
  MemoryReport("%4d  free KB of physical memory.\n", ToInt(Platform::GetMemoryStatus().availablePhysical >> 10));
}

void ReportMemoryStatus() {
  // One snapshot serves all seven lines, so the figures belong together. The shifts by 20 round
  // down to whole MB.
  const Platform::MemoryStatus m = Platform::GetMemoryStatus();
  char text[kReportMessageBytes];
  strnformat(text, sizeof text,
             "%4d total MB of virtual memory.\n%4d  free MB of virtual memory.\n"
             "%4d total MB of physical memory.\n%4d  free MB of physical memory.\n"
             "%4d total MB of paging file.\n%4d  free MB of paging file.\n"
             "%4d  percent of memory is in use.\n",
             ToInt(m.totalVirtual >> 20), ToInt(m.availableVirtual >> 20), ToInt(m.totalPhysical >> 20),
             ToInt(m.availablePhysical >> 20), ToInt(m.totalPageFile >> 20), ToInt(m.availablePageFile >> 20),
             int32_t(m.memoryLoad));
  DebugOutput(nullptr, text);
}

void DebugOutputCallback(int32_t, int32_t, const char* text) {
  if (text) DebugOutput(nullptr, text);
}
