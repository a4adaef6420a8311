#pragma once
// Private-profile (INI) files with the Windows rules of GetPrivateProfileString and
// friends. The API speaks UTF-8; on disk the bytes are GBK (CP936). A line the caller
// does not change stays byte-identical, including its CR LF or LF ending.
//
// Rules kept from Windows:
// - section and key names compare ASCII case-insensitively; names given by the caller
//   are trimmed of surrounding blanks before the lookup;
// - blanks around keys and values are dropped; a value enclosed in matching quotes
//   ('"' or '\'') loses them; an inline "; text" after a value is part of the value;
// - lines whose first non-blank character is ';' are comments;
// - the first section of a name and the first key of a name win;
// - GetString truncates to bufferSize - 1 bytes of the GBK text (never splitting a
//   double-byte character); a default loses its trailing blanks;
// - a write replaces the key's line in place ("key=value"), appends a missing key
//   after the last key of its section, appends a missing section at the end of the
//   file and creates a missing file; new lines use the file's line ending (CR LF for
//   a new file).
// Not kept: names or values containing CR or LF, keys containing '=' or starting
// with '[' or ';', and section names containing ']' are refused (the write returns
// false), because Windows would write a line that does not read back as written.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

/// Name of the named mutex (platform/core/sync.h) that the free write functions hold
/// for their read-modify-write cycle. Code that loads, changes and saves an
/// IniDocument itself holds NamedLock(kWriteLockName) around the cycle so no update
/// of another thread is lost.
inline constexpr std::string_view kWriteLockName = "platform.profile.write";

/// One INI file in memory: parse once, read many times, change, save.
class IniDocument {
public:
    IniDocument() = default;
    /// Parses raw file bytes (GBK).
    explicit IniDocument(std::string_view bytes) { Load(bytes); }

    /// Replaces the content with the parsed bytes.
    void Load(std::string_view bytes);
    /// The file bytes (GBK); unchanged lines are byte-identical to the loaded ones.
    std::string Save() const;

    /// Reads a file; a missing file gives an empty document and true. False (and an
    /// empty document) when the file exists but cannot be read.
    bool LoadFile(const std::filesystem::path& path);
    /// Writes the document through a temporary file in the same folder renamed into
    /// place (through a symbolic link to its target). False when any step fails or the
    /// file is read-only; the old file is then left as it was.
    bool SaveFile(const std::filesystem::path& path) const;

    /// The value (trimmed, quotes removed); nullopt when the section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    /// GetPrivateProfileString: the value or the default, truncated to bufferSize - 1 bytes.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          size_t bufferSize = 4096) const;
    /// GetPrivateProfileInt: default when missing or empty, else the leading integer
    /// (blanks, sign, "0x" hex / "0o" octal / "0b" binary prefixes, wrapping at 32 bits).
    int GetInt(std::string_view section, std::string_view key, int def) const;

    /// WritePrivateProfileString for one key; nullopt deletes the key. False for names
    /// or values that cannot be stored (see above).
    bool WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value);
    /// Removes every section of that name with all its lines. True also when absent.
    bool DeleteSection(std::string_view section);

    /// Section names in file order (first spelling of each name once).
    std::vector<std::string> SectionNames() const;
    /// Key names of the section in file order; empty when the section is missing.
    std::vector<std::string> KeyNames(std::string_view section) const;
    /// Keys and values (as Find returns them) of the section; nullopt when missing.
    std::optional<KeyValues> ReadSection(std::string_view section) const;
    bool HasSection(std::string_view section) const;

    /// True once a change was made since the last Load.
    bool Modified() const { return modified_; }

private:
    enum class LineKind { Blank, Comment, Section, Key, Other };
    struct Line {
        std::string raw;      // bytes as on disk, without the line ending
        std::string ending;   // "\r\n", "\n" or "" (last line without ending)
        LineKind kind = LineKind::Blank;
        std::string name;     // section or key name (UTF-8, trimmed)
        std::string value;    // key value (UTF-8, trimmed, quotes kept)
        bool hasValue = false;  // the key line has '='
    };

    static Line ParseLine(std::string raw, std::string ending);
    std::string NewLineEnding() const;
    // Index of the header of the first section of that name, or npos.
    size_t FindSection(std::string_view name) const;
    // End of the section that starts at header index (next header or end of lines).
    size_t SectionEnd(size_t header) const;
    size_t FindKey(size_t header, std::string_view key) const;

    std::vector<Line> lines_;
    bool modified_ = false;
};

/// GetPrivateProfileString.
std::string GetString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                      std::string_view def, size_t bufferSize = 4096);
/// The value, or nullopt when the file, section or key is missing.
std::optional<std::string> Find(const std::filesystem::path& path, std::string_view section, std::string_view key);
/// GetPrivateProfileInt.
int GetInt(const std::filesystem::path& path, std::string_view section, std::string_view key, int def);
/// WritePrivateProfileString for one key (nullopt deletes it); false when the file
/// cannot be read or written or the name or value cannot be stored.
bool WriteString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value);
/// WritePrivateProfileString with a null key: removes the section.
bool DeleteSection(const std::filesystem::path& path, std::string_view section);
std::vector<std::string> SectionNames(const std::filesystem::path& path);
std::vector<std::string> KeyNames(const std::filesystem::path& path, std::string_view section);
std::optional<KeyValues> ReadSection(const std::filesystem::path& path, std::string_view section);

}  // namespace platform::profile
