#include "shared/util/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

int ZlibCompress(uint8_t* output, std::size_t capacity, const uint8_t* input, std::size_t length, int level) {
  if (output == nullptr || (input == nullptr && length != 0)) return -1;
  if (length > ULONG_MAX || level < -1 || level > 9) return -1;
  // The result is an int: a block that could not report its size is refused.
  uLongf outLen = static_cast<uLongf>(std::min<std::size_t>(capacity, INT_MAX));
  static const Bytef kNothing = 0;
  const int rc = compress2(output, &outLen, input ? input : &kNothing, static_cast<uLong>(length), level);
  if (rc != Z_OK) return -1;
  return static_cast<int>(outLen);
}

int ZlibUncompress(uint8_t* output, std::size_t capacity, const uint8_t* input, std::size_t length) {
  if (output == nullptr || input == nullptr || length == 0 || length > ULONG_MAX) return -1;
  uLongf outLen = static_cast<uLongf>(std::min<std::size_t>(capacity, INT_MAX));
  uLong inLen = static_cast<uLong>(length);
  // uncompress2 reports a block whose output does not fit as Z_BUF_ERROR, and a cut or
  // damaged block as Z_DATA_ERROR or Z_BUF_ERROR: all of them are a failure here.
  const int rc = uncompress2(output, &outLen, input, &inLen);
  if (rc != Z_OK) return -1;
  return static_cast<int>(outLen);
}
