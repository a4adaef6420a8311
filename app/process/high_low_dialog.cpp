/*
 * Builds the settings window of the block run and keeps three places in step: the controls, the
 * values held by the run object, and the stored parameters. Values go from the parameters into the
 * run when the window opens, from the run into the edits through ShowValues, and from the edits
 * back into both on saving. Controls are found again by object name, which is their numeric id as
 * text, so BuildControls must come before anything that reads or fills them. The run works on its
 * own thread and reports through callbacks that are handed over to the widgets' thread.
 */
#include "app/process/high_low_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/production_modes.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

constexpr int kHighLowPitchX = 1448, kHighLowPitchY = 1451, kCountX = 1454, kCountY = 1456, kGrid = 1444;
// The three locating mode ids must stay consecutive and in this order: ShowValues and OnBtnSave
// compute the radio button as kHigh + mode, so mode 2 gives 2519 + 2 = 2521, which is kHighLow.
constexpr int kHigh = 2519, kLow = 2520, kHighLow = 2521, kDirection = 1937, kDirX = 2522, kDirY = 2523;
constexpr int kRefresh = 2103, kHighLowSave = 1612, kHere = 1417, kCameraHere = 1331, kMoveToCamera = 1635;
constexpr int kTemplates[5] = {2177, 2178, 2179, 2180, 2181};

