/*
 * Turns regular polygon parameters into editable texts and back, and runs the modal dialog around
 * that conversion. The model works on its own copy of the parameters: its texts fill the fields,
 * and the confirm callback passes the typed texts back through the range rules and then adds the
 * button states. The caller's parameters are overwritten only when the dialog ends with OK. The
 * overload for a view window wraps the one for a plain widget and returns the focus to the view.
 */
#include "engine/dialogs/regular_polygon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;
// The radius limit and the two vertex limits below are inclusive: 0.0001, 3 and 60 are accepted.
constexpr double kSmallestPolygonRadius = 0.0001;
constexpr int kFewestVertices = 3;
constexpr int kMostVertices = 60;
constexpr int kPolygonHelpTopic = 69;

std::u16string PolygonNumber(double v) { return LengthText(v, 5); }

// The value starts at 0 and the outcome of the read is not reported, so a text without a number,
// such as "abc", gives 0.
double PolygonField(std::u16string_view text) {
  double v = 0.0;
  ReadDouble(text, v, 12);
  return v;
}

}  // namespace

RegularPolygonFields RegularPolygonModel::Fields() const {
  RegularPolygonFields f;
  // Decimal digits have the same codes in char and char16_t, so each character can be widened by
  // itself.
  for (char c : std::to_string(values_.vertices)) f.vertices.push_back(static_cast<char16_t>(c));
  f.centreX = PolygonNumber(values_.centreX);
  f.centreY = PolygonNumber(values_.centreY);
  f.radius = PolygonNumber(values_.radius);
  // The model holds radians, so a stored pi / 2 is shown as 90.0.
  f.rotation = PolygonNumber(values_.rotation * kRadToDeg);
  return f;
}

void RegularPolygonModel::Confirm(const RegularPolygonFields& f) {
  // Starting at 0 puts the count outside the range, so a text without a number keeps the old
  // count. The limit of 5 makes "123456" read as 12345, which is refused as well.
  int n = 0;
  ReadInt(f.vertices, n, 5);
  if (n >= kFewestVertices && n <= kMostVertices) values_.vertices = n;
  // The centre and the rotation have no range check: whatever was read replaces the old value,
  // including 0 for a text without a number.
  values_.centreX = PolygonField(f.centreX);
  values_.centreY = PolygonField(f.centreY);
  const double r = PolygonField(f.radius);
  // A typed 0.00009 or -2 leaves the previous radius in place, while 0.0001 is taken.
  if (r >= kSmallestPolygonRadius) values_.radius = r;
  values_.rotation = PolygonField(f.rotation) * kDegToRad;
}

