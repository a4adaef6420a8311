/*
 * Builds the windows that draw, fill, split, move, measure and resize contours, and turns their
 * entries into calls of the job functions. A constructor lays out the controls and connects the
 * buttons; a click reads the fields, gets current job tools from ToolsOf and passes both to a
 * function such as Fill or MoveSelection, which does the geometry. Each dialog keeps its own copy
 * of the services, so a later change to the caller's set does not reach an open window. Hooks in
 * that set may be empty and are tested before they are called; an empty one means a default value
 * or a skipped step.
 */
#include "app/editing/dialogs/geometry_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace editing {

namespace {

// The control number becomes the Qt object name, which findChild can look up. Numbers repeat
// between windows (1376 is a button in four of them), so a search has to start at the right
// dialog.
QString Id(int id) { return QString::number(id); }
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The order is simplified, English, traditional. Texts that appear only in the Chinese windows
// (languages 1 and 2) pass an empty English string.
const char* Lang(int language, const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(language, simplified, english, traditional);
}

// The owner widget deletes the edit through Qt's parent link; the returned pointer is only for
// reading and writing the field.
QLineEdit* Edit(QFormLayout* form, QWidget* owner, int id, const QString& label, const QString& value) {
  auto* e = new QLineEdit(value, owner);
  e->setObjectName(Id(id));
  form->addRow(label, e);
  return e;
}

QPushButton* Button(QWidget* owner, int id, const QString& text) {
  auto* b = new QPushButton(text, owner);
  b->setObjectName(Id(id));
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in an edit would
  // press one. Without this line, confirming a number could start a drawing or a move.
  b->setAutoDefault(false);
  return b;
}

// %g keeps six significant digits, so the text put back into an edit can be rounded while the held
// value stays exact.
QString Number(double v) { return QString::fromStdString(platform::FormatC("%g", v)); }

// The dialog's number exchange: an entry that is no number is reported and the held
// value stays.
template <class T>
T ReadNumber(const TGeometryServices& s, QLineEdit* edit, T held) {
  // T follows the held value: a double field accepts fractions, an integer field gets the
  // whole-number message. The caller always receives a usable value and is not told that the entry
  // was refused, so the action goes on with the held one.
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) {
    TEditNotice notice;
    notice.text = res::DialogText(std::is_integral_v<T> ? "请输入一个整数。" : "请输入一个数字。", s.Language());
    s.base.Ask(notice);
    // The edit goes back to the held value, so the window shows what the action really uses.
    edit->setText(Number(static_cast<double>(held)));
    return held;
  }
  // For an integer T the fraction is cut off without a message: 2.7 becomes 2.
  return static_cast<T>(v);
}

void FillLayerList(const TGeometryServices& s, QComboBox* combo) {
  combo->clear();
  // The list then stays empty with a current index of -1, which the readers of the layer boxes
  // test before they use the item data.
  if (!s.processLayers) return;
  // Each layer with its colour swatch (20 x 15), as the canvas draws it.
  constexpr int kWidth = 20, kHeight = 15;
  const std::vector<QImage> swatches =
      s.base.layerSwatches ? s.base.layerSwatches(kWidth, kHeight) : std::vector<QImage>{};
  combo->setIconSize(QSize(kWidth, kHeight));
  size_t item = 0;
  for (const auto& [id, name] : s.processLayers()) {
    // Swatches are matched to layers by position, not by id. Where the swatch list is shorter, the
    // remaining layers get an empty icon but are still offered.
    const QIcon icon = item < swatches.size() ? QIcon(QPixmap::fromImage(swatches[item])) : QIcon();
    // The layer id travels as item data; ReadFields and GetNewLayerId read that and not the
    // position, so the order of the list is free to change.
    combo->addItem(icon, QString::fromStdString(name), id);
    ++item;
  }
  if (combo->count() > 0) combo->setCurrentIndex(0);
}

