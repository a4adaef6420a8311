// The camera page of the device settings sheet: camera geometry, offsets, lights and
// the test engraving; locked until the settings password is given.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/vision/camera_setup.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/focus_search.h"
#include "app/vision/locator_texts.h"
#include "app/devices/laser.h"
#include "app/devices/light_control.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

using vision_dialogs::Button;
using vision_dialogs::Edit;
using vision_dialogs::Lang;

namespace {

// The edits of the page with the PrefDev.ini [CCD] value each shows.
struct TCameraField {
  // The control id, which is also the edit's object name. Reload, OnSave and ApplyEnables find the
  // edit by it.
  int id;
  const char* simplified;  // the label in the three interface languages
  const char* english;
  const char* traditional;
  ParaValue<double> TDeviceParaInfo::*value;
};

// The row order is the order on the form. Reload and OnSave walk the same table, so a row added
// here is shown, checked and stored without further code, unless KeyOf has to choose between two
// keys for it.
constexpr TCameraField kCameraFields[] = {
    {1162, "相机清晰位置", "Camera focus Z", "相機清晰位置", &TDeviceParaInfo::ZFCC},
    {1222, "振镜加工高度", "Scan head height", "振鏡加工高度", &TDeviceParaInfo::HeadHeight},
    {1165, "像素比例(像素/mm)", "Scale (pixels/mm)", "像素比例(像素/mm)", &TDeviceParaInfo::Kcr},
    {1179, "相机偏移X", "Camera offset X", "相機偏移X", &TDeviceParaInfo::OBSC_X},
    {1186, "相机偏移Y", "Camera offset Y", "相機偏移Y", &TDeviceParaInfo::OBSC_Y},
    {1587, "相机偏移X2", "Camera offset X2", "相機偏移X2", &TDeviceParaInfo::OBSC_X2},
    {1586, "相机偏移Y2", "Camera offset Y2", "相機偏移Y2", &TDeviceParaInfo::OBSC_Y2},
    {1180, "相机偏移X3", "Camera offset X3", "相機偏移X3", &TDeviceParaInfo::OBSC_X3},
    {1187, "相机偏移Y3", "Camera offset Y3", "相機偏移Y3", &TDeviceParaInfo::OBSC_Y3},
    {1206, "方形边长", "Square edge length", "方形邊長", &TDeviceParaInfo::SquareEdgeLen},
    {1224, "Z轴安全位置", "Z safe position", "Z軸安全位置", &TDeviceParaInfo::ZSafePos},
};

constexpr int kDisplacementSensorDialog = 487;

// The key a field shows and saves: the Z values and the scale follow the head and camera.
template <class Info>
auto KeyOf(const TCameraPageKeys& keys, const TCameraField& f, Info& dev) -> decltype(&(dev.*f.value)) {
  // With keys.second set, edit 1162 shows and saves ZFCC2 instead of ZFCC, and edit 1222 does the
  // same with the head height. The table's own member is then bypassed.
  if (f.id == 1162) return keys.second ? &dev.ZFCC2 : &dev.ZFCC;
  if (f.id == 1222) return keys.second ? &dev.HeadHeight2 : &dev.HeadHeight;
  // A scale choice other than 1 or 2 gives null, meaning that the edit belongs to no key. Callers
  // must test for it before use.
  if (f.id == 1165) return keys.scale == 2 ? &dev.Kcr2 : keys.scale == 1 ? &dev.Kcr : nullptr;
  return &(dev.*f.value);
}

struct TCameraTypeText {
  const char* simplified;
  const char* english;
  const char* traditional;
};
// The row index is the value kept in CCDType, because the combo's index is saved as it is.
// Reordering or inserting rows would change the meaning of settings already stored; new types go
// at the end.
constexpr TCameraTypeText kCameraTypes[] = {
    {"0、采取Acquisition", "0、Acquisition", "0、採取Acquisition"},
    {"1、DirectShow（通用）", "1、DirectShow", "1、DirectShow（通用）"},
    {"2、MVC相机", "2、MVC camera", "2、MVC相機"},
    {"3、大恒相机", "3、Daheng camera", "3、大恆相機"},
    {"4、映美镜相机", "4、Image camera", "4、映美鏡相機"},
    {"5、海康微视（MVS）相机", "5、MVS camera", "5、海康微視（MVS）相機"},
    {"6、大恒Galaxy相机", "6、Daheng galaxy camera", "6、大恆Galaxy相機"},
    {"7、大华相机", "7、Dahua camera", "7、大華相機"},
    {"8、欧姆龙相机", "8、Omron camera", "8、歐姆龍相機"},
    {"9、Basler相机", "9、Basler camera", "9、Basler相機"},
};

// The offsets 2 and 3 follow the dual-offset switch; the safe Z its own check.
bool IsSecondOffset(int id) {
  // The first four ids are the edits of offsets 2 and 3. The others are their buttons for taking
  // the position and for recognition, 1589 and 1588 for offset 2, 1590 and 1144 for offset 3.
  return id == 1587 || id == 1586 || id == 1180 || id == 1187 || id == 1589 || id == 1588 || id == 1590 || id == 1144;
}

// The edits of offsets 1, 2 and 3 (X, Y).
constexpr int kOffsetEdits[3][2] = {{1179, 1186}, {1587, 1586}, {1180, 1187}};
// The index is the shape number kept in TestShapeCCD: 0 square, 1 circle, 2 cross. It must match
// the order of the names in the constructor.
constexpr int kShapeRadios[3] = {1238, 1239, 1241};

// Sleeps in short steps; false when the worker was asked to stop meanwhile.
bool CameraPageSleep(CThreadRunner* runner, int ms) {
  // A wait of 120 ms runs as 50, 50 and 20, so a stop request is noticed after about 50 ms at
  // most. Without a runner it is a plain sleep.
  for (int left = ms; left > 0; left -= 50) {
    if (runner && runner->stopFlag) return false;
    platform::Clock::Current().SleepMs(static_cast<uint32_t>(std::min(left, 50)));
  }
  return !(runner && runner->stopFlag);
}

}  // namespace

