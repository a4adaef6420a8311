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
#include <QVBoxLayout>

#include "app/executor/cutter.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/vision/camera_setup.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator_texts.h"

using vision_dialogs::Button;
using vision_dialogs::Edit;
using vision_dialogs::Lang;

namespace {

// The edits of the page with the PrefDev.ini [CCD] value each shows.
struct TCameraField {
  int id;
  const char* label;
  ParaValue<double> TDeviceParaInfo::*value;
};

constexpr TCameraField kCameraFields[] = {
    {1162, "ZFCC", &TDeviceParaInfo::ZFCC},          {1222, "HeadHeight", &TDeviceParaInfo::HeadHeight},
    {1165, "Kcr", &TDeviceParaInfo::Kcr},            {1179, "OBSC_X", &TDeviceParaInfo::OBSC_X},
    {1186, "OBSC_Y", &TDeviceParaInfo::OBSC_Y},      {1587, "OBSC_X2", &TDeviceParaInfo::OBSC_X2},
    {1586, "OBSC_Y2", &TDeviceParaInfo::OBSC_Y2},    {1180, "OBSC_X3", &TDeviceParaInfo::OBSC_X3},
    {1187, "OBSC_Y3", &TDeviceParaInfo::OBSC_Y3},    {1206, "SquareEdgeLen", &TDeviceParaInfo::SquareEdgeLen},
    {1224, "ZSafePos", &TDeviceParaInfo::ZSafePos},
};

constexpr int kDisplacementSensorDialog = 487;

struct TCameraTypeText {
  const char* simplified;
  const char* english;
  const char* traditional;
};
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
bool IsSecondOffset(int id) { return id == 1587 || id == 1586 || id == 1180 || id == 1187; }

}  // namespace

