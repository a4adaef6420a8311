/*
 * Builds the scanner page's widgets in code and carries texts between them and m_rules, which
 * holds the working values. ShowValues fills the controls from m_rules.Texts(), and ReadControls
 * gathers them into a map for Read, Calculate or Save. Controls are looked up by their id as
 * object name, so Build has to run before anything that calls Control. Direction picks take
 * another path: they go straight into the device parameters and are saved at once. The guarded
 * controls start locked, open with the password and lock again whenever the page is shown or
 * hidden.
 */
#include "app/settings/scanner_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QMetaObject>
#include <QVBoxLayout>
#include <array>

#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/settings/scanner_directions.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_texts.h"

namespace {

// A fixed text of the page in the interface language.
QString ScannerPageText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// The data direction picture and the pickers' pictures: the data's X and Y axes as
// the head sees them through a matrix (m11, m12, m21, m22), drawn from the centre with
// their letters at the tips.
constexpr int kAxesPictureSize = 40;
constexpr int kDataDirectionPicture = 496;

// Each column of the matrix is the direction in which one data axis points for the head: (m11,
// m21) for X and (m12, m22) for Y. For {0, 1, -1, 0}, X gets (0, -1) and is drawn downwards, and Y
// gets (1, 0) and is drawn to the right.
QPixmap ScannerAxesPicture(const std::array<double, 4>& m) {
  QPixmap picture(kAxesPictureSize, kAxesPictureSize);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kAxesPictureSize / 2.0, kAxesPictureSize / 2.0);
  const double reach = kAxesPictureSize * 0.32;
  auto axis = [&](double dx, double dy, const QColor& colour, const char* letter) {
    // Screen Y grows downwards, scanner Y upwards.
    const QPointF tip = centre + QPointF(dx * reach, -dy * reach);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(centre, tip);
    // The arrowhead is two strokes from the tip: back runs 5 pixels towards the centre and side 3
    // pixels across it. For an axis pointing right, dx = 1 and dy = 0, back is (-5, 0) and side is
    // (0, 3).
    const QPointF back = QPointF(-dx, dy) * 5.0, side = QPointF(dy, dx) * 3.0;
    painter.drawLine(tip, tip + back + side);
    painter.drawLine(tip, tip + back - side);
    const QPointF label = centre + QPointF(dx * (reach + 6), -dy * (reach + 6));
    painter.drawText(QRectF(label.x() - 5, label.y() - 6, 10, 12), Qt::AlignCenter, QString::fromLatin1(letter));
  };
  axis(m[0], m[2], QColor(200, 0, 0), "X");
  axis(m[1], m[3], QColor(0, 120, 0), "Y");
  return picture;
}


using namespace settings::scanner_ids;

constexpr int kPickerHead1 = 1061;
constexpr int kPickerHead2 = 1062;
constexpr int kCutQuick = 2064;
constexpr int kCutCareful = 2065;
constexpr int kNothingButton = 1018;
constexpr int kTestDirectionButton = 1084;
constexpr int kVerifyDirectionButton = 1085;

// The controls the settings password guards (the hidden ones of the template that this
// page does not build are left out).
constexpr int kGuardedIds[] = {kLaserMode, kCaliFactor,     kTheory,         kActual,        kChooseFile1,
                               kChooseFile2, kChooseFile3, kMaxBlockWidth,  kMaxBlockHeight, kMinBlockWidth,
                               kMinBlockHeight, kBlockDefaults, kCalculate, kAdjustDefaults, kPickerHead1,
                               kPickerHead2, kCutQuick,   kCutCareful};

QString Id(int id) { return QString::number(id); }

}  // namespace

