/*
 * Shows and switches the debug log of the control board, and offers a soft reset, log clearing,
 * log upload and the export and import of the software parameters. The constructor queries four
 * board variables once to find the current level; later clicks send commands and show what was
 * sent. Board access goes through the functions of the link, several of which may be absent, and
 * packing goes through an external archiver. The level numbers 0 to 2 tie the radio buttons, the
 * level test and the command lists together.
 */
#include "app/factory/mcc_log_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

#include "app/factory/core/settings_archive.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/res/string_table.h"

namespace {

// Texts in the program's three languages: simplified, traditional, English.
struct TMccText {
  // Filled by position. SelectLangText, used further down, takes simplified, English, traditional
  // instead, so texts must be reordered when moved between the two.
  const char* cn;
  const char* tw;
  const char* en;
};

// Language 1 gives simplified and 2 traditional; every other value gives English.
QString Pick(const TMccText& text, int language) {
  return QString::fromUtf8(language == 1 ? text.cn : language == 2 ? text.tw : text.en);
}

// The order fixes the indexes in MccLogLevelOf: v[0] is I5 and v[3] is I8.
constexpr const char* kVariables[4] = {"I5", "I6", "I7", "I8"};

}  // namespace

// Returns the radio button's index: 0 full log, 1 simple log, 2 off. All four values positive give
// 0, and only I7 positive gives 1. Every other mixture counts as off: {0, 0, 1, 0} gives 1, but
// {5000, 0, 1, 0} fails both tests and gives 2.
int MccLogLevelOf(const std::array<int, 4>& v) {
  if (v[0] > 0 && v[1] > 0 && v[2] > 0 && v[3] > 0) return 0;
  if (v[0] <= 0 && v[1] <= 0 && v[2] > 0 && v[3] <= 0) return 1;
  return 2;
}

// The values have to agree with MccLogLevelOf, so that a board set by one of these lists is
// recognised as the same level when the dialog opens again: 5000, 100000, 1, 1 reads back as level
// 0. The save command comes last, after the values it follows.
std::array<const char*, 5> MccLogLevelCommands(int level) {
  switch (level) {
    case 0: return {"I5=5000", "I6=100000", "I7=1", "I8=1", "save"};
    case 1: return {"I5=0", "I6=0", "I7=1", "I8=0", "save"};
    default: return {"I5=0", "I6=0", "I7=0", "I8=0", "save"};
  }
}

// Reads the digits at the start of the reply and stops at the first other character. "5000\r\n"
// gives 5000, while an empty reply or one that begins with a sign or a space gives 0.
int MccReplyNumber(const std::string& reply) {
  long long value = 0;
  for (char c : reply) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the value is at most 2147483647 before the next step. The
    // largest possible result, 21474836479, fits a long long, and a longer number returns the int
    // maximum.
    if (value > 2147483647LL) return 2147483647;
  }
  return static_cast<int>(value);
}

// The id goes to the link's fileUpload, the local name becomes the file in the chosen folder, and
// the shown name appears in the failure message. The table is built once and the reference stays
// valid while the program runs.
const std::array<TMccLogFile, 4>& MccLogFiles() {
  static const std::array<TMccLogFile, 4> files = {{{5, "lastcnc.txt", "lastcnc"},
                                                    {6, "dbglog.txt", "dbgLog"},
                                                    {7, "lastcmd.txt", "lastcmd"},
                                                    {1, "upload.cfg", "upload"}}};
  return files;
}

// One flag for the whole process, 0 at the start and not stored anywhere. Being atomic, it can be
// read by other threads while the dialog writes it.
std::atomic<int>& CncWriteFileFlag() {
  static std::atomic<int> flag{0};
  return flag;
}

