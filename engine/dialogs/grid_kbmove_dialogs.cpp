/*
 * Builds and runs two modal dialogs for a view window, one for a grid record and one for the
 * keyboard step settings. Each edits a copy: on OK the field texts go through an Apply function
 * that takes over only values within range, and the copy is written back after Run has returned
 * kEndOk. The Apply functions know nothing of widgets, so the range rules can be tested without
 * opening a dialog. Grid colours take another path, as their buttons write straight into the copy.
 * Widgets carry their control number as object name.
 */
#include "engine/dialogs/grid_kbmove_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

// The limits count characters of the typed text, not digits of the value: with 13,
// "12345678901234" is read as 1234567890123.
constexpr std::size_t kGridNumberLimit = 13;
constexpr std::size_t kGridBoldLimit = 5;
constexpr std::size_t kMoveFieldLimit = 15;
// This is 45 degrees in radians, the largest step angle accepted.
constexpr double kMaxStepAngle = 0.7853981633974483;


// Red sits in the lowest byte, then green, then blue, so red 1, green 2, blue 3 is 1 + 512 +
// 196608 = 197121. Bits above the lower 24 are ignored.
QColor FromRgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::int32_t ToRgb(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

void PaintSwatch(QLabel* swatch, std::int32_t color) {
  // Without this the label would not paint its own background, and the palette colour set below
  // would not show.
  swatch->setAutoFillBackground(true);
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window, FromRgb(color));
  swatch->setPalette(p);
}

// wcstod of at most `limit` characters: the leading number, 0 when there is none.
double LeadingNumber(std::u16string_view text, std::size_t limit) {
  std::string ascii;
  // A character outside ASCII becomes '?', which ends the number there instead of being cut down
  // to some other character.
  for (char16_t c : text.substr(0, std::min(text.size(), limit))) ascii.push_back(c < 128 ? static_cast<char>(c) : '?');
  // No end pointer is passed, so text without a number and a typed "0" look the same. The callers
  // accept only values above 0 or 1, so both keep the old setting.
  return platform::StrtodC(ascii.c_str(), nullptr);
}

}  // namespace

// ---- Grid --------------------------------------------------------------------------------

void ApplyGridFields(GxGridPrm& work, const GridFields& f) {
  work.gridOn = f.gridOn ? 1 : 0;
  work.snapOn = f.snapOn ? 1 : 0;
  work.dotted = f.dotted ? 1 : 0;
  work.boldDotted = f.boldDotted ? 1 : 0;
  double v = 0;
  // An origin may be zero or negative, so it is stored without a range test: "-7" gives -7.
  ReadDouble(f.originX, v, kGridNumberLimit);
  work.x0 = v;
  ReadDouble(f.originY, v, kGridNumberLimit);
  work.y0 = v;
  // The range is tested only after a successful read, and each axis stands alone, so a refused X
  // step does not hold back the Y step.
  if (ReadDouble(f.stepX, v, kGridNumberLimit) && v > 0) work.stepX = v;
  if (ReadDouble(f.stepY, v, kGridNumberLimit) && v > 0) work.stepY = v;
  int n = 0;
  // Both ends are allowed: 5 and 100 are taken, 4 and 101 leave the old value.
  if (ReadInt(f.boldX, n, kGridBoldLimit) && n >= 5 && n <= 100) work.boldX = n;
  if (ReadInt(f.boldY, n, kGridBoldLimit) && n >= 5 && n <= 100) work.boldY = n;
}

