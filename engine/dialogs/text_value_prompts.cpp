/*
 * Edits multi-line text, an arc's radius and the two smooth-connect radii in modal dialogs.
 * InstallTextValuePrompts hands the three to the hooks through which commands and view open them.
 * They work on local copies and write to the caller's text, arc or numbers after a confirmed run,
 * so a cancelled one changes nothing. For the radius, DlgArcRadius does the asking and
 * ApplyArcRadius the geometry, which also works without a dialog.
 */
#include "engine/dialogs/text_value_prompts.h"

#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "engine/api/lang_format.h"
#include "engine/commands/mtext_editor.h"
#include "engine/commands/selection_edit_commands.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/entity.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/entities/arc.h"
#include "engine/view/context_menu.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_arc.h"

namespace gx::dlg {

namespace {

// Where the text editor was last placed, shared by all its openings and reset when the prompts are
// installed.
DialogPlace g_mtextPlace;

// Enter in the field presses OK unless it makes new lines.
class EnterConfirms : public QObject {
 public:
  EnterConfirms(QObject* parent, GxEngineDialog* dialog) : QObject(parent), dialog_(dialog) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key and the one on the number pad as different keys, so both are
    // tested. Returning true afterwards swallows the key press; otherwise the field would also
    // insert a line break.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (auto* ok = dialog_->Control<QPushButton>(1)) ok->click();
    return true;
  }

