/*
 * Rules and dialogs for printing a view window and for exporting it as a raster picture.
 * PrintDialog and RasterExportDialog each put a model over the caller's settings struct; the
 * widget handlers pass typed values to the model, which works out area, scale, offsets or pixel
 * size, and then show the result again. The models keep references, so the caller's struct changes
 * while a dialog is open and not just on OK. Both dialogs can end early to let the user pick a
 * rectangle, and the caller tells that from the result code. DlgPrinterRaster works on local
 * copies instead and stores them after OK.
 */
#include "engine/dialogs/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/api/library_settings.h"
#include "engine/commands/command_dialogs.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/raster/image_bridge.h"
#include "engine/view/message_box.h"
#include "engine/view/printer.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// These kinds are stored in the request's areaKind and also serve as item data of the area combo
// box, so the two must stay the same numbers; 0 means no kind chosen yet.
constexpr int kPrnDisplay = 1;
constexpr int kPrnExtents = 2;
constexpr int kPrnWindow = 3;
constexpr int kPrnPaper = 4;
constexpr std::size_t kPrnScaleField = 11;
constexpr int kRasterFileField = 250;
// Added to the dialog's own end codes, so that a pick (2) leaves Run as 102 and cannot be taken
// for Cancel, which also ends with 2.
constexpr int kPrnOwnEnd = 100;

