/*
 * Builds a scrolling Qt panel with run, homing, option, mark-list and jog controls, and shows the
 * machine's state on it. A control that other code must reach carries a numeric id as its object
 * name; Control looks it up by that name, so Build has to run before the methods that address
 * controls by id. User actions leave through callbacks such as onCommand and onJogButton, which
 * are tested before each call and may stay unset. State comes back through the Show and Set
 * methods. The mark table mirrors a CMarkListModel that the panel observes but does not delete.
 */
#include "app/process/process_dialog.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/executor/executor_texts.h"
#include "app/params/para_store.h"
#include "app/process/process_dialog_rules.h"
#include "app/process/process_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/vision/mark_list.h"
#include "platform/core/text.h"

namespace {

// Hides the model picker when it loses the focus to anything but its own list.
class CHideOnFocusLoss : public QObject {
 public:
  // The owner is also the QObject parent, so the filter is deleted together with the widget it
  // watches and m_owner cannot dangle.
  explicit CHideOnFocusLoss(QWidget* owner) : QObject(owner), m_owner(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Opening the picker's own drop-down list also takes the focus away, with PopupFocusReason.
    // Hiding on that reason would close the picker before a model could be chosen.
    if (watched == m_owner && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
      m_owner->hide();
    // The event is only observed. Returning true would keep the combo box from handling its own
    // loss of focus.
    return false;
  }

 private:
  QWidget* m_owner;
};

const QColor kListBackground(223, 223, 223);

// Turns an id into the object name used as lookup key, for example 1940 into "1940". Build and
// Control must both go through the same form, and ContinuousJogButton turns it back into a number.
QString Name(int id) { return QString::number(id); }

// The axis lamps by axis (X, Y, Z) and kind (positive limit, negative limit, home, alarm).
constexpr int kLampIds[3][4] = {{1389, 1398, 1405, 1413}, {1423, 1425, 1428, 1430}, {1433, 1436, 1438, 1440}};

// The state is also stored in the property "red", so it can be read from the label without taking
// the style sheet apart. The 7 px radius is half of the 14 px size Build gives the lamps, which
// makes them round.
void PaintLamp(QLabel* lamp, bool red) {
  lamp->setProperty("red", red);
  lamp->setStyleSheet(red ? "background: rgb(255,0,0); border-radius: 7px;"
                          : "background: rgb(0,200,0); border-radius: 7px;");
}
}  // namespace

// The order matters: Build reads m_nLanguage for the captions and m_nTemplate for the page name,
// and ApplySettings needs the controls that Build makes. The parameter store is held by reference
// and has to outlive the panel.
CProcessDialog::CProcessDialog(CParaStore& params, const std::string& programDir, int templateId, QWidget* parent)
    : QScrollArea(parent), m_params(params), m_programDir(programDir), m_nTemplate(templateId) {
  setObjectName("ProcessDialog");
  m_nLanguage = params.Settings.Info.Language.Get();
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Build();
  ApplySettings();
}

// Makes the controls group by group with local helper lambdas. The helpers capture locals by
// reference and are used only inside this method, while the handlers they connect copy the id,
// because those run long after Build has returned.
void CProcessDialog::Build() {
  auto* page = new QWidget;
  page->setObjectName(Name(m_nTemplate));
  // The page becomes the scroll area's widget before it is filled, because Control searches below
  // widget() and Build itself already calls Button() for the jog controls.
  setWidget(page);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  const auto text = [this](int id) { return QString::fromUtf8(process_panel::ControlLabel(id, m_nLanguage)); };
  const auto button = [&, this](int id, QGridLayout* grid, int row, int col, bool hidden = false,
                                bool enabled = true) {
    auto* b = new QPushButton(text(id));
    b->setObjectName(Name(id));
    b->setEnabled(enabled);
    b->setVisible(!hidden);
    // onCommand is tested at the click and not here, so it can be assigned after the panel is
    // constructed. A push button always passes false as the second argument.
    connect(b, &QPushButton::clicked, this, [this, id] {
      if (onCommand) onCommand(id, false);
    });
    grid->addWidget(b, row, col);
    if (hidden) b->hide();
    return b;
  };
  const auto check = [&, this](int id, QGridLayout* grid, int row, int col, int span = 1) {
    auto* c = new QCheckBox(text(id));
    c->setObjectName(Name(id));
    // Unlike a push button, a check box passes its new state on. The clicked signal comes from the
    // user only, so SetChecked does not cause a command.
    connect(c, &QCheckBox::clicked, this, [this, id](bool on) {
      if (onCommand) onCommand(id, on);
    });
    grid->addWidget(c, row, col, 1, span);
    return c;
  };
  // The box is put in the page's column at once. That makes it, and the widgets later added to its
  // grid, descendants of the page, where findChild can reach them.
  const auto group = [&](const QString& title) {
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    column->addWidget(box);
    return grid;
  };

  auto* logo = new QLabel;
  logo->setObjectName(Name(1963));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo);

