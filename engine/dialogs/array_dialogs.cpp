/*
 * Shows the modal rectangular and circular array dialogs and a small distance-and-angle dialog,
 * and turns the text in their fields into numbers. The two array dialogs edit the caller's
 * GxArrayParams in place: the check boxes, radio buttons and method list write to it as they
 * change, while the text fields are stored by one read step that runs on OK and on a pick button.
 * A pick button ends the dialog with its own code, so the caller can tell which value to fetch
 * from the drawing. The hatch dialog keeps its results in locals and hands them over after OK.
 * Angles are held in radians and shown in the drawing's angle format, or in degrees without a
 * drawing.
 */
#include "engine/dialogs/array_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

// Radians in a full turn; degrees become radians by x * kFullTurn / 360, so 90 gives about 1.5708.
constexpr double kFullTurn = 6.283185307179586;
constexpr std::size_t kCountLimit = 5;
constexpr std::size_t kNumberLimit = 12;
// Characters of an angle that AngleField keeps. A longer text is cut to this length and then read,
// not rejected.
constexpr std::size_t kAngleLimit = 10;

// What one copy order looks like: a 3 x 3 array of cells, the path the copies take
// through them from the bottom-left one, and an arrow where the path ends.
QPixmap OrderPicture(int order) {
  // The label in DlgArrayRect has this same fixed size, so a change here must be made there too.
  QPixmap picture(81, 75);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Pixmap y grows downwards, so the row is subtracted to put row 0 at the bottom. Columns 0 to 2
  // lie at x = 16, 40.5 and 65, rows 0 to 2 at y = 62, 37.5 and 13.
  const auto centre = [](int column, int row) { return QPointF(16 + 24.5 * column, 62 - 24.5 * row); };
  painter.setPen(QPen(QColor(160, 160, 160), 1));
  // The cells are 14 pixel squares and are drawn first, so the path lies on top of them.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) painter.drawRect(QRectF(centre(c, r) - QPointF(7, 7), QSizeF(14, 14)));
  // Orders 0 and 1 fill one row after another, 2 and 3 one column after another.
  const bool byRows = order < 2;
  // Orders 0 and 2 turn round at the end of a line; 1 and 3 start each line from the same side.
  const bool alternate = order == 0 || order == 2;
  QList<QPointF> path;
  for (int line = 0; line < 3; ++line)
    for (int step = 0; step < 3; ++step) {
      // The middle line runs backwards in the alternating orders. Order 0 visits columns 0, 1, 2
      // of the bottom row, then 2, 1, 0 of the next, then 0, 1, 2 again.
      const int along = alternate && line % 2 == 1 ? 2 - step : step;
      path.append(byRows ? centre(along, line) : centre(line, along));
    }
  const QPen travel(QColor(0, 0, 160), 2);
  const QPen jump(QColor(0, 0, 160), 1, Qt::DashLine);
  // Segment i joins point i - 1 to point i. With three points to a line, segments 3 and 6 are the
  // ones that cross from one line to the next.
  for (qsizetype i = 1; i < path.size(); ++i) {
    // In the one-way orders the way back to the start of the next line is no copy.
    painter.setPen(!alternate && i % 3 == 0 ? jump : travel);
    painter.drawLine(path[i - 1], path[i]);
  }
  // The last line is not reversed in any order, so the path ends at the top right cell. The nine
  // points make the index of the last but one valid.
  const QPointF tip = path.back();
  const QPointF back = path[path.size() - 2];
  // A unit vector along the last segment, with side at right angles to it. For order 0 the tip is
  // (65, 13) and dir is (1, 0), which puts the other corners of the arrow head at (58, 17) and
  // (58, 9).
  const QPointF dir = (tip - back) / std::hypot(tip.x() - back.x(), tip.y() - back.y());
  const QPointF side(-dir.y(), dir.x());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 160));
  painter.drawPolygon(QPolygonF({tip, tip - dir * 7 + side * 4, tip - dir * 7 - side * 4}));
  // The red dot marks the start and is drawn last, so the path does not cover it.
  painter.setBrush(QColor(200, 0, 0));
  painter.drawEllipse(path.front(), 3, 3);
  return picture;
}

