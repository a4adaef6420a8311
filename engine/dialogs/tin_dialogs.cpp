/*
 * Shows and edits the surface model that TheTinModel returns: its colour fill, isolines, display
 * properties and single points. Each dialog fills its controls from the model or point, runs
 * modally and writes back after OK; a cancelled one leaves its own values unstored. Two dialogs
 * open others over themselves, the properties opening fill and isolines and the point dialog its
 * data fields, and what an inner dialog confirms stays even if the outer one is cancelled. The
 * fill's limits sit in TinFillModel, and isoline and point data checks in free functions, so they
 * work without widgets.
 */
#include "engine/dialogs/tin_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/commands/tin_window_ops.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/raster/bri_image.h"
#include "engine/tin/tin_model.h"
#include "engine/view/message_box.h"
#include "engine/view/tin_fill_image.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::TheTinModel;

namespace {

constexpr std::size_t kTinNumberField = 13;
// Applied twice, as the length limit of the input fields and again when the lines are stored,
// because ApplyTinPointFields can also be called with text that never passed through a field.
constexpr int kTinTextLine = 31;
constexpr int kTinFolderLine = 255;

std::u16string TinEq(std::u16string_view key, std::u16string_view value) {
  return Text(key).toStdU16String() + u" = " + std::u16string(value);
}

// The cast drops the fraction, so 41.9 gives "41"; the callers pass counts and sizes that are
// whole already. Digits and sign are ASCII, which is why copying char by char into UTF-16 is
// enough.
std::u16string TinDecimal(double v) {
  const std::string s = std::to_string(static_cast<long long>(v));
  return std::u16string(s.begin(), s.end());
}

// Written with '.' whatever the host's locale, as the fields are read back.
std::u16string TinFixed(double v, int decimals) {
  const std::string s = platform::FormatDouble(v, decimals);
  return std::u16string(s.begin(), s.end());
}

QWidget* TinParentOf(GxWindow& w) { return static_cast<QWidget*>(w.View()); }

// An id of 0 leaves the label without an object name, for captions that nothing looks up.
QLabel* TinLabel(QWidget* d, int id, const QString& text) {
  auto* l = new QLabel(text, d);
  if (id) l->setObjectName(QString::number(id));
  return l;
}

// A maxLength of 0 keeps Qt's own limit. Otherwise the limit is in force before the text goes in,
// so a longer starting value is cut as well.
QLineEdit* TinEdit(QWidget* d, int id, const std::u16string& text, int maxLength = 0) {
  auto* e = new QLineEdit(d);
  e->setObjectName(QString::number(id));
  if (maxLength > 0) e->setMaxLength(maxLength);
  e->setText(QString::fromStdU16String(text));
  return e;
}

QHBoxLayout* TinButtonRow(QPushButton* a, QPushButton* b) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(a);
  row->addWidget(b);
  return row;
}

// A Windows colour value (0x00BBGGRR) and Qt's colour.
QColor TinColour(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of TinColour: red goes in the lowest byte. Red 255, green 128, blue 0 gives
// 0x000080FF.
std::uint32_t TinBgr(const QColor& q) {
  return static_cast<std::uint32_t>(q.red()) | (static_cast<std::uint32_t>(q.green()) << 8) |
         (static_cast<std::uint32_t>(q.blue()) << 16);
}

}  // namespace

// ---- fill ----

TinFillModel::TinFillModel(const double extents[6], double dz, double pixelSize) : dz_(dz), pixel_(pixelSize) {
  for (int i = 0; i < 6; ++i) ext_[i] = extents[i];
  // The starting values are sent through their own text form, so they are judged exactly as if the
  // user had typed what the fields show. The extents must be copied before this, as both setters
  // measure against them.
  SetDz(DzText());
  SetPixelSize(PixelText());
}

