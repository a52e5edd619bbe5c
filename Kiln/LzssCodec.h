// LZSS blocks of the archive: a 12-byte header (magic, method, size; u32
// little-endian) followed by the plain data (method 0) or an LZSS token
// stream (any other method) with a 4096-byte ring window that starts zeroed,
// write position 4078, matches of 3 to 18 bytes and eight tokens under each
// flag byte (least significant bit first; set = literal, clear = match of two
// bytes: window position b0 + ((b1 & 0xF0) << 4), length (b1 & 0x0F) + 3).
//
// Rules:
// - Compress stores inputs under 1024 bytes (unless forced) and any input
//   whose token stream would grow past the input size.
// - The decoder trusts nothing: every read is bounded by the block's byte
//   count and every write by the declared size, which must fit the
//   destination. A corrupt block fails with a negative result and a
//   diagnostic; it never reads or writes outside its buffers. The magic is
//   not tested (blocks with another magic decode all the same).
// - Decompression keeps no state in the object, so any thread may decompress
//   at any time. Compression uses the object's search trees and window: one
//   object per thread that compresses.
// - Each call starts from a fresh state and a zeroed window: blocks are
//   independent. Nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

class LzssCodec {
 public:
  static constexpr uint32_t kMagic = 0xD3E9E2E2;  // bytes E2 E2 E9 D3
  static constexpr uint32_t kMethodStored = 0;
  static constexpr uint32_t kMethodLzss = 1;
  static constexpr size_t kHeaderBytes = 12;
  static constexpr int kWindowSize = 4096;                            // N; also the trees' "no node"
  static constexpr int kLongestMatch = 18;                            // F
  static constexpr int kShortestMatch = 3;                            // a match must be longer than 2 bytes
  static constexpr int kStartPosition = kWindowSize - kLongestMatch;  // 4078
  static constexpr size_t kStoreBelow = 1024;                         // unforced inputs shorter than this are stored

  // Negative results.
  static constexpr int64_t kErrorShortBlock = -1;           // fewer than 12 bytes, or the stored data is cut short
  static constexpr int64_t kErrorDestinationTooSmall = -2;  // the declared size does not fit the destination
  static constexpr int64_t kErrorTruncatedStream = -3;      // the token stream ends before size bytes are out
  static constexpr int64_t kErrorTooLarge = -4;             // more than 4 GiB − 1 bytes to compress
  // Encode's answer when the token stream would be longer than the input.
  static constexpr int64_t kNotSmaller = -1;

  LzssCodec();

  // Writes a block of count bytes from source; destinationBytes must be at
  // least CompressedBound(count). Returns the bytes written, header included.
  int64_t Compress(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationBytes, bool storeOnly,
                   bool force);
  // Expands the block of blockBytes bytes into the destination. Returns the
  // size written, or a negative error.
  static int64_t Decompress(const uint8_t* block, size_t blockBytes, uint8_t* destination, size_t destinationBytes);
  // The block's size field, or kErrorShortBlock.
  static int64_t GetUncompressedSize(const uint8_t* block, size_t blockBytes);
  static constexpr size_t CompressedBound(size_t count) { return count + kHeaderBytes; }
  // CompressedBound(count) bytes from the array form of new (release with delete[]).
  static uint8_t* AllocateCompressed(size_t count);

  // The token stream of count source bytes into destination (which holds count
  // bytes); the bytes written, or kNotSmaller as soon as the stream would
  // grow past count.
  int64_t Encode(const uint8_t* source, size_t count, uint8_t* destination);
  // Decodes exactly size bytes (the destination must hold them) from a token
  // stream of sourceBytes bytes; size, or kErrorTruncatedStream when the
  // stream runs out first.
  static int64_t Decode(const uint8_t* source, size_t sourceBytes, uint8_t* destination, size_t size);

 private:
  static constexpr int kNoNode = kWindowSize;
  static constexpr int kWindowBytes = kWindowSize + kLongestMatch - 1;  // with the mirror for comparisons

  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);

  int mMatchPosition;
  int mMatchLength;
  int mLeft[kWindowSize + 1];
  int mRight[kWindowSize + 257];  // the last 256 are one root per first byte
  int mParent[kWindowSize + 1];
  uint8_t mWindow[kWindowBytes];
};
