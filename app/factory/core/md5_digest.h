#pragma once
// MD5 digests of login passwords, as stored in the user table: 32 upper-case
// hexadecimal characters.

#include <optional>
#include <string>
#include <string_view>

/// The MD5 digest of the bytes as 32 upper-case hexadecimal characters; nullopt when
/// the crypto library fails.
std::optional<std::string> Md5HexDigest(std::string_view bytes);
