#pragma once
// The recent-files dialog (1912): the recent drawings newest first with a
// thumbnail, path, size and dates of the selected one; entries whose file was
// missing or whose type nothing reads are drawn apart and, when confirmed, offer
// to remove all of their kind.

#include <cstdint>
#include <string>

class QWidget;

namespace gx::dlg {

/// "%.1f Kb" of the low 32 bits of a file size.
std::u16string RecentSizeText(std::uint64_t bytes);
/// "dd/mm/yyyy  hh:mm" of a date.
std::u16string RecentDateText(int day, int month, int year, int hour, int minute);
/// The same of a FILETIME (UTC) in local time.
std::u16string RecentDateText(std::uint64_t fileTime);

/// Text and background colours (0xRRGGBB) of a list item.
struct RecentItemColors {
  std::uint32_t text;
  std::uint32_t back;
};
RecentItemColors RecentColors(bool exists, bool supported, bool selected);

/// Runs the dialog: 1 with the chosen path, 2 for Cancel, 16 for the close box, 0
/// when the list is empty (after telling so).
int DlgRecentFiles(QWidget* owner, std::u16string& path);

}  // namespace gx::dlg