// Accepts the text only if the whole of it, after trimming, is one number: "12.5" passes, while
// "12.5mm" and "1,5" fail because parsing stops before the end. from_chars ignores the locale, so
// the decimal sign is a point on every machine. *out may already have been written when the result
// is false, so use it only after true.
bool ParseHighLowNumber(const QString& text, double* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// Same whole-text rule for integers: "3.5" is refused because parsing stops at the point, and a
// value too large for int is refused through ec. The 1 to 10 range is left to ValidHighLowCount.
bool ParseCount(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// The order matters here: controls first, then the run that is given the grid control's grid, then
// the stored values, and the production handler last, when everything it can reach exists.
CHighAndLowMirrorDlg::CHighAndLowMirrorDlg(const THighLowRunServices& services, CProductionModes* modes,
                                           QWidget* parent)
    : QDialog(parent), m_s(services), m_modes(modes) {
  setObjectName("624");
  setWindowTitle(QString::fromUtf8(res::DialogText("高低倍镜参数")));
  BuildControls();
  // The run gets a copy of the services with these three callbacks replaced; m_s keeps what the
  // caller passed in.
  THighLowRunServices run = m_s;
  // A QPointer turns null when its widget is destroyed, so the callbacks never hold a dangling
  // pointer to the control.
  QPointer<CBlockSelectCtrl> grid(m_grid);
  run.gridChanged = [grid] {
    // The run calls this from its worker, but a widget may be repainted only from the thread it
    // lives in. With the grid as context, invokeMethod queues the lambda to that thread.
    QMetaObject::invokeMethod(grid, [grid] {
      if (grid) grid->update();
    });
  };
  // StartRun calls this on its caller's thread and the worker calls it at the end of the run;
  // invokeMethod runs it directly or queues it accordingly. The grid is locked in between, so
  // blocks cannot be changed by hand during a run.
  run.runStateChanged = [grid](bool running) {
    QMetaObject::invokeMethod(grid, [grid, running] {
      if (grid) grid->setEnabled(!running);
    });
  };
  QPointer<QStatusBar> status(m_status);
  run.statusText = [status](const std::string& text) {
    QMetaObject::invokeMethod(status, [status, text] {
      if (status) status->showMessage(QString::fromStdString(text));
    });
  };
  m_run = std::make_unique<CHighLowRun>(run, m_grid->Grid());
  if (m_s.params) {
    const TControlParaInfo& c = m_s.params->ControlPara.Info;
    m_run->pitchX = c.ArrayOffsetX;
    m_run->pitchY = c.ArrayOffsetY;
    // A stored count outside the valid range is passed over and the run keeps the count it was
    // constructed with, so the grid below is not built from an invalid size.
    if (ValidHighLowCount(c.NumberX)) m_run->countX = c.NumberX;
    if (ValidHighLowCount(c.NumberY)) m_run->countY = c.NumberY;
    m_run->dirX = m_s.params->DevicePara.Info.RecogniseDirectionX;
    m_run->dirY = m_s.params->DevicePara.Info.RecogniseDirectionY;
  }
  m_grid->SetGrid(m_run->countX, m_run->countY, m_run->pitchX, m_run->pitchY);
  RefreshTemplates();
  ShowValues();
  if (m_modes) {
    CProductionModes::THandler handler;
    // Only Start has an outcome to report, so its result is returned as it is; the other three
    // actions count as handled even when the run ignores them, for example Pause while nothing is
    // running. The handler captures this, so it must be removed before the window goes.
    handler.act = [this](IProductionModes::EAction action) {
      switch (action) {
        case IProductionModes::Start: return m_run->StartRun();
        case IProductionModes::Stop: m_run->StopRun(); break;
        case IProductionModes::Pause: m_run->PauseRun(); break;
        case IProductionModes::Continue: m_run->ContinueRun(); break;
      }
      return true;
    };
    handler.isRunning = [this] { return m_run->IsRunning(); };
    m_modes->Install(IProductionModes::HighLow, handler);
  }
}

// The handler goes first so that no panel button can reach a run that is being destroyed. The run
// goes next, while the grid and status bar still exist, because its destructor stops the worker
// that reports to them.
CHighAndLowMirrorDlg::~CHighAndLowMirrorDlg() {
  if (m_modes) m_modes->Remove(IProductionModes::HighLow);
  m_run.reset();
}

// Creates the controls and their connections but fills in no values. m_run does not exist yet at
// this point, so the lambdas may use it only when they are triggered later.
void CHighAndLowMirrorDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  auto* body = new QGridLayout;
  top->addLayout(body);
  m_grid = new CBlockSelectCtrl(this);
  m_grid->setObjectName(QString::number(kGrid));
  body->addWidget(m_grid, 0, 0, 8, 1);
  body->addLayout(MakeBlockGridLegend(), 8, 0);
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(res::DialogText(text)), this);
    b->setObjectName(QString::number(id));
    // In a dialog, Enter would otherwise click an auto-default button, so finishing a number with
    // Enter could start an action.
    b->setAutoDefault(false);
    return b;
  };
  int row = 0;
  // A titled group of an X and a Y edit.
  auto pair = [this, &edit](const char* title, int idX, int idY) {
    auto* group = new QGroupBox(QString::fromUtf8(res::DialogText(title)), this);
    auto* rows = new QGridLayout(group);
    rows->addWidget(new QLabel("X"), 0, 0);
    // Adding the edit to the group's layout makes the group its parent. findChild searches
    // recursively, so the dialog still finds it by id.
    rows->addWidget(edit(idX), 0, 1);
    rows->addWidget(new QLabel("Y"), 0, 2);
    rows->addWidget(edit(idY), 0, 3);
    return group;
  };
  body->addWidget(pair("距离(mm)", kHighLowPitchX, kHighLowPitchY), row++, 1, 1, 3);
  body->addWidget(pair("数量", kCountX, kCountY), row++, 1, 1, 3);
  const std::pair<int, const char*> modes[] = {{kHigh, "高倍镜定位"}, {kLow, "低倍镜定位"}, {kHighLow, "高低倍镜定位"}};
  for (const auto& [id, text] : modes) {
    auto* radio = new QRadioButton(QString::fromUtf8(res::DialogText(text)), this);
    radio->setObjectName(QString::number(id));
    body->addWidget(radio, row++, 1, 1, 3);
    // toggled also fires for the button being switched off, hence the test on "on". The choice
    // takes effect at once in the live parameters and reaches the stored ones with the next save.
    // ShowValues blocks this signal, so opening the window does not trigger it.
    connect(radio, &QRadioButton::toggled, this, [this, id = id](bool on) {
      if (!on || !m_s.params) return;
      TDeviceParaInfo& d = m_s.params->DevicePara.Info;
      if (id == kHigh) {
        m_run->SelectCamera(d.LeftCCDID);
        d.LocatorMode = 0;
        if (m_s.cutter) m_s.cutter->SelectPlatform(1);
      } else if (id == kLow) {
        m_run->SelectCamera(d.RightCCDID);
        d.LocatorMode = 1;
        if (m_s.cutter) m_s.cutter->SelectPlatform(1);
      } else {
        // The combined mode leaves camera and platform alone here, because the run selects the
        // camera itself as it moves through its steps.
        d.LocatorMode = 2;
      }
    });
  }
  auto* direction = new QCheckBox(QString::fromUtf8(res::DialogText("相机识别方向")), this);
  direction->setObjectName(QString::number(kDirection));
  body->addWidget(direction, row++, 1, 1, 3);
  body->addWidget(pair("识别方向位置", kDirX, kDirY), row++, 1, 1, 3);
  const char* names[5] = {"方向模板：", "模板1：", "模板2：", "模板3：", "模板4："};
  auto* templates = new QGridLayout;
  // The index ties each label to its combo box and, in RefreshTemplates and OnBtnSave, to its
  // parameter: 0 is the direction template, 1 to 4 are the numbered ones.
  for (int i = 0; i < 5; ++i) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(kTemplates[i]));
    templates->addWidget(new QLabel(QString::fromUtf8(res::DialogText(names[i]))), i, 0);
    templates->addWidget(combo, i, 1);
  }
  top->addLayout(templates);
  auto* buttons = new QHBoxLayout;
  for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>>{
           {kRefresh, "刷新模板"}, {kHighLowSave, "保存"}, {kHere, "当前位置"}, {kCameraHere, "相机位置"},
           {kMoveToCamera, "移到相机"}})
    buttons->addWidget(button(id, text));
  top->addLayout(buttons);
  m_status = new QStatusBar(this);
  m_status->setObjectName("status");
  m_status->setSizeGripEnabled(false);
  m_status->showMessage(QString::fromStdString(ptx::Text(ptx::kReady)));
  top->addWidget(m_status);
  connect(findChild<QPushButton*>(QString::number(kRefresh)), &QPushButton::clicked, this, [this] { RefreshTemplates(); });
  connect(findChild<QPushButton*>(QString::number(kHighLowSave)), &QPushButton::clicked, this, [this] { OnBtnSave(); });
  // Takes the current place as the direction position, in absolute coordinates: origin plus axis
  // position, plus the camera offset if asked for. With origin 100, position 20 and offset 5, the
  // plain button gives 120 and the camera button 125. Without a cutter, parameters or a motion
  // controller the old position stays.
  auto position = [this](bool withCamera) {
    if (!m_s.cutter || !m_s.params) return;
    XIMCC* mcc = m_s.cutter->ServingMcc();
    if (!mcc) return;
    double ox = 0, oy = 0, px = 0, py = 0, pz = 0, pw = 0;
    if (m_s.cutter->CurrentPlatform() == 1) {
      mcc->GetOrigin1(&ox, &oy);
      mcc->GetPosition1(&px, &py, &pz, &pw);
    } else {
      mcc->GetOrigin2(&ox, &oy);
      mcc->GetPosition2(&px, &py, &pz, &pw);
    }
    const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
    // Each camera has its own offset pair, so the one in use decides which pair applies; an id
    // other than LeftCCDID counts as the right camera.
    const bool left = d.UsingCCDID == d.LeftCCDID;
    const double cx = withCamera ? (left ? d.OBSC_X.Get() : d.OBSC_X2.Get()) : 0.0;
    const double cy = withCamera ? (left ? d.OBSC_Y.Get() : d.OBSC_Y2.Get()) : 0.0;
    m_run->dirX = ox + px + cx;
    m_run->dirY = oy + py + cy;
    // The edit shows three decimals while the run keeps the full value until a save reads the edit
    // back: 12.34567 is shown as 12.346, and 12.346 is what gets saved.
    findChild<QLineEdit*>(QString::number(kDirX))->setText(QString::fromStdString(platform::FormatC("%.3f", m_run->dirX)));
    findChild<QLineEdit*>(QString::number(kDirY))->setText(QString::fromStdString(platform::FormatC("%.3f", m_run->dirY)));
  };
  connect(findChild<QPushButton*>(QString::number(kHere)), &QPushButton::clicked, this, [position] { position(false); });
  connect(findChild<QPushButton*>(QString::number(kCameraHere)), &QPushButton::clicked, this,
          [position] { position(true); });
  // The reverse of the camera button: origin and camera offset are taken off again, because the
  // move is given relative to the origin. A position of 125 with origin 100 and offset 5 moves to
  // 20.
  connect(findChild<QPushButton*>(QString::number(kMoveToCamera)), &QPushButton::clicked, this, [this] {
    if (!m_s.cutter || !m_s.params) return;
    XIMCC* mcc = m_s.cutter->ServingMcc();
    if (!mcc) return;
    // The position the window holds: as last taken or saved.
    const double x = m_run->dirX, y = m_run->dirY;
    const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
    const bool left = d.UsingCCDID == d.LeftCCDID;
    double ox = 0, oy = 0;
    if (m_s.cutter->CurrentPlatform() == 1) {
      mcc->GetOrigin1(&ox, &oy);
      mcc->MoveXY1(x - ox - (left ? d.OBSC_X : d.OBSC_X2), y - oy - (left ? d.OBSC_Y : d.OBSC_Y2));
    } else {
      mcc->GetOrigin2(&ox, &oy);
      mcc->MoveXY2(x - ox - (left ? d.OBSC_X : d.OBSC_X2), y - oy - (left ? d.OBSC_Y : d.OBSC_Y2));
    }
  });
}