  // Run control.
  QGridLayout* run = group(QString());
  button(1940, run, 0, 0);
  button(1941, run, 0, 1, false, false);
  button(1943, run, 1, 0, false, false);
  button(1942, run, 1, 1, false, false);
  button(1033, run, 2, 0, true);
  button(1001, run, 2, 1, true);
  button(1009, run, 3, 0, true);
  button(1013, run, 3, 1, true);

  // Homing, zero and counter.
  QGridLayout* home = group(QString());
  button(1038, home, 0, 0);
  button(1025, home, 0, 1);
  button(1036, home, 1, 0);
  button(1043, home, 1, 1);
  check(1757, home, 2, 0, 2);
  button(1464, home, 3, 0);
  button(1848, home, 3, 1);
  auto* countLabel = new QLabel(text(1728));
  countLabel->setObjectName(Name(1728));
  home->addWidget(countLabel, 4, 0);
  m_count = new QLabel("0");
  m_count->setObjectName(Name(1849));
  home->addWidget(m_count, 4, 1);
  button(1859, home, 5, 0);
  auto* vacuum = button(1109, home, 5, 1);
  vacuum->setAutoFillBackground(true);
  auto* spare = new QLabel;
  spare->setObjectName(Name(1850));
  spare->hide();
  home->addWidget(spare, 6, 0);

  // Options and board thickness.
  QGridLayout* options = group(QString());
  check(1526, options, 0, 0, 2);
  check(1869, options, 1, 0, 2);
  // Starts hidden; ApplySettings decides from the axis control mode whether it is shown.
  check(1937, options, 2, 0, 2)->hide();
  button(1377, options, 3, 0, true);
  options->addWidget(new QLabel(m_nLanguage == 1 || m_nLanguage == 2 ? "板子厚度:" : "Thickness:"), 4, 0);
  m_thickness = new QLineEdit("0.000");
  m_thickness->setObjectName(Name(2060));
  // The thickness is stored as it is typed, and again when the edit is left.
  connect(m_thickness, &QLineEdit::editingFinished, this, [this] {
    if (onCommand) onCommand(2060, false);
  });
  connect(m_thickness, &QLineEdit::textEdited, this, [this] {
    if (onCommand) onCommand(2060, false);
  });
  options->addWidget(m_thickness, 4, 1);
  button(2061, options, 5, 0);
  button(2062, options, 5, 1);

