#include "app/factory/mes_parameter_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app/factory/core/net_comm_client.h"
#include "app/factory/mes/panel_upload.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/params/device_para.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

namespace {

std::string Millimetres(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

bool ReadNumber(const QLineEdit* edit, double& value) {
  bool ok = false;
  const double read = edit->text().trimmed().toDouble(&ok);
  if (ok) value = read;
  return ok;
}

QPushButton* Button(QWidget* parent, int id, const char* label) {
  return Named(new QPushButton(QString::fromUtf8(label), parent), id);
}

}  // namespace

CMesParameterDlg::CMesParameterDlg(CDevicePara& device, TMesDialogServices services, IOperatorPrompt& prompt,
                                   QWidget* parent)
    : QDialog(parent), device_(device), services_(std::move(services)), prompt_(prompt) {
  setObjectName(QString::number(mes_ids::kDialog));
  setWindowTitle(QStringLiteral("Mes"));
  const TDeviceParaInfo& info = device_.Info;
  station_ = Edit(mes_ids::kStation, info.StationID.Get());
  tool_ = Edit(mes_ids::kTool, info.ToolID.Get());
  codeInfo_ = Edit(mes_ids::kCodeInfo, info.CodeInfo.Get());
  binding_ = Edit(mes_ids::kBinding, info.ToolBinding.Get());
  operator_ = Edit(mes_ids::kOperator, info.OperatorNum.Get());
  boardX_ = Edit(mes_ids::kBoardX, Millimetres(info.RecogniseDirectionX));
  boardY_ = Edit(mes_ids::kBoardY, Millimetres(info.RecogniseDirectionY));
  toolX_ = Edit(mes_ids::kToolX, Millimetres(info.RecogniseDirectionX2));
  toolY_ = Edit(mes_ids::kToolY, Millimetres(info.RecogniseDirectionY2));
  useMes_ = Named(new QCheckBox(QString::fromUtf8("使用Mes上传数据"), this), mes_ids::kUseMes);
  useMes_->setChecked(info.UseMes != 0);
  codeScanner_ = Named(new QCheckBox(QString::fromUtf8("扫码枪扫码"), this), mes_ids::kCodeScanner);
  codeScanner_->setChecked(info.CodeScanner != 0);

  auto radioGroup = [this](const char* title, int qrId, int dmId, int value, QButtonGroup*& group) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    group = new QButtonGroup(this);
    auto* qr = Named(new QRadioButton(QStringLiteral("QR码"), box), qrId);
    auto* dm = Named(new QRadioButton(QStringLiteral("DM码"), box), dmId);
    group->addButton(qr, 0);
    group->addButton(dm, 1);
    (value == 0 ? qr : dm)->setChecked(true);
    auto* row = new QHBoxLayout(box);
    row->addWidget(qr);
    row->addWidget(dm);
    return box;
  };
  QGroupBox* toolBox = radioGroup("治具码类型", mes_ids::kToolQr, mes_ids::kToolDm, info.ToolCodeType, toolType_);
  QGroupBox* boardBox = radioGroup("大板码类型", mes_ids::kBoardQr, mes_ids::kBoardDm, info.BoardCodeType, boardType_);

  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("站别信息："), station_);
  form->addRow(QString::fromUtf8("治具码："), tool_);
  form->addRow(QString::fromUtf8("大板条码讯息："), codeInfo_);
  form->addRow(QString::fromUtf8("治具绑定："), binding_);
  form->addRow(QString::fromUtf8("工号："), operator_);
  auto* positions = new QGridLayout;
  positions->addWidget(new QLabel(QString::fromUtf8("大板X："), this), 0, 0);
  positions->addWidget(boardX_, 0, 1);
  positions->addWidget(new QLabel(QString::fromUtf8("大板Y："), this), 0, 2);
  positions->addWidget(boardY_, 0, 3);
  positions->addWidget(Button(this, mes_ids::kGetBoardPos, "获取位置"), 0, 4);
  positions->addWidget(Button(this, mes_ids::kMoveBoard, "移动"), 0, 5);
  positions->addWidget(new QLabel(QString::fromUtf8("治具X："), this), 1, 0);
  positions->addWidget(toolX_, 1, 1);
  positions->addWidget(new QLabel(QString::fromUtf8("治具Y："), this), 1, 2);
  positions->addWidget(toolY_, 1, 3);
  positions->addWidget(Button(this, mes_ids::kGetToolPos, "获取位置"), 1, 4);
  positions->addWidget(Button(this, mes_ids::kMoveTool, "移动"), 1, 5);
  auto* checks = new QHBoxLayout;
  checks->addWidget(useMes_);
  checks->addWidget(codeScanner_);
  checks->addWidget(toolBox);
  checks->addWidget(boardBox);
  auto* buttons = new QHBoxLayout;
  auto* readCode = Button(this, mes_ids::kReadCode, "读码");
  auto* test = Button(this, mes_ids::kTestMes, "测试接口");
  auto* reader = Button(this, mes_ids::kConnectReader, "连接读码器");
  reader->hide();
  auto* save = Button(this, mes_ids::kSave, "保存");
  buttons->addWidget(readCode);
  buttons->addWidget(test);
  buttons->addWidget(reader);
  buttons->addStretch();
  buttons->addWidget(save);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(positions);
  layout->addLayout(checks);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, &CMesParameterDlg::OnBtnSave);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kGetBoardPos)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnGetBoardPos);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kGetToolPos)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnGetToolPos);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kMoveBoard)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnMoveToBoard);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kMoveTool)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnMoveToTool);
  connect(readCode, &QPushButton::clicked, this, &CMesParameterDlg::OnBtnReadCode);
  connect(test, &QPushButton::clicked, this, [this] { OnBtnTestMes(); });
  connect(reader, &QPushButton::clicked, this, [this] { OnBtnConnectReader(); });
}

