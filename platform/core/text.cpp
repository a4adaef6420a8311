/*
 * Converts text between UTF-8, UTF-16 and the code pages of iconv, formats and parses numbers with
 * '.' as the decimal point, and compares or changes ASCII letter case. A conversion runs through
 * one worker that takes a lossy flag: strict callers pass on nullopt, lossy ones put in a
 * replacement and go on. UTF-8 and UTF-16 are decoded here by hand; code pages go through iconv
 * with UTF-8 on one side, so UTF-16 to a code page takes two steps. The real-number functions
 * share one "C" locale handle, created at first use.
 */
#include "platform/core/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <limits>
#include <type_traits>
#include <locale.h>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when malformed
// (bad lead or continuation bytes, truncated, overlong, surrogate, above U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& cp) {
    // Plain char may be signed; without the cast a byte such as 0xE4 would be negative and pass
    // the lead < 0x80 test as ASCII.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t length;
    // Smallest code point that needs this many bytes. C0 AF decodes to 0x2F, which is below 0x80,
    // so the final check refuses it as overlong.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        cp = lead & 0x07;
    } else {
        // cp is still unset here, and after a later failure it holds a partial value, so callers
        // must not read it when the result is 0.
        return 0;
    }
    // Comes before the loop so that byte(pos + i) stays inside the view.
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) return 0;
        // Six payload bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Writes the shortest form and does no checking, so cp must already be a valid code point:
