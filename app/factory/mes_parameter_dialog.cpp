/*
 * Lets the operator edit the MES station data, the code positions and the code kinds, and try the
 * upload. Values pass through three places: the controls, the dialog's own members and the device
 * record. The constructor copies the record into the members and shows them; saving reads the
 * controls back, checks them, and only then fills the record and writes it. Moves use the members,
 * while the interface test uses the record, so unsaved typing affects neither. Machine access goes
 * through the services, whose functions may be empty.
 */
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
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

namespace {

// Three fixed decimals, so 12.5 shows as "12.500". The controls are read back on saving, so finer
// digits do not survive a save: 1.23456 is shown, and then stored, as 1.235.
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

// A fixed text of the MES window in the interface language.
QString MesText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// The id becomes the button's object name, which the constructor relies on when it looks up the
// position buttons to connect them.
QPushButton* Button(QWidget* parent, int id, const char* label) {
  return Named(new QPushButton(MesText(label), parent), id);
}

}  // namespace

// The device and the prompt are kept as references and must outlive the dialog, while the services
// are the dialog's own copy. The members are filled first, then the controls are made, and only
// then are the members shown.
CMesParameterDlg::CMesParameterDlg(CDevicePara& device, TMesDialogServices services, IOperatorPrompt& prompt,
                                   QWidget* parent)
    : QDialog(parent), device_(device), services_(std::move(services)), prompt_(prompt) {
  setObjectName(QString::number(mes_ids::kDialog));
  setWindowTitle(QStringLiteral("Mes"));
  const TDeviceParaInfo& info = device_.Info;
  m_.station = info.StationID.Get();
  m_.tool = info.ToolID.Get();
  m_.codeInfo = info.CodeInfo.Get();
  m_.binding = info.ToolBinding.Get();
  m_.operatorNum = info.OperatorNum.Get();
  m_.boardX = info.RecogniseDirectionX;
  m_.boardY = info.RecogniseDirectionY;
  m_.toolX = info.RecogniseDirectionX2;
  m_.toolY = info.RecogniseDirectionY2;
  m_.useMes = info.UseMes != 0 ? 1 : 0;
  m_.codeScanner = info.CodeScanner != 0 ? 1 : 0;
  // Any value other than zero becomes 1, because these members later serve as button ids and the
  // groups know only 0 and 1. A stored 2 would otherwise find no button in ShowMembers.
  m_.toolType = info.ToolCodeType != 0 ? 1 : 0;
  m_.boardType = info.BoardCodeType != 0 ? 1 : 0;
  station_ = Edit(mes_ids::kStation);
  tool_ = Edit(mes_ids::kTool);
  codeInfo_ = Edit(mes_ids::kCodeInfo);
  binding_ = Edit(mes_ids::kBinding);
  operator_ = Edit(mes_ids::kOperator);
  boardX_ = Edit(mes_ids::kBoardX);
  boardY_ = Edit(mes_ids::kBoardY);
  toolX_ = Edit(mes_ids::kToolX);
  toolY_ = Edit(mes_ids::kToolY);
  useMes_ = Named(new QCheckBox(MesText("使用Mes上传数据"), this), mes_ids::kUseMes);
  codeScanner_ = Named(new QCheckBox(MesText("扫码枪扫码"), this), mes_ids::kCodeScanner);

  // The group is passed by reference because the lambda creates it and stores it in the dialog's
  // member. The button ids are the stored values themselves, 0 for QR and 1 for DM, so no
  // translation is needed in either direction.
  auto radioGroup = [this](const char* title, int qrId, int dmId, QButtonGroup*& group) {
    auto* box = new QGroupBox(MesText(title), this);
    group = new QButtonGroup(this);
    auto* qr = Named(new QRadioButton(MesText("QR码"), box), qrId);
    auto* dm = Named(new QRadioButton(MesText("DM码"), box), dmId);
    group->addButton(qr, 0);
    group->addButton(dm, 1);
    auto* row = new QHBoxLayout(box);
    row->addWidget(qr);
    row->addWidget(dm);
    return box;
  };
  QGroupBox* toolBox = radioGroup("治具码类型", mes_ids::kToolQr, mes_ids::kToolDm, toolType_);
  QGroupBox* boardBox = radioGroup("大板码类型", mes_ids::kBoardQr, mes_ids::kBoardDm, boardType_);
  // Needs every edit, check box and both button groups to exist, so it cannot move further up.
  ShowMembers();

  auto* form = new QFormLayout;
  form->addRow(MesText("站别信息："), station_);
  form->addRow(MesText("治具码："), tool_);
  form->addRow(MesText("大板条码讯息："), codeInfo_);
  form->addRow(MesText("治具绑定："), binding_);
  form->addRow(MesText("工号："), operator_);
  auto* positions = new QGridLayout;
  positions->addWidget(new QLabel(MesText("大板X："), this), 0, 0);
  positions->addWidget(boardX_, 0, 1);
  positions->addWidget(new QLabel(MesText("大板Y："), this), 0, 2);
  positions->addWidget(boardY_, 0, 3);
  positions->addWidget(Button(this, mes_ids::kGetBoardPos, "获取位置"), 0, 4);
  positions->addWidget(Button(this, mes_ids::kMoveBoard, "移动"), 0, 5);
  positions->addWidget(new QLabel(MesText("治具X："), this), 1, 0);
  positions->addWidget(toolX_, 1, 1);
  positions->addWidget(new QLabel(MesText("治具Y："), this), 1, 2);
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
  // The button is hidden but still connected, and OnBtnConnectReader stays callable from code.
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
  // The four position buttons were created inside the layout calls and have no local pointer, so
  // they are found by their ids. Each id must therefore be unique within the dialog, and the
  // lookup must follow the creation.
  connect(findChild<QPushButton*>(QString::number(mes_ids::kGetBoardPos)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnGetBoardPos);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kGetToolPos)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnGetToolPos);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kMoveBoard)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnMoveToBoard);
  connect(findChild<QPushButton*>(QString::number(mes_ids::kMoveTool)), &QPushButton::clicked, this,
          &CMesParameterDlg::OnBtnMoveToTool);
  connect(readCode, &QPushButton::clicked, this, &CMesParameterDlg::OnBtnReadCode);
  // The answer is dropped here; the operator learns the outcome from the log.
  connect(test, &QPushButton::clicked, this, [this] { OnBtnTestMes(); });
  connect(reader, &QPushButton::clicked, this, [this] { OnBtnConnectReader(); });
}

