/*
 * Parses INI bytes into a list of lines, answers lookups from it, edits it and writes it back.
 * Each line keeps its raw GBK bytes and ending for saving, next to decoded UTF-8 fields that serve
 * lookups, so a lossy decode cannot alter an untouched line. Lookups find a section header first
 * and then scan up to the next header. The free functions load the file anew on each call; the
 * writing ones run load, change and save under one named mutex and save only if the document was
 * modified.
 */
#include "platform/core/profile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/core/file_replace.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace platform::profile {
namespace {

// Marks "not found" for line indexes. Adding 1 to it wraps to 0, so test for it before passing an
// index on.
constexpr size_t npos = static_cast<size_t>(-1);

// Compares plain char values, so bytes above 0x7F need no cast and do not count as blanks,
// whatever the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Removes one matching pair only. The size check keeps a value that is a single quote character
// from being taken as both ends of a pair.
std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Length of the UTF-8 character at text[pos] (1 for a stray byte).
size_t Utf8CharLength(std::string_view text, size_t pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    // Both ASCII and stray continuation bytes lie below 0xC0 and count as one byte; a lead byte of
    // 0xE4 gives 3.
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text counts as one byte, so the caller's position
    // cannot pass the end.
    return pos + length <= text.size() ? length : 1;
}

// The first characters of text whose GBK form fits maxBytes; a double-byte character
// that would not fit whole is left out, as the ANSI profile functions do.
std::string TruncateGbkBytes(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        // A GBK form is never longer than the UTF-8 form of the same text.
        return std::string(text);
    }
    size_t used = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t length = Utf8CharLength(text, pos);
        // The limit counts GBK bytes while pos moves in UTF-8 bytes. With maxBytes 2, a three-byte
        // character whose GBK form takes two bytes fits, and an 'a' after it would make 3 and
        // stops the loop; the result is then three UTF-8 bytes long.
        const size_t gbkLength = length == 1 ? 1 : Utf8ToGbkLossy(text.substr(pos, length)).size();
        if (used + gbkLength > maxBytes) break;
        used += gbkLength;
        pos += length;
    }
    return std::string(text.substr(0, pos));
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// GetPrivateProfileInt's number rules: blanks, one sign, an optional "0x"/"0o"/"0b"
// base prefix, then digits of that base up to the first other character; the value
// wraps at 32 bits.
int ParseProfileInt(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
    bool negative = false;
    // Only one sign is consumed, so "--5" stops at the second one and gives 0.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    unsigned base = 10;
    // Two characters are needed for a prefix, so a lone "0" stays decimal. For "0x1F" the base
    // becomes 16 and the digits give 1 * 16 + 15 = 31.
    if (pos + 1 < text.size() && text[pos] == '0') {
        const char marker = text[pos + 1];
        if (marker == 'x' || marker == 'X') base = 16;
        if (marker == 'o' || marker == 'O') base = 8;
        if (marker == 'b' || marker == 'B') base = 2;
        if (base != 10) pos += 2;
    }
    // Unsigned arithmetic makes overflow wrap in a defined way: "4294967295" fills all 32 bits and
    // comes back as -1.
    uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'Z') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        // Letters count as digits from 10 up, so this test ends "12abc" at 12 in base 10 and
        // "0o19" at 1 in base 8.
        if (digit >= base) break;
        value = value * base + digit;
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

}  // namespace

// ---- IniDocument ---------------------------------------------------------------

IniDocument::Line IniDocument::ParseLine(std::string raw, std::string ending) {
    Line line;
    line.raw = std::move(raw);
    line.ending = std::move(ending);
    // Parse the decoded text: a GBK trail byte can look like ']' or a letter.
    const std::string text = GbkToUtf8Lossy(line.raw);
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
        return line;
    }
    if (trimmed.front() == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (trimmed.front() == '[') {
        // The last ']' closes the name, so "[a]b]" is section "a]b" and text after that bracket is
        // ignored. The line starts with '[', so close is at least 1 and close - 1 cannot wrap.
        const size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = std::string(Trim(trimmed.substr(1, close - 1)));
            return line;
        }
        // Without ']' Windows reads the line as a key line.
    }
    // The first '=' separates, so "a=b=c" is key "a" with value "b=c".
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        line.name = std::string(trimmed);
    } else {
        line.name = std::string(Trim(trimmed.substr(0, equals)));
        line.value = std::string(Trim(trimmed.substr(equals + 1)));
        line.hasValue = true;
    }
    // A line such as "=5" has no name. It is saved unchanged and cannot be found as a key, but
    // WriteString still treats it as section content.
    line.kind = line.name.empty() ? LineKind::Other : LineKind::Key;
    return line;
}