  // Manual locating and the mark list.
  QGridLayout* locate = group(QString());
  button(1002, locate, 0, 0);
  button(1021, locate, 0, 1);
  button(1024, locate, 1, 0);
  button(1031, locate, 1, 1);
  button(1026, locate, 2, 0);
  button(1032, locate, 2, 1);
  button(1027, locate, 3, 0);
  button(1029, locate, 3, 1);
  button(1003, locate, 4, 0);
  button(1376, locate, 4, 1, true);
  check(1527, locate, 5, 0, 2)->setEnabled(false);
  check(1541, locate, 6, 0, 2);
  check(1542, locate, 7, 0, 2);
  // These radio buttons share one parent, so Qt keeps them exclusive. They pass true, since a
  // click on a radio button leaves it checked.
  for (int id : {1326, 1328}) {
    auto* radio = new QRadioButton(text(id));
    radio->setObjectName(Name(id));
    radio->hide();
    connect(radio, &QRadioButton::clicked, this, [this, id] {
      if (onCommand) onCommand(id, true);
    });
    locate->addWidget(radio, 8, id == 1326 ? 0 : 1);
  }
  m_markList = new QTableWidget(0, 5);
  m_markList->setObjectName(Name(1034));
  m_markList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One mark at a time: the list's commands act on the selected row.
  m_markList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_markList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_markList->setShowGrid(true);
  m_markList->verticalHeader()->hide();
  const auto heading = [this](const char* simplified, const char* english, const char* traditional) {
    return QString::fromUtf8(res::SelectLangText(m_nLanguage, simplified, english, traditional));
  };
  m_markList->setHorizontalHeaderLabels({heading("序号", "NO.", "序號"), heading("理论坐标", "Theory", "理論座標"),
                                         heading("实际坐标", "Actual", "實際座標"),
                                         heading("模块编号", "ModelNumber", "模組編號"), heading("模板", "Templet", "模板")});
  // Base and text colour are set as a pair, so the entries stay readable on the grey background
  // even if the desktop theme uses light text.
  QPalette listColours = m_markList->palette();
  listColours.setColor(QPalette::Base, kListBackground);
  listColours.setColor(QPalette::Text, Qt::black);
  m_markList->setPalette(listColours);
  m_markList->setMinimumHeight(120);
  locate->addWidget(m_markList, 9, 0, 1, 2);
  m_templateCombo = new QComboBox;
  m_templateCombo->setObjectName(Name(2021));
  m_templateCombo->hide();
  locate->addWidget(m_templateCombo, 10, 0);
  // A double click on a row's model cell puts the picker over it; a choice goes to the
  // row, and leaving the picker hides it.
  connect(m_markList, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    // The row is remembered because the picker's activated signal carries only the index of the
    // chosen model. The handler below uses m_nListItem to know which mark the choice belongs to.
    m_nListItem = row;
    if (column == CMarkListModel::kColumns - 1) OpenModelPicker(row);
    if (column == 0 && row >= 0 && onMarkNumberChosen) onMarkNumberChosen(row);
  });
  // The activated signal is raised by a user's choice only, so filling the picker and setting its
  // index in OpenModelPicker does not assign a model. An empty entry is ignored and leaves the
  // picker open.
  connect(m_templateCombo, &QComboBox::activated, this, [this](int index) {
    const std::string name = m_templateCombo->itemText(index).toStdString();
    if (name.empty()) return;
    if (onModelChosen && m_nListItem >= 0) onModelChosen(m_nListItem, name);
    m_templateCombo->hide();
  });
  m_templateCombo->installEventFilter(new CHideOnFocusLoss(m_templateCombo));

  // Contour selection (hidden).
  QGridLayout* select = group(QString());
  button(1046, select, 0, 0, true);
  button(1054, select, 0, 1, true);
  button(1048, select, 1, 0, true);
  button(1052, select, 1, 1, true);

  // Jog pad with the axis lamps.
  QGridLayout* jog = group(QString());
  const bool exchanged = m_params.DevicePara.Info.ExchangeDirectXY.Get() != 0;
  // The pictures of left, right, up and down; with X and Y exchanged they move round.
  const int leftId = exchanged ? 1121 : 1114, rightId = exchanged ? 1092 : 1079;
  const int upId = exchanged ? 1079 : 1092, downId = exchanged ? 1114 : 1121;
  const std::pair<int, QStyle::StandardPixmap> arrows[] = {{leftId, QStyle::SP_ArrowLeft},
                                                            {rightId, QStyle::SP_ArrowRight},
                                                            {upId, QStyle::SP_ArrowUp},
                                                            {downId, QStyle::SP_ArrowDown}};
  const auto jogButton = [&, this](int id, int row, int col) {
    auto* b = new QToolButton;
    b->setObjectName(Name(id));
    b->setText(text(id));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(b, &QToolButton::clicked, this, [this, id] {
      if (onCommand) onCommand(id, false);
    });
    jog->addWidget(b, row, col);
    return b;
  };
  jogButton(1092, 0, 1);
  jogButton(1114, 1, 0);
  jogButton(1479, 1, 1)->setToolButtonStyle(Qt::ToolButtonTextOnly);
  jogButton(1079, 1, 2);
  jogButton(1121, 2, 1);
  // This has to follow the jogButton calls above, since Button returns null for an id that has not
  // been added yet.
  for (const auto& [id, pixmap] : arrows) Button(id)->setIcon(style()->standardIcon(pixmap));
  jogButton(1102, 0, 3)->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  jogButton(1482, 1, 3)->setToolButtonStyle(Qt::ToolButtonTextOnly);
  jogButton(1123, 2, 3)->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  jogButton(1125, 0, 4)->setToolButtonStyle(Qt::ToolButtonTextOnly);
  jogButton(1108, 2, 4)->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Both stay hidden unless ApplySettings finds HaveCCDAxis set.
  Button(1125)->hide();
  Button(1108)->hide();
  auto* continuous = new QCheckBox(text(1841));
  continuous->setObjectName(Name(1841));
  connect(continuous, &QCheckBox::clicked, this, [this](bool on) {
    if (onCommand) onCommand(1841, on);
  });
  jog->addWidget(continuous, 3, 0, 1, 2);
  m_stepCombo = new QComboBox;
  m_stepCombo->setObjectName(Name(2049));
  for (const char* step : process_panel::JogSteps()) m_stepCombo->addItem(step);
  // Preselects the sixth entry, as the index counts from zero. JogStepMm later converts the
  // entry's text to a number, so the entries of JogSteps must be plain numbers.
  m_stepCombo->setCurrentIndex(5);
  jog->addWidget(m_stepCombo, 3, 2, 1, 2);
  auto* unused = new QLineEdit("2");
  unused->setObjectName(Name(1050));
  unused->hide();
  jog->addWidget(unused, 4, 4);
  const char* axes[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    jog->addWidget(new QLabel(axes[axis]), 4 + axis, 0);
    // The axis gives the row and the kind gives the column. Axis 1 (Y) with kind 2 (home) is id
    // 1428 in row 5, column 3. ShowAxisLamp uses the same table, so the indices must mean the same
    // in both places.
    for (int kind = 0; kind < 4; ++kind) {
      auto* lamp = new QLabel;
      lamp->setObjectName(Name(kLampIds[axis][kind]));
      lamp->setFixedSize(14, 14);
      PaintLamp(lamp, false);
      jog->addWidget(lamp, 4 + axis, 1 + kind);
    }
  }
  auto* temperature = new QLabel(text(1487));
  temperature->setObjectName(Name(1487));
  // The temperature text and its lamp stay hidden until ShowLaserTemperature is called for the
  // first time.
  temperature->hide();
  jog->addWidget(temperature, 7, 0, 1, 2);
  auto* temperatureLamp = new QLabel;
  temperatureLamp->setObjectName(Name(1445));
  temperatureLamp->setFixedSize(14, 14);
  PaintLamp(temperatureLamp, false);
  temperatureLamp->hide();
  jog->addWidget(temperatureLamp, 7, 2);
  for (int id : {1493, 1494}) {
    auto* radio = new QRadioButton(text(id));
    radio->setObjectName(Name(id));
    radio->hide();
    connect(radio, &QRadioButton::clicked, this, [this, id] {
      if (onCommand) onCommand(id, true);
    });
    jog->addWidget(radio, 8, id == 1493 ? 0 : 2, 1, 2);
  }
  column->addStretch(1);
  // Continuous jog takes the mouse from every window of the panel (see eventFilter);
  // the panel's background reports moves without a held button too.
  page->installEventFilter(this);
  page->setMouseTracking(true);
  // This must come after the last control is added: findChildren returns only what exists now, and
  // a widget added later would not report its mouse events to eventFilter.
  for (QWidget* child : page->findChildren<QWidget*>()) {
    child->installEventFilter(this);
    if (qobject_cast<QGroupBox*>(child)) child->setMouseTracking(true);
  }
}

