#pragma once
// The code window (602): the code, text and marking settings of QRCodePara.ini, the code
// job, and the marking run on its own worker thread.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/editing/code_marks.h"
#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/sync.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CQRCodePara;

namespace editing {

/// What the code window works with.
struct TCodeServices {
  TEditingServices base;
  CQRCodePara* para = nullptr;
  TCodeMarkLinks* links = nullptr;
  /// The engine's font names, in its order.
  std::function<std::vector<std::string>()> fontNames;
  /// The current platform (1 or 2).
  std::function<int()> platform;
  /// The current platform's origin + position; moving the platform to a job position.
  std::function<TPoint2d()> platformPosition;
  std::function<void(double x, double y)> movePlatform;
  std::function<void()> showLog;
  /// Start: mark every contour for cutting and have the process panel prepare the
  /// executor's blocks: 1 ready, 0 failed, 2 no contour picked.
  std::function<int()> prepareBlocks;
  /// The question asked when no contour is picked, in the interface language.
  std::string noContourQuestion = "Please select drill for cut!";
  /// The marking worker's steps: any contour left to mark; the panel's start step
  /// (false: it said why); one pass of the blocks through the code parameters.
  std::function<bool()> anyMarked;
  std::function<bool()> prepareRun;
  std::function<int(CThreadRunner* runner)> processBlocks;
  /// The end of a run: the status texts and the marking-running flag.
  std::function<void(const std::string& text)> runFinished;
  std::function<void(bool running)> markingRunning;
};

/// "Code" (602).
class CCodeParaDlg : public QDialog, private IThreadCallback {
 public:
  CCodeParaDlg(TCodeServices services, QWidget* parent = nullptr);
  ~CCodeParaDlg() override;

  /// Puts every setting into its control and the current code text into its edit.
  void LoadControls();
  /// Reads every control into the settings and the code text; false when a number is
  /// not one (its message shown).
  bool ReadControls();
  bool IsMarking() const { return m_runner.IsRunning(); }
  /// Shows a marking position in the two position fields (Get, a platform switch).
  void ShowMarkPosition(double x, double y);
  CThreadRunner& Runner() { return m_runner; }

 private:
  void OnSave();
  void OnCreateCode();
  void OnGet();
  void OnMove();
  void OnStart();
  void OnStop();
  void RunEnded();
  int Run(CThreadRunner* runner) override;

  TCodeServices m_services;
  CThreadRunner m_runner{nullptr, "code marking"};
  platform::Event m_stop{true, false};
  QLineEdit* m_code;
  QPushButton *m_start, *m_create;
};

}  // namespace editing
