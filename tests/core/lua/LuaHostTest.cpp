// The Lua host: argument checks and the warning hook, the undeclared-global
// guard, DoScript and the chunk loader (source, precompiled, pieces), the
// allocator on a heap of its own, the libraries scripts get (and what they
// do not get), the start-up message queue and the 5.1 forms of 5.0 calls.
#include "core/lua/LuaHost.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "Kiln/HeapInterface.h"
#include "core/archive/Archive.h"
#include "core/lua/LuaLoader.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "support/SaveFaults.h"
#include "tools/pack/ArchivePacker.h"

namespace {

// KeepWarning is handed only the text, with no pointer to a test, so the list has to live outside
// the fixture. SetUp empties it before each test, and tests with several steps empty it again
// between them.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.emplace_back(text); }

// A script function that checks for two numbers and carries on whatever it
// finds.
int ScriptAdd(lua_State* state) {
  // The result is not looked at and nothing returns early: a mismatch only warns. lua_tonumber
  // then gives 0 for a missing or unconvertible value, so Add(1) pushes 1 + 0 and Add('x', {})
  // pushes 0 + 0.
  LuaCheckArgs(state, 2, kLuaTypeNumber, kLuaTypeNumber);
  lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, 2));
  return 1;
}

void RegisterTestFunctions(lua_State* state) { lua_register(state, "Add", &ScriptAdd); }

// Compiles source into Lua 5.1 bytecode, as luac5.1 does.
int AppendChunk(lua_State*, const void* data, size_t bytes, void* user) {
  // lua_dump calls this many times, with one piece of the chunk each time, so the bytes must be
  // appended. Any result but 0 would end the dump early.
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), bytes);
  return 0;
}
// Uses a throwaway state of plain Lua, so neither the host's loader nor its guard takes part, and
// the source is compiled but not run. Source that does not compile gives an empty string, which a
// caller can check for.
std::string Compile(const std::string& source) {
  lua_State* state = luaL_newstate();
  std::string bytes;
  if (luaL_loadstring(state, source.c_str()) == 0) lua_dump(state, &AppendChunk, &bytes);
  lua_close(state);
  return bytes;
}

// Gives each test a fresh state 0 with the guard on, the Add function registered, warnings
// collected in gWarnings and a writable user drive next to the content folder. Most of what SetUp
// touches is global to the process, so TearDown has to put it back for the next test.
class LuaHostTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    // The user's drive beside the content, as the scripts' place to write.
    mUserData = mTop.string() + "_user";
    std::filesystem::create_directories(mUserData);
    ASSERT_TRUE(Platform::SetUserDataRoot(mUserData.c_str()));
    // The name given here is the prefix scripts write before the bar, as in 'USER|Temp/note.txt'.
    mManager.RegisterFileSystem(&mUser, "USER");
    gWarnings.clear();
    // The flags outlive a state, and a state made while its flag is set gets no guard. They must
    // therefore be cleared before InitLuaState, or only the first test in the process would see
    // undeclared-global warnings.
    ClearLuaGuardFlags();
    // Has to be in place before InitLuaState, which is what makes Add available to the scripts.
    SetLuaRegistrar(&RegisterTestFunctions);
    ASSERT_TRUE(InitLuaState(0));
    SetLuaWarningHook(&KeepWarning);
    mState = GetLuaState(0);
  }
  void TearDown() override {
    // The hook, the registrar and the user data root would otherwise stay set after this test, the
    // last of them naming a folder that is removed below.
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    CloseLuaState(1);
    ClearStartupMessages();
    Platform::SetUserDataRoot(nullptr);
    std::filesystem::remove_all(mUserData);
    ContentFolderTest::TearDown();
  }

  // Runs source text as a file; returns null or the error text.
  const char* Run(const std::string& source, const char* name = "scripts/test.lua") {
    // Each call overwrites the file of that name, so with the default name scripts/test.lua holds
    // whatever was run last.
    Put(name, source);
    return DoScript(name, 0);
  }
  // Gives strings and numbers as text, an unset global as "nil", and everything else, booleans and
  // tables included, as "?". That is why the scripts pass booleans through tostring before a test
  // reads them. The raw read also keeps this helper from adding to gWarnings.
  std::string Global(const char* name) {
    lua_pushstring(mState, name);
    lua_rawget(mState, LUA_GLOBALSINDEX);  // past the guard
    const char* text = lua_tostring(mState, -1);
    std::string value = text != nullptr ? text : (lua_isnil(mState, -1) ? "nil" : "?");
    lua_pop(mState, 1);
    return value;
  }

  // A file on the user's drive, put as the player could.
  void PutUser(const std::string& relative, const std::string& bytes) const {
    // The U folder under mUserData is where the U: drive lives on the host. Writing there directly
    // goes round the file manager and the limits scripts have.
    const std::filesystem::path path = mUserData / "U" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  lua_State* mState = nullptr;
  std::filesystem::path mUserData;
  // Serves U:, so 'USER|Temp/note.txt' ends up as U/Temp/note.txt under mUserData.
  cHostFileSystem mUser{{"U:", nullptr}};
};

