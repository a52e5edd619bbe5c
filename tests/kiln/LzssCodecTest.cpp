// LzssCodec: the encoder's exact output, round trips over many sizes and kinds
// of data, hand-built blocks decoded against a literal window decoder, and
// corrupt blocks refused without touching memory outside the buffers.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/LzssCodec.h"
#include "Kiln/cRandom.h"
#include "support/DebugCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

Bytes Block(uint32_t method, uint32_t size, const Bytes& data, uint32_t magic = LzssCodec::kMagic) {
  Bytes block(12);
  for (int i = 0; i < 4; ++i) {
    block[i] = uint8_t(magic >> (8 * i));
    block[4 + i] = uint8_t(method >> (8 * i));
    block[8 + i] = uint8_t(size >> (8 * i));
  }
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

// Token streams written by the format's rules: a flag byte before every eight
// tokens, bits from the least significant up, set for a literal.
class TokenWriter {
 public:
  void Literal(uint8_t b) {
    Next(true);
    mBytes.push_back(b);
  }
  void Match(int position, int length) {
    Next(false);
    mBytes.push_back(uint8_t(position & 0xFF));
    mBytes.push_back(uint8_t(((position >> 4) & 0xF0) | (length - 3)));
  }
  const Bytes& Stream() const { return mBytes; }

 private:
  void Next(bool literal) {
    if (mCount % 8 == 0) {
      mFlagAt = mBytes.size();
      mBytes.push_back(0);
    }
    if (literal) mBytes[mFlagAt] |= uint8_t(1 << (mCount % 8));
    ++mCount;
  }
  Bytes mBytes;
  size_t mFlagAt = 0;
  int mCount = 0;
};

// The decoder exactly as the format describes it: a zeroed ring window
// written from 4078, every byte going to the output and the window.
Bytes ReferenceDecode(const Bytes& stream, size_t size) {
  std::vector<uint8_t> window(4113, 0);
  Bytes out;
  size_t in = 0;
  int r = 4078;
  unsigned flags = 0;
  while (out.size() < size) {
    flags >>= 1;
    if (!(flags & 0x100)) flags = stream.at(in++) | 0xFF00;
    if (flags & 1) {
      const uint8_t c = stream.at(in++);
      out.push_back(c);
      window[r] = c;
      r = (r + 1) & 4095;
    } else {
      const int b0 = stream.at(in), b1 = stream.at(in + 1);
      in += 2;
      const int position = b0 | ((b1 & 0xF0) << 4);
      for (int k = 0; k <= (b1 & 0x0F) + 2 && out.size() < size; ++k) {
        const uint8_t c = window[(position + k) & 4095];
        out.push_back(c);
        window[r] = c;
        r = (r + 1) & 4095;
      }
    }
  }
  return out;
}

// Decodes into a buffer with guard bytes after the declared size.
struct Decoded {
  int64_t result;
  Bytes bytes;
  bool guardIntact;
};
Decoded DecodeBlock(const Bytes& block, size_t capacity) {
  constexpr size_t kGuard = 64;
  Bytes buffer(capacity + kGuard, 0xA5);
  Decoded d;
  d.result = LzssCodec::Decompress(block.data(), block.size(), buffer.data(), capacity);
  d.guardIntact = true;
  for (size_t i = capacity; i < buffer.size(); ++i) d.guardIntact &= buffer[i] == 0xA5;
  if (d.result > 0) d.bytes.assign(buffer.begin(), buffer.begin() + d.result);
  return d;
}

Bytes Compress(LzssCodec& codec, const Bytes& data, bool storeOnly = false, bool force = false) {
  Bytes out(LzssCodec::CompressedBound(data.size()));
  const int64_t written = codec.Compress(data.data(), data.size(), out.data(), out.size(), storeOnly, force);
  EXPECT_GE(written, 12);
  out.resize(size_t(written));
  return out;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
  cRandom random(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(random.GetInt(256));
  return b;
}

Bytes Repetitive(size_t n) {
  static const char kWords[] = "the kart slid past the halfpipe and the bike landed the trick ";
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(kWords[(i * 7 / 5) % (sizeof kWords - 1)]);
  return b;
}

class LzssCodecTest : public ::testing::Test {
 protected:
  LzssCodecTest() : mCodec(new LzssCodec) {}
  ~LzssCodecTest() override { delete mCodec; }
  LzssCodec& codec() { return *mCodec; }
  DebugCapture mCapture;  // quiet the refusals

 private:
  LzssCodec* mCodec;  // large: keep it off the stack
};

TEST_F(LzssCodecTest, EncoderOutputIsExact) {
  const Bytes zeros(1024, 0);
  const Bytes z = Compress(codec(), zeros);
  EXPECT_EQ(z.size(), 134u);
  EXPECT_EQ(ReadU32(&z[0]), 0xD3E9E2E2u);
  EXPECT_EQ(ReadU32(&z[4]), 1u);
  EXPECT_EQ(ReadU32(&z[8]), 1024u);
  const Bytes zerosStart = {0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x11, 0x0F, 0x23, 0x0F, 0x35, 0x0F};
  EXPECT_EQ(Bytes(z.begin() + 12, z.begin() + 23), zerosStart);

  Bytes ab;
  for (int i = 0; i < 600; ++i) {
    ab.push_back('a');
    ab.push_back('b');
  }
  const Bytes a = Compress(codec(), ab);
  EXPECT_EQ(a.size(), 157u);
  EXPECT_EQ(ReadU32(&a[4]), 1u);
  const Bytes abStart = {0x03, 0x61, 0x62, 0xEE, 0xFF, 0x00, 0x0F, 0x12, 0x0F};
  EXPECT_EQ(Bytes(a.begin() + 12, a.begin() + 21), abStart);
  // The reference decoder reads both back.
  EXPECT_EQ(ReferenceDecode(Bytes(z.begin() + 12, z.end()), 1024), zeros);
  EXPECT_EQ(ReferenceDecode(Bytes(a.begin() + 12, a.end()), 1200), ab);
}

TEST_F(LzssCodecTest, StoredBlocks) {
  struct Case {
    const char* name;
    Bytes data;
    bool storeOnly, force;
    uint32_t method;
    size_t size;
  };
  const Case cases[] = {
      {"1023 bytes are stored", Bytes(1023, 0), false, false, 0, 1035},
      {"1024 bytes are compressed", Bytes(1024, 0), false, false, 1, 134},
      {"random data does not shrink", RandomBytes(2000, 99), false, false, 0, 2012},
      {"store only", Bytes(5000, 0), true, true, 0, 5012},
      {"forced short input", Bytes(100, 0), false, true, 1, 0},
      {"nothing, forced", Bytes(), false, true, 1, 12},
      {"nothing", Bytes(), false, false, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes block = Compress(codec(), c.data, c.storeOnly, c.force);
    EXPECT_EQ(ReadU32(&block[4]), c.method);
    EXPECT_EQ(ReadU32(&block[8]), c.data.size());
    if (c.size) {
      EXPECT_EQ(block.size(), c.size);
    }
    if (c.method == 0) {
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), block.begin() + 12));
    }
    const Decoded d = DecodeBlock(block, c.data.size());
    EXPECT_EQ(d.result, int64_t(c.data.size()));
    EXPECT_EQ(d.bytes, c.data);
    EXPECT_TRUE(d.guardIntact);
  }
}