// The result of ReadDouble is ignored and v starts at 0, so a text without a number gives 0 and
// not the value held before.
double Number(std::u16string_view text, std::size_t limit) {
  double v = 0;
  ReadDouble(text, v, limit);
  return v;
}

// With a drawing the text is read in that drawing's angle unit. Without one it is plain degrees:
// "90" gives 90 * kFullTurn / 360.
double AngleField(const GxDrawing* drawing, std::u16string_view text, std::size_t limit) {
  text = text.substr(0, std::min(text.size(), limit));
  if (drawing) return AngleFromText(*drawing, text, limit);
  return Number(text, limit) * kFullTurn / 360;
}

// The counterpart of AngleField for filling a field. The circular dialog passes false for its fill
// and item angles, which are sweeps and not directions, so that a full turn shows as 360.
std::u16string AngleShown(const GxDrawing* drawing, double angle, bool normalise) {
  if (!drawing) return LengthText(angle * 360 / kFullTurn, 4);
  return normalise ? AngleText(*drawing, angle) : drawing->FormatAngle(angle, -1, false);
}

// A "<<" or "<-" button that stores the fields and ends with its pick code.
QPushButton* PickButton(GxEngineDialog& dialog, int id, const char* text, int code, std::function<void()> read) {
  auto* b = static_cast<QPushButton*>(Named(new QPushButton(QString::fromUtf8(text), &dialog), id));
  // An auto-default button becomes the default while it has the focus. Turning that off leaves
  // Enter with OK.
  b->setAutoDefault(false);
  // The fields are stored before the dialog ends, so a value typed just before the pick is in the
  // parameters when the caller gets the code. The function is held by value, but what it captured
  // by reference must live until the dialog's Run returns.
  QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, code, read] {
    read();
    dialog.done(code);
  });
  return b;
}

}  // namespace

std::u16string ArrayDistanceText(double value) { return LengthText(value, 5); }

// A bad count keeps the old value, but a bad distance does not: it becomes 0. With 3 columns held,
// "0" leaves 3, while a distance of "a" replaces the held one by 0.
void ReadArrayRectFields(GxArrayParams& p, const GxDrawing* drawing, std::u16string_view columns,
                         std::u16string_view rows, std::u16string_view columnDistance,
                         std::u16string_view rowDistance, std::u16string_view angle) {
  // One variable serves both counts. The second test looks at it only after its own ReadInt
  // succeeded, so a number left from the columns is not taken for the rows.
  int n = 0;
  if (ReadInt(columns, n, kCountLimit) && n > 0) p.columns = n;
  if (ReadInt(rows, n, kCountLimit) && n > 0) p.rows = n;
  p.columnDistance = Number(columnDistance, kNumberLimit);
  p.rowDistance = Number(rowDistance, kNumberLimit);
  p.angle = AngleField(drawing, angle, kAngleLimit);
}

// The fill has to be settled before the angle between items, because the second is limited by the
// first.
void ReadArrayPolarFields(GxArrayParams& p, const GxDrawing* drawing, std::u16string_view objectX,
                          std::u16string_view objectY, std::u16string_view centreX, std::u16string_view centreY,
                          std::u16string_view items, std::u16string_view fill, std::u16string_view between) {
  p.objectPoint = CGePoint(Number(objectX, kNumberLimit), Number(objectY, kNumberLimit));
  p.centre = CGePoint(Number(centreX, kNumberLimit), Number(centreY, kNumberLimit));
  int n = 0;
  // One item would be no array, so "1" keeps the old count just as unreadable text does.
  if (ReadInt(items, n, kCountLimit) && n > 1) p.items = n;
  const double f = AngleField(drawing, fill, kAngleLimit);
  // In degrees: -10 keeps the old fill, 0 and 400 both become 360, and 90 stays 90.
  if (f >= 0) p.fillAngle = f == 0 || f > kFullTurn ? kFullTurn : f;
  const double b = AngleField(drawing, between, kAngleLimit);
  // The limit is the fill now held, new or kept: 120 degrees between items with a fill of 90 is
  // cut to 90. The absolute value lets a negative fill that was kept still act as a size.
  p.itemAngle = std::min(b, std::fabs(p.fillAngle));
}