// Queries the board before the window appears, so opening takes as long as those calls. The link
// and the archive are moved into members, and the code below must use link_ and archive_. The
// prompt is kept by reference and must outlive the dialog.
CMccLogDlg::CMccLogDlg(TMccLogLink link, IOperatorPrompt& prompt, int language, QWidget* parent,
                       TSettingsArchiveLink archive)
    : QDialog(parent), language_(language), link_(std::move(link)), archive_(std::move(archive)), prompt_(prompt) {
  setObjectName(QString::number(mcc_log_ids::kDialog));
  setWindowTitle(Pick({"调试日志", "除錯日誌", "Debug Log"}, language));
  auto button = [this, language](int id, const TMccText& text) {
    return Named(new QPushButton(Pick(text, language), this), id);
  };
  QPushButton* reset = button(mcc_log_ids::kSoftReset, {"软重启板卡", "軟重啟板卡", "Soft Reset "});
  QPushButton* clear = button(mcc_log_ids::kClearLog, {"清除调试日志", "清除除錯日誌", "Clear debug log"});
  QPushButton* upload = button(mcc_log_ids::kUploadLog, {"上传调试日志", "上傳除錯日誌", "Upload log"});
  values_ = Named(new QPlainTextEdit(this), mcc_log_ids::kValues);
  values_->setReadOnly(true);
  cncWrite_ = Named(new QCheckBox(Pick({"CNC写入文件", "CNC寫入檔案", "CNC write file      "}, language), this),
                    mcc_log_ids::kCncWriteFile);
  // Reads the link's value if it offers one and the process-wide flag otherwise. OnCncWriteFile
  // chooses in the same way, so a link should supply both functions or neither.
  cncWrite_->setChecked((link_.cncWriteFile ? link_.cncWriteFile() : CncWriteFileFlag().load()) != 0);
  levels_ = new QButtonGroup(this);
  // The row number becomes the button's id in the group and thereby the level, so the rows must
  // keep the order full, simple, off.
  const struct {
    int id;
    TMccText text;
  } radios[] = {{mcc_log_ids::kFullLog, {"开启全日志", "開啟全日誌", "On all log"}},
                {mcc_log_ids::kSimpleLog, {"开启精简日志", "開啟精簡日誌", "on simple log"}},
                {mcc_log_ids::kLogOff, {"不开启日志", "不開啟日誌", "Off  all log"}}};
  auto* frame = new QGroupBox(
      Pick({"调试日志功能说明", "除錯日誌功能說明", "Debugging log function description"}, language), this);
  auto* frameLayout = new QVBoxLayout(frame);
  auto* radioRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    auto* radio = Named(new QRadioButton(Pick(radios[i].text, language), frame), radios[i].id);
    levels_->addButton(radio, i);
    radioRow->addWidget(radio);
  }
  frameLayout->addLayout(radioRow);
  const TMccText notes[] = {
      {"1、调试日志仅用于诊断问题，使用完成后请务必关闭！", "1、除錯日誌僅用於診斷問題，使用完成後請務必關閉！",
       "1. The debug log is for diagnosing problems only; switch it off when done!"},
      {"2、启用或禁用调试日志后请先重启控制板卡（可通过下面的按钮软重启）以让配置生效，然后再重新打开软件并回零！",
       "2、啟用或禁用除錯日誌後請先重啟控制板卡（可通過下面的按鈕軟重啟）以讓配置生效，然後再重新開啟軟體並回零！",
       "2. After switching the debug log, restart the control board (the button below restarts it) so that the "
       "setting takes effect, then start the program again and home the axes!"}};
  for (const TMccText& note : notes) {
    auto* label = new QLabel(Pick(note, language), frame);
    label->setWordWrap(true);
    frameLayout->addWidget(label);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset);
  buttons->addWidget(clear);
  buttons->addWidget(upload);
  buttons->addWidget(cncWrite_);
  QPushButton* exportButton = button(mcc_log_ids::kExportSoftPara, {"导出软件参数", " 匯出軟體引數", "Export SoftPara"});
  QPushButton* importButton = button(mcc_log_ids::kImportSoftPara, {"导入软件参数", "匯入軟體引數", "Load SoftPara"});
  buttons->addWidget(exportButton);
  buttons->addWidget(importButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(values_);
  layout->addWidget(frame);
  layout->addLayout(buttons);

  std::array<int, 4> values{};
  QString shown;
  for (int i = 0; i < 4; ++i) {
    // Without a query function the reply is empty: the text shows "I5=" with nothing after it, all
    // values are 0 and the level becomes 2, off.
    const std::string reply = link_.query ? link_.query(kVariables[i]) : std::string();
    values[i] = MccReplyNumber(reply);
    shown += QString::fromLatin1(kVariables[i]) + "=" + QString::fromStdString(reply) + "\r\n";
  }
  values_->setPlainText(shown);
  // idClicked comes from the operator's clicks and not from setChecked, so opening the dialog
  // sends no command to the board.
  levels_->button(MccLogLevelOf(values))->setChecked(true);

  connect(levels_, &QButtonGroup::idClicked, this, [this](int) { OnLogLevel(); });
  connect(reset, &QPushButton::clicked, this, &CMccLogDlg::OnSoftReset);
  connect(clear, &QPushButton::clicked, this, &CMccLogDlg::OnClearDebugLog);
  connect(upload, &QPushButton::clicked, this, &CMccLogDlg::OnUploadDebugLog);
  connect(cncWrite_, &QCheckBox::clicked, this, &CMccLogDlg::OnCncWriteFile);
  connect(exportButton, &QPushButton::clicked, this, &CMccLogDlg::OnExportSoftPara);
  connect(importButton, &QPushButton::clicked, this, &CMccLogDlg::OnImportSoftPara);
}

