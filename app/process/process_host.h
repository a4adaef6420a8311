#pragma once
// What the process controller asks of the windows around it: the panel widget, the
// view and its document, and the main frame. The widget side implements it; a host
// call may come from the cycle worker's thread, so an implementation that touches
// widgets hands the call over to the user-interface thread itself. Without a host the
// controller runs as a program without windows: no job data, nothing shown.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/shared_ptr_s.h"
#include "app/shell/core/scan_program.h"

#include "app/cam/block.h"
class DVDrill;
class CThreadRunner;

/// The panel's run buttons and the captions that follow the machine's state. The
/// controller keeps them; the widget mirrors them whenever PanelChanged is called.
struct TPanelButtons {
  bool start = true;      ///< 1940
  bool stop = false;      ///< 1941
  bool pause = false;     ///< 1943
  bool resume = false;    ///< 1942 (continue)
  bool repeating = false; ///< 1033 shows "停止重复" while a cycle runs, else "重复加工"
  bool homing = false;    ///< 1038 shows "停   止" while homing runs, else "回    零"
  bool stopCut = false;   ///< 1013 (disabled by the stop-cutting command itself)
};

/// The axis lamps of the panel (control ids by axis and kind).
enum class EAxisLamp { PositiveLimit = 0, NegativeLimit = 1, Home = 2, Alarm = 3 };

class IProcessHost {
 public:
  virtual ~IProcessHost() = default;

  // ---- the panel ----
  /// The run buttons or captions changed (TPanelButtons of the controller).
  virtual void PanelChanged() {}
  /// Enables the panel's commands for the running or the idle state.
  virtual void SetRunState(bool /*running*/) {}
  /// Enables or disables the jog, locate and thickness controls.
  virtual void EnableJogControls(bool /*enable*/) {}
  /// The zero buttons (move to zero 1025, set zero 1043) on.
  virtual void EnableZeroButtons() {}
  /// The processed-panel counter (static 1849).
  virtual void ShowProcessCount(unsigned /*count*/) {}
  /// One axis lamp red or green (axis 0 X, 1 Y, 2 Z).
  virtual void ShowAxisLamp(int /*axis*/, EAxisLamp /*lamp*/, bool /*red*/) {}
  /// The face colour of the vacuum button 1109 (RGB value 255 red, 51200 green).
  virtual void SetVacuumColour(int /*rgb*/) {}
  /// The platform radios 1493/1494 (0 platform 1, 1 platform 2).
  virtual void ShowPlatformRadio(int /*index*/) {}
  /// Enables the protected controls 1526, 1757, 1869, 2060, 2061 and 2062 (unlock).
  virtual void EnableProtectedControls() {}
  /// The board thickness shown in edit 2060.
  virtual void ShowBoardThickness(double /*mm*/) {}
  /// The modal stop-homing dialog: run it (returns when closed) and close it. The
  /// dialog also closes by itself once homingRuns answers false.
  virtual void RunStopHomeDialog(std::function<bool()> /*homingRuns*/) {}
  virtual void CloseStopHomeDialog() {}
  /// The settings password dialog; nullopt when cancelled.
  virtual std::optional<std::string> AskPassword() { return std::nullopt; }