// The record stays untouched until the very end, so every early return leaves it as it was.
bool GridDialog(GxWindow& window, GxGridPrm& record) {
  if (!gx::WidgetsAvailableFor("grid")) return false;
  GxGridPrm work = record;
  // Declared outside the block because it must outlive the dialog. The block also ends the event
  // guard, and the write-back below depends on that to reach the host.
  int code = 0;
  {
    // The host hears of changes only from the write-back after OK.
    EventsOff quiet;
    GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1913, 61, nullptr);
    dialog.SetCloseCode(0);
    dialog.SetOkCode(1);
    dialog.setWindowTitle(Text(u"DG_GRID"));
    // Returns the widget it was given, which is why the callers can cast the result back to the
    // type they have just created.
    auto named = [&dialog](QWidget* w, int id) {
      w->setObjectName(QString::number(id));
      return w;
    };
    auto edit = [&](int id, const std::u16string& text) {
      return static_cast<QLineEdit*>(named(new QLineEdit(Q(text), &dialog), id));
    };
    QLineEdit* ox = edit(112, LengthText(work.x0, 5));
    QLineEdit* oy = edit(114, LengthText(work.y0, 5));
    QLineEdit* sx = edit(122, LengthText(work.stepX, 5));
    QLineEdit* sy = edit(124, LengthText(work.stepY, 5));
    QLineEdit* bx = edit(132, QString::number(work.boldX).toStdU16String());
    QLineEdit* by = edit(134, QString::number(work.boldY).toStdU16String());
    auto check = [&](int id, std::u16string_view key, bool on) {
      auto* c = static_cast<QCheckBox*>(named(new QCheckBox(Text(key), &dialog), id));
      c->setChecked(on);
      return c;
    };
    QCheckBox* grid = check(102, u"DG_GRID_SHOW", work.gridOn);
    QCheckBox* snap = check(101, u"DG_GRID_SNAP", work.snapOn);
    // This box and the next show the same caption; only the numbers 145 and 155 tell them apart.
    QCheckBox* dotted = check(145, u"DG_GRID_DOTTED", work.dotted);
    QCheckBox* boldDotted = check(155, u"DG_GRID_DOTTED", work.boldDotted);
    auto* swatch = static_cast<QLabel*>(named(new QLabel(&dialog), 142));
    auto* boldSwatch = static_cast<QLabel*>(named(new QLabel(&dialog), 152));
    for (QLabel* s : {swatch, boldSwatch}) s->setFixedSize(40, 18);
    PaintSwatch(swatch, work.color);
    PaintSwatch(boldSwatch, work.boldColor);
    // The colour parameter refers to a field of the working copy, which outlives the dialog, so
    // the click handler may keep the reference. The label pointer is a local parameter and is
    // captured by value.
    auto colourButton = [&](int id, std::int32_t& colour, QLabel* sw) {
      auto* b = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("<"), &dialog), id));
      // Keeps Enter for the OK button even while this button has the focus.
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &colour, sw] {
        const QColor chosen = QColorDialog::getColor(FromRgb(colour), &dialog);
        // An invalid colour means the colour dialog was cancelled. Comparing packed values also
        // skips picking the same colour again.
        if (!chosen.isValid() || ToRgb(chosen) == colour) return;
        colour = ToRgb(chosen);
        PaintSwatch(sw, colour);
      });
      return b;
    };
    QPushButton* pick = colourButton(143, work.color, swatch);
    QPushButton* boldPick = colourButton(153, work.boldColor, boldSwatch);
    QPushButton* ok = dialog.AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
    QPushButton* help = dialog.AddButton(9, u"DG_HELP");
    dialog.HideHelpWithoutHost({1, 2});
    dialog.SetConfirm([&] {
      // GridFields holds only views, and this array keeps the characters alive during the call.
      // The order is origin, step, bold step, each X before Y.
      const std::u16string t[6] = {ox->text().toStdU16String(), oy->text().toStdU16String(),
                                   sx->text().toStdU16String(), sy->text().toStdU16String(),
                                   bx->text().toStdU16String(), by->text().toStdU16String()};
      ApplyGridFields(work, {t[0], t[1], t[2], t[3], t[4], t[5], grid->isChecked(), snap->isChecked(),
                             dotted->isChecked(), boldDotted->isChecked()});
      // The dialog closes even when a value was refused; that field simply keeps its old value.
      return true;
    });

    // The edits were created as children of the dialog and move into the group box when its layout
    // takes them.
    auto group = [&](int id, std::u16string_view key, QWidget* a, QWidget* b) {
      auto* g = static_cast<QGroupBox*>(named(new QGroupBox(Text(key), &dialog), id));
      auto* l = new QGridLayout(g);
      l->addWidget(new QLabel(QStringLiteral("X :"), g), 0, 0);
      l->addWidget(a, 0, 1);
      l->addWidget(new QLabel(QStringLiteral("Y :"), g), 1, 0);
      l->addWidget(b, 1, 1);
      return g;
    };
    auto lines = [&](int id, std::u16string_view key, QLabel* sw, QPushButton* b, int labelId, QCheckBox* d) {
      auto* g = static_cast<QGroupBox*>(named(new QGroupBox(Text(key), &dialog), id));
      auto* l = new QHBoxLayout(g);
      l->addWidget(sw);
      l->addWidget(b);
      l->addWidget(named(new QLabel(Text(u"DG_GRID_COLOR"), g), labelId));
      l->addWidget(d);
      return g;
    };
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(group(120, u"DG_GRID_STEP", sx, sy), 0, 0);
    layout->addWidget(group(130, u"DG_GRID_STEPBOLD", bx, by), 0, 1);
    layout->addWidget(group(110, u"DG_GRID_ORIGIN", ox, oy), 1, 0);
    layout->addWidget(lines(141, u"DG_GRID_LINE", swatch, pick, 144, dotted), 2, 0);
    layout->addWidget(lines(151, u"DG_GRID_LINE2", boldSwatch, boldPick, 154, boldDotted), 2, 1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(grid);
    checks->addWidget(snap);
    layout->addLayout(checks, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons, 3, 0, 1, 2);
    code = dialog.Run();
  }
  // Focus goes back to the view after OK and after Cancel alike.
  window.TakeFocus();
  if (code != kEndOk) return false;
  // Runs after the event guard has ended, so the changed fields are reported to the host now and
  // not while the dialog was open.
  record.CopyFrom(work);
  window.Redraw();
  return true;
}