// Builds the controls with their numeric id as object name and no values, connects them, and lets
// Reload fill them at the end. Later code looks controls up by id and mostly uses the pointer
// unchecked, so an id used there must exist here.
CCameraSettingDialog::CCameraSettingDialog(TVisionDialogContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
  setObjectName("CCameraSettingDialog");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  for (const TCameraField& f : kCameraFields) Edit(form, f.id, Lang(f.simplified, f.english, f.traditional), {});
  Edit(form, 1169, Lang("图像宽度", "Image width", "圖像寬度"), {});
  Edit(form, 1173, Lang("图像高度", "Image height", "圖像高度"), {});
  Edit(form, 1233, Lang("重复次数", "Repeat", "重複次數"), {});
  Edit(form, 1234, Lang("填充间距", "Fill gap", "填充間距"), {});
  // The test length belongs to no stored parameter. Reload does not touch it, so a typed value
  // outlasts hiding and showing the page.
  Edit(form, 2104, Lang("测试长度", "Test length", "測試長度"), QStringLiteral("2.0"));
  {
    auto* shapes = new QHBoxLayout;
    const char* names[3][3] = {{"方形", "Square", "方形"}, {"圆形", "Circle", "圓形"}, {"十字", "Cross", "十字"}};
    for (int k = 0; k < 3; ++k) {
      // The radios share the page as parent, which is what makes Qt keep just one of them ticked.
      auto* radio = new QRadioButton(Lang(names[k][0], names[k][1], names[k][2]), this);
      radio->setObjectName(QString::number(kShapeRadios[k]));
      shapes->addWidget(radio);
    }
    layout->addLayout(shapes);
  }
  for (const auto& [id, zh, en, tw] : {std::tuple{1937, "填充", "Fill", "填充"}, std::tuple{1953, "纵向测试", "Col test", "縱向測試"},
                                       std::tuple{1954, "不刻画校正", "Not Mark", "不刻畫校正"},
                                       std::tuple{2111, "双因子", "Double", "雙因子"}}) {
    auto* check = new QCheckBox(Lang(zh, en, tw), this);
    check->setObjectName(QString::number(id));
    layout->addWidget(check);
  }
  for (const auto& [id, zh, en, tw] : {std::tuple{1581, "启用双偏移量", "Enable double CCD location", "啟用雙偏移量"},
                                       std::tuple{2506, "安全位置:", "Safety pos:", "安全位置:"}}) {
    auto* check = new QCheckBox(Lang(zh, en, tw), this);
    check->setObjectName(QString::number(id));
    // The toggled signal also fires when Reload sets the box, so the enables follow a change made
    // by code as well as one made by the operator.
    connect(check, &QCheckBox::toggled, this, [this] { ApplyEnables(); });
    layout->addWidget(check);
  }
  // Dual offsets off: the camera bound to offset 1 is the one in use.
  connect(findChild<QCheckBox*>("1581"), &QCheckBox::clicked, this, [this](bool on) {
    // This runs on clicked, which setChecked does not send, so filling the page in Reload cannot
    // switch cameras. The changes stay in memory until the page is saved.
    auto& dev = m_context.services.params->DevicePara.Info;
    dev.MultiCCDLocation = on ? 1 : 0;
    if (auto* bound1 = findChild<QComboBox*>("1582"); bound1 && bound1->currentIndex() >= 0)
      dev.LeftCCDID = bound1->currentIndex();
    if (!on && dev.LeftCCDID != dev.UsingCCDID) OnBindCamera(dev.LeftCCDID);
  });
  auto* type = new QComboBox(this);
  type->setObjectName("1591");
  for (const TCameraTypeText& t : kCameraTypes) type->addItem(Lang(t.simplified, t.english, t.traditional));
  layout->addWidget(type);
  layout->addWidget(new QLabel(Lang("注：此修改后需要重启软件才生效。",
                                    "Note: after modification, the software needs to be restarted to take effect.",
                                    "注：此修改後需要重啟軟體才生效。"),
                               this));
  // The cameras bound to offsets 1 and 2, each with its set button.
  XIIR* vision = m_context.services.cutter ? m_context.services.cutter->Vision() : nullptr;
  // The cameras are counted once, while the page is built. Without a vision device both lists stay
  // empty.
  const int cameras = vision ? vision->GetCameraCount() : 0;
  for (const auto& [comboId, setId] : {std::pair{1582, 1385}, std::pair{1583, 1393}}) {
    auto* row = new QHBoxLayout;
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(comboId));
    for (int c = 0; c < cameras; ++c) {
      std::string name;
      // Names are added in camera order, so a combo index is the camera number that gets bound.
      vision->GetCameraName(c, name);
      combo->addItem(QString::fromStdString(name));
    }
    QPushButton* set = Button(this, setId, Lang("设置", "To set", "設定"));
    set->setAutoDefault(false);
    // The chosen camera is bound to its offset at once and, when another, taken into use.
    const auto bind = [this, combo, first = comboId == 1582] {
      const int camera = combo->currentIndex();
      // An empty list has the index -1.
      if (camera < 0) return;
      auto& dev = m_context.services.params->DevicePara.Info;
      (first ? dev.LeftCCDID : dev.RightCCDID) = camera;
      OnBindCamera(camera);
    };
    connect(set, &QPushButton::clicked, this, bind);
    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // Reload can show the bound cameras without binding them again.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, bind);
    row->addWidget(combo);
    row->addWidget(set);
    layout->addLayout(row);
  }
  for (int light = 1; light <= 2; ++light) {
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(light == 1 ? 2094 : 2097));
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString::number(light == 1 ? 2095 : 2098));
    slider->setRange(0, 255);
    // The slider is the one place that drives the light: a typed level reaches OnLight through it.
    // The text is compared first to avoid rewriting an edit that already shows the level.
    connect(slider, &QSlider::valueChanged, this, [this, edit, light](int level) {
      if (edit->text() != QString::number(level)) edit->setText(QString::number(level));
      OnLight(light, level);
    });
    connect(edit, &QLineEdit::editingFinished, this, [edit, slider] {
      bool ok = false;
      const int level = edit->text().toInt(&ok);
      // A level outside 0 to 255, or one that is no number, is ignored and the light stays as it
      // is. An entry equal to the slider's value sends no signal either.
      if (ok && level >= 0 && level <= 255) slider->setValue(level);
    });
    row->addWidget(edit);
    row->addWidget(slider);
    layout->addLayout(row);
  }
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  // Take-current and move for the three Z values.
  const struct {
    int take, move, edit;
    ECameraZ which;
  } zButtons[] = {{1134, 1602, 1162, kSharpImageZ}, {1137, 1395, 1222, kFocusZ}, {1138, 1396, 1224, kSafeZ}};
  // The handlers copy the row because the table is local to the constructor and gone by the time a
  // button is pressed.
  for (const auto& z : zButtons) {
    // The safe-Z row's buttons read the same in both Chinese windows.
    const bool safe = z.which == kSafeZ;
    add(z.take, safe ? Lang("当前位置", "Cur pos", "当前位置") : Lang("当前位置", "Cur Pos", "當前位置"),
        [this, z] { OnTakeZ(z.which, z.edit); });
    add(z.move, safe ? Lang("移动", "Move", "移动") : Lang("移动", "Move", "移動"), [this, z] { OnMoveZ(z.which, z.edit); });
  }
  // The displacement sensor's own window, made on first use and kept with the page.
  add(2051, Lang("位移传感器", "Displacement sensor", "位移感測器"), [this] {
    // If no window could be made, the pointer stays null and the next press tries again.
    if (!m_sensorDialog && m_context.openDialog) m_sensorDialog = m_context.openDialog(kDisplacementSensorDialog, this);
    if (!m_sensorDialog) return;
    // The page is passed as parent, and the window flag makes the sensor dialog a window of its
    // own instead of a part drawn inside the page.
    m_sensorDialog->setWindowFlag(Qt::Window);
    m_sensorDialog->show();
    m_sensorDialog->raise();
  });
  findChild<QPushButton*>("2051")->setVisible(m_context.services.params->GlobalPara.Info.UseDisplacementSensor != 0);
  {
    // Two scale factors are a choice only on two-head machines without the ADG heads.
    const TDeviceParaInfo& dev = m_context.services.params->DevicePara.Info;
    findChild<QCheckBox*>("2111")->setVisible(dev.DoubleAdgMode == 0 && dev.AxisCtrlMode == 2);
    // The lights: a light controller, or the PWM outputs of newer controller firmware.
    const bool lights = dev.HavePowerLight != 0 ||
                        (m_context.services.cutter && m_context.services.cutter->IsMccFirmwareAfter20200925());
    for (const char* id : {"2094", "2095", "2097", "2098"}) findChild<QWidget*>(id)->setVisible(lights);
  }
  add(1376, Lang("密码", "Password", "密碼"), [this] { OnPassword(); });
  add(1773, Lang("保存", "Save", "儲存"), [this] { OnSave(); });
  // Works out the scale from how far the platform stands along the chosen axis and the image size
  // on that axis. The result goes into the edit only and is stored when the page is saved.
  add(1136, Lang("校正测试", "Cali test", "校正測試"), [this] {
    DVCutter* cutter = m_context.services.cutter;
    double x = 0, y = 0;
    if (!cutter || !cutter->GetPlatformPosition(&x, &y)) return;
    const CParaStore& p = *m_context.services.params;
    const bool vertical = findChild<QCheckBox*>("1953")->isChecked();
    double along = vertical ? y : x;
    // A camera on its own X axis: its travel since the work origin was set.
    if (!vertical && p.GlobalPara.Info.HaveCCDAxis) {
      double motor8 = 0;
      cutter->GetAxisPosition(8, &motor8);
      // Motor 8 at 12.5 with a stored camera axis position of 10 gives a travel of 2.5 mm.
      along = motor8 - cutter->CameraAxisPosition();
    }
    const double scale =
        ScaleFromPosition(vertical ? p.DevicePara.Info.ImageHeight : p.DevicePara.Info.ImageWidth, along);
    findChild<QLineEdit*>("1165")->setText(QString::number(scale, 'f', 3));
  });
  // The measurements on the machine: offsets from the platform position or by
  // recognition, the camera over the engraving, and the worker's four modes.
  const struct {
    int fromPosition, recognise, which;
  } offsetButtons[] = {{1584, 1143, 1}, {1589, 1588, 2}, {1590, 1144, 3}};
  for (const auto& o : offsetButtons) {
    add(o.fromPosition, Lang("当前位置", "Cur Pos", "當前位置"), [this, o] { OnOffsetFromPosition(o.which); });
    add(o.recognise, Lang("识别", "Recognize", "識別"), [this, o] { OnOffsetByRecognition(o.which); });
  }
  add(1201, Lang("到相机1", "Move major CCD1", "到相機1"), [this] { OnCameraOver(1, true); });
  add(1585, Lang("到相机2", "Move major CCD2", "到相機2"), [this] { OnCameraOver(2, true); });
  add(1196, Lang("开始", "Start", "開始"), [this] { StartWorker(kEngraveTest); });
  add(1010, Lang("停止", "Stop", "停止"), [this] { OnStopWorker(); });
  add(2067, Lang("验证中心", "Test One key", "驗證中心"), [this] { StartWorker(kVerifyCentre); });
  add(2103, Lang("自动校正", "Auto cali", "自動校正"), [this] { StartWorker(kAutoScale); });
  add(2509, Lang("自动获取偏移量", "Auto get ccd offset", "自動獲取偏移量"), [this] { StartWorker(kAutoOffset); });
  // Must stay last, since it fills controls created above and leaves the page locked.
  Reload();
}