std::function<void(const std::string&, int)> NoticeOf(const TGeometryServices& s) {
  // The services are captured by value, because the tools that carry this function may be used
  // after the reference passed in here has ended. The answer to the box is dropped, since a notice
  // asks nothing.
  return [s](const std::string& text, int timeoutMs) {
    TEditNotice notice;
    notice.text = text;
    notice.timeoutMs = timeoutMs;
    s.base.Ask(notice);
  };
}

// Called anew for each action rather than kept, so a click works with the tools as they are at
// that moment. A notice function that the tools already bring is left alone; only an empty one is
// replaced by the box of the services.
TJobTools ToolsOf(const TGeometryServices& s) {
  TJobTools t = s.tools ? s.tools() : TJobTools{};
  if (!t.notice) t.notice = NoticeOf(s);
  return t;
}

}  // namespace

// ---------------------------------------------------------------- draw

CDrawDlg::CDrawDlg(TGeometryServices services, QWidget* parent) : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(494));
  // The language is read once here, so a window that is already built keeps its texts when the
  // language changes.
  const int l = m_services.Language();
  setWindowTitle(Utf8(Lang(l, "作图", "Draw", "作圖")));
  auto* top = new QVBoxLayout(this);
  // Each call adds its box to the top layout at once, so the order of the calls is the order on
  // screen.
  auto group = [&](const char* s, const char* e, const char* t) {
    auto* g = new QGroupBox(Utf8(Lang(l, s, e, t)), this);
    top->addWidget(g);
    return g;
  };
  auto* circle = group("圆", "Cricle", "圓");
  auto* cf = new QFormLayout(circle);
  m_radius = Edit(cf, circle, 2087, Utf8(Lang(l, "半径：", "Radius:", "半徑：")), "1");
  auto* drawCircle = Button(circle, 1376, Utf8(Lang(l, "画   圆", "Draw Circle", "畫   圓")));
  cf->addRow(drawCircle);
  auto* rect = group("方", "Rect", "方");
  auto* rf = new QFormLayout(rect);
  m_width = Edit(rf, rect, 2088, Utf8(Lang(l, "宽：", "Width:", "寬：")), "1");
  m_height = Edit(rf, rect, 2089, Utf8(Lang(l, "高：", "Height:", "高：")), "1");
  auto* drawRect = Button(rect, 1377, Utf8(Lang(l, "画   方", "Draw rect", "畫   方")));
  rf->addRow(drawRect);
  auto* line = group("线", "Line", "線");
  auto* lf = new QFormLayout(line);
  m_length = Edit(lf, line, 2090, Utf8(Lang(l, "长度：", "Length:", "長度：")), "1");
  auto* drawLine = Button(line, 1378, Utf8(Lang(l, "画   线", "Draw line", "畫   線")));
  lf->addRow(drawLine);
  auto* distance = group("距离(mm)", "Distance(mm)", "距離(mm)");
  auto* df = new QFormLayout(distance);
  m_stepX = Edit(df, distance, 1448, Utf8("X："), "1");
  m_stepY = Edit(df, distance, 1451, Utf8("Y："), "1");
  auto* quantity = group("数量", "Quantity", "數量");
  auto* qf = new QFormLayout(quantity);
  m_countX = Edit(qf, quantity, 1454, Utf8("X："), "1");
  m_countY = Edit(qf, quantity, 1456, Utf8("Y："), "1");
  // The item index goes unchanged into the shape field, so the order circle, rectangle, line is
  // part of the agreement with the array functions. Sorting or inserting items would change what
  // is drawn.
  m_shape = new QComboBox(this);
  m_shape->setObjectName(Id(2177));
  m_shape->addItem(Utf8(Lang(l, "圆", "Circel", "圓")));
  m_shape->addItem(Utf8(Lang(l, "方", "Rect", "方")));
  m_shape->addItem(Utf8(Lang(l, "线", "Line", "線")));
  top->addWidget(m_shape);
  auto* array = Button(this, 2067, Utf8(Lang(l, "生成阵列", "Array", "生成陣列")));
  auto* copyArray = Button(this, 2103, Utf8(Lang(l, "图阵列", "Drill array", "圖陣列")));
  top->addWidget(array);
  top->addWidget(copyArray);
  connect(drawCircle, &QPushButton::clicked, this, [this] { OnShape(DRAW_CIRCLE); });
  connect(drawRect, &QPushButton::clicked, this, [this] { OnShape(DRAW_RECT); });
  connect(drawLine, &QPushButton::clicked, this, [this] { OnShape(DRAW_LINE); });
  connect(array, &QPushButton::clicked, this, [this] { OnArray(); });
  connect(copyArray, &QPushButton::clicked, this, [this] { OnCopyArray(); });
  // The camera shape is offered in the Chinese windows, where a camera outline exists.
  if (l == 1 || l == 2) {
    auto* camera = Button(this, 2104, Utf8(Lang(l, "生成切割图形", "", "生成切割圖形")));
    // Decided once, when the window is built: without the outline service the button is visible
    // but cannot be pressed.
    camera->setEnabled(static_cast<bool>(m_services.cameraOutline));
    top->addWidget(camera);
    connect(camera, &QPushButton::clicked, this, [this] { OnCamera(); });
  }
}

