// Texts of the file layer's error codes (see FileErrors.h).
#include "core/files/FileErrors.h"

#include "Kiln/strformat.h"

namespace {

// Turns an error code into a readable text by a linear search of a constant table, with a
// formatted fallback for codes the table lacks. Listed codes give pointers to string literals that
// stay valid throughout the program. The fallback writes into a buffer per thread, so that pointer
// holds only until the same thread asks for another unlisted code.
struct ErrorText {
  int32_t mCode;
  const char* mpText;
};

// The search compares every row, so the order is free and gaps are allowed: 3 has no row and comes
// out as "Unknown error 3". If a code were listed twice, the first row would win.
constexpr ErrorText kErrorTexts[] = {
    {-1000000, "Unknown error"},
    {-999999, "Incomplete read"},
    {-999998, "Incomplete write"},
    {-999997, "Too many outstanding async ops"},
    {-999996, "Specified Ioctl operation not supported by this filesystem"},
    {-999995, "A different formatted PS2 memory card has been inserted"},
    {-999994, "An unformatted PS2 memory card is inserted"},
    {-999993, "The PS2 memory card is full"},
    {-999992, "The specified file does not exist on the PS2 memory card"},
    {-999991, "The PS2 memory card operation is not permitted"},
    {-999990, "The PS2 memory card directory is not empty"},
    {-999989, "Too many file sopen on PS2 memory card "},
    {-999988, "Could not write to PS2 memory card subrogation area"},
    {-999987, "Initialisation of PS2 memory card library failed"},
    {-999986, "Old version of MCSERV.IRX"},
    {-999985, "Old version of MCMAN.IRX"},
    {-999984, "PS2 memory card system not initialised"},
    {-999983, "Asynchronous PS2 memory card operation already outstanding"},
    {-999982, "NULL or empty pathname passed to PS2 memory card system"},
    {-999981, "No PS2 memory card in port"},
    {-999980, "A PS1 memory card is inserted"},
    {-999979, "A PocketStation memory card is inserted"},
    {0, "No error"},
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {5, "I/O Error"},
    {6, "No such device or address"},
    {8, "Exec format error"},
    {9, "Bad file number"},
    {12, "Out of memory"},
    {13, "Permission denied"},
    {16, "Device or resource busy"},
    {17, "File exists"},
    {19, "No such device"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {24, "Too many open files"},
    {28, "No space left on device"},
    {30, "Read-only file system"},
    {32, "Broken pipe"},
    {39, "Directory not empty"},
};

// Per thread: the loader thread may ask while the main thread does.
thread_local char tUnknownText[kUnknownErrorTextBytes];

}  // namespace

const char* FileErrorCodeText(int32_t code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.mCode == code) return entry.mpText;
  }
  // The buffer just holds the longest case: 14 characters of "Unknown error ", 11 of "-2147483648"
  // and the terminator make 26.
  strnformat(tUnknownText, sizeof tUnknownText, "Unknown error %d", code);
  return tUnknownText;
}