// Accepts a step above zero and below the height range that gives at most 255 colours. With a
// range of 100, a step of 0.5 gives 200 colours, while 0.39 rounds to 256 and is refused. The
// refused step is still remembered in dz_, so Dz() is meaningful only while the step is valid.
bool TinFillModel::SetDz(std::u16string_view text) {
  dzValid_ = false;
  colours_ = 0;
  double v = 0;
  ReadDouble(text, v, kTinNumberField);
  const double range = ext_[5] - ext_[4];
  if (v > 0 && v < range) {
    dz_ = v;
    const int n = static_cast<int>(range / v + 0.5);
    if (n < 256) {
      colours_ = n;
      dzValid_ = true;
    }
  }
  return dzValid_;
}

// A pixel may be at most a hundredth of the x range, which makes the picture at least 100 pixels
// wide. For an area of 500 by 200 the limit is 5: a pixel size of 2 gives 250 x 100, and 6 is
// refused, leaving both dimensions at 0.
bool TinFillModel::SetPixelSize(std::u16string_view text) {
  pixelValid_ = false;
  width_ = height_ = 0;
  double v = 0;
  ReadDouble(text, v, kTinNumberField);
  const double xr = ext_[2] - ext_[0], yr = ext_[3] - ext_[1];
  if (v > 0 && v <= xr / 100) {
    pixel_ = v;
    const double w = xr / v + 0.5, h = yr / v + 0.5;
    width_ = w < 9e18 ? static_cast<std::int64_t>(w) : 0;
    height_ = h < 9e18 ? static_cast<std::int64_t>(h) : 0;
    pixelValid_ = true;
  }
  return pixelValid_;
}

// Multiplied as doubles because the product of two 64-bit counts could overflow an integer.
bool TinFillModel::TooLarge() const {
  return static_cast<double>(width_) * static_cast<double>(height_) > kMostPixels;
}

std::u16string TinFillModel::DzText() const { return LengthText(dz_, 5); }
std::u16string TinFillModel::PixelText() const { return LengthText(pixel_, 5); }
std::u16string TinFillModel::ZRangeText() const { return TinEq(u"DG_TINF_ZRANGE", LengthText(ext_[5] - ext_[4], 3)); }
// The divisor matches the limit of 255 colours in SetDz: a height range of 51 shows 0.2, and 51 /
// 0.2 is just 255.
std::u16string TinFillModel::MinDzText() const {
  return TinEq(u"DT_TINF_DZMIN", LengthText((ext_[5] - ext_[4]) / 255, 5));
}
std::u16string TinFillModel::XRangeText() const { return TinEq(u"DT_TINF_XRANGE", LengthText(ext_[2] - ext_[0], 2)); }
std::u16string TinFillModel::YRangeText() const { return TinEq(u"DT_TINF_YRANGE", LengthText(ext_[3] - ext_[1], 2)); }
std::u16string TinFillModel::ColoursText() const {
  return TinEq(u"DT_TINF_NCOLORS", dzValid_ ? TinDecimal(colours_) : u"?");
}
std::u16string TinFillModel::DimensionsText() const {
  const std::u16string dims = pixelValid_ ? TinDecimal(double(width_)) + u" x " + TinDecimal(double(height_)) : u"? x ?";
  return Text(u"DT_TINF_DIMS").toStdU16String() + u" :  " + dims;
}