int DlgArrayRect(GxWindow& window, GxArrayParams& p) {
  // Returns before p is touched.
  if (!gx::WidgetsAvailableFor("array")) return kEndCancel;
  const GxDrawing* drawing = window.GetDrawing();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1982, 52, &PlaceOf(1982));
  // Gives the close box an end code of its own, apart from Cancel's 2.
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_ARRAY"));
  // The id becomes the name by which a field can be found, which is how the tests reach it. The
  // layouts below move the fields into their group boxes.
  auto edit = [&](int id, const std::u16string& text) {
    return static_cast<QLineEdit*>(Named(new QLineEdit(Q(text), &dialog), id));
  };
  QLineEdit* columns = edit(103, QString::number(p.columns).toStdU16String());
  QLineEdit* rows = edit(105, QString::number(p.rows).toStdU16String());
  QLineEdit* columnDistance = edit(108, ArrayDistanceText(p.columnDistance));
  QLineEdit* rowDistance = edit(110, ArrayDistanceText(p.rowDistance));
  QLineEdit* angle = edit(113, AngleShown(drawing, p.angle, true));
  // Shared by OK and both pick buttons. Cancel does not run it, so text typed before a Cancel is
  // dropped.
  auto read = [&] {
    ReadArrayRectFields(p, drawing, columns->text().toStdU16String(), rows->text().toStdU16String(),
                        columnDistance->text().toStdU16String(), rowDistance->text().toStdU16String(),
                        angle->text().toStdU16String());
  };
  QPushButton* pickDistances = PickButton(dialog, 111, "<<", 101, read);
  QPushButton* pickAngle = PickButton(dialog, 114, "<<", 102, read);
  auto* rotate = static_cast<QCheckBox*>(Named(new QCheckBox(Text(u"DG_ARR_ROT"), &dialog), 115));
  // Set before the signal is connected, so showing the state does not write it back.
  rotate->setChecked(p.rotateRectItems);
  QObject::connect(rotate, &QCheckBox::toggled, &dialog, [&p](bool on) { p.rotateRectItems = on; });
  auto* order = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_ARR_ORDER"), &dialog), 120));
  auto* orderRow = new QGridLayout(order);
  const std::u16string_view orderKeys[4] = {u"DG_ARR_ORD1", u"DG_ARR_ORD2", u"DG_ARR_ORD3", u"DG_ARR_ORD4"};
  // Radio button i has id 121 + 2 * i and its picture the id after it, so order 2 is button 125
  // with picture 126. Having the group box as their common parent makes the buttons exclude one
  // another.
  for (int i = 0; i < 4; ++i) {
    auto* radio = static_cast<QRadioButton*>(Named(new QRadioButton(Text(orderKeys[i]), order), 121 + 2 * i));
    radio->setChecked(p.order == i);
    // A change of choice toggles two buttons. The one going off must not write, or the result
    // would depend on which signal came last.
    QObject::connect(radio, &QRadioButton::toggled, &dialog, [&p, i](bool on) {
      if (on) p.order = i;
    });
    orderRow->addWidget(radio, 0, 2 * i);
    auto* picture = static_cast<QLabel*>(Named(new QLabel(order), 122 + 2 * i));
    picture->setPixmap(OrderPicture(i));
    picture->setFixedSize(81, 75);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    orderRow->addWidget(picture, 0, 2 * i + 1);
  }
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // Nothing typed can hold the dialog open: ReadArrayRectFields settles bad input by its own
  // rules.
  dialog.SetConfirm([&] {
    read();
    return true;
  });

  auto* dims = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_ARR_DIMS"), &dialog), 101));
  auto* dimsGrid = new QGridLayout(dims);
  dimsGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_COLS"), dims), 102), 0, 0);
  dimsGrid->addWidget(columns, 0, 1);
  dimsGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_ROWS"), dims), 104), 1, 0);
  dimsGrid->addWidget(rows, 1, 1);
  auto* dist = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_ARR_DIST"), &dialog), 106));
  auto* distGrid = new QGridLayout(dist);
  distGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_COLS"), dist), 107), 0, 0);
  distGrid->addWidget(columnDistance, 0, 1);
  distGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_ROWS"), dist), 109), 1, 0);
  distGrid->addWidget(rowDistance, 1, 1);
  // The button spans both rows because one pick serves both distances.
  distGrid->addWidget(pickDistances, 0, 2, 2, 1);
  auto* angleRow = new QHBoxLayout;
  angleRow->addWidget(Named(new QLabel(Text(u"DG_ARR_ANG"), &dialog), 112));
  angleRow->addWidget(angle);
  angleRow->addWidget(pickAngle);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QHBoxLayout;
  top->addWidget(dims);
  top->addWidget(dist);
  layout->addLayout(top);
  layout->addLayout(angleRow);
  layout->addWidget(rotate);
  layout->addWidget(order);
  layout->addLayout(buttons);
  const int code = dialog.Run();
  // Done for every end code, so the window has the focus back before the caller starts a pick.
  window.TakeFocus();
  return code;
}

