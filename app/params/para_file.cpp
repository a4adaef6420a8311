/*
 * Reads whole files as bytes, passes whole-file writes to platform::ReplaceFile and converts text
 * between UTF-8 in memory and GBK on disk.
 */
#include "app/params/para_file.h"

#include <fstream>
#include <iterator>

#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace params {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, which a caller can tell from the nullopt of a file that
    // did not open.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool ownerOnly)
{
    return platform::ReplaceFile(path, bytes, nullptr, ownerOnly);
}

std::string ToFileText(std::string_view utf8) { return platform::Utf8ToGbkLossy(utf8); }

std::string FromFileText(std::string_view gbk) { return platform::GbkToUtf8Lossy(gbk); }

}  // namespace params