// Edits a TinFillModel made from the surface's extents and last fill settings. Each change in a
// field is parsed at once, refreshing the count or dimensions beside it and the state of the OK
// button. The surface model itself is not touched until the dialog has been confirmed.
bool TinFillDialog(GxWindow& window, QWidget* parent) {
  if (!gx::WidgetsAvailableFor("surface fill")) return false;
  CTinModel& m = TheTinModel();
  TinFillModel model(m.extents, m.fillStep, m.fillPixelSize);
  GxEngineDialog dialog(parent ? parent : TinParentOf(window), 2039, 0, nullptr);
  dialog.setWindowTitle(Text(u"DG_TIN_FILL"));
  auto* palette = new QGroupBox(Text(u"GR_TINF_PALETTE"), &dialog);
  palette->setObjectName(QStringLiteral("101"));
  auto* pg = new QGridLayout(palette);
  pg->addWidget(TinLabel(&dialog, 102, QString::fromStdU16String(model.ZRangeText())), 0, 0, 1, 2);
  pg->addWidget(TinLabel(&dialog, 103, QString::fromStdU16String(model.MinDzText())), 1, 0, 1, 2);
  pg->addWidget(TinLabel(&dialog, 104, Text(u"DG_TINF_DZ")), 2, 0);
  QLineEdit* dz = TinEdit(&dialog, 105, model.DzText());
  pg->addWidget(dz, 2, 1);
  QLabel* colours = TinLabel(&dialog, 106, QString::fromStdU16String(model.ColoursText()));
  pg->addWidget(colours, 3, 0, 1, 2);
  auto* picture = new QGroupBox(Text(u"GR_TINF_IMAGE"), &dialog);
  picture->setObjectName(QStringLiteral("111"));
  auto* ig = new QGridLayout(picture);
  ig->addWidget(TinLabel(&dialog, 112, QString::fromStdU16String(model.XRangeText())), 0, 0, 1, 2);
  ig->addWidget(TinLabel(&dialog, 113, QString::fromStdU16String(model.YRangeText())), 1, 0, 1, 2);
  ig->addWidget(TinLabel(&dialog, 114, Text(u"DT_TINF_PIXSIZE")), 2, 0);
  QLineEdit* pixel = TinEdit(&dialog, 115, model.PixelText());
  ig->addWidget(pixel, 2, 1);
  QLabel* dims = TinLabel(&dialog, 116, QString::fromStdU16String(model.DimensionsText()));
  ig->addWidget(dims, 3, 0, 1, 2);
  QPushButton* ok = dialog.AddButton(1, u"DT_TINF_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  ok->setEnabled(model.CanCreate());
  // The handlers hold references to locals of this function. That holds because the dialog is
  // their context object and is destroyed before the model and the labels' pointers go out of
  // scope.
  QObject::connect(dz, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    model.SetDz(t.toStdU16String());
    colours->setText(QString::fromStdU16String(model.ColoursText()));
    ok->setEnabled(model.CanCreate());
  });
  QObject::connect(pixel, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    model.SetPixelSize(t.toStdU16String());
    dims->setText(QString::fromStdU16String(model.DimensionsText()));
    ok->setEnabled(model.CanCreate());
  });
  // Size is checked here rather than while typing, so a valid but too large picture leaves OK
  // enabled and explains itself in a message. Returning false keeps the dialog open for a coarser
  // pixel size.
  dialog.SetConfirm([&] {
    if (!model.CanCreate()) return false;
    if (model.TooLarge()) {
      MessageBoxService().Show(&dialog, Text(u"DG_TINF_TOOLARGE").toStdU16String(), EngineCaption(), gx::kMbOk | gx::kMbIconError);
      return false;
    }
    return true;
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(palette);
  layout->addWidget(picture);
  layout->addLayout(TinButtonRow(ok, cancel));
  if (dialog.Run() != kEndOk) return false;
  // The settings go into the model before the picture is built, because the build gets nothing but
  // the window and the model. The redraw comes last so that it shows the new picture.
  m.fillStep = model.Dz();
  m.fillPixelSize = model.PixelSize();
  if (model.Dz() >= 0) m.SetBandStep(model.Dz());
  BuildTinFillPicture(&window, m);
  window.Redraw();
  return true;
}

// ---- isolines ----

void ConfirmTinIsolines(CTinModel& m, std::u16string_view base, std::u16string_view step, std::u16string_view bold,
                        bool smooth) {
  double b = 0, s = 0;
  int n = 0;
  ReadDouble(base, b, kTinNumberField);
  ReadDouble(step, s, kTinNumberField);
  ReadInt(bold, n, 3);
  // The values are judged one by one, and a bad one does not stop the rest. The base is taken as
  // read, a step of zero or less keeps the old step, and a bold interval outside 2 to 10 keeps the
  // old interval. Step "-1" with bold "12" thus changes neither.
  m.isolineBase = b;
  if (n >= 2 && n <= 10) m.boldStep = n;
  if (s > 0) m.isolineStep = s;
  m.smooth = smooth;
}

// Base and step are shown with three decimals and read back on OK even if untouched. A base of
// 1.23456 therefore becomes 1.235, and a step of 0.0004 shows as 0.000 and is kept, because zero
// is not accepted as a step.
bool TinIsolinesDialog(GxWindow& window, QWidget* parent) {
  if (!gx::WidgetsAvailableFor("surface isolines")) return false;
  CTinModel& m = TheTinModel();
  GxEngineDialog dialog(parent ? parent : TinParentOf(window), 2038, 0, nullptr);
  dialog.setWindowTitle(Text(u"DG_TIN_ISO"));
  auto* grid = new QGridLayout;
  grid->addWidget(TinLabel(&dialog, 152, Text(u"DG_TIN_ISOBASE")), 0, 0);
  QLineEdit* base = TinEdit(&dialog, 153, TinFixed(m.isolineBase, 3));
  grid->addWidget(base, 0, 1);
  grid->addWidget(TinLabel(&dialog, 154, Text(u"DG_TIN_ISOSTEP")), 1, 0);
  QLineEdit* step = TinEdit(&dialog, 155, TinFixed(m.isolineStep, 3));
  grid->addWidget(step, 1, 1);
  grid->addWidget(TinLabel(&dialog, 156, Text(u"DG_TIN_ISOBOLD")), 2, 0);
  QLineEdit* bold = TinEdit(&dialog, 157, TinDecimal(m.boldStep), 3);
  grid->addWidget(bold, 2, 1);
  auto* smooth = new QCheckBox(Text(u"DG_TIN_ISOSMOOTH"), &dialog);
  smooth->setObjectName(QStringLiteral("114"));
  smooth->setChecked(m.smooth);
  grid->addWidget(smooth, 3, 0, 1, 2);
  QPushButton* ok = dialog.AddButton(1, u"DG_TIN_ISOGEN");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addLayout(TinButtonRow(ok, cancel));
  if (dialog.Run() != kEndOk) return false;
  // Must come before the generation, which receives just the window and so has to find the new
  // values in the model.
  ConfirmTinIsolines(m, base->text().toStdU16String(), step->text().toStdU16String(),
                     bold->text().toStdU16String(), smooth->isChecked());
  gx::tinops::GenerateIsolines(window);
  return true;
}

// ---- properties ----

TinPropsValues TinPropsValues::Of(const CTinModel& m) {
  TinPropsValues v;
  for (int i = 0; i < 13; ++i) v.flags[i] = m.Flag(kFlags[i]);
  // A surface without point types has no point colour to read, so the swatch gets 255, which is
  // pure red in this byte order. StoreInto makes the same test and then drops the colour.
  v.pointColour = m.PointTypeCount() != 0 ? m.GetPointTypeColor(0) : 255u;
  for (int i = 0; i < 8; ++i) v.colours[i] = m.colors[kColours[i] - 1];
  return v;
}

void TinPropsValues::StoreInto(CTinModel& m) const {
  // The tables hold numbers counted from 1 while the model's arrays start at 0, hence the
  // subtraction here and for the colours. Both tables must keep the order in which Of read them.
  for (int i = 0; i < 13; ++i) m.display[kFlags[i] - 1] = flags[i] ? 1 : 0;
  if (m.PointTypeCount() != 0) m.SetPointTypeColor(0, pointColour);
  for (int i = 0; i < 8; ++i) m.colors[kColours[i] - 1] = colours[i];
}

namespace {

void PaintTinSwatch(QLabel* swatch, std::uint32_t bgr) {
  // A label does not paint its own background by default; without this the palette colour set
  // below would not show.
  swatch->setAutoFillBackground(true);
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, TinColour(bgr));
  swatch->setPalette(p);
}

bool ChooseTinColour(QWidget* parent, std::uint32_t& bgr) {
  // QColorDialog keeps its custom colours for the process: the next chooser sees them.
  QColorDialog chooser(TinColour(bgr), parent);
  chooser.setOption(QColorDialog::DontUseNativeDialog);
  if (chooser.exec() != QDialog::Accepted) return false;
  // The caller's colour is written on acceptance alone, so a cancelled chooser leaves both the
  // value and its swatch as they were.
  bgr = TinBgr(chooser.selectedColor());
  return true;
}

}  // namespace