// Text longer than 63 characters is cut by snprintf. Widening byte by byte is enough because a
// formatted number is plain ASCII.
std::u16string PrnPrintf(const char* format, double a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::u16string PrnAscii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

QString PrnText(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

// ---- print settings rules ----

PrintDialogModel::PrintDialogModel(GxPrintRequest& request, const CPrinter& printer, const Areas& areas)
    : r_(request), p_(printer), areas_(areas) {}

// With paper display off, a stored Paper kind must not come back, since the combo box then has no
// such item: kind 4 opens as 2 (Extents). With it on, kind 0 opens as 4, and other stored kinds
// are kept.
int PrintDialogModel::InitialKind() const {
  if (areas_.paperShown) return r_.areaKind == 0 ? kPrnPaper : r_.areaKind;
  return r_.areaKind == 0 || r_.areaKind == kPrnPaper ? kPrnExtents : r_.areaKind;
}

// Display, Extents and Paper copy their rectangle from the areas taken at opening. Window has none
// there: its rectangle is the one already in the request, put there by a pick.
bool PrintDialogModel::ApplyKind(int kind) {
  const int before = r_.areaKind;
  r_.areaKind = kind;
  switch (kind) {
    case kPrnDisplay: r_.window = areas_.display; break;
    case kPrnExtents: r_.window = areas_.extents; break;
    case kPrnWindow:
      // Changing to Window returns before the fit and the centring, because the rectangle is still
      // that of the former kind. When the dialog opens with Window already stored, this test fails
      // and the picked rectangle is fitted below.
      if (before != kPrnWindow) return true;
      break;
    case kPrnPaper: r_.window = areas_.paper; break;
    default: break;
  }
  // Fit goes before Centre, since centring multiplies the area by the scale. For 105 x 100 on a
  // bare 210 x 297 sheet, the scale becomes 2 and the offsets then 0 and 48.5.
  if (r_.fitToPaper) FitScale();
  if (r_.centre) Centre();
  return false;
}

// Takes the smaller of the two paper-to-drawing ratios, so that neither direction runs over the
// printable area. In landscape the drawing's x lies along the paper's height: 105 x 100 on 210 x
// 297 gives min(297 / 105, 210 / 100) = 2.1.
void PrintDialogModel::FitScale() {
  const double w = p_.paperWidth - p_.marginLeft - p_.marginRight;
  const double h = p_.paperHeight - p_.marginTop - p_.marginBottom;
  const double dx = r_.window.xMax - r_.window.xMin, dy = r_.window.yMax - r_.window.yMin;
  // An empty area has no fit: the scale stays.
  if (!(dx > 0) || !(dy > 0)) return;
  const double s = p_.landscape ? std::min(h / dx, w / dy) : std::min(h / dy, w / dx);
  // Margins that add up to more than the paper give a ratio below 0; the old scale then stays.
  if (!(s > 0) || !std::isfinite(s)) return;
  r_.scale = s;
  // Keeps paperValue : drawingValue equal to the scale by changing the drawing side alone: paper
  // value 1 at scale 2 shows as 1 : 0.5.
  r_.drawingValue = r_.paperValue / s;
}

// Halves the room left on the printable area. An area that prints larger than the paper gets
// negative offsets, which hang it over evenly on both sides.
void PrintDialogModel::Centre() {
  const double pw = (r_.window.xMax - r_.window.xMin) * r_.scale;
  const double ph = (r_.window.yMax - r_.window.yMin) * r_.scale;
  const double w = p_.paperWidth - p_.marginLeft - p_.marginRight;
  const double h = p_.paperHeight - p_.marginTop - p_.marginBottom;
  // In landscape the drawing's x extent uses up the paper's height, so it decides offsetY and the
  // y extent decides offsetX. With 105 x 100 at scale 2.1 on 210 x 297, offsetY is (297 - 220.5) /
  // 2 = 38.25 and offsetX is 0.
  if (p_.landscape) {
    r_.offsetY = (h - pw) / 2;
    r_.offsetX = (w - ph) / 2;
  } else {
    r_.offsetX = (w - pw) / 2;
    r_.offsetY = (h - ph) / 2;
  }
}

// While Fit is on, the scale belongs to FitScale, and the field texts, which are rounded for
// display, must not overwrite it.
void PrintDialogModel::ReadScale(std::u16string_view paper, std::u16string_view drawing) {
  if (r_.fitToPaper) return;
  double a = 0, b = 0;
  ReadDouble(paper, a, kPrnScaleField);
  ReadDouble(drawing, b, kPrnScaleField);
  // Both locals start at 0, so text that is no number fails this test just as 0 or a negative
  // value does, and that side keeps its old value. From 1 : 1, the texts "5" and "-2" give 5 : 1,
  // so scale 5.
  if (a > 0) r_.paperValue = a;
  if (b > 0) r_.drawingValue = b;
  r_.scale = r_.paperValue / r_.drawingValue;
}

// Unlike the scale, 0 and negative offsets are taken as typed. With Centre on, the exact centred
// values stay instead of the two-decimal texts.
void PrintDialogModel::ReadOffsets(std::u16string_view x, std::u16string_view y) {
  if (r_.centre) return;
  double a = 0, b = 0;
  ReadDouble(x, a);
  ReadDouble(y, b);
  r_.offsetX = a;
  r_.offsetY = b;
}

// The count starts from 0 and not from the stored one, so text without a number stores 0. Only two
// characters are read: "123" gives 12.
void PrintDialogModel::ReadCopies(std::u16string_view text) {
  int n = 0;
  ReadInt(text, n, 2);
  r_.copies = n;
}

// Switching Fit off keeps the last fitted scale as the start for typing. Switching it on can
// change the scale, so a centred print has its offsets worked out again.
void PrintDialogModel::SetFit(bool on) {
  r_.fitToPaper = on;
  if (on) FitScale();
  if (r_.centre) Centre();
}

// Switching Centre off leaves the centred offsets in the request, where the user can go on from
// them.
void PrintDialogModel::SetCentre(bool on) {
  r_.centre = on;
  if (on) Centre();
}

// The zero stripping ends at the point, so zeros of the whole part survive: 10 goes from "10.0000"
// to "10." and then to "10", while 2.5 ends as "2.5".
std::u16string PrintDialogModel::ScaleText(double v) {
  std::u16string t = PrnPrintf("%.4f", v);
  while (!t.empty() && t.back() == u'0' && t.find(u'.') != std::u16string::npos) t.pop_back();
  if (!t.empty() && t.back() == u'.') t.pop_back();
  return t;
}

// Changes the text and not the request: with Fit on, 0.69 shows as "0.00" and -1.234 as "-1.23".
// When Centre is off, ReadOffsets later reads this text back, and the shown value then becomes the
// stored one.
std::u16string PrintDialogModel::OffsetText(double v) const {
  if (r_.fitToPaper && std::fabs(v) < 0.7) v = 0;
  return PrnPrintf("%.2f", v);
}

// ---- raster mode ----

bool DlgPrinterRaster(QWidget* parent) {
  if (!gx::WidgetsAvailableFor("printer raster mode")) return false;
  gx::LibrarySettings& settings = gx::Library();
  // Working copies that the handlers change; the library settings are written after OK, so any
  // other end leaves them as they were.
  bool on = settings.rasterPrint, toFile = settings.rasterToFile;
  GxEngineDialog dialog(parent, 1904, 0, nullptr);
  dialog.setWindowTitle(Text(u"DG_PRNRASTER"));
  auto* useRaster = new QCheckBox(Text(u"DG_PRR_ON"), &dialog);
  useRaster->setObjectName(QStringLiteral("101"));
  auto* saveFile = new QCheckBox(Text(u"DG_PRR_FILE"), &dialog);
  saveFile->setObjectName(QStringLiteral("102"));
  auto* file = new QLineEdit(PrnText(settings.rasterFile), &dialog);
  file->setObjectName(QStringLiteral("104"));
  file->setMaxLength(255);
  auto* browse = new QPushButton(QStringLiteral("<"), &dialog);
  browse->setObjectName(QStringLiteral("105"));
  useRaster->setChecked(on);
  saveFile->setChecked(toFile);
  // The file name matters only with raster mode and saving to a file both on. Switching raster
  // mode off greys out the file box but keeps its tick.
  auto enable = [&] {
    saveFile->setEnabled(on);
    file->setEnabled(on && toFile);
    browse->setEnabled(on && toFile);
  };
  enable();
  // Hides the file row without touching its values: toFile and the file name are still written
  // back on OK.
  if (!gx::Library().rasterOption28) {
    saveFile->hide();
    file->hide();
    browse->hide();
  }
  QObject::connect(useRaster, &QCheckBox::toggled, &dialog, [&](bool v) {
    on = v;
    enable();
  });
  QObject::connect(saveFile, &QCheckBox::toggled, &dialog, [&](bool v) {
    toFile = v;
    enable();
  });
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    GxFileRequest r;
    r.filter = gx::raster::GetImageSaveFilter();
    r.defaultExt = gx::raster::ImageLibLoaded() ? u"png" : u"bmp";
    const std::u16string current = file->text().toStdU16String();
    const std::size_t slash = current.find_last_of(u"/\\");
    // Starts in the folder of the typed name: "/tmp/a.bmp" gives "/tmp". A bare name without a
    // slash starts in the library's last folder.
    r.folder = slash != std::u16string::npos && current.size() > 1 ? current.substr(0, slash) : gx::Library().lastFolder;
    r.owner = &dialog;
    if (FileDialogService().SaveFile(r)) file->setText(PrnText(r.path));
  });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  auto* row = new QHBoxLayout;
  row->addWidget(file);
  row->addWidget(browse);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(useRaster);
  layout->addWidget(saveFile);
  layout->addLayout(row);
  layout->addLayout(buttons);
  if (dialog.Run() != kEndOk) return false;
  settings.rasterPrint = on;
  settings.rasterToFile = toFile;
  // The same limit of 255 characters as the edit field has.
  settings.rasterFile = file->text().toStdU16String().substr(0, 255);
  return true;
}