// Splitting raw bytes at '\n' is sound because a GBK trail byte is never 0x0A. Text that ends in a
// newline adds no extra empty line, and empty input gives no lines at all. Only the last line can
// have an empty ending, a rule WriteString keeps when it adds lines.
void IniDocument::Load(std::string_view bytes) {
    lines_.clear();
    modified_ = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t newline = bytes.find('\n', pos);
        if (newline == std::string_view::npos) {
            lines_.push_back(ParseLine(std::string(bytes.substr(pos)), ""));
            break;
        }
        std::string_view raw = bytes.substr(pos, newline - pos);
        // Only a '\r' directly before the '\n' belongs to the ending; one elsewhere stays in the
        // raw bytes and so survives saving.
        const bool crlf = !raw.empty() && raw.back() == '\r';
        if (crlf) raw.remove_suffix(1);
        lines_.push_back(ParseLine(std::string(raw), crlf ? std::string("\r\n") : std::string("\n")));
        pos = newline + 1;
    }
}

std::string IniDocument::Save() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.ending;
    }
    return out;
}

bool IniDocument::LoadFile(const std::filesystem::path& path) {
    // Clearing first means that every early return leaves an empty, unmodified document.
    Load({});
    std::error_code error;
    // A file that is simply absent leaves error clear and counts as success. If the status cannot
    // be determined, error is set and the load fails.
    if (!std::filesystem::exists(path, error)) return !error;
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as a stream can succeed on Linux, hence the separate check.
    if (!in || std::filesystem::is_directory(path, error)) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    Load(bytes);
    return true;
}

bool IniDocument::SaveFile(const std::filesystem::path& target) const {
    // Through a symbolic link to the file it names, refusing a read-only file as
    // Windows does; a failed write leaves the old file whole.
    return ReplaceFile(target, Save());
}

// The first line that has an ending decides for the whole document, even when endings are mixed. A
// file of one unterminated line gets CR LF.
std::string IniDocument::NewLineEnding() const {
    for (const Line& line : lines_) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\r\n";
}

size_t IniDocument::FindSection(std::string_view name) const {
    name = Trim(name);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && EqualsNoCase(lines_[i].name, name)) return i;
    }
    return npos;
}

size_t IniDocument::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
    return i;
}

// Searches one section only and needs a valid header index. An empty key finds nothing, since
// lines of kind Key have a non-empty name.
size_t IniDocument::FindKey(size_t header, std::string_view key) const {
    key = Trim(key);
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key && EqualsNoCase(lines_[i].name, key)) return i;
    }
    return npos;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != npos; }

// "k=" yields an empty string, not nullopt. Quotes are removed here because the stored value keeps
// them.
std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    const size_t index = FindKey(header, key);
    // A key line without '=' has no value: Windows then returns the default.
    if (index == npos || !lines_[index].hasValue) return std::nullopt;
    return std::string(StripQuotes(lines_[index].value));
}

std::string IniDocument::GetString(std::string_view section, std::string_view key, std::string_view def,
                                   size_t bufferSize) const {
    // The size includes room for a terminator, as in the Windows call, so 0 must return here or
    // bufferSize - 1 would wrap to a huge limit.
    if (bufferSize == 0) return {};
    if (auto value = Find(section, key)) return TruncateGbkBytes(*value, bufferSize - 1);
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return TruncateGbkBytes(def, bufferSize - 1);
}

// A value that is present but not numeric does not fall back to the default: "k=abc" gives 0.
int IniDocument::GetInt(std::string_view section, std::string_view key, int def) const {
    const auto value = Find(section, key);
    if (!value || value->empty()) return def;
    return ParseProfileInt(*value);
}

