// Mounts an archive held in memory and reads it the way the game does:
// stored and compressed entries read in pieces, seeks from every origin and
// past either end, whole reads, the asynchronous calls and a prefetched
// directory served from memory. The input is a flags byte (bit 0: the header
// in its binary form), the header's length (16 bits, little-endian), the
// header and then the data file. Nothing may crash, read outside a buffer,
// hand out bytes from outside an entry or keep memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "fuzz/support/MemoryFiles.h"

namespace {

// The names the seed archives hold (see the corpus), and some they do not.
const char* const kPaths[] = {"/readme.txt",         "/big.txt",     "/levels/rio/map.ent", "/Levels\\Rio\\world.row",
                              "/levels/tokyo/a.bin", "/empty.dat",   "/missing.txt",        "/levels/rio",
                              "/LEVELS/RIO/MAP.ENT", "/levels/x.row"};
const char* const kDirectories[] = {"/levels/rio/", "/levels/", "/nowhere/"};

void StopHere(const char*) {}  // the archive's fatal reports return to it

// Reads a stream every way a loader might; offsets come from the input.
void Exercise(cStream* stream, const uint8_t* data, size_t size) {
  char buffer[300];
  const int64_t wild =
      size >= 4 ? static_cast<int64_t>(static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24))
                : 5;
  stream->Read(buffer, 7);
  stream->Tell();
  stream->GetRemaining();
  stream->Seek(wild, kSeekFromStart);
  stream->Read(buffer, sizeof buffer);
  stream->Seek(-3, kSeekFromEnd);
  stream->Read(buffer, sizeof buffer);
  stream->Seek(wild, kSeekFromCurrent);
  stream->Seek(-wild, kSeekFromEnd);
  stream->Read(buffer, 1);
  stream->ResetError();
  stream->Seek(0, kSeekFromStart);
  if (cMemoryBlock* block = stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kAddTerminator)) delete block;
  stream->ResetError();
  stream->Seek(1, kSeekFromStart);
  if (stream->StartRead(buffer, 64)) {
    int32_t count = 0;
    stream->FinishRead(&count, true);
    if (count > 64) std::abort();
  }
  stream->ResetError();
  stream->Seek(0, kSeekFromStart);
  if (stream->StartReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator)) {
    cMemoryBlock* block = nullptr;
    stream->FinishReadWhole(&block, true);
    delete block;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  SetFatalStopHook(&StopHere);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 18)) return 0;
  const bool binary = (data[0] & 1) != 0;
  const size_t headerBytes = data[1] | size_t(data[2]) << 8;
  if (headerBytes > size - 3) return 0;
  const uint8_t* header = data + 3;
  const uint8_t* dataFile = header + headerBytes;
  const size_t dataBytes = size - 3 - headerBytes;

  fuzzfiles::cMemoryFiles files;
  const char* headerName = binary ? "archive.bin" : "archive.xml";
  files.Put(headerName, header, headerBytes);
  files.Put(binary ? "archive.bin.dat" : "archive.dat", dataFile, dataBytes);
  cStream* headerStream = files.Open(headerName, kOpenRead, 0);
  cArchiveFileSystem archive(headerStream, nullptr, 4, 2);
  if (!archive.IsLoaded()) return 0;

  for (const char* path : kPaths) {
    archive.Exists(path);
    cStream* stream = archive.Open(path, kOpenRead, 0);
    if (stream == nullptr) continue;
    Exercise(stream, dataFile, dataBytes);
    stream->Close();
  }
  // A whole file through the manager's helper, and a write the archive refuses.
  delete[] LoadWholeFile(archive.Open("/big.txt", kOpenRead, 0), nullptr, true, 0, 16);
  if (cStream* refused = archive.Open("/readme.txt", kOpenWrite, 0)) refused->Close();

  for (const char* directory : kDirectories) {
    if (archive.PrefetchDirectory(directory, 0) == nullptr) continue;
    for (const char* path : kPaths) {
      cStream* stream = archive.Open(path, kOpenRead, 0);
      if (stream == nullptr) continue;
      Exercise(stream, header, headerBytes);
      stream->Close();
    }
    archive.ReleaseDirectory(directory);
  }
  return 0;
}