// ---- print dialog ----

namespace {

// Taken once when the dialog opens; the model keeps a copy, so switching between the kinds does
// not ask the window again.
PrintDialogModel::Areas PrintAreasOf(GxWindow& w) {
  PrintDialogModel::Areas a;
  a.display = w.VisibleRect();
  a.extents = w.WorldExtents();
  a.paperShown = w.PaperEnabled();
  const GxPaperSize& paper = w.WindowPaper();
  const CGePoint at = w.PaperPos();
  // A set orientation turns the sheet, so its height becomes the extent along x.
  const double pw = paper.orientation ? paper.height : paper.width;
  const double ph = paper.orientation ? paper.width : paper.height;
  a.paper = ThePrinter().GetPrintRect({at.x, at.y, at.x + pw, at.y + ph}, true);
  return a;
}

}  // namespace

int PrintDialog(GxWindow& window, GxPrintRequest& request) {
  if (!gx::WidgetsAvailableFor("print")) return 0;
  // Static, so it outlives the call: the dialog is run afresh after each pick or preview and must
  // find its place again.
  static DialogPlace memory;
  CPrinter& printer = ThePrinter();
  // The dialog's lengths are labelled in millimetres, so the request is switched to them before
  // any value is shown or read.
  request.inches = false;
  PrintDialogModel model(request, printer, PrintAreasOf(window));
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1903, 1, &memory);
  dialog.setWindowTitle(Text(u"DG_PRINT"));
  // True while code, not the user, fills the widgets. setText, setChecked and setCurrentIndex emit
  // change signals too, and without this guard the handlers would store half-filled values.
  bool filling = true;
  auto label = [&dialog](int id, const QString& text) {
    auto* l = new QLabel(text, &dialog);
    l->setObjectName(QString::number(id));
    return l;
  };
  auto edit = [&dialog](int id) {
    auto* e = new QLineEdit(&dialog);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto check = [&dialog](int id, std::u16string_view key) {
    auto* c = new QCheckBox(Text(key), &dialog);
    c->setObjectName(QString::number(id));
    return c;
  };

  // Printer.
  auto* device = new QGroupBox(Text(u"DG_PRN_DEVICE"), &dialog);
  device->setObjectName(QStringLiteral("101"));
  auto* dg = new QGridLayout(device);
  QLabel* name = label(103, {});
  QLabel* res = label(105, {});
  QLabel* paperLine = label(107, {});
  QLabel* printable = label(109, {});
  QLabel* margins = label(111, {});
  dg->addWidget(label(102, Text(u"DG_PRN_NAME")), 0, 0);
  dg->addWidget(name, 0, 1);
  dg->addWidget(label(104, Text(u"DG_PRN_RES")), 1, 0);
  dg->addWidget(res, 1, 1);
  dg->addWidget(label(106, Text(u"DG_PRN_PAPERSIZE")), 2, 0);
  dg->addWidget(paperLine, 2, 1);
  dg->addWidget(label(108, Text(u"DG_PRN_PRINTABLE")), 3, 0);
  dg->addWidget(printable, 3, 1);
  dg->addWidget(label(110, Text(u"DG_PRN_MARGINS")), 4, 0);
  dg->addWidget(margins, 4, 1);
  QPushButton* change = dialog.AddButton(112, u"DG_PRN_CHANGE");
  QPushButton* raster = dialog.AddButton(173, u"DG_PRN_RASTER");
  dg->addWidget(change, 5, 0);
  dg->addWidget(raster, 5, 1);
  if (!gx::Library().rasterOption27) raster->hide();
  // Runs at opening and again after each accepted printer setup. The name stays empty while there
  // is no printer device.
  auto showPrinter = [&] {
    char buffer[160];
    name->setText(CPrinter::Device() ? PrnText(printer.GetDeviceName(64)) : QString());
    std::snprintf(buffer, sizeof buffer, "%d x %d dpi", static_cast<int>(printer.caps.dpiX),
                  static_cast<int>(printer.caps.dpiY));
    res->setText(QString::fromLatin1(buffer));
    const QString unit = Text(u"DG_PRN_MM");
    std::snprintf(buffer, sizeof buffer, "%.2f x %.2f ", printer.paperWidth, printer.paperHeight);
    paperLine->setText(QString::fromLatin1(buffer) + unit + QStringLiteral(",  ") +
                       Text(printer.landscape ? u"DG_PRN_ALBUM" : u"DG_PRN_BOOK"));
    std::snprintf(buffer, sizeof buffer, "%.2f x %.2f ", printer.GetPrintableWidth(), printer.GetPrintableHeight());
    printable->setText(QString::fromLatin1(buffer) + unit);
    std::snprintf(buffer, sizeof buffer, "L=%.2f  T=%.2f  R=%.2f  B=%.2f", printer.marginLeft, printer.marginTop,
                  printer.marginRight, printer.marginBottom);
    margins->setText(QString::fromLatin1(buffer));
  };

  // Area.
  auto* area = new QGroupBox(Text(u"DG_PRN_AREA"), &dialog);
  area->setObjectName(QStringLiteral("120"));
  auto* ag = new QHBoxLayout(area);
  auto* kinds = new QComboBox(&dialog);
  kinds->setObjectName(QStringLiteral("121"));
  kinds->addItem(Text(u"DG_PRN_DISPLAY"), kPrnDisplay);
  kinds->addItem(Text(u"DG_PRN_EXTENTS"), kPrnExtents);
  kinds->addItem(Text(u"DG_PRN_WINDOW"), kPrnWindow);
  // The same condition as paperShown in the model's areas, so InitialKind answers Paper only when
  // this item exists. Because the item may be absent, code finds kinds by their data and not by a
  // fixed index.
  if (window.PaperEnabled()) kinds->addItem(Text(u"DG_PRN_PAPER"), kPrnPaper);
  QPushButton* pick = dialog.AddButton(125, u"DG_PRN_PICK");
  ag->addWidget(kinds);
  ag->addWidget(pick);

  // Scale.
  auto* scale = new QGroupBox(Text(u"DG_PRN_SCALE"), &dialog);
  scale->setObjectName(QStringLiteral("141"));
  auto* sg = new QGridLayout(scale);
  QLineEdit* paperValue = edit(143);
  QLineEdit* drawingValue = edit(144);
  QCheckBox* fit = check(145, u"DG_PRN_SCALEFIT");
  QCheckBox* lineweights = check(146, u"DG_PRN_SCALELW");
  sg->addWidget(label(142, Text(u"DG_PRN_SCALE2")), 0, 0);
  sg->addWidget(paperValue, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral(":"), &dialog), 0, 2);
  sg->addWidget(drawingValue, 0, 3);
  sg->addWidget(fit, 1, 0, 1, 4);
  sg->addWidget(lineweights, 2, 0, 1, 4);

  // Offset.
  auto* offset = new QGroupBox(Text(u"DG_PRN_OFFSET"), &dialog);
  offset->setObjectName(QStringLiteral("151"));
  auto* og = new QGridLayout(offset);
  QCheckBox* centre = check(152, u"DG_PRN_CENTER");
  QLineEdit* offX = edit(153);
  QLineEdit* offY = edit(155);
  og->addWidget(centre, 0, 0, 1, 2);
  og->addWidget(offX, 1, 0);
  og->addWidget(label(154, Text(u"DG_PRN_MM")), 1, 1);
  og->addWidget(offY, 2, 0);
  og->addWidget(label(156, Text(u"DG_PRN_MM")), 2, 1);

  QLineEdit* copies = edit(162);
  QCheckBox* black = check(163, u"DG_PRN_NOCOLOR");
  QPushButton* preview = dialog.AddButton(171, u"DG_PRN_PREVIEW");
  QPushButton* stamp = dialog.AddButton(172, u"DG_PRN_STAMP");
  stamp->hide();
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");

  // Writes the whole request into the widgets and greys out what is computed: the scale fields
  // with Fit on, the offsets with Centre on.
  auto showValues = [&] {
    // Restores the former state at the end instead of setting false, so that the call made during
    // opening does not lift the guard too early.
    const bool was = filling;
    filling = true;
    const GxPrintRequest& r = model.Request();
    paperValue->setText(PrnText(PrintDialogModel::ScaleText(r.paperValue)));
    drawingValue->setText(PrnText(PrintDialogModel::ScaleText(r.drawingValue)));
    offX->setText(PrnText(model.OffsetText(r.offsetX)));
    offY->setText(PrnText(model.OffsetText(r.offsetY)));
    copies->setText(QString::number(r.copies));
    fit->setChecked(r.fitToPaper);
    lineweights->setChecked(r.scaleLineweights);
    centre->setChecked(r.centre);
    black->setChecked(r.monochrome);
    pick->setEnabled(r.areaKind == kPrnWindow);
    paperValue->setEnabled(!r.fitToPaper);
    drawingValue->setEnabled(!r.fitToPaper);
    offX->setEnabled(!r.centre);
    offY->setEnabled(!r.centre);
    filling = was;
  };
  // Gathers what must be settled before the dialog ends or the widgets are filled again. Copies
  // and the check boxes are missing here because their handlers store each change at once.
  auto readFields = [&] {
    model.ReadScale(paperValue->text().toStdU16String(), drawingValue->text().toStdU16String());
    model.ReadOffsets(offX->text().toStdU16String(), offY->text().toStdU16String());
    model.Request().landscape = printer.landscape;
  };
  // Cancel and Esc end with 2 too: the pick and the preview end with codes of their own.
  auto endWith = [&](int code) {
    // The fields are read first, so that typed values are in the request, which outlives the
    // dialog, when it is opened again after the pick or preview.
    readFields();
    dialog.done(kPrnOwnEnd + code);
  };
  auto applyKind = [&](int kind) {
    if (model.ApplyKind(kind)) {
      endWith(2);
      return;
    }
    showValues();
  };

  // Opening.
  const int kind = model.InitialKind();
  // A kind outside 2 to 4 opens as Display. The item is chosen before the handler is connected, so
  // this cannot start a pick.
  const int index = kinds->findData(kind == kPrnExtents || kind == kPrnWindow || kind == kPrnPaper ? kind : kPrnDisplay);
  kinds->setCurrentIndex(std::max(index, 0));
  showPrinter();
  // The kind kept from a pick stays Window without asking for another pick.
  if (kind == kPrnWindow) request.areaKind = kPrnWindow;
  // Goes to the model and not through applyKind, which could end the dialog before it runs. For a
  // kept Window the request already holds that kind, so the answer is false and the picked
  // rectangle gets its fit and centring.
  model.ApplyKind(kinds->currentData().toInt());
  showValues();
  filling = false;

  QObject::connect(kinds, &QComboBox::currentIndexChanged, &dialog, [&](int) {
    if (!filling) applyKind(kinds->currentData().toInt());
  });
  QObject::connect(change, &QPushButton::clicked, &dialog, [&] {
    // showValues below rewrites all fields, so text typed before the setup would be lost if it
    // were not stored first.
    readFields();
    printer.noPrinter = false;
    if (printer.Setup(&dialog) == 1) {
      showPrinter();
      // The model refers to the printer itself and sees the new paper at once. Scale comes first
      // again, as the offsets depend on it.
      if (request.fitToPaper) model.FitScale();
      if (request.centre) model.Centre();
      showValues();
    }
  });
  QObject::connect(raster, &QPushButton::clicked, &dialog, [&] { DlgPrinterRaster(&dialog); });
  QObject::connect(pick, &QPushButton::clicked, &dialog, [&] { endWith(2); });
  QObject::connect(preview, &QPushButton::clicked, &dialog, [&] { endWith(3); });
  QObject::connect(stamp, &QPushButton::clicked, &dialog, [&] { readFields(); });
  // Refreshes the offsets alone. Calling showValues here would rewrite the field under the cursor,
  // turning a half-typed "2." into "2".
  auto scaleEdited = [&] {
    if (filling) return;
    model.ReadScale(paperValue->text().toStdU16String(), drawingValue->text().toStdU16String());
    if (request.centre) model.Centre();
    filling = true;
    offX->setText(PrnText(model.OffsetText(request.offsetX)));
    offY->setText(PrnText(model.OffsetText(request.offsetY)));
    filling = false;
  };
  // textEdited comes from the user's typing and not from setText, so filling the scale fields does
  // not lead back here.
  QObject::connect(paperValue, &QLineEdit::textEdited, &dialog, scaleEdited);
  QObject::connect(drawingValue, &QLineEdit::textEdited, &dialog, scaleEdited);
  QObject::connect(fit, &QCheckBox::toggled, &dialog, [&](bool on) {
    if (filling) return;
    model.SetFit(on);
    showValues();
  });
  QObject::connect(lineweights, &QCheckBox::toggled, &dialog, [&](bool on) {
    if (!filling) request.scaleLineweights = on;
  });
  QObject::connect(centre, &QCheckBox::toggled, &dialog, [&](bool on) {
    if (filling) return;
    model.SetCentre(on);
    showValues();
  });
  // Stores at every keystroke and leaves the text alone, so the count can be 0 for a moment while
  // the field holds no number.
  QObject::connect(copies, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    if (!filling) model.ReadCopies(t.toStdU16String());
  });
  QObject::connect(black, &QCheckBox::toggled, &dialog, [&](bool on) {
    if (!filling) request.monochrome = on;
  });
  // Runs when OK is taken. Answering true lets the dialog close; the print settings have no input
  // that holds it open.
  dialog.SetConfirm([&] {
    readFields();
    return true;
  });

  auto* top = new QHBoxLayout;
  top->addWidget(device);
  auto* right = new QVBoxLayout;
  right->addWidget(area);
  right->addWidget(scale);
  top->addLayout(right);
  auto* middle = new QHBoxLayout;
  middle->addWidget(offset);
  auto* copiesBox = new QGridLayout;
  copiesBox->addWidget(label(161, Text(u"DG_PRN_NCOPIES")), 0, 0);
  copiesBox->addWidget(copies, 0, 1);
  copiesBox->addWidget(black, 1, 0, 1, 2);
  middle->addLayout(copiesBox);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(preview);
  buttons->addWidget(stamp);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addLayout(middle);
  layout->addLayout(buttons);
  dialog.HideHelpWithoutHost({1, 2});
  const int result = dialog.Run();
  if (result == 1) return 1;
  // 102 becomes 2 (pick) and 103 becomes 3 (preview). Any other code, Cancel's plain 2 among them,
  // becomes 0.
  return result == kPrnOwnEnd + 2 || result == kPrnOwnEnd + 3 ? result - kPrnOwnEnd : 0;
}