// Works on a copy of the display flags and colours: check boxes and colour buttons change `v`, and
// OK stores it as a whole. The facts in the lower part are read from the model and cannot be
// edited here.
bool TinPropertiesDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("surface properties")) return false;
  CTinModel& m = TheTinModel();
  TinPropsValues v = TinPropsValues::Of(m);
  GxEngineDialog dialog(TinParentOf(window), 2037, 0, nullptr);
  dialog.setWindowTitle(Text(u"DG_TIN_PROPS"));

  // Ids, captions and v.flags share one index, so an entry can be moved only in all of them
  // together. The ids are not in numerical order: index 5 is 108 and index 6 is 107. The groups
  // below use these indices, not the ids.
  static constexpr int kBoxIds[13] = {102, 103, 104, 105, 106, 108, 107, 109, 112, 113, 110, 111, 119};
  static constexpr const char16_t* kBoxKeys[13] = {
      u"DG_TIN_VIEWPT",  u"DG_TIN_VIEWPTN", u"DG_TIN_VIEWPTI",  u"DG_TIN_VIEWPTZ", u"DG_TIN_VIEWTR",
      u"DG_TIN_VIEWTRI", u"DG_TIN_VIEWTRF", u"DG_TIN_VIEWTRV",  u"DG_TIN_VIEWISO", u"DG_TIN_VIEWISOH",
      u"DG_TIN_VIEWBND", u"DG_TIN_VIEWBNDI", u"DG_TIN_STEPTRA"};
  auto* visibility = new QGroupBox(Text(u"DG_TIN_VIEW"), &dialog);
  visibility->setObjectName(QStringLiteral("101"));
  auto* vg = new QGridLayout(visibility);
  QCheckBox* boxes[13];
  for (int i = 0; i < 13; ++i) {
    boxes[i] = new QCheckBox(Text(kBoxKeys[i]), &dialog);
    boxes[i]->setObjectName(QString::number(kBoxIds[i]));
    boxes[i]->setChecked(v.flags[i]);
    QObject::connect(boxes[i], &QCheckBox::toggled, &dialog, [&v, i](bool on) { v.flags[i] = on; });
    // Fills the first column with seven boxes and then the second; box 8, for example, lands in
    // row 1 of column 1.
    vg->addWidget(boxes[i], i % 7, i / 7);
  }
  // The last box is created and wired but not shown, so its flag goes back to the model with the
  // value it came with.
  boxes[12]->hide();
  // A group's switch enables its details; they keep their own states meanwhile.
  const struct {
    int master;
    std::initializer_list<int> details;
  } groups[] = {{0, {1, 2, 3}}, {4, {5, 7}}, {10, {11}}, {8, {9}}};
  for (const auto& g : groups) {
    std::vector<QCheckBox*> details;
    for (int d : g.details) details.push_back(boxes[d]);
    // The list is captured by copy because the vector ends with this turn of the loop, while the
    // handler lives as long as the dialog.
    auto enable = [details](bool on) {
      for (QCheckBox* b : details) b->setEnabled(on);
    };
    // `toggled` fires on a change only, so the starting state has to be applied by hand.
    enable(boxes[g.master]->isChecked());
    QObject::connect(boxes[g.master], &QCheckBox::toggled, &dialog, enable);
  }

  auto* colours = new QGroupBox(Text(u"DG_TIN_COLORS"), &dialog);
  colours->setObjectName(QStringLiteral("121"));
  auto* cg = new QGridLayout(colours);
  static constexpr const char16_t* kColourKeys[8] = {u"DG_TIN_COLPT",  u"DG_TIN_COLTR",   u"DG_TIN_COLTRI",
                                                     u"DG_TIN_COLTRV", u"DG_TIN_COLISO",  u"DG_TIN_COLISOB",
                                                     u"DG_TIN_COLBND", u"DG_TIN_COLBNDVER"};
  for (int i = 0; i < 8; ++i) {
    // Row 0 is the point colour and rows 1 to 7 are colours 0 to 6. The eighth entry of v.colours
    // has no row and is stored back unchanged.
    std::uint32_t* target = i == 0 ? &v.pointColour : &v.colours[i - 1];
    // Each row uses three consecutive ids for swatch, button and caption: row 2 has 128, 129 and
    // 130.
    auto* swatch = TinLabel(&dialog, 122 + 3 * i, QString());
    swatch->setMinimumSize(24, 14);
    PaintTinSwatch(swatch, *target);
    auto* pick = new QPushButton(QStringLiteral("<"), &dialog);
    pick->setObjectName(QString::number(123 + 3 * i));
    // The swatch and target pointers are copied into the handler because they belong to one turn
    // of the loop; what they point to lasts as long as the dialog runs.
    QObject::connect(pick, &QPushButton::clicked, &dialog, [&dialog, swatch, target] {
      if (ChooseTinColour(&dialog, *target)) PaintTinSwatch(swatch, *target);
    });
    cg->addWidget(swatch, i, 0);
    cg->addWidget(pick, i, 1);
    cg->addWidget(TinLabel(&dialog, 124 + 3 * i, Text(kColourKeys[i])), i, 2);
  }

  auto* facts = new QGridLayout;
  auto fact = [&](int row, int labelId, std::u16string_view key, int valueId, const std::u16string& value) {
    facts->addWidget(TinLabel(&dialog, labelId, Text(key)), row, 0);
    facts->addWidget(TinLabel(&dialog, valueId, QString::fromStdU16String(value)), row, 1);
  };
  facts->addWidget(TinLabel(&dialog, 161, Text(u"DG_TIN_FILENAME")), 0, 0);
  QLineEdit* file = TinEdit(&dialog, 162, m.fileName);
  // A read-only field rather than a label, so a long file name can still be scrolled and copied.
  file->setReadOnly(true);
  facts->addWidget(file, 0, 1);
  auto triple = [](double a, double b, double c) { return TinFixed(a, 2) + u"  " + TinFixed(b, 2) + u"  " + TinFixed(c, 2); };
  // The extents hold the smallest x and y, then the largest x and y, then the smallest and largest
  // z. The differences and the index order in the three rows below follow from that.
  const double* e = m.extents;
  fact(1, 167, u"DG_TIN_EXT", 168, triple(e[2] - e[0], e[3] - e[1], e[5] - e[4]));
  fact(2, 163, u"DG_TIN_EXTMAX", 164, triple(e[2], e[3], e[5]));
  fact(3, 165, u"DG_TIN_EXTMIN", 166, triple(e[0], e[1], e[4]));
  fact(4, 170, u"DG_TIN_NPT", 171, TinDecimal(double(m.PointCount())));
  fact(5, 172, u"DG_TIN_NTR", 173, TinDecimal(double(m.TriangleCount())));
  fact(6, 174, u"DG_TIN_NBND", 175, TinDecimal(m.BoundaryCount()));
  fact(7, 176, u"DG_TIN_NISO", 177, TinDecimal(double(m.IsolineCount())));
  // The label was made inside `fact`, which returns nothing, so it is found again by its id. This
  // has to stay after the row that creates it.
  auto* isoCount = dialog.findChild<QLabel*>(QStringLiteral("177"));

  // These two carry the dialog's own texts, not keys of the string table.
  QPushButton* fill = dialog.AddButton(501, u"");
  fill->setText(QStringLiteral("Filling..."));
  QPushButton* iso = dialog.AddButton(502, u"");
  iso->setText(QStringLiteral("Isolines..."));
  // What these two do stays even when the properties are then cancelled.
  QObject::connect(fill, &QPushButton::clicked, &dialog, [&] { TinFillDialog(window, &dialog); });
  // The count is refreshed whether or not the inner dialog was confirmed; after a cancel it simply
  // shows the same number.
  QObject::connect(iso, &QPushButton::clicked, &dialog, [&] {
    TinIsolinesDialog(window, &dialog);
    isoCount->setText(QString::fromStdU16String(TinDecimal(double(m.IsolineCount()))));
  });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");

  auto* top = new QHBoxLayout;
  top->addWidget(visibility);
  top->addWidget(colours);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fill);
  buttons->addWidget(iso);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addLayout(facts);
  layout->addLayout(buttons);
  if (dialog.Run() != kEndOk) return false;
  v.StoreInto(m);
  return true;
}