// services.params must not be null, because m_rules binds to it in the initialiser list. The
// cutter may be null: the rules then keep their own current head and no direction test is made.
CScannerSettingDialog::CScannerSettingDialog(const settings::TSettingsServices& services,
                                             std::unique_ptr<settings::IScannerMachine> machine, QWidget* parent)
    : QWidget(parent), m_services(services), m_machine(std::move(machine)), m_rules(*services.params) {
  m_template = m_rules.Sgcp() ? 661 : 279;
  setObjectName(Id(m_template));
  chooseFile = [this](const std::string& ext, const std::string& name, const std::string& filter) {
    // "Name(patterns)|patterns" becomes Qt's "Name(patterns)".
    const std::string qtFilter = filter.substr(0, filter.find('|'));
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(name),
                                                      QString::fromStdString(qtFilter));
    (void)ext;
    if (file.isEmpty()) return std::optional<std::string>();
    return std::optional<std::string>(file.toStdString());
  };
  // Build comes first because the steps below look controls up by id. The current head is set
  // before OnCreate, since on SGCP machines OnCreate loads the adjustments of whichever head the
  // rules hold at that moment.
  Build();
  if (m_services.cutter) m_rules.SetCurrentHead(m_services.cutter->CurrentHead());
  m_rules.OnCreate();
  auto* head1 = findChild<QComboBox*>(Id(kPickerHead1));
  auto* head2 = findChild<QComboBox*>(Id(kPickerHead2));
  // Setting an index fires currentIndexChanged, which leads to PickDirection. Without the flag,
  // opening the page with a matrix that is in no table entry would select entry 7 and write that
  // entry's matrix over the real one.
  m_filling = true;
  head1->setCurrentIndex(settings::DirectionEntryOf(settings::HeadMatrix(m_services.params->DevicePara, 1)));
  head2->setCurrentIndex(settings::DirectionEntryOf(settings::HeadMatrix(m_services.params->DevicePara, 2)));
  m_filling = false;
  // The file field is not among the guarded ids, so disabling it once is enough. The button is
  // guarded, so SetLocked has to switch it off again after an unlock.
  if (m_services.params->DevicePara.Info.AxisCtrlMode != 2 && m_services.params->DevicePara.Info.AxisCtrlMode != 4) {
    Control(kCorFile2)->setEnabled(false);
    Control(kChooseFile2)->setEnabled(false);
  }
  ShowValues();
  SetLocked(true);
  if (m_services.cutter) SetDirectionCard(m_services.cutter->Scanner());
}

CScannerSettingDialog::~CScannerSettingDialog() = default;

// Replaces the direction test, so at most one exists at a time. A null card leaves none, and
// DirectionButton then does nothing. The card is handed on as a plain pointer and this page does
// not own it.
void CScannerSettingDialog::SetDirectionCard(XIScanner* card) {
  m_direction.reset();
  if (!card) return;
  DVCutter* cutter = m_services.cutter;
  // The head is asked for through a callback, not passed as a number, so a head switched later is
  // seen by the test. Without a cutter it is head 1.
  m_direction = std::make_unique<settings::CDirectionTest>(
      *m_services.params, card, [cutter] { return cutter ? cutter->CurrentHead() : 1; }, m_rules, *m_machine);
  // The page is the receiver of the queued call, so Qt drops the call if the page is destroyed
  // before it is delivered.
  m_direction->onDone = [this](settings::CDirectionTest::EMode mode) {
    // From the worker's thread: the caption goes back on the window's thread.
    QMetaObject::invokeMethod(
        this,
        [this, mode] {
          const bool test = mode == settings::CDirectionTest::kTest;
          if (auto* b = qobject_cast<QPushButton*>(Control(test ? kTestDirectionButton : kVerifyDirectionButton)))
            b->setText(QString::fromStdString(
                settings::Text(test ? settings::kTextTestDirection : settings::kTextVerifyDirection)));
        },
        Qt::QueuedConnection);
  };
}

