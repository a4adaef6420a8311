#pragma once
// The print dialog over a view window's print settings, its raster mode dialog,
// and the raster export dialog of the RASTER command.

#include <string>
#include <string_view>

#include "shared/geometry/ge_extents.h"

class GxWindow;
class QWidget;
struct CPrinter;
struct GxPrintRequest;
struct GxRasterSettings;

namespace gx::dlg {

/// The print settings' rules: area kinds, fit scale, centring and the fields.
class PrintDialogModel {
 public:
  /// The rectangles the area kinds stand for.
  struct Areas {
    GxExtents display{0, 0, 0, 0};
    GxExtents extents{0, 0, 0, 0};
    GxExtents paper{0, 0, 0, 0};
    bool paperShown = false;
  };
  PrintDialogModel(GxPrintRequest& request, const CPrinter& printer, const Areas& areas);

  /// The kind chosen at opening: Paper with paper display on and no kind, Extents
  /// without paper display for no kind or Paper.
  int InitialKind() const;
  /// Stores the kind and its area; true when the dialog must end for a pick
  /// (Window chosen while it was another kind).
  bool ApplyKind(int kind);
  void FitScale();
  void Centre();
  /// Without Fit: positive scale values replace paper or drawing value. Without
  /// Centre: the offsets (no number reads 0).
  void ReadScale(std::u16string_view paper, std::u16string_view drawing);
  void ReadOffsets(std::u16string_view x, std::u16string_view y);
  /// "%d" of at most two characters; 0 when no number.
  void ReadCopies(std::u16string_view text);
  void SetFit(bool on);
  void SetCentre(bool on);

  /// "%.4f" without trailing zeros or point.
  static std::u16string ScaleText(double v);
  /// "%.2f"; below 0.7 in size shows 0 while Fit is on.
  std::u16string OffsetText(double v) const;

  GxPrintRequest& Request() { return r_; }
  const GxPrintRequest& Request() const { return r_; }

 private:
  GxPrintRequest& r_;
  const CPrinter& p_;
  Areas areas_;
};

/// Runs the print dialog: 0 cancel, 1 print, 2 pick a window, 3 preview.
int PrintDialog(GxWindow& window, GxPrintRequest& request);
/// The raster mode dialog over the printer's raster options: true on OK.
bool DlgPrinterRaster(QWidget* parent);

/// The raster export dialog's rules.
class RasterExportModel {
 public:
  RasterExportModel(GxRasterSettings& settings, const GxExtents& extents, const GxExtents& display);
  /// Kind 0 extents (grown by 1 on every side), 1 display, 2 the picked rectangle.
  void SetKind(int kind);
  /// Dots per inch typed (at most 8 characters; no number reads 0).
  void SetResolution(std::u16string_view text);
  std::u16string ResolutionText() const;
  std::u16string SizeText() const;
  int Width() const;
  int Height() const;
  /// OK is taken only with a resolution above 0.
  bool CanConfirm() const;
  GxRasterSettings& Settings() { return s_; }

 private:
  void UpdateRect();
  GxRasterSettings& s_;
  GxExtents extents_;
  GxExtents display_;
};

/// Runs the raster export dialog: 0 cancel, 1 export now, 2 pick the rectangle.
int RasterExportDialog(GxWindow& window, GxRasterSettings& settings);

}  // namespace gx::dlg