QString CHighAndLowMirrorDlg::Status() const { return m_status->currentMessage(); }

// Copies the run's values into the edits, then mode and direction from the device parameters.
// Without parameters only pitch and count are filled in.
void CHighAndLowMirrorDlg::ShowValues() {
  auto set = [this](int id, const QString& text) { findChild<QLineEdit*>(QString::number(id))->setText(text); };
  set(kHighLowPitchX, QString::fromStdString(platform::FormatC("%.3f", m_run->pitchX)));
  set(kHighLowPitchY, QString::fromStdString(platform::FormatC("%.3f", m_run->pitchY)));
  set(kCountX, QString::number(m_run->countX));
  set(kCountY, QString::number(m_run->countY));
  if (!m_s.params) return;
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  // A stored mode outside 0 to 2 is shown as the nearest valid one, so the id computed below
  // belongs to an existing button.
  const int mode = std::clamp<int>(d.LocatorMode, 0, 2);
  if (auto* radio = findChild<QRadioButton*>(QString::number(kHigh + mode))) {
    // With signals on, merely showing the stored mode would run the toggled handler, which selects
    // a camera and a platform.
    radio->blockSignals(true);
    radio->setChecked(true);
    radio->blockSignals(false);
  }
  findChild<QCheckBox*>(QString::number(kDirection))->setChecked(d.CameraRecogniseDirection != 0);
  set(kDirX, QString::fromStdString(platform::FormatC("%.3f", m_run->dirX)));
  set(kDirY, QString::fromStdString(platform::FormatC("%.3f", m_run->dirY)));
}

