// Lua's allocator on the program heap and the chunk loader over the file
// systems.
#include "core/lua/LuaLoader.h"

#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "Kiln/HeapInterface.h"
#include "core/files/Files.h"

namespace {

struct ChunkSource {
  const char* mpData;
  size_t mLeft;
  char mPiece[kChunkPieceBytes];
};

// Hands the chunk over in pieces copied into the source's own block; a piece
// of size 0 ends it.
const char* LuaChunkReader(lua_State*, void* user, size_t* size) {
  auto* source = static_cast<ChunkSource*>(user);
  const size_t bytes = source->mLeft < static_cast<size_t>(kChunkPieceBytes) ? source->mLeft : kChunkPieceBytes;
  *size = bytes;
  if (bytes == 0) return nullptr;
  std::memcpy(source->mPiece, source->mpData, bytes);
  source->mpData += bytes;
  source->mLeft -= bytes;
  return source->mPiece;
}

bool IsPrecompiledName(const char* name) {
  const size_t length = std::strlen(name);
  return length > 0 && (name[length - 1] == 'c' || name[length - 1] == 'C');
}

// The drive letter of the platform path a file system gives name, upper
// case, or 0 when it gives none (a memory file, a refused path).
char DriveOfName(const char* name, bool writing) {
  cFileSystemManager* manager = cFileSystemManager::Instance();
  if (manager == nullptr || name == nullptr) return 0;
  cGenString256 fileSystemName;
  cGenString256 path;
  cFileSystemManager::SplitName(name, fileSystemName, path);
  cFileSystem* fileSystem =
      writing ? manager->FindWriteFileSystem(fileSystemName.Text()) : manager->FindFileSystem(fileSystemName.Text());
  if (fileSystem == nullptr || path.Text()[0] == '\0') return 0;
  const int32_t keptError = fileSystem->GetErrorCode();
  const char* platformPath = fileSystem->GetPlatformPath(path.Text());
  fileSystem->SetErrorCode(keptError);  // asking is no operation of the script's
  if (platformPath == nullptr || platformPath[0] == '\0' || platformPath[1] != ':') return 0;
  const char drive = platformPath[0];
  if (drive >= 'a' && drive <= 'z') return static_cast<char>(drive - 'a' + 'A');
  return drive >= 'A' && drive <= 'Z' ? drive : 0;
}

constexpr char kContentDrive = 'D';

int LoadRefusingBytecode(lua_State* state, const char* text, size_t size, const char* chunkName, const char* where,
                         const char* refusal) {
  if (IsPrecompiledChunk(text, size)) {
    lua_pushfstring(state, refusal, where != nullptr ? where : "?");
    return LUA_ERRSYNTAX;
  }
  ChunkSource source{text, size, {}};
  return lua_load(state, &LuaChunkReader, &source, chunkName);
}

}  // namespace

bool IsContentName(const char* name) { return DriveOfName(name, false) == kContentDrive; }

bool IsScriptWritableName(const char* name) {
  const char drive = DriveOfName(name, true);
  return drive != 0 && drive != kContentDrive;
}

void* LuaRealloc(HeapInterface* heap, void* block, size_t oldSize, size_t newSize) {
  void* fresh = heap != nullptr ? heap->Allocate(newSize) : std::malloc(newSize);
  if (fresh == nullptr) {
    // Lua 5.1 takes a failed shrink for a broken allocator; the old block is
    // large enough.
    return block != nullptr && newSize <= oldSize ? block : nullptr;
  }
  if (block != nullptr) {
    std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
    LuaFree(heap, block);
  }
  return fresh;
}

void LuaFree(HeapInterface* heap, void* block) {
  if (block == nullptr) return;
  if (heap != nullptr) {
    heap->Free(block);
  } else {
    std::free(block);
  }
}

void* LuaAllocate(void* heap, void* block, size_t oldSize, size_t newSize) {
  auto* programHeap = static_cast<HeapInterface*>(heap);
  if (newSize == 0) {
    LuaFree(programHeap, block);
    return nullptr;
  }
  return LuaRealloc(programHeap, block, oldSize, newSize);
}

lua_State* LuaNewState(HeapInterface* heap) { return lua_newstate(&LuaAllocate, heap); }

int LuaLoadFile(lua_State* state, const char* fileName) {
  if (fileName == nullptr) fileName = "";
  const int nameIndex = lua_gettop(state) + 1;
  lua_pushfstring(state, "@%s", fileName);

  const bool precompiled = IsPrecompiledName(fileName);
  // Bytecode from anywhere a script or the player can write is refused; a
  // source text under such a name still loads.
  const bool bytecodeAllowed = precompiled && IsContentName(fileName);
  cFileSystemManager* manager = cFileSystemManager::Instance();
  cStream* stream = manager != nullptr ? manager->Open(fileName, kOpenRead, 0) : nullptr;
  int32_t error = stream == nullptr ? (manager != nullptr ? manager->GetErrorCode() : kFileErrorNoDevice) : 0;
  uint32_t size = 0;
  char* buffer = nullptr;
  if (stream != nullptr) {
    buffer = LoadWholeFile(stream, &size, !precompiled, 0, 16);
    if (buffer == nullptr) error = kFileErrorIO;
  }
  if (buffer == nullptr) {
    lua_pushfstring(state, "cannot read %s: %s", fileName, FileErrorCodeText(error));
    lua_remove(state, nameIndex);
    return LUA_ERRFILE;
  }

  // A source text's terminator is not part of the chunk.
  const size_t chunkBytes = precompiled || size == 0 ? size : size - 1;
  int status;
  if (bytecodeAllowed) {
    ChunkSource source{buffer, chunkBytes, {}};
    status = lua_load(state, &LuaChunkReader, &source, lua_tostring(state, nameIndex));
  } else if (precompiled) {
    status = LoadRefusingBytecode(state, buffer, chunkBytes, lua_tostring(state, nameIndex), fileName,
                                  kPrecompiledOutsideContentText);
  } else {
    status = LuaLoadSource(state, buffer, chunkBytes, lua_tostring(state, nameIndex), fileName);
  }
  delete[] buffer;
  lua_remove(state, nameIndex);
  return status;
}

bool IsPrecompiledChunk(const char* bytes, size_t size) {
  return bytes != nullptr && size > 0 && bytes[0] == LUA_SIGNATURE[0];
}

int LuaLoadSource(lua_State* state, const char* text, size_t size, const char* chunkName, const char* where) {
  return LoadRefusingBytecode(state, text, size, chunkName, where, kPrecompiledRefusedText);
}
