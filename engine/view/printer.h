#pragma once

#include <string>

#include "shared/geometry/ge_extents.h"

/// The process-wide printer record: paper, unprintable margins and the raster
/// print settings. Printing itself goes through the print system of the toolkit.
struct CPrinter {
  int paperId = 5;  // 210 x 297
  bool landscape = false;
  double paperWidth = 210.0;  // mm
  double paperHeight = 297.0;
  // Unprintable margins in mm: the smaller and larger of left/right and of
  // bottom/top, as ReadCaps sorts them.
  double marginLeft = 0.0;
  double marginRight = 0.0;
  double marginBottom = 0.0;
  double marginTop = 0.0;
  bool rasterOn = true;  // PRNRAS_ON
  bool saveRaster = false;  // PRNRAS_SAVEFILE
  std::u16string rasterFile;  // PRNRAS_FILENAME
  std::u16string docName;
  int resolution = 300;  // dpi of PDF output

  /// Stores the four physical margins sorted as the print frames use them.
  void SetMargins(double left, double right, double bottom, double top);
  void SetDocName(std::u16string_view text) { docName = std::u16string(text.substr(0, 95)); }
  bool RasterToFile() const { return rasterOn && !rasterFile.empty(); }
  /// The paper rectangle shrunk by the margins (millimetres when `unitsMm`, else
  /// inches), sorted.
  GxExtents GetPrintRect(const GxExtents& paper, bool unitsMm) const;
  double GetPrintableWidth() const { return paperWidth - marginLeft - marginRight; }
  double GetPrintableHeight() const { return paperHeight - marginBottom - marginTop; }
};

CPrinter& ThePrinter();
