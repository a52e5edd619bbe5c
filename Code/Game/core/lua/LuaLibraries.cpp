// The script libraries: Lua's own, with print, loadfile, dofile, loadstring
// and load replaced and require added, and the program's io and os tables.
#include "core/lua/LuaLibraries.h"

#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "core/lua/LuaHost.h"
#include "core/lua/LuaLoader.h"
#include "core/lua/LuaPatterns.h"

namespace {

constexpr int32_t kPrintLineBytes = 1024;
constexpr const char* kFileMetatable = "zorvex.file";
constexpr int32_t kFileBufferBytes = 512;
constexpr int32_t kNumberTextBytes = 64;

// ---- Base replacements -------------------------------------------------------------

// Appends text to a bounded line; the line is cut, never overrun.
void AppendBounded(char* line, int32_t& used, const char* text, size_t bytes) {
  const size_t room = static_cast<size_t>(kPrintLineBytes - 1 - used);
  const size_t take = bytes < room ? bytes : room;
  std::memcpy(line + used, text, take);
  used += static_cast<int32_t>(take);
  line[used] = '\0';
}

int ScriptPrint(lua_State* L) {
  char line[kPrintLineBytes] = {};
  int32_t used = 0;
  const int count = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t bytes = 0;
    const char* text = lua_tolstring(L, -1, &bytes);
    if (text == nullptr) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) AppendBounded(line, used, "\t", 1);
    AppendBounded(line, used, text, bytes);
    lua_pop(L, 1);
  }
  AppendBounded(line, used, "\n", 1);
  LuaPrint(line);
  return 0;
}

int ScriptLoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (LuaLoadFile(L, name) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// loadstring (text [, chunk name]): source text only.
int ScriptLoadString(lua_State* L) {
  size_t bytes = 0;
  const char* text = luaL_checklstring(L, 1, &bytes);
  const char* chunkName = luaL_optstring(L, 2, text);
  if (LuaLoadSource(L, text, bytes, chunkName, "loadstring") == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// load (function [, chunk name]): the pieces the function returns, as
// Lua's own load reads them, but the first piece must not begin a
// precompiled chunk.
struct FunctionPieces {
  bool mbStarted = false;
  bool mbRefused = false;
};

const char* ReadFunctionPiece(lua_State* L, void* user, size_t* size) {
  auto* pieces = static_cast<FunctionPieces*>(user);
  *size = 0;
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) return nullptr;
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "reader function must return a string");
    return nullptr;
  }
  lua_replace(L, 3);  // keeps the piece alive while Lua reads it
  const char* piece = lua_tolstring(L, 3, size);
  if (!pieces->mbStarted && *size > 0) {
    pieces->mbStarted = true;
    if (IsPrecompiledChunk(piece, *size)) {
      pieces->mbRefused = true;
      *size = 0;
      return nullptr;  // Lua then sees an empty text
    }
  }
  return piece;
}