TEST_F(LzssCodecTest, RoundTripsManySizesAndKinds) {
  const size_t sizes[] = {0,    1,    2,    3,    17,   18,   19,   35,   100,  1000, 1023,  1024,
                          1025, 2047, 4077, 4078, 4095, 4096, 4097, 4113, 5000, 8192, 12289, 65536 + 7};
  for (size_t size : sizes) {
    const Bytes kinds[] = {RandomBytes(size, uint32_t(size) + 1), Repetitive(size), Bytes(size, 0x5A)};
    for (const Bytes& data : kinds) {
      for (bool force : {false, true}) {
        const Bytes block = Compress(codec(), data, false, force);
        EXPECT_LE(block.size(), data.size() + 12);
        const Decoded d = DecodeBlock(block, data.size());
        ASSERT_EQ(d.result, int64_t(size)) << size;
        ASSERT_EQ(d.bytes, data) << "size " << size << " force " << force;
        ASSERT_TRUE(d.guardIntact);
      }
    }
  }
  // Random data with a short repetitive stretch sits at the edge of being
  // worth compressing: whichever way it goes, it must come back.
  for (size_t run = 0; run <= 400; run += 20) {
    Bytes data = RandomBytes(3000, 7);
    std::fill(data.begin() + 100, data.begin() + 100 + run, 0);
    const Bytes block = Compress(codec(), data);
    const Decoded d = DecodeBlock(block, data.size());
    ASSERT_EQ(d.bytes, data) << run;
  }
}

