/*
 * Finds out where the engine was loaded from and which version it carries. The folder comes from
 * the dynamic loader, with the running program's folder as fallback; the version is the build's
 * macro text, normalised by FourPartVersion.
 */
#include "engine/api/library_identity.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/text.h"

#ifndef VEXTRAL64_VERSION
// Without a build version the text is empty, which FourPartVersion turns into "?".
#define VEXTRAL64_VERSION ""
#endif

namespace gx {

std::u16string EngineModuleFolder() {
  Dl_info info{};
  // Any function of this library names the file it was loaded from.
  if (dladdr(reinterpret_cast<void*>(&EngineModuleFolder), &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] != '\0') {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return platform::Utf8ToUtf16Lossy(file.parent_path().string());
  }
  return platform::Utf8ToUtf16Lossy(platform::ProgramDir().string());
}

std::u16string FourPartVersion(std::string_view text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.') {
      parts.emplace_back();
    } else if (c >= '0' && c <= '9') {
      parts.back().push_back(c);
    } else {
      return u"?";
    }
  }
  // The length test comes before std::stoul, so the conversion never sees a number too long for
  // it; "65536" passes the length test and fails on its value.
  if (parts.size() > 4) return u"?";
  // Each part is a 16-bit version word.
  for (const std::string& p : parts)
    if (p.empty() || p.size() > 5 || std::stoul(p) > 0xFFFF) return u"?";
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) out.push_back('.');
    out += i < parts.size() ? std::to_string(std::stoul(parts[i])) : "0";  // "007" reads 7
  }
  return platform::Utf8ToUtf16Lossy(out);
}

std::u16string EngineVersionText() { return FourPartVersion(VEXTRAL64_VERSION); }

}  // namespace gx