// ---- points ----

void TinPointPlace(int pickX, int pickY, int width, int height, int boundsRight, int boundsBottom, int& x, int& y) {
  // Starts 30 left of and 20 above the picked point, then moves back if the right or bottom bound
  // would be crossed. With a pick at x = 990, a width of 200 and a bound of 1000, x starts at 960
  // and ends at 1000 - 200 - 3 = 797.
  x = pickX - 30;
  y = pickY - 20;
  if (x + width + 1 > boundsRight) x = boundsRight - width - 3;
  if (y + height + 1 > boundsBottom) y = boundsBottom - height - 3;
}

namespace {

// A dialog that opens where its placement rule puts it, not centred.
class TinPlacedDialog : public GxEngineDialog {
 public:
  TinPlacedDialog(QWidget* parent, int resourceId, std::function<QPoint(QSize)> place)
      : GxEngineDialog(parent, resourceId, 0, nullptr), place_(std::move(place)) {}

 protected:
  void showEvent(QShowEvent* event) override {
    // The base handler runs first because QDialog may place the window itself while being shown;
    // the move after it has the last word. The frame size is taken here, when the layout has given
    // the dialog its size, since the placement rule depends on it.
    QDialog::showEvent(event);
    move(place_(frameGeometry().size()));
  }

 private:
  std::function<QPoint(QSize)> place_;
};

}  // namespace

