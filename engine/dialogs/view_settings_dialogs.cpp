/*
 * Runs two modal settings dialogs for a view window, one for polar tracking and one for selection
 * options. Each dialog takes a working copy of its settings, builds Qt controls over it and lets
 * the signal handlers change the copy as the user clicks. Text fields are the exception: they are
 * read once, in the callback given to SetConfirm. When Run returns kEndOk the copy replaces the
 * live record, and any other ending drops it. The polar rules for parsing, range checks and number
 * formatting sit in PolarModel, apart from the widgets, and work on the same copy that the
 * handlers edit.
 */
#include "engine/dialogs/view_settings_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_point.h"

namespace gx::dlg {

namespace {

// Radians in one degree. Stored angles are radians and typed or displayed ones are degrees, so
// values are divided by this to show them and multiplied by it to read them.
constexpr double kPolarDeg = std::numbers::pi / 180;
// 5 degrees less and 90 degrees more a thousandth of a radian.
constexpr double kPolarLeastIncrement = 0.08626646259971647;
// Confirm compares strictly against both limits, so the thousandth of margin is what lets a typed
// 5 or 90 through after conversion to radians. A typed 4.9 becomes about 0.0855 and is refused.
constexpr double kPolarMostIncrement = 1.5717963267948964;
constexpr std::size_t kPolarField = 14;

QString VsText(const std::u16string& s) { return QString::fromStdU16String(s); }

// The last text typed into the New angle prompt, for the next one.
std::u16string& PolarLastAngleText() {
  // Created on first use and kept until the program ends, so the text is shared by every window's
  // dialog. Callers get a reference and write through it.
  static std::u16string text;
  return text;
}

}  // namespace

// ---- polar tracking ----

PolarModel::PolarModel(const GxPolarPrm& start, const GxDrawing* d) : p_(start) {
  // The drawing's conventions are copied here once, and the pointer is not kept. Without a drawing
  // the member defaults stay in force.
  if (d) {
    base_ = d->baseAngle;
    clockwise_ = d->clockwise != 0;
    angleDecimals_ = d->anglePrec;
    lengthDecimals_ = d->linearPrec;
  }
}

// Formats with snprintf, then tidies the text: 45.5 with four decimals goes from "45.5000" to
// "45.5", and 45 ends as "45.0".
std::u16string PolarModel::Number(double v, int decimals) {
  // Negative counts become 0 and counts above 8 become 8, so the precision handed to snprintf
  // stays small.
  decimals = std::clamp(decimals, 0, 8);
  char buffer[64];
  if (decimals == 0) {
    // The explicit round matters because "%.0f" on its own takes exact halves to the even
    // neighbour: 2.5 would print as 2, while here it prints as 3.
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(v));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  }
  std::string s(buffer);
  // snprintf writes the decimal separator of the current C locale. Turning a comma into a point
  // also keeps the zero trimming below working, since that looks for a point.
  std::replace(s.begin(), s.end(), ',', '.');
  // A zero is dropped only while the character before it is not the point, which is why one digit
  // remains after it. Without decimals nothing is trimmed, or 90 would shrink to 9.
  if (decimals > 0) {
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  }
  // The text holds only ASCII digits, sign and point here, so widening it character by character
  // gives valid UTF-16.
  return std::u16string(s.begin(), s.end());
}

// Undoes the conversion in AddAngle, so an angle is listed as it was typed. With a base of 90
// degrees and clockwise measuring, a typed 30 is stored as 60 degrees and shown as 90 - 60 = 30.
// Change the two together.
std::u16string PolarModel::AngleText(double a) const {
  const double shown = clockwise_ ? NormalizeAngle(base_ - a) : NormalizeAngle(a - base_);
  return Number(shown / kPolarDeg, angleDecimals_);
}

// The increment is a width between angles and not a direction, so the base angle and the clockwise
// flag play no part.
std::u16string PolarModel::IncrementText() const { return Number(p_.increment / kPolarDeg, angleDecimals_); }
std::u16string PolarModel::StepText() const { return Number(p_.step, lengthDecimals_); }

