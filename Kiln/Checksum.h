// Table-driven checksums over constant tables.
//
// Rules: neither applies a final inversion or any other fix-up; the caller
// picks the start value and keeps the raw result. The archive and the binary
// serialiser hash names with Crc32 starting at 0xFFFFFFFF, so their hashes are
// the complement of the standard CRC-32 (abc gives 0xCADBBE3D).
#pragma once

#include <cstddef>
#include <cstdint>

// Reflected CRC-32, polynomial 0xEDB88320 (ISO 3309 / ITU-T V.42). Length 0
// returns the start value.
uint32_t Crc32(const void* data, size_t length, uint32_t start);
// Non-reflected CRC-16, polynomial 0x1021: with start 0xFFFF this is
// CRC-16/CCITT-FALSE, with 0 CRC-16/XMODEM. The 16-bit value comes back in
// the low half.
uint32_t Crc16(const void* data, size_t length, uint32_t start);