CCameraSettingDialog::CCameraSettingDialog(TVisionDialogContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
  setObjectName("CCameraSettingDialog");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  for (const TCameraField& f : kCameraFields) Edit(form, f.id, f.label, {});
  Edit(form, 1169, "ImageWidth", {});
  Edit(form, 1173, "ImageHeight", {});
  Edit(form, 1233, Lang("重复次数", "Repeat", "重複次數"), {});
  for (const auto& [id, text] : {std::pair{1581, "启用双偏移量"}, std::pair{2506, "安全位置:"}}) {
    auto* check = new QCheckBox(QString::fromUtf8(text), this);
    check->setObjectName(QString::number(id));
    connect(check, &QCheckBox::toggled, this, [this] { ApplyEnables(); });
    layout->addWidget(check);
  }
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
  const int cameras = vision ? vision->GetCameraCount() : 0;
  for (const auto& [comboId, setId] : {std::pair{1582, 1385}, std::pair{1583, 1393}}) {
    auto* row = new QHBoxLayout;
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(comboId));
    for (int c = 0; c < cameras; ++c) {
      std::string name;
      vision->GetCameraName(c, name);
      combo->addItem(QString::fromStdString(name));
    }
    QPushButton* set = Button(this, setId, Lang("设置", "To set", "設定"));
    set->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, [this, combo] { OnBindCamera(combo->currentIndex()); });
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
    connect(slider, &QSlider::valueChanged, this, [this, edit, light](int level) {
      if (edit->text() != QString::number(level)) edit->setText(QString::number(level));
      OnLight(light, level);
    });
    connect(edit, &QLineEdit::editingFinished, this, [edit, slider] {
      bool ok = false;
      const int level = edit->text().toInt(&ok);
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
  for (const auto& z : zButtons) {
    add(z.take, Lang("当前位置", "Cur Pos", "當前位置"), [this, z] { OnTakeZ(z.which, z.edit); });
    add(z.move, Lang("移动", "Move", "移動"), [this, z] { OnMoveZ(z.which, z.edit); });
  }
  // The displacement sensor's own window, made on first use and kept with the page.
  add(2051, Lang("位移传感器", "", "位移感測器"), [this] {
    if (!m_sensorDialog && m_context.openDialog) m_sensorDialog = m_context.openDialog(kDisplacementSensorDialog, this);
    if (!m_sensorDialog) return;
    m_sensorDialog->setWindowFlag(Qt::Window);
    m_sensorDialog->show();
    m_sensorDialog->raise();
  });
  findChild<QPushButton*>("2051")->setVisible(m_context.services.params->GlobalPara.Info.UseDisplacementSensor != 0);
  add(1376, Lang("密码", "Password", "密碼"), [this] { OnPassword(); });
  add(1773, Lang("保存", "Save", "儲存"), [this] { OnSave(); });
  add(1136, Lang("校正测试", "Cali test", "校正測試"), [this] {
    DVCutter* cutter = m_context.services.cutter;
    double x = 0, y = 0;
    if (!cutter || !cutter->GetPlatformPosition(&x, &y)) return;
    const double scale = ScaleFromPosition(m_context.services.params->DevicePara.Info.ImageWidth, x);
    findChild<QLineEdit*>("1165")->setText(QString::number(scale, 'f', 3));
  });
  add(1196, Lang("开始", "Start", "開始"), [this] {
    int repeat = 0;
    if (!vision_dialogs::Integer(findChild<QLineEdit*>("1233"), repeat) || repeat < 1) {
      vision_dialogs::Notice(m_context.services, locator_text::Text(33215), false);
      return;
    }
    DVCutter* cutter = m_context.services.cutter;
    XIScanner* scanner = cutter ? cutter->Scanner() : nullptr;
    if (!scanner) return;
    double size = 0;
    vision_dialogs::Number(findChild<QLineEdit*>("1206"), size);
    const auto& ctrl = m_context.services.params->ControlPara.Info;
    cutter->SetAnalogPower(ctrl.PowerTurnOver ? 100 - ctrl.Power.Get() : ctrl.Power.Get());
    if (scanner->BeginList(1)) {
      for (const TScanStep& s : EngraveFigure(m_context.services.params->DevicePara.Info.TestShapeCCD, size, false, 0,
                                              repeat)) {
        if (s.kind == TScanStep::kJump) scanner->JumpTo(s.x, s.y);
        else if (s.kind == TScanStep::kMark) scanner->MarkTo(s.x, s.y);
        else if (s.kind == TScanStep::kArc) scanner->ArcTo(s.x, s.y, s.angle);
      }
      scanner->EndList();
      scanner->Execute();
    }
    // The analog power never stays on after a test.
    cutter->SetAnalogPower(0);
  });
  Reload();
}

void CCameraSettingDialog::showEvent(QShowEvent* event) {
  Reload();
  QWidget::showEvent(event);
}

void CCameraSettingDialog::hideEvent(QHideEvent* event) {
  Reload();
  QWidget::hideEvent(event);
}

void CCameraSettingDialog::Reload() {
  const TDeviceParaInfo& dev = m_context.services.params->DevicePara.Info;
  for (const TCameraField& f : kCameraFields)
    findChild<QLineEdit*>(QString::number(f.id))->setText(QString::number((dev.*f.value).Get(), 'f', 3));
  findChild<QLineEdit*>("1169")->setText(QString::number(dev.ImageWidth.Get()));
  findChild<QLineEdit*>("1173")->setText(QString::number(dev.ImageHeight.Get()));
  findChild<QLineEdit*>("1233")->setText(QString::number(dev.RepeatCnt.Get()));
  findChild<QCheckBox*>("1581")->setChecked(dev.MultiCCDLocation != 0);
  findChild<QCheckBox*>("2506")->setChecked(dev.UseZSafePos != 0);
  findChild<QComboBox*>("1591")->setCurrentIndex(dev.CCDType);
  // A single camera is always bound to offset 1; an index beyond the list shows the first.
  auto* bound1 = findChild<QComboBox*>("1582");
  auto* bound2 = findChild<QComboBox*>("1583");
  const int left = bound1->count() <= 1 ? 0 : dev.LeftCCDID.Get();
  bound1->setCurrentIndex(left >= 0 && left < bound1->count() ? left : 0);
  bound2->setCurrentIndex(dev.RightCCDID >= 0 && dev.RightCCDID < bound2->count() ? dev.RightCCDID.Get() : 0);
  findChild<QLineEdit*>("2094")->setText(QString::number(dev.PowerLightValue.Get()));
  findChild<QLineEdit*>("2097")->setText(QString::number(dev.PowerLightValue2.Get()));
  for (const char* id : {"2095", "2098"}) {
    QSlider* slider = findChild<QSlider*>(id);
    const QSignalBlocker quiet(slider);
    slider->setValue(id[3] == '5' ? dev.PowerLightValue : dev.PowerLightValue2);
  }
  m_unlocked = false;
  ApplyEnables();
}

void CCameraSettingDialog::ApplyEnables() {
  const TCameraPageEnables e = CameraPageEnables(m_unlocked, findChild<QCheckBox*>("2506")->isChecked(),
                                                 findChild<QCheckBox*>("1581")->isChecked());
  for (QWidget* w : findChildren<QWidget*>()) {
    bool ok = false;
    const int id = w->objectName().toInt(&ok);
    if (!ok || id == 1376) continue;
    if (IsSecondOffset(id)) w->setEnabled(e.secondOffsets);
    else if (id == 1224 || id == 1138) w->setEnabled(e.safeZ);
    else w->setEnabled(e.inputs);
  }
}

void CCameraSettingDialog::OnPassword() {
  if (!m_context.services.askPassword) return;
  const std::optional<std::string> entered = m_context.services.askPassword();
  if (!entered) return;
  if (!PasswordUnlocks(*entered, m_context.services.password)) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33083), true, 500);
    return;
  }
  m_unlocked = true;
  ApplyEnables();
}