// ---- raster export ----

RasterExportModel::RasterExportModel(GxRasterSettings& settings, const GxExtents& extents, const GxExtents& display)
    : s_(settings), extents_(extents), display_(display) {
  // Brings the rectangle in line with the stored kind at once, so the size line is right before
  // the user touches anything.
  UpdateRect();
}

void RasterExportModel::SetKind(int kind) {
  s_.flag = kind;
  UpdateRect();
}

// Extents of 0,0 to 100,50 become -1,-1 to 101,51. Kind 2 falls through both tests, because its
// rectangle was picked by the user and must stay.
void RasterExportModel::UpdateRect() {
  if (s_.flag == 0) s_.rect = {extents_.xMin - 1, extents_.yMin - 1, extents_.xMax + 1, extents_.yMax + 1};
  else if (s_.flag == 1) s_.rect = display_;
}

void RasterExportModel::SetResolution(std::u16string_view text) {
  double dpi = 0;
  ReadDouble(text, dpi, 8);
  s_.density = dpi / 25.4;
}

std::u16string RasterExportModel::ResolutionText() const { return LengthText(s_.density * 25.4, 5); }

// Adding 0.5 before the cast rounds to the nearest pixel: 192 units at 300 dpi are 2267.7 and give
// 2268. The range check keeps a value too large for int, or a NaN, from reaching the cast and
// answers 0 instead.
int RasterExportModel::Width() const {
  const double v = (s_.rect.xMax - s_.rect.xMin) * s_.density + 0.5;
  return v > 0 && v < 2e9 ? static_cast<int>(v) : 0;
}

