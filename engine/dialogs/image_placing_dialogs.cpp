/*
 * Builds and runs three modal image dialogs: the point and scale of an insertion, the two corner
 * points of a position, and the pixel and drawing size of a placed image. Each one fills its
 * fields from the caller's data, lets Qt signals react to typing, and reports true only when it
 * ended with OK. Linked fields rewrite one another, so a local flag marks text set by code and
 * keeps the handlers from answering it. The resolution dialog works on a copy of the reference's
 * values and writes them back after OK. The installer at the end registers these dialogs as hooks
 * for the rest of the engine and has to run before the hooks are used.
 */
#include "engine/dialogs/image_placing_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "engine/api/image_file_question.h"
#include "engine/commands/image_command.h"
#include "engine/commands/transform_commands.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/image_manager.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_ref.h"
#include "engine/view/image_ref_commands.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr double kMmPerInch = 25.4;
// Exclusive upper bound for both scale fields: it is tested against the typed number itself,
// whether that is a dpi or a per-millimetre value.
constexpr double kMaxScaleValue = 100000;
constexpr std::size_t kInsertFieldLimit = 12;
constexpr std::size_t kPixelSizeLimit = 11;
// Both pixel fields read seven characters, so 12345 is refused as too many pixels
// rather than quietly taken as 1234.
constexpr std::size_t kPixelCountLimit = 7;
constexpr std::size_t kUnitLimit = 9;
// Bounds typed counts only. Counts worked out from a pixel size go through RoundPixels and may be
// larger.
constexpr int kMaxPixels = 9999;
constexpr int kMethods = 6;

QString PlacingQ(const std::u16string& s) { return QString::fromStdU16String(s); }

// Adding a half and dropping the fraction, kept inside the pixel count's range.
std::uint32_t RoundPixels(double v) {
  // Written as a negation so that NaN also ends up as 0, since every comparison with NaN is false.
  if (!(v > 0)) return 0;
  const double r = std::floor(v + 0.5);
  // Converting a double beyond the target's range is undefined, so the limit is tested before the
  // cast. For example, 2.5 becomes 3 and 1e12 becomes 4294967295.
  return r >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                : std::uint32_t(r);
}

// Accepts 1 to 9999. When it returns false n may still hold a refused number, so callers must not
// use it then.
bool ReadPixels(std::u16string_view text, int& n) {
  return ReadInt(text, n, kPixelCountLimit) && n >= 1 && n <= kMaxPixels;
}

QLineEdit* PlacingEdit(QWidget* parent, int id, const std::u16string& text) {
  auto* e = new QLineEdit(PlacingQ(text), parent);
  e->setObjectName(QString::number(id));
  return e;
}

template <class W>
W* PlacingNamed(W* w, int id) {
  // Hands the same pointer back, so a widget can be created, named and stored in one expression
  // while keeping its own type.
  w->setObjectName(QString::number(id));
  return w;
}

}  // namespace

// ---- Insert Image ---------------------------------------------------------------------------

std::u16string PerUnitFromDpiText(std::u16string_view text, double& dpi) {
  double v = 0;
  // Text that can't be read or is out of range shows as "*" in the partner field and leaves dpi at
  // its last good value. Typing 300 stores 300 and returns the text of 300 / 25.4, about 11.811.
  if (!ReadDouble(text, v, kInsertFieldLimit) || !(v > 0 && v < kMaxScaleValue)) return u"*";
  dpi = v;
  return LengthText(v / kMmPerInch, 6);
}

// The inverse of PerUnitFromDpiText: the typed number is per millimetre, yet dpi still receives
// dots per inch. Typing 10 stores 254.
std::u16string DpiFromPerUnitText(std::u16string_view text, double& dpi) {
  double v = 0;
  if (!ReadDouble(text, v, kInsertFieldLimit) || !(v > 0 && v < kMaxScaleValue)) return u"*";
  dpi = v * kMmPerInch;
  return LengthText(dpi, 6);
}