TDrawFields CDrawDlg::ReadFields() {
  // A reference to the member, so every accepted number is remembered as the held value for the
  // next read. If the width was last read as 5 and "abc" is typed, the box appears, the edit
  // returns to 5 and the job is drawn with 5. All fields are read whichever button was pressed, so
  // a bad height is reported even when a circle is drawn.
  TDrawFields& f = m_fields;
  f.radius = ReadNumber(m_services, m_radius, f.radius);
  f.width = ReadNumber(m_services, m_width, f.width);
  f.height = ReadNumber(m_services, m_height, f.height);
  f.length = ReadNumber(m_services, m_length, f.length);
  f.stepX = ReadNumber(m_services, m_stepX, f.stepX);
  f.stepY = ReadNumber(m_services, m_stepY, f.stepY);
  f.countX = ReadNumber(m_services, m_countX, f.countX);
  f.countY = ReadNumber(m_services, m_countY, f.countY);
  f.shape = m_shape->currentIndex();
  return f;
}

void CDrawDlg::OnShape(int shape) { DrawShapeJob(ToolsOf(m_services), shape, ReadFields()); }
void CDrawDlg::OnArray() { DrawArrayJob(ToolsOf(m_services), ReadFields()); }
void CDrawDlg::OnCopyArray() { CopySelectionInArray(ToolsOf(m_services), ReadFields()); }

void CDrawDlg::OnCamera() {
  if (!m_services.cameraOutline) return;
  // Four buffers of the outline's room each: x, y, the count and one the vision
  // device fills but nothing reads.
  std::vector<double> xs(kCameraOutlinePoints, 0), ys(kCameraOutlinePoints, 0), count(kCameraOutlinePoints, 0);
  // A failed call may have left part of an outline in the buffers; a count of 0 keeps those points
  // from being used. The steps below still run.
  if (!m_services.cameraOutline(xs.data(), ys.data(), count.data())) count[0] = 0;
  const TJobTools tools = ToolsOf(m_services);
  const TCameraScale scale = m_services.cameraScale ? m_services.cameraScale() : TCameraScale{};
  // CameraOutline turns the raw points into an outline with the camera scale, and DrawOutlineJob
  // puts it into the job. Only the first element of the count buffer is read.
  DrawOutlineJob(tools, CameraOutline(xs.data(), ys.data(), count[0], scale, tools));
  // Has to come last, since it works on the job that already holds the new outline.
  if (m_services.completeCutShape) m_services.completeCutShape();
}

// ---------------------------------------------------------------- fill