// One handler serves both test buttons, and the caption holds the state: a button showing its own
// text is idle, any other text means its test is running. When a run ends by itself, onDone puts
// the own text back, so the next click starts again.
void CScannerSettingDialog::DirectionButton(int button) {
  auto* b = qobject_cast<QPushButton*>(Control(button));
  if (!b || !m_direction) return;
  const bool test = button == kTestDirectionButton;
  const QString own =
      QString::fromStdString(settings::Text(test ? settings::kTextTestDirection : settings::kTextVerifyDirection));
  m_direction->SetMode(test ? settings::CDirectionTest::kTest : settings::CDirectionTest::kVerify);
  if (b->text() == own) {
    // The caption changes only if Start succeeds; otherwise the button would offer to stop a test
    // that is not running.
    if (m_direction->Start()) b->setText(QString::fromStdString(settings::Text(settings::kTextStop)));
  } else {
    m_direction->Stop();
    b->setText(own);
  }
}

// The search covers nested children too, so it also finds the adjustment fields inside the group
// box of template 661. It gives null for an id that the current template did not build, and code
// that loops over ids has to allow for that.
QWidget* CScannerSettingDialog::Control(int id) const { return findChild<QWidget*>(Id(id)); }

// Creates the controls of the page and connects them. Some are created hidden rather than left
// out, because other methods look them up by id.
void CScannerSettingDialog::Build() {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  int row = 0;
  // row is captured by reference, so each ++row below moves the following fields down a line. A
  // field takes two grid columns: column 0 uses 0 and 1, column 1 uses 2 and 3, which leaves 4
  // free for a button.
  auto field = [&](int id, const char* label, int column = 0) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Id(id));
    grid->addWidget(new QLabel(ScannerPageText(label), this), row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    return edit;
  };
  auto button = [this](int id, const char* caption) {
    auto* b = new QPushButton(ScannerPageText(caption), this);
    b->setObjectName(Id(id));
    return b;
  };
  field(kLaserOnDelay, "开激光延时：");
  field(kLaserOffDelay, "关激光延时：", 1);
  ++row;
  field(kMarkDelay, "刻画延时：");
  field(kJumpDelay, "空跑延时：", 1);
  ++row;
  field(kPolygonDelay, "多边形延时：");
  field(kJumpLength, "可变空跑最大长度：", 1);
  ++row;
  field(kMinJumpDelay, "可变空跑最小延时：");
  field(kEdgeLevel, "EdgeLevel", 1);
  // A hidden field is still found by Control, so its value keeps making the round trip through
  // ShowValues and ReadControls and is still checked on a save.
  Control(kEdgeLevel)->setVisible(false);
  ++row;
  field(kJumpSpeed, "空跑速度：");
  field(kMarkSpeed, "刻画速度：", 1);
  ++row;
  field(kCaliFactor, "校正因子：");
  ++row;
  field(kTheory, "理论值：");
  field(kActual, "实际值：", 1);
  grid->addWidget(button(kCalculate, "计算"), row, 4);
  ++row;
  const std::pair<int, int> files[] = {{kCorFile1, kChooseFile1}, {kCorFile2, kChooseFile2}, {kCorFile3, kChooseFile3}};
  const char* fileLabels[] = {"振镜1校正文件：", "振镜2校正文件：", "振镜1合光校正文件："};
  for (int i = 0; i < 3; ++i) {
    auto* edit = field(files[i].first, fileLabels[i]);
    // Paths come from ChooseFile or ShowValues, not from typing.
    edit->setReadOnly(true);
    grid->addWidget(button(files[i].second, "..."), row, 2);
    ++row;
  }
  field(kMaxBlockWidth, "最大块宽：");
  field(kMaxBlockHeight, "最大块高：", 1);
  ++row;
  field(kMinBlockWidth, "最小块宽：");
  field(kMinBlockHeight, "最小块高：", 1);
  grid->addWidget(button(kBlockDefaults, "默认"), row, 4);
  ++row;

  // Hidden controls that still carry values.
  auto* mode = new QComboBox(this);
  mode->setObjectName(Id(kLaserMode));
  // The item's position is the stored value: ShowValues selects by number and ReadControls returns
  // the index. Reordering the items would change what a saved LaserMode means.
  for (const char* m : {"0-CO2 mode", "1-YAG mode 1", "2-YAG mode 2", "3-YAG mode 3", "4-Laser mode 4"}) mode->addItem(m);
  mode->setVisible(false);
  auto* varPoly = new QCheckBox(this);
  varPoly->setObjectName(Id(kUseVarPolyDelay));
  varPoly->setVisible(false);
  for (auto [id, caption] : {std::pair{kCutQuick, "快速加工"}, std::pair{kCutCareful, "精细加工"}}) {
    auto* b = button(id, caption);
    b->setVisible(false);
  }

  // Direction pickers (template 279) or the head adjustments (template 661), beside the
  // picture of the data's own axes.
  auto* directions = new QHBoxLayout;
  top->addLayout(directions);
  auto* dataAxes = new QLabel(this);
  dataAxes->setObjectName(Id(kDataDirectionPicture));
  dataAxes->setPixmap(ScannerAxesPicture({1, 0, 0, 1}));
  dataAxes->setVisible(m_template == 279);
  directions->addWidget(dataAxes);
  for (auto [id, label] : {std::pair{kPickerHead1, "振镜1坐标方向："}, std::pair{kPickerHead2, "振镜2坐标方向："}}) {
    auto* picker = new QComboBox(this);
    picker->setObjectName(Id(id));
    picker->setIconSize(QSize(kAxesPictureSize, kAxesPictureSize));
    // The items follow the table's order, because the picker's index is passed on unchanged as the
    // entry number.
    for (const auto& e : settings::kDirectionEntries)
      picker->addItem(QIcon(ScannerAxesPicture(e.m)), QString::fromUtf8(e.label));
    auto* caption = new QLabel(ScannerPageText(label), this);
    directions->addWidget(caption);
    directions->addWidget(picker);
    const int head = id == kPickerHead1 ? 1 : 2;
    // Connected after the items are added: the first item put into an empty combo box makes index
    // 0 current and fires this signal, which would write entry 0 into the head's matrix and save
    // it.
    connect(picker, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, head](int entry) { PickDirection(head, entry); });
    // On template 661 the pickers are hidden, not omitted, because the constructor looks both up
    // and sets their index on either template.
    caption->setVisible(m_template == 279);
    picker->setVisible(m_template == 279);
  }
  if (m_template == 661) {
    auto* box = new QGroupBox(this);
    auto* g = new QGridLayout(box);
    const char* flags[] = {"交换XY轴", "X轴取反", "Y轴取反"};
    for (int i = 0; i < 3; ++i) {
      auto* check = new QCheckBox(ScannerPageText(flags[i]), box);
      // The ids must run on from kSwapXY in the order swap, reverse X, reverse Y, since the rules
      // name the three ids one by one.
      check->setObjectName(Id(kSwapXY + i));
      g->addWidget(check, 0, i);
    }
    const char* rows[] = {"比例校正：(0.5-1.5)", "畸变校正：(-5.0-5.0)", "梯度校正：(-0.1-0.1)"};
    const int firsts[] = {kScaleRow, kDistortionRow, kGradientRow};
    for (int r = 0; r < 3; ++r) {
      g->addWidget(new QLabel(ScannerPageText(rows[r]), box), r + 1, 0);
      for (int c = 0; c < 4; ++c) {
        auto* edit = new QLineEdit(box);
        // The ids of a row are its first id plus 0 to 3, and the columns stand for X+, X-, Y+ and
        // Y-, the order of the arrays in THeadAdjustments.
        edit->setObjectName(Id(firsts[r] + c));
        g->addWidget(edit, r + 1, c + 1);
      }
    }
    auto* defaults = new QPushButton(ScannerPageText("默认"), box);
    defaults->setObjectName(Id(kAdjustDefaults));
    g->addWidget(defaults, 4, 4);
    connect(defaults, &QPushButton::clicked, this, [this] {
      // The typed texts are taken in first, since ShowValues refills all fields and would
      // otherwise undo entries that are not saved yet. If one text is not a number, Read takes
      // none of them and the last accepted values come back.
      m_rules.Read(ReadControls());
      m_rules.AdjustmentDefaults();
      ShowValues();
    });
    top->addWidget(box);
  }

  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  buttons->addStretch();
  buttons->addWidget(button(kNothingButton, "默认"));
  Control(kNothingButton)->setVisible(false);
  for (int id : {kTestDirectionButton, kVerifyDirectionButton}) {
    auto* b = button(id, "");
    b->setText(QString::fromStdString(settings::Text(id == kTestDirectionButton ? settings::kTextTestDirection
                                                                                : settings::kTextVerifyDirection)));
    b->setVisible(m_template == 279 || m_services.params->DevicePara.Info.SGCP != 0);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, id] { DirectionButton(id); });
  }
  buttons->addWidget(button(kPassword, "密码"));
  buttons->addWidget(button(kSave, "保    存"));

  // The casts in these connections are unchecked, so each id must have been created as a push
  // button above.
  connect(static_cast<QPushButton*>(Control(kSave)), &QPushButton::clicked, this, [this] { Save(); });
  connect(static_cast<QPushButton*>(Control(kPassword)), &QPushButton::clicked, this, [this] { Unlock(); });
  connect(static_cast<QPushButton*>(Control(kCalculate)), &QPushButton::clicked, this, [this] { Calculate(); });
  connect(static_cast<QPushButton*>(Control(kBlockDefaults)), &QPushButton::clicked, this, [this] {
    m_rules.Read(ReadControls());
    m_rules.BlockDefaults();
    ShowValues();
  });
  for (int id : {kChooseFile1, kChooseFile2, kChooseFile3})
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, [this, id] { ChooseFile(id); });
}

