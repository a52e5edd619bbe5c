// The archive packer (see ArchivePacker.h).
#include "tools/pack/ArchivePacker.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Kiln/KeyValueTable.h"
#include "Kiln/LzssCodec.h"
#include "Kiln/Utf8.h"
#include "Platform/Files.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace fs = std::filesystem;

namespace {

// Packs a folder tree into an archive of two files: a data file with the files' bytes one after
// another, and a header that lists directories, names, offsets, sizes and compression kinds.
// PackFolder checks the names and then drives one cPacker through Scan, WriteData, WriteHeader and
// Commit. The order matters: Scan builds the tree, WriteData fills in each file's offset, size and
// kind, and WriteHeader reads them back from the same tree. A step that fails leaves its reason in
// the shared error string and returns false, which stops the chain and leads to Discard.
struct PackedFile {
  std::string mName;
  fs::path mSource;
  int64_t mOffset = 0;
  int64_t mSize = 0;
  int32_t mKind = kArchiveKindNone;
};

struct PackedDirectory {
  std::string mPath;  // from the archive root, "/" first and last
  std::vector<PackedFile> mFiles;
  std::vector<PackedDirectory> mDirectories;
};

constexpr size_t kMaxNameBytes = kMaxPathBytes;
// 268,435,455 bytes, one short of 256 MiB. WriteFile takes the codec's block header off this
// before it compares a source file's size.
constexpr int64_t kMaxRecordBytes = 0x0FFFFFFF;
// Bounds the end of the last file in the data file, not its start: an end offset of 4,294,967,294
// passes and one more byte is refused.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFE;

// Good for one archive only, since the running offset and the two open handles belong to a single
// pack. The options, summary and error are held by reference and must outlive it.
class cPacker {
 public:
  // Dereferences both pointers, so neither may be null; PackFolder puts its own locals in place of
  // null arguments first.
  cPacker(const PackOptions& options, PackSummary* summary, std::string* error)
      : mOptions(options), mSummary(*summary), mError(*error) {}

  bool Scan(const fs::path& folder, const std::string& path, PackedDirectory* directory, int depth);
  bool WriteData(const fs::path& dataPath, PackedDirectory* root);
  bool WriteHeader(const fs::path& headerPath, const std::string& dataName, const PackedDirectory& root);
  // Makes both new files durable and puts them in place, the data file
  // first: until then the old archive is whole.
  bool Commit(const fs::path& dataPath, const fs::path& headerPath);
  // Throws away a new file not yet committed.
  void Discard();

  // Both skip paths must be set before Scan, which leaves these two files out of the archive.
  // WriteFile also names mSkipData in its write errors.
  fs::path mSkipHeader;
  fs::path mSkipData;
  // The new data file and header: replacements that take the old files'
  // places only when committed, so a failed pack (a full disk) leaves the
  // old archive whole.
  Platform::FileHandle mData;
  Platform::FileHandle mHeader;

 private:
  // Returns false so that a caller can record the reason and leave in one statement.
  bool Fail(const std::string& message) {
    mError = message;
    return false;
  }
  bool WriteDirectory(PackedDirectory* directory);
  bool WriteFile(PackedFile* file);
  // Writes bytes into a new file; false with the reason on a short or
  // failed write (a full disk).
  bool Put(Platform::FileHandle out, const void* bytes, size_t size, const fs::path& path);
  void SerialiseDirectory(cSerialiser* serialiser, const PackedDirectory& directory);

  const PackOptions& mOptions;
  PackSummary& mSummary;
  std::string& mError;
  std::unique_ptr<LzssCodec> mpCodec = std::make_unique<LzssCodec>();
  // Where the next file's bytes go. It is counted and not asked from the file, so it must start at
  // the number of bytes that WriteData puts before the first file.
  int64_t mOffset = kArchiveDataStart;
};

// The length test has to come first, or a short text would give a pointer before its start. For
// "LEVEL.XML" and ".xml" the comparison starts at 9 - 4 = 5.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  return text.size() >= length && strcomparei(text.c_str() + text.size() - length, suffix) == 0;
}

// The forms the game reads a header in: a name containing ".bin" is binary.
bool IsBinaryHeaderName(const std::string& name) { return strfindi(name.c_str(), ".bin") != nullptr; }