CFillDialog::CFillDialog(TGeometryServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(402));
  const int l = m_services.Language();
  setWindowTitle(Utf8(Lang(l, "填充", "Fill", "填充")));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  m_scan = Edit(form, this, 1721, Utf8(Lang(l, "扫描间距：", "Distance :", "掃描間距：")), "0.02");
  m_angle = new QComboBox(this);
  m_angle->setObjectName(Id(1727));
  // Editable, so angles other than the three offered can be typed. For that reason ReadFields
  // takes the text of the box and not its index; the start value is the second item, 45.
  m_angle->setEditable(true);
  m_angle->addItems({"0", "45", "90"});
  m_angle->setCurrentIndex(1);
  form->addRow(Utf8(Lang(l, "填充角度：", "Filling angle :", "填充角度：")), m_angle);
  // The two radio buttons exclude each other only because they share a parent, which is Qt's
  // auto-exclusive rule. Moving one into a group box would let both be checked.
  m_one = new QRadioButton(Utf8(Lang(l, "单方向填充", "Unidirectional filling:", "單方向填充")), this);
  m_one->setObjectName(Id(1986));
  m_one->setChecked(true);
  m_cross = new QRadioButton(Utf8(Lang(l, "交叉填充", "Cross filling", "交叉填充")), this);
  m_cross->setObjectName(Id(1987));
  form->addRow(m_one);
  form->addRow(m_cross);
  m_angle2 = Edit(form, this, 1989, Utf8(Lang(l, "填充角度2：", "Filling angle2:", "填充角度2：")), "0");
  m_type = new QComboBox(this);
  m_type->setObjectName(Id(1728));
  // The traditional interface reads the same characters as the simplified one.
  if (l == 1 || l == 2)
    m_type->addItems({Utf8("普通填充"), Utf8("弓形填充"), Utf8("外部填充")});
  else
    m_type->addItems({"Common fill", "Arch filling", "External fill"});
  form->addRow(Utf8(Lang(l, "填充类型：", "FILL TYPE：", "填充型別：")), m_type);
  m_layer = new QComboBox(this);
  m_layer->setObjectName(Id(1976));
  FillLayerList(m_services, m_layer);
  form->addRow(Utf8(Lang(l, "填充层类型：", "Fill layer type:", "填充層型別：")), m_layer);
  auto* fill = Button(this, 1248, Utf8(Lang(l, "填     充", "Filling", "填     充")));
  top->addWidget(fill);
  auto* lines = new QGroupBox(Utf8(Lang(l, "线条填充", "Line fill", "線條填充")), this);
  auto* lf = new QFormLayout(lines);
  m_lineDistance = Edit(lf, lines, 1722, Utf8(Lang(l, "填充间距：", "Distance :", "填充間距：")), "1");
  m_lineCount = Edit(lf, lines, 1723, Utf8(Lang(l, "填充数量：", "Quantity:", "填充數量：")), "1");
  m_out = new QCheckBox(Utf8(Lang(l, "向右或者向外填充", "Right or out", "向右或者向外填充")), lines);
  m_out->setObjectName(Id(1937));
  lf->addRow(m_out);
  auto* lineFill = Button(lines, 1376, Utf8(Lang(l, "执行", "OK", "執行")));
  lf->addRow(lineFill);
  top->addWidget(lines);
  connect(fill, &QPushButton::clicked, this, [this] { RunFill(); });
  connect(lineFill, &QPushButton::clicked, this, [this] { RunLineFill(); });
}

TFillFields CFillDialog::ReadFields() {
  TFillFields& f = m_fields;
  f.scanDistance = ReadNumber(m_services, m_scan, f.scanDistance);
  // The two angles bypass ReadNumber: text that is no number counts as 0 here and no box appears,
  // unlike the distances and the count.
  f.angleDeg = m_angle->currentText().trimmed().toDouble();
  f.cross = m_cross->isChecked() ? 1 : 0;
  f.angle2Deg = m_angle2->text().trimmed().toDouble();
  f.type = m_type->currentIndex();
  // With an empty layer list there is no item data to read, so the fill falls back to kToolLayer1.
  f.layerId = m_layer->currentIndex() >= 0 ? m_layer->currentData().toInt() : kToolLayer1;
  f.lineDistance = ReadNumber(m_services, m_lineDistance, f.lineDistance);
  f.lineCount = ReadNumber(m_services, m_lineCount, f.lineCount);
  f.rightOrOut = m_out->isChecked() ? 1 : 0;
  return f;
}

