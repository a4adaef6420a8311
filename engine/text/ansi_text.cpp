/*
 * Converts 8-bit text to UTF-16 and back through the platform's code pages. AnsiToUtf16 and
 * Utf16ToAnsi use the one page name held in CodePage, which SetAnsiCodePage replaces.
 * MbToWideByCodePage picks a page by table number and, for tables other than 0, decodes one
 * character at a time so that it can stop at the first bad one.
 */
#include "engine/text/ansi_text.h"

#include <optional>

#include "platform/core/text.h"

namespace gx::text {
namespace {

constexpr const char* kDefaultCodePage = "CP936";

std::string& CodePage() {
  static std::string page = kDefaultCodePage;
  return page;
}

const char* TableCodePage(int table) {
  switch (table) {
    case 0: return CodePage().c_str();
    case 13: return "CP932";
    case 14: return "CP936";
    case 15: return "CP949";
    case 16: return "CP950";
    default: return nullptr;
  }
}

}  // namespace

const std::string& AnsiCodePage() { return CodePage(); }

void SetAnsiCodePage(std::string_view name) { CodePage() = name.empty() ? kDefaultCodePage : std::string(name); }

std::u16string AnsiToUtf16(std::string_view bytes) {
  return platform::CodePageToUtf16Lossy(bytes, CodePage().c_str());
}

std::string Utf16ToAnsi(std::u16string_view text) {
  return platform::Utf16ToCodePageLossy(text, CodePage().c_str());
}

std::u16string MbToWideByCodePage(std::string_view bytes, int table) {
  if (table == 0) return AnsiToUtf16(bytes);
  const char* page = TableCodePage(table);
  if (!page) return {};
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = lead > 127 ? 2 : 1;
    // A lead byte with no trail byte left ends the text with the character 0: 0x41 and then 0x81
    // gives 'A' and 0.
    if (i + n > bytes.size()) {
      out.push_back(0);
      break;
    }
    std::optional<std::u16string> piece;
    if (n == 1 && lead < 128) {
      piece = std::u16string(1, static_cast<char16_t>(lead));
    } else {
      piece = platform::CodePageToUtf16(bytes.substr(i, n), page);
    }
    if (!piece || piece->empty()) {
      out.push_back(0);
      break;
    }
    out += *piece;
    i += n;
  }
  return out;
}

}  // namespace gx::text