bool InsertImageDialog(GxWindow& window, GxImageInsertion& ins) {
  // Tested before any widget is built, because Qt widgets need a running widget application. The
  // caller gets the same false as for a cancelled dialog.
  if (!gx::WidgetsAvailableFor("insert image")) return false;
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1962, 23, &PlaceOf(1962));
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_INSIMAGE"));
  // Must outlive every signal of the dialog, as the handlers below capture it and the other locals
  // by reference. That holds because Run() returns before this function does.
  bool filling = true;
  auto* nameLabel = PlacingNamed(new QLabel(Text(u"DG_IIM_NAME"), &dialog), 101);
  auto* name = PlacingNamed(new QLabel(ins.image ? PlacingQ(ins.image->Name()) : QString(), &dialog), 102);
  auto* pathLabel = PlacingNamed(new QLabel(Text(u"DG_IIM_PATH"), &dialog), 103);
  auto* path = PlacingNamed(new QLabel(ins.image ? PlacingQ(ins.image->Path()) : QString(), &dialog), 104);
  auto* pointOnScreen = PlacingNamed(new QCheckBox(Text(u"DG_IIM_ONSCR"), &dialog), 106);
  QLineEdit* x = PlacingEdit(&dialog, 107, LengthText(ins.point.x, 6));
  QLineEdit* y = PlacingEdit(&dialog, 108, LengthText(ins.point.y, 6));
  auto* scaleOnScreen = PlacingNamed(new QCheckBox(Text(u"DG_IIM_ONSCR"), &dialog), 110);
  QLineEdit* dpiField = PlacingEdit(&dialog, 111, LengthText(ins.resolution, 6));
  QLineEdit* perUnit = PlacingEdit(&dialog, 112, LengthText(ins.resolution / kMmPerInch, 6));
  // The record stores "typed" while the box says "on screen", so the value is inverted here and
  // again in the toggled handlers.
  pointOnScreen->setChecked(!ins.pointTyped);
  scaleOnScreen->setChecked(!ins.scaleTyped);
  // Typed fields are open only while their "on screen" box is clear. Called once by hand below,
  // since the boxes were set before their signals were connected.
  auto enable = [&] {
    x->setEnabled(!pointOnScreen->isChecked());
    y->setEnabled(!pointOnScreen->isChecked());
    dpiField->setEnabled(!scaleOnScreen->isChecked());
    perUnit->setEnabled(!scaleOnScreen->isChecked());
  };
  enable();
  // The switches and a dpi in range go into the command's record at once; like the
  // other engine dialogs' records, they stay when the dialog is cancelled.
  QObject::connect(pointOnScreen, &QCheckBox::toggled, &dialog, [&](bool on) {
    ins.pointTyped = !on;
    enable();
  });
  QObject::connect(scaleOnScreen, &QCheckBox::toggled, &dialog, [&](bool on) {
    ins.scaleTyped = !on;
    enable();
  });
  // Each scale field writes the other with the filling flag up, so the echo is ignored.
  QObject::connect(dpiField, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    if (filling) return;
    filling = true;
    // The converter does two jobs: it returns the text for the other field and updates
    // ins.resolution when the number is accepted.
    perUnit->setText(PlacingQ(PerUnitFromDpiText(t.toStdU16String(), ins.resolution)));
    filling = false;
  });
  QObject::connect(perUnit, &QLineEdit::textChanged, &dialog, [&](const QString& t) {
    if (filling) return;
    filling = true;
    dpiField->setText(PlacingQ(DpiFromPerUnitText(t.toStdU16String(), ins.resolution)));
    filling = false;
  });
  dialog.SetConfirm([&] {
    double v = 0;
    ReadDouble(x->text().toStdU16String(), v, kInsertFieldLimit);
    ins.point.x = v;
    ReadDouble(y->text().toStdU16String(), v, kInsertFieldLimit);
    ins.point.y = v;
    ReadDouble(dpiField->text().toStdU16String(), v, kInsertFieldLimit);
    ins.resolution = v;
    return true;
  });

  auto* pointBox = PlacingNamed(new QGroupBox(Text(u"DG_IIM_POINT"), &dialog), 105);
  auto* pl = new QGridLayout(pointBox);
  // Adding a widget to a group box's layout moves it from the dialog to that box, so the box owns
  // and deletes it from here on.
  pl->addWidget(pointOnScreen, 0, 0, 1, 2);
  pl->addWidget(new QLabel(QStringLiteral("X:"), pointBox), 1, 0);
  pl->addWidget(x, 1, 1);
  pl->addWidget(new QLabel(QStringLiteral("Y:"), pointBox), 2, 0);
  pl->addWidget(y, 2, 1);
  auto* scaleBox = PlacingNamed(new QGroupBox(Text(u"DG_IIM_SCALE"), &dialog), 109);
  auto* sl = new QGridLayout(scaleBox);
  sl->addWidget(scaleOnScreen, 0, 0, 1, 2);
  sl->addWidget(dpiField, 1, 0);
  sl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IIM_UNIT1"), scaleBox), 113), 1, 1);
  sl->addWidget(perUnit, 2, 0);
  sl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IIM_UNIT2"), scaleBox), 114), 2, 1);
  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(nameLabel, 0, 0);
  layout->addWidget(name, 0, 1);
  layout->addWidget(pathLabel, 1, 0);
  layout->addWidget(path, 1, 1);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(pointBox);
  boxes->addWidget(scaleBox);
  layout->addLayout(boxes, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(dialog.AddButton(2, u"DG_CANCEL"));
  buttons->addWidget(dialog.AddButton(9, u"DG_HELP"));
  layout->addLayout(buttons, 3, 0, 1, 2);
  // Lowered only after everything is built; from here typing in one scale field updates the other.
  filling = false;
  const int code = dialog.Run();
  // Runs before the result is looked at, so focus goes back to the drawing window after a cancel
  // as well.
  window.TakeFocus();
  return code == kEndOk;
}

