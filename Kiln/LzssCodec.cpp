// LzssCodec: block header handling, the search-tree encoder and the bounded
// decoder.
#include "Kiln/LzssCodec.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

namespace {

constexpr int N = LzssCodec::kWindowSize;
constexpr int F = LzssCodec::kLongestMatch;
constexpr int kThreshold = LzssCodec::kShortestMatch - 1;  // matches up to this long go out as literals
constexpr int kCodeBufferBytes = 17;                       // a flag byte and eight matches

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// Compares bytes 1 to F − 1 of two window strings; returns the count of equal
// leading bytes, counting byte 0 (F when all are equal), and sets *cmp to the
// difference of the first unequal pair. Eight bytes at a time: the encoder
// spends most of its time here.
inline int CompareTail(const uint8_t* key, const uint8_t* node, int* cmp) {
  int i = 1;
  for (; i + 8 <= F; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, key + i, 8);
    std::memcpy(&b, node + i, 8);
    if (a != b) {
      i += __builtin_ctzll(a ^ b) / 8;  // little-endian: the lowest differing byte comes first
      *cmp = key[i] - node[i];
      return i;
    }
  }
  for (; i < F; ++i) {
    *cmp = key[i] - node[i];
    if (*cmp != 0) return i;
  }
  *cmp = 0;
  return i;
}

}  // namespace

LzssCodec::LzssCodec() : mMatchPosition(0), mMatchLength(0), mLeft{}, mRight{}, mParent{}, mWindow{} {}

uint8_t* LzssCodec::AllocateCompressed(size_t count) { return new uint8_t[CompressedBound(count)]; }

int64_t LzssCodec::GetUncompressedSize(const uint8_t* block, size_t blockBytes) {
  if (!block || blockBytes < kHeaderBytes) return kErrorShortBlock;
  return ReadU32(block + 8);
}

int64_t LzssCodec::Compress(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationBytes,
                            bool storeOnly, bool force) {
  if (count > 0xFFFFFFFFu) {
    DebugPrintf("LzssCodec: %zu bytes are too many for one block\n", count);
    return kErrorTooLarge;
  }
  if (destinationBytes < CompressedBound(count)) {
    DebugPrintf("LzssCodec: a block of %zu bytes needs %zu bytes, the destination holds %zu\n", count,
                CompressedBound(count), destinationBytes);
    return kErrorDestinationTooSmall;
  }
  WriteU32(destination, kMagic);
  WriteU32(destination + 8, static_cast<uint32_t>(count));
  if (!storeOnly && (force || count >= kStoreBelow)) {
    const int64_t written = Encode(source, count, destination + kHeaderBytes);
    if (written != kNotSmaller) {
      WriteU32(destination + 4, kMethodLzss);
      return written + static_cast<int64_t>(kHeaderBytes);
    }
  }
  WriteU32(destination + 4, kMethodStored);
  if (count > 0) std::memcpy(destination + kHeaderBytes, source, count);
  return static_cast<int64_t>(count + kHeaderBytes);
}

int64_t LzssCodec::Decompress(const uint8_t* block, size_t blockBytes, uint8_t* destination, size_t destinationBytes) {
  if (!block || blockBytes < kHeaderBytes) {
    DebugPrintf("LzssCodec: a block of %zu bytes has no complete header\n", block ? blockBytes : 0);
    return kErrorShortBlock;
  }
  const uint32_t method = ReadU32(block + 4);
  const uint32_t size = ReadU32(block + 8);
  if (size > destinationBytes) {
    DebugPrintf("LzssCodec: block declares %u bytes, the destination holds %zu\n", size, destinationBytes);
    return kErrorDestinationTooSmall;
  }
  const uint8_t* data = block + kHeaderBytes;
  const size_t dataBytes = blockBytes - kHeaderBytes;
  if (method == kMethodStored) {
    if (dataBytes < size) {
      DebugPrintf("LzssCodec: stored block declares %u bytes but holds %zu\n", size, dataBytes);
      return kErrorShortBlock;
    }
    if (size > 0) std::memcpy(destination, data, size);
    return size;
  }
  const int64_t result = Decode(data, dataBytes, destination, size);
  if (result < 0) DebugPrintf("LzssCodec: token stream of %zu bytes ends before %u bytes are out\n", dataBytes, size);
  return result;
}