// Texts also lists ids that this template may not have, such as the head adjustments on 279.
// Control gives null for them, all three casts fail and the entry is skipped.
void CScannerSettingDialog::ShowValues() {
  m_filling = true;
  for (const auto& [id, text] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::fromStdString(text));
    else if (auto* check = qobject_cast<QCheckBox*>(w)) check->setChecked(text != "0");
    else if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(std::stoi(text));
  }
  m_filling = false;
}

// Texts serves only as the list of ids here. An id without a control is left out of the result,
// and Read then keeps the value it has. A combo box with nothing selected reports -1, which is
// read as 0.
std::map<int, std::string> CScannerSettingDialog::ReadControls() const {
  std::map<int, std::string> texts;
  for (const auto& [id, shown] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) texts[id] = edit->text().toStdString();
    else if (auto* check = qobject_cast<QCheckBox*>(w)) texts[id] = std::to_string((check)->isChecked() ? 1 : 0);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) texts[id] = std::to_string(std::max(0, combo->currentIndex()));
  }
  return texts;
}

// The null check is needed because kAdjustDefaults exists only on template 661. Delays, speeds,
// Save and the direction test buttons are not in the list and stay usable while locked.
void CScannerSettingDialog::SetLocked(bool locked) {
  for (int id : kGuardedIds)
    if (QWidget* w = Control(id)) w->setEnabled(!locked);
  // The head-2 file stays off on single-head machines.
  const int mode = m_services.params->DevicePara.Info.AxisCtrlMode;
  if (mode != 2 && mode != 4) Control(kChooseFile2)->setEnabled(false);
}

