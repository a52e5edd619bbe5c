// The platform, memory, script and debug functions (see ScriptFamilies.h).
//
// Rules: DoScript, PrefetchDirectory, ReleaseDirectory and PlayMovie take
// content paths only (relative, no "..", no drive): a script never steers
// the game to a file outside its content. SetGamma refuses non-finite
// values, OutputRecords a level or block outside the profile's seven
// levels of two blocks. Main thread only.
#include <cmath>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/profiles/Profiles.h"
#include "level/LevelWorld.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "script/ScriptArgs.h"
#include "script/ScriptBindings.h"
#include "script/ScriptFamilies.h"
#include "worldfx/impostors/Impostors.h"

namespace {

// Gives scripts a flat set of global functions that describe the console and build, work the
// memory heap, run other scripts, handle files and movies, and set debug switches. A typical
// binding reports argument types, converts them with a helper that may refuse, returns early on
// refusal, and then calls a manager after testing that it exists. The movie player is the one
// piece of state kept here, and it has to be installed before PlayMovie can play. Two templates
// each serve several script names from one body, and the closing table ties the names to the
// functions.
constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;

// Null until SetScriptMoviePlayer is called; PlayMovie tests it on each call.
ScriptMoviePlayer sMoviePlayer = nullptr;

// ---- Build and console --------------------------------------------------------------------

int IsFinal(lua_State* L) {
  lua_pushboolean(L, 1);
  return 1;
}

// Bound to IsDebug, IsRelease and IsTestStation, so of the four build questions IsFinal alone
// answers true.
int ReturnFalse(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

// The exact opposite of IsDevKit: it goes by the kind of console and does not look at where the
// files were loaded from.
int IsOnCD(lua_State* L) {
  lua_pushboolean(L, ConsoleKind != kConsoleDevKit);
  return 1;
}

int IsDevKit(lua_State* L) {
  lua_pushboolean(L, ConsoleKind == kConsoleDevKit);
  return 1;
}

// A constant, the same on each kind of console.
int GetTarget(lua_State* L) {
  lua_pushstring(L, "TARGET_XBOX");
  return 1;
}

// ---- Memory -------------------------------------------------------------------------------

// Kilobytes, truncated toward zero; 0 without a heap.
int PushKilobytes(lua_State* L, int32_t (HeapInterface::*query)()) {
  HeapInterface* heap = HeapInterface::Existing();
  // Both operands are integers, so the fraction is lost before Lua gets its number: 2047 bytes
  // reads as 1 and 1023 as 0. A script therefore cannot tell a missing heap from a reading below
  // one kilobyte.
  lua_pushnumber(L, heap != nullptr ? (heap->*query)() / 1024 : 0);
  return 1;
}

int GetFreeMemory(lua_State* L) { return PushKilobytes(L, &HeapInterface::GetFreeMemory); }
int GetUsedMemory(lua_State* L) { return PushKilobytes(L, &HeapInterface::GetUsedMemory); }
int GetLowestFreeMemory(lua_State* L) { return PushKilobytes(L, &HeapInterface::GetLowestFree); }

int PushMemoryHeap(lua_State*) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->PushHeap();
  return 0;
}

// Only a heap with nothing left in use: the script's own state allocates
// into the pushed heap, and a pop under it would free live objects.
int PopMemoryHeap(lua_State*) {
  // The script gets no value back, so it cannot know whether the pop took place and should not
  // count on an earlier push being undone.
  if (HeapInterface* heap = HeapInterface::Existing()) heap->PopHeapIfUnused();
  return 0;
}

int SetMemoryHeapZone(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* zone = nullptr;
  if (!LuaArgText(L, 1, "SetMemoryHeapZone", 0, &zone)) return 0;
  // A refused text has already ended the call, so the zone name then stays as it was.
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetZoneName(zone);
  return 0;
}

// The suffix keeps this binding apart from the function it calls, which has the plain name. The
// script still sees the plain name through the table.
int DebugLowestMemoryCheckFunction(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  DebugLowestMemoryCheck(LuaArgBool(L, 1) ? 1 : 0);
  return 0;
}

// The three managers are tested separately, so a missing one does not keep the others from
// printing. DumpMemoryHeap also calls this directly as a plain function.
int DumpResources(lua_State*) {
  if (const cTextureManager* textures = GetTextureManager()) textures->Dump();
  if (const ModelManager* models = GetModelManager()) models->Dump();
  if (ImpostorList* impostors = GetImpostorList()) {
    DebugPrintf("*** impostor manager dump ***\n");
    DebugPrintf("%d impostors\n", static_cast<int>(impostors->Count()));
    impostors->Dump();
  }
  return 0;
}

int DumpMemoryHeap(lua_State* L) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->DumpMemoryHeap(0, 0);
  // The resources are listed even when there is no heap. The 0 that comes back doubles as this
  // function's own count of Lua results.
  return DumpResources(L);
}

