#pragma once
// The document: the open job, how it is read and written, and its companion files.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <NCollection_Sequence.hxx>

#include "app/camfiles/cam_file_request.h"
#include "app/camfiles/job_data.h"
#include "app/shell/core/scan_program.h"

class CCorvaneApp;
class IPromptService;
struct TDrawingContours;
struct TOptimizeOptions;

/// CAM file type ids by extension, as the CAM file front end numbers them; the
/// document loads 3 (own job file), 5 and 6 (Gerber), 7 (DXF) and 8 (.lds).
enum : int {
  FILETYPE_NONE = 0,
  FILETYPE_KMS = 1,
  FILETYPE_STC = 2,
  FILETYPE_JOB = 3,
  FILETYPE_MTL = 4,
  FILETYPE_GBR = 5,
  FILETYPE_GBX = 6,
  FILETYPE_DXF = 7,
  FILETYPE_LDS = 8,
  FILETYPE_DRILL = 9,
};

/// What the open document is.
enum : int { DOCKIND_JOB = 0, DOCKIND_GBR = 1, DOCKIND_GBX = 2, DOCKIND_DRAWING = 3, DOCKIND_LDS = 4 };

/// The file type of a path by its extension (text from the last dot): compared
/// without case over the length of each table entry, first match wins, so ".gbrx" is
/// Gerber and every extension beginning with ".f" a layered drill file. 0 without a
/// dot or for anything else.
int GetCamFileKind(std::string_view path);

/// What the document asks of the view around a load.
class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  /// The previous job is gone: hide and empty the output window, unselect and redraw.
  virtual void OnJobCleared() = 0;
};

/// The one document of the program: the open job's CAM data, its path and kind and
/// the paths of its companion files (layer parameters {job}.ini, companion data
/// {job}.dat). Runs on the UI thread.
class CCorvaneDoc {
 public:
  CCorvaneDoc(CCorvaneApp& app, IPromptService& prompts);
  ~CCorvaneDoc();
  CCorvaneDoc(const CCorvaneDoc&) = delete;
  CCorvaneDoc& operator=(const CCorvaneDoc&) = delete;

  void SetView(IDocumentView* view) { m_pView = view; }

  /// A new empty drawing document "A.dxf"; 0 when refused (processing runs).
  int OnNewDocument();
  /// Opens a file: 0 when refused, when it cannot be read (told to the operator) or
  /// when its read fails; 1 otherwise (a kind the document does not load included).
  int OnOpenDocument(const std::string& path);
  /// Saves to a path: a job file when it contains ".cvn"/".CVN", else the engine
  /// drawing for a drawing document. 1, or 0 when writing the job file failed (the
  /// operator is told, the old file is kept).
  int OnSaveDocument(const std::string& path);
  /// The Save and Save As commands.
  void OnSaveJob();
  void OnSaveJobAs();
  /// Before another job replaces a modified one or the program ends: asks whether to
  /// save it (Yes saves). 0 when the operator cancels or the save failed, so the caller
  /// keeps the job; 1 to go on.
  int SaveModified();

  /// Reads the file's bytes as the given path (the framework's load step); 0 when
  /// the read failed.
  int Load(const std::string& path, std::string& bytes);
  /// Writes a job file's bytes for the path; 0 when the writer failed.
  int Store(const std::string& path, std::string& bytes);

  void SetTitle(const std::string& title);
  /// Replaces the path's extension (text from the last dot) by the text.
  void ReplaceExtension(const std::string& extension);
  /// In block mode puts the job's block list from grid order into the processing
  /// order the operator chose (direction 1) or back into grid order (direction 0);
  /// with on-the-fly cutting the fly-cut order instead. An empty block list is told
  /// (the file may not be split) and nothing changes; outside block mode nothing
  /// happens.
  void ApplyBlockOrder(int direction);
  /// Moves the selected contours of the canvas to a process layer.
  void SetSelectionLayer(int layerId);
  /// A layer change hands this contour to the free layer: a Mark contour of a block
  /// job that no block owns and that lies elsewhere, on a line of the automatic
  /// standard cut.
  bool TakesIntoFreeLayer(const DVDrill& drill) const;