// ---- Image Position -------------------------------------------------------------------------

bool DlgImagePosition(GxWindow& window, CGePoint& first, CGePoint& second) {
  // Both points are left untouched unless the dialog ends with OK.
  if (!gx::WidgetsAvailableFor("image position")) return false;
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1963, 0, nullptr);
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_IMGPOS"));
  // The order x1, y1, x2, y2 is relied on by the two group boxes and by the assignments to first
  // and second after Run().
  QLineEdit* fields[4] = {PlacingEdit(&dialog, 102, LengthText(first.x, 5)), PlacingEdit(&dialog, 103, LengthText(first.y, 5)),
                          PlacingEdit(&dialog, 105, LengthText(second.x, 5)), PlacingEdit(&dialog, 106, LengthText(second.y, 5))};
  auto group = [&](int id, std::u16string_view key, QLineEdit* a, QLineEdit* b) {
    auto* g = PlacingNamed(new QGroupBox(Text(key), &dialog), id);
    auto* l = new QGridLayout(g);
    l->addWidget(new QLabel(QStringLiteral("X :"), g), 0, 0);
    l->addWidget(a, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Y :"), g), 1, 0);
    l->addWidget(b, 1, 1);
    return g;
  };
  // Holds the numbers between the confirm callback, which reads the fields, and the code after
  // Run(), which copies them out.
  double values[4] = {};
  dialog.SetConfirm([&] {
    for (int i = 0; i < 4; ++i) ReadDouble(fields[i]->text().toStdU16String(), values[i], kInsertFieldLimit);
    return true;
  });
  auto* layout = new QVBoxLayout(&dialog);
  auto* groups = new QHBoxLayout;
  groups->addWidget(group(101, u"DG_IPOS_PT1", fields[0], fields[1]));
  groups->addWidget(group(104, u"DG_IPOS_PT2", fields[2], fields[3]));
  layout->addLayout(groups);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(dialog.AddButton(2, u"DG_CANCEL"));
  layout->addLayout(buttons);
  const int code = dialog.Run();
  window.TakeFocus();
  if (code != kEndOk) return false;
  first = {values[0], values[1]};
  second = {values[2], values[3]};
  return true;
}

// ---- Image Resolution -----------------------------------------------------------------------

bool ImageResolution::EditPixelSize(std::u16string_view text) {
  double v = 0;
  // A refused text leaves the whole record as it was; the other Edit methods keep the same rule.
  if (!ReadDouble(text, v, kPixelSizeLimit) || !(v > 0)) return false;
  pixelSize = v;
  // The drawing size stays and both counts follow, whatever the proportional switch says. A 100 x
  // 50 image at pixel size 0.5 gets 200 x 100 pixels. A pixel more than twice as large as a side
  // rounds that count to 0, which ApplyResolution refuses.
  pixelWidth = RoundPixels(unitWidth / v);
  pixelHeight = RoundPixels(unitHeight / v);
  return true;
}