CCameraSettingDialog::~CCameraSettingDialog() {
  // A running worker is asked to stop and waited for; it is never killed.
  m_runner.stopFlag = 1;
  // The worker uses this page's members and controls, so it has to be finished before they are
  // destroyed.
  m_runner.Terminate();
}

// Showing the page brings back the stored values, drops unsaved entries and asks for the password
// again.
void CCameraSettingDialog::showEvent(QShowEvent* event) {
  Reload();
  QWidget::showEvent(event);
}

// Leaving the page locks it as well, because Reload clears the unlocked flag.
void CCameraSettingDialog::hideEvent(QHideEvent* event) {
  Reload();
  QWidget::hideEvent(event);
}

// Gathers the machine state that decides which stored key an edit stands for. Reload and OnSave
// both go through it, so that a value is saved under the same rule by which it was shown.
TCameraPageKeys CCameraSettingDialog::Keys() const {
  const TDeviceParaInfo& dev = m_context.services.params->DevicePara.Info;
  const DVCutter* cutter = m_context.services.cutter;
  // Head 1 counts only together with platform 1. Without a cutter the page behaves as for head 1.
  const bool head1 = !cutter || (cutter->CurrentHead() == 1 && cutter->CurrentPlatform() == 1);
  return CameraPageKeys(head1, dev.HighAndLowPowerMirror != 0, dev.LeftCCDID == dev.UsingCCDID,
                        dev.DoubleAdgMode != 0 || dev.DoubleCameraFactor != 0);
}