int RasterExportModel::Height() const {
  const double v = (s_.rect.yMax - s_.rect.yMin) * s_.density + 0.5;
  return v > 0 && v < 2e9 ? static_cast<int>(v) : 0;
}

// Puts width and height into the first two "%d" of the translated text by hand. The text is never
// used as a printf format, so a further "%d" or another percent sign is simply copied.
std::u16string RasterExportModel::SizeText() const {
  std::u16string format = Text(u"DG_BMP_SIZE").toStdU16String();
  std::u16string out;
  const int values[2] = {Width(), Height()};
  int next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd' && next < 2) {
      out += PrnAscii(std::to_string(values[next++]).c_str());
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

// An infinite density would pass the first test, so it is ruled out separately.
bool RasterExportModel::CanConfirm() const { return s_.density > 0 && std::isfinite(s_.density); }

int RasterExportDialog(GxWindow& window, GxRasterSettings& settings) {
  if (!gx::WidgetsAvailableFor("raster export")) return 0;
  // Without a stored resolution, proposes one picture pixel per screen pixel: a view at 0.5 units
  // per pixel gives density 2, shown as 50.8 dpi. A positive density, such as one kept over a
  // pick, is left alone.
  if (settings.density <= 0 && window.Scale() > 0) settings.density = 1.0 / window.Scale();
  RasterExportModel model(settings, window.WorldExtents(), window.VisibleRect());
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1908, 2, nullptr);
  dialog.setWindowTitle(Text(u"DG_BMPEXPORT"));
  bool filling = true;
  auto* file = new QLineEdit(PrnText(settings.file), &dialog);
  file->setObjectName(QStringLiteral("102"));
  file->setMaxLength(kRasterFileField);
  auto* browse = new QPushButton(QStringLiteral("<"), &dialog);
  browse->setObjectName(QStringLiteral("130"));
  auto* region = new QGroupBox(Text(u"DG_BMP_AREA"), &dialog);
  region->setObjectName(QStringLiteral("104"));
  // The index of a button is also the kind stored in settings.flag, so the order of the keys must
  // match RasterExportModel::SetKind.
  QRadioButton* kinds[3];
  const char16_t* keys[3] = {u"DG_BMP_ALL", u"DG_BMP_DISP", u"DG_BMP_WIN"};
  auto* rg = new QHBoxLayout(region);
  for (int i = 0; i < 3; ++i) {
    kinds[i] = new QRadioButton(Text(keys[i]), &dialog);
    kinds[i]->setObjectName(QString::number(110 + i));
    rg->addWidget(kinds[i]);
  }
  QPushButton* pick = dialog.AddButton(115, u"DG_BMP_PICK");
  rg->addWidget(pick);
  auto* resolution = new QLineEdit(&dialog);
  resolution->setObjectName(QStringLiteral("125"));
  auto* size = new QLabel(&dialog);
  size->setObjectName(QStringLiteral("127"));
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");

  // Shows settings and model again after a change of kind. It ends with the guard off, so it must
  // not be called from inside another guarded stretch.
  auto fill = [&] {
    filling = true;
    file->setText(PrnText(settings.file));
    resolution->setText(PrnText(model.ResolutionText()));
    for (int i = 0; i < 3; ++i) kinds[i]->setChecked(settings.flag == i);
    size->setText(PrnText(model.SizeText()));
    pick->setEnabled(settings.flag == 2);
    ok->setEnabled(model.CanConfirm());
    filling = false;
  };
  fill();
  QObject::connect(file, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    if (!filling) settings.file = t.toStdU16String().substr(0, kRasterFileField);
  });
  for (int i = 0; i < 3; ++i)
    QObject::connect(kinds[i], &QRadioButton::toggled, &dialog, [&, i](bool on) {
      // A change of kind toggles two buttons, the old one off and the new one on; only the one
      // going on selects a kind.
      if (filling || !on) return;
      model.SetKind(i);
      fill();
    });
  // Updates just the size line and OK. Writing the resolution back as well would reformat the text
  // while it is being typed.
  QObject::connect(resolution, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    if (filling) return;
    model.SetResolution(t.toStdU16String());
    size->setText(PrnText(model.SizeText()));
    ok->setEnabled(model.CanConfirm());
  });
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    GxFileRequest r;
    r.filter = gx::raster::GetImageSaveFilter();
    r.defaultExt = gx::raster::ImageLibLoaded() ? u"png" : u"bmp";
    const std::u16string& name = settings.file;
    const std::size_t slash = name.find_last_of(u"/\\");
    r.folder = slash != std::u16string::npos && name.size() > 1 ? name.substr(0, slash) : gx::Library().lastFolder;
    r.owner = &dialog;
    if (FileDialogService().SaveFile(r)) {
      settings.file = r.path.substr(0, kRasterFileField);
      // The path is already stored, so the guard keeps the file field's handler from storing it a
      // second time.
      filling = true;
      file->setText(PrnText(settings.file));
      filling = false;
    }
  });
  auto readFields = [&] {
    settings.file = file->text().toStdU16String().substr(0, kRasterFileField);
    model.SetResolution(resolution->text().toStdU16String());
  };
  // A resolution of 0 or one that is no number would make no picture: OK waits.
  dialog.SetConfirm([&] {
    readFields();
    return model.CanConfirm();
  });
  QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
    // Keeps the typed name and resolution for the next opening. This way out does not ask
    // CanConfirm, so the density may be 0; the next opening with these settings then proposes one
    // from the view's scale.
    readFields();
    dialog.done(115);
  });

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(Text(u"DG_BMP_FILE"), &dialog));
  fileRow->addWidget(file);
  fileRow->addWidget(browse);
  auto* resRow = new QHBoxLayout;
  resRow->addWidget(new QLabel(Text(u"DG_BMP_RES"), &dialog));
  resRow->addWidget(resolution);
  resRow->addWidget(size);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(fileRow);
  layout->addWidget(region);
  layout->addLayout(resRow);
  layout->addLayout(buttons);
  dialog.HideHelpWithoutHost({1, 2});
  const int result = dialog.Run();
  // The pick ends with its button's number, 115, and is answered as 2; a plain 2 from Cancel falls
  // through to 0.
  return result == 1 ? 1 : result == 115 ? 2 : 0;
}

}  // namespace gx::dlg