TEST_F(LzssCodecTest, DecodesHandBuiltBlocks) {
  // Stored, with a magic that differs: decoded all the same.
  const Decoded stored = DecodeBlock(Block(0, 5, {'h', 'e', 'l', 'l', 'o', 'X'}, 0x12345678), 5);
  EXPECT_EQ(stored.result, 5);
  EXPECT_EQ(stored.bytes, Bytes({'h', 'e', 'l', 'l', 'o'}));
  EXPECT_TRUE(stored.guardIntact);

  // Empty LZSS block: nothing is read or written.
  EXPECT_EQ(DecodeBlock(Block(1, 0, {}), 0).result, 0);

  // Two literals, then a match from 4078 that overlaps its own output; the
  // block ends inside the match. Any non-zero method means LZSS.
  const Decoded ab = DecodeBlock(Block(7, 11, {0x03, 'a', 'b', 0xEE, 0xFF}), 11);
  EXPECT_EQ(ab.bytes, Bytes({'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'}));
  EXPECT_TRUE(ab.guardIntact);

  // Matches into the zeroed window, from before the start and past its end.
  TokenWriter zeros;
  zeros.Literal(9);
  zeros.Match(4000, 4);  // never written: zeros
  zeros.Match(4078, 3);  // the literal, then the first zeros
  zeros.Match(4095, 6);  // wraps to 0..4: zeros, then bytes just written
  const Decoded z = DecodeBlock(Block(1, 14, zeros.Stream()), 14);
  EXPECT_EQ(z.bytes, ReferenceDecode(zeros.Stream(), 14));
  EXPECT_EQ(z.bytes, Bytes({9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Past one full window: a match reaching back across the wrap, and one at
  // the write position itself (the byte written 4096 back).
  TokenWriter wrap;
  for (int i = 0; i < 4100; ++i) wrap.Literal(uint8_t(i * 7 + i / 256));
  wrap.Match(4088, 5);  // the bytes out at 10..14
  wrap.Match(4087, 3);  // the write position: bytes 9, 10, 11
  wrap.Match(100, 18);
  const Decoded w = DecodeBlock(Block(1, 4126, wrap.Stream()), 4126);
  ASSERT_EQ(w.result, 4126);
  EXPECT_EQ(w.bytes, ReferenceDecode(wrap.Stream(), 4126));
  EXPECT_EQ(w.bytes[4100], w.bytes[10]);
  EXPECT_EQ(w.bytes[4105], w.bytes[9]);
}

TEST_F(LzssCodecTest, AgreesWithTheWindowDecoderOnRandomStreams) {
  cRandom random(4242);
  for (int round = 0; round < 200; ++round) {
    TokenWriter writer;
    size_t produced = 0;
    const size_t target = size_t(random.GetInt(9000));
    while (produced < target) {
      if (random.GetInt(3) == 0) {
        writer.Literal(uint8_t(random.GetInt(256)));
        ++produced;
      } else {
        const int length = 3 + random.GetInt(16);
        writer.Match(random.GetInt(4096), length);
        produced += size_t(length);
      }
    }
    const Bytes& stream = writer.Stream();
    const Decoded d = DecodeBlock(Block(1, uint32_t(target), stream), target);
    ASSERT_EQ(d.result, int64_t(target));
    ASSERT_EQ(d.bytes, ReferenceDecode(stream, target)) << "round " << round;
    ASSERT_TRUE(d.guardIntact);
  }
  // Matches from close behind, overlapping what they write or not, and ones
  // reaching before the output's start; blocks ending anywhere in a group.
  for (int round = 0; round < 200; ++round) {
    TokenWriter writer;
    size_t produced = 0;
    const size_t target = size_t(1 + random.GetInt(3000));
    while (produced < target) {
      if (random.GetInt(4) == 0) {
        writer.Literal(uint8_t(random.GetInt(256)));
        ++produced;
      } else {
        const int length = 3 + random.GetInt(16);
        const size_t back = size_t(1 + random.GetInt(40));
        writer.Match(int((size_t(LzssCodec::kStartPosition) + produced - back) & 4095), length);
        produced += size_t(length);
      }
    }
    const Bytes& stream = writer.Stream();
    const Decoded d = DecodeBlock(Block(1, uint32_t(target), stream), target);
    ASSERT_EQ(d.result, int64_t(target));
    ASSERT_EQ(d.bytes, ReferenceDecode(stream, target)) << "near round " << round;
    ASSERT_TRUE(d.guardIntact);
  }
}

TEST_F(LzssCodecTest, CorruptBlocksFailInsideTheirBuffers) {
  // Short headers.
  for (size_t n = 0; n < 12; ++n) {
    const Bytes header(n, 0);
    EXPECT_EQ(DecodeBlock(header, 16).result, LzssCodec::kErrorShortBlock);
    EXPECT_EQ(LzssCodec::GetUncompressedSize(header.data(), header.size()), LzssCodec::kErrorShortBlock);
  }
  EXPECT_EQ(LzssCodec::Decompress(nullptr, 0, nullptr, 0), LzssCodec::kErrorShortBlock);
  // A size the destination cannot hold: nothing written.
  const Decoded big = DecodeBlock(Block(1, 0xFFFFFFFF, {0xFF, 1, 2, 3}), 100);
  EXPECT_EQ(big.result, LzssCodec::kErrorDestinationTooSmall);
  EXPECT_TRUE(big.guardIntact);
  // A stored block shorter than its size.
  EXPECT_EQ(DecodeBlock(Block(0, 10, {1, 2, 3}), 10).result, LzssCodec::kErrorShortBlock);
  EXPECT_TRUE(mCapture.Contains("LzssCodec"));

  // Every cut of a real block ends in an error, read within the cut.
  const Bytes data = Repetitive(3000);
  const Bytes block = Compress(codec(), data);
  ASSERT_EQ(ReadU32(&block[4]), 1u);
  for (size_t cut = 12; cut < block.size(); ++cut) {
    const Bytes truncated(block.begin(), block.begin() + cut);
    const Decoded d = DecodeBlock(truncated, data.size());
    ASSERT_EQ(d.result, LzssCodec::kErrorTruncatedStream) << cut;
    ASSERT_TRUE(d.guardIntact);
  }
  // Garbage of every kind stays inside the buffers (the sanitizers watch).
  cRandom random(77);
  for (int round = 0; round < 500; ++round) {
    Bytes garbage = RandomBytes(size_t(random.GetInt(300)), uint32_t(round) + 1000);
    const size_t size = size_t(random.GetInt(5000));
    const Bytes b = Block(uint32_t(round % 3), uint32_t(size), garbage);
    const Decoded d = DecodeBlock(b, size);
    ASSERT_TRUE(d.guardIntact);
    ASSERT_TRUE(d.result == int64_t(size) || d.result < 0);
  }

  // The encoder refuses a destination below the bound.
  Bytes out(50);
  EXPECT_EQ(codec().Compress(data.data(), 100, out.data(), out.size(), false, true),
            LzssCodec::kErrorDestinationTooSmall);
}

TEST_F(LzssCodecTest, BlocksAreIndependent) {
  // Compressing other data first leaves no trace in the next block.
  const Bytes ab = Repetitive(5000);
  const Bytes first = Compress(codec(), ab);
  Compress(codec(), RandomBytes(7000, 3), false, true);
  LzssCodec fresh;
  EXPECT_EQ(Compress(codec(), ab), first);
  EXPECT_EQ(Compress(fresh, ab), first);
  Bytes direct(ab.size());
  EXPECT_EQ(codec().Encode(ab.data(), ab.size(), direct.data()), int64_t(first.size() - 12));
  EXPECT_EQ(LzssCodec::Decode(&first[12], first.size() - 12, direct.data(), ab.size()), int64_t(ab.size()));
  EXPECT_EQ(direct, ab);
  uint8_t* buffer = LzssCodec::AllocateCompressed(10);
  buffer[21] = 1;  // 22 bytes usable
  delete[] buffer;
}

}  // namespace
