#pragma once
// Routines the engine's dialogs share with the small exports: the help event and
// the points file reader, and the host text list that gxGetStr walks.

#include <string>
#include <string_view>
#include <vector>

class CItemPointList;

namespace gx {

/// Host event 101 with the dialog (12004) and the topic number (12021); it is
/// raised even while host events are switched off. Nothing without a procedure.
void FireHelpEvent(void* dialog, int topic);

/// Appends the points of a text file: each line's first three numbers (runs of
/// "-", "." and digits; other characters separate them) are x, y and z, z 0 when
/// missing; a line with fewer than two numbers adds nothing, and a number longer
/// than 15 characters stops the reading. Returns the number of points read (0 for
/// a file that cannot be opened); the list's extents are brought up to date.
int LoadPointsFile(std::u16string_view path, CItemPointList& points);

/// The texts gxGetStr hands out one by one (no engine operation adds any).
std::vector<std::u16string>& HostTextList();

}  // namespace gx