// Works like DlgArrayRect, but the method decides which two of the three values can be edited. The
// pick codes 103 to 106 do not overlap the rectangular dialog's.
int DlgArrayPolar(GxWindow& window, GxArrayParams& p) {
  if (!gx::WidgetsAvailableFor("circular array")) return kEndCancel;
  const GxDrawing* drawing = window.GetDrawing();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1983, 53, &PlaceOf(1983));
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_ARRAYARC"));
  auto edit = [&](int id, const std::u16string& text) {
    return static_cast<QLineEdit*>(Named(new QLineEdit(Q(text), &dialog), id));
  };
  QLineEdit* ox = edit(103, ArrayDistanceText(p.objectPoint.x));
  QLineEdit* oy = edit(105, ArrayDistanceText(p.objectPoint.y));
  QLineEdit* cx = edit(109, ArrayDistanceText(p.centre.x));
  QLineEdit* cy = edit(111, ArrayDistanceText(p.centre.y));
  QLineEdit* items = edit(124, QString::number(p.items).toStdU16String());
  QLineEdit* fill = edit(126, AngleShown(drawing, p.fillAngle, false));
  QLineEdit* between = edit(129, AngleShown(drawing, p.itemAngle, false));
  // All seven fields are read whatever the method is, the disabled ones included.
  auto read = [&] {
    ReadArrayPolarFields(p, drawing, ox->text().toStdU16String(), oy->text().toStdU16String(),
                         cx->text().toStdU16String(), cy->text().toStdU16String(), items->text().toStdU16String(),
                         fill->text().toStdU16String(), between->text().toStdU16String());
  };
  QPushButton* pickObject = PickButton(dialog, 106, "<-", 103, read);
  QPushButton* pickCentre = PickButton(dialog, 112, "<-", 104, read);
  QPushButton* pickFill = PickButton(dialog, 127, "<-", 105, read);
  QPushButton* pickBetween = PickButton(dialog, 130, "<-", 106, read);
  auto* method = static_cast<QComboBox*>(Named(new QComboBox(&dialog), 122));
  for (std::u16string_view key : {u"DG_ARR_METHOD0", u"DG_ARR_METHOD1", u"DG_ARR_METHOD2"}) method->addItem(Text(key));
  // Method 0 takes the items and the fill, 1 the items and the angle between them, 2 the fill and
  // the angle between. A pick button follows the field it belongs to.
  auto enableByMethod = [&](int m) {
    items->setEnabled(m != 2);
    fill->setEnabled(m != 1);
    pickFill->setEnabled(m != 1);
    between->setEnabled(m != 0);
    pickBetween->setEnabled(m != 0);
  };
  // An index outside 0 to 2 would show a blank list, so the first method is shown instead. The
  // signal is not connected yet, which is why the enabling is called by hand.
  method->setCurrentIndex(p.method >= 0 && p.method <= 2 ? p.method : 0);
  enableByMethod(method->currentIndex());
  QObject::connect(method, &QComboBox::currentIndexChanged, &dialog, [&](int m) {
    p.method = m;
    enableByMethod(m);
  });
  auto* clockwise = static_cast<QCheckBox*>(Named(new QCheckBox(Text(u"DG_ARR_ANGCW"), &dialog), 131));
  clockwise->setChecked(p.clockwise);
  QObject::connect(clockwise, &QCheckBox::toggled, &dialog, [&p](bool on) { p.clockwise = on; });
  auto* rotate = static_cast<QCheckBox*>(Named(new QCheckBox(Text(u"DG_ARR_ROT"), &dialog), 132));
  rotate->setChecked(p.rotatePolarItems);
  QObject::connect(rotate, &QCheckBox::toggled, &dialog, [&p](bool on) { p.rotatePolarItems = on; });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  dialog.SetConfirm([&] {
    read();
    return true;
  });

  auto* grid = new QGridLayout;
  int row = 0;
  // Adds one line to the grid. The row moves on in the last call only, so the six cells before
  // that share it.
  auto pointRow = [&](int labelId, std::u16string_view key, QLineEdit* x, QLineEdit* y, QPushButton* pick) {
    grid->addWidget(Named(new QLabel(Text(key), &dialog), labelId), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("X :"), &dialog), row, 1);
    grid->addWidget(x, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y :"), &dialog), row, 3);
    grid->addWidget(y, row, 4);
    grid->addWidget(pick, row++, 5);
  };
  pointRow(101, u"DG_ARR_OBJPT", ox, oy, pickObject);
  pointRow(107, u"DG_ARR_CENPT", cx, cy, pickCentre);
  auto* values = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_ARR_METHOD"), &dialog), 121));
  auto* valuesGrid = new QGridLayout(values);
  valuesGrid->addWidget(method, 0, 0, 1, 3);
  valuesGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_ITEMS"), values), 123), 1, 0);
  valuesGrid->addWidget(items, 1, 1);
  valuesGrid->addWidget(Named(new QLabel(Text(u"DG_ARR_ANGFILL"), values), 125), 2, 0);
  valuesGrid->addWidget(fill, 2, 1);
  valuesGrid->addWidget(pickFill, 2, 2);
  valuesGrid->addWidget(Named(new QLabel(QStringLiteral("Angle between items :"), values), 128), 3, 0);
  valuesGrid->addWidget(between, 3, 1);
  valuesGrid->addWidget(pickBetween, 3, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addWidget(values);
  layout->addWidget(clockwise);
  layout->addWidget(rotate);
  layout->addLayout(buttons);
  const int code = dialog.Run();
  window.TakeFocus();
  return code;
}