// Utf16ToUtf8Impl joins or replaces surrogates first. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
        // 0x200 give DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Lets the code page functions return early without opening iconv. Empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::optional<std::u16string> Utf8ToUtf16Impl(std::string_view utf8, bool lossy) {
    std::u16string out;
    // Enough for the whole result: a sequence of one to three bytes gives one unit, four bytes
    // give two, and a replaced byte gives one.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        const size_t length = DecodeUtf8(utf8, pos, cp);
        if (length == 0) {
            if (!lossy) return std::nullopt;
            out += static_cast<char16_t>(kReplacement);
            // Stepping a single byte finds the next good sequence again. In C0 AF the AF is then
            // tried alone and fails too, so two replacements appear.
            ++pos;
            continue;
        }
        AppendUtf16(out, cp);
        pos += length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8Impl(std::u16string_view utf16, bool lossy) {
    std::string out;
    // A lower bound only, as one unit can take up to three bytes.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // The i + 1 test keeps a high surrogate at the very end from reading past the view; it
        // then counts as unpaired below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!lossy) return std::nullopt;
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// iconv descriptors are not shareable between threads, so each conversion opens its
// own; glibc caches the conversion tables, which keeps this cheap.
class Iconv {
public:
    // iconv_open reports an unknown name by returning -1, so ok() must be checked before Convert
    // is called.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts one chunk; returns false on a bad sequence at `in` (left pointing at it).
    bool Convert(const char*& in, size_t& inLeft, std::string& out) {
        char buffer[1024];
        // A full buffer (E2BIG) is no error: what was produced is appended and the loop goes on
        // with the rest of the input, so output of any length passes through the 1024 bytes.
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof(buffer);
            char* inPtr = const_cast<char*>(in);
            const size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            // Read at once, because append may allocate and change errno.
            const int error = errno;
            out.append(buffer, outPtr);
            in = inPtr;
            // This takes in both an invalid sequence and one cut off by the end of the input, such
            // as a lone GBK lead byte.
            if (r == static_cast<size_t>(-1) && error != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// Converts through iconv; a bad sequence fails the strict form and becomes
// `replacement` in the lossy form, skipping `skip(pos)` input bytes.
template <typename Skip>
std::optional<std::string> IconvConvert(const char* to, const char* from, std::string_view in,
                                        bool lossy, std::string_view replacement, Skip skip) {
    Iconv cv(to, from);
    // Happens in the lossy form too, so lossy callers need a fallback of their own.
    if (!cv.ok()) return std::nullopt;
    std::string out;
    // Sized for two-byte characters that become three bytes in UTF-8: 8 bytes in, 12 out. It is
    // only a hint.
    out.reserve(in.size() * 3 / 2);
    const char* cursor = in.data();
    size_t left = in.size();
    // Convert leaves cursor and left at the bad sequence, and output made before it is already in
    // out, so the loop resumes right after the skipped bytes.
    while (!cv.Convert(cursor, left, out)) {
        if (!lossy) return std::nullopt;
        out += replacement;
        // At least one byte, or the loop would meet the same sequence for ever; at most what is
        // left, or left would wrap round. skip gets an offset into the input, not a pointer.
        const size_t n = std::min(left, std::max<size_t>(1, skip(static_cast<size_t>(cursor - in.data()))));
        cursor += n;
        left -= n;
    }
    return out;
}

std::optional<std::string> GbkToUtf8Impl(std::string_view gbk, bool lossy) {
    if (IsAscii(gbk)) return std::string(gbk);
    // GB18030 is not CP936: glibc's "GBK" table is the Windows code page (with the euro at 0x80).
    return IconvConvert("UTF-8", "GBK", gbk, lossy, "\xEF\xBF\xBD", [](size_t) { return size_t{1}; });
}

std::optional<std::string> Utf8ToGbkImpl(std::string_view utf8, bool lossy) {
    if (IsAscii(utf8)) return std::string(utf8);
    // Checking with DecodeUtf8 first makes this file's own rules decide what malformed UTF-8 is,
    // whatever iconv would accept.
    if (!lossy) {
        for (size_t pos = 0; pos < utf8.size();) {
            char32_t cp;
            const size_t length = DecodeUtf8(utf8, pos, cp);
            if (length == 0) return std::nullopt;
            pos += length;
        }
    }
    // A character that GBK lacks is skipped whole, so a four-byte emoji gives one '?'. Malformed
    // bytes are skipped singly, so C0 AF gives two.
    return IconvConvert("GBK", "UTF-8", utf8, lossy, "?", [utf8](size_t pos) {
        char32_t cp;
        const size_t length = DecodeUtf8(utf8, pos, cp);
        return length == 0 ? size_t{1} : length;
    });
}

// A fixed set instead of isspace, which follows the locale and must not be given a negative char.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result points into the caller's memory, and is empty when the text is all blanks.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

locale_t CLocale() {
    // Created once and never freed: a C locale handle for the *_l functions and uselocale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// atoi-style prefix parse with saturation instead of undefined overflow.
template <typename T>
T ParseIntegerPrefix(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    // The sign is consumed whichever it is. In "- 5" the next character is then a blank, not a
    // digit, and the result is 0.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    using U = std::make_unsigned_t<T>;
    // Largest magnitude allowed. A negative number may go one further: 2147483648 against
    // 2147483647 for int.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    U value = 0;
    bool saturated = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const unsigned digit = static_cast<unsigned>(text[pos] - '0');
        // Tests value * 10 + digit > limit without computing it, as that could wrap. For int,
        // 214748364 followed by 7 passes since (2147483647 - 7) / 10 is 214748364; followed by 8
        // the bound is 214748363 and it saturates.
        if (saturated || value > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (saturated) value = limit;
    // Negated while unsigned, because the magnitude of the smallest value does not fit in T.
    return negative ? static_cast<T>(U(0) - value) : static_cast<T>(value);
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) { return Utf8ToUtf16Impl(utf8, false); }
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) { return Utf16ToUtf8Impl(utf16, false); }
std::optional<std::string> GbkToUtf8(std::string_view gbk) { return GbkToUtf8Impl(gbk, false); }
std::optional<std::string> Utf8ToGbk(std::string_view utf8) { return Utf8ToGbkImpl(utf8, false); }

// The dereference relies on the workers returning nullopt only when lossy is false.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8) { return *Utf8ToUtf16Impl(utf8, true); }
std::string Utf16ToUtf8Lossy(std::u16string_view utf16) { return *Utf16ToUtf8Impl(utf16, true); }
std::string GbkToUtf8Lossy(std::string_view gbk) {
    // In the lossy form nullopt is left only for a descriptor that could not be opened; the text
    // then becomes one '?' per byte.
    return GbkToUtf8Impl(gbk, true).value_or(std::string(gbk.size(), '?'));
}
std::string Utf8ToGbkLossy(std::string_view utf8) {
    return Utf8ToGbkImpl(utf8, true).value_or(std::string(utf8.size(), '?'));
}

std::optional<std::u16string> CodePageToUtf16(std::string_view bytes, const char* codePage) {
    // ASCII bytes return here without codePage being looked at.
    if (IsAscii(bytes)) return Utf8ToUtf16Impl(bytes, false);
    // The empty replacement is never used, since the strict form returns at the first bad
    // sequence.
    const auto utf8 = IconvConvert("UTF-8", codePage, bytes, false, "", [](size_t) { return size_t{1}; });
    if (!utf8) return std::nullopt;
    return Utf8ToUtf16Impl(*utf8, false);
}

std::optional<std::string> Utf16ToCodePage(std::u16string_view text, const char* codePage) {
    const auto utf8 = Utf16ToUtf8Impl(text, false);
    if (!utf8) return std::nullopt;
    if (IsAscii(*utf8)) return utf8;
    return IconvConvert(codePage, "UTF-8", *utf8, false, "", [](size_t) { return size_t{1}; });
}

std::u16string CodePageToUtf16Lossy(std::string_view bytes, const char* codePage) {
    if (IsAscii(bytes)) return *Utf8ToUtf16Impl(bytes, true);
    auto utf8 = IconvConvert("UTF-8", codePage, bytes, true, "\xEF\xBF\xBD", [](size_t) { return size_t{1}; });
    if (!utf8) {
        // Unknown code page: keep what is certain.
        std::string ascii;
        for (char c : bytes) ascii.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        // ascii holds nothing above 0x7F by now, so no U+FFFD can arise in this step.
        return *Utf8ToUtf16Impl(ascii, true);
    }
    return *Utf8ToUtf16Impl(*utf8, true);
}

std::string Utf16ToCodePageLossy(std::u16string_view text, const char* codePage) {
    // Unpaired surrogates become U+FFFD in this step, and then '?' where the code page has no such
    // character.
    const std::string utf8 = *Utf16ToUtf8Impl(text, true);
    if (IsAscii(utf8)) return utf8;
    auto out = IconvConvert(codePage, "UTF-8", utf8, true, "?", [&utf8](size_t pos) {
        char32_t cp;
        const size_t length = DecodeUtf8(utf8, pos, cp);
        return length == 0 ? size_t{1} : length;
    });
    // This fallback counts UTF-16 units, not the bytes of the UTF-8 in between.
    return out.value_or(std::string(text.size(), '?'));
}

std::string VFormatC(const char* fmt, va_list args) {
    if (fmt == nullptr) return {};
    // uselocale is per thread, so switching to "C" for the call leaves other threads alone.
    const locale_t previous = uselocale(CLocale());
    std::string out;
    char buffer[256];
    va_list copy;
    // vsnprintf uses up the list it is given and may have to run twice, so each pass gets a copy
    // of args.
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof(buffer), fmt, copy);
    va_end(copy);
    if (needed >= 0) {
        // needed leaves out the terminating null, so 255 characters still fit the buffer and 256
        // take the second pass.
        if (static_cast<size_t>(needed) < sizeof(buffer)) {
            out.assign(buffer, static_cast<size_t>(needed));
        } else {
            // One extra char for the null that vsnprintf writes; the resize below takes it off
            // again.
            out.resize(static_cast<size_t>(needed) + 1);
            va_copy(copy, args);
            std::vsnprintf(out.data(), out.size(), fmt, copy);
            va_end(copy);
            out.resize(static_cast<size_t>(needed));
        }
    }
    uselocale(previous);
    return out;
}

std::string FormatC(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = VFormatC(fmt, args);
    va_end(args);
    return out;
}

std::string FormatDouble(double value, int decimals) {
    // A negative precision would make printf fall back to six decimals; clamped to 0, 7.25 with -3
    // decimals gives "7".
    return FormatC("%.*f", std::clamp(decimals, 0, 100), value);
}

int ParseIntPrefix(std::string_view text) { return ParseIntegerPrefix<int>(text); }
long long ParseInt64Prefix(std::string_view text) { return ParseIntegerPrefix<long long>(text); }

double StrtodC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

double ParseRealPrefix(std::string_view text) {
    const std::string copy(text);  // strtod needs a terminated string
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

bool ParseInt(std::string_view text, int& value) {
    text = TrimBlanks(text);
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    // Refuses empty text and a lone sign.
    if (pos == text.size()) return false;
    for (size_t i = pos; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    // Parsed wider than int so that overflow shows: 2147483648 stays itself and fails the range
    // test, and a longer number saturates at the 64-bit limit and fails as well.
    const long long wide = ParseInt64Prefix(text);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(wide);
    return true;
}

bool ParseReal(std::string_view text, double& value) {
    text = TrimBlanks(text);
    // Needed because strtod would convert nothing, end would equal the end of the empty copy, and
    // the text would pass as 0.
    if (text.empty()) return false;
    const std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success.
    errno = 0;
    const double parsed = strtod_l(copy.c_str(), &end, CLocale());
    if (end != copy.c_str() + copy.size()) return false;
    // Only overflow is refused. A result too small for a double may also set ERANGE and is
    // accepted, and the text "inf" passes because it sets no error.
    if (errno == ERANGE && std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

namespace {
template <typename Char>
Char FoldAscii(Char c) {
    // The range test leaves '[' and other non-letters alone, which setting the case bit would not.
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename View>
int CompareFolded(View a, View b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        using U = std::make_unsigned_t<typename View::value_type>;
        // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
        const U ca = static_cast<U>(FoldAscii(a[i]));
        const U cb = static_cast<U>(FoldAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) { return CompareFolded(a, b); }
int CompareNoCase(std::u16string_view a, std::u16string_view b) { return CompareFolded(a, b); }
bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareFolded(a, b) == 0; }
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they pass through
        // unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

}  // namespace platform