// Fills all five lists with the same folder names and selects the names held in the parameters. A
// choice made in a list but not yet saved is therefore replaced on refresh.
void CHighAndLowMirrorDlg::RefreshTemplates() {
  QStringList folders;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(m_s.programDir) / "VisionData";
  // With the error code overload, a missing or unreadable folder gives an empty range instead of
  // an exception, and the lists stay empty.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_directory()) folders << QString::fromStdString(entry.path().filename().string());
  std::string chosen[5];
  if (m_s.params) {
    TDeviceParaInfo& d = m_s.params->DevicePara.Info;
    chosen[0] = d.LocatorMode11.Get();
    chosen[1] = d.LocatorMode12.Get();
    chosen[2] = d.LocatorMode13.Get();
    chosen[3] = d.LocatorMode14.Get();
    chosen[4] = d.LocatorMode15.Get();
  }
  for (int i = 0; i < 5; ++i) {
    auto* combo = findChild<QComboBox*>(QString::number(kTemplates[i]));
    combo->clear();
    combo->addItems(folders);
    // Directory order is unspecified, so the names are sorted, and this must happen before
    // findText because sorting changes the indexes.
    combo->model()->sort(0);
    const int at = combo->findText(QString::fromStdString(chosen[i]));
    // A stored name that no longer has a folder falls back to the first entry, and the next save
    // then stores that entry. With an empty list nothing is selected.
    combo->setCurrentIndex(at >= 0 ? at : 0);
  }
}