 private:
  GxEngineDialog* dialog_;
};

CGePoint PointAt(const CGeArc& a, double angle) {
  return CGePoint(a.cx + a.radius * std::cos(angle), a.cy + a.radius * std::sin(angle));
}
double Distance(const CGePoint& a, const CGePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Radii this close to half the chord give the half circle.
constexpr double kRadiusTolerance = 1e-5;

}  // namespace

// ---- Multi-line text ----------------------------------------------------------------------

bool DlgMTextEdit(QWidget* owner, std::u16string_view title, std::u16string& text, int capacity,
                  bool enterMakesNewLine) {
  // The capacity counts the terminator, so 1 is the smallest that works and allows an empty text.
  // Zero or less must stop here, because capacity - 1 is converted to an unsigned size below.
  if (capacity <= 0 || !gx::WidgetsAvailableFor("text editor")) return false;
  GxEngineDialog dialog(owner, 1955, 0, &g_mtextPlace);
  dialog.setWindowTitle(QString::fromStdU16String(std::u16string(title)));
  auto* field = new QPlainTextEdit(&dialog);
  field->setObjectName(QStringLiteral("102"));
  // The field shows line breaks; the text keeps them as CR LF.
  QString shown = QString::fromStdU16String(std::u16string(text).substr(0, static_cast<std::size_t>(capacity - 1)));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  field->setPlainText(shown);
  // The filter is a child of the field, and the field of the dialog, so the dialog pointer it
  // holds stays valid for as long as it can receive events.
  if (!enterMakesNewLine) field->installEventFilter(new EnterConfirms(field, &dialog));
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  ok->setAutoDefault(false);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(field, 1);
  layout->addLayout(buttons);
  dialog.resize(420, 260);
  std::u16string edited;
  // Line breaks become CR LF before the length is checked, so each one uses two characters of the
  // capacity. With capacity 10, "abcdefghijkl" is cut to the nine characters "abcdefghi".
  dialog.SetConfirm([&] {
    QString typed = field->toPlainText();
    typed.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    edited = typed.toStdU16String();
    if (edited.size() > static_cast<std::size_t>(capacity - 1)) edited.resize(static_cast<std::size_t>(capacity - 1));
    return true;
  });
  if (dialog.Run() != kEndOk) return false;
  text = std::move(edited);
  return true;
}

// ---- Arc radius -----------------------------------------------------------------------------

double ArcHalfChord(const CGeArc& arc) { return Distance(arc.StartPoint(), arc.EndPoint()) / 2; }

bool ApplyArcRadius(CGeArc& arc, double radius) {
  const double half = ArcHalfChord(arc);
  // Written as a negated comparison so that a NaN radius is refused too. With half a chord of 5, a
  // radius of 4 fails, while 4.999995 passes and is raised to 5 on the next line, since no smaller
  // circle reaches both ends.
  if (!(radius >= half - kRadiusTolerance)) return false;
  if (radius < half) radius = half;
  const CGePoint s = arc.StartPoint(), e = arc.EndPoint();
  const CGePoint middle = PointAt(arc, arc.start + arc.sweep / 2);
  const bool clockwise = arc.sweep < 0;
  // Two arcs with the same ends, radius and direction exist, one up to a half turn and one beyond
  // it. Both are built on copies, so a failure leaves the caller's arc as it was.
  CGeArc minor = arc, major = arc;
  if (!minor.SetByEndsAndRadius(s, e, radius, clockwise, false)) return false;
  if (!major.SetByEndsAndRadius(s, e, radius, clockwise, true)) return false;
  const double dMinor = Distance(PointAt(minor, minor.start + minor.sweep / 2), middle);
  const double dMajor = Distance(PointAt(major, major.start + major.sweep / 2), middle);
  // Take a three-quarter arc of radius 5, whose middle lies 8.54 from its chord. Radius 5.5 puts
  // the candidates' middles at 1.29 and 9.71, so the major arc is nearer; radius 10 gives 0.65 and
  // 19.35, so the minor one wins. A tie goes to the minor arc.
  const CGeArc& chosen = dMajor < dMinor ? major : minor;
  arc.radius = chosen.radius;
  arc.start = chosen.start;
  arc.sweep = chosen.sweep;
  arc.cx = chosen.cx;
  arc.cy = chosen.cy;
  return true;
}

bool DlgArcRadius(GxWindow& window, GxDbEntity* entity) {
  auto* arc = dynamic_cast<GxDbArc*>(entity);
  if (!arc) return false;
  const double half = ArcHalfChord(*arc);
  std::u16string text = LengthText(arc->radius, 5);
  const std::u16string prompt =
      FormatLangText(u"DG_ARAD_PROMPT", platform::Utf16ToUtf8Lossy(LengthText(half, 5)).c_str());
  auto* view = static_cast<QWidget*>(window.View());
  const QPoint at = view ? view->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
  double radius = 0;
  // Asks until the radius reaches half the chord, within the tolerance. Cancelling the prompt is
  // the other way out and leaves the arc unchanged.
  do {
    if (!DlgInputText(view, at.x(), at.y(), GetLangStr(u"DG_ARAD_TITLE"), prompt, text, 30)) return false;
    ReadDouble(text, radius, 29);
  } while (radius < half - kRadiusTolerance);
  if (!ApplyArcRadius(*arc, radius)) return false;
  // The entity is marked as changed after the new geometry is in place, so a refused radius leaves
  // no mark.
  arc->flags |= gx::kEntChanged;
  return true;
}

// ---- Smooth connect ---------------------------------------------------------------------

bool DlgSmoothConnect(QWidget* owner, double& optimal, double& minimal) {
  if (!gx::WidgetsAvailableFor("smooth connect")) return false;
  GxEngineDialog dialog(owner, 104, 0, nullptr);
  // The dialog has no Cancel button; closing its window is how the user backs out, and that code
  // makes the check after Run return false.
  dialog.SetCloseCode(0);
  // The dialog's texts are its own, not the string table's.
  dialog.setWindowTitle(QStringLiteral("Smooth Connect"));
  auto* optLabel = new QLabel(QStringLiteral("Opt radius:"), &dialog);
  optLabel->setObjectName(QStringLiteral("306"));
  auto* opt = new QLineEdit(&dialog);
  opt->setObjectName(QStringLiteral("1006"));
  auto* minLabel = new QLabel(QStringLiteral("Min radius:"), &dialog);
  minLabel->setObjectName(QStringLiteral("309"));
  auto* min = new QLineEdit(&dialog);
  min->setObjectName(QStringLiteral("308"));
  QPushButton* ok = dialog.AddButton(1, u"");
  ok->setText(QStringLiteral("确定"));
  ok->setDefault(true);
  double o = 0, m = 0;
  dialog.SetConfirm([&] {
    ReadDouble(opt->text().toStdU16String(), o, 250);
    ReadDouble(min->text().toStdU16String(), m, 8);
    return true;
  });
  auto* grid = new QGridLayout(&dialog);
  grid->addWidget(optLabel, 0, 0);
  grid->addWidget(opt, 0, 1);
  grid->addWidget(minLabel, 1, 0);
  grid->addWidget(min, 1, 1);
  grid->addWidget(ok, 2, 1);
  if (dialog.Run() != kEndOk) return false;
  optimal = o;
  minimal = m;
  return true;
}

// The hooks have no argument for Enter, so the text editor is installed with Enter making new
// lines.
void InstallTextValuePrompts() {
  SetMTextEditor([](GxWindow& owner, std::u16string_view title, std::u16string& text, int capacity) {
    return DlgMTextEdit(static_cast<QWidget*>(owner.View()), title, text, capacity, true);
  });
  SetArcRadiusDialog(&DlgArcRadius);
  SetConnectDialog([](GxWindow& window, double& optimal, double& minimal) {
    return DlgSmoothConnect(static_cast<QWidget*>(window.View()), optimal, minimal);
  });
  g_mtextPlace = DialogPlace{};
}

}  // namespace gx::dlg