// The count of three also shows what stays quiet: the correct call, the reads of the registered
// Add, and the first assignments to a, b, c and done.
TEST_F(LuaHostTest, WrongArgumentsWarnAndTheScriptCarriesOn) {
  EXPECT_EQ(Run("a = Add(1, 2)\n"
                "b = Add(1)\n"
                "c = Add('x', {})\n"
                "done = 'yes'\n"),
            nullptr);
  EXPECT_EQ(Global("a"), "3");
  EXPECT_EQ(Global("b"), "1");  // the missing number reads as 0
  EXPECT_EQ(Global("done"), "yes");
  ASSERT_EQ(gWarnings.size(), 3u);  // one for b, two for c
  for (const std::string& w : gWarnings) EXPECT_EQ(w, kIncorrectArgumentsText);

  gWarnings.clear();
  // With an empty stack and no arguments expected there is nothing to mismatch. Values left on the
  // stack could be taken for arguments.
  lua_settop(mState, 0);
  LuaCheckArgs(mState, 0);
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(LuaHostTest, TheGuardCatchesUndeclaredGlobals) {
  // Assigning a global declares it, so reading it back is quiet. Reading a name that was never
  // assigned warns once per read, in the order of the reads, and still gives nil, so the
  // comparison with nil works as in plain Lua.
  EXPECT_EQ(Run("declared = 1\n"
                "local seen = declared\n"
                "copy = missingValue\n"
                "if missingFlag == nil then outcome = 'nil' end\n"),
            nullptr);
  EXPECT_EQ(Global("outcome"), "nil");
  EXPECT_EQ(Global("copy"), "nil");
  EXPECT_EQ(gWarnings, (std::vector<std::string>{"Warning! Trying to access undeclared lua variable missingValue",
                                                 "Warning! Trying to access undeclared lua variable missingFlag"}));

  // Switched off, reads are quiet.
  gWarnings.clear();
  // The switch acts on the running state at once and shows in the flag; the state does not have to
  // be made again.
  SetUndeclaredGlobalWarning(false, 0);
  EXPECT_FALSE(GetLuaGuardFlag(0));
  EXPECT_EQ(Run("x = stillMissing\n"), nullptr);
  EXPECT_TRUE(gWarnings.empty());
  SetUndeclaredGlobalWarning(true, 0);
  EXPECT_EQ(Run("x = missingAgain\n"), nullptr);
  EXPECT_EQ(gWarnings.size(), 1u);

  // A long name is cut to the warning's buffer.
  gWarnings.clear();
  // The fixed text before the name is 50 characters, so the whole message would take 250. The
  // expected size is one less than the buffer because the last byte holds the terminator.
  EXPECT_EQ(Run("x = " + std::string(200, 'n') + "\n"), nullptr);
  ASSERT_EQ(gWarnings.size(), 1u);
  EXPECT_EQ(gWarnings[0].size(), static_cast<size_t>(kUndeclaredWarningBytes - 1));
}

// SetUp made state 0 with a clear flag, which installed the guard and set the flag. Making the
// state again without clearing it gives a state that reads unknown globals silently.
TEST_F(LuaHostTest, ARemadeStateGetsTheGuardOnlyWhenItsFlagIsClear) {
  ASSERT_TRUE(InitLuaState(0));  // the flag is still set: no guard
  SetLuaWarningHook(&KeepWarning);
  // InitLuaState has made a new state, so the pointer kept from SetUp must not be used any more.
  mState = GetLuaState(0);
  EXPECT_EQ(Run("x = unguarded\n"), nullptr);
  EXPECT_TRUE(gWarnings.empty());

  // The order matters: the flag is looked at while the state is being made, so clearing it
  // afterwards would not add the guard.
  ClearLuaGuardFlags();
  ASSERT_TRUE(InitLuaState(0));
  SetLuaWarningHook(&KeepWarning);
  mState = GetLuaState(0);
  EXPECT_EQ(Run("x = guarded\n"), nullptr);
  EXPECT_EQ(gWarnings.size(), 1u);
}

TEST_F(LuaHostTest, DoScriptReportsAndLeavesTheStackAlone) {
  DebugCapture capture;
  // Starts from an empty stack so that the check for 0 further down covers three failures
  // together: a syntax error, a file that is not there and an error raised while running.
  lua_settop(mState, 0);
  const char* error = Run("x = = 1\n", "scripts/broken.lua");
  ASSERT_NE(error, nullptr);
  // The error names the script as it was passed to DoScript, followed by the line, without the
  // decoration Lua puts around chunks loaded from strings.
  EXPECT_NE(std::string(error).find("scripts/broken.lua:1:"), std::string::npos) << error;
  EXPECT_TRUE(capture.Contains("scripts/broken.lua:1:"));  // through LuaPrint

  error = DoScript("scripts/none.lua", 0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(error), "cannot read scripts/none.lua: No such file or directory");

  error = Run("error('stop here')\n");
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("stop here"), std::string::npos);
  EXPECT_EQ(lua_gettop(mState), 0);

  EXPECT_NE(DoScript("scripts/test.lua", 2), nullptr);
  EXPECT_NE(DoScript("scripts/test.lua", -1), nullptr);
  EXPECT_FALSE(InitLuaState(2));
  // Unlike InitLuaState, which refuses an index out of range, GetLuaState answers such an index
  // with state 0.
  EXPECT_EQ(GetLuaState(5), GetLuaState(0));
}

