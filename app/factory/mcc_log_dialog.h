#pragma once
// CMccLogDlg (525, "调试日志"): the controller's debug-log level (variables I5 to I8),
// its soft reset and log clearing, and the process-wide "CNC写入文件" flag.

#include <QDialog>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

class IOperatorPrompt;
class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;

namespace mcc_log_ids {
constexpr int kDialog = 525;
constexpr int kSoftReset = 1376, kClearLog = 2067, kValues = 2114, kCncWriteFile = 1984;
constexpr int kFullLog = 2617, kSimpleLog = 2618, kLogOff = 2619;
constexpr int kExportSoftPara = 2563, kImportSoftPara = 2564, kUploadLog = 2103;
}  // namespace mcc_log_ids

/// The debug-log level the four variables stand for: 0 full, 1 simple, 2 off.
int MccLogLevelOf(const std::array<int, 4>& values);
/// The commands that set a level, "save" last.
std::array<const char*, 5> MccLogLevelCommands(int level);
/// The leading decimal digits of a controller reply as a number (0 when there are none).
int MccReplyNumber(const std::string& reply);

/// While set, machine execution also writes the programmes it sends into files. Lasts
/// until the program ends; never stored.
std::atomic<int>& CncWriteFileFlag();

/// The primary controller as the dialog uses it.
struct TMccLogLink {
  /// The reply to a query ("" when the controller does not answer).
  std::function<std::string(const std::string& command)> query;
  std::function<void(const std::string& command)> send;
  /// Whether the controller is open; empty counts as open.
  std::function<bool()> isOpen;
  /// Fetches a controller file (identifier) into a local path; 0 when it came. Empty
  /// when the controller's library is not there, so nothing can be fetched.
  std::function<int(int fileId, const std::string& localPath)> fileUpload;
  /// The "CNC写入文件" flag that machine execution reads, and its setter; both empty:
  /// the process flag (CncWriteFileFlag).
  std::function<int()> cncWriteFile;
  std::function<void(int on)> setCncWriteFile;
};

/// One diagnostic file of the controller: its identifier, the local file name and the
/// name its failure message shows.
struct TMccLogFile {
  int id;
  const char* localName;
  const char* shownName;
};
const std::array<TMccLogFile, 4>& MccLogFiles();

/// The program's settings as the archive buttons use them.
struct TSettingsArchiveLink {
  /// The folder of the parameter files and the database; empty: no archive buttons work.
  std::filesystem::path programDir;
  std::string archiver = "7za";
  /// Ends the program through its normal close after an import.
  std::function<void()> closeProgram;
};

class CMccLogDlg : public QDialog {
  Q_OBJECT

 public:
  /// Queries I5 to I8 once, here, and shows the level they stand for.
  CMccLogDlg(TMccLogLink link, IOperatorPrompt& prompt, int language, QWidget* parent = nullptr,
             TSettingsArchiveLink archive = {});

  void OnLogLevel();
  void OnSoftReset();
  void OnClearDebugLog();
  void OnCncWriteFile();
  /// Writes the settings archive to a chosen file; "导出成功！" only when it was written.
  void OnExportSoftPara();
  /// Reads one chosen archive back after its check, then closes the program.
  void OnImportSoftPara();
  /// Fetches the controller's diagnostic files into a chosen folder and zips them
  /// there under a time-stamped name.
  void OnUploadDebugLog();
  int LevelIndex() const;

 private:
  void Send(const std::string& command);

  int language_;
  TMccLogLink link_;
  TSettingsArchiveLink archive_;
  IOperatorPrompt& prompt_;
  QPlainTextEdit* values_;
  QCheckBox* cncWrite_;
  QButtonGroup* levels_;
};