int DumpMemoryHeapToFile(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  if (!LuaArgContentPath(L, 1, "DumpMemoryHeapToFile", &name)) return 0;
  // The heap's dump to a file is empty: nothing is written.
  if (HeapInterface* heap = HeapInterface::Existing()) heap->DumpMemoryHeapToFile(0, 0);
  return 0;
}

// Prints the same block that ends DumpResources, so a change to the wording belongs in both
// places.
int DumpImpostors(lua_State*) {
  if (ImpostorList* impostors = GetImpostorList()) {
    DebugPrintf("*** impostor manager dump ***\n");
    DebugPrintf("%d impostors\n", static_cast<int>(impostors->Count()));
    impostors->Dump();
  }
  return 0;
}

// ---- Scripts, files, movies and display ---------------------------------------------------

int DoScriptFunction(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  if (!LuaArgContentPath(L, 1, "DoScript", &name)) return 0;
  // The caller hears nothing of a failure; Lua's text goes to the print output.
  if (const char* error = DoScript(name, 0)) {
    // A non-null return is the error text. No Lua error is raised here, so the calling script runs
    // on to its next statement.
    LuaPrint(error);
    LuaPrint("\n");
  }
  return 0;
}

// Each value of kPrefetch makes a separate function with the plain lua_CFunction signature, so the
// table can hold both without any extra data to tell them apart.
template <bool kPrefetch>
int DirectoryFunction(lua_State* L) {
  const char* name = kPrefetch ? "PrefetchDirectory" : "ReleaseDirectory";
  const char* path = nullptr;
  if (!LuaArgContentPath(L, 1, name, &path)) return 0;
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files == nullptr) return 0;
  const char* canonical = files->GetCanonicalPath(path);
  // The manager's directory operations look directories up by absolute path.
  const char* absolute = canonical != nullptr ? files->MakeAbsolutePath(canonical) : nullptr;
  // Covers a failure of either step, since a null canonical path leaves the absolute one null as
  // well. Nothing is printed here in that case.
  if (absolute == nullptr) return 0;
  if (kPrefetch) {
    files->PrefetchDirectory(absolute, 0);
  } else {
    files->ReleaseDirectory(absolute);
  }
  return 0;
}

int PlayMovieFunction(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  if (!LuaArgContentPath(L, 1, "PlayMovie", &name)) return 0;
  if (sMoviePlayer != nullptr) {
    sMoviePlayer(name);
  } else {
    DebugPrintf("PlayMovie: '%s': the program has no movie player; not played\n", name);
  }
  return 0;
}

int SetGamma(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  float contrast = 0.0f;
  float brightness = 0.0f;
  // Both values must pass before the renderer is called, so a bad brightness never lets a new
  // contrast through on its own. The test stops at the first refusal, so a bad contrast leaves
  // brightness unread.
  if (!LuaArgFinite(L, 1, "SetGamma", &contrast) || !LuaArgFinite(L, 2, "SetGamma", &brightness)) return 0;
  Renderer::SetGamma(contrast, brightness);
  return 0;
}

int RenderUnsafeRegion(lua_State*) {
  ScriptGlobals& globals = GetScriptGlobals();
  globals.mUnsafeBorder[0] = 0.07f;
  globals.mUnsafeBorder[1] = 0.15f;
  // This only switches the border on; nothing in the table below switches it off again.
  globals.mbUnsafeBorderShown = 1;
  return 0;
}