TEST_F(LuaHostTest, PrecompiledAndSourceChunks) {
  const std::string bytecode = Compile("compiled = 'from bytecode'");
  ASSERT_FALSE(bytecode.empty());
  Put("scripts/startup.luc", bytecode);
  // The file was put with a forward slash and is asked for with a backslash; both spellings reach
  // the same file.
  EXPECT_EQ(DoScript("scripts\\startup.luc", 0), nullptr);
  EXPECT_EQ(Global("compiled"), "from bytecode");

  Put("scripts/UPPER.LUC", Compile("upper = 'capital C'"));
  // The host file is UPPER.LUC and the request is upper.LUC, so the lookup ignores case here. The
  // capital C at the end also counts as a name that may hold bytecode.
  EXPECT_EQ(DoScript("scripts/upper.LUC", 0), nullptr);
  EXPECT_EQ(Global("upper"), "capital C");

  // Lua knows text from bytecode by its signature.
  EXPECT_EQ(Run("text = 'source in a .luc'", "scripts/text.luc"), nullptr);
  EXPECT_EQ(Global("text"), "source in a .luc");

  // Far longer than one reader piece, in both forms.
  std::string big;
  // Adds the numbers 0 to 399, which is 400 * 399 / 2 = 79800. A piece lost, repeated or out of
  // order would break the syntax or change the sum. The source comes to more than 10,000
  // characters.
  for (int i = 0; i < 400; ++i) big += "total = (total or 0) + " + std::to_string(i) + "\n";
  EXPECT_EQ(Run(big, "scripts/big.lua"), nullptr);
  EXPECT_EQ(Global("total"), "79800");
  // The global still holds 79800 from the source run, so the compiled form resets it first;
  // otherwise a correct run would end at 159600.
  Put("scripts/big.luc", Compile("total = 0\n" + big));
  EXPECT_EQ(DoScript("scripts/big.luc", 0), nullptr);
  EXPECT_EQ(Global("total"), "79800");

  // A cut chunk is Lua's error, not a crash.
  Put("scripts/cut.luc", bytecode.substr(0, bytecode.size() / 2));
  // Half of a valid chunk still has the signature, so it is taken as bytecode and fails while
  // being read.
  EXPECT_NE(DoScript("scripts/cut.luc", 0), nullptr);

  // Bytecode loads from those names only: a source name that holds it,
  // loadstring and load are refused with Lua's error, and the script goes
  // on.
  Put("scripts/disguised.lua", bytecode);
  // The bytes are the same that ran from startup.luc above; only the last letter of the name
  // differs.
  EXPECT_STREQ(DoScript("scripts/disguised.lua", 0),
               "scripts/disguised.lua: precompiled chunks load only from files whose names end in c or C");
  Put("scripts/bytes.txt", bytecode);
  // Tries the same bytes through loadstring, load, loadfile and dofile. The function given to load
  // must return nil to end the chunk, which is what the given flag is for. The last two loads show
  // that source still works on these routes, with 'return ' and '8' joined from two pieces into a
  // chunk that gives 8.
  EXPECT_EQ(Run("local f = assert(io.open('scripts/bytes.txt'))\n"
                "local bytes = f:read('*a')\n"
                "f:close()\n"
                "fromString, stringError = loadstring(bytes)\n"
                "local given = false\n"
                "fromLoad, loadError = load(function() if given then return nil end given = true return bytes end)\n"
                "fromFile, fileError = loadfile('scripts/disguised.lua')\n"
                "ok, doError = pcall(dofile, 'scripts/disguised.lua')\n"
                "source = loadstring('return 7')()\n"
                "local parts, n = {'return ', '8'}, 0\n"
                "pieces = load(function() n = n + 1 return parts[n] end)()\n"),
            nullptr);
  EXPECT_EQ(Global("fromString"), "nil");
  EXPECT_EQ(Global("stringError"), "loadstring: precompiled chunks load only from files whose names end in c or C");
  EXPECT_EQ(Global("fromLoad"), "nil");
  EXPECT_EQ(Global("loadError"), "load: precompiled chunks load only from files whose names end in c or C");
  EXPECT_EQ(Global("fromFile"), "nil");
  EXPECT_NE(Global("fileError").find("precompiled chunks load only"), std::string::npos);
  EXPECT_NE(Global("doError").find("precompiled chunks load only"), std::string::npos);
  EXPECT_EQ(Global("compiled"), "from bytecode");  // never ran again
  EXPECT_EQ(Global("source"), "7");
  EXPECT_EQ(Global("pieces"), "8");

  // loadfile and dofile read through the same loader.
  Put("scripts/lib.lua", "return 42");
  // A missing file makes loadfile return nil and a message, while dofile passes on the value the
  // chunk returns.
  EXPECT_EQ(Run("v = dofile('scripts/lib.lua')\n"
                "f, msg = loadfile('scripts/absent.lua')\n"
                "absent = msg\n"),
            nullptr);
  EXPECT_EQ(Global("v"), "42");
  EXPECT_EQ(Global("absent"), "cannot read scripts/absent.lua: No such file or directory");
}