// Checks and conversions come before the edits, so a false return leaves the lines and the
// modified flag untouched.
bool IniDocument::WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreak(section) || key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';') {
        return false;
    }
    if (value && HasLineBreak(*value)) return false;
    const size_t header = FindSection(section);
    const size_t index = header == npos ? npos : FindKey(header, key);

    // Deleting a key that is absent succeeds without setting the flag, which lets Modify skip the
    // file write.
    if (!value) {
        if (index != npos) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
            modified_ = true;
        }
        return true;
    }

    const auto gbkValue = Utf8ToGbk(*value);
    if (!gbkValue) return false;
    if (index != npos) {
        Line& line = lines_[index];
        // The stored value still has its quotes, so writing a over "a" in quotes counts as a
        // change and drops them.
        if (line.hasValue && line.value == Trim(*value)) return true;  // unchanged: keep the line as it is
        const auto gbkName = Utf8ToGbk(line.name);
        if (!gbkName) return false;
        // The file's spelling of the key and the line's own ending are kept: writing 7 to "speed"
        // turns "Speed = 5" into "Speed=7".
        line = ParseLine(*gbkName + "=" + *gbkValue, line.ending);
        modified_ = true;
        return true;
    }

    const auto gbkKey = Utf8ToGbk(key);
    const auto gbkSection = Utf8ToGbk(section);
    if (!gbkKey || !gbkSection) return false;
    const std::string newline = NewLineEnding();
    if (header != npos) {
        // After the last key (or other content line) of the section, else after its header.
        size_t after = header;
        // Blank lines and comments that trail the section stay below the new key, so a blank line
        // before the next header still separates the two.
        for (size_t i = header + 1; i < SectionEnd(header); ++i) {
            if (lines_[i].kind == LineKind::Key || lines_[i].kind == LineKind::Other) after = i;
        }
        // The new line's ending must be chosen before the next statement fills in the old one.
        // Adding y=2 after an unterminated "x=1" gives "x=1", a line break and "y=2", again
        // unterminated.
        Line added = ParseLine(*gbkKey + "=" + *gbkValue, lines_[after].ending.empty() ? "" : newline);
        if (lines_[after].ending.empty()) lines_[after].ending = newline;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, std::move(added));
    } else {
        if (!lines_.empty()) {
            // Without an ending on the last line, the text added next would run on in that same
            // line.
            if (lines_.back().ending.empty()) lines_.back().ending = newline;
            // One blank line sets the new section apart, unless the file already ends with one; an
            // empty document starts directly with the header.
            if (lines_.back().kind != LineKind::Blank) lines_.push_back(ParseLine("", newline));
        }
        lines_.push_back(ParseLine("[" + *gbkSection + "]", newline));
        lines_.push_back(ParseLine(*gbkKey + "=" + *gbkValue, newline));
    }
    modified_ = true;
    return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
    // Erasing shifts the indexes, so the search starts over each time. Each pass removes at least
    // the header it found, which ends the loop.
    for (size_t header = FindSection(section); header != npos; header = FindSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
        modified_ = true;
    }
    return true;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind != LineKind::Section) continue;
        bool seen = false;
        // Uses the same comparison as FindSection, so "[Main]" and a later "[MAIN]" appear once,
        // as "Main".
        for (const std::string& name : names) seen = seen || EqualsNoCase(name, line.name);
        if (!seen) names.push_back(line.name);
    }
    return names;
}

// Repeated keys are listed each time they occur, and keys without '=' are included.
std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const size_t header = FindSection(section);
    if (header == npos) return names;
    for (size_t i = header + 1; i < SectionEnd(header); ++i) {
        if (lines_[i].kind == LineKind::Key) names.push_back(lines_[i].name);
    }
    return names;
}

// An existing section without keys gives an empty list, not nullopt. Repeated keys are all kept in
// file order, while Find returns only the first.
std::optional<KeyValues> IniDocument::ReadSection(std::string_view section) const {
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    KeyValues values;
    for (size_t i = header + 1; i < SectionEnd(header); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Key) values.emplace_back(line.name, std::string(StripQuotes(line.value)));
    }
    return values;
}

// ---- Free functions ------------------------------------------------------------

namespace {
// Takes no lock and parses the whole file on every call; for many lookups, load one IniDocument
// and query that.
IniDocument Read(const std::filesystem::path& path) {
    IniDocument document;
    document.LoadFile(path);  // an unreadable file reads as empty, as on Windows
    return document;
}

// The lock spans load, change and save, so two threads using these functions cannot overwrite each
// other's update. A failed load stops here; going on would replace an unreadable file with one
// that holds only the new key.
template <typename Change>
bool Modify(const std::filesystem::path& path, Change change) {
    std::lock_guard lock(NamedMutex(kWriteLockName));
    IniDocument document;
    if (!document.LoadFile(path)) return false;
    if (!change(document)) return false;
    // An unchanged document counts as success without touching the disk, so deleting from a
    // missing file does not create it.
    return !document.Modified() || document.SaveFile(path);
}
}  // namespace

std::string GetString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                      std::string_view def, size_t bufferSize) {
    return Read(path).GetString(section, key, def, bufferSize);
}

std::optional<std::string> Find(const std::filesystem::path& path, std::string_view section, std::string_view key) {
    return Read(path).Find(section, key);
}

int GetInt(const std::filesystem::path& path, std::string_view section, std::string_view key, int def) {
    return Read(path).GetInt(section, key, def);
}

bool WriteString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value) {
    // Capturing by reference is enough because Modify calls the lambda before it returns.
    return Modify(path, [&](IniDocument& document) { return document.WriteString(section, key, value); });
}

bool DeleteSection(const std::filesystem::path& path, std::string_view section) {
    return Modify(path, [&](IniDocument& document) { return document.DeleteSection(section); });
}

std::vector<std::string> SectionNames(const std::filesystem::path& path) { return Read(path).SectionNames(); }

std::vector<std::string> KeyNames(const std::filesystem::path& path, std::string_view section) {
    return Read(path).KeyNames(section);
}

// A missing or unreadable file is read as an empty document, so it gives nullopt just like a
// missing section.
std::optional<KeyValues> ReadSection(const std::filesystem::path& path, std::string_view section) {
    return Read(path).ReadSection(section);
}

}  // namespace platform::profile
