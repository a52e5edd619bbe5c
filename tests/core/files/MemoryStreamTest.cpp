// Memory files: the chunked streams of "MEM", fixed streams over a caller's
// block and the null stream.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/cDynamicMemoryStream.h"
#include "core/files/cFileSystemManager.h"
#include "core/files/cFixedMemoryStream.h"
#include "core/files/cMemFileSystem.h"
#include "core/files/cMemoryBlock.h"
#include "core/files/cNullStream.h"

namespace {

// Multiples of 7 alone would repeat every 256 bytes, so chunks mixed up by a multiple of 256 would
// go unnoticed. The added i / 251 breaks this: byte 0 is 0, while byte 256 is 1792 + 1, which is 1
// after the cut to a char.
std::vector<char> Pattern(int bytes) {
  std::vector<char> data(bytes);
  for (int i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  return data;
}

class MemTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager.RegisterFileSystem(&mMem, "MEM"); }
  // Declared before the manager, so it is destroyed after it and the registered pointer stays
  // valid for the manager's whole life.
  cMemFileSystem mMem;
  cFileSystemManager mManager;
};

TEST_F(MemTest, GrowsByWholeChunks) {
  EXPECT_EQ(cMemFileSystem::Instance(), &mMem);
  // For this file system the part after the bar is not a file name but the chunk size in bytes.
  cStream* stream = mManager.Open("MEM|4096", kOpenReadWrite, 0);
  ASSERT_NE(stream, nullptr);
  auto* dynamic = static_cast<cDynamicMemoryStream*>(stream);
  EXPECT_STREQ(stream->GetPath(), "Dynamic Memory Buffer");
  EXPECT_EQ(stream->GetMode(), kOpenReadWrite);
  EXPECT_EQ(stream->GetRemaining(), 0);

  const std::vector<char> data = Pattern(10000);
  EXPECT_EQ(stream->Write(data.data(), 10000), 10000);
  // 10000 bytes fill two chunks of 4096, which is 8192, and leave 1808 in a third.
  EXPECT_EQ(dynamic->GetChunkCount(), 3u);
  EXPECT_EQ(dynamic->GetLastUsedBytes(), 1808);
  EXPECT_EQ(stream->Tell(), 10000);
  EXPECT_EQ(stream->Seek(0, kSeekFromStart), 0);
  EXPECT_EQ(stream->GetRemaining(), 10000);

  std::vector<char> back(20000);
  EXPECT_EQ(stream->Read(back.data(), 20000), 10000);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), 10000), 0);
  // Reading at the end gives 0 bytes and is not an error.
  EXPECT_EQ(stream->Read(back.data(), 10), 0);

  // Seeks stop at both ends, also across chunks.
  EXPECT_EQ(stream->Seek(-50000, kSeekFromCurrent), 0);
  EXPECT_EQ(stream->Seek(50000, kSeekFromStart), 10000);
  EXPECT_EQ(stream->Seek(-5000, kSeekFromEnd), 5000);
  EXPECT_EQ(stream->GetRemaining(), 5000);
  char byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1), 1);
  EXPECT_EQ(byte, data[5000]);

  // Overwriting in the middle keeps the size; writing on at the end grows it.
  stream->Seek(4095, kSeekFromStart);
  // Offset 4095 is the last byte of the first chunk, so "A" ends one chunk and "B" begins the
  // next.
  EXPECT_EQ(stream->Write("AB", 2), 2);
  stream->Seek(0, kSeekFromEnd);
  EXPECT_EQ(stream->Write(data.data(), 3000), 3000);
  EXPECT_EQ(stream->Tell(), 13000);
  // Three chunks hold 12288 bytes, so a length of 13000 needs a fourth. The free rest of the third
  // chunk is used up first.
  EXPECT_EQ(dynamic->GetChunkCount(), 4u);
  stream->Seek(4095, kSeekFromStart);
  char two[2];
  EXPECT_EQ(stream->Read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "AB");

  // A whole read of everything left.
  stream->Seek(12000, kSeekFromStart);
  cMemoryBlock* block = stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 1000u);
  // The second write began at offset 10000, so offset 12000 holds its data from byte 2000 on.
  EXPECT_EQ(std::memcmp(block->GetData(), data.data() + 2000, 1000), 0);
  delete block;
  EXPECT_EQ(stream->Close(), kFileErrorNone);
}

TEST_F(MemTest, ChunkSizeMustBeANumberOfAtLeastOne) {
  // Covers zero, a negative number, no digits at all, letters, and a number too large for 32 bits.
  for (const char* name : {"MEM|0", "MEM|-5", "MEM|", "MEM|abc", "MEM|99999999999"}) {
    EXPECT_EQ(mManager.Open(name, kOpenReadWrite, 0), nullptr) << name;
    EXPECT_EQ(mManager.GetErrorCode(), kFileErrorInvalidArgument) << name;
  }
  // Leading spaces and a plus sign are accepted in front of the number.
  cStream* stream = mManager.Open("MEM|  +1", kOpenRead, 1);
  ASSERT_NE(stream, nullptr);
  // The write succeeds although the stream was opened with kOpenRead. A fixed stream refuses the
  // same thing.
  EXPECT_EQ(stream->Write("xyz", 3), 3);
  // With chunks of one byte, each of the three bytes gets a chunk of its own.
  EXPECT_EQ(static_cast<cDynamicMemoryStream*>(stream)->GetChunkCount(), 3u);
  EXPECT_EQ(stream->Seek(0, kSeekFromStart), 0);
  char text[4] = {};
  EXPECT_EQ(stream->Read(text, 3), 3);
  EXPECT_STREQ(text, "xyz");
  EXPECT_EQ(stream->Close(), kFileErrorNone);
  EXPECT_FALSE(mMem.Exists("4096"));
  EXPECT_FALSE(mMem.Delete("4096"));
  EXPECT_STREQ(mMem.GetCanonicalPath("a\\b"), "a\\b");
}

