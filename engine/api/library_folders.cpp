#include "engine/api/library_folders.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx {
namespace {

constexpr std::size_t kMaxFolderLength = 254;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The folder above `folder`, or nothing when it has no separator.
std::optional<std::u16string> ParentOf(std::u16string_view folder) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  const std::size_t cut = folder.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) return std::nullopt;
  if (cut == 0) return std::u16string(u"/");
  return std::u16string(folder.substr(0, cut));
}

// Appends the rest of a relative text ("\Fonts") to a base folder; the rest keeps
// its leading separator, written as '/' so the result is a path of this system.
std::u16string Append(std::u16string base, std::u16string_view rest) {
  if (base.size() > 1 && IsSeparator(base.back()) && !rest.empty()) base.pop_back();
  for (char16_t c : rest) base.push_back(c == u'\\' ? u'/' : c);
  return base;
}

}  // namespace

bool IsUsableFolder(std::u16string_view path, bool mustBeWritable) {
  const std::filesystem::path p = platform::MapPath(platform::Utf16ToUtf8Lossy(path));
  std::error_code ec;
  if (!std::filesystem::is_directory(p, ec)) return false;
  // A folder whose name begins with a dot is hidden here.
  const std::string name = std::filesystem::weakly_canonical(p, ec).filename().string();
  if (!name.empty() && name[0] == '.') return false;
  if (mustBeWritable && ::access(p.c_str(), W_OK) != 0) return false;
  return true;
}

std::optional<std::u16string> ResolveFolder(std::u16string_view text, std::u16string_view programFolder,
                                            bool mustBeWritable) {
  if (text.empty()) return std::nullopt;
  std::u16string result;
  if (text == u".") {
    result = programFolder;
  } else if (text.size() > 1 && text[0] == u'.' && IsSeparator(text[1])) {
    result = Append(std::u16string(programFolder), text.substr(1));
  } else if (text == u"..") {
    auto parent = ParentOf(programFolder);
    if (!parent) return std::nullopt;
    result = *parent;
  } else if (text.size() > 2 && text.substr(0, 2) == u".." && IsSeparator(text[2])) {
    auto parent = ParentOf(programFolder);
    if (!parent) return std::nullopt;
    result = Append(*parent, text.substr(2));
  } else if (text[0] == u'.') {
    return std::nullopt;
  } else {
    result = text.substr(0, kMaxFolderLength);
  }
  if (!IsUsableFolder(result, mustBeWritable)) return std::nullopt;
  return result;
}

}  // namespace gx
