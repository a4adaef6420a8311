/*
 * Runs two modal dialogs, one for entering a point and one for editing a road-plan vertex. The
 * point dialog keeps its state in CoordInputModel: typing in one group changes the model's point,
 * and the other group is refilled from it. The vertex dialog has no model; it reads its fields on
 * OK and passes changed values to the road plan. In both, the caller's data is changed only after
 * Run has returned kEndOk.
 */
#include "engine/dialogs/coord_rplan_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/entities/rplan.h"
#include "engine/geometry/rplan_rec.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr double kPi = 3.14159265358979323846;
// These limits count the characters read from a field, and what follows is ignored: with 12,
// "1234567890.123" is read as 1234567890.1.
constexpr std::size_t kCoordFieldLimit = 12;
constexpr std::size_t kPositionLimit = 13;
constexpr std::size_t kCurveLimit = 11;


// Text that does not start with a number counts as 0, because ReadDouble's result is not checked;
// "12abc" gives 12.
double Field(std::u16string_view text, std::size_t limit) {
  double v = 0;
  ReadDouble(text, v, limit);
  return v;
}


}  // namespace

// ---- Coordinates --------------------------------------------------------------------------

CoordInputModel::CoordInputModel(const GxDrawing* drawing, CGePoint base, CGePoint point, int mode)
    : drawing_(drawing), base_(base), point_(point), mode_(0) {
  // SetMode maps a mode outside 0 to 3 to 0, so the constructor takes unchecked values.
  SetMode(mode);
}

// The vector the fields show. With base (10, 10) and point (13, 14), the relative modes give (3,
// 4) and the absolute ones (13, 14).
CGePoint CoordInputModel::Vector() const {
  return Relative() ? CGePoint(point_.x - base_.x, point_.y - base_.y) : point_;
}

// Direction of the vector in radians, counter-clockwise from the x axis, from 0 up to 2 pi. A zero
// vector gives 0.
double CoordInputModel::Angle() const {
  const CGePoint v = Vector();
  // Handled first because the division below needs a non-zero x.
  if (v.x == 0) return v.y > 0 ? kPi / 2 : v.y < 0 ? 3 * kPi / 2 : 0;
  if (v.y == 0) return v.x > 0 ? 0 : kPi;
  // atan covers only the right half plane, so the quadrant is corrected afterwards: (-1, -1) gives
  // pi/4 + pi = 5 pi/4, and (1, -1) gives -pi/4 + 2 pi = 7 pi/4.
  double a = std::atan(v.y / v.x);
  if (v.x < 0) a += kPi;
  else if (v.y < 0) a += 2 * kPi;
  return a;
}

std::u16string CoordInputModel::XText() const { return LengthText(Vector().x, 5); }
std::u16string CoordInputModel::YText() const { return LengthText(Vector().y, 5); }
std::u16string CoordInputModel::DistanceText() const {
  const CGePoint v = Vector();
  return LengthText(std::hypot(v.x, v.y), 5);
}
std::u16string CoordInputModel::AngleText() const {
  // Without a drawing the angle is in degrees. EditPolar makes the same choice when it parses, and
  // the two must agree or a shown angle would be read back as another one.
  return drawing_ ? drawing_->FormatAngle(Angle()) : LengthText(Angle() * 180 / kPi, 2);
}
std::u16string CoordInputModel::BaseText() const {
  return GetLangStr(u"DG_COORD_BASEPT") + u" : " + LengthText(base_.x, 5) + u", " + LengthText(base_.y, 5);
}

// Meant for the Cartesian modes: only mode 1 adds the base, so callers test Polar() first.
void CoordInputModel::EditCartesian(std::u16string_view x, std::u16string_view y) {
  const CGePoint v(Field(x, kCoordFieldLimit), Field(y, kCoordFieldLimit));
  point_ = mode_ == 1 ? CGePoint(base_.x + v.x, base_.y + v.y) : v;
}

// Puts the point at the distance and angle from the base in mode 3, otherwise from the origin.
// With base (10, 10), distance 2 and 180 degrees, mode 3 gives (8, 10).
void CoordInputModel::EditPolar(std::u16string_view distance, std::u16string_view angle) {
  const double d = Field(distance, kCoordFieldLimit);
  double a = 0;
  const std::u16string_view typed = angle.substr(0, std::min(angle.size(), kCoordFieldLimit));
  if (drawing_) drawing_->ParseAngle(typed, a);
  else a = Field(typed, kCoordFieldLimit) * kPi / 180;
  CGePoint p = mode_ == 3 ? base_ : CGePoint(0, 0);
  // Moves p in place, so p must hold the starting point beforehand.
  MovePointPolar(p, a, d);
  point_ = p;
}

// A single value for the whole process, returned by reference so that the dialog can store the
// mode it was closed with.
int& CoordInputMode() {
  static int mode = 0;
  return mode;
}