// Proportional keeps the drawing size and changes the pixel size: 400 pixels over 100 x 50 units
// give 0.25 and a height of 200 pixels. Otherwise the pixel size stays and the drawing width
// follows: 400 pixels of 0.5 make 200 units, with the height unchanged.
bool ImageResolution::EditPixelWidth(std::u16string_view text, bool proportional) {
  int n = 0;
  if (!ReadPixels(text, n)) return false;
  pixelWidth = std::uint32_t(n);
  if (proportional) {
    pixelSize = unitWidth / n;
    // A zero drawing width makes the pixel size 0. Dividing by it would give infinity, which
    // RoundPixels would turn into its largest count.
    pixelHeight = pixelSize > 0 ? RoundPixels(unitHeight / pixelSize) : 0;
  } else {
    unitWidth = n * pixelSize;
  }
  return true;
}

// Same scheme as EditPixelWidth with the height leading: in proportional mode the pixel size comes
// from the height and the pixel width is derived from it.
bool ImageResolution::EditPixelHeight(std::u16string_view text, bool proportional) {
  int n = 0;
  if (!ReadPixels(text, n)) return false;
  pixelHeight = std::uint32_t(n);
  if (proportional) {
    pixelSize = unitHeight / n;
    pixelWidth = pixelSize > 0 ? RoundPixels(unitWidth / pixelSize) : 0;
  } else {
    unitHeight = n * pixelSize;
  }
  return true;
}

// Proportional keeps both pixel counts and scales the pixels: 200 x 100 pixels set to 50 units
// wide give a pixel size of 0.25 and a height of 25. Otherwise the pixel size stays and only the
// pixel width changes: 50 units at 0.5 make 100 pixels.
bool ImageResolution::EditUnitWidth(std::u16string_view text, bool proportional) {
  double v = 0;
  // Without pixels there is no pixel size to keep or make.
  if (!ReadDouble(text, v, kUnitLimit) || !(v > 0) || pixelWidth == 0 || !(pixelSize > 0)) return false;
  unitWidth = v;
  if (proportional) {
    pixelSize = v / pixelWidth;
    unitHeight = pixelHeight * pixelSize;
  } else {
    pixelWidth = RoundPixels(v / pixelSize);
  }
  return true;
}

// Mirrors EditUnitWidth, so a proportional edit derives the drawing width from the new pixel size.
bool ImageResolution::EditUnitHeight(std::u16string_view text, bool proportional) {
  double v = 0;
  if (!ReadDouble(text, v, kUnitLimit) || !(v > 0) || pixelHeight == 0 || !(pixelSize > 0)) return false;
  unitHeight = v;
  if (proportional) {
    pixelSize = v / pixelHeight;
    unitWidth = pixelWidth * pixelSize;
  } else {
    pixelHeight = RoundPixels(v / pixelSize);
  }
  return true;
}

// Returns to the picture's own pixel counts and leaves the drawing size alone. The pixel size is
// taken along the longer side, or the width when both are equal: 400 x 300 pixels over 100 x 75
// units give 100 / 400 = 0.25.
void ImageResolution::Origin() {
  pixelWidth = ownWidth;
  pixelHeight = ownHeight;
  if (pixelWidth < pixelHeight) {
    pixelSize = pixelHeight > 0 ? unitHeight / pixelHeight : 0;
  } else {
    pixelSize = pixelWidth > 0 ? unitWidth / pixelWidth : 0;
  }
}

ImageResolution ResolutionOf(const GxDbImageRef& ref) {
  ImageResolution r;
  const GxDbImage* image = ref.Image();
  // The cast is unchecked, so picture has to point to a CQvDib. A null picture stays null and is
  // caught by the test below.
  const auto* dib = image ? static_cast<const CQvDib*>(image->picture) : nullptr;
  if (dib && dib->IsValid()) {
    r.ownWidth = std::uint32_t(dib->Width());
    r.ownHeight = dib->RowCount();
  }
  // A target count of 0 means none was set, so the picture's own size stands in.
  r.pixelWidth = ref.targetWidth ? ref.targetWidth : r.ownWidth;
  r.pixelHeight = ref.targetHeight ? ref.targetHeight : r.ownHeight;
  // The placed values are a snapshot that the Edit methods leave alone, so ApplyResolution can
  // tell whether the drawing size was changed.
  r.unitWidth = r.placedWidth = ref.width;
  r.unitHeight = r.placedHeight = ref.height;
  r.method = ref.filter;
  // Taken from the width alone. With no pixels it is 0, and the unit edits then refuse their
  // input.
  r.pixelSize = r.pixelWidth > 0 ? r.unitWidth / r.pixelWidth : 0;
  return r;
}