// Checks run in a fixed order: range, then room, then duplicates. A full list therefore answers
// kFull even for an angle it already holds. In the three refused cases the settings are left
// untouched.
PolarModel::Added PolarModel::AddAngle(std::u16string_view degrees) {
  double v = 0;
  ReadDouble(degrees, v);
  // Both ends are allowed, so 0 and 360 pass and -1 or 361 do not. The test is on the typed
  // degrees, before base and direction are applied.
  if (v < 0 || v > 360) return Added::kOutOfRange;
  const double a = NormalizeAngle(clockwise_ ? base_ - v * kPolarDeg : base_ + v * kPolarDeg);
  if (p_.extraCount >= GxPolarPrm::kMaxExtra) return Added::kFull;
  // Duplicates are found by exact equality of the converted radians, with no tolerance, so angles
  // that differ only slightly count as different.
  for (int i = 0; i < p_.extraCount; ++i)
    if (p_.extra[i] == a) return Added::kPresent;
  p_.extra[p_.extraCount++] = a;
  // Sorting moves entries, so indexes held from before the call may now mean another angle. The
  // dialog refills its list after each successful add for this reason.
  std::sort(p_.extra, p_.extra + p_.extraCount);
  // Must follow the change to extra, so that whatever BuildAngles works out matches the new list.
  p_.BuildAngles();
  return Added::kAdded;
}

// The index is a position in extra, which is also the row in the dialog's list. On false the
// dialog leaves its list as it is.
bool PolarModel::Remove(int index) { return p_.RemoveAngle(index); }

void PolarModel::Confirm(std::u16string_view step, std::u16string_view increment) {
  // A field without a number reads as 0, which also switches the step off.
  double s = -1;
  ReadDouble(step, s, kPolarField);
  // A negative step is ignored and the old one stays.
  if (s >= 0) {
    p_.step = s;
    if (s == 0) p_.distanceStep = 0;
  }
  // Typed degrees are turned into radians before the range test, as the limits are in radians. A
  // value outside them leaves the old increment without any message.
  double inc = 0;
  ReadDouble(increment, inc, kPolarField);
  inc *= kPolarDeg;
  if (inc > kPolarLeastIncrement && inc < kPolarMostIncrement) p_.increment = inc;
}