int CMccLogDlg::LevelIndex() const { return levels_->checkedId(); }

// Without a send function the command is dropped silently.
void CMccLogDlg::Send(const std::string& command) {
  if (link_.send) link_.send(command);
}

// Sends the whole list for the checked level in order. The text box then holds the values sent,
// not values read back from the board.
void CMccLogDlg::OnLogLevel() {
  QString shown;
  for (const char* command : MccLogLevelCommands(LevelIndex())) {
    Send(command);
    // The std::string makes this a comparison of text; == on two char pointers would compare
    // addresses.
    if (std::string(command) != "save") shown += QString::fromLatin1(command) + "\r\n";
  }
  values_->setPlainText(shown);
}

void CMccLogDlg::OnSoftReset() {
  if (prompt_.AskYesNo(this, "Click Yes (y) to soft restart the control board, click No (n) to exit")) Send("Reset");
}

void CMccLogDlg::OnClearDebugLog() {
  Send("dbg clear");
  Send("save");
}

void CMccLogDlg::OnCncWriteFile() {
  const int on = cncWrite_->isChecked() ? 1 : 0;
  if (link_.setCncWriteFile)
    link_.setCncWriteFile(on);
  else
    CncWriteFileFlag() = on;
}

void CMccLogDlg::OnExportSoftPara() {
  if (archive_.programDir.empty()) return;
  const std::string name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
  const std::optional<std::string> chosen = prompt_.SaveFileName(this, name, "RAR(*.rar)|*.rar");
  if (!chosen || chosen->empty()) return;
  std::string base = *chosen;
  // Only the exact lower-case ending is taken off, as the operators know it.
  if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".rar") == 0) base.resize(base.size() - 4);
  if (CSettingsArchive(archive_.programDir, archive_.archiver).Export(base + ".rar"))
    prompt_.Message(this, res::SelectLangText(language_, "导出成功！", "Exported!", "匯出成功！"),
                    IOperatorPrompt::EIcon::Information, 1500);
  else
    prompt_.Message(this, res::SelectLangText(language_, "导出失败！", "Export failed!", "匯出失敗！"),
                    IOperatorPrompt::EIcon::Warning, 5000);
}