// Gives the id if the object is one of the six buttons that jog while held, and 0 for anything
// else. Null and names that are not numbers also give 0, so a result of childAt can be passed in
// unchecked. The step controls 1102, 1123, 1479 and 1482 are not among them.
int CProcessDialog::ContinuousJogButton(const QObject* object) {
  if (!object) return 0;
  bool ok = false;
  const int id = object->objectName().toInt(&ok);
  if (!ok) return 0;
  for (int jog : {1114, 1079, 1092, 1121, 1125, 1108})
    if (id == jog) return id;
  return 0;
}

// Sees the events of the page and its children. It fits the mark table's columns on a resize and,
// while the continuous box is checked, turns presses and releases into onJogButton calls. The rest
// goes to QScrollArea::eventFilter, which needs the page's resize events to update the scroll
// bars.
bool CProcessDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == m_markList && type == QEvent::Resize) {
    // Number, module and model narrow; the two positions share the rest of the list's
    // width, which the panel's layout gives it.
    const int shared = (m_markList->width() - 165) / 2;
    const int widths[5] = {40, shared, shared, 50, 70};
    for (int column = 0; column < 5; ++column) m_markList->setColumnWidth(column, widths[column]);
  }
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                     type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
  // In step mode mouse events pass through untouched, so the jog buttons work as normal clicks.
  if (!mouse || !ContinuousJog()) return QScrollArea::eventFilter(watched, event);
  auto* m = static_cast<QMouseEvent*>(event);
  QWidget* page = widget();
  // The window under the cursor, whichever window holds the mouse since the press.
  QWidget* under = page->childAt(page->mapFromGlobal(m->globalPosition().toPoint()));
  // Comes from the widget that received the event, which during a drag is still the one that was
  // pressed; the window under the cursor may be another.
  const int pressedId = ContinuousJogButton(watched);
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && m->button() == Qt::LeftButton) {
    if (!pressedId) return QScrollArea::eventFilter(watched, event);
    // The button never sees the press: no click, and so no step, follows the hold.
    if (type == QEvent::MouseButtonPress && onJogButton) onJogButton(pressedId, true);
    // Qt sends the second press of a double click as MouseButtonDblClick. It is swallowed like the
    // first press but does not call onJogButton.
    return true;
  }
  if (type == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
    // The release is reported with the id under the cursor, not the pressed one, so the receiver
    // must not match ids. After a press on 1114 and a drag onto an empty area it gets 0 and false.
    // A release that began elsewhere is reported too.
    if (onJogButton) onJogButton(ContinuousJogButton(under), false);
    // A jog button that never saw the press must not see the release either. Releases of other
    // widgets go on, so that ordinary buttons still click.
    return pressedId != 0 || QScrollArea::eventFilter(watched, event);
  }
  if (type == QEvent::MouseMove) {
    // Boxes and labels count as background because they cover most of the panel without being
    // controls. Moving onto one of them during a hold is how the receiver learns that the cursor
    // has left the button.
    const bool background = !under || under == page || qobject_cast<QGroupBox*>(under) || qobject_cast<QLabel*>(under);
    if (background && onMouseOverBackground) onMouseOverBackground();
  }
  return QScrollArea::eventFilter(watched, event);
}