TFillResult CFillDialog::RunFill(std::optional<int> layerItem) {
  // The argument is a position in the layer box, not a layer id. It is applied before ReadFields
  // so that the id of that item ends up in the fields, and it stays selected for later runs. A
  // position past the end is ignored and the current choice is used, as it is when the button is
  // pressed.
  if (layerItem && *layerItem < m_layer->count()) m_layer->setCurrentIndex(*layerItem);
  return Fill(ToolsOf(m_services), ReadFields());
}

// Changes only the text; the pitch counts from the next fill, when ReadFields parses it.
void CFillDialog::SetScanPitch(double mm) { m_scan->setText(QString::number(mm)); }

TFillResult CFillDialog::RunLineFill() { return LineFill(ToolsOf(m_services), ReadFields()); }

// ---------------------------------------------------------------- break

CBreakDrillDlg::CBreakDrillDlg(TGeometryServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(617));
  const int l = m_services.Language();
  setWindowTitle(Utf8(Lang(l, "画线拆分孔", "Break Drill", "畫線拆分孔")));
  auto* top = new QVBoxLayout(this);
  // The help box is built for the Chinese windows only, so its empty English texts are never
  // shown.
  if (l == 1 || l == 2) {
    auto* help = new QGroupBox(Utf8(Lang(l, "说明", "", "說明")), this);
    auto* hl = new QVBoxLayout(help);
    hl->addWidget(new QLabel(Utf8(Lang(l, "1、拆分参照的孔为线段；", "", "1、拆分參照的孔為線段；")), help));
    hl->addWidget(new QLabel(Utf8(Lang(l, "2、点击获取拆分参照孔；", "", "2、點選獲取拆分參照孔；")), help));
    hl->addWidget(
        new QLabel(Utf8(Lang(l, "3、将要拆分的孔可以是一个或多个。", "", "3、將要拆分的孔可以是一個或多個。")), help));
    top->addWidget(help);
  }
  auto* take = Button(this, 2510, Utf8(Lang(l, "获取拆分参照孔", "Get reference drill", "獲取拆分參照孔")));
  auto* run = Button(this, 2067, Utf8(Lang(l, "执行拆分孔", "Execte break drill", "執行拆分孔")));
  top->addWidget(take);
  top->addWidget(run);
  // The first of two steps: the reference is stored in the dialog, where it waits while the
  // operator selects the contours to split and presses the second button.
  connect(take, &QPushButton::clicked, this, [this] { TakeBreakReference(ToolsOf(m_services), m_reference); });
  connect(run, &QPushButton::clicked, this, [this] {
    const TJobTools tools = ToolsOf(m_services);
    if (!m_reference.taken) {
      // Breaking against nothing would drop every selected contour's outline.
      tools.Notice(BreakRefFailedText(), 0);
      return;
    }
    BreakByReference(tools, m_reference);
  });
}

// ---------------------------------------------------------------- data offset