int SwallowOutput(const char*, const char*) { return 0; }

// The data file that the archive header at path names (its plain name), or
// "" when the file is no archive header.
std::string DataFileNamedBy(const fs::path& path) {
  // 64 MiB. The whole file is read into memory below, so a larger one is taken for no header
  // without being opened.
  constexpr uintmax_t kMaxHeaderBytes = 64u << 20;
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error || size == 0 || size > kMaxHeaderBytes) return "";
  std::vector<char> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return "";
  // The stream works on the vector's memory, so bytes must stay alive and unresized until the
  // header has been read.
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  Store store(0);
  // Any file of the folder may be looked at: what the serialisers say about
  // one that is no header is of no interest.
  const DebugOutputHook previous = SetDebugOutputHook(&SwallowOutput);
  // The result is kept in a variable so that the previous hook is put back before either return;
  // the hook is shared state beyond this function.
  const bool header = store.ReadHeader(&stream, IsBinaryHeaderName(path.filename().string()));
  SetDebugOutputHook(previous);
  if (!header) return "";
  const std::string named = store.GetDataFileName();
  // Only the plain name can be compared with a file beside the header: "data/level.dat" has its
  // last slash at 4 and gives "level.dat".
  const size_t slash = named.find_last_of("/\\");
  return slash == std::string::npos ? named : named.substr(slash + 1);
}

// Refuses a data file name that would break another header of the folder.
bool CheckDataFileIsFree(const fs::path& header, const std::string& dataName, const PackOptions& options,
                         std::string* error) {
  // Tested before the overwrite option, which therefore cannot lift this refusal. Case is ignored
  // because some file systems treat names that differ only in case as one file.
  const std::string headerName = header.filename().string();
  if (strcomparei(headerName.c_str(), dataName.c_str()) == 0) {
    *error = "the data file cannot be the header " + headerName + " itself";
    return false;
  }
  if (options.mbOverwrite) return true;
  // A bare "level.xml" has an empty parent path, which cannot be listed, so the current folder
  // stands in for it.
  const fs::path folder = header.has_parent_path() ? header.parent_path() : fs::path(".");
  std::error_code ignored;
  for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
    const std::string name = it->path().filename().string();
    // The header about to be replaced is passed over, so packing the same archive again may reuse
    // its own data file.
    if (!it->is_regular_file(ignored) || strcomparei(name.c_str(), headerName.c_str()) == 0) continue;
    // Sorts out by name first, so that only possible headers are read and parsed.
    if (!EndsWithNoCase(name, ".xml") && !IsBinaryHeaderName(name)) continue;
    const std::string named = DataFileNamedBy(it->path());
    if (!named.empty() && strcomparei(named.c_str(), dataName.c_str()) == 0) {
      *error = "the data file " + dataName + " belongs to the archive header " + name +
               " beside it, which would then read other bytes; name another data file with --data NAME, or "
               "pass --overwrite to replace it anyway";
      return false;
    }
  }
  return true;
}

// Compares the files themselves and not their spelling, so a relative and an absolute path to one
// file match. An empty path or a file that does not exist yet, as on a first pack, matches
// nothing.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return !b.empty() && fs::exists(b, ignored) && fs::equivalent(a, b, ignored);
}