// Shows the three coordinates near the pick and writes them to the point on OK. The "..." button
// opens the data fields, which change the same point by themselves, so cancelling here does not
// take back data confirmed there.
bool TinPointDialog(GxWindow& window, int pickX, int pickY, CTinPoint& point) {
  if (!gx::WidgetsAvailableFor("surface point")) return false;
  QWidget* view = TinParentOf(window);
  // The dialog stays inside the widget that holds the view (a pane of the host's
  // window, say), not merely inside the top-level window.
  QWidget* host = view ? (view->parentWidget() ? view->parentWidget() : view->window()) : nullptr;
  // Without a view the bounds are made so large that the placement rule does not move the dialog
  // for ordinary screen positions.
  QRect bounds = host ? QRect(host->mapToGlobal(QPoint(0, 0)), host->size()) : QRect(0, 0, 1 << 20, 1 << 20);
  TinPlacedDialog dialog(view, 2035, [=](QSize size) {
    int x = 0, y = 0;
    // QRect::right() and bottom() name the last pixel inside, one less than the edge the placement
    // rule expects, hence the + 1.
    TinPointPlace(pickX, pickY, size.width(), size.height(), bounds.right() + 1, bounds.bottom() + 1, x, y);
    return QPoint(x, y);
  });
  dialog.setWindowTitle(Text(u"DG_TIN_POINT"));
  auto* grid = new QGridLayout;
  const char* labels[3] = {"X :", "Y :", "Z :"};
  const double values[3] = {point.x, point.y, point.z};
  QLineEdit* edits[3];
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(TinLabel(&dialog, 0, QString::fromLatin1(labels[i])), i, 0);
    edits[i] = TinEdit(&dialog, 101 + i, LengthText(values[i], 5));
    grid->addWidget(edits[i], i, 1);
  }
  QPushButton* more = dialog.AddButton(201, u"...");
  QObject::connect(more, &QPushButton::clicked, &dialog, [&] {
    // Opens over this dialog at its current position, not at the one it had when first shown.
    TinPointFieldsDialog(&dialog, dialog.pos().x(), dialog.pos().y(), point);
  });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  auto* row = TinButtonRow(ok, cancel);
  row->insertWidget(0, more);
  layout->addLayout(row);
  if (dialog.Run() != kEndOk) return false;
  // The numbers come from the texts even where nothing was typed, so a coordinate takes on the
  // precision its field showed. All three are read before the point is touched.
  double read[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) ReadDouble(edits[i]->text().toStdU16String(), read[i], kTinNumberField);
  point.x = read[0];
  point.y = read[1];
  point.z = read[2];
  return true;
}