int ScriptLoad(lua_State* L) {
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_settop(L, 3);
  FunctionPieces pieces;
  const int status = lua_load(L, &ReadFunctionPiece, &pieces, chunkName);
  if (status == 0 && !pieces.mbRefused) return 1;
  if (status == 0) {
    lua_pop(L, 1);
    lua_pushfstring(L, kPrecompiledRefusedText, "load");
  }
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int ScriptDoFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const int base = lua_gettop(L);
  if (LuaLoadFile(L, name) != 0) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// require (name), as Lua 5.0 offers it in its base library: the module is
// looked for along the templates of the global LUA_PATH ("?;?.lua" when it
// is not a text; never the host's environment), each '?' replaced by the
// name, and loaded by the same chunk loader as loadfile, so it comes from the
// game's file systems (the archive first). It runs once, with the global
// _REQUIREDNAME set to the name; its result (true for none) is kept in
// _LOADED[name], the registry table where the libraries are registered too,
// and returned by every later require of the name.
constexpr const char* kDefaultRequirePath = "?;?.lua";
constexpr const char* kRequiredNameGlobal = "_REQUIREDNAME";
constexpr int32_t kRequireNameBytes = 256;

// The marker a module carries in _LOADED while it runs: a second require of
// it then is a loop, reported instead of recursing until the C stack runs
// out.
char gRequireLoading;

void RawGetGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

void RawSetGlobal(lua_State* L, const char* name) {  // pops the value
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

// Pushes the file name of one template (the '?'s replaced by the name).
void PushRequireCandidate(lua_State* L, const char* pattern, size_t bytes, const char* name) {
  luaL_Buffer candidate;
  luaL_buffinit(L, &candidate);
  for (size_t i = 0; i < bytes; ++i) {
    if (pattern[i] == '?') {
      luaL_addstring(&candidate, name);
    } else {
      luaL_addchar(&candidate, pattern[i]);
    }
  }
  luaL_pushresult(&candidate);
}

int ScriptRequire(lua_State* L) {
  size_t nameBytes = 0;
  const char* name = luaL_checklstring(L, 1, &nameBytes);
  if (nameBytes == 0 || nameBytes >= static_cast<size_t>(kRequireNameBytes) || std::strlen(name) != nameBytes)
    return luaL_argerror(L, 1, "not a module name");
  lua_settop(L, 1);
  luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);  // 2: _LOADED
  lua_getfield(L, 2, name);
  if (lua_touserdata(L, -1) == &gRequireLoading)
    return luaL_error(L, "loop or previous error loading module '%s'", name);
  if (lua_toboolean(L, -1)) return 1;
  lua_pop(L, 1);

  RawGetGlobal(L, "LUA_PATH");  // 3: the templates
  if (lua_type(L, 3) != LUA_TSTRING) {
    lua_pop(L, 1);
    lua_pushstring(L, kDefaultRequirePath);
  }
  const char* path = lua_tostring(L, 3);
  int status = LUA_ERRFILE;
  for (const char* start = path; status == LUA_ERRFILE && *start != '\0';) {
    const char* end = std::strchr(start, ';');
    const size_t bytes = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    if (bytes > 0) {
      PushRequireCandidate(L, start, bytes, name);
      status = LuaLoadFile(L, lua_tostring(L, -1));  // pushes the chunk or the error text
      lua_remove(L, -2);
      if (status == LUA_ERRFILE) lua_pop(L, 1);
    }
    start += bytes;
    if (*start == ';') ++start;
  }
  if (status == LUA_ERRFILE) return luaL_error(L, "could not load package '%s' from path '%s'", name, path);
  if (status != 0) return luaL_error(L, "error loading package '%s' (%s)", name, lua_tostring(L, -1));

  // 4: the chunk. Marked as loading while it runs, with _REQUIREDNAME set.
  lua_pushlightuserdata(L, &gRequireLoading);
  lua_setfield(L, 2, name);
  RawGetGlobal(L, kRequiredNameGlobal);  // 5: the previous name
  lua_insert(L, 4);
  lua_pushvalue(L, 1);
  RawSetGlobal(L, kRequiredNameGlobal);
  const int result = lua_pcall(L, 0, 1, 0);  // 5: its result or the error
  lua_pushvalue(L, 4);
  RawSetGlobal(L, kRequiredNameGlobal);
  if (result != 0) {
    // A failed module is not kept: a later require tries it again.
    lua_pushnil(L);
    lua_setfield(L, 2, name);
    return lua_error(L);
  }
  if (lua_isnil(L, 5)) {
    lua_pushboolean(L, 1);
    lua_replace(L, 5);
  }
  lua_pushvalue(L, 5);
  lua_setfield(L, 2, name);
  return 1;
}

// ---- io ---------------------------------------------------------------------------------

struct ScriptFile {
  cStream* mpStream;
  int32_t mStart;  // unread bytes are mBuffer[mStart .. mEnd)
  int32_t mEnd;
  char mBuffer[kFileBufferBytes];
};

ScriptFile* ToFile(lua_State* L, int index) {
  return static_cast<ScriptFile*>(luaL_checkudata(L, index, kFileMetatable));
}

ScriptFile* ToOpenFile(lua_State* L, int index) {
  ScriptFile* file = ToFile(L, index);
  if (file->mpStream == nullptr) luaL_error(L, "attempt to use a closed file");
  return file;
}

// nil, the error text and the error number, as Lua's io reports a failure.
int PushFailure(lua_State* L, const char* what, int32_t error) {
  lua_pushnil(L);
  lua_pushstring(L, what);
  lua_pushinteger(L, error);
  return 3;
}

// The stream's position as the script sees it: buffered bytes are not read.
void DropReadBuffer(ScriptFile* file) {
  if (file->mEnd > file->mStart) file->mpStream->Seek(file->mStart - file->mEnd, kSeekFromCurrent);
  file->mStart = file->mEnd = 0;
}

bool Refill(ScriptFile* file) {
  if (file->mStart < file->mEnd) return true;
  const int32_t got = file->mpStream->Read(file->mBuffer, kFileBufferBytes);
  file->mStart = 0;
  file->mEnd = got > 0 ? got : 0;
  return file->mEnd > 0;
}

// -1 at the end of the file.
int PeekByte(ScriptFile* file) {
  if (!Refill(file)) return -1;
  return static_cast<unsigned char>(file->mBuffer[file->mStart]);
}

bool ReadLine(lua_State* L, ScriptFile* file) {
  luaL_Buffer line;
  luaL_buffinit(L, &line);
  bool any = false;
  while (Refill(file)) {
    any = true;
    const char* start = file->mBuffer + file->mStart;
    const int32_t available = file->mEnd - file->mStart;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(available)));
    const int32_t take = newline != nullptr ? static_cast<int32_t>(newline - start) : available;
    luaL_addlstring(&line, start, static_cast<size_t>(take));
    file->mStart += take;
    if (newline != nullptr) {
      ++file->mStart;
      break;
    }
  }
  luaL_pushresult(&line);
  return any;
}

