#pragma once
// Table-driven reading and writing of INI parameter files. Each class lists its keys
// once (section, name, load default, member, save format) and the two functions
// below apply the common rules:
//
// Load: keys in table order; a missing file, section or key gives the load default;
// a key present with nothing after "=" stops the load (the keys read so far keep
// their new values, the rest their old ones) unless the key accepts an empty value.
// Numbers are read as prefixes ("12abc" is 12, "abc" is 0) with '.' as decimal point.
//
// Save: every key is replaced in place or added to its section, other lines of the
// file stay; the changed file is written once, through a temporary file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/params/para_value.h"

namespace platform::profile {
class IniDocument;
}

namespace params {

struct IniKey {
    enum Flags : unsigned {
        kEmptyAllowed = 1,  // an empty value reads as 0 or empty text and the load goes on
        kNotSaved = 2,      // read only; Save leaves the file's line alone
        kReadAsInt = 4,     // a real member read as an integer prefix
        kUnchecked = 8,     // never fails the load (empty reads as 0); write result ignored
    };
    using Target = std::variant<ParaValue<int>*, ParaValue<int16_t>*, ParaValue<uint16_t>*, ParaValue<double>*,
                                ParaText*>;

    std::string section;
    std::string key;
    std::string def;
    Target target;
    int decimals = 4;         // reals: digits after the point when saved
    size_t bufferSize = 1024; // the reader's reply buffer: values keep bufferSize - 1 bytes
    size_t maxChars = 0;      // texts of a fixed field: at most this many bytes (GBK); 0 = no cap
    unsigned flags = 0;
    std::string saveSection;  // when not empty, Save writes under this section
    std::string saveKey;      // when not empty, Save writes under this key name

    IniKey& Empty() { flags |= kEmptyAllowed; return *this; }
    IniKey& NotSaved() { flags |= kNotSaved; return *this; }
    IniKey& ReadAsInt() { flags |= kReadAsInt; return *this; }
    IniKey& Unchecked() { flags |= kUnchecked; return *this; }
    IniKey& Buffer(size_t size) { bufferSize = size; return *this; }
    IniKey& Cap(size_t chars) { maxChars = chars; return *this; }
    IniKey& SaveAs(std::string sec, std::string name) { saveSection = std::move(sec); saveKey = std::move(name); return *this; }
};

IniKey Key(std::string section, std::string key, ParaValue<int>& member, std::string def);
IniKey Key(std::string section, std::string key, ParaValue<int16_t>& member, std::string def);
IniKey Key(std::string section, std::string key, ParaValue<uint16_t>& member, std::string def);
IniKey Key(std::string section, std::string key, ParaValue<double>& member, std::string def, int decimals);
IniKey Key(std::string section, std::string key, ParaText& member, std::string def);

/// Reads the keys from the document in order. Returns the number of keys taken: the
/// index of the key whose empty value stopped the load, or keys.size() when all were read.
size_t ReadIniKeys(const platform::profile::IniDocument& doc, std::span<const IniKey> keys);

/// Reads the keys from the file; true when every key was read. A file that exists but
/// cannot be read fails without changing a member.
bool LoadIniFile(const std::filesystem::path& path, std::span<const IniKey> keys);

/// The value of the key's member as Save writes it.
std::string FormatIniValue(const IniKey& key);

/// Writes the keys into the document in order. Returns false at the first write that
/// fails (a name or value the file cannot hold) unless the key is unchecked; the keys
/// before it are in the document.
bool WriteIniKeys(platform::profile::IniDocument& doc, std::span<const IniKey> keys);

/// Key-by-key save into the file: the keys up to the first failing one are written,
/// the file is replaced once. 1 when every checked write and the file write succeeded.
int SaveIniFile(const std::filesystem::path& path, std::span<const IniKey> keys);

/// Appends one "key=value\n" line per key (the save name when one is set); false
/// when a value holds a line break, which would split its line.
bool AppendIniLines(std::string& text, std::span<const IniKey> keys);

/// The items of a comma-separated list; empty items are dropped ("a,,b" is a, b).
std::vector<std::string> SplitList(std::string_view text);
/// The items joined by ",".
std::string JoinList(const std::vector<std::string>& items);

/// Sets the key's member to 0 or empty text.
void ResetKey(const IniKey& key);

/// The first key of that name in the list (any section); end() when there is none.
/// Files whose keys were always read or written out of table order reorder a copy with it.
std::vector<IniKey>::iterator FindKey(std::vector<IniKey>& keys, std::string_view name);

/// Cuts UTF-8 text so that its GBK form has at most maxBytes bytes (whole characters).
std::string CutToGbkBytes(const std::string& text, size_t maxBytes);

}  // namespace params