CDataOffsetDlg::CDataOffsetDlg(TGeometryServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(259));
  setWindowTitle(Utf8(Lang(m_services.Language(), "复制平移", "Data Offset", "複製平移")));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  const int l = m_services.Language();
  m_x = Edit(form, this, 1747, Utf8(Lang(l, "平移量X：", "Offset X:", "平移量X：")), "0.02");
  m_y = Edit(form, this, 1748, Utf8(Lang(l, "平移量Y：", "Offset Y:", "平移量Y：")), "0.02");
  m_angle = Edit(form, this, 1749, Utf8(Lang(l, "旋转角度：", "Rotate angle:", "旋轉角度：")), "0");
  m_refresh = new QCheckBox(Utf8(Lang(l, "平移后刷新", "Refresh after moving", "平移後重新整理")), this);
  m_refresh->setObjectName(Id(1937));
  form->addRow(m_refresh);
  auto* group = new QGroupBox(Utf8(Lang(l, "复制后孔类型", "Drill type of the copies", "複製後孔類型")), this);
  auto* gf = new QFormLayout(group);
  m_useLayer = new QCheckBox(Utf8(Lang(l, "使用新的层类型", "Use a new layer type", "使用新的層類型")), group);
  m_useLayer->setObjectName(Id(1953));
  gf->addRow(m_useLayer);
  m_layer = new QComboBox(group);
  m_layer->setObjectName(Id(1199));
  FillLayerList(m_services, m_layer);
  gf->addRow(Utf8(Lang(l, "新的层类型：", "New layer type:", "新的層類型：")), m_layer);
  top->addWidget(group);
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  // The number of each entry serves both as object name and as the choice of action in the click
  // handler below. The table is gone once the constructor returns, so the handlers must not refer
  // to it.
  const struct {
    int id;
    const char* text;
    int row, column;
  } buttons[] = {{1, Lang(l, "XY同时平移", "Move XY", "XY同時平移"), 0, 0},
                 {1376, "X+", 0, 1},
                 {1379, "X-", 0, 2},
                 {1377, "Y+", 1, 1},
                 {1378, "Y-", 1, 2},
                 {1983, Lang(l, "复制平移", "Copy and move", "複製平移"), 1, 0},
                 {1258, Lang(l, "旋转", "Rotate", "旋轉"), 2, 0}};
  for (const auto& b : buttons) {
    auto* button = Button(this, b.id, Utf8(b.text));
    grid->addWidget(button, b.row, b.column);
    // Copied for the capture: the loop entry it comes from no longer exists when the button is
    // clicked.
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
      // Copy and rotate have handlers of their own. The other five numbers are move directions
      // that OnMove passes on to MoveButtonShift, so a new button with another meaning needs its
      // own branch here.
      if (id == 1983)
        OnCopy();
      else if (id == 1258)
        OnRotate();
      else
        OnMove(id);
    });
  }
}

// Returns 0 when the list is empty. OnCopy passes the same 0 when the check box is off, so
// CopyAndMoveSelection sees no difference between the two cases.
int CDataOffsetDlg::GetNewLayerId() const { return m_layer->currentIndex() >= 0 ? m_layer->currentData().toInt() : 0; }

void CDataOffsetDlg::OnMove(int button) {
  // OffsetValue parses the text itself, so the box of ReadNumber does not appear for these two
  // fields. The button number then decides how the X and Y amounts become the shift.
  const TPoint2d shift = MoveButtonShift(button, OffsetValue(m_x->text().toStdString()), OffsetValue(m_y->text().toStdString()));
  const TBlockWindow window = m_services.blockWindow ? m_services.blockWindow() : TBlockWindow{};
  const std::vector<Handle(DVDrill)> moved = MoveSelection(ToolsOf(m_services), shift.x, shift.y, window);
  // MoveSelection returns the contours it moved. They are selected again only when there are any
  // and the refresh box is not checked.
  if (!moved.empty() && !m_refresh->isChecked() && m_services.reselect) {
    // Selected again after a short pause, so repeated clicks keep nudging them.
    QTimer::singleShot(100, this, [this, moved] { m_services.reselect(moved); });
  }
  // Runs at once, thus before the delayed selection, and also when nothing was moved.
  if (m_services.redrawPreview) m_services.redrawPreview();
}

void CDataOffsetDlg::OnCopy() {
  const TBlockWindow window = m_services.blockWindow ? m_services.blockWindow() : TBlockWindow{};
  // The layer box counts only while its check box is on; otherwise 0 is passed in place of a layer
  // id.
  CopyAndMoveSelection(ToolsOf(m_services), OffsetValue(m_x->text().toStdString()),
                       OffsetValue(m_y->text().toStdString()), window,
                       m_useLayer->isChecked() ? GetNewLayerId() : 0);
}

void CDataOffsetDlg::OnRotate() {
  // The held value is a fixed 0, not the last good angle: a bad entry puts 0 into the edit and the
  // rotation is called with 0.
  const double angle = ReadNumber(m_services, m_angle, 0.0);
  RotateSelection(ToolsOf(m_services), angle);
}