QLineEdit* CMesParameterDlg::Edit(int id) { return Named(new QLineEdit(this), id); }

// Overwrites whatever is typed in the controls, so it must run only where unsaved input may be
// lost.
void CMesParameterDlg::ShowMembers() {
  station_->setText(QString::fromStdString(m_.station));
  tool_->setText(QString::fromStdString(m_.tool));
  codeInfo_->setText(QString::fromStdString(m_.codeInfo));
  binding_->setText(QString::fromStdString(m_.binding));
  operator_->setText(QString::fromStdString(m_.operatorNum));
  boardX_->setText(QString::fromStdString(Millimetres(m_.boardX)));
  boardY_->setText(QString::fromStdString(Millimetres(m_.boardY)));
  toolX_->setText(QString::fromStdString(Millimetres(m_.toolX)));
  toolY_->setText(QString::fromStdString(Millimetres(m_.toolY)));
  useMes_->setChecked(m_.useMes != 0);
  codeScanner_->setChecked(m_.codeScanner != 0);
  // The groups are exclusive, so checking one button unchecks the other. The lookup relies on the
  // member being 0 or 1.
  toolType_->button(m_.toolType)->setChecked(true);
  boardType_->button(m_.boardType)->setChecked(true);
}

// Reads on after a bad position, so the members can change even when the answer is false. With
// board X "5" and board Y "abc", boardX becomes 5, boardY keeps its old value and the result is
// false. An empty position also keeps its old value but does not make the answer false; OnBtnSave
// has to catch it.
bool CMesParameterDlg::TakeControls() {
  m_.station = station_->text().toStdString();
  m_.tool = tool_->text().toStdString();
  m_.codeInfo = codeInfo_->text().toStdString();
  m_.binding = binding_->text().toStdString();
  m_.operatorNum = operator_->text().toStdString();
  bool numbers = true;
  const std::pair<QLineEdit*, double*> positions[] = {
      {boardX_, &m_.boardX}, {boardY_, &m_.boardY}, {toolX_, &m_.toolX}, {toolY_, &m_.toolY}};
  for (const auto& [edit, value] : positions) {
    // An empty field is the save's own refusal, not a number error.
    if (!edit->text().isEmpty() && !ReadNumber(edit, *value)) numbers = false;
  }
  m_.useMes = useMes_->isChecked() ? 1 : 0;
  m_.codeScanner = codeScanner_->isChecked() ? 1 : 0;
  // checkedId is -1 when nothing is checked, which counts as QR here.
  m_.toolType = toolType_->checkedId() == 1 ? 1 : 0;
  m_.boardType = boardType_->checkedId() == 1 ? 1 : 0;
  return numbers;
}