void ReadAll(lua_State* L, ScriptFile* file) {
  luaL_Buffer all;
  luaL_buffinit(L, &all);
  while (Refill(file)) {
    luaL_addlstring(&all, file->mBuffer + file->mStart, static_cast<size_t>(file->mEnd - file->mStart));
    file->mStart = file->mEnd;
  }
  luaL_pushresult(&all);
}

bool ReadCount(lua_State* L, ScriptFile* file, size_t count) {
  luaL_Buffer bytes;
  luaL_buffinit(L, &bytes);
  size_t left = count;
  while (left > 0 && Refill(file)) {
    const size_t available = static_cast<size_t>(file->mEnd - file->mStart);
    const size_t take = left < available ? left : available;
    luaL_addlstring(&bytes, file->mBuffer + file->mStart, take);
    file->mStart += static_cast<int32_t>(take);
    left -= take;
  }
  luaL_pushresult(&bytes);
  return count == 0 ? PeekByte(file) >= 0 : left < count;
}

bool ReadNumber(lua_State* L, ScriptFile* file) {
  int c = PeekByte(file);
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
    ++file->mStart;
    c = PeekByte(file);
  }
  char text[kNumberTextBytes] = {};
  int32_t used = 0;
  while (c >= 0 && used < kNumberTextBytes - 1 && std::strchr("0123456789+-.eExXabcdefABCDEF", c) != nullptr) {
    text[used++] = static_cast<char>(c);
    ++file->mStart;
    c = PeekByte(file);
  }
  lua_pushlstring(L, text, static_cast<size_t>(used));
  if (used > 0 && lua_isnumber(L, -1)) {
    const lua_Number value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, value);
    return true;
  }
  lua_pop(L, 1);
  lua_pushnil(L);
  return false;
}

// Reads the formats from argument `first` on ("*a", "*l", "*n" or a count);
// stops at the first that finds nothing, which gives nil.
int ReadFormats(lua_State* L, ScriptFile* file, int first) {
  const int last = lua_gettop(L);
  if (last < first) {
    if (!ReadLine(L, file)) {
      lua_pop(L, 1);
      lua_pushnil(L);
    }
    return 1;
  }
  luaL_checkstack(L, last - first + 1 + LUA_MINSTACK, "too many arguments");
  int results = 0;
  for (int i = first; i <= last; ++i) {
    bool found = false;
    if (lua_type(L, i) == LUA_TNUMBER) {
      const lua_Number count = lua_tonumber(L, i);
      found = ReadCount(L, file, count > 0 ? static_cast<size_t>(count) : 0);
    } else {
      const char* format = luaL_checkstring(L, i);
      if (format[0] == '*') ++format;
      switch (format[0]) {
        case 'n': found = ReadNumber(L, file); break;
        case 'l': found = ReadLine(L, file); break;
        case 'a':
          ReadAll(L, file);
          found = true;
          break;
        default: return luaL_argerror(L, i, "invalid format");
      }
    }
    ++results;
    if (!found) {
      lua_pop(L, 1);
      lua_pushnil(L);
      break;
    }
  }
  return results;
}

