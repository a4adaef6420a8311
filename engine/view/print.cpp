// Printing through the toolkit's print system: the window's coordinate space is
// set to the printer's page for the duration, then the main paint draws the shown
// block either as vectors or as one raster picture per page.

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "engine/api/library_settings.h"
#include "engine/view/image_file_writer.h"
#include "engine/view/printer.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"
#include "shared/util/file_replacer.h"

CPrinter& ThePrinter() {
  static CPrinter printer;
  // The default printer is looked up on the first use that has a GUI
  // application: the print system cannot be asked before one exists (for
  // instance while the library is being loaded).
  static std::once_flag defaultTaken;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    std::call_once(defaultTaken, [] { printer.InitDefault(); });
  }
  return printer;
}

void CPrinter::SetMargins(double left, double right, double bottom, double top) {
  marginLeft = std::min(left, right);
  marginRight = std::max(left, right);
  marginBottom = std::min(bottom, top);
  marginTop = std::max(bottom, top);
}

GxExtents CPrinter::GetPrintRect(const GxExtents& paper, bool unitsMm) const {
  const double k = unitsMm ? 1.0 : 1.0 / 25.4;
  GxExtents r{paper.xMin + marginLeft * k, paper.yMin + marginBottom * k, paper.xMax - marginRight * k,
              paper.yMax - marginTop * k};
  r.Normalize();
  return r;
}

namespace {

// Whether the file ends with the PDF end-of-file mark (a line end may follow it).
bool EndsAsPdf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size < 5) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, 16);
  std::string end(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  if (!in.read(end.data(), tail)) return false;
  while (!end.empty() && (end.back() == '\n' || end.back() == '\r')) end.pop_back();
  return end.size() >= 5 && end.compare(end.size() - 5, 5, "%%EOF") == 0;
}

}  // namespace

bool GxWindow::PrintToPdf(std::u16string_view path, const GxPrintRequest& request) {
  if (path.empty()) return false;
  const CPrinter& cp = ThePrinter();
  // The document goes to a temporary file beside the target, renamed over it once
  // whole: a print that fails keeps the old file and leaves no half document.
  FileReplacer file{std::filesystem::path(std::u16string(path))};
  if (!file.Begin()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdU16String(file.TemporaryPath().u16string()));
  printer.setResolution(cp.resolution);
  printer.setDocName(QString::fromStdU16String(cp.docName));
  const QPageSize size(QSizeF(cp.paperWidth, cp.paperHeight), QPageSize::Millimeter);
  const QMarginsF margins(cp.marginLeft, cp.marginTop, cp.marginRight, cp.marginBottom);
  printer.setPageLayout(QPageLayout(size, request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    margins, QPageLayout::Millimeter));
  if (!PrintToDevice(&printer, request)) return false;
  // The PDF writer does not report a failed write of its own file: a document cut short
  // (full disk, file-size limit) lacks the end-of-file mark written last.
  if (printer.printerState() == QPrinter::Error || !EndsAsPdf(file.TemporaryPath())) {
    file.Fail(0);
    return false;
  }
  return file.Commit();
}

bool GxWindow::PrintToDevice(void* device, const GxPrintRequest& request) {
  auto* printer = static_cast<QPrinter*>(device);
  if (!printer || !(request.scale > 0)) return false;
  const CPrinter& cp = ThePrinter();
  const int copies = request.copies >= 1 && request.copies <= 100 ? request.copies : 1;
  QPainter painter;
  const double s = request.scale;
  const GxExtents& pw = request.window;
  // Each copy is a print job of its own; a printer that writes a file holds the
  // copies as pages of one document, since a second job would write over the first.
  const bool oneDocument = !printer->outputFileName().isEmpty();
  // The print queue shows each job under the document name the print was given.
  printer->setDocName(QString::fromStdU16String(cp.docName));
  bool saved = false;
  bool printedAll = true;
  for (int copy = 0; copy < copies; ++copy) {
    const bool started = oneDocument && copy > 0 ? printer->newPage() : painter.begin(printer);
    if (!started) {
      printedAll = false;
      break;
    }
    const int horz = painter.device()->width();
    const int vert = painter.device()->height();
    const double dpiX = painter.device()->logicalDpiX();
    const double dpiY = painter.device()->logicalDpiY();
    const double pageW = horz / dpiX * 25.4 / s;
    const double pageH = vert / dpiY * 25.4 / s;
    double left;
    double top;
    double bottom;
    if (!request.landscape) {
      left = pw.xMin - std::max(0.0, request.offsetX - cp.marginLeft) / s;
      top = pw.yMax + std::max(0.0, request.offsetY - cp.marginTop) / s;
      bottom = top - pageH;
    } else {
      left = pw.xMin - std::max(0.0, request.offsetY - cp.marginLeft) / s;
      bottom = pw.yMin - std::max(0.0, request.offsetX - cp.marginBottom) / s;
      top = bottom + pageH;
    }
    const GxExtents page{left, bottom, left + pageW, top};
    if (!saved) {
      saved = SaveState();
      suppressViewChanged_ = true;
    }
    if (!ViewLocked()) SetView(page, false);
    SetPixelSize(static_cast<unsigned>(std::max(10, horz)), static_cast<unsigned>(std::max(10, vert)), true);
    const GxPixel a = WorldToPixel(pw.xMin, pw.yMax);
    const GxPixel b = WorldToPixel(pw.xMax, pw.yMin);
    const GxPixelRect clip{a.x - 1, a.y - 1, std::min(horz, b.x + 1), std::min(vert, b.y + 1)};
    GxQtPaintDevice dc(painter, horz, vert);
    printing = true;
    printScale = request.scaleLineweights ? s : 1.0;
    printMonochrome = request.monochrome;
    bool drawn = false;
    const gx::LibrarySettings& raster = gx::Library();
    if (raster.rasterPrint) {
      // Raster mode: the print window as one picture at printer resolution.
      const int bw = static_cast<int>(pw.Width() * s / 25.4 * dpiX + 0.5) + 2;
      const int bh = static_cast<int>(pw.Height() * s / 25.4 * dpiY + 0.5) + 2;
      if (bw > 0 && bh > 0 && static_cast<long long>(bw) * bh <= 200LL * 1000 * 1000) {
        QImage img(bw, bh, QImage::Format_RGB32);
        if (!img.isNull()) {
          img.fill(Qt::white);
          const GxExtents pageView = VisibleRect();
          const unsigned keepW = PixelWidth();
          const unsigned keepH = PixelHeight();
          SetView(pw, false);  // refused while the view is locked
          if (bw >= 10 && bh >= 10) SetPixelSize(static_cast<unsigned>(bw), static_cast<unsigned>(bh), true);
          {
            QPainter ip(&img);
            GxQtPaintDevice idc(ip, bw, bh);
            Paint(idc, 0);
          }
          SetView(pageView, false);
          SetPixelSize(keepW, keepH, true);
          if (raster.rasterToFile && !raster.rasterFile.empty()) {
            const QString f = QString::fromStdU16String(raster.rasterFile);
            WriteImageFile(img, f, QFileInfo(f).suffix().toLower().toLatin1().constData());
          }
          // Two pixels larger each way, its lower edge on the window's lower edge.
          painter.drawImage(QRect(a.x, b.y - (bh + 2), bw + 2, bh + 2), img);
          drawn = true;
        }
      }
    }
    if (!drawn) {
      dc.SetClip(&clip);
      Paint(dc, 0);
      dc.SetClip(nullptr);
    }
    printing = false;
    printScale = 1.0;
    printMonochrome = false;
    if (!oneDocument && !painter.end()) printedAll = false;
  }
  if (painter.isActive() && !painter.end()) printedAll = false;
  printPreview_ = false;
  if (widget_) widget_->SetBlinking(false);
  if (saved) {
    RestoreState();
    suppressViewChanged_ = false;
  }
  Redraw();
  TakeFocus();
  return printedAll;
}