// On Cancel, on closing and without widgets the caller's two values stay as they were.
bool DlgShapeHatchParams(GxWindow& window, double& distance, double& angle) {
  if (!gx::WidgetsAvailableFor("hatch parameters")) return false;
  const GxDrawing* drawing = window.GetDrawing();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 2046, 0, nullptr);
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_INPUTXH"));
  auto* dist = static_cast<QLineEdit*>(Named(new QLineEdit(Q(LengthText(drawing, distance)), &dialog), 102));
  auto* ang = static_cast<QLineEdit*>(Named(new QLineEdit(Q(AngleShown(drawing, angle, true)), &dialog), 104));
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  // Filled by the confirm step and copied to the caller only after the end code is known to be OK.
  double d = 0, a = 0;
  dialog.SetConfirm([&] {
    std::string ascii;
    // The number parser takes narrow text. A character outside ASCII becomes '?', so one character
    // stays one and cannot turn into digits.
    for (char16_t c : dist->text().toStdU16String().substr(0, kNumberLimit)) ascii.push_back(c < 128 ? char(c) : '?');
    d = platform::StrtodC(ascii.c_str(), nullptr);
    a = AngleField(drawing, ang->text().toStdU16String(), kNumberLimit);
    return true;
  });
  auto* grid = new QGridLayout(&dialog);
  grid->addWidget(Named(new QLabel(Text(u"DG_XH_DIST"), &dialog), 101), 0, 0);
  grid->addWidget(dist, 0, 1);
  grid->addWidget(Named(new QLabel(Text(u"DG_XH_ANGLE"), &dialog), 103), 1, 0);
  grid->addWidget(ang, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  const int code = dialog.Run();
  window.TakeFocus();
  if (code != kEndOk) return false;
  // A distance that is not above 0 still counts as OK: the old distance stays, the new angle is
  // taken and the result is true.
  if (d > 0) distance = d;
  angle = a;
  return true;
}

}  // namespace gx::dlg