int WriteValues(lua_State* L, ScriptFile* file, int first) {
  if (file != nullptr) DropReadBuffer(file);
  const int last = lua_gettop(L);
  for (int i = first; i <= last; ++i) {
    size_t bytes = 0;
    const char* text = luaL_checklstring(L, i, &bytes);
    if (file == nullptr) {
      // Console output: the print hook, in lines of bounded length.
      char line[kPrintLineBytes] = {};
      int32_t used = 0;
      AppendBounded(line, used, text, bytes);
      LuaPrint(line);
    } else if (file->mpStream->Write(text, static_cast<int32_t>(bytes)) != static_cast<int32_t>(bytes)) {
      return PushFailure(L, FileErrorCodeText(file->mpStream->GetErrorCode()), file->mpStream->GetErrorCode());
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

// The stream's error code, kFileErrorNone when it closed cleanly (a closed
// file gives kFileErrorBadFileNumber).
int32_t CloseFile(ScriptFile* file) {
  if (file->mpStream == nullptr) return kFileErrorBadFileNumber;
  const int32_t error = file->mpStream->Close();
  file->mpStream = nullptr;
  file->mStart = file->mEnd = 0;
  return error;
}

int FileRead(lua_State* L) { return ReadFormats(L, ToOpenFile(L, 1), 2); }
int FileWrite(lua_State* L) { return WriteValues(L, ToOpenFile(L, 1), 2); }
int FileFlush(lua_State* L) {
  ToOpenFile(L, 1);
  lua_pushboolean(L, 1);
  return 1;
}

int FileSeek(lua_State* L) {
  ScriptFile* file = ToOpenFile(L, 1);
  static const char* const kOrigins[] = {"set", "cur", "end", nullptr};
  const int origin = luaL_checkoption(L, 2, "cur", kOrigins);
  const lua_Number offset = luaL_optnumber(L, 3, 0);
  DropReadBuffer(file);
  const int64_t position = file->mpStream->Seek(static_cast<int64_t>(offset), origin);
  if (position < 0)
    return PushFailure(L, FileErrorCodeText(file->mpStream->GetErrorCode()), file->mpStream->GetErrorCode());
  lua_pushnumber(L, static_cast<lua_Number>(position));
  return 1;
}

// As Lua's io: true, or nil, the error text and its number, so that a save
// whose last bytes could not be stored says so.
int FileClose(lua_State* L) {
  const int32_t error = CloseFile(ToOpenFile(L, 1));
  if (error == kFileErrorNone) {
    lua_pushboolean(L, 1);
    return 1;
  }
  return PushFailure(L, FileErrorCodeText(error), error);
}

int FileCollect(lua_State* L) {
  CloseFile(ToFile(L, 1));
  return 0;
}

int FileToString(lua_State* L) {
  ScriptFile* file = ToFile(L, 1);
  if (file->mpStream == nullptr) {
    lua_pushliteral(L, "file (closed)");
  } else {
    lua_pushfstring(L, "file (%p)", static_cast<void*>(file));
  }
  return 1;
}

// The iterator of lines(): upvalue 1 the file, upvalue 2 whether to close it
// at the end.
int LinesStep(lua_State* L) {
  ScriptFile* file = static_cast<ScriptFile*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (file->mpStream == nullptr) return luaL_error(L, "file is already closed");
  if (ReadLine(L, file)) return 1;
  lua_pop(L, 1);
  if (lua_toboolean(L, lua_upvalueindex(2))) CloseFile(file);
  return 0;
}

void PushLines(lua_State* L, int fileIndex, bool closeAtEnd) {
  lua_pushvalue(L, fileIndex);
  lua_pushboolean(L, closeAtEnd ? 1 : 0);
  lua_pushcclosure(L, &LinesStep, 2);
}

int FileLines(lua_State* L) {
  ToOpenFile(L, 1);
  PushLines(L, 1, false);
  return 1;
}

// Opens name through the file-system manager; pushes the file, or nil and
// the error text.
int OpenFile(lua_State* L, const char* name, const char* mode) {
  int32_t openMode = kOpenRead;
  bool append = false;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': openMode = plus ? kOpenReadWrite : kOpenRead; break;
    case 'w': openMode = kOpenWrite; break;
    case 'a':
      openMode = kOpenReadWrite;
      append = true;
      break;
    default: return luaL_argerror(L, 2, "invalid mode");
  }
  // The handle exists before the file is opened, so that no Lua error can
  // leave an open stream without an owner.
  auto* file = static_cast<ScriptFile*>(lua_newuserdata(L, sizeof(ScriptFile)));
  file->mpStream = nullptr;
  file->mStart = file->mEnd = 0;
  luaL_getmetatable(L, kFileMetatable);
  lua_setmetatable(L, -2);
  cFileSystemManager* manager = cFileSystemManager::Instance();
  // The content is read-only to scripts: a script that wrote there could
  // replace a chunk the next start runs.
  const bool refused = openMode != kOpenRead && !IsScriptWritableName(name);
  cStream* stream = manager != nullptr && !refused ? manager->Open(name, openMode, 1) : nullptr;
  if (stream == nullptr) {
    const int32_t error =
        refused ? kFileErrorPermissionDenied : (manager != nullptr ? manager->GetErrorCode() : kFileErrorNoDevice);
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, FileErrorCodeText(error));
    lua_pushinteger(L, error);
    return 3;
  }
  if (append) stream->Seek(0, kSeekFromEnd);
  file->mpStream = stream;
  return 1;
}

int IoOpen(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  return OpenFile(L, name, mode);
}

int IoLines(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);  // there is no standard input
  // OpenFile leaves nil, the text and the error number: the text is the
  // error's message.
  if (OpenFile(L, name, "r") != 1) return luaL_error(L, "%s", lua_tostring(L, -2));
  PushLines(L, lua_gettop(L), true);
  return 1;
}

