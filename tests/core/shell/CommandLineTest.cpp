// Launch data to arguments, the console kind, and the command-line options,
// with the edge cases at the ends of the line and of the buffers.
#include "core/shell/CommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Launch.h"
#include "support/DebugCapture.h"

namespace {

// Checks how launch text becomes an argument list and how that list sets the console kind, the
// start-up script name and the archive switch. Most tests go through Launch, which hands words to
// the platform, builds mArguments from them and parses the result; others call the text splitter
// or the parser directly to reach one limit alone. The parsed options live in process-wide state,
// so the fixture resets them before and after each test. DebugCapture holds the log output, which
// is how ignored words and cut text are observed.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCommandLineState(); }
  void TearDown() override {
    // The launch arguments belong to the process, not to the fixture, so words left here would
    // still be set when the next test starts.
    Platform::SetLaunchArguments(0, nullptr);
    ResetCommandLineState();
  }

  // Launches with the words as the program's arguments and parses the line.
  void Launch(const std::vector<const char*>& words) {
    Platform::SetLaunchArguments(static_cast<int>(words.size()), words.data());
    // Building must come first, because the parser reads the count and pointers that this call
    // stores in mArguments. Launch does no reset itself; the loops over cases do that before each
    // row.
    BuildArgumentsFromLaunchData(&mArguments);
    ParseCommandLine(mArguments.mCount, mArguments.mpArguments);
  }
  std::vector<std::string> Words() const {
    // Copying into std::string makes comparisons go by content, where the raw entries would
    // compare as pointers.
    return std::vector<std::string>(mArguments.mpArguments, mArguments.mpArguments + mArguments.mCount);
  }

  LaunchArguments mArguments{};
};

TEST_F(CommandLineTest, LaunchTextsSetTheConsoleKindAndTheOptions) {
  struct Case {
    std::vector<const char*> words;
    int32_t kind;
    const char* script;
    int32_t archive;
  };
  // Parsing starts at word 0, so an option in first place counts, while "game.xbe" there is passed
  // over. In the second row teststation takes rig7 as its host name and parsing goes on at
  // -noarchive, giving archive 0. Option and host words match in either case, and when -noarchive
  // and -archive both appear the later one decides.
  const Case cases[] = {
      {{"-host", "devkit", "-script", "scripts/test.lua"}, kConsoleDevKit, "scripts/test.lua", 1},
      {{"-host", "teststation", "rig7", "-noarchive"}, kConsoleTestStation, kDefaultStartupScript, 0},
      {{"-HOST", "DevKit", "-NOARCHIVE"}, kConsoleDevKit, kDefaultStartupScript, 0},
      {{"-noarchive", "-archive"}, kConsoleRetail, kDefaultStartupScript, 1},
      // A host word that is neither kind is examined as an option itself.
      {{"-host", "-noarchive"}, kConsoleRetail, kDefaultStartupScript, 1},
      {{"-host", "other", "-noarchive"}, kConsoleRetail, kDefaultStartupScript, 0},
      // An option missing its word at the end of the line is ignored.
      {{"-noarchive", "-script"}, kConsoleRetail, kDefaultStartupScript, 0},
      {{"-noarchive", "-host"}, kConsoleRetail, kDefaultStartupScript, 0},
      {{"-host", "teststation"}, kConsoleTestStation, kDefaultStartupScript, 1},
      {{"game.xbe", "-script", "a.lua"}, kConsoleRetail, "a.lua", 1},
  };
  for (const Case& c : cases) {
    // Each row expects defaults for whatever it does not set: the fourth wants kConsoleRetail
    // straight after a row that left kConsoleDevKit.
    ResetCommandLineState();
    Launch(c.words);
    EXPECT_EQ(ConsoleKind, c.kind) << c.words[0];
    EXPECT_STREQ(GetStartupScriptName(), c.script) << c.words[0];
    EXPECT_EQ(GetArchiveSwitch(), c.archive) << c.words[0];
  }
}

TEST_F(CommandLineTest, BlanksSplitWordsWithoutEmptyOnes) {
  LaunchArguments arguments{};
  // A first argument of 3 has the text read as a command line; the next test passes 1 with a
  // usable text and gets no arguments.
  BuildArgumentsFromLaunchText(3, "-script   a.lua  -noarchive", &arguments);
  EXPECT_EQ(std::vector<std::string>(arguments.mpArguments, arguments.mpArguments + arguments.mCount),
            (std::vector<std::string>{"-script", "a.lua", "-noarchive"}));

  // A blank at the very start leaves word 0 empty.
  BuildArgumentsFromLaunchText(3, " -noarchive", &arguments);
  // An assertion that stops the test is needed here, since the lines below index entries that
  // exist only if the count is right.
  ASSERT_EQ(arguments.mCount, 2);
  EXPECT_STREQ(arguments.mpArguments[0], "");
  EXPECT_STREQ(arguments.mpArguments[1], "-noarchive");

  // Tabs are no separators on this line.
  BuildArgumentsFromLaunchText(3, "a\tb", &arguments);
  ASSERT_EQ(arguments.mCount, 1);
  EXPECT_STREQ(arguments.mpArguments[0], "a\tb");
}