bool DlgRegularPolygon(QWidget* owner, RegularPolygonParams& params) {
  if (!gx::WidgetsAvailableFor("regular polygon")) return false;
  RegularPolygonModel model(params);
  GxEngineDialog dialog(owner, 1975, kPolygonHelpTopic, &PlaceOf(1975));
  // A window closed without a button ends with this code, which the test after Run treats like
  // Cancel.
  dialog.SetCloseCode(16);
  dialog.setWindowTitle(Text(u"DG_POLYGON"));
  const RegularPolygonFields start = model.Fields();
  // Stores the control's number as its object name and hands the widget back, so creating and
  // naming fit in one expression. The result is a plain QWidget, hence the casts in the helpers
  // below.
  auto named = [](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  auto edit = [&](int id, const std::u16string& text) {
    return static_cast<QLineEdit*>(named(new QLineEdit(QString::fromStdU16String(text), &dialog), id));
  };
  auto label = [&](int id, std::u16string_view key) { return named(new QLabel(Text(key), &dialog), id); };
  // The three boxes for picking in the view share one caption; only the id and the initial state
  // differ.
  auto check = [&](int id, bool on) {
    auto* c = static_cast<QCheckBox*>(named(new QCheckBox(Text(u"DG_PGON_ONSCR"), &dialog), id));
    c->setChecked(on);
    return c;
  };
  auto group = [&](int id, std::u16string_view key) {
    return static_cast<QGroupBox*>(named(new QGroupBox(Text(key), &dialog), id));
  };

  QLineEdit* vertices = edit(101, start.vertices);
  // Both radio buttons have the dialog as parent, and Qt makes radio buttons with a common parent
  // exclude each other, so no button group is needed.
  auto* inscribed = static_cast<QRadioButton*>(named(new QRadioButton(Text(u"DG_PGON_IN"), &dialog), 102));
  auto* about = static_cast<QRadioButton*>(named(new QRadioButton(Text(u"DG_PGON_ABOUT"), &dialog), 103));
  (params.inscribed ? inscribed : about)->setChecked(true);
  QCheckBox* centreScreen = check(104, params.centreOnScreen);
  QLineEdit* cx = edit(105, start.centreX);
  QLineEdit* cy = edit(106, start.centreY);
  QCheckBox* radiusScreen = check(108, params.radiusOnScreen);
  QLineEdit* radius = edit(109, start.radius);
  QCheckBox* rotationScreen = check(110, params.rotationOnScreen);
  QLineEdit* rotation = edit(111, start.rotation);

  // A ticked box means the value is picked in the view, so its field is greyed out. The field
  // keeps its text, which OK still reads.
  auto enable = [&] {
    cx->setEnabled(!centreScreen->isChecked());
    cy->setEnabled(!centreScreen->isChecked());
    radius->setEnabled(!radiusScreen->isChecked());
    rotation->setEnabled(!rotationScreen->isChecked());
  };
  // The boxes got their state before the signals are connected, so the fields need this first call
  // to match them.
  enable();
  for (QCheckBox* c : {centreScreen, radiusScreen, rotationScreen})
    QObject::connect(c, &QCheckBox::toggled, &dialog, enable);

  auto* top = new QGridLayout;
  top->addWidget(label(131, u"DG_PGON_NVERS"), 0, 0);
  top->addWidget(vertices, 0, 1);
  top->addWidget(inscribed, 1, 0, 1, 2);
  top->addWidget(about, 2, 0, 1, 2);
  QGroupBox* centreGroup = group(132, u"DG_PGON_CENTER");
  // Adding a widget to a group's layout makes the group its parent, although it was created as a
  // child of the dialog.
  auto* cl = new QVBoxLayout(centreGroup);
  cl->addWidget(centreScreen);
  cl->addWidget(cx);
  cl->addWidget(cy);
  QGroupBox* radiusGroup = group(133, u"DG_PGON_RADIUSGR");
  auto* rl = new QGridLayout(radiusGroup);
  rl->addWidget(radiusScreen, 0, 0, 1, 2);
  rl->addWidget(label(134, u"DG_PGON_RADIUS"), 1, 0);
  rl->addWidget(radius, 1, 1);
  QGroupBox* rotationGroup = group(135, u"DG_PGON_ROTATION");
  auto* al = new QGridLayout(rotationGroup);
  al->addWidget(rotationScreen, 0, 0, 1, 2);
  al->addWidget(label(136, u"DG_PGON_ANGLE"), 1, 0);
  al->addWidget(rotation, 1, 1);

  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // Writes only to the model, and it returns true whatever was typed: values out of range are
  // dropped by the model instead of holding the dialog open.
  dialog.SetConfirm([&] {
    model.Confirm({vertices->text().toStdU16String(), cx->text().toStdU16String(), cy->text().toStdU16String(),
                   radius->text().toStdU16String(), rotation->text().toStdU16String()});
    // The button states are not part of the text fields, so they are stored here directly after
    // the texts have been read.
    RegularPolygonParams& v = model.Values();
    v.inscribed = inscribed->isChecked();
    v.centreOnScreen = centreScreen->isChecked();
    v.radiusOnScreen = radiusScreen->isChecked();
    v.rotationOnScreen = rotationScreen->isChecked();
    return true;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addWidget(centreGroup);
  layout->addWidget(radiusGroup);
  layout->addWidget(rotationGroup);
  layout->addLayout(buttons);
  // Every other ending leaves before the assignment, so the caller's parameters keep their values.
  if (dialog.Run() != kEndOk) return false;
  params = model.Values();
  return true;
}

bool DlgRegularPolygon(GxWindow& window, RegularPolygonParams& params) {
  const bool done = DlgRegularPolygon(static_cast<QWidget*>(window.View()), params);
  // The view gets the focus back however the dialog ended, so the result is kept in a variable
  // first.
  window.TakeFocus();
  return done;
}

}  // namespace gx::dlg
