/*
 * Runs the bytes through OpenSSL's EVP digest calls in the order init, update, final, and turns
 * the result into hexadecimal text.
 */
#include "app/factory/core/md5_digest.h"

#include <openssl/evp.h>

#include <memory>

std::optional<std::string> Md5HexDigest(std::string_view bytes) {
  // The unique_ptr frees the context on every return path, including the failures.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // The high four bits come first: byte 0x9C becomes "9C".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}
