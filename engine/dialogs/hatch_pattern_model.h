#pragma once
// The rules the two hatch pattern dialogs (1971, 1972) share, without widgets:
// the engine's current pattern file, the list of a pattern file's headers, the
// remembered list index, and the density line of the hatch dialog.

#include <string>
#include <string_view>
#include <vector>

namespace gx::dlg {

/// The list entry that stands for a solid fill; it sorts first.
inline constexpr std::u16string_view kSolidEntry = u"  *SOLID*";

/// The pattern file both dialogs read (the engine's default file at first).
std::u16string& CurrentPatternFile();
/// The index of the last chosen entry (both dialogs).
int& RememberedPatternIndex();

/// The list of a pattern file's bytes: the solid entry, then every header line
/// ("*NAME,description") without its '*' and its line end, sorted ignoring case.
std::vector<std::u16string> PatternEntriesOfText(std::string_view bytes);
/// The same for a file; only the solid entry when it cannot be read.
std::vector<std::u16string> PatternEntries(const std::u16string& path);
/// The entry equal to the name ignoring case, else 0.
int EntryIndexOf(const std::vector<std::u16string>& entries, std::u16string_view name);

/// "Density = v": the larger side of the region / pattern size / scale with 5
/// decimals; "***" for a scale not above 0; a single space without a pattern size.
std::u16string DensityLine(double patternSize, double regionW, double regionH, std::u16string_view scaleText);

}  // namespace gx::dlg
