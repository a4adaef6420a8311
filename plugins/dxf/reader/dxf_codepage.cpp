/*
 * Decodes text of Windows code pages through tables that are filled once from iconv. Get hands out
 * one shared table per page; the constructor asks ByteConverter for each high byte and then for
 * the pairs that start with a lead byte, and the decoders afterwards just look values up. In the
 * tables 0 stands for no character, which is why Convert refuses a zero result. Single bytes below
 * 0x80 bypass the tables and stand for themselves.
 */
#include "plugins/dxf/reader/dxf_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// One converter from a code page to UTF-16; each conversion starts from the initial
// state and flushes, so pages that hold back a base character (1255, 1258) give it.
class ByteConverter {
 public:
  explicit ByteConverter(int windowsCodePage) {
    const std::string name = "CP" + std::to_string(windowsCodePage);
    // UTF-16LE fixes the byte order and writes no byte order mark, so a result is just the two
    // bytes of its unit.
    m_cd = iconv_open("UTF-16LE", name.c_str());
  }
  ~ByteConverter() {
    if (Ok()) iconv_close(m_cd);
  }
  ByteConverter(const ByteConverter&) = delete;
  ByteConverter& operator=(const ByteConverter&) = delete;

  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  enum Result { kChar, kIncomplete, kInvalid };

  // Converts exactly the given bytes; kChar only when all of them make one UTF-16 unit.
  Result Convert(const char* bytes, size_t n, char16_t& out) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a pointer to writable input, hence the copy; n must not exceed 4, and the
    // callers pass 1 or 2.
    char in[4];
    for (size_t i = 0; i < n; ++i) in[i] = bytes[i];
    char buffer[16];
    char* ip = in;
    size_t il = n;
    char* op = buffer;
    size_t ol = sizeof buffer;
    const size_t r = iconv(m_cd, &ip, &il, &op, &ol);
    if (r == static_cast<size_t>(-1)) {
      // Read before the next iconv call, which may change errno.
      const int err = errno;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
      // EINVAL means that the input ended inside a sequence; for a single byte this marks a lead
      // byte.
      return err == EINVAL ? kIncomplete : kInvalid;
    }
    iconv(m_cd, nullptr, nullptr, &op, &ol);
    const size_t units = static_cast<size_t>(op - buffer) / 2;
    // Two units, such as a surrogate pair, do not fit a table cell and count as invalid.
    if (il != 0 || units != 1) return kInvalid;
    out = static_cast<char16_t>(static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8));
    return out == 0 ? kInvalid : kChar;
  }

 private:
  iconv_t m_cd;
};

bool IsDoubleBytePage(int number) { return number == 932 || number == 936 || number == 949 || number == 950; }

}  // namespace

DxfCodePage::DxfCodePage(int windowsCodePage) : m_number(windowsCodePage), m_doubleByte(IsDoubleBytePage(windowsCodePage)) {
  m_leadIndex.fill(-1);
  ByteConverter converter(windowsCodePage);
  if (!converter.Ok()) return;
  m_valid = true;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    char16_t c = 0;
    const ByteConverter::Result r = converter.Convert(&byte, 1, c);
    if (r == ByteConverter::kChar) {
      m_single[b] = c;
    } else if (r == ByteConverter::kIncomplete && m_doubleByte) {
      m_leadIndex[b] = static_cast<int16_t>(m_trails.size());
      m_trails.emplace_back();
    }
  }
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    if (m_leadIndex[lead] < 0) continue;
    std::array<char16_t, 256>& row = m_trails[static_cast<size_t>(m_leadIndex[lead])];
    row.fill(0);
    for (int trail = 0x21; trail <= 0xFF; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t c = 0;
      if (converter.Convert(pair, 2, c) == ByteConverter::kChar) row[static_cast<size_t>(trail)] = c;
    }
  }
}

const DxfCodePage* DxfCodePage::Get(int windowsCodePage) {
  // One table per page, built on first use; the language makes the construction safe
  // when two threads ask at once.
  auto make = [](int n) -> const DxfCodePage* {
    // A page that iconv does not know gives null, and the static in each case keeps that answer
    // for later calls.
    auto* page = new DxfCodePage(n);
    if (!page->m_valid) {
      delete page;
      return nullptr;
    }
    return page;
  };
  switch (windowsCodePage) {
#define DXF_PAGE(n)                              \
  case n: {                                      \
    static const std::unique_ptr<const DxfCodePage> page(make(n)); \
    return page.get();                           \
  }
    DXF_PAGE(874)
    DXF_PAGE(932)
    DXF_PAGE(936)
    DXF_PAGE(949)
    DXF_PAGE(950)
    DXF_PAGE(1250)
    DXF_PAGE(1251)
    DXF_PAGE(1252)
    DXF_PAGE(1253)
    DXF_PAGE(1254)
    DXF_PAGE(1255)
    DXF_PAGE(1256)
    DXF_PAGE(1257)
    DXF_PAGE(1258)
#undef DXF_PAGE
    default:
      return nullptr;
  }
}

char16_t DxfCodePage::Pair(uint8_t lead, uint8_t trail) const {
  const int16_t row = m_leadIndex[lead];
  return row < 0 ? 0 : m_trails[static_cast<size_t>(row)][trail];
}

// Returns the text up to the first NUL byte. It also ends early at a high byte without a character
// on a single-byte page, and at a lead byte without a valid trail byte on a double-byte one.
std::u16string DxfCodePage::DecodeStrict(std::string_view bytes) const {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0) break;
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      continue;
    }
    if (!m_doubleByte) {
      if (m_single[b] == 0) break;
      out += m_single[b];
      continue;
    }
    if (m_single[b] != 0) {
      out += m_single[b];
    } else if (IsLead(b)) {
      const char16_t c = i + 1 < bytes.size() ? Pair(b, static_cast<uint8_t>(bytes[i + 1])) : 0;
      if (c == 0) break;
      out += c;
      ++i;
    }
  }
  return out;
}

// Runs to the end of the input, NUL bytes included. A lead byte followed by 0x20 gives U+FFFD and
// then a space, because the rows hold no trail below 0x21 and just the lead byte is used up.
std::u16string DxfCodePage::DecodeLossy(std::string_view bytes) const {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (m_single[b] != 0) {
      out += m_single[b];
    } else if (m_doubleByte && IsLead(b) && i + 1 < bytes.size() && Pair(b, static_cast<uint8_t>(bytes[i + 1])) != 0) {
      out += Pair(b, static_cast<uint8_t>(bytes[i + 1]));
      ++i;
    } else {
      out += kReplacement;
    }
  }
  return out;
}

// A code below 0x100 is a single byte, a larger one a pair: 0x41 gives A, and 0x8140 on page 932
// gives U+3000. A single-byte page has no lead bytes, so it answers 0 to larger codes.
char16_t DxfCodePage::DecodeCode(uint16_t code) const {
  const auto high = static_cast<uint8_t>(code >> 8);
  const auto low = static_cast<uint8_t>(code & 0xFF);
  if (high == 0) return low < 0x80 ? static_cast<char16_t>(low) : m_single[low];
  return Pair(high, low);
}