TEST_F(LuaHostTest, RequireRunsAModuleFromTheArchiveOnce) {
  // The modules exist only in the archive; the host holds other texts.
  const std::filesystem::path packed = mTop / "packed";
  // Writes into a staging folder that is only the packer's input; it is deleted after packing, so
  // these modules can then be read from the archive alone.
  auto pack = [&](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((packed / relative).parent_path());
    std::ofstream(packed / relative, std::ios::binary) << text;
  };
  pack("scripts/mod.lua", "loads = (loads or 0) + 1\nreturn { name = _REQUIREDNAME }\n");
  pack("scripts/quiet.lua", "quietRan = 'yes'\n");
  // Requires itself while still loading, which must end in an error and not in endless recursion.
  pack("scripts/loop.lua", "require 'scripts/loop'\n");
  pack("scripts/broken.lua", "return {\n");
  pack("scripts/fails.lua", "failRuns = (failRuns or 0) + 1\nerror('module failed')\n");
  // Its name ends in .luc, which the default path does not try; the script below reaches it by
  // setting LUA_PATH to 'lib/?.luc', where the question mark is replaced by the module name.
  pack("lib/compiled.luc", Compile("return 'precompiled'"));
  Put("scripts/hostonly.lua", "return 'from the host folder'");
  std::string error;
  ASSERT_TRUE(PackFolder(packed.string(), (mTop / "archive.xml").string(), PackOptions(), nullptr, &error)) << error;
  std::filesystem::remove_all(packed);
  cArchiveFileSystem* archive = MountArchive(&mManager, "archive.xml");
  ASSERT_NE(archive, nullptr);

  // The second require of scripts/mod gives the table kept in _LOADED, so the module body runs
  // once. With LUA_PATH unset the path is '?;?.lua': 'scripts/mod' is tried as it stands and then
  // as 'scripts/mod.lua'. Failing modules are called through pcall so that one script can collect
  // all the messages.
  EXPECT_EQ(Run("a = require('scripts/mod')\n"
                "b = require 'scripts/mod'\n"
                "same = tostring(a == b)\n"
                "name = a.name\n"
                "quiet = tostring(require('scripts/quiet'))\n"
                "kept = tostring(_LOADED['scripts/mod'] == a)\n"
                "strings = tostring(require('string') == string)\n"
                "LUA_PATH = 'lib/?.luc'\n"
                "compiled = require 'compiled'\n"
                "LUA_PATH = nil\n"
                "local ok\n"
                "ok, missing = pcall(require, 'scripts/absent')\n"
                "ok, loop = pcall(require, 'scripts/loop')\n"
                "ok, broken = pcall(require, 'scripts/broken')\n"
                "ok, fails = pcall(require, 'scripts/fails')\n"
                "ok, fails = pcall(require, 'scripts/fails')\n"
                "ok, escape = pcall(require, '../outside')\n"
                "ok, empty = pcall(require, '')\n"
                "hostonly = require 'scripts/hostonly'\n",
                "main.lua"),
            nullptr);
  EXPECT_EQ(Global("same"), "true");
  EXPECT_EQ(Global("loads"), "1");
  EXPECT_EQ(Global("name"), "scripts/mod");
  EXPECT_EQ(Global("quiet"), "true");  // a module that returns nothing counts as true
  EXPECT_EQ(Global("quietRan"), "yes");
  EXPECT_EQ(Global("kept"), "true");
  EXPECT_EQ(Global("strings"), "true");
  EXPECT_EQ(Global("compiled"), "precompiled");
  EXPECT_EQ(Global("missing"), "could not load package 'scripts/absent' from path '?;?.lua'");
  EXPECT_NE(Global("loop").find("loop or previous error loading module 'scripts/loop'"), std::string::npos);
  // A module that does not compile is reported as a loading error, distinct from one that was not
  // found and from one that raised an error while running.
  EXPECT_NE(Global("broken").find("error loading package 'scripts/broken'"), std::string::npos);
  EXPECT_NE(Global("fails").find("module failed"), std::string::npos);
  EXPECT_EQ(Global("failRuns"), "2");  // a failed module is tried again
  EXPECT_NE(Global("escape").find("could not load package"), std::string::npos);
  // The empty name is refused with a message of its own, unlike '../outside', which fails as a
  // package that cannot be found.
  EXPECT_NE(Global("empty").find("not a module name"), std::string::npos);
  // A path the archive does not hold falls back to the content folder.
  EXPECT_EQ(Global("hostonly"), "from the host folder");
  // The name is set only while a module runs; the module saw it as 'scripts/mod', and afterwards
  // it is unset again.
  EXPECT_EQ(Global("_REQUIREDNAME"), "nil");
  EXPECT_EQ(lua_gettop(mState), 0);

  // The test owns the mounted archive. It has to leave the manager before it is deleted, or the
  // manager would keep a pointer to freed memory.
  mManager.UnregisterFileSystem(archive);
  delete archive;
}

