#pragma once
// CCapParaDlg (418): the operator's window of the reel line: the reel parameters of
// CoilAutoProc.ini, the file queue, one-key section data, the machine buttons and the
// window side of the reel task manager. The rules live in CReelQueue, reel_sections,
// CReelMachineButtons and CCapTaskMgr; this class shows them.

#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/cam/cam_types.h"
#include "app/lines/cap_task_mgr.h"
#include "app/lines/reel_buttons.h"
#include "app/lines/reel_queue.h"

class CParaStore;
class CReelPreviewCanvas;
class DVCutter;
class IPrjSpec;
class QMenu;
class IPromptService;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QLabel;
class QBoxLayout;
class QPoint;

/// What the window needs from the program around it.
struct TCapParaServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  CCapTaskMgr* manager = nullptr;
  IPromptService* prompts = nullptr;
  /// CapAutoProcessFile.dat in the program directory.
  std::filesystem::path queueFile;
  /// The settings password of the password button (a setting, never built in).
  std::string settingsPassword;
  std::function<bool(int right)> hasRight;
  std::function<std::optional<std::string>()> askPassword;
  /// The document: its extents after selecting all, entity count, kind and title.
  std::function<bool(double*, double*, double*, double*)> jobExtents;
  std::function<int()> entityCount;
  std::function<bool()> documentIsJob;
  std::function<std::string()> documentTitle;
  /// The view's section preparation (0: stop), one locate point, the section job's
  /// distribution and saving; the saved job's path.
  std::function<int()> prepareSections;
  std::function<void(double x, double y, int c)> addLocatePoint;
  std::function<bool()> buildSectionJob;
  /// Opens a queued file and measures it (extents along X and Y); false when it cannot.
  std::function<bool(const std::string& path, double* dx, double* dy)> measureFile;
  /// Moves all job data so that (x, y) becomes the origin (with an undo record), and
  /// undoes that move clearing the history: the section move of a run.
  std::function<void(double x, double y)> moveJobOrigin;
  std::function<void()> undoJobMove;
  /// The view's reel platform dialog (425).
  std::function<void()> showPlatformDialog;
  /// Makes the energy check window (626) with the given parent; none when the program
  /// has no such window.
  std::function<QWidget*(QWidget* parent)> makeEnergyCheck;
  /// Asks for files to queue (the Add button); empty when cancelled.
  std::function<std::vector<std::string>()> chooseFiles;
  /// The main frame's processing flag: a job is being cut.
  std::function<bool()> isProcessing;
  /// The production log viewer (491), run modally.
  std::function<void(QWidget* parent)> showCapLog;
  /// The view's windows behind 2072 (data optimisation), 2518 (code marks) and 2532
  /// (fly-cut parameters), with the view's own checks.
  std::function<void(int button)> openViewDialog;
  /// The document's block-mode value (2: split into blocks).
  std::function<int()> documentBlockMode;
  /// Saves the document as that job file with its companion data beside it; false
  /// when either could not be written.
  std::function<bool(const std::string& path)> saveJobAs;
  /// The program-wide pending-rotation flag, set before the window opens a job.
  std::function<void()> markPendingRotation;
  /// Closes the program without the exit question.
  std::function<void()> exitWithoutAsking;
  /// The marker section variant: the centres along the feed of the marker contours
  /// (process layer 19), which stay in the job but leave the canvas, and the job's
  /// extent along the feed.
  std::function<std::vector<double>(double* minX, double* maxX)> takeMarkerCentres;
  /// Hands the section table to the job's companion data.
  std::function<void(const std::vector<double>& table)> storeSectionTable;
  /// The contour factory the preview measures with (plain contours without one).
  IPrjSpec* drillFactory = nullptr;
  /// The data-optimisation worker is loading a job (no preview click then).
  std::function<bool()> loadingData;
  /// Opens a previewed queue file as the main document; the view turns it as the
  /// reel runs it.
  std::function<void(const std::string& path)> openPreviewed;
  /// WM_PLATFORM_CHANGED: scanner head 1, and platform 1 on the process panel.
  std::function<void()> platformChanged;
  /// Empties the document's job data after job or Gerber files were opened to be
  /// measured (markers, blocks, history, drawing).
  std::function<void()> clearDocument;
  /// The process panel's select-none command.
  std::function<void()> selectNone;
  /// The process panel's jog step (mm, combo 2049) and its continuous-move box 1841.
  std::function<double()> jogStep;
  std::function<bool()> continuousJog;
};

