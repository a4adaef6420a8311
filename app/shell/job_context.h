#pragma once
// What the job-data commands work on: the application, the document, the operator
// prompts, the edit engine, the mark locator and the few parts of the view they read
// or call. The view builds one context and passes it to every command; tests build
// their own without a view. The rights and busy guards are the dispatcher's: the
// commands here assume they were passed.

#include <array>
#include <string>

#include "app/cam/engine_link.h"

class CCorvaneApp;
class CCorvaneDoc;
class DVCutter;
class DVEditor;
class IMarkLocator;
class IProgressInfo;
class IPromptService;
namespace platform {
class Semaphore;
}

/// Process layers the job commands test.
enum : int { JOB_MARK_LAYER = 7, JOB_LAYER1 = 8, JOB_LAYER12 = 19, JOB_BORDER_LAYER = 20 };
/// Contour colours with a meaning: cut in the last job, marked to be cut, without a
/// module in locate-module mode, by layer.
enum : int { COLOUR_CUT = 5, COLOUR_TO_CUT = 6, COLOUR_NO_MODULE = 7, COLOUR_BY_LAYER = 256 };

/// What the job commands ask of the view around them. Every hook has a harmless
/// default, so a command runs without a view.
struct GxCompareResult;

class IJobViewHooks {
 public:
  virtual ~IJobViewHooks() = default;
  /// Redraws the work-range rectangle of the current platform. Called with the
  /// drawing lock held.
  virtual void ShowWorkRange() {}
  /// Sets the caption of the ribbon button with that command id.
  virtual void SetCommandText(int /*commandId*/, const std::string& /*text*/) {}
  /// Refreshes the add-to-module dialog when it exists (its update-module action).
  virtual void RefreshModuleDialog() {}
  /// Runs the rotation value dialog: whole degrees, 0 when cancelled.
  virtual int AskRotationAngle() { return 0; }
  /// The view's current process layer is now the layer table's record at position.
  virtual void CurrentLayerChanged(int /*position*/) {}
  /// Fills the roll-material dialog from the reel settings; false when it does not
  /// exist (the settings are then not loaded).
  virtual bool RefreshReelDialog(double /*sectionLength*/, int /*sectionCount*/, const double* /*table*/,
                                 int /*tableSize*/) {
    return false;
  }
  /// The outcome of checking a split against the unsplit drawing (1 passed) and its
  /// difference record, which the view shows on request; the default frees it.
  virtual void TakeSplitCheck(int passed, GxCompareResult* result);
};

/// The view's state that the job commands read and change.
struct TJobViewState {
  /// Locate-module mode of the view: off when the view is made.
  int bLocateModuleMode = 0;
  /// The point under the cursor when the context menu opened.
  double fLastX = 0.0;
  double fLastY = 0.0;
  /// Position of the view's current process layer in the layer table.
  int nCurrentLayerPosition = 1;
  /// Program-wide hide toggle: 1 means the next press hides.
  int bHideNext = 1;
  /// The blocks come from the manual block split (its dialog sets the mark; a load
  /// clears it): such blocks are not mirrored or turned.
  int bManualSplit = 0;
  /// The located marks are reset only while the main window exists.
  bool bMainWindow = true;
  /// The reel section length table kept at run time: ten section lengths and one
  /// further value, filled from and written back to the job's companion data.
  std::array<double, 11> reelSections{};
};

/// One set of objects the job commands act on.
class TJobContext {
 public:
  TJobContext(CCorvaneApp& app, CCorvaneDoc& doc, IPromptService& prompts);

  CCorvaneApp& app;
  CCorvaneDoc& doc;
  IPromptService& prompts;
  DVEditor* pEditor = nullptr;      ///< null until the drawing exists
  IMarkLocator* pLocator = nullptr; ///< null: nothing to reset or move
  DVCutter* pCutter = nullptr;      ///< null: contours cannot be reversed
  IJobViewHooks* pHooks = nullptr;  ///< null: the defaults
  IProgressInfo* pProgress = nullptr;  ///< the view's progress display; null: nowhere
  TJobViewState state;

  /// The main engine window and the block it shows (null without a canvas).
  GxEngineHandle Window() const;
  GxEngineHandle ShownBlock() const;
  /// The drawing's model space (drawing property 3151).
  GxEngineHandle ModelSpace() const;
  /// The document's locate mode is block mode (2).
  bool BlockMode() const;
  IJobViewHooks& Hooks();
  /// The application's drawing lock, which the view calls the view lock.
  platform::Semaphore& DrawingLock();
  /// The located marks no longer hold after the data moved (while the main window exists).
  void ResetLocatedMarks();
  /// A self-closing notice through the operator prompts.
  void Notice(const std::string& text, int timeoutMs);
  /// Logs a text at INFO.
  static void LogInfo(const std::string& text);
};

/// A string-table text with its one "%d" filled (the texts are not used as formats).
std::string FillNumber(std::string text, int value);

/// Holds the application's drawing lock for a scope (it is not recursive: a command
/// takes it once, around the engine calls, and calls nothing that takes it again).
class CJobLock {
 public:
  explicit CJobLock(TJobContext& context);
  ~CJobLock();
  CJobLock(const CJobLock&) = delete;
  CJobLock& operator=(const CJobLock&) = delete;

 private:
  platform::Semaphore& m_lock;
};