TEST_F(LuaHostTest, ScriptsStayInsideTheContent) {
  // Made beforehand so that the writes below do not depend on io.open creating folders.
  std::filesystem::create_directories(mUserData / "U" / "Temp");
  // The names are checked from fixed lists, because pairs gives no set order and the joined text
  // has to compare exactly. rawget sees only what is really in the table, whatever a metatable
  // might answer.
  EXPECT_EQ(Run("names = {}\n"
                "for _, lib in ipairs({'io', 'os'}) do\n"
                "  local list = {}\n"
                "  for k in pairs(_G[lib]) do list[#list + 1] = k end\n"
                "  names[lib] = list\n"
                "end\n"
                "osNames = ''\n"
                "for _, k in ipairs({'difftime','execute','exit','getenv','tmpname','remove','rename','clock',"
                "'date','time','setlocale'}) do\n"
                "  if rawget(os, k) then osNames = osNames .. k .. ' ' end\n"
                "end\n"
                "ioNames = ''\n"
                "for _, k in ipairs({'popen','tmpfile','input','output','stdin','stdout','stderr','open','lines'}) do\n"
                "  if rawget(io, k) then ioNames = ioNames .. k .. ' ' end\n"
                "end\n"
                "executed = os.execute('touch pwned')\n"
                "home = os.getenv('HOME')\n"
                "diff = os.difftime(10, 4)\n"
                "tmp = os.tmpname()\n"
                "escape = select(2, io.open('../outside.txt', 'w'))\n"
                "absolute = select(2, io.open('/etc/passwd'))\n"
                "local f = assert(io.open('USER|Temp/note.txt', 'w'))\n"
                "f:write('first line\\n', 42, '\\n3.5 tail')\n"
                "f:close()\n"
                "local r = assert(io.open('USER|Temp/note.txt'))\n"
                "line, number, rest = r:read('*l', '*n', '*a')\n"
                "r:close()\n"
                "count = 0\n"
                "for l in io.lines('USER|Temp/note.txt') do count = count + 1 end\n"
                "kind = io.type(r)\n"),
            nullptr);
  // The functions left in os are those the list names; remove, rename, clock, date, time and
  // setlocale are absent. Each name is followed by a space, hence the one at the end.
  EXPECT_EQ(Global("osNames"), "difftime execute exit getenv tmpname ");
  EXPECT_EQ(Global("ioNames"), "open lines ");
  // execute and getenv can still be called, but give nil: no command runs and no environment value
  // is shown.
  EXPECT_EQ(Global("executed"), "nil");
  EXPECT_EQ(Global("home"), "nil");
  EXPECT_EQ(Global("diff"), "6");
  // rfind with position 0 can match only at the start, so this checks that the temporary name
  // begins with Temp/.
  EXPECT_EQ(Global("tmp").rfind("Temp/", 0), 0u);
  // select(2, ...) picks the error message of io.open. An open that succeeded would return only
  // the file, and the global would stay nil.
  EXPECT_NE(Global("escape"), "nil");
  EXPECT_NE(Global("absolute"), "nil");
  EXPECT_FALSE(std::filesystem::exists(mTop.parent_path() / "outside.txt"));
  EXPECT_FALSE(std::filesystem::exists(mTop / "pwned"));
  EXPECT_EQ(Global("line"), "first line");
  // '*l' takes the first line and drops its newline. '*n' reads 42 and stops before the next
  // newline, which is why the rest begins with one.
  EXPECT_EQ(Global("number"), "42");
  EXPECT_EQ(Global("rest"), "\n3.5 tail");
  // The last line has no newline at its end and still counts as a line.
  EXPECT_EQ(Global("count"), "3");
  EXPECT_EQ(Global("kind"), "closed file");
  EXPECT_EQ(savefaults::ReadHostFile(mUserData / "U" / "Temp" / "note.txt"), "first line\n42\n3.5 tail");
}

// A script cannot end the game: os.exit is refused with a warning and the
// script goes on after it.
std::string gExitWarnings;
// Appends, so several warnings would run together in one string; the test searches for a part of
// the text and does not compare the whole.
void KeepExitWarning(const char* text) { gExitWarnings += text; }