TEST_F(CommandLineTest, NoCommandLineLeavesNoArguments) {
  Launch({});
  EXPECT_EQ(mArguments.mCount, 0);
  EXPECT_EQ(ConsoleKind, kConsoleRetail);

  LaunchArguments arguments{};
  BuildArgumentsFromLaunchText(1, "-host devkit", &arguments);  // not a host command line
  EXPECT_EQ(arguments.mCount, 0);
  BuildArgumentsFromLaunchText(3, "", &arguments);
  EXPECT_EQ(arguments.mCount, 0);
  BuildArgumentsFromLaunchText(3, nullptr, &arguments);
  EXPECT_EQ(arguments.mCount, 0);
  EXPECT_EQ(ConsoleKind, kConsoleRetail);
}

TEST_F(CommandLineTest, IgnoredWordsAreNamedInTheLog) {
  struct Case {
    std::vector<const char*> words;
    const char* logged;  // null: nothing is ignored
  };
  const Case cases[] = {
      {{"-host", "devkit", "-script", "a.lua", "-noarchive", "-archive"}, nullptr},
      {{"-host", "teststation", "rig7"}, nullptr},
      {{"-norachive"}, "'-norachive' is not an option of the game; ignored"},
      {{"--content", "-noarchive"}, "'--content' is not an option of the game; ignored"},
      {{"-noarchive", "-script"}, "-script needs a script name after it; ignored"},
      {{"-host"}, "-host needs devkit or teststation after it; ignored"},
      {{"-host", "teststation"},
       "-host teststation needs a host name after it; the console is a test station all the same"},
      {{"-host", "other"}, "-host other is neither devkit nor teststation; it sets no console kind"},
      // The word a -script takes is its name, never an option.
      {{"-script", "-noarchive"}, nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each row keeps messages of earlier rows out of the check that nothing was
    // logged.
    DebugCapture capture;
    ResetCommandLineState();
    Launch(c.words);
    // Reporting is a separate pass over the same words, made after parsing.
    ReportIgnoredWords(mArguments.mCount, mArguments.mpArguments);
    if (c.logged == nullptr) {
      EXPECT_FALSE(capture.Contains("Command line:")) << capture.Text();
    } else {
      EXPECT_TRUE(capture.Contains(std::string("Command line: ") + c.logged)) << capture.Text();
    }
  }
}

TEST_F(CommandLineTest, LongLinesAreCutAtTheBuffers) {
  DebugCapture capture;
  // 30 words: only the first 22 become arguments.
  std::vector<std::string> text;
  std::vector<const char*> words;
  for (int i = 0; i < 30; ++i) text.push_back("w" + std::to_string(i));
  // Pointers are taken only once text is complete. A later push_back could reallocate the vector
  // and move the short strings, leaving the earlier c_str() pointers dangling.
  for (const std::string& w : text) words.push_back(w.c_str());
  Launch(words);
  ASSERT_EQ(mArguments.mCount, LaunchArguments::kMaxArguments);
  EXPECT_EQ(Words().back(), "w21");
  EXPECT_TRUE(capture.Contains("only the first 22 words are read; 'w22 w23")) << capture.Text();
  // The 30 words take 80 characters and 29 blanks, 109 bytes in all, so the word limit is reached
  // well before the byte limit.
  EXPECT_FALSE(capture.Contains("bytes of the launch text"));

  // A 300-character word keeps 255 characters; the buffer stays terminated.
  const std::string longWord(300, 'x');
  // Joined with a blank, the line is 300 + 1 + 10 = 311 bytes. The first 255 are kept, and the 56
  // cut off are 45 x's, the blank and the whole of -noarchive, which is why the archive switch
  // stays 1 below.
  Launch({longWord.c_str(), "-noarchive"});
  ASSERT_EQ(mArguments.mCount, 1);
  EXPECT_EQ(std::string(mArguments.mpArguments[0]), std::string(255, 'x'));
  EXPECT_EQ(mArguments.mText[LaunchArguments::kTextBytes - 1], '\0');
  EXPECT_EQ(GetArchiveSwitch(), 1);
  EXPECT_TRUE(capture.Contains("only the first 255 bytes of the launch text are read; 'xxxxx")) << capture.Text();
  EXPECT_TRUE(capture.Contains("x -noarchive' is cut off")) << capture.Text();
}

TEST_F(CommandLineTest, AScriptNameThatDoesNotFitIsRefused) {
  DebugCapture capture;
  // One character too long: the name fills the buffer and leaves no room for the terminator.
  // Calling ParseCommandLine directly avoids the 255-byte limit of the launch text, so only the
  // name buffer is tested.
  const std::string name(kStartupScriptNameBytes, 's');
  const char* words[] = {"-script", name.c_str()};
  ParseCommandLine(2, words);
  // The refused name is dropped whole; no shortened version of it replaces the default.
  EXPECT_STREQ(GetStartupScriptName(), kDefaultStartupScript);
  EXPECT_TRUE(capture.Contains("-script"));

  const std::string fits(kStartupScriptNameBytes - 1, 's');
  const char* fitting[] = {"-script", fits.c_str()};
  ParseCommandLine(2, fitting);
  EXPECT_EQ(std::string(GetStartupScriptName()), fits);
}

}  // namespace
