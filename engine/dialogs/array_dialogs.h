#pragma once
// The copy command's rectangular (1982) and circular (1983) array dialogs, and the
// shape hatching parameters (2046).

#include <string>
#include <string_view>

struct GxArrayParams;
class GxDrawing;
class GxWindow;

namespace gx::dlg {

/// The rectangular dialog's reading of its fields: columns and rows only above 0,
/// distances as typed, the angle through the drawing's angle unit.
void ReadArrayRectFields(GxArrayParams& p, const GxDrawing* drawing, std::u16string_view columns,
                         std::u16string_view rows, std::u16string_view columnDistance,
                         std::u16string_view rowDistance, std::u16string_view angle);
/// The circular dialog's: items only above 1; a fill below 0 keeps the old one, 0
/// or above a full turn is the full turn; the angle between items at most the fill.
void ReadArrayPolarFields(GxArrayParams& p, const GxDrawing* drawing, std::u16string_view objectX,
                          std::u16string_view objectY, std::u16string_view centreX, std::u16string_view centreY,
                          std::u16string_view items, std::u16string_view fill, std::u16string_view between);
/// Distances in the dialogs: 5 decimals, trimmed ("10.0", "12.5").
std::u16string ArrayDistanceText(double value);

/// End codes: 1 OK, 2 Cancel, 0 closed, 101/102 pick the distances/angle.
int DlgArrayRect(GxWindow& window, GxArrayParams& p);
/// End codes: 1 OK, 2 Cancel, 0 closed, 103 to 106 pick a value.
int DlgArrayPolar(GxWindow& window, GxArrayParams& p);

/// The shape hatching distance (kept when 0 or less) and angle; true on OK.
bool DlgShapeHatchParams(GxWindow& window, double& distance, double& angle);

}  // namespace gx::dlg