namespace {

// A flag byte and its eight tokens, where the input holds all of them and the
// output has room for eight of the longest matches and 16 bytes more: no
// bound tests, and a match at least 16 bytes back is copied 16 bytes at a
// time (what lies past its end is written again by what follows). `out`
// moves on; returns the input position after the group.
size_t DecodeGroup(const uint8_t* source, size_t in, uint8_t* destination, size_t& out) {
  const unsigned flags = source[in++];
  for (int token = 0; token < 8; ++token) {
    if (flags >> token & 1) {
      destination[out++] = source[in++];
      continue;
    }
    const unsigned b0 = source[in];
    const unsigned b1 = source[in + 1];
    in += 2;
    const size_t position = b0 | (b1 & 0xF0u) << 4;
    size_t distance = (static_cast<size_t>(LzssCodec::kStartPosition) + out - position) & (N - 1);
    if (distance == 0) distance = N;
    const size_t length = (b1 & 0x0Fu) + LzssCodec::kShortestMatch;
    uint8_t* to = destination + out;
    if (distance >= 16 && out >= distance) {
      const uint8_t* from = to - distance;
      std::memcpy(to, from, 16);
      std::memcpy(to + 16, from + 16, 16);
    } else if (out >= distance) {
      const uint8_t* from = to - distance;
      for (size_t k = 0; k < length; ++k) to[k] = from[k];
    } else {
      for (size_t k = 0; k < length; ++k) to[k] = out + k >= distance ? destination[out + k - distance] : 0;
    }
    out += length;
  }
  return in;
}

}  // namespace

// Output byte o lands at window position (4078 + o) & 4095, so a match at
// window position p reads the output byte `distance` back, where distance is
// the gap from the current write position to p (4096 for a gap of 0); before
// the first 4096 bytes are out, a read from before the output's start is a
// byte of the zeroed window. That lets the output serve as the window.
int64_t LzssCodec::Decode(const uint8_t* source, size_t sourceBytes, uint8_t* destination, size_t size) {
  size_t in = 0;
  size_t out = 0;
  unsigned flags = 0;
  while (out < size) {
    flags >>= 1;
    if (!(flags & 0x100)) {
      if (in >= sourceBytes) return kErrorTruncatedStream;
      if (sourceBytes - in >= kCodeBufferBytes && size - out >= 8 * F + 16) {
        in = DecodeGroup(source, in, destination, out);
        flags = 0;
        continue;
      }
      flags = source[in++] | 0xFF00u;
    }
    if (flags & 1) {
      if (in >= sourceBytes) return kErrorTruncatedStream;
      destination[out++] = source[in++];
      continue;
    }
    if (sourceBytes - in < 2) return kErrorTruncatedStream;
    const unsigned b0 = source[in];
    const unsigned b1 = source[in + 1];
    in += 2;
    const size_t position = b0 | (b1 & 0xF0u) << 4;
    size_t distance = (static_cast<size_t>(kStartPosition) + out - position) & (N - 1);
    if (distance == 0) distance = N;
    size_t length = (b1 & 0x0Fu) + kShortestMatch;
    if (length > size - out) length = size - out;  // the block ends inside this match
    const size_t end = out + length;
    if (out >= distance) {
      // Byte by byte: the match may overlap what it produces.
      const uint8_t* from = destination + out - distance;
      for (size_t k = 0; out < end; ++k) destination[out++] = from[k];
    } else {
      for (; out < end; ++out) destination[out] = out >= distance ? destination[out - distance] : 0;
    }
  }
  return static_cast<int64_t>(size);
}

void LzssCodec::InitTree() {
  for (int i = N + 1; i <= N + 256; ++i) mRight[i] = kNoNode;
  for (int i = 0; i < N; ++i) mParent[i] = kNoNode;
}

