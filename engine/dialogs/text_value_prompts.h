#pragma once
// Small editors the commands and the view open: the multi-line text editor (1955),
// the arc radius prompt and the smooth-connect radii (104).

#include <string>
#include <string_view>

struct CGeArc;
class GxDbEntity;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// Edits `text` (a buffer of `capacity` characters, terminator included) in a
/// multi-line field; without `enterMakesNewLine` Enter confirms. True on OK, the
/// text then cut to capacity - 1 characters with line breaks as CR LF; the text is
/// unchanged otherwise.
bool DlgMTextEdit(QWidget* owner, std::u16string_view title, std::u16string& text, int capacity,
                  bool enterMakesNewLine);

/// Half the chord between the arc's end points: the smallest radius through them.
double ArcHalfChord(const CGeArc& arc);
/// Gives the arc the radius through the same end points in the same direction,
/// choosing the candidate whose midpoint lies nearer the old one; false (arc
/// unchanged) when the radius is too small or no arc can be built.
bool ApplyArcRadius(CGeArc& arc, double radius);
/// Asks for a new radius of the arc entity at the mouse cursor, again while the
/// typed value is below half the chord; true when the arc was changed.
bool DlgArcRadius(GxWindow& window, GxDbEntity* arc);

/// The smooth-connect radii (dialog 104): true when its button read the fields
/// (a field that does not scan gives 0); false, values unchanged, when closed.
bool DlgSmoothConnect(QWidget* owner, double& optimal, double& minimal);

/// Puts the editors into the commands' and property window's hooks.
void InstallTextValuePrompts();

}  // namespace gx::dlg
