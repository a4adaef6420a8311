#pragma once
// The program's application object: one context that owns what lives as long as the
// program and that tests can build on their own.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cam/contour_factory.h"
#include "app/params/job_companion_data.h"
#include "app/params/para_store.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/run_state.h"
#include "app/shell/gx_engine_link.h"
#include "platform/core/sync.h"

class CDataOptimizeTask;
class CMarkLocator;
class DVCutter;

/// The application object. It owns the process-layer table with the main engine
/// canvas, the engine link of the CAM model, the parameter store, the job companion
/// data and the program-wide synchronisation objects, and it is the CAM readers'
/// contour factory and layer selector (IPrjSpec). The log queue and its lock belong
/// to the factory records (CFactoryRecords), which drain it.
///
/// Construction reads nothing but opens the production database (through the
/// parameter store). InstallCamServices hands the layer table and the engine link to
/// the CAM model; it must run before any CAM object exists, and the destructor takes
/// them back.
class CCorvaneApp : public IPrjSpec {
 public:
  /// dir empty: the program directory.
  explicit CCorvaneApp(const std::filesystem::path& dir = {});
  ~CCorvaneApp() override;
  CCorvaneApp(const CCorvaneApp&) = delete;
  CCorvaneApp& operator=(const CCorvaneApp&) = delete;

  /// The running program's application object (null before one is built).
  static CCorvaneApp* Instance();

  // --- start-up steps that need no window
  /// Loads every parameter file and the in-memory adjustments; 1 when all loaded.
  int LoadParameters();
  /// Reads the layer parameter file into the layer parameter table: the given path
  /// (a job's own file), else the program's LayerPara.ini. 1 when every value was
  /// read; a missing file gives the defaults (set name "默认参数") and 1.
  int LoadLayerParameters(const std::string& path = {});
  /// Registers the process layers in start-up order and resets the import layer
  /// assignment (working layer names from the cut-parameter table when it has a record).
  void RegisterProcessLayers();
  /// Publishes the layer table and the engine link to the CAM model.
  void InstallCamServices();
  /// Creates Log and Cnclog below the program directory and the data folders.
  void CreateFolders() const;

  // --- IPrjSpec
  Handle(DVDrill) CreateDrill(int fileKind, int notRead) override;
  Handle(DVDrill) CreateDrill2(int fileKind, int notRead) override { return CreateDrill(fileKind, notRead); }
  Handle(DVDrill3D) CreateDrill3D(int fileKind) override;
  void SelectLayerByName(const std::string& layerName) override;

  /// Resets the import layer assignment (a new job): current and next id become the
  /// first automatic id; the remembered names are forgotten.
  void ResetLayerAssignment();
  int CurrentImportLayer() const { return m_nCurrentLayer; }

  /// True while a job is being processed (commands that change job data refuse).
  /// The machine's run state, which the process panel drives and every guard reads.
  CRunState& GetRunState() { return m_runState; }
  bool IsProcessing() const { return m_runState.IsProcessing(); }
  void SetProcessing(bool on) { m_runState.Set(on ? RunState::kRunning : RunState::kIdle); }

  const std::filesystem::path& ProgramDir() const { return m_programDir; }
  CParaStore& Params() { return *m_params; }
  CAppLayerTable& LayerTable() { return m_layerTable; }
  CGxEngineLink& EngineLink() { return m_engineLink; }
  CJobCompanionData& Companion() { return m_companion; }
  /// The cutting executor, the one owner of the machine's devices; made on first use
  /// over the parameter store (the view's first update opens it).
  DVCutter& Cutter();
  /// The program's one mark locator, shared by the view, the process panel and the
  /// executor; made with the executor on first use and installed in it.
  CMarkLocator& Locator();
  /// The cut parameters of the 13 layer records and the job-level values with them.
  CLayerParaTable& LayerParaTable() { return m_layerParaTable; }
  /// The data-optimisation worker that loads drawing files through the engine; the
  /// program starts its thread at start-up.
  CDataOptimizeTask& DataOptimizeTask();
  /// Held around every engine call off the UI thread (count one, never recursive).
  platform::Semaphore& DrawingLock() { return m_drawingLock; }
  /// The pause gate "ProgramPauseEvent": reset pauses, set resumes.
  platform::Event& PauseEvent() { return *m_pauseEvent; }
  platform::Event& CodeMarkEvent() { return m_codeMarkEvent; }

  // Current job folder and name, set by every successful load ("\p1" style name).
  std::string m_strJobFolder;
  std::string m_strJobName;

  // Controller identity read at start-up: firmware date number, serial text, bit 11.
  int m_nControllerFirmware = 0;
  std::string m_strControllerSerial = "1";
  int m_nControllerFeature = 0;

 private:
  std::filesystem::path m_programDir;
  std::unique_ptr<CParaStore> m_params;
  CAppLayerTable m_layerTable;
  CGxEngineLink m_engineLink{m_layerTable};
  platform::Semaphore m_drawingLock{1, 1};
  std::shared_ptr<platform::Event> m_pauseEvent;
  platform::Event m_codeMarkEvent{false, false};
  CJobCompanionData m_companion;
  CLayerParaTable m_layerParaTable;
  bool m_bServicesInstalled = false;
  CRunState m_runState;
  // After the parameter store: the executor reads it until it is gone.
  std::unique_ptr<DVCutter> m_cutter;
  std::unique_ptr<CMarkLocator> m_locator;
  std::unique_ptr<CDataOptimizeTask> m_optimizeTask;

  // Import layer assignment.
  int m_nCurrentLayer = 7;
  int m_nFirstAutoLayer = 7;
  int m_nLastAutoLayer = 19;
  int m_nNextAutoLayer = 7;
  std::map<std::string, int> m_autoLayerMap;
};

/// Reads the controller's answer to "VER": firmware number from the eight characters
/// after "MCC:", the feature flag from bit 11 of the nibble number after "[", the
/// serial text from "SN:" up to the next blank. Without "[" everything keeps its
/// default (0, 0, "1").
void ParseControllerVersion(const std::string& answer, int& firmware, int& feature, std::string& serial);