TEST_F(LuaHostTest, OsExitIsRefusedWithAWarning) {
  gExitWarnings.clear();
  // Takes the place of the hook SetUp installed, so this test reads gExitWarnings and not
  // gWarnings.
  SetLuaWarningHook(&KeepExitWarning);
  EXPECT_EQ(Run("os.exit(3)\nafter = 'still running'\n"), nullptr);
  SetLuaWarningHook(nullptr);
  EXPECT_EQ(Global("after"), "still running");
  EXPECT_NE(gExitWarnings.find("os.exit: refused"), std::string::npos) << gExitWarnings;
}

TEST_F(LuaHostTest, AScriptsWriteNeverLosesTheLastGoodFile) {
  std::filesystem::create_directories(mUserData / "U" / "Temp");
  const std::filesystem::path note = mUserData / "U" / "Temp" / "note.txt";
  // The lambda is the save under test: it rewrites the note through a script and reports whether
  // the script believed it was stored. The helper runs it against a file that already holds a good
  // note.
  const int writes =
      savefaults::ExpectSaveNeverLosesTheOldFile(note, "the last good note",
                                                 [&] {
                                                   // saved is 'true' only if write gave a result and
                                                   // close returned true. The error is checked first
                                                   // because a script stopped by its assert never sets
                                                   // saved, which could still hold the value of an
                                                   // earlier run.
                                                   const char* error =
                                                       Run("local f = assert(io.open('USER|Temp/note.txt', 'w'))\n"
                                                           "local wrote = f:write('first ', 2, ' third')\n"
                                                           "local closed = f:close()\n"
                                                           "saved = tostring(wrote ~= nil and closed)\n");
                                                   return error == nullptr && Global("saved") == "true";
                                                 },
                                                 {.drive = 'U'});
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(savefaults::ReadHostFile(note), "first 2 third");

  // A close that cannot store the bytes answers as Lua's io does.
  Platform::FailFileOps(Platform::FileOp::Flush, Platform::kErrorDiskFull);
  EXPECT_EQ(Run("local f = assert(io.open('USER|Temp/note.txt', 'w'))\n"
                "f:write('lost')\n"
                "closed, message, number = f:close()\n"
                "closed = tostring(closed)\n"),
            nullptr);
  // The failure surfaces at close, as nil, a message and the error number. A script that ignores
  // the results of close would not learn that its text was lost.
  EXPECT_EQ(Global("closed"), "nil");
  EXPECT_EQ(Global("message"), "No space left on device");
  EXPECT_EQ(Global("number"), "28");
  // The failed save leaves the earlier text in place, even though the file was opened for writing
  // from scratch.
  EXPECT_EQ(savefaults::ReadHostFile(note), "first 2 third");
}

