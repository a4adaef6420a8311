// The printer behind CPrinter: the system's default printer (or a PDF file
// printer), its capabilities and the page-setup dialog.

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <cmath>
#include <memory>

#include "engine/api/library_settings.h"
#include "engine/database/paper_size.h"
#include "engine/view/printer.h"

namespace {

// Holds the one QPrinter of the process, apart from the CPrinter record, so copying or resetting a
// record leaves the printer alone. Filling or emptying the slot destroys the previous printer, and
// a pointer taken earlier from Device() then dangles.
std::unique_ptr<QPrinter>& DeviceSlot() {
  static std::unique_ptr<QPrinter> device;
  return device;
}

std::u16string ToU16(const QString& s) { return s.toStdU16String(); }

class QtPrinterDialogs : public GxPrinterDialogs {
 public:
  // Runs modally and edits the given printer in place. Anything but Accepted counts as cancelled,
  // so this implementation answers 1 or 2 and leaves 0 to others.
  int PageSetup(void* owner, void* printer) override {
    QPageSetupDialog dialog(static_cast<QPrinter*>(printer), static_cast<QWidget*>(owner));
    dialog.setObjectName(QStringLiteral("GxPageSetupDialog"));
    // Centred on the screen when it opens, as the system dialog was.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
  }
};

// Null selects the Qt dialogs. The object is not owned, so it must be uninstalled before it is
// destroyed.
GxPrinterDialogs* g_dialogs = nullptr;

// The settings a cancelled dialog must give back.
struct PrinterSnapshot {
  QString name;
  QPrinter::OutputFormat format;
  QPageLayout layout;
  explicit PrinterSnapshot(const QPrinter& p) : name(p.printerName()), format(p.outputFormat()), layout(p.pageLayout()) {}
  // The order matters: changing the format or the printer can change the page layout, so the
  // layout goes last. The name is given back to a native printer only, because setting a valid
  // printer name switches a PDF printer to native output.
  void Restore(QPrinter& p) const {
    p.setOutputFormat(format);
    if (format == QPrinter::NativeFormat) p.setPrinterName(name);
    p.setPageLayout(layout);
  }
};

}  // namespace

GxPrinterDialogs& PrinterDialogs() {
  static QtPrinterDialogs qt;
  return g_dialogs ? *g_dialogs : qt;
}

void SetPrinterDialogs(GxPrinterDialogs* dialogs) { g_dialogs = dialogs; }

void* CPrinter::Device() { return DeviceSlot().get(); }

void CPrinter::ReleaseDevice() { DeviceSlot().reset(); }

// Without a default printer only the flag changes: a device already in the slot and the recorded
// paper stay. Setup therefore tests the flag as well as the pointer.
bool CPrinter::InitDefault() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    noPrinter = true;
    return false;
  }
  DeviceSlot() = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  noPrinter = false;
  ReadCaps();
  return true;
}

// Builds the printer from the record's paper, margins and resolution, then reads them back, so the
// record ends up with values rounded to pixels: 210 mm at 300 dpi becomes 2480 pixels.
void CPrinter::UsePdfPrinter() {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setResolution(resolution);
  p->setPageLayout(QPageLayout(QPageSize(QSizeF(paperWidth, paperHeight), QPageSize::Millimeter),
                               landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                               QMarginsF(marginLeft, marginTop, marginRight, marginBottom), QPageLayout::Millimeter));
  DeviceSlot() = std::move(p);
  noPrinter = false;
  ReadCaps();
}

