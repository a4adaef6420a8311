/*
 * Reads the job companion file into the members and writes it back. The bytes are cut into lines,
 * each line is converted from the file's encoding, and its first character selects the parser.
 * Values are located by counting "=" signs or commas and the key names are not compared, so Save
 * has to keep the field order and the leading letters that loading relies on.
 */
#include "app/params/job_companion_data.h"

#include <string_view>

#include "app/params/para_file.h"
#include "platform/core/text.h"

namespace {

// Positions just after each '=' of the line, in order.
std::vector<size_t> ValueStarts(std::string_view line)
{
    // "x=1,y=2" gives 2 and 6, the positions of the two numbers.
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '=') starts.push_back(i + 1);
    return starts;
}

double RealAt(std::string_view line, size_t pos) { return platform::ParseRealPrefix(line.substr(pos)); }

// The file's lines: bytes up to CR or LF, empty lines skipped; a zero or 0xFF byte
// ends the file.
std::vector<std::string> SplitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\0' || c == '\xFF') break;
        if (c == '\r' || c == '\n') {
            // With CR LF the CR closes the line and the LF finds it empty, so no extra line
            // appears. The clear below is needed because a moved-from string has no specified
            // content.
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void CJobCompanionData::Clear() { Marks.Set({}); }

int CJobCompanionData::Load(const std::filesystem::path& path)
{
    // Clearing before the file is opened means that a job without a readable file does not inherit
    // the previous job's marks.
    Clear();
    auto bytes = params::ReadFileBytes(path);
    return bytes ? LoadFromBytes(*bytes) : 0;
}

int CJobCompanionData::LoadFromBytes(std::string_view bytes)
{
    Clear();
    TMark mark;  // each mark line starts from the one before it
    for (const std::string& raw : SplitLines(bytes)) {
        std::string text = params::FromFileText(raw);
        std::string_view line(text);
        if (line.empty()) continue;
        std::vector<size_t> eq = ValueStarts(line);
        switch (line[0]) {
        case 'Z': {
            ParaValue<double>* zero[] = {&AbsZeroPosX, &AbsZeroPosY, &AbsZeroPosX2, &AbsZeroPosY2};
            // A short line still sets the values it has before the load fails: with two "=" signs
            // only the first platform's X and Y change.
            for (size_t i = 0; i < 4 && i < eq.size(); ++i) *zero[i] = RealAt(line, eq[i]);
            if (eq.size() < 4) return 0;
            break;
        }
        case 'C':
            if (!eq.empty()) CapSectionLength = RealAt(line, eq[0]);
            if (eq.size() < 2) return 0;
            ManySectionCut = platform::ParseIntPrefix(line.substr(eq[1]));
            break;
        case 'D': {
            // This line has no "=", so its values are found by commas. "D,5.0,0.0,7.0," stores 5
            // and 0 and stops; the later elements keep their previous values. A negative value
            // ends the list as well.
            size_t comma = line.find(',');
            for (size_t i = 0; i < SectionValues.size() && comma != std::string_view::npos; ++i) {
                double value = RealAt(line, comma + 1);
                SectionValues[i] = value;
                if (value < 0.0001) break;  // a zero value ends the list
                comma = line.find(',', comma + 1);
            }
            break;
        }
        // Whatever does not start with Z, C or D is taken as a mark line.
        default: {
            if (eq.size() < 3) return 0;
            mark.x = RealAt(line, eq[0]);
            mark.y = RealAt(line, eq[1]);
            size_t nameEnd = line.find(',', eq[2]);
            mark.m = std::string(line.substr(eq[2], nameEnd == std::string_view::npos ? line.npos : nameEnd - eq[2]));
            // Without a fourth value the mark repeats the n of the mark before it; the first mark
            // then gets the default 1.
            if (eq.size() > 3) mark.n = platform::ParseIntPrefix(line.substr(eq[3]));
            Marks.Modify([&](auto& marks) { marks.push_back(mark); });
            break;
        }
        }
    }
    return 1;
}

int CJobCompanionData::Save(const std::filesystem::path& path) const
{
    using platform::FormatC;
    // The extra Z in front of the first name is what sends this line to its parser on load.
    std::string text = FormatC("ZAbsZeroPosX=%.4f,AbsZeroPosY=%.4f,AbsZeroPosX2=%.4f,AbsZeroPosY2=%.4f,\n",
                               AbsZeroPosX.Get(), AbsZeroPosY.Get(), AbsZeroPosX2.Get(), AbsZeroPosY2.Get());
    text += FormatC("CapSectionLength=%.4f,ManySectionCut=%d,\n", CapSectionLength.Get(), ManySectionCut.Get());
    for (const TMark& mark : Marks.Get())
        text += FormatC("x=%.4f,y=%.4f,m=%s,n=%d,\n", mark.x, mark.y, mark.m.c_str(), mark.n);
    text += "D";
    for (const auto& value : SectionValues) text += FormatC(",%.4f", value.Get());
    text += ",\n";
    return params::WriteFileAtomically(path, params::ToFileText(text)) ? 1 : 0;
}