// ---------------------------------------------------------------- array offset

CGetArrayOffsetDlg::CGetArrayOffsetDlg(TGeometryServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(515));
  setWindowTitle(Utf8(Lang(m_services.Language(), "获取阵列偏移", "Get Array Offset", "獲取陣列偏移")));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  m_x1 = Edit(form, this, 2101, "X1:", "0");
  m_y1 = Edit(form, this, 2102, "Y1:", "0");
  m_x2 = Edit(form, this, 2103, "X2:", "0");
  m_y2 = Edit(form, this, 2104, "Y2:", "0");
  m_offsetX = Edit(form, this, 1448, "X:", "0");
  m_offsetY = Edit(form, this, 1451, "Y:", "0");
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  const int l = m_services.Language();
  auto* p1 = Button(this, 1334, Utf8(Lang(l, "获取位置1", "Get position 1", "獲取位置1")));
  auto* p2 = Button(this, 1335, Utf8(Lang(l, "获取位置2", "Get position 2", "獲取位置2")));
  auto* compute = Button(this, 1376, Utf8(Lang(l, "计算偏移量", "Compute offset", "計算偏移量")));
  auto* apply = Button(this, 1024, Utf8(Lang(l, "应   用", "Apply", "應   用")));
  grid->addWidget(p1, 0, 0);
  grid->addWidget(p2, 0, 1);
  grid->addWidget(compute, 1, 0);
  grid->addWidget(apply, 1, 1);
  connect(p1, &QPushButton::clicked, this, [this] { ReadMarkPosition(1); });
  connect(p2, &QPushButton::clicked, this, [this] { ReadMarkPosition(2); });
  connect(compute, &QPushButton::clicked, this, [this] { ComputeOffset(); });
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
}

// As with the rotation angle, nothing is remembered between reads: a refused entry becomes 0 in
// the edit and in the calculation.
double CGetArrayOffsetDlg::Field(QLineEdit* edit) { return ReadNumber(m_services, edit, 0.0); }

bool CGetArrayOffsetDlg::ReadMarkPosition(int which) {
  // An absent service is handled like a mark that was not found: the operator is told, the result
  // is false and the position edits keep their contents.
  const std::optional<TPoint2d> image = m_services.markImagePosition ? m_services.markImagePosition() : std::nullopt;
  if (!image) {
    TEditNotice notice;
    notice.text = Lang(m_services.Language(), "定位失败", "Mark recognize is failed", "定位失敗");
    m_services.base.Ask(notice);
    return false;
  }
  const TPoint2d stage = m_services.stagePosition ? m_services.stagePosition() : TPoint2d{};
  const TCameraScale scale = m_services.cameraScale ? m_services.cameraScale() : TCameraScale{};
  // Combines where the mark lies in the camera image with where the stage stands, using the image
  // size and the camera factor. The stage must therefore not have moved between the image and this
  // reading, or the two would not belong together.
  const TPoint2d p = MarkPosition(image->x, image->y, stage.x, stage.y, scale.imageWidth, scale.imageHeight, scale.kcr);
  // 1 fills the first pair of edits, any other number the second.
  QLineEdit* x = which == 1 ? m_x1 : m_x2;
  QLineEdit* y = which == 1 ? m_y1 : m_y2;
  // The edits are the only store for the positions, so ComputeOffset works with three decimals:
  // 12.34567 is kept as 12.346.
  x->setText(QString::fromStdString(platform::FormatC("%.3f", p.x)));
  y->setText(QString::fromStdString(platform::FormatC("%.3f", p.y)));
  return true;
}

void CGetArrayOffsetDlg::ComputeOffset() {
  // Reads the edits and not the last measurement, so positions typed or corrected by hand count as
  // well.
  const TPoint2d o = ArrayOffset({Field(m_x1), Field(m_y1)}, {Field(m_x2), Field(m_y2)});
  m_offsetX->setText(QString::fromStdString(platform::FormatC("%.3f", o.x)));
  m_offsetY->setText(QString::fromStdString(platform::FormatC("%.3f", o.y)));
}