bool CoordInputDialog(GxWindow& window, const CGePoint& base, CGePoint& point) {
  if (!gx::WidgetsAvailableFor("coordinates")) return false;
  CoordInputModel model(window.GetDrawing(), base, point, CoordInputMode());
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1902, 42, nullptr);
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_INPCOORD"));
  // While this is true, the change handlers do nothing. It stays true until the controls have
  // their first contents.
  bool filling = true;
  Named(new QLabel(Text(u"DG_COORD_SYSTEM"), &dialog), 101);
  auto* modes = static_cast<QComboBox*>(Named(new QComboBox(&dialog), 102));
  // The order is fixed: the combo box index is used directly as the model's mode, 0 to 3.
  for (std::u16string_view key : {u"DG_COORD_CARTABS", u"DG_COORD_CARTREL", u"DG_COORD_POLABS", u"DG_COORD_POLREL"})
    modes->addItem(Text(key));
  auto* baseLine = static_cast<QLabel*>(Named(new QLabel(&dialog), 112));
  auto* cart = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_COORD_CART"), &dialog), 103));
  auto* x = static_cast<QLineEdit*>(Named(new QLineEdit(cart), 104));
  auto* y = static_cast<QLineEdit*>(Named(new QLineEdit(cart), 105));
  auto* polar = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_COORD_POLAR"), &dialog), 107));
  auto* angleLabel = Named(new QLabel(Text(u"DG_COORD_ANGLE"), polar), 108);
  auto* angle = static_cast<QLineEdit*>(Named(new QLineEdit(polar), 109));
  auto* distLabel = Named(new QLabel(Text(u"DG_COORD_DIST"), polar), 110);
  auto* dist = static_cast<QLineEdit*>(Named(new QLineEdit(polar), 111));

  auto showCartesian = [&] {
    // The earlier value is restored instead of false, because this also runs during setup, when
    // the flag must stay true.
    const bool was = filling;
    filling = true;
    x->setText(Q(model.XText()));
    y->setText(Q(model.YText()));
    baseLine->setText(Q(model.BaseText()));
    filling = was;
  };
  auto showPolar = [&] {
    const bool was = filling;
    filling = true;
    dist->setText(Q(model.DistanceText()));
    angle->setText(Q(model.AngleText()));
    baseLine->setText(Q(model.BaseText()));
    filling = was;
  };
  // Switching the mode leaves the point alone and only changes how it is shown. The model comes
  // first, since the enabling below asks it for Polar() and Relative().
  auto applyMode = [&](int mode) {
    model.SetMode(mode);
    for (QWidget* w : {static_cast<QWidget*>(cart), static_cast<QWidget*>(x), static_cast<QWidget*>(y)})
      w->setEnabled(!model.Polar());
    for (QWidget* w : {static_cast<QWidget*>(polar), angleLabel, static_cast<QWidget*>(angle), distLabel,
                       static_cast<QWidget*>(dist)})
      w->setEnabled(model.Polar());
    baseLine->setEnabled(model.Relative());
    showCartesian();
    showPolar();
  };
  // Refills only the polar group; rewriting x and y would change the text under the user's cursor.
  // With x = 3 and y = 4, the distance becomes 5.0.
  auto cartesianEdit = [&] {
    if (filling || model.Polar()) return;
    model.EditCartesian(x->text().toStdU16String(), y->text().toStdU16String());
    showPolar();
  };
  // The counterpart for the polar group, ignored in the Cartesian modes so that only the enabled
  // group can change the point.
  auto polarEdit = [&] {
    if (filling || !model.Polar()) return;
    model.EditPolar(dist->text().toStdU16String(), angle->text().toStdU16String());
    showCartesian();
  };
  // textEdited reports typing but not setText, so refilling a group does not feed its rounded text
  // back into the model.
  QObject::connect(x, &QLineEdit::textEdited, &dialog, cartesianEdit);
  QObject::connect(y, &QLineEdit::textEdited, &dialog, cartesianEdit);
  QObject::connect(angle, &QLineEdit::textEdited, &dialog, polarEdit);
  QObject::connect(dist, &QLineEdit::textEdited, &dialog, polarEdit);
  QObject::connect(modes, &QComboBox::currentIndexChanged, &dialog, [&](int mode) {
    if (!filling) applyMode(mode);
  });
  modes->setCurrentIndex(model.Mode());
  // Called directly because setCurrentIndex gives no signal when the index is already right, as
  // with mode 0, and the handler is blocked by filling anyway.
  applyMode(model.Mode());
  filling = false;

  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  dialog.SetConfirm([&] {
    // Reads the enabled group again on OK, even if nothing was typed. The resulting point is
    // therefore the one the fields show, with their rounding.
    if (model.Polar()) model.EditPolar(dist->text().toStdU16String(), angle->text().toStdU16String());
    else model.EditCartesian(x->text().toStdU16String(), y->text().toStdU16String());
    return true;
  });

  auto* cartGrid = new QGridLayout(cart);
  cartGrid->addWidget(new QLabel(QStringLiteral("X :"), cart), 0, 0);
  cartGrid->addWidget(x, 0, 1);
  cartGrid->addWidget(new QLabel(QStringLiteral("Y :"), cart), 1, 0);
  cartGrid->addWidget(y, 1, 1);
  auto* polarGrid = new QGridLayout(polar);
  polarGrid->addWidget(angleLabel, 0, 0);
  polarGrid->addWidget(angle, 0, 1);
  polarGrid->addWidget(distLabel, 1, 0);
  polarGrid->addWidget(dist, 1, 1);
  auto* top = new QHBoxLayout;
  // The label was kept only under its number, so it is fetched back by it.
  top->addWidget(dialog.Control(101));
  top->addWidget(modes, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(cart);
  groups->addWidget(polar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addWidget(baseLine);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  const int code = dialog.Run();
  // Stored before the result is tested, so a cancelled dialog also passes its mode on to the next
  // opening.
  CoordInputMode() = model.Mode();
  window.TakeFocus();
  // On any other ending the caller's point keeps its value.
  if (code != kEndOk) return false;
  point = model.Point();
  return true;
}

// ---- Road-plan vertex ---------------------------------------------------------------------

bool DlgRPlanVertex(QWidget* owner, GxDbEntity* entity, GxRPlanRec* vertex) {
  // The vertex is read below, so it must first be known to belong to this road plan. A null entity
  // or one of another type fails the cast and ends here as well.
  auto* rplan = dynamic_cast<GxDbRPlan*>(entity);
  if (!rplan || !vertex || !rplan->Holds(vertex) || !gx::WidgetsAvailableFor("road-plan vertex")) return false;
  GxEngineDialog dialog(owner, 1989, 0, nullptr);
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_INPUTRPVER"));
  auto* position = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_RPVER_POS"), &dialog), 101));
  auto* curve = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_RPVER_PARAMS"), &dialog), 106));
  // Adds one line of label and edit field to a group, filled with the value to five decimals, and
  // returns the field for reading on OK.
  auto row = [](QGroupBox* g, QGridLayout* grid, int labelId, std::u16string_view key, int editId, double value,
                int r) {
    grid->addWidget(Named(new QLabel(Text(key), g), labelId), r, 0);
    auto* e = static_cast<QLineEdit*>(Named(new QLineEdit(QString::fromStdU16String(LengthText(value, 5)), g), editId));
    grid->addWidget(e, r, 1);
    return e;
  };
  auto* posGrid = new QGridLayout(position);
  auto* curveGrid = new QGridLayout(curve);
  QLineEdit* x = row(position, posGrid, 102, u"DG_RPVER_X", 103, vertex->pi.x, 0);
  QLineEdit* y = row(position, posGrid, 104, u"DG_RPVER_Y", 105, vertex->pi.y, 1);
  QLineEdit* r = row(curve, curveGrid, 107, u"DG_RPVER_R", 108, vertex->radius, 0);
  QLineEdit* l1 = row(curve, curveGrid, 109, u"DG_RPVER_L1", 110, vertex->l1, 1);
  QLineEdit* l2 = row(curve, curveGrid, 111, u"DG_RPVER_L2", 112, vertex->l2, 2);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  // Declared outside the callback because they are used after Run has returned. They hold typed
  // values only when the dialog was confirmed.
  double vx = 0, vy = 0, vr = 0, v1 = 0, v2 = 0;
  dialog.SetConfirm([&] {
    // An empty or unreadable field becomes 0 here and does not keep the vertex's old value.
    vx = Field(x->text().toStdU16String(), kPositionLimit);
    vy = Field(y->text().toStdU16String(), kPositionLimit);
    vr = Field(r->text().toStdU16String(), kCurveLimit);
    v1 = Field(l1->text().toStdU16String(), kCurveLimit);
    v2 = Field(l2->text().toStdU16String(), kCurveLimit);
    return true;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(position);
  layout->addWidget(curve);
  layout->addLayout(buttons);
  if (dialog.Run() != kEndOk) return false;
  // A move that leaves the plan invalid is undone by the road plan itself.
  if (vx != vertex->pi.x || vy != vertex->pi.y) rplan->SetVertexPos(vertex, CGePoint(vx, vy));
  // The three curve values go in together, so changing l2 alone passes the radius and l1 as their
  // fields show them.
  if (vr != vertex->radius || v1 != vertex->l1 || v2 != vertex->l2) rplan->SetVertexCurve(vertex, vr, v1, v2);
  // True says that the dialog was confirmed, not that a value changed.
  return true;
}

}  // namespace gx::dlg
