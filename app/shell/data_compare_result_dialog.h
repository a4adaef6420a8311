#pragma once
// The windows of a DXF optimisation run: its progress (template 535) and the
// difference picture of a failed data check (template 537), both made once by the view.

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <mutex>

#include "app/shell/dialog_registry.h"
#include "engine/api/vextral64.h"

struct GxCompareResult;
class QFrame;
struct TOptimisationProgress;

/// The progress the optimisation steps report to the progress dialog.
TOptimisationProgress& DataOptimisationProgress();

/// Dialog 537 "Data Opt Result": shows the difference picture of the last failed data
/// check in an engine window of its own (frame 2117), where the operator can zoom and
/// pan over it. The worker hands the picture over; the dialog owns it until it has
/// shown it.
class CDataCompareResultDlg : public QDialog, public IRefreshableDialog {
 public:
  explicit CDataCompareResultDlg(QWidget* parent = nullptr);
  /// Frees a picture that was never shown; the engine window goes before its drawing.
  ~CDataCompareResultDlg() override;
  CDataCompareResultDlg(const CDataCompareResultDlg&) = delete;
  CDataCompareResultDlg& operator=(const CDataCompareResultDlg&) = delete;

  /// Takes over the check's result (freed with gxBlockCompareResultRelease), freeing
  /// one it still held. Safe from the worker thread.
  void SetResult(GxCompareResult* result, int checkResult);
  bool HasPendingResult() const;
  int CheckResult() const;
  /// Writes the pending picture as PNG, shows it as an image of a new drawing in the
  /// engine window, zoomed to it, and frees it; without one the last picture stays.
  void ShowResult();
  void Refresh() override { ShowResult(); }

  /// The picture last shown (differences black on white).
  const QImage& Picture() const { return m_picture; }
  void SetPicturePath(std::filesystem::path path) { m_picturePath = std::move(path); }
  const std::filesystem::path& PicturePath() const { return m_picturePath; }
  /// The dialog's own engine drawing and the window in frame 2117 that shows it.
  GXHANDLE Drawing() const { return m_drawing; }
  GXHANDLE Window() const { return m_window; }

  /// The one-bit difference picture as an image; null for a malformed one.
  static QImage ToImage(const GxCompareResult& result);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  mutable std::mutex m_lock;
  GxCompareResult* m_pResult = nullptr;
  int m_nCheckResult = 1;
  QImage m_picture;
  std::filesystem::path m_picturePath;
  QFrame* m_frame = nullptr;
  GXHANDLE m_drawing = nullptr;
  GXHANDLE m_window = nullptr;
};

/// Registers the progress dialog (535) and the compare-result dialog (537).
void RegisterDataOptimisationWindows();