// Fills directory from one folder and calls itself for each subfolder, extending the archive path:
// "maps" below "/" becomes "/maps/". The final slash is part of the path and counts towards its
// length limit.
bool cPacker::Scan(const fs::path& folder, const std::string& path, PackedDirectory* directory, int depth) {
  // The root has depth 0, so folders down to depth 60 are accepted and one at 61 fails the whole
  // pack.
  if (depth > 60) return Fail("folders nest too deep below " + folder.string());
  if (path.size() > kMaxNameBytes) return Fail("the path " + path + " is longer than 255 bytes");
  directory->mPath = path;
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  // An error while listing also ends the loop above, just as the end of the folder does, so it has
  // to be checked here or a partial list would be packed.
  if (error) return Fail("cannot list " + folder.string() + ": " + error.message());
  // The file system lists entries in no fixed order; sorting by name gives the same layout on
  // every run. The comparison is by bytes, so "Z" comes before "a".
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.size() > kMaxNameBytes) return Fail("the name " + name + " is longer than 255 bytes");
    if (entry.is_directory(error)) {
      directory->mDirectories.emplace_back();
      // The pointer into mDirectories stays valid during the call, because the recursion adds only
      // to the child's own vectors.
      if (!Scan(entry.path(), path + name + "/", &directory->mDirectories.back(), depth + 1)) return false;
    } else if (entry.is_regular_file(error)) {
      // The archive may be written into the folder being packed; without this, a second run would
      // pack the first run's output.
      if (SameFile(entry.path(), mSkipHeader) || SameFile(entry.path(), mSkipData)) continue;
      for (const PackedFile& other : directory->mFiles) {
        // Names are compared by hash even when the header will store them in full, so two
        // different names with equal hashes are refused too. Only files of the same directory are
        // compared.
        if (cArchiveFileInfo::HashName(other.mName.c_str()) == cArchiveFileInfo::HashName(name.c_str())) {
          return Fail("the names " + other.mName + " and " + name + " in " + path + " cannot be told apart");
        }
      }
      // Offset, size and kind keep their defaults until WriteFile sets them.
      directory->mFiles.push_back({name, entry.path()});
    }
  }
  return true;
}

// The size is narrowed to 32 bits for the platform call, so callers must stay below 4 GiB. File
// records and the header buffer, at most 1 GiB, do.
bool cPacker::Put(Platform::FileHandle out, const void* bytes, size_t size, const fs::path& path) {
  uint32_t written = 0;
  if (!Platform::WriteFile(out, bytes, static_cast<uint32_t>(size), &written) || written != size) {
    const uint32_t error = Platform::LastFileError();
    return Fail("cannot write " + path.string() +
                (error == Platform::kErrorDiskFull ? ": the disk is full" : ": error " + std::to_string(error)));
  }
  return true;
}