// Runs on each show and hide, so an unlock does not outlast a page change. File names are read
// from the parameters again and the fields are refilled from the rules, so text that was typed but
// not taken in by the rules is lost.
void CScannerSettingDialog::OnDisplayChange() {
  m_rules.ReloadFileNames();
  SetLocked(true);
  ShowValues();
}

void CScannerSettingDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  OnDisplayChange();
}

void CScannerSettingDialog::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  OnDisplayChange();
}

// The order matters: the notice comes first, then the refill, then the selection, because setting
// a text clears a selection. For a jump speed of 60000 the user sees the refusal, and then the
// field shows the clamped 50000.000, selected for retyping.
void CScannerSettingDialog::ShowOutcome(const settings::TScannerOutcome& outcome) {
  if (outcome.notice) m_services.Ask(*outcome.notice);
  ShowValues();
  if (!outcome.ok && outcome.focus) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(outcome.focus))) {
      edit->setFocus();
      edit->selectAll();
    }
  }
}

// After a successful save the rules have already shown their notices and return none, so
// ShowOutcome has a message to show only for a refusal.
void CScannerSettingDialog::Save() {
  const settings::TScannerOutcome outcome = m_rules.Save(ReadControls(), *m_machine, m_services);
  ShowOutcome(outcome);
}