int CCameraSettingDialog::ZMotor(int which) const {
  const CParaStore& p = *m_context.services.params;
  const DVCutter* cutter = m_context.services.cutter;
  return CameraZMotor(static_cast<ECameraZ>(which), p.DevicePara.Info.AxisCtrlMode, cutter ? cutter->CurrentHead() : 1,
                      p.GlobalPara.Info.IsCCDUseAxis6 != 0);
}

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

void CCameraSettingDialog::OnMoveZ(int which, int editId) {
  DVCutter* cutter = m_context.services.cutter;
  const CParaStore& p = *m_context.services.params;
  double z = 0;
  if (!cutter || !vision_dialogs::Number(findChild<QLineEdit*>(QString::number(editId)), z)) return;
  if (!CameraZMoves(p.DevicePara.Info.HaveAxisZ != 0, p.GlobalPara.Info.NoUseAxisZ != 0)) return;
  cutter->MoveAxisTo(ZMotor(which), z);
}

void CCameraSettingDialog::OnBindCamera(int camera) {
  if (camera < 0) return;
  auto& dev = m_context.services.params->DevicePara.Info;
  if (camera == dev.UsingCCDID) return;
  XIIR* vision = m_context.services.cutter ? m_context.services.cutter->Vision() : nullptr;
  if (vision) vision->SelectCamera(camera);
  dev.UsingCCDID = camera;
}

void CCameraSettingDialog::OnLight(int light, int level) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  auto& dev = m_context.services.params->DevicePara.Info;
  (light == 1 ? dev.PowerLightValue : dev.PowerLightValue2) = level;
  cutter->SetLightPwm(light, level);
}

void CCameraSettingDialog::OnSave() {
  CParaStore& p = *m_context.services.params;
  TDeviceParaInfo& dev = p.DevicePara.Info;
  TDeviceParaInfo updated = dev;
  for (const TCameraField& f : kCameraFields) {
    double v = 0;
    if (!vision_dialogs::Number(findChild<QLineEdit*>(QString::number(f.id)), v)) {
      vision_dialogs::Notice(m_context.services, std::string(f.label) + ": 输入的不是有效数字");
      return;
    }
    updated.*f.value = v;
  }
  int width = 0, height = 0, repeat = 0;
  if (!vision_dialogs::Integer(findChild<QLineEdit*>("1169"), width) ||
      !vision_dialogs::Integer(findChild<QLineEdit*>("1173"), height) ||
      !vision_dialogs::Integer(findChild<QLineEdit*>("1233"), repeat)) {
    vision_dialogs::Notice(m_context.services, "输入的不是有效数字");
    return;
  }
  updated.ImageWidth = width;
  updated.ImageHeight = height;
  updated.RepeatCnt = repeat;
  updated.MultiCCDLocation = findChild<QCheckBox*>("1581")->isChecked() ? 1 : 0;
  updated.UseZSafePos = findChild<QCheckBox*>("2506")->isChecked() ? 1 : 0;
  updated.CCDType = findChild<QComboBox*>("1591")->currentIndex();
  if (findChild<QComboBox*>("1582")->count() > 0) updated.LeftCCDID = findChild<QComboBox*>("1582")->currentIndex();
  else updated.LeftCCDID = 0;
  if (findChild<QComboBox*>("1583")->count() > 0) updated.RightCCDID = findChild<QComboBox*>("1583")->currentIndex();
  dev = updated;
  if (p.DevicePara.Save()) {
    vision_dialogs::Notice(m_context.services, res::LoadText(IDS_SAVE_SUCCESS), false, 1000);
  } else {
    vision_dialogs::Notice(m_context.services, "保存失败");
  }
}

QWidget* CreateCameraPage(const TVisionDialogContext& context, QWidget* parent) {
  return new CCameraSettingDialog(context, parent);
}
