/*
 * Edits the line database login, two switches and two code-scanning positions held in the shared
 * dpa_.Info. The constructor loads the stored values, builds the controls and fills them through
 * ShowValues. Saving, reading a position and moving a platform each start with TakeControls, so
 * what the operator typed reaches the settings before it is used. Saving and moving end with
 * ShowValues, which puts back what the settings really hold. Of these actions only OnSaveParams
 * calls Save; the others change values in memory.
 */
#include "app/factory/sql_connect_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app/executor/line_database.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/params/dpa_para.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

namespace {

// Reals as the dialog shows them once they were taken from the machine.
QString ScanPosText(double value) {
  // Three decimals are kept, so 10.12345 becomes "10.123", and that rounded text is what
  // TakeControls later stores. snprintf cuts a longer text to the buffer instead of writing past
  // it.
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return QString::fromLatin1(text);
}

// The edit is owned by its Qt parent and carries its id as objectName, so it can be found again
// with findChild.
QLineEdit* SqlEdit(QWidget* parent, int id, const QString& text) {
  auto* edit = Named(new QLineEdit(parent), id);
  edit->setText(text);
  return edit;
}

// The label must be UTF-8. The parent owns the button, and connections can look it up later by its
// id.
QPushButton* SqlButton(QWidget* parent, int id, const char* label) {
  return Named(new QPushButton(QString::fromUtf8(label), parent), id);
}

}  // namespace

// The settings and the prompt are held by reference and must outlive the dialog, while the
// services are moved in and belong to it.
CSqlConnectDlg::CSqlConnectDlg(CDpaPara& dpa, TSqlConnectServices services, IOperatorPrompt& prompt, QWidget* parent)
    : QDialog(parent), dpa_(dpa), services_(std::move(services)), prompt_(prompt) {
  setObjectName(QString::number(sql_connect_ids::kDialog));
  setWindowTitle(QString::fromUtf8("数据库配置"));
  // The file is read again as a whole: every dual-platform value in memory takes its stored value.
  dpa_.Load();
  // The edits start empty, because ShowValues fills them once they all exist.
  ip_ = SqlEdit(this, sql_connect_ids::kIp, {});
  uid_ = SqlEdit(this, sql_connect_ids::kUid, {});
  password_ = SqlEdit(this, sql_connect_ids::kPassword, {});
  // This hides the characters on screen only; text() still returns the password for TakeControls.
  password_->setEchoMode(QLineEdit::Password);
  database_ = SqlEdit(this, sql_connect_ids::kDatabase, {});
  plateCheck_ = Named(new QCheckBox(QString::fromUtf8("坏板识别"), this), sql_connect_ids::kPlateCheck);
  scanCodeMode_ = Named(new QCheckBox(QString::fromUtf8("上扫码"), this), sql_connect_ids::kScanCodeMode);
  leftX_ = SqlEdit(this, sql_connect_ids::kLeftX, {});
  leftY_ = SqlEdit(this, sql_connect_ids::kLeftY, {});
  rightX_ = SqlEdit(this, sql_connect_ids::kRightX, {});
  rightY_ = SqlEdit(this, sql_connect_ids::kRightY, {});
  // ShowValues writes to all ten controls, so it must not run before the last of them is created.
  ShowValues();

  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("IP："), ip_);
  form->addRow(QString::fromUtf8("账号："), uid_);
  form->addRow(QString::fromUtf8("密码："), password_);
  form->addRow(QString::fromUtf8("数据库名称："), database_);
  // The edits were created as children of the dialog, and adding them to the grid moves them under
  // the group box. They can still be found by id, since findChild searches nested children too.
  auto positionGroup = [this](const char* title, QLineEdit* x, QLineEdit* y, int currentId, int moveId) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("X:"), box), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y:"), box), 1, 0);
    grid->addWidget(y, 1, 1);
    grid->addWidget(SqlButton(box, currentId, "当前位置"), 0, 2);
    grid->addWidget(SqlButton(box, moveId, "移到扫码位"), 1, 2);
    return box;
  };
  QGroupBox* left =
      positionGroup("左扫码位置", leftX_, leftY_, sql_connect_ids::kLeftCurrent, sql_connect_ids::kLeftMove);
  QGroupBox* right =
      positionGroup("右扫码位置", rightX_, rightY_, sql_connect_ids::kRightCurrent, sql_connect_ids::kRightMove);
  auto* checks = new QHBoxLayout;
  checks->addWidget(plateCheck_);
  checks->addWidget(scanCodeMode_);
  checks->addStretch();
  auto* groups = new QHBoxLayout;
  groups->addWidget(left);
  groups->addWidget(right);
  QPushButton* save = SqlButton(this, sql_connect_ids::kSave, "保存参数");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(checks);
  layout->addLayout(groups);
  layout->addWidget(save, 0, Qt::AlignRight);

  connect(save, &QPushButton::clicked, this, [this] { OnSaveParams(); });
  // positionGroup returns only its box, so its two buttons are looked up by id here. The box is
  // already a child of the dialog, which is what lets the search reach them.
  connect(findChild<QPushButton*>(QString::number(sql_connect_ids::kLeftCurrent)), &QPushButton::clicked, this,
          &CSqlConnectDlg::OnLeftCurrentPos);
  connect(findChild<QPushButton*>(QString::number(sql_connect_ids::kRightCurrent)), &QPushButton::clicked, this,
          &CSqlConnectDlg::OnRightCurrentPos);
  connect(findChild<QPushButton*>(QString::number(sql_connect_ids::kLeftMove)), &QPushButton::clicked, this,
          &CSqlConnectDlg::OnLeftMoveToScanPos);
  connect(findChild<QPushButton*>(QString::number(sql_connect_ids::kRightMove)), &QPushButton::clicked, this,
          &CSqlConnectDlg::OnRightMoveToScanPos);
}