int IoClose(lua_State* L) { return FileClose(L); }

int IoType(lua_State* L) {
  luaL_checkany(L, 1);
  void* data = lua_touserdata(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, kFileMetatable);
  if (data == nullptr || !lua_getmetatable(L, 1) || !lua_rawequal(L, -2, -1)) {
    lua_pushnil(L);
  } else if (static_cast<ScriptFile*>(data)->mpStream == nullptr) {
    lua_pushliteral(L, "closed file");
  } else {
    lua_pushliteral(L, "file");
  }
  return 1;
}

int IoWrite(lua_State* L) { return WriteValues(L, nullptr, 1); }

// There is no console input.
int IoRead(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

const luaL_Reg kFileMethods[] = {
    {"read", &FileRead},    {"write", &FileWrite},         {"lines", &FileLines},
    {"seek", &FileSeek},    {"flush", &FileFlush},         {"close", &FileClose},
    {"__gc", &FileCollect}, {"__tostring", &FileToString}, {nullptr, nullptr},
};

const luaL_Reg kIoFunctions[] = {
    {"open", &IoOpen},   {"lines", &IoLines}, {"close", &IoClose}, {"type", &IoType},
    {"write", &IoWrite}, {"read", &IoRead},   {nullptr, nullptr},
};

int OpenIo(lua_State* L) {
  luaL_newmetatable(L, kFileMetatable);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  luaL_register(L, nullptr, kFileMethods);
  lua_pop(L, 1);
  luaL_register(L, "io", kIoFunctions);
  return 1;
}

// ---- os -----------------------------------------------------------------------------------

int OsDiffTime(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) - luaL_optnumber(L, 2, 0));
  return 1;
}

// Runs nothing: scripts never reach the host's command processor.
int OsExecute(lua_State*) { return 0; }

// Reads nothing: the host's environment is not the scripts' business.
int OsGetEnv(lua_State*) { return 0; }

// Refused with a warning: a mission script must not end the game; the game
// leaves through its own shutdown, which writes the saves and captures.
int OsExit(lua_State*) {
  LuaWarning("os.exit: refused; a script cannot end the game");
  return 0;
}

int OsTmpName(lua_State* L) {
  static uint32_t sSerial = 0;
  char name[32];
  strnformat(name, sizeof(name), "Temp/lua_%05u.tmp", ++sSerial);
  lua_pushstring(L, name);
  return 1;
}

const luaL_Reg kOsFunctions[] = {
    {"difftime", &OsDiffTime}, {"execute", &OsExecute}, {"exit", &OsExit},
    {"getenv", &OsGetEnv},     {"tmpname", &OsTmpName}, {nullptr, nullptr},
};

int OpenOs(lua_State* L) {
  luaL_register(L, "os", kOsFunctions);
  return 1;
}

// Lua 5.1's libraries run in an environment of their own and must be opened
// through a call.
void OpenThroughCall(lua_State* L, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

}  // namespace

void LuaOpenLibraries(lua_State* state) {
  OpenThroughCall(state, &luaopen_base, "");
  lua_register(state, "print", &ScriptPrint);
  lua_register(state, "loadfile", &ScriptLoadFile);
  lua_register(state, "dofile", &ScriptDoFile);
  lua_register(state, "loadstring", &ScriptLoadString);
  lua_register(state, "load", &ScriptLoad);
  lua_register(state, "require", &ScriptRequire);
  // Lua 5.0 scripts find the table of loaded modules as a global.
  luaL_findtable(state, LUA_REGISTRYINDEX, "_LOADED", 1);
  lua_setglobal(state, "_LOADED");
  OpenThroughCall(state, &OpenIo, "io");
  OpenThroughCall(state, &luaopen_string, "string");
  // string.dump would let a script make bytecode; scripts get none.
  lua_getglobal(state, "string");
  lua_pushnil(state);
  lua_setfield(state, -2, "dump");
  lua_pop(state, 1);
  // Patterns are matched by our own matcher, within the call's budget.
  LuaOpenPatterns(state);
  OpenThroughCall(state, &luaopen_math, "math");
  OpenThroughCall(state, &OpenOs, "os");
}
