#pragma once
// Reed-Solomon error correction codewords over GF(256), as the 2D symbologies use
// them: QR codes with field polynomial 285 and generator roots from 2^0, Data
// Matrix with 301 and roots from 2^1.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gx {
/// The `ecCount` check codewords of the data, highest power first.
std::vector<std::uint8_t> RsEncode(const std::uint8_t* data, std::size_t count, int ecCount, int fieldPolynomial,
                                   int firstRoot);
}  // namespace gx