// Stores the confirmed data fields, cutting each to its length. The image file belongs to this
// point, but the images folder belongs to the model, so changing it here changes it for the whole
// surface.
void ApplyTinPointFields(CTinModel& model, CTinPoint& point, const std::u16string lines[10],
                         std::u16string_view imagesFolder, std::u16string_view imageFile) {
  // Each line is refused when the data does not split into ten (more lines than
  // ten): such data is kept as it is. Data that was empty becomes ten lines.
  for (int i = 0; i < 10; ++i) point.SetDataLine(i, std::u16string_view(lines[i]).substr(0, kTinTextLine));
  point.SetImageFile(imageFile.substr(0, kTinTextLine));
  model.SetImagesFolder(imagesFolder.substr(0, kTinFolderLine));
}

// Edits a point's ten data lines and image file together with the model's images folder. The
// position is given by the caller and used as it is, whatever the size of the dialog.
bool TinPointFieldsDialog(QWidget* owner, int x, int y, CTinPoint& point) {
  if (!gx::WidgetsAvailableFor("surface point data")) return false;
  CTinModel& m = TheTinModel();
  TinPlacedDialog dialog(owner, 2036, [=](QSize) { return QPoint(x, y); });
  dialog.setWindowTitle(Text(u"DG_TIN_POINT2"));
  std::u16string lines[10];
  // Data that does not split into ten lines is shown as blank fields instead of a partial split.
  if (!point.SplitData(lines))
    for (auto& l : lines) l.clear();
  auto* grid = new QGridLayout;
  QLineEdit* data[10];
  for (int i = 0; i < 10; ++i) {
    grid->addWidget(TinLabel(&dialog, 0, QStringLiteral("Data %1 :").arg(i + 1)), i, 0);
    data[i] = TinEdit(&dialog, 101 + i, lines[i], kTinTextLine);
    grid->addWidget(data[i], i, 1);
  }
  grid->addWidget(TinLabel(&dialog, 0, QStringLiteral("Images Dir :")), 10, 0);
  QLineEdit* folder = TinEdit(&dialog, 121, m.imagesFolder, kTinFolderLine);
  grid->addWidget(folder, 10, 1);
  grid->addWidget(TinLabel(&dialog, 0, QStringLiteral("Image File :")), 11, 0);
  QLineEdit* image = TinEdit(&dialog, 122, point.imageFile.substr(0, kTinTextLine), kTinTextLine);
  grid->addWidget(image, 11, 1);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addLayout(TinButtonRow(ok, cancel));
  if (dialog.Run() != kEndOk) return false;
  // The array that supplied the starting texts is reused for the edited ones, so nothing of the
  // old split remains in what is stored.
  for (int i = 0; i < 10; ++i) lines[i] = data[i]->text().toStdU16String();
  ApplyTinPointFields(m, point, lines, folder->text().toStdU16String(), image->text().toStdU16String());
  return true;
}

}  // namespace gx::dlg