QLineEdit* CMesParameterDlg::Edit(int id, const std::string& text) {
  auto* edit = Named(new QLineEdit(QString::fromStdString(text), this), id);
  return edit;
}

void CMesParameterDlg::OnBtnSave() {
  double values[4] = {device_.Info.RecogniseDirectionX, device_.Info.RecogniseDirectionY,
                      device_.Info.RecogniseDirectionX2, device_.Info.RecogniseDirectionY2};
  QLineEdit* positions[4] = {boardX_, boardY_, toolX_, toolY_};
  const QLineEdit* required[] = {station_, tool_, binding_, operator_, boardX_, boardY_, toolX_, toolY_};
  for (const QLineEdit* edit : required) {
    if (edit->text().isEmpty()) {
      prompt_.Message(this, "保存失败，数据不能为空", IOperatorPrompt::EIcon::Warning, 2000);
      return;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!ReadNumber(positions[i], values[i])) {
      prompt_.Message(this, "请输入一个数字。", IOperatorPrompt::EIcon::Warning);
      positions[i]->setFocus();
      return;
    }
  }
  TDeviceParaInfo& info = device_.Info;
  info.StationID = station_->text().toStdString();
  info.ToolID = tool_->text().toStdString();
  info.CodeInfo = codeInfo_->text().toStdString();
  info.ToolBinding = binding_->text().toStdString();
  info.OperatorNum = operator_->text().toStdString();
  info.RecogniseDirectionX = values[0];
  info.RecogniseDirectionY = values[1];
  info.RecogniseDirectionX2 = values[2];
  info.RecogniseDirectionY2 = values[3];
  info.UseMes = useMes_->isChecked() ? 1 : 0;
  info.CodeScanner = codeScanner_->isChecked() ? 1 : 0;
  info.ToolCodeType = toolType_->checkedId() == 1 ? 1 : 0;
  info.BoardCodeType = boardType_->checkedId() == 1 ? 1 : 0;
  if (device_.Save())
    prompt_.Message(this, res::LoadText(IDS_SAVE_SUCCESS), IOperatorPrompt::EIcon::Warning, 1000);
}

void CMesParameterDlg::TakePosition(QLineEdit* x, QLineEdit* y) {
  double px = 0;
  double py = 0;
  if (!services_.absolutePosition || !services_.absolutePosition(px, py)) return;
  x->setText(QString::fromStdString(Millimetres(px)));
  y->setText(QString::fromStdString(Millimetres(py)));
}

void CMesParameterDlg::MoveTo(double x, double y) {
  if (services_.moveToAbsolute) services_.moveToAbsolute(x, y);
}

// The saved positions are the targets: what was typed since is not used.
void CMesParameterDlg::OnBtnMoveToBoard() {
  MoveTo(device_.Info.RecogniseDirectionX, device_.Info.RecogniseDirectionY);
}

void CMesParameterDlg::OnBtnMoveToTool() {
  MoveTo(device_.Info.RecogniseDirectionX2, device_.Info.RecogniseDirectionY2);
}

void CMesParameterDlg::OnBtnReadCode() {
  if (!services_.readCodes) return;
  std::vector<std::string> codes = services_.readCodes("QR");
  if (codes.empty()) codes = services_.readCodes("DM");
  if (!codes.empty()) CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", codes.front().c_str());
}

bool CMesParameterDlg::OnBtnTestMes() {
  const TDeviceParaInfo& info = device_.Info;
  TMesPanelData data;
  data.stationId = info.StationID.Get();
  data.toolId = info.ToolID.Get();
  data.codeInfo = info.CodeInfo.Get();
  data.toolBinding = info.ToolBinding.Get();
  data.operatorNum = info.OperatorNum.Get();
  const std::string endpoint = services_.endpoint.empty() ? LoadMesEndpoint(device_.Path()) : services_.endpoint;
  if (endpoint.empty()) {
    // Only a host (and port) is accepted from the file; nothing is sent elsewhere.
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "MES主机设置无效（PrefDev.ini [MISC] MesHost）");
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "MES传输数据失败");
    return false;
  }
  return UploadPanelToMes(data, endpoint);
}

bool CMesParameterDlg::OnBtnConnectReader() {
  return CNetCommClient::Instance().Connect(device_.Info.SocketIP.Get(), device_.Info.SocketPort);
}
