/*
 * Moves values between INI text and parameter members through a table of IniKey entries. The Key
 * overloads store the member's address, and its type selects the variant alternative; std::visit
 * then runs Store on load and Format on save. Saving has two routes: WriteIniKeys edits a document
 * and keeps its other lines, while AppendIniLines builds the text of a file that is written whole.
 * The table holds plain pointers, so the object owning the members must outlive it and stay at the
 * same address.
 */
#include "app/params/ini_keys.h"

#include <algorithm>

#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace params {

namespace {

IniKey MakeKey(std::string section, std::string key, IniKey::Target target, std::string def, int decimals)
{
    // Buffer size, cap, flags and save names keep the defaults of IniKey; the chained setters such
    // as Empty() change them afterwards.
    IniKey k;
    k.section = std::move(section);
    k.key = std::move(key);
    k.def = std::move(def);
    k.target = target;
    k.decimals = decimals;
    return k;
}

// Stores the reply text by the member's type.
struct Store {
    // Both members are references, so a Store may live only as long as the key and the reply text;
    // it is built for a single visit.
    const IniKey& key;
    const std::string& text;

    void operator()(ParaValue<int>* m) const { m->Set(platform::ParseIntPrefix(text)); }
    // The 16-bit members keep the low 16 bits of the number, as the files always had it.
    void operator()(ParaValue<int16_t>* m) const
    {
        // 40000 is stored as -25536 (40000 - 65536), and 70000 as 4464 (70000 - 65536).
        m->Set(static_cast<int16_t>(static_cast<uint16_t>(platform::ParseIntPrefix(text) & 0xFFFF)));
    }
    void operator()(ParaValue<uint16_t>* m) const
    {
        // Here -1 becomes 65535 and 65536 becomes 0.
        m->Set(static_cast<uint16_t>(platform::ParseIntPrefix(text) & 0xFFFF));
    }
    void operator()(ParaValue<double>* m) const
    {
        // With kReadAsInt a stored "2.7" gives 2.0, because the integer prefix ends at the point.
        if (key.flags & IniKey::kReadAsInt)
            m->Set(static_cast<double>(platform::ParseIntPrefix(text)));
        else
            m->Set(platform::ParseRealPrefix(text));
    }
    void operator()(ParaText* m) const { m->Set(key.maxChars ? CutToGbkBytes(text, key.maxChars) : text); }
};

struct Format {
    const IniKey& key;

    std::string operator()(const ParaValue<int>* m) const { return platform::FormatC("%d", m->Get()); }
    std::string operator()(const ParaValue<int16_t>* m) const { return platform::FormatC("%d", int(m->Get())); }
    std::string operator()(const ParaValue<uint16_t>* m) const { return platform::FormatC("%d", int(m->Get())); }
    std::string operator()(const ParaValue<double>* m) const
    {
        // The decimals of the key bound the precision that survives a save: 1.23456 with 3
        // decimals is written as 1.235.
        return platform::FormatDouble(m->Get(), key.decimals);
    }
    std::string operator()(const ParaText* m) const { return m->Get(); }
};

}  // namespace

IniKey Key(std::string section, std::string key, ParaValue<int>& member, std::string def)
{
    return MakeKey(std::move(section), std::move(key), &member, std::move(def), 0);
}
IniKey Key(std::string section, std::string key, ParaValue<int16_t>& member, std::string def)
{
    return MakeKey(std::move(section), std::move(key), &member, std::move(def), 0);
}
IniKey Key(std::string section, std::string key, ParaValue<uint16_t>& member, std::string def)
{
    return MakeKey(std::move(section), std::move(key), &member, std::move(def), 0);
}
IniKey Key(std::string section, std::string key, ParaValue<double>& member, std::string def, int decimals)
{
    return MakeKey(std::move(section), std::move(key), &member, std::move(def), decimals);
}
IniKey Key(std::string section, std::string key, ParaText& member, std::string def)
{
    return MakeKey(std::move(section), std::move(key), &member, std::move(def), 0);
}