/// The window's copies of three switches of GlobalPara.ini that the process panel
/// changes in memory.
struct TReelSharedSwitches {
  int noAutoLocAsRepeatCut = 0;
  int noAllProcess = 0;
  int autoSplitBlock = 0;
};

class CCapParaDlg : public QDialog, public IReelWindow {
 public:
  static constexpr int kTemplate = 418;
  explicit CCapParaDlg(const TCapParaServices& services, QWidget* parent = nullptr);
  ~CCapParaDlg() override;
  /// The services the program gave the window.
  const TCapParaServices& Services() const { return m_s; }

  // ---- IReelWindow (any thread) ----
  std::vector<TReelQueueRow> Rows() override;
  int JobCommand(int what) override;
  void LaserSetup(int force, int apply, bool wait) override;
  void SetRemaining(int row, const std::string& text) override;
  void SelectRow(int row) override;
  void DeselectRow(int row) override;
  void LockForRun(bool enable) override;
  void RefreshOutputButtons() override;
  bool SheetPause() override { return m_sheetPause.load() != 0; }
  void ClearSheetPause() override;
  void PlatformChanged() override;
  void EnableQueueEdits(bool enable) override;

  // ---- commands (user-interface thread) ----
  bool SaveParameters(bool showMessage);
  bool SaveQueueFile();
  void EnableParameters(bool enable);
  void OnBtnPassword();
  void OnBtnGenerateSections();
  void OnBtnAddFiles();
  void OnBtnDeleteFiles();
  void OnBtnDeleteFinished();
  void OnBtnReset();
  void OnBtnMove(int how);  ///< 0 up, 1 down, 2 top
  void OnBtnPlatform();
  /// "识别测能量": the dialog's own energy check window, made on first use, then shown.
  void OnBtnEnergyCheck();
  void OnBtnOutput(int button);
  void OnBtnKnifeDistance();
  void OnCountEdited(int row, const std::string& text);
  /// Double click in the queue: the count cell opens the count edit 1702 over it,
  /// another cell moves its row to the top.
  void OnQueueDblClk(int row, int column);
  /// The count edit is done: its text becomes the row's total and remaining count.
  void OnCountEditDone();
  void OnWorkMode(int mode);
  /// The hidden work-mode combo 1820: the same change, the manager's tail kept.
  void OnWorkModeCombo(int index);
  /// Box 2121: the combined beam, then the scanner card opened again.
  void OnChkCombinedBeam();
  /// Box 1945: the layer's own speed and passes, or the window's.
  void OnChkUseLayerPara();
  /// "生产记录": the production log.
  void OnBtnCapLog();
  /// "一键导入cvn文件": the open block-mode document saved as a job and queued alone.
  void OnBtnImportJob();
  /// 2072, 2518, 2532: the view's windows.
  void OnBtnViewDialog(int button);
  /// Command 2563: the program ends without asking.
  void OnBtnExitWithoutAsking();
  /// Suction and push pulses (message 1120).
  void OnSuctionPushCycle();
  /// The dialog's own messages; 0 for those it does not take.
  int64_t HandleMessage(uint32_t id, uint64_t wParam, int64_t lParam);
  /// Sections from the operator's marker contours; false when they do not fit.
  bool SectionsFromMarkers();
  /// The section lengths of combo 2628 (the marker sections or a loaded job's).
  void ShowSectionLengths(const std::vector<double>& lengths);
  /// An opened job's companion sections: length, count and table values 0..count in
  /// combo 2628, then the controls refreshed from the settings.
  void ShowJobSections(double length, int count, const std::vector<double>& table);
  /// Takes the panel's switches from GlobalPara.ini (in memory) and shows them.
  void TakeSharedSwitches();
  const TReelSharedSwitches& SharedSwitches() const { return m_switches; }
  /// The current section of the hidden edit 2123 (1 at start).
  int CurrentSection() const { return m_currentSection; }
  /// Box 1937: turns every queued size (after the operator agrees) and saves.
  void OnChkRotate90();
  /// Appends a saved job to the queue and measures it.
  void QueueGeneratedJob(const std::string& path);
  const CReelQueue& Queue() const { return m_queue; }