// Reads and checks every number before changing anything, so a refused input leaves run, grid and
// parameters as they were. Counts are checked first; if a count and a pitch are both wrong, only
// the count message appears.
bool CHighAndLowMirrorDlg::OnBtnSave() {
  double pitchX = 0, pitchY = 0, dirX = 0, dirY = 0;
  int countX = 0, countY = 0;
  auto text = [this](int id) { return findChild<QLineEdit*>(QString::number(id))->text(); };
  if (!ParseCount(text(kCountX), &countX) || !ValidHighLowCount(countX) || !ParseCount(text(kCountY), &countY) ||
      !ValidHighLowCount(countY)) {
    ptx::ShowBox(m_s.prompts, "Please enter an integer between 1 and 10.", IPromptService::IconWarning, 2000);
    return false;
  }
  if (!ParseHighLowNumber(text(kHighLowPitchX), &pitchX) || !ParseHighLowNumber(text(kHighLowPitchY), &pitchY) ||
      !ParseHighLowNumber(text(kDirX), &dirX) || !ParseHighLowNumber(text(kDirY), &dirY)) {
    ptx::ShowBox(m_s.prompts, "Please enter a number.", IPromptService::IconWarning, 2000);
    return false;
  }
  m_run->pitchX = pitchX;
  m_run->pitchY = pitchY;
  m_run->countX = countX;
  m_run->countY = countY;
  m_run->dirX = dirX;
  m_run->dirY = dirY;
  m_grid->SetGrid(countX, countY, pitchX, pitchY);
  // Colours left on cells belong to the previous layout, so they are cleared along with the new
  // size.
  m_grid->Grid().ResetColours();
  m_grid->update();
  // Without a parameter store the values still apply to this window's run, and that counts as
  // success.
  if (!m_s.params) return true;
  TControlParaInfo& c = m_s.params->ControlPara.Info;
  c.ArrayOffsetX = pitchX;
  c.ArrayOffsetY = pitchY;
  c.NumberX = countX;
  c.NumberY = countY;
  const bool saved = m_s.params->ControlPara.Save() != 0;
  TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  // The button's distance from kHigh is the mode number; if no button is checked, the mode stays
  // unchanged.
  for (int mode = 0; mode < 3; ++mode)
    if (findChild<QRadioButton*>(QString::number(kHigh + mode))->isChecked()) d.LocatorMode = mode;
  d.CameraRecogniseDirection = findChild<QCheckBox*>(QString::number(kDirection))->isChecked() ? 1 : 0;
  d.RecogniseDirectionX = dirX;
  d.RecogniseDirectionY = dirY;
  ParaText* names[5] = {&d.LocatorMode11, &d.LocatorMode12, &d.LocatorMode13, &d.LocatorMode14, &d.LocatorMode15};
  for (int i = 0; i < 5; ++i)
    names[i]->Set(findChild<QComboBox*>(QString::number(kTemplates[i]))->currentText().toStdString());
  m_s.params->DevicePara.Save();
  if (saved) ptx::ShowBox(m_s.prompts, ptx::Text(ptx::kSaveOk), IPromptService::IconWarning, 1000);
  return saved;
}