void CMesParameterDlg::OnBtnSave() {
  if (!TakeControls()) {
    // Nothing is stored while a position is no number; the typed values stay shown.
    prompt_.Message(this, res::DialogText("请输入一个数字。"), IOperatorPrompt::EIcon::Warning);
    return;
  }
  // The board code is left out on purpose of this list: it is the one text that may be empty.
  const QLineEdit* required[] = {station_, tool_, binding_, operator_, boardX_, boardY_, toolX_, toolY_};
  for (const QLineEdit* edit : required) {
    if (edit->text().isEmpty()) {
      prompt_.Message(this, res::DialogText("保存失败，数据不能为空"), IOperatorPrompt::EIcon::Warning, 2000);
      return;
    }
  }
  // Reached only after both checks passed, so a refused save leaves the record as it was, although
  // the members already hold the typed values.
  TDeviceParaInfo& info = device_.Info;
  info.StationID = m_.station;
  info.ToolID = m_.tool;
  info.CodeInfo = m_.codeInfo;
  info.ToolBinding = m_.binding;
  info.OperatorNum = m_.operatorNum;
  info.RecogniseDirectionX = m_.boardX;
  info.RecogniseDirectionY = m_.boardY;
  info.RecogniseDirectionX2 = m_.toolX;
  info.RecogniseDirectionY2 = m_.toolY;
  info.UseMes = m_.useMes;
  info.CodeScanner = m_.codeScanner;
  info.ToolCodeType = m_.toolType;
  info.BoardCodeType = m_.boardType;
  if (device_.Save())
    prompt_.Message(this, res::LoadText(IDS_SAVE_SUCCESS), IOperatorPrompt::EIcon::Warning, 1000);
}

// The taken position becomes the member, and every control shows its member again:
// values typed since the last save give way.
void CMesParameterDlg::TakePosition(double& x, double& y) {
  // The position is received in locals, so a call that answers false cannot leave a half-changed
  // pair in the members.
  double px = 0;
  double py = 0;
  // The first test guards the call: invoking an empty std::function would throw.
  if (!services_.absolutePosition || !services_.absolutePosition(px, py)) return;
  x = px;
  y = py;
  ShowMembers();
}

void CMesParameterDlg::MoveTo(double x, double y) {
  if (services_.moveToAbsolute) services_.moveToAbsolute(x, y);
}

// The members are the targets: what was typed since the last save or take is not used.
void CMesParameterDlg::OnBtnMoveToBoard() { MoveTo(m_.boardX, m_.boardY); }

void CMesParameterDlg::OnBtnMoveToTool() { MoveTo(m_.toolX, m_.toolY); }

// DM is tried only when the QR read found nothing, and only the first code found is logged.
void CMesParameterDlg::OnBtnReadCode() {
  if (!services_.readCodes) return;
  std::vector<std::string> codes = services_.readCodes("QR");
  if (codes.empty()) codes = services_.readCodes("DM");
  // The code is passed as an argument and not as the format, so a percent sign in it is printed as
  // it is.
  if (!codes.empty()) CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", codes.front().c_str());
}

// Takes its data from the device record, not from the members or the controls, so edits must be
// saved before a test can send them.
bool CMesParameterDlg::OnBtnTestMes() {
  const TDeviceParaInfo& info = device_.Info;
  TMesPanelData data;
  data.stationId = info.StationID.Get();
  data.toolId = info.ToolID.Get();
  data.codeInfo = info.CodeInfo.Get();
  data.toolBinding = info.ToolBinding.Get();
  data.operatorNum = info.OperatorNum.Get();
  // An address given by the services wins. Otherwise the parameter file is read at each click, so
  // a changed host takes effect without reopening the window.
  const std::string endpoint = services_.endpoint.empty() ? LoadMesEndpoint(device_.Path()) : services_.endpoint;
  if (endpoint.empty()) {
    // Only a host (and port) is accepted from the file; nothing is sent elsewhere.
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "MES主机设置无效（PrefDev.ini [MISC] MesHost）");
    // The same line that a failed send logs, so both failures end alike in the log.
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "MES传输数据失败");
    return false;
  }
  return UploadPanelToMes(data, endpoint);
}

bool CMesParameterDlg::OnBtnConnectReader() {
  // The address and port come from the record; this window has no fields for them.
  return CNetCommClient::Instance().Connect(device_.Info.SocketIP.Get(), device_.Info.SocketPort);
}