void CCameraSettingDialog::Reload() {
  TDeviceParaInfo& dev = m_context.services.params->DevicePara.Info;
  const TCameraPageKeys keys = Keys();
  for (const TCameraField& f : kCameraFields) {
    const ParaValue<double>* value = KeyOf(keys, f, dev);
    // With no key for the scale, the edit keeps the text it had.
    if (value) findChild<QLineEdit*>(QString::number(f.id))->setText(QString::number(value->Get(), 'f', 3));
  }
  // Has to come before box 1581 is set from the same parameter further down, otherwise the box
  // would show the old state.
  if (keys.forceDual) dev.MultiCCDLocation = 1;
  findChild<QLineEdit*>("1169")->setText(QString::number(dev.ImageWidth.Get()));
  findChild<QLineEdit*>("1173")->setText(QString::number(dev.ImageHeight.Get()));
  findChild<QLineEdit*>("1233")->setText(QString::number(dev.RepeatCnt.Get()));
  findChild<QLineEdit*>("1234")->setText(QString::number(dev.Distance.Get(), 'f', 3));
  // Keeps the index inside the three radios whatever the settings hold: -1 becomes 0 and 7 becomes
  // 2.
  const int shape = std::clamp(dev.TestShapeCCD.Get(), 0, 2);
  findChild<QRadioButton*>(QString::number(kShapeRadios[shape]))->setChecked(true);
  findChild<QCheckBox*>("1954")->setChecked(dev.NoCharacterCorrect != 0);
  findChild<QCheckBox*>("2111")->setChecked(dev.DoubleCameraFactor != 0);
  findChild<QCheckBox*>("1581")->setChecked(dev.MultiCCDLocation != 0);
  findChild<QCheckBox*>("2506")->setChecked(dev.UseZSafePos != 0);
  findChild<QComboBox*>("1591")->setCurrentIndex(dev.CCDType);
  // A single camera is always bound to offset 1; an index beyond the list shows the first.
  auto* bound1 = findChild<QComboBox*>("1582");
  auto* bound2 = findChild<QComboBox*>("1583");
  // With one camera or none the stored number is ignored and the first entry is shown.
  const int left = bound1->count() <= 1 ? 0 : dev.LeftCCDID.Get();
  bound1->setCurrentIndex(left >= 0 && left < bound1->count() ? left : 0);
  bound2->setCurrentIndex(dev.RightCCDID >= 0 && dev.RightCCDID < bound2->count() ? dev.RightCCDID.Get() : 0);
  findChild<QLineEdit*>("2094")->setText(QString::number(dev.PowerLightValue.Get()));
  findChild<QLineEdit*>("2097")->setText(QString::number(dev.PowerLightValue2.Get()));
  for (const char* id : {"2095", "2098"}) {
    QSlider* slider = findChild<QSlider*>(id);
    // Unblocked, setValue would send valueChanged and OnLight would set the machine's light just
    // because the page was filled.
    const QSignalBlocker quiet(slider);
    // The fourth character tells the sliders apart: '5' in 2095 is light 1, and 2098 is light 2.
    slider->setValue(id[3] == '5' ? dev.PowerLightValue : dev.PowerLightValue2);
  }
  m_unlocked = false;
  ApplyEnables();
}

// Depends on the unlocked flag and the two switches 2506 and 1581, so it has to run again after a
// change to one of them.
void CCameraSettingDialog::ApplyEnables() {
  const TCameraPageEnables e = CameraPageEnables(m_unlocked, findChild<QCheckBox*>("2506")->isChecked(),
                                                 findChild<QCheckBox*>("1581")->isChecked());
  for (QWidget* w : findChildren<QWidget*>()) {
    bool ok = false;
    // Widgets without a numeric name, such as labels, fail the conversion and are left alone.
    const int id = w->objectName().toInt(&ok);
    // The password and the worker's stop stay in reach.
    if (!ok || id == 1376 || id == 1010) continue;
    // The order matters, because the last branch takes whatever the first two did not claim. 1224
    // and 1138 are the edit and the take button of the Z safe position.
    if (IsSecondOffset(id)) w->setEnabled(e.secondOffsets);
    else if (id == 1224 || id == 1138) w->setEnabled(e.safeZ);
    else w->setEnabled(e.inputs);
  }
}

void CCameraSettingDialog::OnPassword() {
  if (!m_context.services.askPassword) return;
  const std::optional<std::string> entered = m_context.services.askPassword();
  // No value means that the prompt gave no entry, and the page stays as it is without a message.
  if (!entered) return;
  if (!PasswordUnlocks(*entered, m_context.services.password)) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33083), true, 500);
    return;
  }
  // Holds until the next Reload, which happens when the page is shown or hidden.
  m_unlocked = true;
  ApplyEnables();
}

// Picks the motor behind one of the three Z values from the axis control mode, the head and the
// axis 6 setting. Taking and moving both use it, so a height is read from the motor it will later
// be sent to. Without a cutter head 1 is assumed.
int CCameraSettingDialog::ZMotor(int which) const {
  const CParaStore& p = *m_context.services.params;
  const DVCutter* cutter = m_context.services.cutter;
  return CameraZMotor(static_cast<ECameraZ>(which), p.DevicePara.Info.AxisCtrlMode, cutter ? cutter->CurrentHead() : 1,
                      p.GlobalPara.Info.IsCCDUseAxis6 != 0);
}

// Reads the height from the motor itself or, when CameraZReadsMotor says no, as the third value of
// the platform position. A failed read leaves the edit unchanged.
void CCameraSettingDialog::OnTakeZ(int which, int editId) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  const int motor = ZMotor(which);
  double z = 0;
  if (CameraZReadsMotor(motor, cutter->CurrentHead())) {
    if (!cutter->GetAxisPosition(motor, &z)) return;
  } else {
    double x = 0, y = 0;
    if (!cutter->GetPlatformPosition(&x, &y, &z)) return;
  }
  findChild<QLineEdit*>(QString::number(editId))->setText(QString::number(z, 'f', 3));
}

