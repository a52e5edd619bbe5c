// The script string library's pattern functions: the same results as Lua's
// own library for a table of patterns (told apart by running both), the
// budget that stops a backtracking pattern, and the refusals.
#include "core/lua/LuaPatterns.h"

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/LuaHost.h"
#include "core/lua/LuaLibraries.h"
#include "core/lua/LuaLoader.h"

namespace {

// Runs the chunk and gives its results (or its error) as one text.
std::string RunChunk(lua_State* state, const char* chunk) {
  // Clears what the last chunk left behind. The chunk runs inside pcall, so the first field is
  // true or false and the rest are its results or its error: finding 'o w' in 'hello world' gives
  // "true|5|7".
  lua_settop(state, 0);
  const std::string wrapped = std::string("local r = {pcall(function() ") + chunk +
                              " end)} for i = 1, #r do r[i] = tostring(r[i]) end return table.concat(r, '|')";
  // If the wrapped chunk does not compile, or joining its results fails, the error text is
  // returned in place of the results.
  if (luaL_loadstring(state, wrapped.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) return lua_tostring(state, -1);
  return lua_tostring(state, -1);
}

// The table holds no expected results, since the second state supplies them; a new case needs only
// the chunk. The cases near the end are malformed patterns and bad replacements, whose error texts
// must match too.
constexpr const char* kCases[] = {
    "return string.find('hello world', 'o w')",
    "return string.find('hello world', 'l+')",
    "return string.find('hello', 'l', 1, true)",
    "return string.find('a.b', '.', 1, true)",
    "return string.find('hello', '')",
    "return string.find('hello', '', 10)",
    "return string.find('hello', 'l', -2)",
    "return string.find('key = value', '(%w+)%s*=%s*(%w+)')",
    "return string.match('key = value', '(%w+)%s*=%s*(%w+)')",
    "return string.match('2024-05-06', '(%d+)-(%d+)-(%d+)')",
    "return string.match('  trim  ', '^%s*(.-)%s*$')",
    "return string.match('f(a(b)c)d', '%b()')",
    "return string.match('THE (quick) fox', '%f[%a]%a+', 5)",
    "return string.match('hello', '()ll()')",
    "return string.match('aaa', 'a-b')",
    "return string.match('abcabc', '(abc)%1')",
    "return string.match('[x]', '[%[]')",
    "return string.match('a-z', '[a%-z]+')",
    "return string.match('hello', '[^aeiou]+')",
    "return string.match('x=1, y=2', 'y=(%d)$')",
    "return string.match('abc', '^b')",
    "return string.match('ab$', 'b$')",
    "return string.match('\\0a\\0', '%z(a)')",
    "return string.gsub('hello world', 'o', '0')",
    "return string.gsub('hello world', '(%w+)', '<%1>')",
    "return string.gsub('hello world', '%w+', '%0 %0', 1)",
    "return string.gsub('abc', '', '-')",
    "return string.gsub('$name is $age', '%$(%w+)', {name='Ana', age=7})",
    "return string.gsub('1 2 3', '%d', function(d) return d * 2 end)",
    "return string.gsub('abc', 'b', function() return nil end)",
    "return string.gsub('abc', '^a', 'x')",
    "return string.gsub('abc', 'b', '%%')",
    "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
    "return table.concat(t, ',')",
    "local t = {} for w in string.gmatch('one two  three', '%a*') do t[#t + 1] = '<' .. w .. '>' end "
    "return table.concat(t)",
    "local t = {} for w in string.gfind('a1b2', '%d') do t[#t + 1] = w end return table.concat(t)",
    "return string.find('abc', '[a')",
    "return string.find('abc', '%')",
    "return string.find('abc', '(a')",
    "return string.find('abc', 'a)')",
    "return string.find('abc', '%1')",
    "return string.find('abc', '%b')",
    "return string.find('abc', '%f')",
    "return string.gsub('abc', 'a', true)",
    "return string.gsub('abc', '(a)', '%2')",
    "return string.gsub('abc', 'a', {a = {}})",
};

// Holds two separate states that run the same chunks: mOurs with the functions under test, mTheirs
// with Lua's own library as the reference.
class LuaPatternsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mOurs = LuaNewState(nullptr);
    LuaOpenLibraries(mOurs);
    luaL_openlibs(mOurs);  // table, for the cases' own use; string is ours again below
    // Has to come last: luaL_openlibs has just put Lua's own string functions in place, and
    // without this call the tests would compare Lua with itself.
    LuaOpenPatterns(mOurs);
    mTheirs = luaL_newstate();
    luaL_openlibs(mTheirs);
  }
  void TearDown() override {
    lua_close(mOurs);
    lua_close(mTheirs);
  }
  lua_State* mOurs = nullptr;
  lua_State* mTheirs = nullptr;
};

TEST_F(LuaPatternsTest, ResultsAndErrorsAreLuasOwn) {
  // Both states get the same wrapped text, so any chunk name or line number in an error is the
  // same on both sides.
  for (const char* chunk : kCases) EXPECT_EQ(RunChunk(mOurs, chunk), RunChunk(mTheirs, chunk)) << chunk;
}

TEST_F(LuaPatternsTest, ABacktrackingPatternIsStoppedWithinTheBudget) {
  // Lua's own matcher would take far longer than any frame here.
  const std::string result = RunChunk(mOurs, "return string.find(string.rep('a', 40), string.rep('a-', 30) .. 'b')");
  // The stop is an ordinary Lua error that pcall catches, so the script could carry on after it.
  EXPECT_NE(result.find("false|"), std::string::npos) << result;
  EXPECT_NE(result.find("stopped after"), std::string::npos) << result;
}

TEST_F(LuaPatternsTest, DeepPatternsAreRefused) {
  // Each optional item that matches goes one level deeper.
  std::string deep = "return string.find(string.rep('a', 300), '";
  // Ten items past the limit. Each needs a letter to match before it goes deeper, so the 300
  // letters of the subject must stay more than the number of items; lengthen the subject if the
  // limit is raised near that.
  for (int i = 0; i < kMaxPatternDepth + 10; ++i) deep += "a?";
  deep += "')";
  const std::string result = RunChunk(mOurs, deep.c_str());
  EXPECT_NE(result.find("pattern too complex"), std::string::npos) << result;
}

TEST_F(LuaPatternsTest, AnEndlessCallFromTheGameIsStoppedAndTheNextRunsAgain) {
  ASSERT_EQ(luaL_loadstring(mOurs, "while true do end"), 0);
  // The call has to go through LuaProtectedCall, which returns a nonzero code with the message on
  // the stack when the loop is stopped.
  ASSERT_NE(LuaProtectedCall(mOurs, 0, 0), 0);
  EXPECT_NE(std::string(lua_tostring(mOurs, -1)).find(":1: stopped after 100000000 instructions"), std::string::npos);
  lua_settop(mOurs, 0);
  // Sums 1 to 1000, which is 1000 * 1001 / 2 = 500500. The loop before used up its whole
  // allowance, so this also shows that each call starts with a new one and that the state is still
  // usable.
  ASSERT_EQ(luaL_loadstring(mOurs, "local n = 0 for i = 1, 1000 do n = n + i end return n"), 0);
  ASSERT_EQ(LuaProtectedCall(mOurs, 0, 1), 0);
  EXPECT_EQ(lua_tointeger(mOurs, -1), 500500);
}

}  // namespace
