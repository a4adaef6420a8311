#include "app/shell/corvane_app.h"

#include "app/editing/data_optimize_task.h"

#include <array>
#include <atomic>
#include <system_error>

#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"
#include "platform/core/paths.h"

namespace {

std::atomic<CCorvaneApp*> g_app{nullptr};

constexpr int kMarkLayerId = 7;
constexpr int kFirstWorkingLayerId = 8;

struct TWorkingLayerColours {
  int withDefaultNames;
  int withTableNames;
};
// Engine colour indices of the twelve working layers (ids 8 to 19).
constexpr std::array<TWorkingLayerColours, 12> kWorkingLayerColours{{
    {3, 3}, {4, 4}, {2, 2}, {65, 65}, {150, 30}, {152, 150},
    {154, 186}, {161, 165}, {181, 181}, {200, 200}, {211, 211}, {245, 245},
}};

}  // namespace

CCorvaneApp::CCorvaneApp(const std::filesystem::path& dir)
    : m_programDir(dir.empty() ? platform::ProgramDir() : dir),
      m_params(std::make_unique<CParaStore>(dir)),
      m_pauseEvent(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_layerParaTable(m_programDir.string()) {
  // The executor and the monitors find the gate by its name; a new application
  // object starts it open, as the first one did.
  m_pauseEvent->Set();
  g_app.store(this);
}

CCorvaneApp::~CCorvaneApp() {
  // The loading worker converts into the CAM model: it stops before the model goes.
  if (m_optimizeTask) m_optimizeTask->Stop();
  // The executor's threads stop before anything they read goes away; the device
  // factory it made reads this application's parameter store.
  // The locator goes after the executor, whose job thread may still ask it.
  // The locator's workers drive the executor's devices: they stop first.
  if (m_locator) m_locator->StopWorkers();
  if (m_cutter) {
    m_cutter.reset();
    ResetDeviceFactory();
  }
  m_locator.reset();
  m_companion.Clear();
  if (m_bServicesInstalled) {
    CamServices::SetEngine(nullptr);
    CamServices::SetLayers(nullptr);
  }
  CCorvaneApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

DVCutter& CCorvaneApp::Cutter() {
  if (!m_cutter) m_cutter = std::make_unique<DVCutter>(*m_params);
  return *m_cutter;
}

CDataOptimizeTask& CCorvaneApp::DataOptimizeTask() {
  if (!m_optimizeTask) m_optimizeTask = std::make_unique<CDataOptimizeTask>();
  return *m_optimizeTask;
}

CMarkLocator& CCorvaneApp::Locator() {
  if (!m_locator) {
    m_locator = std::make_unique<CMarkLocator>(m_params.get(), &Cutter());
    m_locator->SetJobMarks(&m_companion);
    m_locator->SetProgramDir(m_programDir.string());
    m_locator->SetPauseEvent(m_pauseEvent);
    m_locator->m_nMccFirmwareDate = m_nControllerFirmware;
    m_cutter->SetMarkLocator(m_locator.get());
  }
  return *m_locator;
}

CCorvaneApp* CCorvaneApp::Instance() { return g_app.load(); }

int CCorvaneApp::LoadParameters() {
  // The executor's zone table reads its file while the device parameters load: made
  // first, so a valid table keeps UseTwoDimensionCali on and is the one cut with.
  Cutter();
  const int loaded = m_params->LoadAll();
  m_params->ApplyStartupAdjustments();
  return loaded;
}

int CCorvaneApp::LoadLayerParameters(const std::string& path) {
  m_layerParaTable.SetFilePath(path.empty() ? (m_programDir / "LayerPara.ini").string() : path);
  const int read = m_layerParaTable.Load();
  if (!read) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Layer parameter file %s has an empty value; the rest keep their values",
                                      m_layerParaTable.FilePath().c_str());
  }
  return read;
}

void CCorvaneApp::CreateFolders() const {
  std::error_code ec;
  // A folder that cannot be made is only missed later by whoever writes into it.
  std::filesystem::create_directories(m_programDir / "Log", ec);
  std::filesystem::create_directories(m_programDir / "Cnclog", ec);
  for (const char* stored : {"D:\\Datalog", "D:\\cvn文件", "D:\\DataExchange"}) {
    std::filesystem::create_directories(platform::MapPath(stored), ec);
  }
}

