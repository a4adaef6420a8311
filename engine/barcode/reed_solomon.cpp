/*
 * Computes Reed-Solomon check codewords by polynomial division over GF(256). RsEncode picks the
 * log and antilog tables for the field, builds the generator polynomial from its roots, then
 * shifts the data through a remainder register whose final content is the result.
 */
#include "engine/barcode/reed_solomon.h"

namespace gx {
namespace {
// Multiplication adds logarithms. Two logs sum to at most 508, so the doubled exp table saves a
// modulo 255. Zero has no logarithm, so Mul handles it first and log[0] is only a filler.
struct GaloisField {
  std::uint8_t exp[512];
  int log[256];
  explicit GaloisField(int polynomial) {
    int x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = static_cast<std::uint8_t>(x);
      log[x] = i;
      x <<= 1;
      // Brings x back to eight bits: with 285, doubling 128 gives 256, which becomes 29.
      if (x & 0x100) x ^= polynomial;
    }
    for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    log[0] = 0;
  }
  std::uint8_t Mul(std::uint8_t a, std::uint8_t b) const {
    return (a == 0 || b == 0) ? 0 : exp[log[a] + log[b]];
  }
};

// Each table is built once, on the first call. A polynomial other than 301 gets the 285 field.
const GaloisField& Field(int polynomial) {
  static const GaloisField qr(285);
  static const GaloisField dm(301);
  return polynomial == 301 ? dm : qr;
}
}  // namespace

std::vector<std::uint8_t> RsEncode(const std::uint8_t* data, std::size_t count, int ecCount, int fieldPolynomial,
                                   int firstRoot) {
  const GaloisField& f = Field(fieldPolynomial);
  // Generator polynomial: product of (x - a^(firstRoot + i)), coefficients from
  // the highest power down, the leading 1 left out.
  std::vector<std::uint8_t> gen(static_cast<std::size_t>(ecCount), 0);
  // Starts from the constant polynomial 1. ecCount must be at least 1, or back() has no element to
  // refer to.
  gen.back() = 1;
  std::uint8_t root = f.exp[firstRoot % 255];
  for (int i = 0; i < ecCount; ++i) {
    for (int j = 0; j < ecCount; ++j) {
      // Going upwards in j, gen[j + 1] still holds its old value when it is added. For ecCount 2,
      // first root 0 and field 285, the list goes from 0,1 to 1,1 to 3,2.
      gen[static_cast<std::size_t>(j)] = f.Mul(gen[static_cast<std::size_t>(j)], root);
      if (j + 1 < ecCount) gen[static_cast<std::size_t>(j)] ^= gen[static_cast<std::size_t>(j) + 1];
    }
    root = f.Mul(root, 2);
  }
  std::vector<std::uint8_t> rem(static_cast<std::size_t>(ecCount), 0);
  for (std::size_t k = 0; k < count; ++k) {
    // The factor is the leading term to cancel. It must be taken before the shift overwrites
    // rem[0].
    const std::uint8_t factor = data[k] ^ rem[0];
    for (int j = 0; j + 1 < ecCount; ++j) rem[static_cast<std::size_t>(j)] = rem[static_cast<std::size_t>(j) + 1];
    rem.back() = 0;
    for (int j = 0; j < ecCount; ++j) rem[static_cast<std::size_t>(j)] ^= f.Mul(gen[static_cast<std::size_t>(j)], factor);
  }
  return rem;
}
}  // namespace gx
