#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/geometry/ge_extents.h"

/// What a printer reports of itself (pixels of the printer's resolution).
struct GxPrinterCaps {
  int technology = 0;  // 2 raster printer
  double physWidthMm = 0.0;
  double physHeightMm = 0.0;
  int horzRes = 0;  // printable width and height
  int vertRes = 0;
  double dpiX = 0.0;
  double dpiY = 0.0;
  int colors = 0;
  int physWidthPx = 0;  // whole paper, at least the printable size
  int physHeightPx = 0;
  int offsetX = 0;  // unprintable part at the left and top
  int offsetY = 0;
};

/// The page-setup dialog over the printer (a QPrinter*): 1 confirmed, 2
/// cancelled, 0 when the dialog could not run. Tests install a scripted one.
class GxPrinterDialogs {
 public:
  virtual ~GxPrinterDialogs() = default;
  virtual int PageSetup(void* owner, void* printer) = 0;
};
GxPrinterDialogs& PrinterDialogs();
/// Installs the dialogs (not owned); none goes back to the Qt ones.
void SetPrinterDialogs(GxPrinterDialogs* dialogs);

/// The process-wide printer record: paper and unprintable margins. The raster print
/// settings are the library's (raster mode, saving the picture and its file, kept in
/// the settings file and open to hosts as library properties), read by printing
/// and the raster mode dialog alike. Printing itself goes through the print system
/// of the toolkit.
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
  std::u16string docName;
  int resolution = 300;  // dpi of PDF output
  bool noPrinter = false;
  GxPrinterCaps caps;

  /// Takes the system's default printer; false (and the no-printer flag) when
  /// there is none.
  bool InitDefault();
  /// Makes the printer a PDF file printer (hosts without a print system, tests).
  void UsePdfPrinter();
  /// Reads capabilities, paper and margins of the current printer; all zero without one.
  void ReadCaps();
  /// Paper and margins from reported capabilities.
  void ApplyCaps(const GxPrinterCaps& c);
  /// The page-setup dialog: 0 without printer or owner (a QWidget*), 1 confirmed,
  /// 2 cancelled (the printer as it was), 0 on a dialog error (likewise).
  int Setup(void* owner);
  bool IsLandscape() const;
  std::u16string GetDriverName() const;
  /// At most bufferSize - 2 characters, empty for a buffer below 32.
  std::u16string GetDeviceName(std::size_t bufferSize) const;
  std::u16string GetPortName() const;
  /// A non-empty name becomes the library's raster file name (at most 255 characters).
  static void SetRasterFile(std::u16string_view name);
  /// The printer (a QPrinter*, one per process), none while there is no printer.
  static void* Device();
  /// Forgets the printer (tests).
  static void ReleaseDevice();

  /// Stores the four physical margins sorted as the print frames use them.
  void SetMargins(double left, double right, double bottom, double top);
  void SetDocName(std::u16string_view text) { docName = std::u16string(text.substr(0, 95)); }
  /// Raster mode is on and names a file for the picture.
  static bool RasterToFile();
  /// The paper rectangle shrunk by the margins (millimetres when `unitsMm`, else
  /// inches), sorted.
  GxExtents GetPrintRect(const GxExtents& paper, bool unitsMm) const;
  double GetPrintableWidth() const { return paperWidth - marginLeft - marginRight; }
  double GetPrintableHeight() const { return paperHeight - marginBottom - marginTop; }
};

struct GxPaperSize;
struct GxPrintRequest;

/// The paper frame of print preview in drawing units: `paper` (portrait or
/// landscape as its orientation says) set off from the request's print window by the
/// offsets and the printer's margins, at the request's scale.
GxExtents PrintPaperFrame(const GxPaperSize& paper, const CPrinter& printer, const GxPrintRequest& r);

/// The process's printer record; the first call made while a GUI application
/// exists takes the system's default printer (CPrinter::InitDefault).
CPrinter& ThePrinter();