  /// Reads a scan-board program file into the two record lists and builds the job's
  /// blocks and contours from the drawing records: 1, or 0 when the file cannot be
  /// read (the lists and the job are then empty).
  int LoadScanProgram(const std::string& path);

  /// Takes over a drawing the engine converted as the open job: 1; 0 (the open job
  /// unchanged) when the load was cancelled or the engine could not read the file
  /// (told to the operator).
  int AcceptDrawing(const std::string& path, const TDrawingContours& loaded);
  /// The data-optimisation options a drawing is loaded with (system settings).
  TOptimizeOptions DrawingLoadOptions();
  /// Hands a drawing file to the loading worker; false when there is none (the
  /// document converts the drawing itself then). Set by the view.
  std::function<bool(const std::string& path)> m_startDrawingLoad;
  /// The drawing the worker is loading (empty when none).
  std::string m_strPendingDrawing;

  /// The .lds reader; LoadScanProgram unless a test replaces it.
  std::function<int(CCorvaneDoc& doc, const std::string& path)> m_loadScanProgram;
  /// Runs before a job is saved (save and save-as): the layer window commits the values
  /// typed on its pages into the layer table. False when there is no layer window: the
  /// job's layer parameters and companion data are then not written.
  std::function<bool()> m_beforeJobSave;
  /// Runs after a load reset the per-job switches: the panel and the layer window show
  /// the cleared "do not locate when cutting" switch.
  std::function<void()> m_afterJobSwitchesReset;
  /// The eleven section lengths of the roll-cutting settings, written with the job.
  std::function<std::array<double, 11>()> m_reelSectionTable;
  /// Runs after an own job file was read, before its companion data: the job's array
  /// settings reach the current settings and the production windows.
  std::function<void()> m_afterJobRead;
  /// Runs after an own job's companion data were read: the roll-material window shows
  /// the job's sections.
  std::function<void()> m_afterCompanionRead;
  /// Runs whenever the document's title changes: the main window names the open file.
  std::function<void(const std::string& title)> m_titleChanged;
  /// The last scan-board program: its drawing records (shown) and processing records
  /// (sent to the scan board when the program runs).
  TScanProgram m_scanProgram;

  DVJobData m_jobData;
  NCollection_Sequence<Handle(GxEntity)> m_handleLists[4];
  int m_bLayerFilePending = 0;
  std::string m_strLayerParaPath;
  std::string m_strTitle;
  std::string m_strCompanionIni;
  std::string m_strCompanionDat;
  std::string m_strArchivePath;
  NCollection_Sequence<shared_ptr_s<DVBlock>> m_blockSnapshot;
  int m_bReadDone = 0;
  /// The last open replaced the job (its read succeeded, or it was a scan program).
  int m_bJobReplaced = 0;
  int m_nLastAssignedLayer = 44;
  int m_bJobLoaded = 0;
  int m_nDocKind = DOCKIND_DRAWING;
  /// The document's path (the framework's path name).
  std::string m_strPathName;
  /// The constructs the last Gerber read read over.
  std::vector<TCamFileConstruct> m_readOver;
  /// The canvas holds this document's drawing (a load started it); 0 for a new empty
  /// document until the operator draws into it.
  int m_bDrawingStarted = 0;
  /// Set by job edits made in the canvas; cleared when a split is taken back.
  int m_bModified = 0;

 private:
  void ClearPreviousJob(bool keepLayerAssignment = false);
  int OpenDrawing(const std::string& path);
  int FinishJobLoad(const std::string& path);
  void ChooseLayerParaFile(const std::string& folder, const std::string& name);
  void TellReadOverConstructs();
  void BuildScanProgramJob(bool useOnTheFly);
  int SaveDrawing(const std::string& path);
  int SaveJobCompanions();
  void RestorePlatformOrigins();
  void TellSaveFailed(const std::string& path, const std::string& reason);
  /// Save As of a job to `chosen` writes its companion files beside it; those that are
  /// there and not the job's own are named in one question. False: not to be replaced.
  bool AgreeToReplaceCompanions(const std::string& chosen, const std::string& ownJob, bool layerWindow);
  bool RefuseWhenBusy();
  bool RefuseScanProgram();

  CCorvaneApp& m_app;
  IPromptService& m_prompts;
  IDocumentView* m_pView = nullptr;
};