// Returns false without opening anything when widgets are unavailable or the window has no polar
// settings, and also when the dialog ends in any way but OK. A caller can't tell these cases
// apart.
bool PolarTrackingDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("polar tracking")) return false;
  GxPolarPrm* record = window.polarPrm;
  if (!record) return false;
  PolarModel model(*record, window.GetDrawing());
  // A reference to the model's own copy, not another copy. The handlers write through p while
  // AddAngle, Remove and Confirm change the same fields, so both sides see each other's edits.
  GxPolarPrm& p = model.Values();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1914, 62, nullptr);
  dialog.setWindowTitle(Text(u"DG_PSNAP"));
  // Makes a check box whose object name is its numeric control id. The state is set before any
  // handler is connected, so filling in the initial values triggers no change.
  auto check = [&dialog](int id, std::u16string_view key, bool on) {
    auto* c = new QCheckBox(Text(key), &dialog);
    c->setObjectName(QString::number(id));
    c->setChecked(on);
    return c;
  };
  QCheckBox* on = check(101, u"DG_PSNAP_ON", p.on);
  auto* sets = new QGroupBox(Text(u"DG_PSNAP_SETS"), &dialog);
  sets->setObjectName(QStringLiteral("102"));
  auto* sg = new QGridLayout(sets);
  auto* incLabel = new QLabel(Text(u"DG_PSNAP_ANGLE"), &dialog);
  incLabel->setObjectName(QStringLiteral("103"));
  auto* increment = new QLineEdit(VsText(model.IncrementText()), &dialog);
  increment->setObjectName(QStringLiteral("104"));
  QCheckBox* extraOn = check(106, u"DG_PSNAP_ADDANG", p.extraOn);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("107"));
  QPushButton* add = dialog.AddButton(108, u"DG_PSNAP_NEW");
  QPushButton* remove = dialog.AddButton(109, u"DG_PSNAP_DELETE");
  sg->addWidget(incLabel, 0, 0);
  sg->addWidget(increment, 0, 1);
  sg->addWidget(extraOn, 1, 0, 1, 2);
  sg->addWidget(list, 2, 0, 3, 1);
  sg->addWidget(add, 2, 1);
  sg->addWidget(remove, 3, 1);
  auto* measure = new QGroupBox(Text(u"DG_PSNAP_MEASURE"), &dialog);
  measure->setObjectName(QStringLiteral("111"));
  auto* mg = new QVBoxLayout(measure);
  auto* absolute = new QRadioButton(Text(u"DG_PSNAP_ABS"), &dialog);
  absolute->setObjectName(QStringLiteral("112"));
  auto* relative = new QRadioButton(Text(u"DG_PSNAP_REL"), &dialog);
  relative->setObjectName(QStringLiteral("113"));
  (p.relative ? relative : absolute)->setChecked(true);
  mg->addWidget(absolute);
  mg->addWidget(relative);
  auto* dist = new QGroupBox(Text(u"DG_PSNAP_DIST"), &dialog);
  dist->setObjectName(QStringLiteral("114"));
  auto* dg = new QVBoxLayout(dist);
  auto* step = new QLineEdit(VsText(model.StepText()), &dialog);
  step->setObjectName(QStringLiteral("115"));
  QCheckBox* stepOn = check(116, u"DG_PSNAP_DISTON", p.distanceStep);
  dg->addWidget(step);
  dg->addWidget(stepOn);

  // Rebuilds the list in the order of extra, so row n is extra[n]; the delete handler relies on
  // this when it passes the row to Remove. The first row is selected afterwards, and an empty list
  // has the current row -1.
  auto refill = [&] {
    list->clear();
    for (int i = 0; i < p.extraCount; ++i) list->addItem(VsText(model.AngleText(p.extra[i])));
    if (list->count() > 0) list->setCurrentRow(0);
  };
  // Reads the switches from p and not from the check boxes, so a handler has to store the new
  // value before calling it.
  auto enable = [&] {
    list->setEnabled(p.extraOn);
    add->setEnabled(p.extraOn);
    remove->setEnabled(p.extraOn);
    step->setEnabled(p.distanceStep);
  };
  // Needed once by hand, because the handlers that call these run only on later changes.
  refill();
  enable();
  // The host hears of the switch at once, whatever the dialog's end.
  QObject::connect(on, &QCheckBox::toggled, &dialog, [&](bool v) {
    p.on = v ? 1 : 0;
    // Cleared before NotifyChanged, so the notification goes out with both fields already updated.
    if (!v) p.tracking = 0;
    p.NotifyChanged();
  });
  QObject::connect(extraOn, &QCheckBox::toggled, &dialog, [&](bool v) {
    p.extraOn = v ? 1 : 0;
    enable();
  });
  QObject::connect(stepOn, &QCheckBox::toggled, &dialog, [&](bool v) {
    p.distanceStep = v ? 1 : 0;
    enable();
  });
  // Listening to one button is enough: the two exclude each other, so choosing the absolute one
  // unchecks this one and arrives here as false.
  QObject::connect(relative, &QRadioButton::toggled, &dialog, [&](bool v) { p.relative = v ? 1 : 0; });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    const int row = list->currentRow();
    // Covers the empty list, where no row is current, as well as an index the model turns down.
    if (row < 0 || !model.Remove(row)) return;
    refill();
  });
  QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
    // The request carries data both ways: text goes in as the suggestion and holds the typed
    // answer after Ask succeeds.
    GxValueRequest r;
    r.title = Text(u"DG_PSNAP_NEWANG").toStdU16String();
    r.prompt = Text(u"DG_PSNAP_ENTER").toStdU16String();
    r.text = PolarLastAngleText();
    r.maxLength = 30;
    r.owner = &dialog;
    const QPoint origin = dialog.mapToGlobal(QPoint(0, 0));
    r.x = origin.x();
    r.y = origin.y();
    if (!ValueInputService().Ask(r)) return;
    // Remembered before the angle is judged, so a refused entry is offered again for correction. A
    // cancelled prompt returns earlier and leaves the old text.
    PolarLastAngleText() = r.text;
    // Stays null only when the angle was added; the three refusals each set a message key, and the
    // box below is shown for those.
    const char16_t* warning = nullptr;
    switch (model.AddAngle(r.text)) {
      case PolarModel::Added::kOutOfRange: warning = u"DG_PSNAP_ARANGE"; break;
      case PolarModel::Added::kFull: warning = u"DG_PSNAP_AFULL"; break;
      case PolarModel::Added::kPresent: warning = u"DG_PSNAP_AEXIST"; break;
      case PolarModel::Added::kAdded: refill(); break;
    }
    if (warning)
      MessageBoxService().Show(&dialog, Text(warning).toStdU16String(), EngineCaption(),
                               gx::kMbOk | gx::kMbIconWarning);
  });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // The step and increment are read only here, on OK. The callback returns true whatever was
  // typed, since Confirm simply keeps the old value where it refuses one.
  dialog.SetConfirm([&] {
    model.Confirm(step->text().toStdU16String(), increment->text().toStdU16String());
    return true;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(on);
  layout->addWidget(sets);
  auto* lower = new QHBoxLayout;
  lower->addWidget(measure);
  lower->addWidget(dist);
  layout->addLayout(lower);
  layout->addLayout(buttons);
  dialog.HideHelpWithoutHost({1, 2});
  const bool confirmed = dialog.Run() == kEndOk;
  // Done before the result is tested, so the window gets the focus back on cancel too.
  window.TakeFocus();
  if (!confirmed) return false;
  *record = p;
  // Confirm can change the increment without rebuilding, and toggling the additional angles
  // doesn't rebuild either, so the angles are built again once the final values are in the record.
  record->BuildAngles();
  return true;
}

// ---- selection options ----

void ReadGripLimit(GxSelOptions& options, std::u16string_view text) {
  int n = 0;
  // The value is looked at only when ReadInt succeeds. Both limits belong to the range: 50 is
  // stored, while 0 or 51 changes nothing.
  if (ReadInt(text, n, 5) && n >= 1 && n <= 50) options.gripEntityLimit = n;
}

namespace {

// Colours of the options record are Windows values (0x00BBGGRR).
QColor SelColour(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The reverse of SelColour. Red 255, green 128, blue 0 gives 0x000080FF. Alpha is not stored and
// the top byte comes out as 0.
std::int32_t SelBgr(const QColor& q) { return q.red() | (q.green() << 8) | (q.blue() << 16); }

// The pick box and grip previews: a square of the chosen half side in the middle
// of a frame filled with the view's background.
constexpr int kPreviewWidth = 48, kPreviewHeight = 40;

// A null fill leaves the square hollow, with the background showing through. The pointer is read
// only during the call, so the address of a local colour will do.
QPixmap SelPreview(QColor background, int halfSide, QColor pen, const QColor* fill) {
  QPixmap picture(kPreviewWidth, kPreviewHeight);
  picture.fill(background);
  QPainter painter(&picture);
  painter.setPen(QPen(pen, 1));
  if (fill) painter.setBrush(*fill);
  const int cx = kPreviewWidth / 2, cy = kPreviewHeight / 2;
  // The one-pixel outline adds a pixel to each dimension, so a half side of 15, the sliders'
  // maximum, covers 31 pixels and still fits the 40-pixel height.
  painter.drawRect(cx - halfSide, cy - halfSide, 2 * halfSide, 2 * halfSide);
  return picture;
}

void PaintSelSwatch(QWidget* swatch, std::int32_t colour) {
  // Without this a plain child widget doesn't paint its own Window colour, and the palette change
  // below would not show.
  swatch->setAutoFillBackground(true);
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, SelColour(colour));
  swatch->setPalette(p);
  swatch->update();
}

}  // namespace

// Edits the copy o of the engine-wide options, so one dialog changes selection behaviour for the
// whole engine and not just for the window passed in. That window supplies the parent, the preview
// colours and the focus target.
bool SelectionOptionsDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("selection options")) return false;
  // Static, so what the dialog keeps in it outlasts this call and is there for the next opening.
  static DialogPlace memory;
  GxSelOptions& record = EngineCtx().selOptions;
  GxSelOptions o = record;
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1947, 67, &memory);
  dialog.setWindowTitle(Text(u"DG_OPTSEL"));
  auto check = [&dialog](int id, std::u16string_view key, bool on) {
    auto* c = new QCheckBox(Text(key), &dialog);
    c->setObjectName(QString::number(id));
    c->setChecked(on);
    return c;
  };
  // QSlider limits a value to its range. A stored size outside 2 to 15 shows at the nearest end,
  // but o keeps it until the slider is moved, as no handler is connected yet.
  auto slider = [&dialog](int id, int value) {
    auto* s = new QSlider(Qt::Horizontal, &dialog);
    s->setObjectName(QString::number(id));
    s->setRange(2, 15);
    s->setValue(value);
    return s;
  };
  auto swatch = [&dialog](int id, std::int32_t colour) {
    auto* l = new QLabel(&dialog);
    l->setObjectName(QString::number(id));
    l->setMinimumSize(24, 14);
    PaintSelSwatch(l, colour);
    return l;
  };
  QSlider* pick = slider(103, o.pickBoxSize);
  QSlider* grip = slider(113, o.gripSize);
  const QColor background = SelColour(static_cast<std::int32_t>(window.background));
  const QColor cursor = SelColour(static_cast<std::int32_t>(window.cursorColor));
  auto* pickPreview = new QLabel(&dialog);
  pickPreview->setObjectName(QStringLiteral("102"));
  auto* gripPreview = new QLabel(&dialog);
  gripPreview->setObjectName(QStringLiteral("112"));
  // Both preview functions read o when they run, so the handlers must store the new size or colour
  // first and redraw second.
  const auto drawPick = [&] { pickPreview->setPixmap(SelPreview(background, o.pickBoxSize, cursor, nullptr)); };
  const auto drawGrip = [&] {
    const QColor fill = SelColour(o.gripColorFill);
    gripPreview->setPixmap(SelPreview(background, o.gripSize, SelColour(o.gripColorBorder), &fill));
  };
  drawPick();
  drawGrip();
  QCheckBox* byRect = check(123, u"DG_SEL_PICKAUTO", o.pickByRect);
  QCheckBox* drag = check(124, u"DG_SEL_PICKDRAG", o.pickDrag);
  // The box names the Shift key: it is checked when adding needs Shift.
  QCheckBox* add = check(125, u"DG_SEL_PICKADD", !o.pickAdd);
  QCheckBox* byLayer = check(130, u"DG_SEL_CURLAYER", o.pickByLayer);
  QCheckBox* inner = check(127, u"DG_SEL_INNER", o.pickInPolygon);
  QCheckBox* innerFilled = check(128, u"DG_SEL_INNERF", o.pickInPolygonFilled);
  QCheckBox* image = check(129, u"DG_SEL_IMGINNER", o.pickInImage);
  QCheckBox* grips = check(142, u"DG_SEL_SHOWGRIPS", o.enableGrips);
  QCheckBox* numbers = check(150, u"DG_SEL_GRIPNUM", o.gripNumbers);
  QCheckBox* hatch = check(170, u"DG_SEL_HATFILL", o.hatchFill);
  auto* limit = new QLineEdit(QString::number(o.gripEntityLimit), &dialog);
  limit->setObjectName(QStringLiteral("149"));
  auto* mode = new QComboBox(&dialog);
  mode->setObjectName(QStringLiteral("1005"));
  mode->addItem(Text(u"DG_SEL_PENCOLOR"));
  mode->addItem(Text(u"DG_SEL_PENBYENT"));
  // Any stored mode other than 1 shows as the first entry.
  mode->setCurrentIndex(o.penMode == 1 ? 1 : 0);

  // Ties the two control ids of each colour to its field in o. The order matters, because
  // colourRow picks entries by position: 0 and 1 are the grip colours, 2 and 3 the lines, 4 the
  // fill.
  struct ColourSlot {
    int swatchId, buttonId;
    std::int32_t* field;
  } colourSlots[] = {{144, 145, &o.gripColorFill}, {146, 147, &o.gripColorBorder}, {164, 165, &o.colorLine1},
               {166, 167, &o.colorLine2},    {168, 169, &o.colorFill}};
  // Each colour's swatch and "<" button, in the order of colourSlots.
  std::vector<std::pair<QLabel*, QPushButton*>> colourPairs;
  // The buttons of the two line colours, picked out by id in the loop below so that the mode
  // handler can enable or disable them.
  QPushButton* lineButtons[2] = {nullptr, nullptr};
  for (const ColourSlot& s : colourSlots) {
    QLabel* sw = swatch(s.swatchId, *s.field);
    auto* b = new QPushButton(QStringLiteral("<"), &dialog);
    b->setObjectName(QString::number(s.buttonId));
    // Copied out of the slot so that the click handler can hold the pointer by value; the loop
    // reference s is gone by the time a button is pressed. It points into o, which lives until the
    // dialog is done.
    std::int32_t* field = s.field;
    // Only these two colours appear in the grip preview, so only they cause a redraw of it.
    const bool gripColour = s.buttonId == 145 || s.buttonId == 147;
    QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, sw, field, gripColour, &drawGrip] {
      QColorDialog chooser(SelColour(*field), &dialog);
      chooser.setOption(QColorDialog::DontUseNativeDialog);
      // Cancelling the chooser leaves the field, the swatch and the preview as they were.
      if (chooser.exec() != QDialog::Accepted) return;
      *field = SelBgr(chooser.selectedColor());
      PaintSelSwatch(sw, *field);
      if (gripColour) drawGrip();
    });
    if (s.buttonId == 165) lineButtons[0] = b;
    if (s.buttonId == 167) lineButtons[1] = b;
    colourPairs.emplace_back(sw, b);
  }

  QObject::connect(pick, &QSlider::valueChanged, &dialog, [&](int v) {
    o.pickBoxSize = v;
    drawPick();
  });
  QObject::connect(grip, &QSlider::valueChanged, &dialog, [&](int v) {
    o.gripSize = v;
    drawGrip();
  });
  QObject::connect(byRect, &QCheckBox::toggled, &dialog, [&](bool v) {
    o.pickByRect = v;
    // Only the dependent box is disabled. Its own state and o.pickDrag are kept, so they come back
    // unchanged when this option is switched on again.
    drag->setEnabled(v);
  });
  QObject::connect(inner, &QCheckBox::toggled, &dialog, [&](bool v) {
    o.pickInPolygon = v;
    innerFilled->setEnabled(v);
  });
  QObject::connect(drag, &QCheckBox::toggled, &dialog, [&](bool v) { o.pickDrag = v; });
  QObject::connect(add, &QCheckBox::toggled, &dialog, [&](bool v) { o.pickAdd = v ? 0 : 1; });
  QObject::connect(byLayer, &QCheckBox::toggled, &dialog, [&](bool v) { o.pickByLayer = v; });
  QObject::connect(innerFilled, &QCheckBox::toggled, &dialog, [&](bool v) { o.pickInPolygonFilled = v; });
  QObject::connect(image, &QCheckBox::toggled, &dialog, [&](bool v) { o.pickInImage = v; });
  QObject::connect(grips, &QCheckBox::toggled, &dialog, [&](bool v) { o.enableGrips = v; });
  QObject::connect(numbers, &QCheckBox::toggled, &dialog, [&](bool v) { o.gripNumbers = v; });
  QObject::connect(hatch, &QCheckBox::toggled, &dialog, [&](bool v) { o.hatchFill = v; });
  QObject::connect(mode, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
    // The index doubles as the stored mode, so the order of the two addItem calls is part of the
    // data format. Line colours can be chosen only in mode 0; the fill colour button isn't
    // affected.
    o.penMode = index;
    for (QPushButton* b : lineButtons)
      if (b) b->setEnabled(index == 0);
  });

  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // The grip limit is the one setting not yet in o, since its field has no change handler. An
  // unusable entry keeps the old limit and the callback still returns true.
  dialog.SetConfirm([&] {
    ReadGripLimit(o, limit->text().toStdU16String());
    return true;
  });
  // The group boxes and their labels; the controls move into them.
  auto group = [&dialog](int id, std::u16string_view key) {
    auto* box = new QGroupBox(Text(key), &dialog);
    box->setObjectName(QString::number(id));
    return box;
  };
  auto label = [&dialog](int id, const QString& text) {
    auto* l = new QLabel(text, &dialog);
    l->setObjectName(QString::number(id));
    return l;
  };
  // Sets a box 16 pixels in, to show that it depends on the one above it.
  auto indented = [](QWidget* w) {
    auto* r = new QHBoxLayout;
    r->addSpacing(16);
    r->addWidget(w);
    return r;
  };
  // Takes positions in colourPairs, so it can be used only after the loop over colourSlots has
  // filled that list. The grip row, for example, passes 0 and 1.
  auto colourRow = [&](QLabel* caption, std::initializer_list<std::size_t> which) {
    auto* r = new QHBoxLayout;
    r->addWidget(caption);
    for (std::size_t i : which) {
      r->addWidget(colourPairs[i].first);
      r->addWidget(colourPairs[i].second);
    }
    r->addStretch();
    return r;
  };
  QGroupBox* pickBox = group(101, u"DG_SEL_BOXSIZE");
  auto* pickLayout = new QHBoxLayout(pickBox);
  pickLayout->addWidget(pickPreview);
  pickLayout->addWidget(pick);
  QGroupBox* gripBox = group(111, u"DG_SEL_GRIPSIZE");
  auto* gripLayout = new QHBoxLayout(gripBox);
  gripLayout->addWidget(gripPreview);
  gripLayout->addWidget(grip);
  QGroupBox* modes = group(121, u"DG_SEL_MODES");
  auto* modesLayout = new QVBoxLayout(modes);
  modesLayout->addWidget(byRect);
  modesLayout->addLayout(indented(drag));
  modesLayout->addWidget(add);
  modesLayout->addWidget(byLayer);
  modesLayout->addWidget(inner);
  modesLayout->addLayout(indented(innerFilled));
  modesLayout->addWidget(image);
  QGroupBox* gripsBox = group(141, u"DG_SEL_GRIPS");
  auto* gripsLayout = new QVBoxLayout(gripsBox);
  gripsLayout->addWidget(grips);
  gripsLayout->addLayout(colourRow(label(143, Text(u"DG_SEL_GRIPCOLOR")), {0, 1}));
  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(limit);
  limitRow->addWidget(label(148, Text(u"DG_SEL_GRIPLIM")), 1);
  gripsLayout->addLayout(limitRow);
  gripsLayout->addWidget(numbers);
  QGroupBox* entities = group(161, u"DG_SEL_ENTS");
  auto* entitiesLayout = new QVBoxLayout(entities);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(label(1004, QStringLiteral("Mode:")));
  modeRow->addWidget(mode, 1);
  entitiesLayout->addLayout(modeRow);
  entitiesLayout->addLayout(colourRow(label(162, Text(u"DG_SEL_COLORL")), {2, 3}));
  entitiesLayout->addLayout(colourRow(label(163, Text(u"DG_SEL_COLORF")), {4}));
  entitiesLayout->addWidget(hatch);
  auto* left = new QVBoxLayout;
  left->addWidget(pickBox);
  left->addWidget(gripBox);
  left->addWidget(modes);
  auto* right = new QVBoxLayout;
  right->addWidget(gripsBox);
  right->addWidget(entities);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addLayout(buttons);
  dialog.HideHelpWithoutHost({1, 2});
  const bool confirmed = dialog.Run() == kEndOk;
  // The whole record is replaced in one assignment, before the window takes the focus back, so the
  // new options are in place by then.
  if (confirmed) record = o;
  window.TakeFocus();
  return confirmed;
}

}  // namespace gx::dlg