TEST_F(LuaHostTest, ScriptsCannotPlantCode) {
  // Counts its own runs, so the test can tell that no script managed to run it and that the host
  // later ran it exactly once.
  Put("scripts/startup.luc", Compile("startupRan = (startupRan or 0) + 1"));
  const std::string planted = Compile("planted = 'ran'");
  // Three files on the user's drive: bytecode under a .luc name, bytecode under another name
  // ending in c, and plain source under a .luc name. Only the last may load.
  PutUser("planted.luc", planted);
  PutUser("notes.doc", planted);
  PutUser("source.luc", "fromUserSource = 'text'");
  // First tries to open names ending in c for writing, in several spellings and modes, plus a MEM|
  // path. Then tries every loader on bytecode from the user's drive. try adds to loaded only when
  // a call succeeded and gave a value; loadfile reports failure as nil, so it passes true for ok.
  EXPECT_EQ(
      Run("dumpType = type(string.dump)\n"
          "refusals = ''\n"
          "for _, case in ipairs({{'scripts/startup.luc', 'wb'}, {'scripts\\\\startup.luc', 'a'},\n"
          "    {'HOST|scripts/startup.luc', 'r+'}, {'D:\\\\scripts\\\\new.luc', 'w'},\n"
          "    {'MEM|4096', 'w'}}) do\n"
          "  local f, message, number = io.open(case[1], case[2])\n"
          "  refusals = refusals .. tostring(f) .. ' ' .. message .. ' ' .. number .. ';'\n"
          "end\n"
          // The content's own bytecode copied to the user's drive by a
          // script is refused there under every name and every loader.
          "local r = assert(io.open('scripts/startup.luc'))\n"
          "local bytes = r:read('*a')\n"
          "r:close()\n"
          "local w = assert(io.open('USER|copy.luc', 'w'))\n"
          "w:write(bytes)\n"
          "assert(w:close())\n"
          "loaded = ''\n"
          "local function try(what, ok, result, message)\n"
          "  if ok and result then loaded = loaded .. what .. ' ' end\n"
          "end\n"
          "for _, name in ipairs({'USER|planted.luc', 'USER|notes.doc', 'USER|copy.luc', 'USER|PLANTED.LUC'}) do\n"
          "  try('loadfile ' .. name, true, loadfile(name))\n"
          "  try('dofile ' .. name, pcall(dofile, name))\n"
          "end\n"
          "LUA_PATH = 'USER|?.luc;USER|?.doc'\n"
          "try('require planted', pcall(require, 'planted'))\n"
          "try('require notes', pcall(require, 'notes'))\n"
          "LUA_PATH = nil\n"
          "try('loadstring', true, loadstring(bytes))\n"
          "userMessage = select(2, loadfile('USER|planted.luc'))\n"
          "userSource = loadfile('USER|source.luc')\n"
          "userSource()\n"),
      nullptr);
  EXPECT_EQ(Global("dumpType"), "nil");
  // Each refusal is the usual io.open triple of nil, message and number, and repeats the name as
  // the script spelled it.
  EXPECT_EQ(Global("refusals"),
            "nil scripts/startup.luc: Permission denied 13;"
            "nil scripts\\startup.luc: Permission denied 13;"
            "nil HOST|scripts/startup.luc: Permission denied 13;"
            "nil D:\\scripts\\new.luc: Permission denied 13;"
            "nil MEM|4096: Permission denied 13;");
  EXPECT_EQ(Global("loaded"), "");
  // The planted chunk returns nothing, so a dofile that ran it would not show in loaded. This
  // global would give it away, as startupRan does for the copied start-up chunk.
  EXPECT_EQ(Global("planted"), "nil");
  // A different message from the one about names: here the name is allowed to hold bytecode, but
  // the place is not.
  EXPECT_EQ(Global("userMessage"), "USER|planted.luc: precompiled chunks load only from the game's content");
  EXPECT_EQ(Global("fromUserSource"), "text");  // source text under such a name is no code planted
  EXPECT_EQ(Global("startupRan"), "nil");
  EXPECT_FALSE(std::filesystem::exists(mTop / "scripts" / "new.luc"));

  // The content's own precompiled start-up still runs, untouched.
  EXPECT_EQ(DoScript("scripts\\startup.luc", 0), nullptr);
  EXPECT_EQ(Global("startupRan"), "1");
}

TEST_F(LuaHostTest, PrintAndIoWriteGoToTheDebugOutput) {
  DebugCapture capture;
  EXPECT_EQ(Run("print('hello', 1, nil, true)\nio.write('written', 7, '\\n')\n"), nullptr);
  // print puts tabs between its values and a newline at the end, while io.write joins them with
  // nothing in between.
  EXPECT_TRUE(capture.Contains("hello\t1\tnil\ttrue\n"));
  EXPECT_TRUE(capture.Contains("written7\n"));
}

TEST_F(LuaHostTest, StartupMessagesRunInStateZeroAndEmpty) {
  DebugCapture capture;
  // Returns how many messages are queued. The queue holds three: a fourth is dropped and the count
  // stays at 3.
  EXPECT_EQ(QueueStartupMessage("queued1 = 1"), 1);
  EXPECT_EQ(QueueStartupMessage("queued2 = 2"), 2);
  EXPECT_EQ(QueueStartupMessage("this is not lua"), 3);
  EXPECT_EQ(QueueStartupMessage("queued4 = 4"), 3);  // the queue is full
  // A message that fails to compile does not stop the flush: its error is printed and the queue
  // still ends up empty.
  FlushStartupMessages();
  EXPECT_EQ(GetStartupMessageCount(), 0);
  EXPECT_EQ(Global("queued1"), "1");
  EXPECT_EQ(Global("queued2"), "2");
  EXPECT_TRUE(capture.Contains("\n\r/:"));
  EXPECT_EQ(Global("queued4"), "nil");

  // The whole text is 5 + 300 + 1 = 306 bytes, so the cut loses the closing quote. The message
  // fails to compile, and the queue must empty all the same.
  const std::string longText = "x = '" + std::string(300, 'a') + "'";
  QueueStartupMessage(longText.c_str());  // cut to 255 bytes: an unfinished string
  FlushStartupMessages();
  EXPECT_EQ(GetStartupMessageCount(), 0);
}

TEST_F(LuaHostTest, ResumeResultsInTheOldForm) {
  ASSERT_EQ(Run("co = coroutine.create(function() coroutine.yield(1) end)\n"
                "bad = coroutine.create(function() error('boom') end)\n"),
            nullptr);
  lua_getglobal(mState, "co");
  lua_State* thread = lua_tothread(mState, -1);
  // Starts as true so that the false expected after the first resume has to be written by
  // LuaResume.
  bool finished = true;
  // A yield gives 0, not LUA_YIELD as lua_resume does in 5.1, so finished is the only way to tell
  // a yield from the end of the coroutine.
  EXPECT_EQ(LuaResume(thread, 0, &finished), 0);
  EXPECT_FALSE(finished);
  // Drops the yielded 1 so that the thread is resumed with an empty stack and no arguments.
  lua_settop(thread, 0);
  EXPECT_EQ(LuaResume(thread, 0, &finished), 0);
  EXPECT_TRUE(finished);
  lua_getglobal(mState, "bad");
  // An error keeps its code and also sets finished to false, so the code has to be looked at
  // first.
  EXPECT_EQ(LuaResume(lua_tothread(mState, -1), 0, &finished), LUA_ERRRUN);
  EXPECT_FALSE(finished);
  lua_settop(mState, 0);
}