// Moves to the height in the edit, saved or not. It starts the move and does not wait for its end.
void CCameraSettingDialog::OnMoveZ(int which, int editId) {
  DVCutter* cutter = m_context.services.cutter;
  const CParaStore& p = *m_context.services.params;
  double z = 0;
  if (!cutter || !vision_dialogs::Number(findChild<QLineEdit*>(QString::number(editId)), z)) return;
  // Both settings are asked: whether the machine has a Z axis and whether its use is turned off.
  if (!CameraZMoves(p.DevicePara.Info.HaveAxisZ != 0, p.GlobalPara.Info.NoUseAxisZ != 0)) return;
  const int motor = ZMotor(which);
  if (CameraZOnPlatformController(motor, p.DevicePara.Info.AxisCtrlMode)) {
    if (XIMCC* platform = cutter->ServingMcc()) platform->MoveAxis(motor, z);
    // Returns even without a platform controller, so a move meant for that controller is not sent
    // through the cutter instead.
    return;
  }
  cutter->MoveAxisTo(motor, z);
}

void CCameraSettingDialog::OnBindCamera(int camera) {
  if (camera < 0) return;
  auto& dev = m_context.services.params->DevicePara.Info;
  // Binding the camera already in use must not select it again on the vision device.
  if (camera == dev.UsingCCDID) return;
  XIIR* vision = m_context.services.cutter ? m_context.services.cutter->Vision() : nullptr;
  if (vision) vision->SelectCamera(camera);
  // Recorded even without a vision device. It stays in memory until the device parameters are
  // saved.
  dev.UsingCCDID = camera;
}

// Keeps the level in the parameters and sets it on the machine at once. The file follows with the
// next OnSave, which starts from a copy of these parameters and so takes the level along.
void CCameraSettingDialog::OnLight(int light, int level) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  auto& dev = m_context.services.params->DevicePara.Info;
  (light == 1 ? dev.PowerLightValue : dev.PowerLightValue2) = level;
  // A machine with a light controller sets the light there; the others by the
  // controller's PWM outputs.
  if (dev.HavePowerLight) {
    if (CLightControl* controller = cutter->LightControl())
      controller->SetChannel(light == 1 ? dev.PowerLightCh : dev.PowerLightCh2, level);
    // With HavePowerLight set, the PWM outputs are left alone even if no controller object exists.
    return;
  }
  cutter->SetLightPwm(light, level);
}

// Checks and collects the whole page in a copy of the parameters, then puts the copy in place in
// one step and writes the file.
void CCameraSettingDialog::OnSave() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", locator_text::Text(33287).c_str());
  CParaStore& p = *m_context.services.params;
  TDeviceParaInfo& dev = p.DevicePara.Info;
  // A bad entry returns from the middle of the checks below. Because the copy is what changes, the
  // parameters in use then remain as they were.
  TDeviceParaInfo updated = dev;
  // Worked out before the new state of box 2111 is taken over, so the scale in the edit goes to
  // the key selected by the setting still in force.
  const TCameraPageKeys keys = Keys();
  for (const TCameraField& f : kCameraFields) {
    double v = 0;
    if (!vision_dialogs::Number(findChild<QLineEdit*>(QString::number(f.id)), v)) {
      vision_dialogs::Notice(m_context.services,
                             Lang(f.simplified, f.english, f.traditional).toStdString() + ": " +
                                 res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                                     "The entry is not a valid number", "輸入的不是有效數字"));
      return;
    }
    // An edit without a key must still hold a valid number, but its value is dropped.
    if (ParaValue<double>* value = KeyOf(keys, f, updated)) *value = v;
  }
  updated.DoubleCameraFactor = findChild<QCheckBox*>("2111")->isChecked() ? 1 : 0;
  int width = 0, height = 0, repeat = 0;
  if (!vision_dialogs::Integer(findChild<QLineEdit*>("1169"), width) ||
      !vision_dialogs::Integer(findChild<QLineEdit*>("1173"), height) ||
      !vision_dialogs::Integer(findChild<QLineEdit*>("1233"), repeat)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return;
  }
  updated.ImageWidth = width;
  updated.ImageHeight = height;
  updated.RepeatCnt = repeat;
  double gap = 0;
  if (!vision_dialogs::Number(findChild<QLineEdit*>("1234"), gap)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return;
  }
  updated.Distance = gap;
  for (int k = 0; k < 3; ++k)
    if (findChild<QRadioButton*>(QString::number(kShapeRadios[k]))->isChecked()) updated.TestShapeCCD = k;
  updated.NoCharacterCorrect = findChild<QCheckBox*>("1954")->isChecked() ? 1 : 0;
  updated.MultiCCDLocation = findChild<QCheckBox*>("1581")->isChecked() ? 1 : 0;
  updated.UseZSafePos = findChild<QCheckBox*>("2506")->isChecked() ? 1 : 0;
  updated.CCDType = findChild<QComboBox*>("1591")->currentIndex();
  // With no cameras listed, the first binding falls back to 0, while the second one below keeps
  // its stored number.
  if (findChild<QComboBox*>("1582")->count() > 0) updated.LeftCCDID = findChild<QComboBox*>("1582")->currentIndex();
  else updated.LeftCCDID = 0;
  if (findChild<QComboBox*>("1583")->count() > 0) updated.RightCCDID = findChild<QComboBox*>("1583")->currentIndex();
  // Takes effect in memory before the file is written, so a failed save still leaves the new
  // values in use.
  dev = updated;
  if (p.DevicePara.Save()) {
    vision_dialogs::Notice(m_context.services, res::LoadText(IDS_SAVE_SUCCESS), false, 1000);
  } else {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "保存失败", "Save failed", "儲存失敗"));
  }
}

// ---- measurements on the machine

bool CCameraSettingDialog::TakeValues() {
  // Copies the page's entries into m_values so that the worker need not read controls from its own
  // thread. The copy is filled first and put in place only when every number is valid, so a
  // failure keeps the former values.
  TValues v = m_values;
  const auto number = [this](int id, double& out) {
    return vision_dialogs::Number(findChild<QLineEdit*>(QString::number(id)), out);
  };
  bool ok = number(1206, v.size) && number(1234, v.gap) && number(2104, v.testLength) && number(1165, v.kcr) &&
            vision_dialogs::Integer(findChild<QLineEdit*>("1233"), v.repeat) &&
            vision_dialogs::Integer(findChild<QLineEdit*>("1169"), v.width) &&
            vision_dialogs::Integer(findChild<QLineEdit*>("1173"), v.height);
  // Stops at the first bad offset. The operator then gets one message that does not name the edit.
  for (int k = 0; k < 3 && ok; ++k) ok = number(kOffsetEdits[k][0], v.offsetX[k]) && number(kOffsetEdits[k][1], v.offsetY[k]);
  if (!ok) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return false;
  }
  for (int k = 0; k < 3; ++k)
    if (findChild<QRadioButton*>(QString::number(kShapeRadios[k]))->isChecked()) v.shape = k;
  v.fill = findChild<QCheckBox*>("1937")->isChecked();
  v.vertical = findChild<QCheckBox*>("1953")->isChecked();
  v.noEngrave = findChild<QCheckBox*>("1954")->isChecked();
  m_values = v;
  return true;
}