  // ---- preview canvas and piece measurement (reel_preview_dlg.cpp) ----
  /// Extents of the piece in the preview (turned first when Rotate is set).
  TBoundRect MeasurePreview();
  /// Turns a freshly loaded preview when Rotate is set.
  void TurnPreview();
  /// A click on a queue cell: the file column previews a DXF row.
  void OnQueueClick(int row, int column);
  /// A right click on a queue row: remembers it and offers menu 1961.
  void OnQueueRClick(const QPoint& pos);
  /// Menu 1961: previews the remembered row and opens its file as the document.
  void OnPreviewFile();
  CReelPreviewCanvas* PreviewCanvas() const { return m_preview; }
  int PreviewRow() const { return m_previewRow; }

 protected:
  /// Every show and hide locks the parameters again until the password is given.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  /// Esc does not close the window while the line is idle (the pull jogs live here).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ScheduleRelock();
  bool Busy();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Message(const std::string& text, int timeoutMs);
  void TakeControls();
  void ShowMembers();
  void RefreshQueueTable();
  void OnUi(const std::function<void()>& f, bool wait = true);
  QWidget* Control(int id) const;
  /// Frame 2105 with its canvas beside the queue, and the queue's preview hooks.
  void CreatePreview(QBoxLayout* into);
  /// Previews the first queued row when it is a DXF file.
  void PreviewFirstRow();
  /// Size of a file about to be queued: a DXF on the preview, other kinds as the
  /// document. False (told to the operator) when it gives no size.
  bool MeasurePiece(const std::string& path, double* dx, double* dy);
  bool LoadPreview(const std::string& path);
  void TellFileMissing(bool box);

  TCapParaServices m_s;
  std::mutex m_queueLock;
  CReelQueue m_queue;
  std::unique_ptr<CReelMachineButtons> m_buttons;
  std::atomic<int> m_sheetPause{0};
  QTableWidget* m_list = nullptr;
  QLabel* m_totalArea = nullptr;
  std::map<int, QWidget*> m_controls;
  QPointer<QWidget> m_energyCheck;
  std::vector<int> m_parameterIds;
  bool m_updatingTable = false;
  std::map<int, QLabel*> m_labels;
  QLineEdit* m_countEdit = nullptr;
  int m_countRow = -1;
  TReelSharedSwitches m_switches;
  int m_currentSection = 1;
  CReelPreviewCanvas* m_preview = nullptr;
  QMenu* m_previewMenu = nullptr;
  int m_previewRow = 0;
};

/// The message that pulses the suction and push outputs of the reel dialog.
inline constexpr uint32_t kReelSuctionPushMessage = 1120;

/// CPlatformDialog (425): the reel platform's zero point and knife distances.
class CPlatformDialog : public QDialog {
 public:
  static constexpr int kTemplate = 425;
  CPlatformDialog(CParaStore& params, DVCutter& cutter, CCapTaskMgr* manager, IPromptService* prompts,
                  std::function<bool(int)> hasRight, std::function<std::optional<std::string>()> askPassword,
                  std::string password, QWidget* parent = nullptr);
  void EnableParameters(bool enable);
  void OnBtnSave();
  void OnBtnCurrentPos();
  void OnBtnMove();
  void OnBtnPassword();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool Busy();
  CParaStore& m_params;
  DVCutter& m_cutter;
  CCapTaskMgr* m_manager;
  IPromptService* m_prompts;
  std::function<bool(int)> m_hasRight;
  std::function<std::optional<std::string>()> m_askPassword;
  std::string m_password;
  std::map<int, QLineEdit*> m_edits;
};

/// CDoubleCutParaDlg (650): the head choice and the suction cups of double-head machines.
class CDoubleCutParaDlg : public QDialog {
 public:
  static constexpr int kTemplate = 650;
  CDoubleCutParaDlg(CParaStore& params, DVCutter& cutter, QWidget* parent = nullptr);
  void OnWorkMode(int mode);
  void OnSuction(int button);

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
};