// The lines of OutputRecords: record and whether it prints the float.
struct RecordLine {
  // Index into the block's mRecords, not the position of the line in the output.
  int32_t mRecord;
  // The conversion has to agree with mbFloat: %f with true, %d with false. A mismatch would make
  // the formatter read an argument of the wrong type.
  const char* mFormat;
  bool mbFloat;
};
// Array order is print order, and it does not follow the record numbers: the five mission times,
// records 29 to 33, come between 15 and 16. Records 7 and 9 have no line. Mission n sits at record
// 28 + n, so Mission3 is 31.
constexpr RecordLine kRecordLines[] = {
    {0, "HighestJump:%f", true},         {1, "LongestJump:%f", true},        {2, "LongestAirTime:%f", true},
    {3, "LongestWheelie:%f", true},      {4, "LongestStoppie:%f", true},     {5, "HighestSpin:%d", false},
    {6, "BestAirTrick:%d", false},       {8, "BestGroundTrick:%d", false},   {10, "BestComboScore:%d", false},
    {11, "LongestPedToss:%f", true},     {12, "TransfersFound:%d", false},   {13, "DeportationTime:%f", true},
    {14, "FullCompletionTime:%f", true}, {15, "OverallTime:%f", true},       {29, "Mission1 Time:%f", true},
    {30, "Mission2 Time:%f", true},      {31, "Mission3 Time:%f", true},     {32, "Mission4 Time:%f", true},
    {33, "Mission5 Time:%f", true},      {16, "PedsHit:%d", false},          {17, "TotalCollisions:%d", false},
    {18, "LongestBloodSkid:%f", true},   {19, "GreatestBloodLost:%f", true}, {20, "TotalBloodLost:%f", true},
    {21, "NumCrashes:%d", false},        {22, "NumberBails:%d", false},      {23, "LongestBail:%f", true},
    {24, "HighestBail:%f", true},        {25, "MostBones:%d", false},        {26, "TotalBones:%d", false},
    {27, "BestCrash:%d", false},         {28, "BestRaceWinTime:%f", true},
};

int OutputRecords(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  int32_t level = 0;
  int32_t block = 0;
  // Both numbers count from zero and the upper bounds are included, which gives levels 0 to 6 and
  // blocks 0 to 1.
  if (!LuaArgRange(L, 1, "OutputRecords", 0, ProfileRecord::kLevelCount - 1, &level) ||
      !LuaArgRange(L, 2, "OutputRecords", 0, ProfileRecord::kMissionSlots - 1, &block))
    return 0;
  GameDataManager* profiles = GetGameDataManager();
  // One null stands for two cases, no profile manager and no block from the manager, and both end
  // in the same message.
  MissionBlock* records = profiles != nullptr ? profiles->GetCurrentMissionBlock(level, block) : nullptr;
  if (records == nullptr) {
    DebugPrintf("OutputRecords: there is no current profile; nothing printed\n");
    return 0;
  }
  LuaPrint("Player Records:\n");
  char line[64];
  // The longest entry, "FullCompletionTime:%f", has 21 characters; with the newline and the
  // terminator it takes 23 of the 32.
  char format[32];
  for (const RecordLine& entry : kRecordLines) {
    // Formatting runs in two passes. This one only copies the entry's text and adds a newline,
    // leaving its %f or %d untouched; the second pass uses the result as its format. "PedsHit:%d"
    // with a value of 12 thus prints as "PedsHit:12" on a line of its own.
    strnformat(format, sizeof format, "%s\n", entry.mFormat);
    const PlayerRecord& record = records->mRecords[entry.mRecord];
    if (entry.mbFloat) {
      strnformat(line, sizeof line, format, static_cast<double>(record.mFloatValue));
    } else {
      strnformat(line, sizeof line, format, static_cast<int>(record.mIntValue));
    }
    LuaPrint(line);
  }
  return 0;
}

// ---- Debug and test switches --------------------------------------------------------------

template <int32_t DebugSwitches::*kSwitch>
int SetSwitch(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  // The member pointer is fixed at compile time, so each table row gets its own function and a
  // further switch needs only a field and a row. The field is an integer and receives exactly 1 or
  // 0.
  GetDebugSwitches().*kSwitch = LuaArgBool(L, 1) ? 1 : 0;
  return 0;
}

int DebugAnimStunt(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // This switch holds a number and not a yes or no, so SetSwitch cannot serve it; the integer is
  // stored as given.
  GetDebugSwitches().mDebugAnimStunt = LuaArgInt(L, 1);
  return 0;
}

int DisableLevelInstanceLoading(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  LevelWorld::SetInstanceLoadingDisabled(LuaArgBool(L, 1));
  return 0;
}

int LoadAllSmashers(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  GetDebugSwitches().mLoadAllSmashers = LuaArgBool(L, 1) ? 1 : 0;
  // The setting lives in two places, the debug switches and the level world. Both are written from
  // the same argument to keep them in step, which is why SetSwitch is not enough.
  LevelWorld::SetLoadAllSmashers(LuaArgBool(L, 1));
  return 0;
}

// Does nothing, but the name has to exist: calling an undefined global is an error in Lua and
// would stop the script.
int ShowParams(lua_State*) { return 0; }

}  // namespace

// Replaces whatever player was set before. Passing null removes it, and PlayMovie then goes back
// to printing its message.
void SetScriptMoviePlayer(ScriptMoviePlayer player) { sMoviePlayer = player; }