void GxWindow::SetPrintPreview(bool on, const GxPrintRequest* request, const GxExtents* box) {
  printPreview_ = on;
  if (widget_) widget_->SetBlinking(on);
  if (on && request) previewRequest_ = *request;
  if (on && box) {
    ZoomBox(*box);
    ZoomBy(0.8);
  }
  Redraw();
}

GxExtents PrintPaperFrame(const GxPaperSize& paper, const CPrinter& printer, const GxPrintRequest& r) {
  const double s = r.scale > 0 ? r.scale : 1.0;
  const double w = paper.width, h = paper.height;
  const GxExtents& pw = r.window;
  if (paper.orientation != 1) {
    const double left = pw.xMin - (printer.marginLeft + r.offsetX) / s;
    const double top = pw.yMax + (printer.marginTop + r.offsetY) / s;
    return {left, top - h / s, left + w / s, top};
  }
  const double left = pw.xMin - (printer.marginTop + r.offsetY) / s;
  const double bottom = pw.yMin - (printer.marginLeft + r.offsetX) / s;
  return {left, bottom, left + h / s, bottom + w / s};
}

void GxWindow::DrawPrintFrames(GxPaintDevice& dc, bool withText) {
  const CPrinter& cp = ThePrinter();
  const GxPrintRequest& r = previewRequest_;
  const double s = r.scale > 0 ? r.scale : 1.0;
  // The window's paper: the shown layout's page setup or what the paper
  // operations set, not the printer's; its orientation too.
  const double w = windowPaper_.width;
  const double h = windowPaper_.height;
  const double l = cp.marginLeft, rr = cp.marginRight, b = cp.marginBottom, t = cp.marginTop;
  const GxExtents& pw = r.window;
  const GxExtents paper = PrintPaperFrame(windowPaper_, cp, r);
  GxExtents printable;
  if (windowPaper_.orientation != 1) {
    const double pl = pw.xMin - r.offsetX / s;
    const double pt = pw.yMax + r.offsetY / s;
    printable = {pl, pt - (h - t - b) / s, pl + (w - l - rr) / s, pt};
  } else {
    const double pl = pw.xMin - r.offsetY / s;
    const double pb = pw.yMin - r.offsetX / s;
    printable = {pl, pb, pl + (h - t - b) / s, pb + (w - l - rr) / s};
  }
  const GxPen keep = dc.Pen();
  dc.SetPen({MakeRgb(255, 0, 0), 3, GxPenStyle::kSolid});
  DrawRect(dc, paper.xMin, paper.yMin, paper.xMax, paper.yMax);
  dc.SetPen({MakeRgb(0, 255, 0), 1, GxPenStyle::kDot});
  DrawRect(dc, printable.xMin, printable.yMin, printable.xMax, printable.yMax);
  dc.SetPen({MakeRgb(0, 0, 255), 2, GxPenStyle::kSolid});
  DrawRect(dc, pw.xMin, pw.yMin, pw.xMax, pw.yMax);
  dc.SetPen(keep);
  if (withText) {
    const GxPixel top = WorldToPixel((paper.xMin + paper.xMax) / 2, paper.yMax);
    dc.SetTextColor(0);
    dc.SetBackground(MakeRgb(255, 255, 255), true);
    dc.Text(top.x, top.y - 5, u" Print preview mode,  Esc - exit,  Enter - 'Print' dialog ",
            FontSpec(0, kTextCenter | kTextBottom));
    dc.SetBackground(MakeRgb(255, 255, 255), false);
  }
}