bool CProcessDialog::focusNextPrevChild(bool next) {
  // A focused button that turns itself off or hides (Start as it starts a job) hands the
  // focus on through here. The scroll area would then scroll to the widget that takes
  // it, and the buttons the operator just clicked would leave the view under the
  // cursor: that move keeps the panel where it is. Tab and Backtab still scroll.
  const QWidget* from = focusWidget();
  if (from && (!from->isEnabled() || from->isHidden())) return QWidget::focusNextPrevChild(next);
  return QScrollArea::focusNextPrevChild(next);
}

// Brings the freshly built controls in line with the stored parameters. It only needs to show what
// Build hid, and it replaces the captions of buttons whose meaning depends on the configuration.
void CProcessDialog::ApplySettings() {
  auto& global = m_params.GlobalPara.Info;
  auto& dev = m_params.DevicePara.Info;
  const auto show = [this](int id, bool on) {
    if (QWidget* w = Control(id)) w->setVisible(on);
  };
  SetChecked(1542, global.UseMarkPointBindMode.Get() != 0);
  SetChecked(1869, global.NoAllProcess.Get() != 0);
  SetChecked(1937, global.UseAutoProcess.Get() != 0);
  SetChecked(1526, global.NoAutoLocAsRepeatCut.Get() != 0);
  SetChecked(1541, true);
  ShowProcessCount(static_cast<unsigned>(m_params.ControlPara.Info.ProcessCount.Get()));

  const auto logo = std::filesystem::path(m_programDir) / "Logo.bmp";
  std::error_code ec;
  // With an empty program directory the path would be just "Logo.bmp" and would be looked up in
  // the working directory, so that case is left out. The error_code overload reports a failed
  // check as false and does not throw.
  if (!m_programDir.empty() && std::filesystem::exists(logo, ec)) {
    // A size of zero or less counts as not set: width 0 and height 80 give a logo of 295 by 80.
    // The picture is stretched to that size without keeping its proportions.
    const int width = dev.OemLogoWidth.Get() > 0 ? dev.OemLogoWidth.Get() : 295;
    const int height = dev.OemLogoHeight.Get() > 0 ? dev.OemLogoHeight.Get() : 100;
    QPixmap picture(QString::fromStdString(logo.string()));
    if (!picture.isNull())
      static_cast<QLabel*>(Control(1963))->setPixmap(picture.scaled(width, height, Qt::IgnoreAspectRatio));
  }
  show(1859, global.UseGlow.Get() != 0);
  const int mode = dev.AxisCtrlMode.Get();
  if (mode == 1) {
    show(1493, true);
    show(1494, true);
  } else if (mode == 2) {
    Button(1493)->setText(QString::fromUtf8(res::SelectLangText(m_nLanguage, "切割头1", "Cut1", "切割頭1")));
    Button(1494)->setText(QString::fromUtf8(res::SelectLangText(m_nLanguage, "切割头2", "Cut2", "切割頭2")));
    show(1493, true);
    show(1494, true);
  }
  // Mode 0 counts only together with UseAutoStardardCut, and mode 4 does not count at all. The
  // check box 1937 also needs DoubleAdgMode to be 0, so mode 3 with DoubleAdgMode 1 leaves it
  // hidden.
  const bool automation = mode == 1 || mode == 2 || mode == 3 || mode == 5 || (mode == 0 && global.UseAutoStardardCut.Get());
  show(1937, automation && dev.DoubleAdgMode.Get() == 0);
  show(1125, global.HaveCCDAxis.Get() != 0);
  show(1108, global.HaveCCDAxis.Get() != 0);
  // This writes to the shared parameter store: constructing the panel resets the camera id in use
  // to the left one.
  dev.UsingCCDID = dev.LeftCCDID.Get();
  // Both features share button 1377, and the mirror setting wins if both are on. With neither, the
  // button stays hidden as Build left it.
  if (dev.HighAndLowPowerMirror.Get()) {
    Button(1377)->setText(res::DialogText("高低镜头", m_nLanguage));
    show(1377, true);
  } else if (dev.HaveAoiCheck.Get()) {
    Button(1377)->setText("AOI");
    show(1377, true);
  }
  show(1109, global.UseShortCut.Get() != 0);
  SetVacuumColour(0x00C800);
}