// Reads one source file whole, picks its stored form, appends that to the data file and records
// where it went. The header depends on these fields, so this must run for each file before
// WriteHeader.
bool cPacker::WriteFile(PackedFile* file) {
  std::ifstream in(file->mSource, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the buffer directly and leave the stream's state alone, so this catches a
  // file that could not be opened. An empty file passes with no bytes.
  if (!in.good() && !in.eof()) return Fail("cannot read " + file->mSource.string());
  if (static_cast<int64_t>(bytes.size()) > kMaxRecordBytes - static_cast<int64_t>(LzssCodec::kHeaderBytes)) {
    return Fail(file->mSource.string() + " is larger than an archive record holds");
  }
  mSummary.mSourceBytes += bytes.size();

  // An empty block means that the source bytes are written as they are; the code below tests for
  // this instead of keeping a separate flag.
  std::vector<uint8_t> block;
  if (mOptions.mCompression != PackOptions::Compression::kStored) {
    block.resize(LzssCodec::CompressedBound(bytes.size()));
    const bool force = mOptions.mCompression == PackOptions::Compression::kLzss;
    const int64_t written = mpCodec->Compress(bytes.data(), bytes.size(), block.data(), block.size(), false, force);
    if (written < 0) return Fail("cannot compress " + file->mSource.string());
    block.resize(static_cast<size_t>(written));
    uint32_t method = 0;
    // The method word sits 4 bytes into the block. It is copied out because the byte buffer should
    // not be read through a uint32_t pointer.
    std::memcpy(&method, block.data() + 4, 4);
    // Chosen per file: the block only when it saves bytes.
    if (!force && (method == LzssCodec::kMethodStored || block.size() >= bytes.size())) block.clear();
  }
  // For a 1000-byte file, a block of 999 bytes is written and one of 1000 has been dropped. With
  // forced compression the block stays even if it is larger.
  const std::vector<uint8_t>& data = block.empty() ? bytes : block;
  file->mKind = block.empty() ? kArchiveKindNone : kArchiveKindLzss;
  file->mOffset = mOffset;
  file->mSize = static_cast<int64_t>(data.size());
  if (mOffset + file->mSize > kMaxDataBytes) return Fail("the data file would pass 4 GiB");
  if (!Put(mData, data.data(), data.size(), mSkipData)) return false;
  // Moves on by the size written, not the source size, and only after the write succeeded.
  mOffset += file->mSize;
  ++mSummary.mFiles;
  ++(block.empty() ? mSummary.mStored : mSummary.mCompressed);
  return true;
}

// Writes a directory's own files before those of its subfolders, all through the one running
// offset, so the data lies in the order in which the header lists it.
bool cPacker::WriteDirectory(PackedDirectory* directory) {
  ++mSummary.mDirectories;
  for (PackedFile& file : directory->mFiles) {
    if (!WriteFile(&file)) return false;
  }
  for (PackedDirectory& child : directory->mDirectories) {
    if (!WriteDirectory(&child)) return false;
  }
  return true;
}

// Starts with the magic and a zero word, appends all files, then goes back to replace the zero. A
// data file cut off midway thus keeps the zero word.
bool cPacker::WriteData(const fs::path& dataPath, PackedDirectory* root) {
  mData = Platform::OpenHostReplacement(dataPath.c_str());
  if (!mData)
    return Fail("cannot create " + dataPath.string() + ": error " + std::to_string(Platform::LastFileError()));
  const uint32_t incomplete = 0;
  if (!Put(mData, Store::kMagic, 4, dataPath) || !Put(mData, &incomplete, 4, dataPath)) return false;
  if (!WriteDirectory(root)) return false;
  // Complete only once everything is in.
  const uint32_t complete = Store::kCompleteWord;
  // Offset 4 skips the magic. This leaves the write position at byte 8, inside the data, so
  // nothing may be appended afterwards.
  if (!Platform::SeekFile(mData, 4, Platform::kSeekBegin, nullptr) || !Put(mData, &complete, 4, dataPath)) return false;
  mSummary.mDataBytes = static_cast<uint64_t>(mOffset);
  return true;
}

bool cPacker::Commit(const fs::path& dataPath, const fs::path& headerPath) {
  // The header's bytes are made durable before the data file takes its
  // place, so that the one step left between the two is a rename.
  if (!Platform::FlushFile(mHeader)) return Fail("cannot write " + headerPath.string());
  const bool dataPlaced = Platform::CommitFile(mData);
  // Cleared whether or not the commit worked, so that Discard does not close a handle already
  // handed to CommitFile. If the data file fails, the header is still open and Discard drops it.
  mData = {};
  if (!dataPlaced) return Fail("cannot write " + dataPath.string());
  const bool headerPlaced = Platform::CommitFile(mHeader);
  mHeader = {};
  return headerPlaced || Fail("cannot write " + headerPath.string());
}

// Can be called after a failure at any step, since handles that were not opened or were already
// committed are empty and skipped.
void cPacker::Discard() {
  if (mData) Platform::CloseFile(mData);
  if (mHeader) Platform::CloseFile(mHeader);
  mData = {};
  mHeader = {};
}

// Writes the path, the files and then the subfolders, each nested in its own "Directory" object.
// The serialiser takes pointers to values it may change, so the const tree's fields are copied
// into locals first.
void cPacker::SerialiseDirectory(cSerialiser* serialiser, const PackedDirectory& directory) {
  cGenString256 path(directory.mPath.c_str());
  serialiser->Serialise("Path", &path);
  for (const PackedFile& file : directory.mFiles) {
    serialiser->BeginObject("File", cSerialiser::kObjectPlain);
    if (mOptions.mbHashedNames) {
      // The hash is stored as a signed number, so 0x80000000 becomes INT32_MIN; hence the full
      // range. The "HashedNames" flag in "Meta" records which form the names have.
      int32_t hash = static_cast<int32_t>(cArchiveFileInfo::HashName(file.mName.c_str()));
      serialiser->Serialise("Name", &hash, INT32_MIN, INT32_MAX);
    } else {
      cGenString256 name(file.mName.c_str());
      serialiser->Serialise("Name", &name);
    }
    int64_t offset = file.mOffset;
    int64_t size = file.mSize;
    int32_t kind = file.mKind;
    cArchiveFileInfo::SerialiseWide(serialiser, "Offset", &offset);
    cArchiveFileInfo::SerialiseWide(serialiser, "CompressedSize", &size);
    serialiser->Serialise("Compression", &kind, &cArchiveFileInfo::CompressionTable());
    serialiser->EndObject("File");
  }
  for (const PackedDirectory& child : directory.mDirectories) {
    serialiser->BeginObject("Directory", cSerialiser::kObjectPlain);
    SerialiseDirectory(serialiser, child);
    serialiser->EndObject("Directory");
  }
}

bool cPacker::WriteHeader(const fs::path& headerPath, const std::string& dataName, const PackedDirectory& root) {
  // Must follow the same rule as IsBinaryHeaderName, by which DataFileNamedBy later chooses how to
  // read the header.
  const bool binary = strfindi(headerPath.filename().string().c_str(), ".bin") != nullptr;
  // Written into memory first; the room doubles until the header fits.
  for (size_t room = 1u << 16; room <= (1u << 30); room *= 2) {
    std::vector<char> memory(room);
    cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(room), 0, kOpenWrite);
    bool fitted;
    {
      // Lives in an inner scope so that it is destroyed before the stream's bytes are used.
      std::unique_ptr<cSerialiser> serialiser;
      if (binary) {
        serialiser = std::make_unique<cBinSerialiser>(&stream, 0, 1.0f);
      } else {
        serialiser = std::make_unique<cXMLSerialiser>(&stream, 0, 1.0f);
      }
      serialiser->Open();
      serialiser->BeginObject("Meta", cSerialiser::kObjectPlain);
      cGenString256 fileName(dataName.c_str());
      serialiser->Serialise("Filename", &fileName);
      bool hashed = mOptions.mbHashedNames;
      serialiser->Serialise("HashedNames", &hashed);
      serialiser->EndObject("Meta");
      serialiser->BeginObject("Directory", cSerialiser::kObjectPlain);
      SerialiseDirectory(serialiser.get(), root);
      serialiser->EndObject("Directory");
      serialiser->Close();
      // Read after Close, so that whatever closing writes is counted too. A serialiser error ends
      // the pack, while an unusable stream without one leads to another round with twice the room.
      fitted = stream.IsUsable() && serialiser->GetErrorCount() == 0;
      if (serialiser->GetErrorCount() > 0) return Fail("the header could not be written");
    }
    if (!fitted) continue;
    // Opened only once the header is complete in memory, so rounds that did not fit leave nothing
    // on disk.
    mHeader = Platform::OpenHostReplacement(headerPath.c_str());
    if (!mHeader) {
      return Fail("cannot create " + headerPath.string() + ": error " + std::to_string(Platform::LastFileError()));
    }
    return Put(mHeader, memory.data(), static_cast<size_t>(stream.GetLength()), headerPath);
  }
  return Fail("the header is too large");
}

}  // namespace

