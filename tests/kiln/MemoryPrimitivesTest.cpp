// The memory primitives: signed counts, overlap in memmove, the byte
// difference of memcmp and the address-aligned pattern of memfill32.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Kiln/MemoryPrimitives.h"

namespace {

TEST(MemoryPrimitivesTest, CopyMoveSet) {
  char buffer[16] = "abcdefghij";
  // Counts are signed, so zero and -3 both copy nothing; read as an unsigned size, -3 would become
  // a huge length. The destination is still returned.
  EXPECT_EQ(Kiln::memcpy(buffer, "XY", 0), buffer);
  EXPECT_EQ(Kiln::memcpy(buffer, "XY", -3), buffer);
  EXPECT_STREQ(buffer, "abcdefghij");
  // A plain forward copy would reread bytes it had just written and give "abababahij", so this
  // move has to run from the end.
  Kiln::memmove(buffer + 2, buffer, 5);  // overlapping, destination above
  EXPECT_STREQ(buffer, "ababcdehij");
  Kiln::memmove(buffer, buffer + 3, 4);  // overlapping, destination below
  EXPECT_STREQ(buffer, "bcdecdehij");
  Kiln::memset(buffer + 1, 'z', 3);
  EXPECT_STREQ(buffer, "bzzzcdehij");
  Kiln::memset(buffer, 'q', 0);
  EXPECT_EQ(buffer[0], 'b');
}

TEST(MemoryPrimitivesTest, CompareReturnsTheByteDifference) {
  EXPECT_EQ(Kiln::memcmp("abc", "abc", 3), 0);
  // The result is the difference of the first unequal pair, here -1.
  EXPECT_EQ(Kiln::memcmp("abc", "abd", 3), 'c' - 'd');
  EXPECT_EQ(Kiln::memcmp("\xFF", "\x01", 1), 254);  // bytes are unsigned
  EXPECT_EQ(Kiln::memcmp("x", "y", 0), 0);
}

TEST(MemoryPrimitivesTest, PatternFillFollowsAddresses) {
  // The alignment makes i % 4 equal to the address modulo 4, which the expected value relies on.
  alignas(4) unsigned char buffer[20];
  for (int start = 0; start < 4; ++start) {
    for (int bytes : {0, 1, 3, 4, 7, 13}) {
      std::memset(buffer, 0xEE, sizeof buffer);
      Kiln::memfill32(buffer + start, 0x44332211u, bytes);
      for (int i = 0; i < static_cast<int>(sizeof buffer); ++i) {
        const bool inside = i >= start && i < start + bytes;
        // The address picks the pattern byte: start 1 with 3 bytes writes 22 33 44, not 11 22 33.
        const unsigned char expected = inside ? static_cast<unsigned char>(0x11 * ((i % 4) + 1)) : 0xEE;
        EXPECT_EQ(buffer[i], expected) << "start " << start << " bytes " << bytes << " at " << i;
      }
    }
  }
}

}  // namespace