// Returns null for an id that is not on the panel; callers that take ids from outside have to
// allow for that.
QWidget* CProcessDialog::Control(int id) const { return widget() ? widget()->findChild<QWidget*>(Name(id)) : nullptr; }

// Also null if the id belongs to a control that is not a button, such as a label.
QAbstractButton* CProcessDialog::Button(int id) const { return qobject_cast<QAbstractButton*>(Control(id)); }

QString CProcessDialog::RepeatIdleText() const {
  return QString::fromUtf8(process_panel::ControlLabel(1033, m_nLanguage));
}

// Unknown ids are passed over, so the id lists of process_panel may name controls this panel does
// not have.
void CProcessDialog::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

// Switches the panel between running and idle. The layer callback is called in both cases, before
// the operation mode is looked at.
void CProcessDialog::SetRunState(bool running) {
  if (enableLayerSetControls) enableLayerSetControls(!running);
  if (running) {
    SetEnabled(1001, false);
    // A running repeat keeps its button so it can be stopped.
    if (Button(1033)->text() == RepeatIdleText()) SetEnabled(1033, false);
    SetEnabled(1009, true);
    SetEnabled(1013, true);
    for (int id : process_panel::RunningDisabled()) SetEnabled(id, false);
    EnableJogControls(false);
    if (enableReelControls) enableReelControls(false);
    return;
  }
  // An operator's panel keeps its setting commands disabled after a run.
  if (m_params.Settings.Info.OperationMode.Get() == 3) return;
  for (int id : process_panel::IdleEnabled()) SetEnabled(id, true);
  SetEnabled(1009, false);
  SetEnabled(1013, false);
  EnableJogControls(true);
  if (enableReelControls) enableReelControls(true);
}

void CProcessDialog::EnableJogControls(bool enable) {
  for (int id : process_panel::JogControls()) SetEnabled(id, enable);
}

// Enabling also puts the idle caption back on 1033, which SetRunState takes as the sign that no
// repeat is running. Disabling leaves the caption alone.
void CProcessDialog::SetCommandsEnabled(bool enable) {
  if (enable) {
    Button(1033)->setText(RepeatIdleText());
    for (int id : process_panel::CommandsEnabled()) SetEnabled(id, true);
  } else {
    for (int id : process_panel::CommandsDisabled()) SetEnabled(id, false);
  }
}

void CProcessDialog::EnableZeroButtons() {
  SetEnabled(1025, true);
  SetEnabled(1043, true);
}

// Sets the four run buttons from the flags. For repeating and homing it changes only the captions
// of 1033 and 1038; whether those two are enabled is decided elsewhere.
void CProcessDialog::ShowRunButtons(bool start, bool stop, bool pause, bool resume, bool repeating, bool homing,
                                    bool stopCut) {
  SetEnabled(1940, start);
  SetEnabled(1941, stop);
  SetEnabled(1943, pause);
  SetEnabled(1942, resume);
  Button(1033)->setText(repeating ? QString::fromStdString(process_text::Text(process_text::kStopRepeat, m_nLanguage))
                                  : RepeatIdleText());
  Button(1038)->setText(homing ? QString::fromStdString(process_text::Text(process_text::kStop, m_nLanguage))
                               : QString::fromUtf8(process_panel::ControlLabel(1038, m_nLanguage)));
  // The stop-cutting command disables its own button until the next start.
  if (stopCut) SetEnabled(1013, false);
}

void CProcessDialog::ShowProcessCount(unsigned count) { m_count->setText(QString::number(count)); }