bool ApplyResolution(GxDbImageRef& ref, const ImageResolution& v) {
  // Checked before the first setter, so a refused record leaves the reference unchanged.
  if (v.pixelWidth == 0 || v.pixelHeight == 0) return false;
  ref.SetKeepRatio(true);
  ref.SetWidth(v.unitWidth);
  ref.SetHeight(v.unitHeight);
  // Exact comparison works here: unedited sizes are plain copies of the placed ones, and changing
  // only the pixel size never touches them.
  const bool placedAsBefore = v.unitWidth == v.placedWidth && v.unitHeight == v.placedHeight;
  // Counts can reach 4294967295, while Resize is given signed 32-bit numbers; without the cap a
  // large count could turn negative.
  const auto clamp = [](std::uint32_t n) { return std::int32_t(std::min<std::uint32_t>(n, 0x7FFFFFFF)); };
  return ref.Resize(clamp(v.pixelWidth), clamp(v.pixelHeight), v.method, placedAsBefore ? 0 : v.unitWidth,
                    placedAsBefore ? 0 : v.unitHeight);
}

// One switch shared by every opening of the resolution dialog. It lasts for the life of the
// process, and since the check box writes it at once, a cancel doesn't restore it.
bool& ResolutionProportional() {
  static bool on = true;
  return on;
}

