#pragma once
// The dimension style manager (dialog 2006) and its pages: geometry (2007), text
// (2008) and units (2009).

class GxDbDimStyle;
class GxDrawing;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// The dimension styles of the window's drawing; true when ended with OK.
bool DimStylesDialog(GxWindow& window);
/// The pages edit the style of the drawing; true when ended with OK.
bool DlgDimStyleGeometry(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style);
bool DlgDimStyleText(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style);
bool DlgDimStyleUnits(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style);

}  // namespace gx::dlg