// Controls may be touched on the page's own thread only. A call from the worker is therefore
// queued, and the number appears once the event loop gets to it.
void CCameraSettingDialog::ShowNumber(int id, double value) {
  const auto show = [this, id, value] {
    if (auto* edit = findChild<QLineEdit*>(QString::number(id))) edit->setText(QString::number(value, 'f', 3));
  };
  if (QThread::currentThread() == thread()) show();
  else QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

// Queued because the worker calls it. The unlocked flag is read when the queued call runs, so if
// the page was locked in the meantime the buttons stay off at the worker's end.
void CCameraSettingDialog::SetWorkerButtons(bool enabled) {
  QMetaObject::invokeMethod(this, [this, enabled] {
    // The other two worker buttons, 2067 and 2103, stay enabled. StartWorker turns them down while
    // a run is going on.
    for (const char* id : {"1196", "2509"})
      if (auto* b = findChild<QPushButton*>(id)) b->setEnabled(enabled && m_unlocked);
  }, Qt::QueuedConnection);
}

bool CCameraSettingDialog::StartWorker(int mode) {
  // Must come before TakeValues, which would overwrite the values a running worker is using.
  if (m_runner.IsRunning()) return false;
  if (!TakeValues()) return false;
  // Only the engraving test insists on at least one repeat.
  if (mode == kEngraveTest && m_values.repeat < 1) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33215), false);
    return false;
  }
  if (mode == kVerifyCentre) CLogger::GetInstance()->WriteLine(CLogger::INFO, "验证中心");
  if (mode == kAutoOffset) CLogger::GetInstance()->WriteLine(CLogger::INFO, "自动获取偏移量");
  // Set before the start, because Run and Engrave read it on the new thread.
  m_mode = mode;
  if (!m_runner.Start()) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33142));
    return false;
  }
  return true;
}

// The offset is the engraving position less the position at which the operator has brought the
// mark under the camera. Engraved at X 100 and seen at X 60, the offset is 40. It relies on the
// engraving position noted by the last run.
void CCameraSettingDialog::OnOffsetFromPosition(int which) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter || which < 1 || which > 3) return;
  const CParaStore& p = *m_context.services.params;
  double x = 0, y = 0;
  if (!cutter->GetPlatformPosition(&x, &y)) return;
  double ox = m_engraveX - x;
  const double oy = m_engraveY - y;
  // When the camera has its own X axis, motor 8 and the platform's origin replace the platform's
  // X. Offset 3 is exempt, and Y comes from the platform in both cases.
  if (which != 3 && p.GlobalPara.Info.HaveCCDAxis) {
    double originX = 0, originY = 0, motor8 = 0;
    if (XIMCC* mcc = cutter->ServingMcc()) (which == 1 ? mcc->GetOrigin1(&originX, &originY) : mcc->GetOrigin2(&originX, &originY));
    cutter->GetAxisPosition(8, &motor8);
    // With the origin at 10, the engraving at 100 and motor 8 at 85, the offset is 25.
    ox = originX + m_engraveX - motor8;
  }
  // Kept in m_values as well as shown, since a running worker takes its offsets from there.
  m_values.offsetX[which - 1] = ox;
  m_values.offsetY[which - 1] = oy;
  ShowNumber(kOffsetEdits[which - 1][0], ox);
  ShowNumber(kOffsetEdits[which - 1][1], oy);
}

// Finds the offset without centring the mark by hand: the mark's pixel position in the picture
// corrects the platform position. Used by the recognise buttons and by the worker at the end of
// the automatic offset.
bool CCameraSettingDialog::OnOffsetByRecognition(int which) {
  DVCutter* cutter = m_context.services.cutter;
  XIIR* vision = cutter ? cutter->Vision() : nullptr;
  if (!vision || which < 1 || which > 3) return false;
  // During a run the values were taken at its start, and the controls must not be read from the
  // worker's thread.
  if (!m_runner.IsRunning() && !TakeValues()) return false;
  const CParaStore& p = *m_context.services.params;
  const TDeviceParaInfo& dev = p.DevicePara.Info;
  double x = 0, y = 0;
  cutter->GetPlatformPosition(&x, &y);
  // Only what this picture shows counts.
  vision->ResetResults();
  vision->SetRecoPictureData(1);
  double px = 0, py = 0, angle = 0;
  if (vision->GetResultCount() <= 0 || !vision->GetAverageResult(&px, &py, &angle)) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33377));
    return false;
  }
  TScaleChoice choice;
  // The first scale is the one in the edit, saved or not, while the second comes from the stored
  // parameters.
  choice.kcr = m_values.kcr;
  choice.kcr2 = dev.Kcr2;
  choice.highLowMirror = dev.HighAndLowPowerMirror != 0;
  choice.leftIsInUse = dev.LeftCCDID == dev.UsingCCDID;
  choice.doubleFactor = dev.DoubleAdgMode != 0 || dev.DoubleCameraFactor != 0;
  choice.head1 = cutter->CurrentHead() == 1;
  const double scale = RecognitionScale(which, choice);
  // The scale is a divisor below, so zero is refused here with the same message as a failed
  // recognition.
  if (scale == 0) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33377));
    return false;
  }
  double ox = 0, oy = 0;
  OffsetByRecognition(m_engraveX, m_engraveY, x, y, px, py, m_values.width, m_values.height, scale, ox, oy);
  if (which != 3 && p.GlobalPara.Info.HaveCCDAxis) {
    double originX = 0, originY = 0, motor8 = 0;
    if (XIMCC* mcc = cutter->ServingMcc()) (which == 1 ? mcc->GetOrigin1(&originX, &originY) : mcc->GetOrigin2(&originX, &originY));
    cutter->GetAxisPosition(8, &motor8);
    // The pixel distance from the image centre, divided by the scale, gives millimetres. With a
    // width of 640, px 420 and a scale of 50 the mark lies 2 mm off centre. Origin 10, engraving
    // 100 and motor 8 at 85 then give 110 - 87 = 23. This replaces the X worked out above for a
    // platform that moves in X.
    ox = originX + m_engraveX - ((px - m_values.width * 0.5) / scale + motor8);
  }
  m_values.offsetX[which - 1] = ox;
  m_values.offsetY[which - 1] = oy;
  ShowNumber(kOffsetEdits[which - 1][0], ox);
  ShowNumber(kOffsetEdits[which - 1][1], oy);
  return true;
}