bool DlgImageResolution(GxWindow& window, GxDbImageRef& ref) {
  if (!gx::WidgetsAvailableFor("image resolution")) return false;
  // All edits go to this copy; ref is passed on for writing only after OK.
  ImageResolution v = ResolutionOf(ref);
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1964, 0, nullptr);
  dialog.SetCloseCode(kEndCancel);
  dialog.setWindowTitle(Text(u"DG_IMAGERES"));
  bool filling = true;
  auto* source = PlacingNamed(new QLabel(QStringLiteral("%1 x %2").arg(v.ownWidth).arg(v.ownHeight), &dialog), 103);
  QLineEdit* pixelSize = PlacingEdit(&dialog, 113, {});
  QLineEdit* pixelWidth = PlacingEdit(&dialog, 124, {});
  QLineEdit* unitWidth = PlacingEdit(&dialog, 125, {});
  QLineEdit* pixelHeight = PlacingEdit(&dialog, 127, {});
  QLineEdit* unitHeight = PlacingEdit(&dialog, 128, {});
  auto* proportional = PlacingNamed(new QCheckBox(Text(u"DG_IRES_SYNC"), &dialog), 141);
  proportional->setChecked(ResolutionProportional());
  auto* methodLabel = PlacingNamed(new QLabel(Text(u"DG_IRES_METHOD"), &dialog), 142);
  auto* method = PlacingNamed(new QComboBox(&dialog), 143);
  // The item's index is the method number, and its text key ends in that one digit, 0 to 5. More
  // than ten methods would need another way of forming the key.
  for (int i = 0; i < kMethods; ++i) method->addItem(Text(u"DG_IRES_METHOD" + std::u16string(1, char16_t(u'0' + i))));
  // An unknown method shows as an empty choice, while v.method keeps its value until the user
  // picks an item.
  method->setCurrentIndex(v.method >= 0 && v.method < kMethods ? v.method : -1);
  QPushButton* origin = dialog.AddButton(145, u"DG_IRES_BUTSRC");

  // Every field but the one being typed shows the values again.
  auto show = [&](QLineEdit* typed) {
    // setText emits textChanged. Without the flag, each rewritten field would be read back from
    // its shortened text and would change v again.
    filling = true;
    auto put = [typed](QLineEdit* e, const QString& t) {
      // The field being typed in is skipped, or half-finished input such as "0." would be replaced
      // under the cursor.
      if (e != typed) e->setText(t);
    };
    put(pixelSize, PlacingQ(LengthText(v.pixelSize, 5)));
    put(unitWidth, PlacingQ(LengthText(v.unitWidth, 5)));
    put(unitHeight, PlacingQ(LengthText(v.unitHeight, 5)));
    put(pixelWidth, QString::number(v.pixelWidth));
    put(pixelHeight, QString::number(v.pixelHeight));
    methodLabel->setEnabled(v.Resampled());
    method->setEnabled(v.Resampled());
    filling = false;
  };
  auto onEdit = [&](QLineEdit* field, auto edit) {
    // field and edit are captured by value because they are parameters of onEdit and are gone once
    // it returns, whereas the handler stays connected.
    QObject::connect(field, &QLineEdit::textChanged, &dialog, [&, field, edit](const QString& t) {
      if (filling) return;
      edit(t.toStdU16String());
      // Runs even when the edit was refused; the other fields then show the last accepted values.
      show(field);
    });
  };
  onEdit(pixelSize, [&](const std::u16string& t) { v.EditPixelSize(t); });
  // The switch is read at each keystroke, so toggling it recalculates nothing and takes effect
  // with the next edit.
  onEdit(pixelWidth, [&](const std::u16string& t) { v.EditPixelWidth(t, ResolutionProportional()); });
  onEdit(pixelHeight, [&](const std::u16string& t) { v.EditPixelHeight(t, ResolutionProportional()); });
  onEdit(unitWidth, [&](const std::u16string& t) { v.EditUnitWidth(t, ResolutionProportional()); });
  onEdit(unitHeight, [&](const std::u16string& t) { v.EditUnitHeight(t, ResolutionProportional()); });
  QObject::connect(proportional, &QCheckBox::toggled, &dialog, [](bool on) { ResolutionProportional() = on; });
  // activated is emitted only for a choice made by the user, so selecting an index from code can't
  // overwrite v.method.
  QObject::connect(method, &QComboBox::activated, &dialog, [&](int i) { v.method = i; });
  QObject::connect(origin, &QPushButton::clicked, &dialog, [&] {
    v.Origin();
    // No field is being typed in here, so null makes show() rewrite all five.
    show(nullptr);
  });

  auto* layout = new QVBoxLayout(&dialog);
  auto* sourceBox = PlacingNamed(new QGroupBox(Text(u"DG_IRES_SRC"), &dialog), 101);
  auto* srcl = new QHBoxLayout(sourceBox);
  srcl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_SRCSIZE"), sourceBox), 102));
  srcl->addWidget(source);
  srcl->addStretch();
  layout->addWidget(sourceBox);
  auto* destBox = PlacingNamed(new QGroupBox(Text(u"DG_IRES_DEST"), &dialog), 111);
  auto* dl = new QGridLayout(destBox);
  dl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_PIXEL"), destBox), 112), 0, 0);
  dl->addWidget(pixelSize, 0, 1);
  dl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_UNITPIX"), destBox), 121), 1, 1);
  dl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_UNITDRW"), destBox), 122), 1, 2);
  dl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_W"), destBox), 123), 2, 0);
  dl->addWidget(pixelWidth, 2, 1);
  dl->addWidget(unitWidth, 2, 2);
  dl->addWidget(PlacingNamed(new QLabel(Text(u"DG_IRES_H"), destBox), 126), 3, 0);
  dl->addWidget(pixelHeight, 3, 1);
  dl->addWidget(unitHeight, 3, 2);
  dl->addWidget(proportional, 4, 0, 1, 3);
  dl->addWidget(methodLabel, 5, 0);
  dl->addWidget(method, 5, 1, 1, 2);
  layout->addWidget(destBox);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(origin);
  buttons->addStretch();
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(dialog.AddButton(2, u"DG_CANCEL"));
  layout->addLayout(buttons);
  // The fields were created empty; this first call fills them, sets the state of the method list
  // and lowers the filling flag so that typing counts.
  show(nullptr);
  const int code = dialog.Run();
  window.TakeFocus();
  // ApplyResolution runs only after OK, and its own refusal also makes the result false.
  return code == kEndOk && ApplyResolution(ref, v);
}

// ---- Installation -----------------------------------------------------------------------------

namespace {

// Adapter that lets code knowing only the GxImageDialogs interface reach the dialog functions; it
// holds no state.
class EngineImageDialogs final : public GxImageDialogs {
 public:
  int ImageManager(GxWindow& window) override { return ImagesDialog(window); }
  bool InsertImage(GxWindow& window, GxImageInsertion& insertion) override {
    return InsertImageDialog(window, insertion);
  }
};

}  // namespace

void InstallImageDialogs() {
  // Static because its address is handed out below and must stay valid after this function
  // returns. A repeated call registers the same object.
  static EngineImageDialogs dialogs;
  SetImageDialogs(&dialogs);
  SetImgPosDialog(&DlgImagePosition);
  SetImageRefDialog(&DlgImageResolution);
  SetImageFileQuestion([](void* owner, std::u16string& path) {
    // A loader called without a usable window asks over the active one.
    if (!owner && gx::WidgetsAvailableFor("image open dialog")) owner = QApplication::activeWindow();
    return DlgOpenImageFile(owner, path);
  });
}

}  // namespace gx::dlg