void CProcessDialog::ShowAxisLamp(int axis, int kind, bool red) {
  // Keeps an axis or kind outside the table from reading past the end of kLampIds.
  if (axis < 0 || axis > 2 || kind < 0 || kind > 3) return;
  if (auto* lamp = qobject_cast<QLabel*>(Control(kLampIds[axis][kind]))) PaintLamp(lamp, red);
}

void CProcessDialog::SetVacuumColour(int rgb) {
  QAbstractButton* vacuum = Button(1109);
  // The value is a Windows colour (0x00BBGGRR).
  const QColor colour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  vacuum->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
  vacuum->setProperty("faceColour", rgb);
}

void CProcessDialog::ShowPlatformRadio(int index) {
  // Index 1 selects 1494 and every other value 1493. Checking one clears the other, and since
  // setChecked raises no clicked signal, no command follows.
  if (auto* radio = qobject_cast<QRadioButton*>(Control(index == 1 ? 1494 : 1493))) radio->setChecked(true);
}

void CProcessDialog::EnableProtectedControls() {
  for (int id : {1526, 1757, 1869, 2060, 2061, 2062}) SetEnabled(id, true);
}

void CProcessDialog::ShowBoardThickness(double mm) { m_thickness->setText(QString::asprintf("%.3f", mm)); }

// A temperature of zero or less counts as no reading and gets the text without a number. The lamp
// colour comes from the caller and is not derived from the temperature.
void CProcessDialog::ShowLaserTemperature(double celsius, bool red) {
  auto* label = static_cast<QLabel*>(Control(1487));
  const std::string text = celsius > 0 ? platform::FormatC(ExecutorText(32862, m_nLanguage).c_str(), celsius)
                                       : ExecutorText(32863, m_nLanguage);
  label->setText(QString::fromStdString(text));
  label->show();
  auto* lamp = static_cast<QLabel*>(Control(1445));
  PaintLamp(lamp, red);
  lamp->show();
}

void CProcessDialog::SetChecked(int id, bool checked) {
  if (QAbstractButton* b = Button(id)) {
    // Blocks the button's signals while the state is set, so that showing a stored value is not
    // taken for a user's action.
    const QSignalBlocker quiet(b);
    b->setChecked(checked);
  }
}

void CProcessDialog::SetButtonText(int id, const std::string& text) {
  if (QAbstractButton* b = Button(id)) b->setText(QString::fromStdString(text));
}

std::string CProcessDialog::ButtonText(int id) const {
  const QAbstractButton* b = Button(id);
  return b ? b->text().toStdString() : std::string();
}

bool CProcessDialog::IsChecked(int id) const {
  const QAbstractButton* b = Button(id);
  return b && b->isChecked();
}

// Bit 4 of the input word stands for the exhaust and bit 6 for the shutter; 0x50 has both set. The
// captions name the action a click would take, so an open exhaust gets kExhaustOff. With on false
// the word is ignored and both count as closed.
void CProcessDialog::ShowIoButtonStates(bool on, uint32_t inputWord) {
  const bool exhaustOpen = on && (inputWord & (1u << 4));
  const bool shutterOpen = on && (inputWord & (1u << 6));
  // The captions are kept in members as well, because SetButtonText does nothing for an id that
  // has no button here. IoButtonText answers from the members.
  m_exhaustText = process_text::Text(exhaustOpen ? process_text::kExhaustOff : process_text::kExhaustOn, m_nLanguage);
  m_shutterText = process_text::Text(shutterOpen ? process_text::kShutterOff : process_text::kShutterOn, m_nLanguage);
  SetButtonText(1458, m_exhaustText);
  SetButtonText(1462, m_shutterText);
}

std::string CProcessDialog::IoButtonText(int id) const {
  if (id == 1458) return m_exhaustText;
  if (id == 1462) return m_shutterText;
  return {};
}

bool CProcessDialog::ContinuousJog() const {
  const QAbstractButton* b = Button(1841);
  return b && b->isChecked();
}

double CProcessDialog::JogStepMm() const { return m_stepCombo->currentText().toDouble(); }

// Text that is not a number, including an empty edit, gives 0. As the command is sent on each
// keystroke, its handler can read half-typed values: typing 1.25 into an empty edit passes through
// 1 and 1.2.
double CProcessDialog::BoardThicknessEdit() const { return m_thickness->text().toDouble(); }

// Takes the observer off the model so that it no longer refers to this panel. The model must still
// exist at this point, or ShowMarkList(nullptr) must have been called before it was deleted.
CProcessDialog::~CProcessDialog() {
  if (m_markModel) m_markModel->SetObserver(nullptr);
}

