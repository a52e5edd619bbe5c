// Movie names with the suffix of the video standard, and the bound of the
// name buffer.
#include "core/shell/MoviePath.h"

#include <string>

#include <gtest/gtest.h>

#include "support/DebugCapture.h"

namespace {

TEST(MoviePath, SuffixFollowsTheRefreshRate) {
  char path[kMoviePathBytes];
  ASSERT_TRUE(BuildMoviePath("Movies\\Intro", 60, path));
  EXPECT_STREQ(path, "Movies\\Intro-ntsc.xmv");
  for (uint32_t hz : {50u, 0u, 59u, 61u, 100u}) {
    ASSERT_TRUE(BuildMoviePath("Movies\\Intro", hz, path));
    EXPECT_STREQ(path, "Movies\\Intro-pal.xmv") << hz;
  }
}

TEST(MoviePath, ANameThatDoesNotFitIsNotCut) {
  DebugCapture capture;
  char path[kMoviePathBytes];
  const std::string fits(kMoviePathBytes - 1 - 9, 'm');  // "-ntsc.xmv" is 9 bytes
  ASSERT_TRUE(BuildMoviePath(fits.c_str(), 60, path));
  EXPECT_EQ(std::string(path), fits + "-ntsc.xmv");
  const std::string tooLong = fits + "m";
  EXPECT_FALSE(BuildMoviePath(tooLong.c_str(), 60, path));
  EXPECT_STREQ(path, "");
  EXPECT_FALSE(BuildMoviePath(nullptr, 60, path));
}

}  // namespace