// Looks through the chosen paths before asking anything, so a wrong choice ends the import before
// the restart question and before the archive is touched.
void CMccLogDlg::OnImportSoftPara() {
  if (archive_.programDir.empty()) return;
  const std::vector<std::string> chosen = prompt_.OpenFileNames(this, "RAR(*.rar)|*.rar;*.RAR");
  std::string archive;
  for (const std::string& path : chosen) {
    if (path.size() < 3 || path.compare(path.size() - 3, 3, "rar") != 0) return;
    // The variable is still empty at the first path, so this applies from the second one on: two
    // archives give the message and nothing is imported.
    if (!archive.empty()) {
      prompt_.Message(this,
                      res::SelectLangText(language_, "只能导入一个压缩包文件！", "Only one archive can be imported!",
                                          "只能匯入一個壓縮檔！"),
                      IOperatorPrompt::EIcon::Information, 5000);
      return;
    }
    archive = path;
  }
  // When nothing was chosen, the || stops here and the restart question is not asked.
  if (archive.empty() ||
      !prompt_.AskYesNo(this, res::SelectLangText(language_, "导入此参数需要重启软件，是否继续？",
                                                  "The program must restart to import these parameters: go on?",
                                                  "匯入此參數需要重新啟動軟體，是否繼續？")))
    return;
  switch (CSettingsArchive(archive_.programDir, archive_.archiver).Import(archive)) {
    case CSettingsArchive::EImport::Wrong:
      prompt_.Message(this,
                      res::SelectLangText(language_, "请确认压缩包是否正确！",
                                          "Please check that the archive is the right one!", "請確認壓縮檔是否正確！"),
                      IOperatorPrompt::EIcon::Information, 5000);
      return;
    case CSettingsArchive::EImport::Failed:
      prompt_.Message(this, res::SelectLangText(language_, "导入失败！", "Import failed!", "匯入失敗！"),
                      IOperatorPrompt::EIcon::Warning, 5000);
      return;
    // A successful import shows no message; it closes the program if a function for that was
    // given, as the question above announced.
    case CSettingsArchive::EImport::Done:
      if (archive_.closeProgram) archive_.closeProgram();
      return;
  }
}

// Fetches the log files from the board one by one into the chosen folder and packs them there into
// a zip named after the current time. A closed link ends it silently; a link without an isOpen
// function counts as open. Success is not reported.
void CMccLogDlg::OnUploadDebugLog() {
  if (link_.isOpen && !link_.isOpen()) return;
  const std::optional<std::string> chosen = prompt_.ChooseFolder(this, "请选择存放日志文件夹：");
  if (!chosen || chosen->empty()) return;
  const std::filesystem::path folder(*chosen);
  // With the archive's path added below, five elements stand before the first log file. The check
  // at the end relies on that number.
  std::vector<std::string> argv = {archive_.archiver, "a", "-tzip", "-y"};
  const std::string name =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ".zip";
  argv.push_back((folder / name).string());
  for (const TMccLogFile& file : MccLogFiles()) {
    const std::string local = (folder / file.localName).string();
    // Without the controller's library nothing can be fetched; it is not called then.
    const int result = link_.fileUpload ? link_.fileUpload(file.id, local) : -1;
    // A failed file is reported and the loop goes on with the next, so the archive can hold fewer
    // files than the table lists.
    if (result != 0) {
      const QString failed = Pick({"获取%1失败", "獲取%1失敗", "Failed to get %1"}, language_).arg(file.shownName);
      prompt_.Message(this, failed.toStdString(), IOperatorPrompt::EIcon::Warning);
    }
    // The archive takes whatever files are there; a missing one would fail the archiver.
    std::error_code ec;
    // The overload with an error code returns false where the other one would throw, so an
    // unreadable path is left out like a missing file.
    if (std::filesystem::exists(local, ec)) argv.push_back(local);
  }
  // Five elements mean that no log file was found, and the || then keeps the archiver from
  // starting. With two files the size is 7 and the archiver's exit code decides; both failures
  // share the message.
  if (argv.size() == 5 || RunArchiver(argv, {}) != 0) {
    const QString failed = Pick({"打包调试日志失败！", "打包除錯日誌失敗！", "Packing the debug log failed!"}, language_);
    prompt_.Message(this, failed.toStdString(), IOperatorPrompt::EIcon::Warning, 5000);
  }
}