void CProcessDialog::ShowMarkList(CMarkListModel* list) {
  // The previous model is released first; otherwise it would go on refilling the table after
  // another list has taken its place.
  if (m_markModel) m_markModel->SetObserver(nullptr);
  m_markModel = list;
  if (!m_markModel || !m_markList) return;
  QPointer<CProcessDialog> self(this);
  m_markModel->SetObserver([self] {
    // The refill is queued, so it runs from the event loop after the change that caused it has
    // finished, and not in the middle of a table signal. The weak pointer is tested when the model
    // reports and again when the refill runs, as the panel can be destroyed in between.
    if (self) QMetaObject::invokeMethod(self.data(), [self] {
        if (self) self->RefillMarkList();
      }, Qt::QueuedConnection);
  });
  connect(m_markList, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!m_markModel) return;
    const QList<QTableWidgetItem*> items = m_markList->selectedItems();
    const int row = items.isEmpty() ? -1 : items.front()->row();
    // No selection is passed to the model as -1. The comparison avoids selecting again what the
    // model already has selected.
    if (row != m_markModel->Selected()) m_markModel->Select(row);
  });
  m_markList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_markList, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int row = m_markList->rowAt(at.y());
    if (row < 0 || !m_markModel) return;
    // The row is selected before the menu is made, because the menu's commands act on the selected
    // mark and a right click may land on another row.
    m_markModel->Select(row);
    const TMarkListMenu items = markListMenu ? markListMenu(row) : TMarkListMenu{};
    if (!items.Shown()) return;
    QMenu menu(this);
    menu.setObjectName("MARKLIST");
    for (const TMarkListMenu::TItem& item : items.items) {
      QAction* action = menu.addAction(QString::fromStdString(item.text));
      action->setData(item.id);
      action->setEnabled(item.enabled);
    }
    QAction* chosen = menu.exec(m_markList->viewport()->mapToGlobal(at));
    // exec waits until the menu closes and returns null if it is dismissed. A chosen entry goes
    // the same way as a button press, with its id as the command.
    if (chosen && onCommand) onCommand(chosen->data().toInt(), false);
  });
  RefillMarkList();
}

void CProcessDialog::OpenModelPicker(int row) {
  QTableWidgetItem* cell = m_markList->item(row, CMarkListModel::kColumns - 1);
  if (!cell) return;
  // visualItemRect gives its rectangle in viewport coordinates, so the picker must be a child of
  // the viewport to land on the cell. Changing the parent hides a widget, which is why show() is
  // called afterwards.
  m_templateCombo->setParent(m_markList->viewport());
  m_templateCombo->setGeometry(m_markList->visualItemRect(cell));
  m_templateCombo->clear();
  const std::vector<std::string> names = modelNames ? modelNames() : std::vector<std::string>{};
  const QFontMetrics metrics(m_templateCombo->font());
  int pick = 0;
  int widest = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const QString name = QString::fromStdString(names[i]);
    m_templateCombo->addItem(name);
    // The last entry of the cell's name counts, as the list is searched to its end.
    if (name.compare(cell->text(), Qt::CaseInsensitive) == 0) pick = static_cast<int>(i);
    widest = std::max(widest, metrics.horizontalAdvance(name));
  }
  m_templateCombo->setCurrentIndex(names.empty() ? -1 : pick);
  // Lets the drop-down list grow wider than the narrow model column, so long names are not cut
  // off.
  m_templateCombo->view()->setMinimumWidth(widest + 10);
  m_templateCombo->show();
  m_templateCombo->raise();
  // The picker needs the focus, because the filter that hides it again reacts to losing it.
  m_templateCombo->setFocus();
}

void CProcessDialog::RefillMarkList() {
  if (!m_markModel || !m_markList) return;
  const std::vector<CMarkListModel::TRow> rows = m_markModel->Rows();
  const int selected = m_markModel->Selected();
  // Clearing and restoring the selection below would otherwise raise itemSelectionChanged, and its
  // handler would pass -1 to the model and lose the selected mark.
  const QSignalBlocker block(m_markList);
  m_markList->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < CMarkListModel::kColumns; ++c) {
      QTableWidgetItem* item = m_markList->item(r, c);
      // Rows added by setRowCount have no items yet. Existing ones are reused and only get a new
      // text.
      if (!item) {
        item = new QTableWidgetItem;
        m_markList->setItem(r, c, item);
      }
      item->setText(QString::fromStdString(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]));
    }
  m_markList->clearSelection();
  if (selected >= 0) m_markList->selectRow(selected);
}