// ---- Keyboard move ------------------------------------------------------------------------

void ApplyKeyboardMove(KeyboardMoveSettings& s, const GxDrawing* drawing, bool enabled, std::u16string_view distance,
                       std::u16string_view angle, std::u16string_view scale) {
  // The flag is stored first and without conditions, so switching the feature off works even when
  // every number is refused.
  s.enabled = enabled;
  const double d = LeadingNumber(distance, kMoveFieldLimit);
  if (d > 0) s.distance = d;
  // Zero lies outside the accepted range, so an angle that stays at its starting value changes
  // nothing.
  double a = 0;
  if (drawing) {
    drawing->ParseAngle(angle.substr(0, std::min(angle.size(), kMoveFieldLimit)), a);
  } else {
    // Without a drawing the text is plain degrees: "45" becomes about 0.785 radians.
    a = LeadingNumber(angle, kMoveFieldLimit) * 0.017453292519943295;
  }
  // A hair of rounding in the conversion must not refuse exactly 45 degrees.
  if (a > 0 && a <= kMaxStepAngle + 1e-12) s.angle = std::min(a, kMaxStepAngle);
  // A factor of exactly 1 is refused and exactly 2 is taken, so "1" and "2.5" both keep the old
  // scale.
  const double f = LeadingNumber(scale, kMoveFieldLimit);
  if (f > 1 && f <= 2) s.scale = f;
}

bool KeyboardMoveDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("keyboard move")) return false;
  GxWindowOptions& o = window.options;
  // Filled by position, so the order here must follow the members of KeyboardMoveSettings.
  KeyboardMoveSettings s{o.nudge, o.nudgeDistance, o.nudgeRotation, o.nudgeScale};
  // The drawing may be null. The angle then has a plain degrees form here as well as in
  // ApplyKeyboardMove, so both sides must stay in step.
  const GxDrawing* drawing = window.GetDrawing();
  auto* view = static_cast<QWidget*>(window.View());
  GxEngineDialog dialog(view, 1987, 64, nullptr);
  dialog.SetCloseCode(kEndCancel);
  dialog.CentreOverOwner();
  dialog.setWindowTitle(Text(u"DG_KBMOVE"));
  auto* enable = new QCheckBox(Text(u"DG_KBM_ENABLE"), &dialog);
  enable->setObjectName(QStringLiteral("101"));
  enable->setChecked(s.enabled);
  auto* group = new QGroupBox(Text(u"DG_KBM_STEP"), &dialog);
  group->setObjectName(QStringLiteral("102"));
  auto* grid = new QGridLayout(group);
  auto row = [&](int labelId, std::u16string_view key, int editId, const std::u16string& text, int r) {
    auto* label = new QLabel(Text(key), group);
    label->setObjectName(QString::number(labelId));
    auto* edit = new QLineEdit(Q(text), group);
    edit->setObjectName(QString::number(editId));
    grid->addWidget(label, r, 0);
    grid->addWidget(edit, r, 1);
    return edit;
  };
  QLineEdit* distance = row(103, u"DG_KBM_DIST", 104, LengthText(drawing, s.distance), 0);
  // The angle is kept in radians; without a drawing 0.01745 is shown as 1 degree.
  QLineEdit* angle = row(105, u"DG_KBM_ANGLE", 106,
                         drawing ? AngleText(*drawing, s.angle) : LengthText(s.angle * 57.29577951308232, 4), 1);
  QLineEdit* scale = row(107, u"DG_KBM_SCALE", 108, LengthText(drawing, s.scale), 2);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  dialog.HideHelpWithoutHost({});
  // Changes only the local settings; the window options wait for the result of Run.
  dialog.SetConfirm([&] {
    ApplyKeyboardMove(s, drawing, enable->isChecked(), distance->text().toStdU16String(),
                      angle->text().toStdU16String(), scale->text().toStdU16String());
    return true;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(enable);
  layout->addWidget(group);
  layout->addLayout(buttons);
  const int code = dialog.Run();
  window.TakeFocus();
  // Cancel leaves here, before any window option is written.
  if (code != kEndOk) return false;
  o.nudge = s.enabled;
  o.nudgeDistance = s.distance;
  o.nudgeRotation = s.angle;
  o.nudgeScale = s.scale;
  return true;
}

}  // namespace gx::dlg
