/*
 * Turns the raw bytes of a file's values into UTF-16 text, handles, numbers and colours. For text,
 * DxfDecodeText tries the cheapest sure reading first: plain ASCII, then UTF-8 if the caller
 * allows it, then the code page behind the given index, and last the ANSI page. Its result then
 * goes through DxfReplaceCodeEscapes. An index is a position in kCodePages, so the order of that
 * table must not change. The parsers report no errors; bad input still yields a value.
 */
#include "plugins/dxf/reader/dxf_text.h"

#include <locale.h>
#include <stdlib.h>

#include <array>

#include "platform/core/text.h"
#include "plugins/dxf/reader/dxf_codepage.h"
#include "plugins/dxf/reader/dxf_pairs.h"
#include "shared/util/qv_str.h"

namespace {

struct CodePageName {
  const char16_t* name;
  int windowsCodePage;  // 0: the system ANSI code page
};

// $DWGCODEPAGE names in index order; the index is the position in this table.
constexpr std::array<CodePageName, 45> kCodePages = {{
    {u"", 0},          {u"ASCII", 0},     {u"8859_1", 0},    {u"8859_2", 0},    {u"8859_3", 0},
    {u"8859_4", 0},    {u"8859_5", 0},    {u"8859_6", 0},    {u"8859_7", 0},    {u"8859_8", 0},
    {u"8859_9", 0},    {u"DOS437", 0},    {u"DOS850", 0},    {u"DOS852", 0},    {u"DOS855", 0},
    {u"DOS857", 0},    {u"DOS860", 0},    {u"DOS861", 0},    {u"DOS863", 0},    {u"DOS864", 0},
    {u"DOS865", 0},    {u"DOS869", 0},    {u"DOS932", 0},    {u"MACINTOSH", 0}, {u"BIG5", 0},
    {u"KSC5601", 0},   {u"JOHAB", 0},     {u"DOS866", 0},    {u"ANSI_1250", 1250}, {u"ANSI_1251", 1251},
    {u"ANSI_1252", 1252}, {u"GB2312", 0}, {u"ANSI_1253", 1253}, {u"ANSI_1254", 1254}, {u"ANSI_1255", 1255},
    {u"ANSI_1256", 1256}, {u"ANSI_1257", 1257}, {u"ANSI_874", 874}, {u"ANSI_932", 932}, {u"ANSI_936", 936},
    {u"ANSI_949", 949}, {u"ANSI_950", 950}, {u"ANSI_1361", 0}, {u"ANSI_1200", 0}, {u"ANSI_1258", 0},
}};

bool HasHighByte(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Code page of the digit in a "\M+" escape.
int EscapeCodePage(char16_t digit) {
  switch (digit) {
    case u'1': return 932;
    case u'2': return 950;
    case u'3':
    case u'4': return 949;
    case u'5': return 936;
    default: return 0;
  }
}

// Created once and kept for the life of the process. With it strtod_l takes a point as the decimal
// sign; under a locale with a decimal comma, "2.5" could otherwise end at 2.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

int DxfCodePageIndex(std::u16string_view name) {
  // Starts at 1 because entry 0 is the empty name.
  for (size_t i = 1; i < kCodePages.size(); ++i)
    if (CQvStr::EqualsNoCase(name, kCodePages[i].name)) return static_cast<int>(i);
  return kDxfCodePageAnsi;
}

int DxfCodePageOfIndex(int index) {
  // An index out of range gives the same 0 as a name without a page of its own, which sends
  // DxfDecodeText to the ANSI page.
  if (index < 0 || index >= static_cast<int>(kCodePages.size())) return 0;
  return kCodePages[static_cast<size_t>(index)].windowsCodePage;
}

std::u16string DxfDecodeText(std::string_view bytes, const DxfTextDecoding& decoding) {
  if (bytes.empty()) return {};
  std::u16string out;
  if (!HasHighByte(bytes)) {
    out.assign(bytes.begin(), bytes.end());
  } else if (auto utf16 = decoding.utf8 ? platform::Utf8ToUtf16(bytes) : std::nullopt) {
    // UTF-8 text keeps every character: no detour through an 8-bit code page.
    out = std::move(*utf16);
  } else if (const int page = DxfCodePageOfIndex(decoding.codePageIndex); page != 0) {
    const DxfCodePage* table = DxfCodePage::Get(page);
    out = table ? table->DecodeStrict(bytes) : CQvStr::FromUtf8(bytes);
  } else {
    const DxfCodePage* ansi = DxfCodePage::Get(decoding.ansiCodePage);
    if (ansi == nullptr) ansi = DxfCodePage::Get(kDxfDefaultAnsiCodePage);
    out = ansi ? ansi->DecodeLossy(bytes) : CQvStr::FromUtf8(bytes);
  }
  // Escapes are written in plain ASCII, so they can occur whichever branch decoded the text.
  DxfReplaceCodeEscapes(out);
  return out;
}

void DxfReplaceCodeEscapes(std::u16string& text) {
  constexpr size_t kEscapeLength = 8;  // \ M + digit and four hexadecimal digits
  size_t i = 0;
  while (i + kEscapeLength <= text.size()) {
    const size_t at = text.find(u"\\M+", i);
    // An escape cut off by the end of the text stays as written; the length check also covers the
    // reads up to at + 7 below.
    if (at == std::u16string::npos || at + kEscapeLength > text.size()) return;
    const int page = EscapeCodePage(text[at + 3]);
    int code = 0;
    bool hex = true;
    for (size_t k = 0; k < 4 && hex; ++k) {
      const int d = HexDigit(text[at + 4 + k]);
      hex = d >= 0;
      // A bad digit adds -1 here, but hex is then false and the code is not used.
      code = code * 16 + d;
    }
    if (page == 0 || !hex) {
      // Moves on by one character only, so that an escape starting inside the rejected eight is
      // still found.
      i = at + 1;
      continue;
    }
    const DxfCodePage* table = DxfCodePage::Get(page);
    const char16_t c = table ? table->DecodeCode(static_cast<uint16_t>(code)) : 0;
    if (c == 0) {
      // A code without a character ends the text: everything from the escape on is dropped.
      text.resize(at);
      return;
    }
    // Eight characters shrink to one: "\M+5B0A1" is code 0xB0A1 in page 936. The search goes on
    // right behind the new character.
    text.replace(at, kEscapeLength, 1, c);
    i = at + 1;
  }
}

uint64_t DxfHandleFromText(std::string_view text) {
  // Sixteen hexadecimal digits fill 64 bits, so longer text gives 0, as empty text does.
  if (text.empty() || text.size() > 16) return 0;
  uint64_t value = 0;
  for (const char c : text) {
    const int d = HexDigit(static_cast<unsigned char>(c));
    value = value * 16 + static_cast<uint64_t>(d < 0 ? 0 : d);
  }
  return value;
}

int32_t DxfToInt(const DxfItem& pair) { return platform::ParseIntPrefix(pair.View()); }

double DxfToReal(const DxfItem& pair) { return strtod_l(pair.Value(), nullptr, CLocale()); }

int32_t DxfCodeFromText(std::string_view text) { return platform::ParseIntPrefix(text); }

int32_t DxfTrueColor(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  // Swaps the lowest and third bytes, keeps the middle one and clears the top: 0x112233 becomes
  // 0x332211.
  return static_cast<int32_t>(((u >> 16) & 0xFF) | (u & 0xFF00) | ((u & 0xFF) << 16));
}