// Scripts call the string on the left, which need not match the C++ name, as with DoScript and
// DoScriptFunction. The null pair ends the table, so new rows go above it.
const luaL_Reg kLuaPlatformGlobals[] = {
    {"IsFinal", &IsFinal},
    {"IsDebug", &ReturnFalse},
    {"IsRelease", &ReturnFalse},
    {"IsTestStation", &ReturnFalse},
    {"IsOnCD", &IsOnCD},
    {"IsDevKit", &IsDevKit},
    {"GetTarget", &GetTarget},
    {"GetFreeMemory", &GetFreeMemory},
    {"GetUsedMemory", &GetUsedMemory},
    {"GetLowestFreeMemory", &GetLowestFreeMemory},
    {"PushMemoryHeap", &PushMemoryHeap},
    {"PopMemoryHeap", &PopMemoryHeap},
    {"SetMemoryHeapZone", &SetMemoryHeapZone},
    {"DebugLowestMemoryCheck", &DebugLowestMemoryCheckFunction},
    {"DumpMemoryHeap", &DumpMemoryHeap},
    {"DumpMemoryHeapToFile", &DumpMemoryHeapToFile},
    {"DumpResources", &DumpResources},
    {"DumpImpostors", &DumpImpostors},
    {"DumpMemoryLog", &LuaNoOp},
    {"DoScript", &DoScriptFunction},
    {"PrefetchDirectory", &DirectoryFunction<true>},
    {"ReleaseDirectory", &DirectoryFunction<false>},
    {"PlayMovie", &PlayMovieFunction},
    {"SetGamma", &SetGamma},
    {"RenderUnsafeRegion", &RenderUnsafeRegion},
    {"OutputRecords", &OutputRecords},
    {"Set60FPS", &LuaNoOp},
    {"Set30FPS", &LuaNoOp},
    {"SetNTSC", &LuaNoOp},
    {"SetPAL", &LuaNoOp},
    {"EnableAllDebugOutput", &LuaNoOp},
    {"DisableAllDebugOutput", &LuaNoOp},
    {"SetCheatAlwaysSkid", &SetSwitch<&DebugSwitches::mCheatAlwaysSkid>},
    {"DebugPlayerPos", &SetSwitch<&DebugSwitches::mDebugPlayerPos>},
    {"DebugPlayerVel", &SetSwitch<&DebugSwitches::mDebugPlayerVel>},
    {"DebugFPS", &SetSwitch<&DebugSwitches::mDebugFPS>},
    {"DebugMemoryUsage", &SetSwitch<&DebugSwitches::mDebugMemoryUsage>},
    {"DebugPolyUsage", &SetSwitch<&DebugSwitches::mDebugPolyUsage>},
    {"DebugTextureUsage", &SetSwitch<&DebugSwitches::mDebugTextureUsage>},
    {"DebugShadows", &SetSwitch<&DebugSwitches::mDebugShadows>},
    {"DebugStuntInfo", &SetSwitch<&DebugSwitches::mDebugStuntInfo>},
    {"DebugScreenGrab", &SetSwitch<&DebugSwitches::mDebugScreenGrab>},
    {"RenderProfile", &SetSwitch<&DebugSwitches::mRenderProfile>},
    {"RenderSmasherCollisionInfo", &SetSwitch<&DebugSwitches::mRenderSmasherCollisionInfo>},
    {"RenderRiderCollision", &SetSwitch<&DebugSwitches::mRenderRiderCollision>},
    {"DebugAnimTest", &SetSwitch<&DebugSwitches::mDebugAnimTest>},
    {"DebugAnimInvert", &SetSwitch<&DebugSwitches::mDebugAnimInvert>},
    {"DebugAnimCube2", &SetSwitch<&DebugSwitches::mDebugAnimCube2>},
    {"DebugAnimStunt", &DebugAnimStunt},
    {"RenderCollisionInfo", &SetSwitch<&DebugSwitches::mRenderCollisionInfo>},
    {"RenderCameraMaxHeight", &SetSwitch<&DebugSwitches::mRenderCameraMaxHeight>},
    {"DisableLevelInstanceLoading", &DisableLevelInstanceLoading},
    {"LoadAllSmashers", &LoadAllSmashers},
    {"ReloadVehicleOnRespot", &SetSwitch<&DebugSwitches::mReloadVehicleOnRespot>},
    {"ShowParams", &ShowParams},
    {"UseFastDyneSpherePolyTest", &LuaNoOp},
    {"UseDyneCollisionWithEdge", &LuaNoOp},
    {nullptr, nullptr},
};