// "level.XML" gives "level.dat", but "level.bin" keeps its ending and gives "level.bin.dat".
std::string DefaultDataFileName(const std::string& headerFileName) {
  if (EndsWithNoCase(headerFileName, ".xml")) return headerFileName.substr(0, headerFileName.size() - 4) + ".dat";
  return headerFileName + ".dat";
}

bool PackFolder(const std::string& folder, const std::string& headerPath, const PackOptions& options,
                PackSummary* summary, std::string* error) {
  PackSummary ignoredSummary;
  std::string ignoredError;
  if (summary == nullptr) summary = &ignoredSummary;
  if (error == nullptr) error = &ignoredError;
  *summary = PackSummary();
  error->clear();

  const fs::path header(headerPath);
  std::string dataName = options.mDataFileName;
  if (dataName.empty()) dataName = DefaultDataFileName(header.filename().string());
  // A slash is refused because the data file is placed beside the header, and the header stores
  // this name alone.
  if (dataName.size() > kMaxNameBytes || dataName.find_first_of("/\\") != std::string::npos) {
    *error = "the data file's name must be a plain name of at most 255 bytes";
    return false;
  }
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    *error = folder + " is not a folder";
    return false;
  }
  if (!CheckDataFileIsFree(header, dataName, options, error)) return false;
  const fs::path dataPath = header.parent_path() / dataName;

  cPacker packer(options, summary, error);
  packer.mSkipHeader = header;
  packer.mSkipData = dataPath;
  PackedDirectory root;
  // The chain stops at the first step that fails, so Commit is reached only when both new files
  // are completely written.
  const bool packed = packer.Scan(folder, "/", &root, 0) && packer.WriteData(dataPath, &root) &&
                      packer.WriteHeader(header, dataName, root) && packer.Commit(dataPath, header);
  if (!packed) packer.Discard();
  return packed;
}