void CPrinter::ReadCaps() {
  GxPrinterCaps c;
  // With an empty slot the zeros go on to ApplyCaps, which stores them and keeps paper and
  // margins.
  if (QPrinter* p = DeviceSlot().get()) {
    const int dpi = p->resolution();
    const QPageLayout layout = p->pageLayout();
    // Millimetres to device pixels rounded, as a printer driver reports them.
    auto px = [dpi](double mm) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); };
    // Both rectangles already follow the orientation: a lying 210 x 297 sheet is 297 wide here,
    // which is how ApplyCaps can tell landscape.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    c.technology = 2;  // raster device
    c.physWidthMm = full.width();
    c.physHeightMm = full.height();
    c.horzRes = px(paint.width());
    c.vertRes = px(paint.height());
    c.dpiX = dpi;
    c.dpiY = dpi;
    c.colors = p->colorMode() == QPrinter::Color ? -1 : 2;
    c.physWidthPx = std::max(px(full.width()), c.horzRes);
    c.physHeightPx = std::max(px(full.height()), c.vertRes);
    c.offsetX = px(paint.left() - full.left());
    c.offsetY = px(paint.top() - full.top());
  }
  ApplyCaps(c);
}

void CPrinter::ApplyCaps(const GxPrinterCaps& c) {
  caps = c;
  // Guards the divisions below; written with a negation so that a NaN resolution stops here too.
  if (!(c.dpiX > 0) || !(c.dpiY > 0)) return;  // no printer: the paper stays
  const double w = c.physWidthPx / c.dpiX * 25.4;
  const double h = c.physHeightPx / c.dpiY * 25.4;
  GxPaperSize paper;
  // A lying sheet keeps its upright width and height and sets landscape instead. If Set fails, the
  // old paper stays but the margins are still computed from w and h.
  if (paper.Set(w, h)) {
    paperId = paper.id;
    landscape = paper.orientation == 1;
    paperWidth = paper.width;
    paperHeight = paper.height;
  }
  const double left = c.offsetX / c.dpiX * 25.4;
  // The right margin is what remains of the sheet. At 300 dpi, 2480 pixels of paper less 2303
  // printable and 118 at the left leave 59, about 5 mm.
  const double right = w - c.horzRes / c.dpiX * 25.4 - left;
  const double top = c.offsetY / c.dpiY * 25.4;
  const double bottom = h - c.vertRes / c.dpiY * 25.4 - top;
  SetMargins(left, right, bottom, top);
}

// The dialog works on the live printer, so its state is saved first and put back for any answer
// but 1. Answers other than 1 and 2 come back as 0, without a new ReadCaps.
int CPrinter::Setup(void* owner) {
  QPrinter* p = DeviceSlot().get();
  if (noPrinter || !p || !owner) return 0;
  const PrinterSnapshot before(*p);
  const int rc = PrinterDialogs().PageSetup(owner, p);
  if (rc != 1) before.Restore(*p);
  if (rc == 1 || rc == 2) ReadCaps();
  return rc == 1 || rc == 2 ? rc : 0;
}

// Asks the printer itself, not the landscape field, which is as old as the last ReadCaps.
bool CPrinter::IsLandscape() const {
  const QPrinter* p = DeviceSlot().get();
  return p && p->pageLayout().orientation() != QPageLayout::Portrait;
}

std::u16string CPrinter::GetDriverName() const {
  const QPrinter* p = DeviceSlot().get();
  if (!p) return {};
  const QString driver = p->outputFormat() == QPrinter::PdfFormat
                             ? QStringLiteral("PDF")
                             : QPrinterInfo::printerInfo(p->printerName()).makeAndModel();
  return ToU16(driver.left(124));
}

std::u16string CPrinter::GetDeviceName(std::size_t bufferSize) const {
  const QPrinter* p = DeviceSlot().get();
  // The lower limit also keeps the unsigned bufferSize - 2 below from wrapping around for 0 or 1.
  if (!p || bufferSize < 32) return {};
  const QString name = p->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : p->printerName();
  return ToU16(name.left(static_cast<qsizetype>(bufferSize - 2)));
}

std::u16string CPrinter::GetPortName() const {
  const QPrinter* p = DeviceSlot().get();
  if (!p) return {};
  // Print queues have no port here; a file printer's port is its file.
  return ToU16(p->outputFileName().left(124));
}

void CPrinter::SetRasterFile(std::u16string_view name) {
  if (!name.empty()) gx::Library().rasterFile.assign(name.substr(0, 255));
}

bool CPrinter::RasterToFile() {
  const gx::LibrarySettings& s = gx::Library();
  return s.rasterPrint && !s.rasterFile.empty();
}