TEST_F(LuaHostTest, CollectionStartsAtTheThreshold) {
  // Starts from a low count, which leaves room to make garbage below the threshold.
  CollectLuaGarbage(0);
  // Garbage below 1000 KB is not collected.
  int previous = lua_gc(mState, LUA_GCCOUNT, 0);
  bool dropped = false;
  // lua_gc reports whole kilobytes, and a count lower than the one before means that something was
  // freed. The number in each string makes it new; Lua would share equal strings and the count
  // would not grow.
  for (int i = 0; i < 40000 && !dropped; ++i) {
    lua_pushfstring(mState, "garbage string number %d with some padding to make it longer", i);
    lua_pop(mState, 1);
    const int now = lua_gc(mState, LUA_GCCOUNT, 0);
    if (now < previous) dropped = true;
    previous = now;
    // Stops short of 1000 so that the first part never reaches the point where a collection is
    // due.
    if (now > 900) break;
  }
  EXPECT_FALSE(dropped) << previous;
  // Far above it, the collector runs.
  for (int i = 0; i < 200000 && !dropped; ++i) {
    lua_pushfstring(mState, "more garbage %d with some padding to make it longer still", i);
    lua_pop(mState, 1);
    const int now = lua_gc(mState, LUA_GCCOUNT, 0);
    if (now < previous) dropped = true;
    previous = now;
  }
  EXPECT_TRUE(dropped);
}

TEST(LuaAllocator, AStateLivesOnTheHeapItIsGiven) {
  // Four megabytes, which the heap carves up in place; the vector has to outlive the heap.
  std::vector<unsigned char> block(4 << 20);
  HeapInterface* heap = HeapInterface::Create(block.data(), block.size());
  ASSERT_NE(heap, nullptr);
  // The baseline for two later checks: after lua_close the heap must be back at exactly this
  // figure, so a single block Lua did not return would show.
  const int32_t usedBefore = heap->GetUsedMemory();
  lua_State* state = LuaNewState(heap);
  ASSERT_NE(state, nullptr);
  luaL_openlibs(state);
  ASSERT_EQ(luaL_loadstring(state, "t = {} for i = 1, 1000 do t[i] = tostring(i) end"), 0);
  ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0);
  EXPECT_GT(heap->GetUsedMemory(), usedBefore + 10000);
  lua_close(state);
  EXPECT_EQ(heap->GetUsedMemory(), usedBefore);

  // A failed allocation keeps the old block.
  void* block1 = LuaRealloc(heap, nullptr, 0, 64);
  ASSERT_NE(block1, nullptr);
  std::memset(block1, 0x5A, 64);
  // Asks for 1 GB from a 4 MB heap. The null result must leave block1 valid and untouched, because
  // Lua goes on using the old block when growing fails.
  EXPECT_EQ(LuaRealloc(heap, block1, 64, size_t{1} << 30), nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block1)[63], 0x5A);

  // With the heap full, a shrink keeps the old, larger block.
  std::vector<void*> filler;
  // Fills with large pieces first and then smaller ones, so that the gaps left by one size are
  // used up by the next and no room remains for a new 32-byte block.
  for (size_t size : {size_t{65536}, size_t{1024}, size_t{16}}) {
    while (void* p = heap->Allocate(size)) filler.push_back(p);
  }
  // Lua 5.1 assumes that shrinking a block cannot fail, so a null result here would break it.
  // Keeping the 64 bytes is a valid answer to a request for 32.
  EXPECT_EQ(LuaRealloc(heap, block1, 64, 32), block1);
  for (void* p : filler) heap->Free(p);
  LuaFree(heap, block1);

  // Out of memory inside Lua is Lua's memory error.
  lua_State* small = LuaNewState(heap);
  ASSERT_NE(small, nullptr);
  luaL_openlibs(small);
  // An 8 MB string cannot fit in the 4 MB heap, so the allocation must fail while the script runs.
  ASSERT_EQ(luaL_loadstring(small, "local s = string.rep('x', 8 * 1024 * 1024)"), 0);
  EXPECT_EQ(lua_pcall(small, 0, 0, 0), LUA_ERRMEM);
  // The state has to be closed before the heap is destroyed, since all its memory lies there. The
  // check below shows that a state which ran out of memory still returns everything.
  lua_close(small);
  EXPECT_EQ(heap->GetUsedMemory(), usedBefore);
  HeapInterface::Destroy(heap);
}

}  // namespace