// Defined here because the header only forward-declares COdbcLineDatabase, and unique_ptr needs
// the complete type to delete it.
CSqlConnectDlg::~CSqlConnectDlg() = default;

// Settings into controls, overwriting whatever was typed. QString::number drops trailing zeros, so
// a position read from the machine as "20.500" shows as "20.5" after the next call.
void CSqlConnectDlg::ShowValues() {
  const TDpaParaInfo& info = dpa_.Info;
  ip_->setText(QString::fromStdString(info.Ip.Get()));
  uid_->setText(QString::fromStdString(info.Uid.Get()));
  password_->setText(QString::fromStdString(info.PassWard.Get()));
  database_->setText(QString::fromStdString(info.ServerName.Get()));
  // Any value other than 0 counts as on, but TakeControls writes back just 0 or 1.
  plateCheck_->setChecked(info.PlateCheck != 0);
  scanCodeMode_->setChecked(info.CheckScanCodeMode != 0);
  leftX_->setText(QString::number(info.ScanCodePosX1.Get()));
  leftY_->setText(QString::number(info.ScanCodePosY1.Get()));
  rightX_->setText(QString::number(info.ScanCodePosX2.Get()));
  rightY_->setText(QString::number(info.ScanCodePosY2.Get()));
}

// The login fields and switches are set before the positions are parsed, so a bad position does
// not hold them back. The caller is not told about a stop and goes on with the settings as they
// then stand.
void CSqlConnectDlg::TakeControls() {
  TDpaParaInfo& info = dpa_.Info;
  info.Ip.Set(ip_->text().toStdString());
  info.ServerName.Set(database_->text().toStdString());
  info.Uid.Set(uid_->text().toStdString());
  info.PassWard.Set(password_->text().toStdString());
  info.PlateCheck = plateCheck_->isChecked() ? 1 : 0;
  info.CheckScanCodeMode = scanCodeMode_->isChecked() ? 1 : 0;
  // The order of this table decides what survives a bad entry: with left X "7" and left Y "abc",
  // X1 becomes 7 while Y1, X2 and Y2 keep their old values.
  const std::pair<QLineEdit*, ParaValue<double>*> reals[] = {{leftX_, &info.ScanCodePosX1},
                                                             {leftY_, &info.ScanCodePosY1},
                                                             {rightX_, &info.ScanCodePosX2},
                                                             {rightY_, &info.ScanCodePosY2}};
  for (const auto& [edit, value] : reals) {
    bool ok = false;
    const double read = edit->text().trimmed().toDouble(&ok);
    if (!ok) {
      prompt_.Message(this,
                      res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字。", "Please enter a number.",
                                          "請輸入一個數字。"),
                      IOperatorPrompt::EIcon::Warning);
      // The focus goes to the rejected edit so the operator can correct it at once.
      edit->setFocus();
      return;
    }
    value->Set(read);
  }
}

