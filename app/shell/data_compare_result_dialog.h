#pragma once
// The windows of a DXF optimisation run: its progress (template 535) and the
// difference picture of a failed data check (template 537), both made once by the view.

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <mutex>

#include "app/shell/dialog_registry.h"

struct GxCompareResult;
class QLabel;
struct TOptimisationProgress;

/// The progress the optimisation steps report to the progress dialog.
TOptimisationProgress& DataOptimisationProgress();

/// Dialog 537 "Data Opt Result": shows the difference picture of the last failed data
/// check. The worker hands the picture over; the dialog owns it until it has shown it.
class CDataCompareResultDlg : public QDialog, public IRefreshableDialog {
 public:
  explicit CDataCompareResultDlg(QWidget* parent = nullptr);
  /// Frees a picture that was never shown.
  ~CDataCompareResultDlg() override;
  CDataCompareResultDlg(const CDataCompareResultDlg&) = delete;
  CDataCompareResultDlg& operator=(const CDataCompareResultDlg&) = delete;

  /// Takes over the check's result (freed with gxBlockCompareResultRelease), freeing
  /// one it still held. Safe from the worker thread.
  void SetResult(GxCompareResult* result, int checkResult);
  bool HasPendingResult() const;
  int CheckResult() const;
  /// Draws the pending picture, writes it as PNG and frees it; without one the last
  /// picture stays.
  void ShowResult();
  void Refresh() override { ShowResult(); }

  /// The picture last shown (differences black on white).
  const QImage& Picture() const { return m_picture; }
  void SetPicturePath(std::filesystem::path path) { m_picturePath = std::move(path); }
  const std::filesystem::path& PicturePath() const { return m_picturePath; }

  /// The one-bit difference picture as an image; null for a malformed one.
  static QImage ToImage(const GxCompareResult& result);

 private:
  mutable std::mutex m_lock;
  GxCompareResult* m_pResult = nullptr;
  int m_nCheckResult = 1;
  QImage m_picture;
  std::filesystem::path m_picturePath;
  QLabel* m_frame = nullptr;
};

/// Registers the progress dialog (535) and the compare-result dialog (537).
void RegisterDataOptimisationWindows();