TEST_F(MemTest, FirstChunkHandedIn) {
  // Allocated with new[] because the stream takes the block over and frees it on Close. The test
  // must not delete it as well.
  char* chunk = new char[8];
  std::memcpy(chunk, "abcdefgh", 8);
  cDynamicMemoryStream* stream = CreateDynamicMemoryStream(&mMem, chunk, 8, 5, 0);
  ASSERT_NE(stream, nullptr);
  // The chunk holds 8 bytes but only 5 count as written, so reading stops after "abcde".
  EXPECT_EQ(stream->GetRemaining(), 5);
  char text[8] = {};
  EXPECT_EQ(stream->Read(text, 8), 5);
  EXPECT_STREQ(text, "abcde");
  EXPECT_EQ(stream->Close(), kFileErrorNone);  // frees the chunk
  EXPECT_EQ(CreateDynamicMemoryStream(&mMem, nullptr, 0, 0, 0), nullptr);
}

TEST(FixedMemoryStream, StopsAtCapacityAndLength) {
  char memory[8] = {'a', 'b', 'c', 'd'};
  cFixedMemoryStream stream(memory, 8, 4, kOpenReadWrite);
  EXPECT_STREQ(stream.GetPath(), "Fixed Memory Buffer");
  EXPECT_EQ(stream.GetFileSystem(), nullptr);
  EXPECT_EQ(stream.Write("012345", 6), 6);
  // The stream began with a length of 4 in a capacity of 8. Writing six bytes from the start
  // carries the length to 6.
  EXPECT_EQ(stream.GetLength(), 6);
  // Only two of the four bytes fit. They are stored, as the next lines show, but the call reports
  // -1 rather than a partial count.
  EXPECT_EQ(stream.Write("6789", 4), -1);
  EXPECT_EQ(stream.GetLength(), 8);
  EXPECT_EQ(std::string(memory, 8), "01234567");
  EXPECT_EQ(stream.GetErrorCode(), kFileErrorIncompleteWrite);
  EXPECT_EQ(stream.Seek(0, kSeekFromStart), -1);  // unusable until reset
  EXPECT_EQ(stream.Close(), kFileErrorIncompleteWrite);
  EXPECT_EQ(stream.GetMode(), kOpenClosed);

  // Makes the stream usable again after the error. The length of 8 is kept, so seeking 3 back from
  // the end lands on 5.
  stream.Reopen(kOpenRead);
  EXPECT_EQ(stream.Seek(-3, kSeekFromEnd), 5);
  EXPECT_EQ(stream.Seek(100, kSeekFromCurrent), 8);
  EXPECT_EQ(stream.Seek(-100, kSeekFromCurrent), 0);
  EXPECT_EQ(stream.Seek(INT64_MIN, kSeekFromEnd), 0);
  // Adding this offset to the length of 8 would overflow 64 bits, so the clamping has to work
  // without forming that sum.
  EXPECT_EQ(stream.Seek(INT64_MAX, kSeekFromEnd), 8);
  stream.Seek(6, kSeekFromStart);
  char text[8] = {};
  EXPECT_EQ(stream.Read(text, 8), 2);
  EXPECT_STREQ(text, "67");
  EXPECT_EQ(stream.GetRemaining(), 0);
  // Opened for reading: the memory may be read-only, so writes are refused.
  stream.Seek(0, kSeekFromStart);
  EXPECT_EQ(stream.Write("z", 1), -1);
  EXPECT_EQ(memory[0], '0');
  // Close hands back the error left by the refused write.
  EXPECT_EQ(stream.Close(), kFileErrorBadFileNumber);
}

TEST(FixedMemoryStream, LoadWholeFileLeavesItAlive) {
  char memory[] = "text";
  cFixedMemoryStream stream(memory, 4, 4, kOpenRead);
  uint32_t size = 0;
  char* data = LoadWholeFile(&stream, &size, true, 0, 0);
  ASSERT_NE(data, nullptr);
  // Four bytes of text plus the terminator that was asked for; the reported size includes it.
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(data, "text");
  delete[] data;
  // The stream sits on the stack, so the load may close it but must not delete it.
  EXPECT_EQ(stream.GetMode(), kOpenClosed);
}

TEST(NullStream, DropsEverything) {
  cNullStream stream("bit bucket", kOpenWrite);
  EXPECT_STREQ(stream.GetPath(), "bit bucket");
  // The full count is reported so that writers see success, yet the position stays at 0.
  EXPECT_EQ(stream.Write("0123456789", 10), 10);
  EXPECT_EQ(stream.Tell(), 0);
  char buffer[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(stream.Read(buffer, 3), 0);
  EXPECT_STREQ(buffer, "xxx");
  EXPECT_TRUE(stream.IsUsable());
  EXPECT_EQ(stream.Seek(5, kSeekFromStart), 0);
  EXPECT_EQ(stream.GetRemaining(), 0);
  // Starts at a value no write would report, so the 2 below must have been set by FinishWrite.
  int32_t count = -5;
  ASSERT_TRUE(stream.StartWrite("ab", 2));
  ASSERT_TRUE(stream.FinishWrite(&count, true));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(stream.Close(), kFileErrorNone);
}

}  // namespace