// A cancelled prompt ends quietly with the page still locked. An empty text is not a cancel: it
// goes through the password check like any other. A wrong password shows a notice with a timeout
// of 500 ms.
void CScannerSettingDialog::Unlock() {
  if (!m_services.askPassword) return;
  const std::optional<std::string> typed = m_services.askPassword();
  if (!typed) return;
  if (settings::PasswordUnlocks(*typed, m_services.password)) {
    SetLocked(false);
    return;
  }
  settings::TSettingsNotice notice;
  notice.text = settings::Text(settings::kTextPasswordError);
  notice.icon = settings::TSettingsNotice::Information;
  notice.timeoutMs = 500;
  m_services.Ask(notice);
}

void CScannerSettingDialog::Calculate() { ShowOutcome(m_rules.Calculate(ReadControls(), m_services)); }

// With ScanCaliType 0 the first button offers StdCor.ctb, or StdCor.ct5 on ScanerType 1, and the
// other two offer MyCor.ctb. With any other ScanCaliType all of them offer MyCor.txt, except the
// first button on ScanerType 1, which still offers StdCor.ct5.
void CScannerSettingDialog::ChooseFile(int button) {
  const TDeviceParaInfo& p = m_services.params->DevicePara.Info;
  std::string ext = ".ctb", name = "MyCor.ctb", filter = "Correction Files(*.ctb;*.CTB)|*.ctb;*.CTB";
  if (p.ScanCaliType != 0 && (button != kChooseFile1 || p.ScanerType != 1)) {
    ext = ".txt", name = "MyCor.txt", filter = "Correction Files(*.txt;*.TXT)|*.txt;*.TXT";
  } else if (button == kChooseFile1 && p.ScanerType == 1) {
    ext = ".ct5", name = "StdCor.ct5", filter = "Correction Files(*.ct5;*.CT5)|*.ct5;*.CT5";
  } else if (button == kChooseFile1) {
    name = "StdCor.ctb";
  }
  const std::optional<std::string> file = chooseFile ? chooseFile(ext, name, filter) : std::nullopt;
  if (!file) return;
  const int field = button == kChooseFile1 ? kCorFile1 : button == kChooseFile2 ? kCorFile2 : kCorFile3;
  // The path goes only into the field. The rules take it in at the next Read, and hiding the page
  // before a save brings the stored name back.
  static_cast<QLineEdit*>(Control(field))->setText(QString::fromStdString(*file));
}

// A pick takes effect without the Save button: the matrix goes into the parameters and the whole
// device file is written. If writing fails the user is told, but the new matrix stays in memory
// and the picker keeps the choice.
void CScannerSettingDialog::PickDirection(int head, int entry) {
  if (m_filling || entry < 0) return;
  settings::WriteHeadMatrix(m_services.params->DevicePara, head, entry);
  if (!m_services.params->DevicePara.Save()) {
    settings::TSettingsNotice notice;
    notice.text = settings::SaveFailedText(m_services.params->DevicePara.Path().filename().string());
    m_services.Ask(notice);
  }
}

void CScannerSettingDialog::RefreshFromParameters() {
  m_rules.RefreshFromParameters();
  ShowValues();
}

void CScannerSettingDialog::LoadHeadAdjustments() {
  // The head has to be updated first, because the rules load the adjustments of the head they
  // hold. Unsaved adjustments of the previous head are replaced.
  if (m_services.cutter) m_rules.SetCurrentHead(m_services.cutter->CurrentHead());
  m_rules.LoadHeadAdjustments();
  ShowValues();
}