void CGetArrayOffsetDlg::Apply() {
  // Takes what the two offset edits show now. A computed offset can be changed by hand before it
  // is applied, and an offset can be applied without computing one.
  const double x = Field(m_offsetX), y = Field(m_offsetY);
  if (m_services.setArrayPitch) m_services.setArrayPitch(x, y);
}

namespace {
TGeometryServices& ArrayOffsetServices() {
  // Created on the first call, so it exists whenever another part of the program sets or reads it,
  // whatever the order of start-up.
  static TGeometryServices services;
  return services;
}
}  // namespace

// Must run before CreateArrayOffsetDialog, which copies this set into the new window. Dialogs that
// are already open keep the set they were given.
void SetArrayOffsetServices(TGeometryServices services) { ArrayOffsetServices() = std::move(services); }

// The parent deletes the dialog; when the parent is null, the caller has to.
CGetArrayOffsetDlg* CreateArrayOffsetDialog(QWidget* parent) {
  return new CGetArrayOffsetDlg(ArrayOffsetServices(), parent);
}

// ---------------------------------------------------------------- reduce and expand

CReduceExpandDlg::CReduceExpandDlg(TGeometryServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setObjectName(Id(485));
  setWindowTitle(Utf8(Lang(m_services.Language(), "内缩与外扩", "Reduce And Expand", "內縮與外擴")));
  auto* grid = new QGridLayout(this);
  const int l = m_services.Language();
  // Each row holds the address of a dialog member, through which the loop stores the edit it
  // creates. The order of the rows is the order on screen.
  const struct {
    int edit, button;
    const char* text;
    QLineEdit** field;
  } rows[] = {{1056, RE_BUTTON_X, Lang(l, "X方向", "X direction", "X方向"), &m_x},
              {1058, RE_BUTTON_Y, Lang(l, "Y方向", "Y direction", "Y方向"), &m_y},
              {1057, RE_BUTTON_REDUCE, Lang(l, "内缩", "Reduce", "內縮"), &m_reduce},
              {1059, RE_BUTTON_EXPAND, Lang(l, "外扩", "Expand", "外擴"), &m_expand}};
  int row = 0;
  for (const auto& r : rows) {
    auto* e = new QLineEdit("0", this);
    e->setObjectName(Id(r.edit));
    *r.field = e;
    auto* b = Button(this, r.button, Utf8(r.text));
    grid->addWidget(e, row, 0);
    grid->addWidget(b, row, 1);
    // Copied for the handler, because the row table ends with the constructor.
    const int id = r.button;
    connect(b, &QPushButton::clicked, this, [this, id] { OnButton(id); });
    ++row;
  }
  // Has no edit of its own and is placed below the four rows, where the counter stands after the
  // loop.
  auto* xy = Button(this, RE_BUTTON_XY, Utf8(Lang(l, "XY方向", "XY direction", "XY方向")));
  grid->addWidget(xy, row, 1);
  connect(xy, &QPushButton::clicked, this, [this] { OnButton(RE_BUTTON_XY); });
}

void CReduceExpandDlg::OnButton(int button) {
  // All four amounts are read before the button is looked at, so a bad entry is reported even if
  // this button does not use it. Accepted values stay in m_fields and serve as the held values of
  // the next click.
  m_fields.x = ReadNumber(m_services, m_x, m_fields.x);
  m_fields.y = ReadNumber(m_services, m_y, m_fields.y);
  m_fields.reduce = ReadNumber(m_services, m_reduce, m_fields.reduce);
  m_fields.expand = ReadNumber(m_services, m_expand, m_fields.expand);
  // RunOfButton turns the button and the amounts into the one run that ExpandShrink carries out,
  // so a new button needs a case there as well as a control here.
  ExpandShrink(ToolsOf(m_services), RunOfButton(button, m_fields));
}

}  // namespace editing