// Brings the chosen camera over the last engraving, using the offsets in m_values. It only starts
// the move, so the worker calls WaitForCamera before it takes a picture.
void CCameraSettingDialog::OnCameraOver(int camera, bool log) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  if (!m_runner.IsRunning() && !TakeValues()) return;
  const CParaStore& p = *m_context.services.params;
  TCameraOffsets offsets;
  for (int k = 0; k < 3; ++k) offsets.x[k] = m_values.offsetX[k], offsets.y[k] = m_values.offsetY[k];
  double originX = 0, originY = 0;
  XIMCC* platform = cutter->ServingMcc();
  if (platform) (camera == 1 ? platform->GetOrigin1(&originX, &originY) : platform->GetOrigin2(&originX, &originY));
  const TCameraMove move = CameraOverEngraving(camera, m_engraveX, m_engraveY, offsets,
                                               p.CoilAutoProc.Info.ComposionLight != 0,
                                               p.GlobalPara.Info.HaveCCDAxis != 0, originX);
  // With a camera axis the move is split: Y goes to an axis of the platform controller and X to
  // motor 8. Otherwise the platform makes both.
  if (move.cameraAxis) {
    if (platform) platform->MoveAxis(move.yAxis, move.y);
    cutter->MoveAxisTo(8, move.x);
  } else {
    cutter->MovePlatform(move.x, move.y);
  }
  if (log) CLogger::GetInstance()->WriteLine(CLogger::INFO, camera == 1 ? "到相机1" : "到相机2");
}

// False means that a stop was asked for. True means that the motors have arrived or that the time
// has run out, so a caller cannot take it as proof of arrival.
bool CCameraSettingDialog::WaitForCamera(CThreadRunner* runner) {
  DVCutter* cutter = m_context.services.cutter;
  const CParaStore& p = *m_context.services.params;
  std::vector<int> motors;
  // The motors to watch depend on what carries the camera move: motor 8 with a camera axis, motors
  // 1 and 4 on platform 2, and 1 and 2 otherwise.
  if (p.GlobalPara.Info.HaveCCDAxis) motors = {8};
  else if (cutter->CurrentPlatform() == 2) motors = {1, 4};
  else motors = {1, 2};
  // A negative setting counts as 0, which leaves just the first 50 ms of waiting.
  const int timeout = static_cast<int>(std::max(0.0, p.DevicePara.Info.MoveToSxySyncTimeout.Get()));
  // Let the move start before its end is looked for.
  if (!CameraPageSleep(runner, 50)) return false;
  // The motors are asked every 50 ms. A timeout of 200 gives four checks.
  for (int waited = 0; waited < timeout; waited += 50) {
    bool there = true;
    for (int m : motors) there = there && cutter->IsAxisInPosition(m);
    if (there) break;
    if (!CameraPageSleep(runner, 50)) return false;
  }
  return true;
}

// Looks at one mark from two places, the test length to either side of it, and averages the two
// scales. It returns false on a stop, a missing vision device, a length of 0 or less, or a picture
// without a result, and then leaves scale unchanged.
bool CCameraSettingDialog::MeasureScale(double& scale) {
  DVCutter* cutter = m_context.services.cutter;
  XIIR* vision = cutter->Vision();
  const double length = m_values.testLength;
  if (!vision || length <= 0) return false;
  const CParaStore& p = *m_context.services.params;
  const bool engraved = !m_values.noEngrave;
  // Without an engraving the mark already lies under the camera: no offset.
  TCameraOffsets offsets;
  // Only the first offset is filled, because the measurement is made with camera 1.
  if (engraved) offsets.x[0] = m_values.offsetX[0], offsets.y[0] = m_values.offsetY[0];
  double originX = 0, originY = 0;
  if (XIMCC* platform = cutter->ServingMcc()) platform->GetOrigin1(&originX, &originY);
  double readings[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const double along = k == 0 ? length : -length;
    // With the engraving at X 100 and a length of 2, the two targets are 102 and 98. The axis that
    // is not being tested stays at the engraving's own coordinate.
    const double ex = m_engraveX + (m_values.vertical ? 0 : along);
    const double ey = m_engraveY + (m_values.vertical ? along : 0);
    const TCameraMove move = CameraOverEngraving(1, ex, ey, offsets, false, p.GlobalPara.Info.HaveCCDAxis != 0, originX);
    if (move.cameraAxis) {
      if (XIMCC* platform = cutter->ServingMcc()) platform->MoveAxis(move.yAxis, move.y);
      cutter->MoveAxisTo(8, move.x);
    } else {
      cutter->MovePlatform(move.x, move.y);
    }
    if (!WaitForCamera(&m_runner) || !CameraPageSleep(&m_runner, 1000)) return false;
    // Cleared after the move and the extra second, so that a picture taken on the way does not
    // count. The 300 ms below give the new recognition time to arrive.
    vision->ResetResults();
    vision->SetRecoPictureData(1);
    if (!CameraPageSleep(&m_runner, 300)) return false;
    double px = 0, py = 0, angle = 0;
    if (vision->GetResultCount() <= 0 || !vision->GetAverageResult(&px, &py, &angle)) return false;
    // Pixels, image size and direction of travel must belong to the same axis: height and Y for
    // the vertical test, width and X otherwise.
    readings[k] = m_values.vertical ? ScaleReading(py, m_values.height, length) : ScaleReading(px, m_values.width, length);
  }
  scale = (readings[0] + readings[1]) / 2;
  return true;
}

