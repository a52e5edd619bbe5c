// The archive packer: packs a folder of the host into an archive header and
// data file, the only writer of the archive format (the game only reads it).
// Used by the zorvex-pack tool, by tests and by benchmarks.
//
// Rules:
// - The folder's files are packed in name order (bytes, case kept), each
//   directory's own files first, then its subdirectories depth first, so each
//   directory's data is one byte range and the same folder always gives the
//   same archive.
// - Each file is stored as it is or as an LZSS block: chosen per file (the
//   block only when it is smaller), or forced one way for all.
// - The header is written through the engine's serialisers: binary when its
//   name contains ".bin" (any case), else XML. The data file lies beside it.
// - The completion word is written last, so an interrupted pack leaves an
//   archive that the game refuses.
// - The old archive stays whole until the new one is: both files are
//   written as replacements (the files layer's, the game's own atomic
//   save) that take the old files' places only when every byte is written
//   and on the disk, the data file first, then the header. A failed pack (a
//   full disk, a failed write) leaves the old header and data file as they
//   were and nothing beside them. Each file's name must be a console-length
//   name (42 bytes at most).
// - Names and paths longer than 255 bytes, files that do not fit a record
//   (256 MiB) or data beyond 4 GiB, and two names of one directory that hash
//   alike (names differing only in case) are refused with a message.
// - The data file is named after the header unless a name is given: ".dat"
//   in place of ".xml" (archive.xml: archive.dat), else ".dat" added
//   (archive.bin: archive.bin.dat), so headers of one stem never share it.
// - A data file that another archive header in the header's folder names is
//   never overwritten unless asked: that header would read other bytes. The
//   data file is never the header itself.
#pragma once

#include <cstdint>
#include <string>

struct PackOptions {
  enum class Compression { kChoose, kStored, kLzss };
  Compression mCompression = Compression::kChoose;
  // Write name hashes instead of names.
  bool mbHashedNames = false;
  // The data file's name (in the header's folder); empty: named after the
  // header (DefaultDataFileName).
  std::string mDataFileName;
  // Overwrite a data file that another header in the folder names.
  bool mbOverwrite = false;
};

struct PackSummary {
  int mFiles = 0;
  int mDirectories = 0;
  int mStored = 0;
  int mCompressed = 0;
  uint64_t mSourceBytes = 0;
  uint64_t mDataBytes = 0;
};

// The data file's name for a header's file name when none is given.
std::string DefaultDataFileName(const std::string& headerFileName);

// Packs folder into the header at headerPath (host paths). False with the
// reason in *error.
bool PackFolder(const std::string& folder, const std::string& headerPath, const PackOptions& options,
                PackSummary* summary, std::string* error);