// The result is that of the connection test, not of the save.
bool CSqlConnectDlg::OnSaveParams() {
  TakeControls();
  const TDpaParaInfo& info = dpa_.Info;
  // Each test opens a connection of its own; the one of the last test goes.
  connection_ = std::make_unique<COdbcLineDatabase>();
  // The driver has to be chosen before Open; an empty name in the services falls back to the
  // default one.
  connection_->SetDriver(services_.driver.empty() ? COdbcLineDatabase::kDefaultDriver : services_.driver);
  // Ip is the server and ServerName the database, as the keys have always been used.
  connection_->SetConnection(info.Ip.Get(), info.Uid.Get(), info.PassWard.Get(), info.ServerName.Get());
  CLogger* log = CLogger::GetInstance();
  log->WriteLine(CLogger::INFO, "尝试数据库连接中...");
  std::string error;
  const bool connected = connection_->Open(&error);
  // Open can fail without giving a reason, so a text is put in to keep the first message below
  // from ending after its colon.
  if (!connected && error.empty())
    error = res::SelectLangText(res::InterfaceLanguage(), "没有ODBC驱动程序应答", "no ODBC driver answered",
                                "沒有ODBC驅動程式回應");
  if (connected) {
    log->WriteLine(CLogger::INFO, "数据库连接成功...");
    prompt_.Message(this,
                    res::SelectLangText(res::InterfaceLanguage(), "数据库连接成功！", "Connected to the database!",
                                        "資料庫連線成功！"),
                    IOperatorPrompt::EIcon::Information);
  } else {
    // A failure gives two messages in a fixed order: first the error detail, then the advice to
    // check the login.
    prompt_.Message(this,
                    std::string(res::SelectLangText(res::InterfaceLanguage(), "连接数据库异常信息: ",
                                                    "Database connection error: ", "連線資料庫異常資訊: ")) +
                        error + "\n",
                    IOperatorPrompt::EIcon::Warning);
    prompt_.Message(this,
                    res::SelectLangText(res::InterfaceLanguage(), "数据库连接失败，请检查登录参数是否正确！",
                                        "The database connection failed: check the login parameters!",
                                        "資料庫連線失敗，請檢查登入參數是否正確！"),
                    IOperatorPrompt::EIcon::Warning);
    log->WriteLine(CLogger::INFO, "数据库连接失败...");
  }
  // Saved whatever the test gave; the password goes to its own file, never into the INI.
  dpa_.Save();
  // An entry that TakeControls rejected is replaced here by the value that was kept and saved.
  ShowValues();
  return connected;
}

// The position goes into the edits only; the settings receive it when a later action runs
// TakeControls. Platform 1 fills the left pair, any other number the right pair.
void CSqlConnectDlg::TakePosition(int platform) {
  TakeControls();
  double x = 0, y = 0;
  // Without a function, or when the position is unknown, the edits stay as they are. The test of
  // the function comes first because calling an empty std::function throws.
  if (!services_.absolutePosition || !services_.absolutePosition(platform, x, y)) return;
  (platform == 1 ? leftX_ : rightX_)->setText(ScanPosText(x));
  (platform == 1 ? leftY_ : rightY_)->setText(ScanPosText(y));
}

// Moves to the position as typed, without saving it. If a position was rejected, the kept value is
// the one used.
void CSqlConnectDlg::MoveToScanPos(int platform) {
  TakeControls();
  const TDpaParaInfo& info = dpa_.Info;
  // An empty function means no move, but the typed values have been taken and are shown again all
  // the same.
  if (services_.moveToAbsolute) {
    if (platform == 1)
      services_.moveToAbsolute(1, info.ScanCodePosX1, info.ScanCodePosY1);
    else
      services_.moveToAbsolute(2, info.ScanCodePosX2, info.ScanCodePosY2);
  }
  ShowValues();
}
