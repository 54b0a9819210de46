// Linked into the program only: zlib's inflate takes these instead of the
// library's table-driven ones (over 9 KB), so the exe stays in its size.
#include <zlib.h>

#include "skin/zlib_checksums.h"

extern "C" uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
  return buf == Z_NULL ? 1 : skin::adler32Update(static_cast<std::uint32_t>(adler), buf, len);
}

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  return buf == Z_NULL ? 0 : skin::crc32Update(static_cast<std::uint32_t>(crc), buf, len);
}