// Sets up scanner and laser, writes the figure as one list, runs it and waits for its end. It
// returns false when the list could not be opened or a stop was asked for, and Run then skips the
// measurement. Run has already checked that cutter and scanner exist.
bool CCameraSettingDialog::Engrave(CThreadRunner* runner) {
  DVCutter* cutter = m_context.services.cutter;
  XIScanner* scanner = cutter->Scanner();
  const CParaStore& p = *m_context.services.params;
  const TDeviceParaInfo& d = p.DevicePara.Info;
  vision_dialogs::SetUpTestScanner(*cutter, p);

  // Verify centre always engraves the cross; the automatic offset needs a round mark.
  int shape = m_values.shape;
  // Changes the local shape only, so the operator's choice on the page remains.
  if (m_mode == kVerifyCentre) shape = kShapeCross;
  if (m_mode == kAutoOffset && shape == kShapeSquare) {
    shape = kShapeCircle;
    m_values.shape = shape;
    // The radio is ticked too, so that the page shows what is engraved and the next TakeValues
    // reads the same shape. It is queued because this is the worker's thread.
    QMetaObject::invokeMethod(this, [this] { findChild<QRadioButton*>("1239")->setChecked(true); }, Qt::QueuedConnection);
  }
  const double power = vision_dialogs::TestEngravingPower(p);
  const TFocusLaserPlan laser = vision_dialogs::SetUpTestLaser(*cutter, p);
  // The figure's strokes are framed by the list's own laser on and off; the card's
  // continuous output is not switched on, so the jumps burn nothing.
  if (!scanner->BeginList(1)) return false;
  // The power is a percentage, held between 0 and 100, of the highest analog voltage. At 50
  // percent and a maximum of 10 V the line sent is M13D5.0000.
  const double volts = std::min(std::max(power, 0.0), 100.0) / 100 * d.MaxAnalogVolt;
  scanner->SendLine(locator_text::Format("M13D%.4f", volts));
  scanner->SendLine(locator_text::Format("M14D%.4f", volts));
  vision_dialogs::ApplyLaserCalls(*cutter, laser.twoLaserInterface, laser.perLine);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, shape == kShapeSquare ? "刻画方形"
                                                   : shape == kShapeCircle ? "刻画圆"
                                                                           : "刻画十字架");
  for (const TScanStep& step : EngraveFigure(shape, m_values.size, m_values.fill, m_values.gap, m_values.repeat)) {
    // Tested at each step, so a stop also cuts short the writing of a long filled figure.
    if (runner->stopFlag) break;
    switch (step.kind) {
      case TScanStep::kJump: scanner->JumpTo(step.x, step.y); break;
      case TScanStep::kMark: scanner->MarkTo(step.x, step.y); break;
      case TScanStep::kArc: scanner->ArcTo(step.x, step.y, step.angle); break;
      case TScanStep::kLaserOn: scanner->LaserGateOn(1); break;
      case TScanStep::kLaserOff: scanner->LaserGateOff(1); break;
    }
  }
  scanner->EndList();
  scanner->Execute();
  // The list runs on the scanner by itself, so its end is polled every 10 ms. A stop has to halt
  // both the scanner and the laser here.
  while (scanner->GetBusy(nullptr, nullptr, nullptr)) {
    if (runner->stopFlag) {
      scanner->Stop();
      scanner->LaserOff();
      return false;
    }
    platform::Clock::Current().SleepMs(10);
  }
  // A stop that arrives just as the list ends still counts, which keeps the camera from moving
  // afterwards.
  return runner->stopFlag == 0;
}

// The worker's body: it notes the position, engraves the mark unless told not to, then does what
// the mode asks for. It returns 0 when there is no scanner or the engraving did not finish.
// Otherwise it returns 1, even if the measurement that followed failed.
int CCameraSettingDialog::Run(CThreadRunner* runner) {
  const CParaStore& p = *m_context.services.params;
  // Declared before the end guard and so destroyed after it, which keeps it alive while the guard
  // chooses the text of its closing message.
  const locator_text::CThreadLanguage language(p.Settings.Info.Language);
  DVCutter* cutter = m_context.services.cutter;
  SetWorkerButtons(false);
  // Every end: analog power 0, the operator told, the buttons back.
  struct TWorkerEnd {
    CCameraSettingDialog* page;
    DVCutter* cutter;
    // Runs on each return below, including the one for a missing cutter, which is why the pointer
    // is tested here.
    ~TWorkerEnd() {
      if (cutter) cutter->SetAnalogPower(0);
      vision_dialogs::Notice(page->m_context.services,
                             res::SelectLangText(res::InterfaceLanguage(), "打标完成", "Mark finish", "打標完成"),
                             false, 1000);
      page->SetWorkerButtons(true);
    }
  } end{this, cutter};
  if (!cutter || !cutter->Scanner()) return 0;
  // This is the point that the offsets, the scale and the camera moves refer to, also after the
  // run. It must be read before anything moves.
  cutter->GetPlatformPosition(&m_engraveX, &m_engraveY);
  // Only the automatic scale can do without an engraving, using a mark that already lies under the
  // camera.
  const bool engrave = !(m_mode == kAutoScale && m_values.noEngrave);
  if (engrave && !Engrave(runner)) return 0;
  // Head 1 on platform 1 works with camera 1; every other combination works with camera 2.
  const bool first = cutter->CurrentHead() == 1 && cutter->CurrentPlatform() == 1;
  switch (m_mode) {
    case kVerifyCentre:
      OnCameraOver(first ? 1 : 2, false);
      break;
    case kAutoScale: {
      double scale = 0;
      if (MeasureScale(scale)) {
        // Put into m_values and the edit. The stored parameter changes only when the operator
        // saves the page.
        m_values.kcr = scale;
        ShowNumber(1165, scale);
      } else if (!runner->stopFlag) {
        vision_dialogs::Notice(m_context.services,
                               res::SelectLangText(res::InterfaceLanguage(), "失败！", "Failed！", "失敗！"), true,
                               5000);
      }
      break;
    }
    case kAutoOffset:
      // The camera is over the mark before its picture is taken.
      if (first) {
        OnCameraOver(1, false);
        // After the wait come three more seconds before the picture is taken. A stop in either one
        // leaves the offsets as they are.
        if (!WaitForCamera(runner) || !CameraPageSleep(runner, 3000)) break;
        // With ComposionLight set, the result belongs to offset 3 instead of offset 1.
        OnOffsetByRecognition(p.CoilAutoProc.Info.ComposionLight ? 3 : 1);
      } else {
        OnCameraOver(2, false);
        if (!WaitForCamera(runner) || !CameraPageSleep(runner, 3000)) break;
        OnOffsetByRecognition(2);
      }
      break;
    // The engraving test ends here, as its work was done by Engrave.
    default:
      break;
  }
  return 1;
}

QWidget* CreateCameraPage(const TVisionDialogContext& context, QWidget* parent) {
  return new CCameraSettingDialog(context, parent);
}