// Inserts the string of F bytes at r into the tree of its first byte and finds
// the longest match on the way (the first one met wins a tie); a string equal
// in all F bytes replaces the old node.
void LzssCodec::InsertNode(int r) {
  const uint8_t* key = &mWindow[r];
  int p = N + 1 + key[0];
  int cmp = 1;
  mRight[r] = mLeft[r] = kNoNode;
  mMatchLength = 0;
  for (;;) {
    if (cmp >= 0) {
      if (mRight[p] != kNoNode) {
        p = mRight[p];
      } else {
        mRight[p] = r;
        mParent[r] = p;
        return;
      }
    } else {
      if (mLeft[p] != kNoNode) {
        p = mLeft[p];
      } else {
        mLeft[p] = r;
        mParent[r] = p;
        return;
      }
    }
    const int i = CompareTail(key, &mWindow[p], &cmp);
    if (i > mMatchLength) {
      mMatchPosition = p;
      mMatchLength = i;
      if (i >= F) break;
    }
  }
  mParent[r] = mParent[p];
  mLeft[r] = mLeft[p];
  mRight[r] = mRight[p];
  mParent[mLeft[p]] = r;
  mParent[mRight[p]] = r;
  if (mRight[mParent[p]] == p)
    mRight[mParent[p]] = r;
  else
    mLeft[mParent[p]] = r;
  mParent[p] = kNoNode;
}

void LzssCodec::DeleteNode(int p) {
  if (mParent[p] == kNoNode) return;
  int q;
  if (mRight[p] == kNoNode) {
    q = mLeft[p];
  } else if (mLeft[p] == kNoNode) {
    q = mRight[p];
  } else {
    q = mLeft[p];
    if (mRight[q] != kNoNode) {
      do {
        q = mRight[q];
      } while (mRight[q] != kNoNode);
      mRight[mParent[q]] = mLeft[q];
      mParent[mLeft[q]] = mParent[q];
      mLeft[q] = mLeft[p];
      mParent[mLeft[p]] = q;
    }
    mRight[q] = mRight[p];
    mParent[mRight[p]] = q;
  }
  mParent[q] = mParent[p];
  if (mRight[mParent[p]] == p)
    mRight[mParent[p]] = q;
  else
    mLeft[mParent[p]] = q;
  mParent[p] = kNoNode;
}

int64_t LzssCodec::Encode(const uint8_t* source, size_t count, uint8_t* destination) {
  // The decoder starts from a zeroed window, so the encoder must too.
  std::memset(mWindow, 0, sizeof mWindow);
  InitTree();
  uint8_t code[kCodeBufferBytes];
  code[0] = 0;
  int codeFill = 1;
  unsigned mask = 1;
  int s = 0;
  int r = kStartPosition;
  size_t in = 0;
  size_t written = 0;

  int len = 0;
  for (; len < F && in < count; ++len) mWindow[r + len] = source[in++];
  if (len == 0) return 0;
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);

  do {
    if (mMatchLength > len) mMatchLength = len;
    if (mMatchLength <= kThreshold) {
      mMatchLength = 1;
      code[0] |= static_cast<uint8_t>(mask);
      code[codeFill++] = mWindow[r];
    } else {
      code[codeFill++] = static_cast<uint8_t>(mMatchPosition);
      code[codeFill++] = static_cast<uint8_t>(((mMatchPosition >> 4) & 0xF0) | (mMatchLength - kShortestMatch));
    }
    mask = (mask << 1) & 0xFF;
    if (mask == 0) {
      if (written + static_cast<size_t>(codeFill) > count) return kNotSmaller;
      std::memcpy(destination + written, code, static_cast<size_t>(codeFill));
      written += static_cast<size_t>(codeFill);
      code[0] = 0;
      codeFill = 1;
      mask = 1;
    }
    const int lastMatchLength = mMatchLength;
    int i = 0;
    for (; i < lastMatchLength && in < count; ++i) {
      const uint8_t c = source[in++];
      DeleteNode(s);
      mWindow[s] = c;
      if (s < F - 1) mWindow[s + N] = c;  // mirror so comparisons can run past the end
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    for (; i < lastMatchLength; ++i) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);

  if (codeFill > 1) {
    if (written + static_cast<size_t>(codeFill) > count) return kNotSmaller;
    std::memcpy(destination + written, code, static_cast<size_t>(codeFill));
    written += static_cast<size_t>(codeFill);
  }
  return static_cast<int64_t>(written);
}