  // ---- the document and the view ----
  /// The document holds job data (contours).
  virtual bool HasJobData() { return false; }
  /// The document's locate mode is the block-split mode.
  virtual bool IsBlockMode() { return false; }
  /// The document holds a scan-board program (document kind 4).
  virtual bool IsScanProgram() { return false; }
  /// The scan-board program's processing records, in order.
  virtual std::vector<TScanProgBlock> ScanProgramBlocks() { return {}; }
  /// The job's blocks in processing order.
  virtual std::vector<shared_ptr_s<DVBlock>> JobBlocks() { return {}; }
  /// The numbers of the job's locate modules, in the job's order.
  virtual std::vector<int> JobLocateModules() { return {}; }
  /// The contour's engine entity is erased, or hidden (its layer is off).
  virtual bool IsEntityErased(const DVDrill& /*drill*/) { return false; }
  virtual bool IsEntityHidden(const DVDrill& /*drill*/) { return false; }
  /// The view has a drawing.
  virtual bool HasDrawing() { return true; }
  /// The job file's name as the document has it (for the production record).
  virtual std::string DocumentName() { return {}; }
  /// The view's total contour length of the shown job, mm.
  virtual double TotalCutLength() { return 0; }
  /// Bounding rectangle of all valid contours (false when there are none).
  virtual bool JobBounds(TBoundRect& /*box*/) { return false; }
  /// The work-range rectangle of a platform (false when the view has none).
  virtual bool WorkRange(int /*platform*/, TBoundRect& /*box*/) { return false; }
  /// Marks every contour to be cut ("全部加工"); answers how many were marked.
  virtual int SelectAllForCut() { return 0; }
  /// Marks the engine selection to be cut (command 1048); answers how many.
  virtual int SelectCutFromSelection() { return 0; }
  /// The panel's hidden marking buttons: 1054 takes every contour off the cut, 1048
  /// adds the engine selection and 1052 takes it off (each unselects and redraws).
  virtual int MarkNoneForCut() { return 0; }
  virtual int MarkSelectionForCut() { return 0; }
  virtual int UnmarkSelectionForCut() { return 0; }
  /// The view's own choice of contours to cut when nothing was selected.
  virtual void SelectCutDrills() {}
  /// Redraws the work range and the drawing after the zero moved; takes the drawing
  /// lock itself (the caller must not hold it).
  virtual void RedrawAfterZero() {}
  /// Unselects and redraws the drawing after the mark list was reset.
  virtual void RedrawAfterMarkReset() {}
  /// Opens a job file through the application (platform files of the dual line).
  virtual void OpenJobFile(const std::string& /*path*/) {}
  /// When the roll-material window exists: the automatic split setting becomes the
  /// value, the window takes it and shows it again.
  virtual void SetReelAutoSplit(int /*value*/) {}

  // ---- the main frame ----
  /// The main frame's idle flag.
  virtual void SetFrameIdle(bool /*idle*/) {}
  /// The outside vision program's window: exists, is visible; show it.
  virtual bool VisionWindowExists() { return false; }
  virtual bool VisionWindowVisible() { return false; }
  virtual void ShowVisionWindow() {}
  /// Posts WM_VISION_CMD with a code to the vision program.
  virtual void SendVisionCommand(int /*code*/) {}
  /// The modal finish tip with the job's name and elapsed-time text.
  virtual void ShowFinishTip(const std::string& /*name*/, const std::string& /*elapsed*/) {}
  /// The production record of a job: name, count text, size text and area text.
  virtual void StartProductionRecord(const std::string& /*name*/, const std::string& /*count*/,
                                     const std::string& /*size*/, const std::string& /*area*/) {}
};

/// The production modes that take over a start: the array run, the two automated
/// cutting lines, the dual-platform line, the roll-material task manager and the
/// high/low magnification run. Their own issues implement them; a mode that is not
/// there answers false, and the controller logs and starts nothing.
class IProductionModes {
 public:
  enum EMode { ArrayRun, AutoLine, AutoLine2, DualPlatform, Reel, HighLow, CutTest };
  enum EAction { Start, Stop, Pause, Continue };
  virtual ~IProductionModes() = default;
  /// The mode exists (its dialog or manager was created).
  virtual bool Has(EMode /*mode*/) { return false; }
  /// Runs the action in the mode; false when the mode is not available.
  virtual bool Act(EMode /*mode*/, EAction /*action*/) { return false; }
  /// The mode's run is in progress.
  virtual bool IsRunning(EMode /*mode*/) { return false; }
  /// The operator chose to skip the current element after a failed recognition.
  virtual bool SkipRequested(EMode /*mode*/) { return false; }
  /// The section of the material the mode's run is at (roll material; 0 otherwise).
  virtual int SectionIndex(EMode /*mode*/) { return 0; }
  /// The robot-arm loader takes the panel on the platform (1 or 2) for a bad board: it
  /// unloads it to the reject position (no arm: nothing).
  virtual void RejectBoard(int /*platform*/) {}
};