void CCorvaneApp::RegisterProcessLayers() {
  m_layerTable.AddLayer(kMarkLayerId, "Mark", 1, 1);
  TCutParaInfo record;
  const bool fromTable = m_params->CutPara.Count() > 0 && m_params->CutPara.GetCurrent(record);
  int group = 0;
  if (fromTable) {
    for (int g = 0; g < 12; ++g) {
      if (record.Groups[static_cast<std::size_t>(g)].InUse != 0) {
        group = g;
        break;
      }
    }
  }
  for (int k = 0; k < 12; ++k) {
    const int id = kFirstWorkingLayerId + k;
    const TWorkingLayerColours colours = kWorkingLayerColours[static_cast<std::size_t>(k)];
    if (fromTable) {
      m_layerTable.AddLayer(id, record.LayerBlock(group, id).Name(), colours.withTableNames, 1);
    } else {
      m_layerTable.AddLayer(id, "Layer" + std::to_string(k + 1), colours.withDefaultNames, 1);
    }
  }
  m_layerTable.AddLayer(20, "BlockBorder", 9, 0);
  m_layerTable.AddLayer(43, "Other", 9, 1);
  m_nCurrentLayer = 7;
  m_nFirstAutoLayer = 7;
  m_nLastAutoLayer = 19;
  m_nNextAutoLayer = 7;
  m_autoLayerMap.clear();
  m_layerTable.AddLayer(47, "Marker_Layer", 2, 0);
  m_layerTable.AddLayer(48, "Temp_Layer", 4, 0);
}

void CCorvaneApp::InstallCamServices() {
  CamServices::SetLayers(&m_layerTable);
  CamServices::SetEngine(&m_engineLink);
  m_bServicesInstalled = true;
}

Handle(DVDrill) CCorvaneApp::CreateDrill(int, int) {
  Handle(DVDrill) drill = new DVDrillDUZ();
  if (m_params->Settings.Info.LayerMapMode != 2) drill->SetLayer(m_nCurrentLayer);
  return drill;
}

Handle(DVDrill3D) CCorvaneApp::CreateDrill3D(int) { return Handle(DVDrill3D)(); }

void CCorvaneApp::SelectLayerByName(const std::string& layerName) {
  const TSettingsInfo& settings = m_params->Settings.Info;
  const int mode = settings.LayerMapMode;
  if (mode == 1) {
    const std::map<std::string, int> manual = settings.LayerMap.Get();
    const auto it = manual.find(layerName);
    m_nCurrentLayer = it != manual.end() ? it->second : settings.ManualMapDefLayerType.Get();
  } else if (mode == 0) {
    const auto it = m_autoLayerMap.find(layerName);
    if (it != m_autoLayerMap.end()) {
      m_nCurrentLayer = it->second;
      return;
    }
    int id = settings.AutoMapDefLayerType;
    if (m_nNextAutoLayer <= m_nLastAutoLayer) id = m_nNextAutoLayer++;
    m_autoLayerMap.emplace(layerName, id);
    m_nCurrentLayer = id;
  }
}

void CCorvaneApp::ResetLayerAssignment() {
  m_nCurrentLayer = m_nFirstAutoLayer;
  m_nNextAutoLayer = m_nFirstAutoLayer;
  m_autoLayerMap.clear();
}

void ParseControllerVersion(const std::string& answer, int& firmware, int& feature, std::string& serial) {
  firmware = 0;
  feature = 0;
  serial = "1";
  const std::size_t bracket = answer.find('[');
  if (bracket == std::string::npos) return;
  // The digits after "[x" up to "-" are hexadecimal nibbles written as decimal digits.
  const std::size_t from = bracket + 3;
  if (from <= answer.size()) {
    const std::size_t dash = answer.find('-', from);
    const std::string digits = answer.substr(from, dash == std::string::npos ? std::string::npos : dash - from);
    const auto word = static_cast<std::uint32_t>(DVCutter::ParseDigitNibbles(digits, static_cast<int>(digits.size())));
    feature = (word >> 11) & 1;
  }
  const std::size_t mcc = answer.find("MCC:");
  if (mcc != std::string::npos) {
    const std::string date = answer.substr(mcc + 4, 8);
    int value = 0;
    for (char c : date) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
    }
    firmware = value;
  }
  const std::size_t sn = answer.find("SN:");
  if (sn != std::string::npos) {
    const std::size_t blank = answer.find(' ', sn);
    serial = answer.substr(sn, blank == std::string::npos ? std::string::npos : blank - sn);
  }
}