std::string CutToGbkBytes(const std::string& text, size_t maxBytes)
{
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 character. A stray continuation byte (0x80
        // to 0xBF) counts as length 1, so the loop still advances.
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t cost = c < 0x80 ? 1 : 2;  // GBK: one byte for ASCII, two for the rest
        // For "a默认" and a limit of 3, "a" costs 1 and "默" 2, which fills the limit; "认" would make
        // 5, so the cut falls after four UTF-8 bytes.
        if (used + cost > maxBytes) break;
        used += cost;
        i += len;
    }
    // A character cut short at the end of the text can push i past the size, hence the min.
    return text.substr(0, std::min(i, text.size()));
}

size_t ReadIniKeys(const platform::profile::IniDocument& doc, std::span<const IniKey> keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        const IniKey& key = keys[i];
        std::string text = doc.GetString(key.section, key.key, key.def, key.bufferSize);
        // The return comes before Store, so the member of the stopping key keeps its old value
        // too. A default passes the same test: a missing key with an empty default also stops the
        // load unless a flag permits it.
        if (text.empty() && !(key.flags & (IniKey::kEmptyAllowed | IniKey::kUnchecked))) return i;
        std::visit(Store{key, text}, key.target);
    }
    return keys.size();
}

bool LoadIniFile(const std::filesystem::path& path, std::span<const IniKey> keys)
{
    platform::profile::IniDocument doc;
    if (!doc.LoadFile(path)) return false;
    return ReadIniKeys(doc, keys) == keys.size();
}

bool AppendIniLines(std::string& text, std::span<const IniKey> keys)
{
    for (const IniKey& key : keys) {
        std::string value = FormatIniValue(key);
        // On failure the lines of the earlier keys are already in text, so the caller must discard
        // it. Sections and flags are not consulted here; the caller supplies the section header.
        if (value.find_first_of("\r\n") != std::string::npos) return false;
        text += key.saveKey.empty() ? key.key : key.saveKey;
        text += '=';
        text += value;
        text += '\n';
    }
    return true;
}

std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> items;
    size_t pos = 0;
    // For "a,,b," pos runs 0, 2, 3, 5 and then 6. At 5 it equals the size and yields an empty
    // item, which is dropped; 6 ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) items.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return items;
}

std::string JoinList(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // SplitList restores the same list only when the items are non-empty and hold no comma.
        if (i) text += ',';
        text += items[i];
    }
    return text;
}

std::vector<IniKey>::iterator FindKey(std::vector<IniKey>& keys, std::string_view name)
{
    // Upper and lower case count as different here, unlike in the document's own lookup.
    return std::find_if(keys.begin(), keys.end(), [name](const IniKey& k) { return k.key == name; });
}

void ResetKey(const IniKey& key)
{
    // The empty braces give the zero value of whichever type the member holds, so one lambda
    // serves numbers and text.
    std::visit([](auto* member) { member->Set({}); }, key.target);
}

std::string FormatIniValue(const IniKey& key) { return std::visit(Format{key}, key.target); }

bool WriteIniKeys(platform::profile::IniDocument& doc, std::span<const IniKey> keys)
{
    for (const IniKey& key : keys) {
        if (key.flags & IniKey::kNotSaved) continue;
        const std::string& section = key.saveSection.empty() ? key.section : key.saveSection;
        const std::string& name = key.saveKey.empty() ? key.key : key.saveKey;
        bool ok = doc.WriteString(section, name, FormatIniValue(key));
        if (!ok && !(key.flags & IniKey::kUnchecked)) return false;
    }
    return true;
}

int SaveIniFile(const std::filesystem::path& path, std::span<const IniKey> keys)
{
    platform::profile::IniDocument doc;
    if (!doc.LoadFile(path)) return 0;  // never replace a file we could not read
    // Both results are taken before they are combined: even when a key fails, the file is still
    // saved with the keys written before it.
    bool all = WriteIniKeys(doc, keys);
    bool written = doc.SaveFile(path);
    return all && written ? 1 : 0;
}

}  // namespace params
