#pragma once
// zlib compression of whole blocks (drawing previews, recent-file thumbnails).

#include <cstddef>
#include <cstdint>

/// Compresses `length` bytes into `output` at zlib level `level` (0..9, or -1 for zlib's
/// default). Returns the compressed length, or -1 when the output does not fit or the
/// arguments are bad.
int ZlibCompress(uint8_t* output, std::size_t capacity, const uint8_t* input, std::size_t length, int level);
/// Uncompresses a zlib block into `output`. Returns the uncompressed length, or -1 when
/// the output does not fit or the input is not a complete zlib block.
int ZlibUncompress(uint8_t* output, std::size_t capacity, const uint8_t* input, std::size_t length);
