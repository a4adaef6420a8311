#include "app/shell/corvane_doc.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file.h"
#include "app/camfiles/read_over_constructs.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/res/resource.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/motion/mcc.h"
#include "app/shell/core/block_order.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "app/shell/corvane_app.h"
#include "app/shell/gx_props.h"
#include "app/shell/prompt_service.h"
#include "engine/api/vextral64.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

struct TExtensionEntry {
  const char* extension;
  int type;
};
// In this order; an extension matches an entry when it begins with it.
constexpr std::array<TExtensionEntry, 11> kExtensions{{
    {".gbx", FILETYPE_GBX},
    {".gbr", FILETYPE_GBR},
    {".dxf", FILETYPE_DXF},
    {".stc", FILETYPE_STC},
    {".duz", FILETYPE_JOB},
    {".gmf", FILETYPE_JOB},
    {".cvn", FILETYPE_JOB},
    {".mtl", FILETYPE_MTL},
    {".kms", FILETYPE_KMS},
    {".lds", FILETYPE_LDS},
    {".f", FILETYPE_DRILL},
}};

// Stored paths may use either separator: Windows ones from job files and settings,
// POSIX ones from the command line and the file dialog.
std::size_t LastSeparator(const std::string& path) {
  const std::size_t back = path.rfind('\\');
  const std::size_t slash = path.rfind('/');
  if (back == std::string::npos) return slash;
  if (slash == std::string::npos) return back;
  return std::max(back, slash);
}

std::string FolderOf(const std::string& path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// From the last separator (included) to the last dot: "\p1" of "D:\jobs\p1.cvn".
std::string JobNameOf(const std::string& path) {
  const std::size_t sep = LastSeparator(path);
  const std::size_t from = sep == std::string::npos ? 0 : sep;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < from) return path.substr(from);
  return path.substr(from, dot - from);
}

std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t sep = LastSeparator(path);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

// Writes beside the file, flushes and renames, so a failed write never leaves a half
// file in place of the old one; the log gets the system's reason.
bool WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
  platform::TReplaceError error;
  if (platform::ReplaceFile(file, bytes, &error)) return true;
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write %s (%s)", file.string().c_str(),
                                    platform::ReplaceErrorText(error).c_str());
  return false;
}

// The reason a save gives when the file could not be replaced; the old file is whole.
std::string CannotWriteText() {
  return res::SelectLangText(res::InterfaceLanguage(),
                             "无法写入文件（文件夹不存在、没有写权限或磁盘已满），原文件保持不变",
                             "the file cannot be written (no such folder, no right to write or the disk is full); "
                             "the file that was there is unchanged",
                             "無法寫入檔案（資料夾不存在、沒有寫入權限或磁碟已滿），原檔案保持不變");
}

bool ContainsJobExtension(const std::string& path) {
  return path.find(".cvn") != std::string::npos || path.find(".CVN") != std::string::npos;
}

// The job-level values of the current settings travel in the job's layer file.
void CopySettingsToJobTable(const CParaStore& params, CLayerParaTable& job) {
  const TControlParaInfo& c = params.ControlPara.Info;
  job.ArrayOffsetX = c.ArrayOffsetX;
  job.ArrayOffsetY = c.ArrayOffsetY;
  job.NumberX = c.NumberX;
  job.NumberY = c.NumberY;
  job.UseOffset = c.UseOffset;
  job.BoardWidth = c.BoardWidth;
  const TDpaParaInfo& d = params.DpaPara.Info;
  job.Platform1LoadPosAbsX = d.Platform1LoadPosAbsX;
  job.Platform1LoadPosAbsY = d.Platform1LoadPosAbsY;
  job.Platform1UnloadPosAbsX = d.Platform1UnloadPosAbsX;
  job.Platform1UnloadPosAbsY = d.Platform1UnloadPosAbsY;
  job.Platform1LocNearPosAbsX = d.Platform1LocNearPosAbsX;
  job.Platform1LocNearPosAbsY = d.Platform1LocNearPosAbsY;
  job.Platform2LoadPosAbsX = d.Platform2LoadPosAbsX;
  job.Platform2LoadPosAbsY = d.Platform2LoadPosAbsY;
  job.Platform2UnloadPosAbsX = d.Platform2UnloadPosAbsX;
  job.Platform2UnloadPosAbsY = d.Platform2UnloadPosAbsY;
  job.Platform2LocNearPosAbsX = d.Platform2LocNearPosAbsX;
  job.Platform2LocNearPosAbsY = d.Platform2LocNearPosAbsY;
  for (std::size_t i = 0; i < std::size_t(CLayerParaTable::kBlockOffsets); ++i) {
    job.m_blockOffsetX[i] = c.ArrayBlockOffsetX[i];
    job.m_blockOffsetY[i] = c.ArrayBlockOffsetY[i];
    job.m_blockOffsetX2[i] = c.ArrayBlockOffsetX2[i];
    job.m_blockOffsetY2[i] = c.ArrayBlockOffsetY2[i];
  }
}

// The names Save As writes: a job file, or a drawing in any format the engine picks by
// the extension. Names the program reads as another kind of source (a Gerber or drill
// file, a job file other than .cvn) are not written as drawings: they would not open
// again as what they say.
bool IsSaveExtension(const std::string& path) {
  if (ContainsJobExtension(path)) return true;
  const int type = GetCamFileKind(path);
  return type == FILETYPE_DXF || type == FILETYPE_NONE;
}

}  // namespace

int GetCamFileKind(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return FILETYPE_NONE;
  const std::string_view extension = path.substr(dot);
  for (const TExtensionEntry& entry : kExtensions) {
    const std::string_view wanted(entry.extension);
    if (extension.size() >= wanted.size() && platform::EqualsNoCase(extension.substr(0, wanted.size()), wanted)) {
      return entry.type;
    }
  }
  // ".drl" is the one drill extension not beginning with ".f".
  if (platform::EqualsNoCase(extension.substr(0, std::min<std::size_t>(4, extension.size())), ".drl") &&
      extension.size() >= 4) {
    return FILETYPE_DRILL;
  }
  return FILETYPE_NONE;
}

CCorvaneDoc::CCorvaneDoc(CCorvaneApp& app, IPromptService& prompts) : m_app(app), m_prompts(prompts) {
  m_loadScanProgram = [](CCorvaneDoc& doc, const std::string& path) { return doc.LoadScanProgram(path); };
}

CCorvaneDoc::~CCorvaneDoc() {
  for (auto& list : m_handleLists) list.Clear();
}

bool CCorvaneDoc::RefuseWhenBusy() {
  if (!m_app.IsProcessing()) return false;
  m_prompts.Message(res::LoadText(IDS_PROCESSING_BUSY), IPromptService::IconInformation, 1000);
  return true;
}

bool CCorvaneDoc::RefuseScanProgram() {
  if (m_nDocKind != DOCKIND_LDS) return false;
  m_prompts.Message(res::SelectLangText(res::InterfaceLanguage(), "lds格式文件不能执行此操作",
                                        "Not possible for a file in lds format", "lds格式檔案不能執行此操作"),
                    IPromptService::IconInformation, 1000);
  return true;
}

void CCorvaneDoc::ClearPreviousJob(bool keepLayerAssignment) {
  m_jobData.ClearMarkers();
  m_jobData.Reset();
  for (auto& list : m_handleLists) list.Clear();
  CAppLayerTable& table = m_app.LayerTable();
  table.NewDrawing();
  m_bDrawingStarted = 1;
  if (!keepLayerAssignment) m_app.ResetLayerAssignment();
}

int CCorvaneDoc::OnNewDocument() {
  if (m_pView && RefuseWhenBusy()) return 0;
  if (!m_pView) return 1;
  ClearPreviousJob();
  // The new document's drawing starts when the operator first draws.
  m_bDrawingStarted = 0;
  m_nDocKind = DOCKIND_DRAWING;
  m_jobData.m_nBlockMode = 1;
  m_strPathName.clear();
  SetTitle("A.dxf");
  return 1;
}

int CCorvaneDoc::OnOpenDocument(const std::string& path) {
  if (m_bLayerFilePending && RefuseWhenBusy()) return 0;
  m_bLayerFilePending = 1;
  std::string bytes;
  const std::filesystem::path file = platform::MapPath(path);
  std::error_code ec;
  const int language = res::InterfaceLanguage();
  auto refuse = [this](const std::string& text) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
    m_prompts.Message(text, IPromptService::IconWarning);
    return 0;
  };
  // A file that is not there, cannot be read or holds nothing is refused with its
  // reason before anything of the open job is touched.
  if (!std::filesystem::is_regular_file(file, ec)) {
    return refuse(platform::FormatC(
        res::SelectLangText(language, "文件不存在：%s", "The file does not exist: %s", "檔案不存在：%s"), path.c_str()));
  }
  // Stencil, drill, KMS, MTL and unnamed kinds have no reader here: taking the name
  // without the contents would title the window after a file that is not on the canvas.
  const int kind = GetCamFileKind(path);
  if (kind != FILETYPE_JOB && kind != FILETYPE_GBR && kind != FILETYPE_GBX && kind != FILETYPE_DXF &&
      kind != FILETYPE_LDS) {
    return refuse(platform::FormatC(
        res::SelectLangText(language,
                            "不能打开这类文件：%s\n程序打开作业文件（.cvn、.duz、.gmf）、Gerber 文件（.gbr、.gbx）、"
                            "DXF 图形（.dxf）和扫描板程序文件（.lds）。",
                            "This kind of file cannot be opened: %s\nThe program opens job files (.cvn, .duz, .gmf), "
                            "Gerber files (.gbr, .gbx), DXF drawings (.dxf) and scan-board programs (.lds).",
                            "不能開啟這類檔案：%s\n程式開啟作業檔案（.cvn、.duz、.gmf）、Gerber 檔案（.gbr、.gbx）、"
                            "DXF 圖形（.dxf）和掃描板程式檔案（.lds）。"),
        path.c_str()));
  }
  if (!ReadFileBytes(file, bytes)) {
    return refuse(res::LoadText(IDS_OPEN_FILE_FAILED) + ": " + path);
  }
  if (bytes.empty()) {
    return refuse(platform::FormatC(res::SelectLangText(language, "文件是空的（0 字节），没有打开：%s",
                                                        "The file is empty (0 bytes) and was not opened: %s",
                                                        "檔案是空的（0 位元組），沒有開啟：%s"),
                                    path.c_str()));
  }
  // A drawing is read by the engine; the job changes only once it was converted.
  if (GetCamFileKind(path) == FILETYPE_DXF) return OpenDrawing(path);
  // A file that cannot be read leaves the open job, its path and its title as they were.
  const std::string previousPath = m_strPathName, previousTitle = m_strTitle, previousArchive = m_strArchivePath;
  m_strPathName = path;
  const std::size_t sep = LastSeparator(path);
  SetTitle(sep == std::string::npos ? path : path.substr(sep + 1));
  const int loaded = Load(path, bytes);
  if (!loaded && !m_bJobReplaced) {
    m_strPathName = previousPath;
    m_strArchivePath = previousArchive;
    SetTitle(previousTitle);
  }
  return loaded;
}

int CCorvaneDoc::Load(const std::string& path, std::string& bytes) {
  const int type = GetCamFileKind(path);
  if (type == FILETYPE_DXF) return OpenDrawing(path);
  m_strArchivePath = path;
  // The open refuses the kinds without a reader before it comes here; nothing was read.
  if (type != FILETYPE_JOB && type != FILETYPE_GBR && type != FILETYPE_GBX && type != FILETYPE_DXF &&
      type != FILETYPE_LDS) {
    return 0;
  }

  TCamFileRequest request;
  request.strFileName = path;
  request.nFileKind = type;
  request.bArchive = 1;
  request.pArchive = &bytes;
  m_readOver.clear();
  if (type == FILETYPE_GBR || type == FILETYPE_GBX) request.pConstructs = &m_readOver;
  const int previousKind = m_nDocKind;
  switch (type) {
    case FILETYPE_JOB: m_nDocKind = DOCKIND_JOB; break;
    case FILETYPE_GBR: m_nDocKind = DOCKIND_GBR; break;
    case FILETYPE_GBX: m_nDocKind = DOCKIND_GBX; break;
    case FILETYPE_DXF: m_nDocKind = DOCKIND_DRAWING; break;
    default: break;
  }

  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", path.c_str());

  // Per-job switches start off with every job (memory only).
  CParaStore& params = m_app.Params();
  const int useOffset = params.ControlPara.Info.UseOffset, reduceExpand = params.ControlPara.Info.ReduceExpand;
  const int noAutoLocate = params.GlobalPara.Info.NoAutoLocAsRepeatCut;
  params.ControlPara.Info.UseOffset = 0;
  params.ControlPara.Info.ReduceExpand = 0;
  params.GlobalPara.Info.NoAutoLocAsRepeatCut = 0;
  m_bJobReplaced = 0;

  if (type != FILETYPE_LDS) {
    // The file is read beside the open job, which goes only once the read succeeded: a
    // truncated or foreign file leaves the operator's board as it was.
    DVJobData fresh;
    fresh.m_nBlockMode = m_jobData.m_nBlockMode;
    fresh.m_nImageCounter = m_jobData.m_nImageCounter;
    fresh.m_nUnit = m_jobData.m_nUnit;
    fresh.m_blockData.m_fBlockWidth = m_jobData.m_blockData.m_fBlockWidth;
    fresh.m_blockData.m_fBlockHeight = m_jobData.m_blockData.m_fBlockHeight;
    fresh.m_blockData.m_nColumns = m_jobData.m_blockData.m_nColumns;
    fresh.m_blockData.m_nRows = m_jobData.m_blockData.m_nRows;
    m_app.ResetLayerAssignment();
    CCAMFile camFile(&m_app);
    if (!camFile.Read(fresh, request)) {
      m_nDocKind = previousKind;
      params.ControlPara.Info.UseOffset = useOffset;
      params.ControlPara.Info.ReduceExpand = reduceExpand;
      params.GlobalPara.Info.NoAutoLocAsRepeatCut = noAutoLocate;
      m_readOver.clear();
      const std::string text = res::LoadText(IDS_OPEN_FILE_ERROR);
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
      m_prompts.Message(text, IPromptService::IconWarning);
      return 0;
    }
    if (m_afterJobSwitchesReset) m_afterJobSwitchesReset();
    ClearPreviousJob(true);
    if (m_pView) m_pView->OnJobCleared();
    m_bJobReplaced = 1;
    m_jobData.m_seqImages = fresh.m_seqImages;
    m_jobData.m_hCurrentImage = fresh.m_hCurrentImage;
    m_jobData.m_blockData = fresh.m_blockData;
    m_jobData.m_nImageCounter = fresh.m_nImageCounter;
    m_jobData.m_hDefaultMarker = fresh.m_hDefaultMarker;
    m_jobData.m_seqMarkers = fresh.m_seqMarkers;
    m_jobData.m_nBlockMode = fresh.m_nBlockMode;
    m_jobData.m_hDefaultMarker3D = fresh.m_hDefaultMarker3D;
    m_jobData.m_nUnit = fresh.m_nUnit;
    m_blockSnapshot = m_jobData.m_blockData.m_seqBlocks;
    m_bReadDone = 1;
    TellReadOverConstructs();
    return FinishJobLoad(path);
  }

  if (m_afterJobSwitchesReset) m_afterJobSwitchesReset();
  ClearPreviousJob();
  if (m_pView) m_pView->OnJobCleared();
  m_bJobReplaced = 1;

  if (type == FILETYPE_LDS) {
    m_nDocKind = DOCKIND_LDS;
    if (!m_loadScanProgram) {
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "No reader for scan-board program files: %s", path.c_str());
      return 0;
    }
    return m_loadScanProgram(*this, path) ? 1 : 0;
  }
  return 0;
}

int CCorvaneDoc::OpenDrawing(const std::string& path) {
  if (!m_strPendingDrawing.empty()) {
    // One drawing at a time: the worker still converts the last one.
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Still loading %s: %s not opened",
                                      m_strPendingDrawing.c_str(), path.c_str());
    return 0;
  }
  if (m_startDrawingLoad) {
    m_strPendingDrawing = path;
    if (m_startDrawingLoad(path)) return 1;
    m_strPendingDrawing.clear();
  }
  // No worker: the engine converts it here.
  m_app.ResetLayerAssignment();
  const TDrawingContours loaded = CCadBridge::Instance().LoadDrawingContours(
      platform::MapPath(path).u16string(), DrawingLoadOptions(), &m_app);
  return AcceptDrawing(path, loaded);
}

TOptimizeOptions CCorvaneDoc::DrawingLoadOptions() {
  const auto& s = m_app.Params().Settings.Info;
  TOptimizeOptions options;
  options.eraseRepeatLine = s.EraseRepeatLine != 0;
  options.joinSegments = s.JoinDirll != 0;
  options.dataCompare = s.DataCompare != 0;
  options.joinOffset = s.DataJoinOffset;
  options.vertexOptimize = s.VertexCountOptimize != 0;
  options.vertexOffset = s.VertexCountOptimizeOffset;
  return options;
}

int CCorvaneDoc::AcceptDrawing(const std::string& path, const TDrawingContours& loaded) {
  if (m_strPendingDrawing == path) m_strPendingDrawing.clear();
  // A cancelled or failed load leaves the open job as it was.
  if (loaded.cancelled) return 0;
  // A drawing the engine read without one contour is damaged or holds nothing to cut:
  // it does not replace the open job.
  if (!loaded.loaded || loaded.contours.empty()) {
    std::string text = res::LoadText(IDS_OPEN_FILE_ERROR) + ": " + path;
    std::string why = loaded.error;
    if (loaded.loaded && why.empty())
      why = res::SelectLangText(res::InterfaceLanguage(), "图形中没有可加工的轮廓", "the drawing holds no contour to cut",
                                "圖形中沒有可加工的輪廓");
    if (!why.empty()) text += "\n" + why;
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
    m_prompts.Message(text, IPromptService::IconWarning);
    return 0;
  }
  m_strPathName = path;
  const std::size_t sep = LastSeparator(path);
  SetTitle(sep == std::string::npos ? path : path.substr(sep + 1));
  m_strArchivePath = path;
  m_nDocKind = DOCKIND_DRAWING;
  m_readOver.clear();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", path.c_str());
  CParaStore& params = m_app.Params();
  params.ControlPara.Info.UseOffset = 0;
  params.ControlPara.Info.ReduceExpand = 0;
  params.GlobalPara.Info.NoAutoLocAsRepeatCut = 0;
  if (m_afterJobSwitchesReset) m_afterJobSwitchesReset();
  // The conversion already assigned the import layers of this drawing.
  ClearPreviousJob(true);
  if (m_pView) m_pView->OnJobCleared();
  m_jobData.m_nBlockMode = 1;
  CCadBridge::TakeOverContours(m_jobData, loaded);
  m_blockSnapshot = m_jobData.m_blockData.m_seqBlocks;
  m_bReadDone = 1;
  return FinishJobLoad(path);
}

int CCorvaneDoc::FinishJobLoad(const std::string& path) {
  CParaStore& params = m_app.Params();
  m_bJobLoaded = 1;
  m_app.m_strJobName = JobNameOf(path);
  m_app.m_strJobFolder = FolderOf(path);
  const std::string& folder = m_app.m_strJobFolder;
  const std::string& name = m_app.m_strJobName;

  const int machine = params.DevicePara.Info.AxisCtrlMode;
  if ((machine == 2 || machine == 3) && params.CoilAutoProc.Info.CapOpenFilecvn) {
    // The roll-material line opened the job itself: only its companion values count.
    m_strCompanionDat = folder + name + ".dat";
    CJobCompanionData& companion = m_app.Companion();
    companion.Load(platform::MapPath(m_strCompanionDat));
    params.CoilAutoProc.Info.SectionLen1 = companion.CapSectionLength.Get();
    params.CoilAutoProc.Info.ManySectionCut = companion.ManySectionCut.Get();
    // The roll window shows the job's section lengths and takes them as its own.
    if (m_afterCompanionRead) m_afterCompanionRead();
    params.CoilAutoProc.Info.CapOpenFilecvn = 0;
    return 1;
  }

  m_strCompanionIni = folder + name + ".ini";
  m_strCompanionDat = folder + name + ".dat";
  ChooseLayerParaFile(folder, name);

  if (m_nDocKind == DOCKIND_JOB) {
    if (m_afterJobRead) m_afterJobRead();
    // A missing companion file leaves the values (and the controller's origins) as
    // they were: another job's zero positions must not move this one.
    if (m_app.Companion().Load(platform::MapPath(m_strCompanionDat))) RestorePlatformOrigins();
    // The reel's sections are the line's: only its own reopen (above) takes them from
    // the job, so that opening a job by hand leaves the operator's sections alone.
  }
  return 1;
}

void CCorvaneDoc::RestorePlatformOrigins() {
  XIMCC* mcc = m_app.Cutter().ServingMcc();
  if (!mcc) return;
  const CJobCompanionData& companion = m_app.Companion();
  mcc->SetOrigin1(companion.AbsZeroPosX.Get(), companion.AbsZeroPosY.Get());
  mcc->SetOrigin2(companion.AbsZeroPosX2.Get(), companion.AbsZeroPosY2.Get());
}

int CCorvaneDoc::SaveJobCompanions() {
  CParaStore& params = m_app.Params();
  CLayerParaTable& table = m_app.LayerParaTable();
  CopySettingsToJobTable(params, table);
  CJobCompanionData& companion = m_app.Companion();
  if (XIMCC* mcc = m_app.Cutter().ServingMcc()) {
    double x = 0, y = 0;
    mcc->GetOrigin1(&x, &y);
    companion.AbsZeroPosX = x;
    companion.AbsZeroPosY = y;
    mcc->GetOrigin2(&x, &y);
    companion.AbsZeroPosX2 = x;
    companion.AbsZeroPosY2 = y;
  }
  companion.CapSectionLength = params.CoilAutoProc.Info.SectionLen1.Get();
  companion.ManySectionCut = params.CoilAutoProc.Info.ManySectionCut.Get();
  if (m_reelSectionTable) {
    const std::array<double, 11> sections = m_reelSectionTable();
    for (std::size_t i = 0; i < sections.size(); ++i) companion.SectionValues[i] = sections[i];
  }
  if (!table.SaveFile(m_strCompanionIni)) {
    TellSaveFailed(m_strCompanionIni, CannotWriteText());
    return 0;
  }
  if (!companion.Save(platform::MapPath(m_strCompanionDat))) {
    TellSaveFailed(m_strCompanionDat, CannotWriteText());
    return 0;
  }
  return 1;
}

void CCorvaneDoc::TellSaveFailed(const std::string& path, const std::string& reason) {
  const int language = res::InterfaceLanguage();
  const std::string text =
      platform::FormatC(res::SelectLangText(language, "保存失败：%s\n%s", "Save failed: %s\n%s", "儲存失敗：%s\n%s"),
                        path.c_str(), reason.c_str());
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
  m_prompts.Message(text, IPromptService::IconWarning);
}

void CCorvaneDoc::ChooseLayerParaFile(const std::string& folder, const std::string& name) {
  m_bLayerFilePending = 1;
  // The job's own {name}.ini when it is there (the name compared with case), else the
  // program's LayerPara.ini.
  const bool separated = !name.empty() && (name[0] == '\\' || name[0] == '/');
  const std::string own = (separated ? name.substr(1) : name) + ".ini";
  bool found = false;
  std::error_code ec;
  const std::filesystem::path dir = platform::MapPath(folder.empty() ? "." : folder);
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string() == own) {
      found = true;
      break;
    }
  }
  m_strLayerParaPath = found ? folder + name + ".ini" : (m_app.ProgramDir() / "LayerPara.ini").string();
}

int CCorvaneDoc::LoadScanProgram(const std::string& path) {
  m_scanProgram = TScanProgram{};
  const bool useOnTheFly = m_app.Params().FlyCutPara.Info.UseOnTheFly.Get() != 0;
  if (!::LoadScanProgram(path, useOnTheFly, m_scanProgram)) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot read the scan-board program %s", path.c_str());
    return 0;
  }
  BuildScanProgramJob(useOnTheFly);
  return 1;
}

void CCorvaneDoc::BuildScanProgramJob(bool useOnTheFly) {
  // The load has already cleared the previous job.
  const TScanProgJob built = ::BuildScanProgramJob(m_scanProgram.drawing, useOnTheFly);
  DVBlockData& blockData = m_jobData.m_blockData;
  std::vector<DVBlock*> blocks;
  blocks.reserve(built.blocks.size());
  for (const TScanProgJob::Block& b : built.blocks) {
    shared_ptr_s<DVBlock> block(new DVBlock());
    block->m_fCenterX = b.fCenterX;
    block->m_fCenterY = b.fCenterY;
    block->m_fWidth = b.fWidth;
    block->m_fHeight = b.fHeight;
    blocks.push_back(block.get());
    blockData.m_seqBlocks.Append(block);
  }
  for (const TScanProgJob::Contour& c : built.contours) {
    Handle(DVDrill) drill = m_app.CreateDrill(FILETYPE_LDS, 0);
    drill->SetLayer(c.nLayerId);
    for (const TScanProgJob::Vertex& v : c.vertices) drill->AddVertex(v.pt, v.arc);
    drill->m_nColor = drill->m_bMarked ? 6 : 256;
    const bool inBlock = c.nOwner == TScanProgJob::kInBlock && c.nBlock >= 0 && size_t(c.nBlock) < blocks.size();
    if (inBlock) {
      AttachDrillToBlock(drill, *blocks[size_t(c.nBlock)]);
    } else {
      AttachDrillToLayer(drill, *blockData.m_hFreeLayer);
    }
    m_app.LayerTable().DrawDrill(*drill, 1);
  }
  m_bJobLoaded = 1;
  m_jobData.m_nBlockMode = 2;
  ReplaceExtension(".lds");
}

void CCorvaneDoc::ApplyBlockOrder(int direction) {
  DVBlockData& data = m_jobData.m_blockData;
  std::vector<TBlockCentre> centres;
  centres.reserve(size_t(data.m_seqBlocks.Length()));
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) centres.push_back({block->m_fCenterX, block->m_fCenterY});
  CParaStore& params = m_app.Params();
  TBlockOrderSettings settings;
  settings.CutOrder = params.Settings.Info.CutOrder.Get();
  settings.UseOnTheFly = params.FlyCutPara.Info.UseOnTheFly.Get();
  settings.BlockMoveOrderXOrYPrior = params.FlyCutPara.Info.BlockMoveOrderXOrYPrior.Get();
  settings.SupportFlyCut = params.DevicePara.Info.SupportFlyCut.Get();
  const TBlockOrderChange change =
      PlanBlockOrder(direction, m_jobData.m_nBlockMode == 2, data.m_nRows, data.m_nColumns, centres, settings);
  if (change.notSplit) {
    m_prompts.Message(res::LoadText(IDS_FILE_NOT_SPLIT), IPromptService::IconWarning);
    return;
  }
  ReorderBlocks(data.m_seqBlocks, change.order);
}

void CCorvaneDoc::TellReadOverConstructs() {
  if (m_readOver.empty()) return;
  // One box for the whole file; the reader has logged each construct as it met it.
  const int language = res::InterfaceLanguage();
  std::string text = res::SelectLangText(
      language, "文件中有未处理的指令，其轮廓可能与文件的图形不同：\n",
      "The file uses constructs that are read over, so its contours may differ from its image:\n",
      "檔案中有未處理的指令，其輪廓可能與檔案的圖形不同：\n");
  const char* line = res::SelectLangText(language, "  %s（%s），首次出现于第%d行\n", "  %s (%s), first at line %d\n",
                                         "  %s（%s），首次出現於第%d行\n");
  for (const TCamFileConstruct& c : m_readOver) {
    text += platform::FormatC(line, c.strCode.c_str(), camfiles::ReadOverMeaning(c.strCode, language).c_str(),
                              c.nFirstLine);
  }
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  m_prompts.Message(text, IPromptService::IconWarning);
}

int CCorvaneDoc::Store(const std::string& path, std::string& bytes) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_SAVE_FILE).c_str());
  if (GetCamFileKind(path) != FILETYPE_JOB) return 1;
  m_nDocKind = DOCKIND_JOB;
  TCamFileRequest request;
  request.strFileName = path;
  request.nFileKind = CAMFILE_JOB;
  request.bArchive = 1;
  request.pArchive = &bytes;
  CCAMFile camFile(&m_app);
  if (!camFile.Write(m_jobData, request)) return 0;
  const std::string stem = WithoutExtension(path);
  m_strCompanionIni = stem + ".ini";
  m_strCompanionDat = stem + ".dat";
  return 1;
}

int CCorvaneDoc::OnSaveDocument(const std::string& path) {
  if (ContainsJobExtension(path)) {
    // A job file that was not written leaves the document what it was: a drawing saved
    // next must not be taken for a job that has nothing to write.
    const int kind = m_nDocKind;
    std::string bytes;
    if (!Store(path, bytes)) {
      m_nDocKind = kind;
      TellSaveFailed(path, res::SelectLangText(res::InterfaceLanguage(), "作业数据无法写成作业文件",
                                               "the job data could not be written as a job file",
                                               "作業資料無法寫成作業檔案"));
      return 0;
    }
    if (!WriteWholeFile(platform::MapPath(path), bytes)) {
      m_nDocKind = kind;
      TellSaveFailed(path, CannotWriteText());
      return 0;
    }
    m_strPathName = path;
    m_strArchivePath = path;
    m_bModified = 0;
    return 1;
  }
  if (m_nDocKind == DOCKIND_DRAWING) return SaveDrawing(path);
  return 1;
}

int CCorvaneDoc::SaveDrawing(const std::string& path) {
  GxEngineHandle drawing = m_app.LayerTable().Drawing();
  if (!drawing) return 0;
  const std::u16string file = platform::Utf8ToUtf16Lossy(platform::MapPath(path).string());
  CCadBridge& bridge = CCadBridge::Instance();
  int saved = 0;
  if (bridge.IsAttached()) {
    // The canvas's own save: the layers' export state as the canvas has them now.
    saved = bridge.SaveDrawing(file);
  } else {
    // The drawing is saved whole: split sources left undrawn go in hidden, as drawn ones.
    DrawUndrawnSources(m_jobData, m_app.LayerTable());
    saved = gxDrwSave(drawing, file.c_str(), 0, nullptr);
  }
  if (saved != 1) {
    // The operator must not take the drawing for kept.
    const char16_t* why = gxGetErrorStr();
    std::string reason = why ? platform::Utf16ToUtf8Lossy(why) : std::string();
    if (reason.empty())
      reason = res::SelectLangText(res::InterfaceLanguage(), "图形无法写入文件", "the drawing could not be written",
                                   "圖形無法寫入檔案");
    TellSaveFailed(path, reason);
    return 0;
  }
  m_bModified = 0;
  return 1;
}

void CCorvaneDoc::OnSaveJob() {
  if (RefuseWhenBusy() || RefuseScanProgram()) return;
  // A job without a name yet is named by Save As.
  if (m_strPathName.empty()) {
    OnSaveJobAs();
    return;
  }
  const bool layerWindow = m_beforeJobSave && m_beforeJobSave();
  if (m_nDocKind != DOCKIND_JOB) {
    if (m_jobData.m_nBlockMode == 2) {
      OnSaveJobAs();
      return;
    }
    ReplaceExtension(".dxf");
    SaveDrawing(m_strPathName);
    return;
  }
  if (!OnSaveDocument(m_strPathName)) return;
  // The layer parameters and the companion data follow the job file through the
  // layer window, which holds the job's parameters.
  if (layerWindow) SaveJobCompanions();
}

void CCorvaneDoc::OnSaveJobAs() {
  if (RefuseWhenBusy() || RefuseScanProgram()) return;
  const bool layerWindow = m_beforeJobSave && m_beforeJobSave();
  // The job file the open job came from or was last saved as: its companions are its own.
  const std::string ownJob = m_nDocKind == DOCKIND_JOB ? m_strArchivePath : std::string();
  if (ContainsJobExtension(m_strPathName) && m_jobData.m_nBlockMode != 2) {
    ReplaceExtension(".dxf");
    m_nDocKind = DOCKIND_DRAWING;
  }
  std::string proposed = m_strPathName.empty() ? m_strTitle : m_strPathName;
  // The dialog proposes a name the save can write: a Gerber or other source keeps its
  // name as a job file, never its own extension (which the save would overwrite).
  if (!proposed.empty() && !IsSaveExtension(proposed)) proposed = WithoutExtension(proposed) + ".cvn";
  const std::optional<std::string> chosen =
      m_prompts.SaveFileName(proposed, res::DialogText("作业文件 (*.cvn);;图形 (*.dxf)"));
  // A cancelled dialog saves nothing: the operator chose not to.
  if (!chosen) return;
  if (!IsSaveExtension(*chosen)) {
    TellSaveFailed(*chosen,
                   res::SelectLangText(res::InterfaceLanguage(),
                                       "只能保存为作业文件 (.cvn) 或图形 (.dxf 或引擎能写的其他图形格式)",
                                       "only job files (.cvn) and drawings (.dxf or another drawing format the "
                                       "engine writes) can be saved",
                                       "只能儲存為作業檔案 (.cvn) 或圖形 (.dxf 或引擎能寫的其他圖形格式)"));
    return;
  }
  // The blocks of a job in block mode are kept only in a job file: as a drawing the
  // save would keep nothing of them, and its companions would go to the old name.
  if (!ContainsJobExtension(*chosen) && m_nDocKind == DOCKIND_JOB && m_jobData.m_nBlockMode == 2) {
    TellSaveFailed(*chosen, res::SelectLangText(res::InterfaceLanguage(),
                                                "分块的作业只能保存为作业文件 (.cvn)：只有作业文件保留它的块",
                                                "a job in block mode can only be saved as a job file (.cvn): only a "
                                                "job file keeps its blocks",
                                                "分塊的作業只能儲存為作業檔案 (.cvn)：只有作業檔案保留它的塊"));
    return;
  }
  // The file dialog asked about the job file; its companions are asked about here,
  // before anything is written.
  if (!AgreeToReplaceCompanions(*chosen, ownJob, layerWindow)) return;
  // A drawing name saves the canvas's drawing whatever the document was.
  const int kindBefore = m_nDocKind;
  if (!ContainsJobExtension(*chosen)) m_nDocKind = DOCKIND_DRAWING;
  if (!OnSaveDocument(*chosen)) {
    m_nDocKind = kindBefore;
    return;
  }
  m_strPathName = *chosen;
  const std::size_t sep = LastSeparator(*chosen);
  SetTitle(sep == std::string::npos ? *chosen : chosen->substr(sep + 1));
  if (m_nDocKind != DOCKIND_JOB) return;
  if (layerWindow && !SaveJobCompanions()) return;
  // A drawing prepared by the block splitting travels with the job as {job}.dxf.
  const std::filesystem::path prepared = m_app.ProgramDir() / "Verarirovo.vod";
  std::error_code ec;
  if (std::filesystem::exists(prepared, ec)) {
    std::string target = m_strCompanionDat;
    if (target.size() >= 3) target.replace(target.size() - 3, 3, "dxf");
    platform::TReplaceError error;
    if (!platform::ReplaceFileByCopy(prepared, platform::MapPath(target), &error)) {
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot copy %s to %s (%s)", prepared.string().c_str(),
                                        target.c_str(), platform::ReplaceErrorText(error).c_str());
      // The prepared drawing stays for the next save.
      TellSaveFailed(target, CannotWriteText());
      return;
    }
    std::filesystem::remove(prepared, ec);
  }
}

bool CCorvaneDoc::AgreeToReplaceCompanions(const std::string& chosen, const std::string& ownJob, bool layerWindow) {
  if (GetCamFileKind(chosen) != FILETYPE_JOB || !ContainsJobExtension(chosen)) return true;
  const auto same = [](const std::string& a, const std::string& b) {
    return platform::MapPath(a).lexically_normal() == platform::MapPath(b).lexically_normal();
  };
  if (!ownJob.empty() && same(ownJob, chosen)) return true;
  const std::string stem = WithoutExtension(chosen);
  std::vector<std::string> written;
  if (layerWindow) {
    written.push_back(stem + ".ini");
    written.push_back(stem + ".dat");
  }
  std::error_code ec;
  if (std::filesystem::exists(m_app.ProgramDir() / "Verarirovo.vod", ec)) written.push_back(stem + ".dxf");
  std::string names;
  for (const std::string& file : written) {
    if (std::filesystem::exists(platform::MapPath(file), ec)) names += "  " + file + "\n";
  }
  if (names.empty()) return true;
  IPromptService::TPrompt prompt;
  prompt.text = platform::FormatC(
      res::SelectLangText(res::InterfaceLanguage(), "以下文件已存在，保存作业会替换它们：\n%s是否替换？",
                          "These files are there already and saving the job replaces them:\n%sReplace them?",
                          "以下檔案已存在，儲存作業會取代它們：\n%s是否取代？"),
      names.c_str());
  prompt.icon = IPromptService::IconQuestion;
  prompt.buttons = IPromptService::ButtonsYesNo;
  if (m_prompts.Ask(prompt) == IPromptService::kYes) return true;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Save As %s not done: its companion files are kept", chosen.c_str());
  return false;
}

int CCorvaneDoc::SaveModified() {
  if (!m_bModified) return 1;
  const int language = res::InterfaceLanguage();
  const std::string name = m_strTitle.empty() ? m_strPathName : m_strTitle;
  IPromptService::TPrompt prompt;
  prompt.text = platform::FormatC(
      res::SelectLangText(language, "作业 %s 已修改，是否保存？", "The job %s was changed. Save it?", "作業 %s 已修改，是否儲存？"),
      name.c_str());
  prompt.icon = IPromptService::IconQuestion;
  prompt.buttons = IPromptService::ButtonsYesNoCancel;
  const int answer = m_prompts.Ask(prompt);
  if (answer == IPromptService::kCancel) return 0;
  if (answer != IPromptService::kYes) {
    m_bModified = 0;
    return 1;
  }
  OnSaveJob();
  // A save that failed has been told; the job stays for the operator to save elsewhere.
  return m_bModified ? 0 : 1;
}

void CCorvaneDoc::SetTitle(const std::string& title) {
  m_strTitle = title == "无标题" ? std::string() : title;
  if (m_titleChanged) m_titleChanged(m_strTitle);
}

void CCorvaneDoc::ReplaceExtension(const std::string& extension) {
  m_strPathName = WithoutExtension(m_strPathName) + extension;
}

bool CCorvaneDoc::TakesIntoFreeLayer(const DVDrill& drill) const {
  if (drill.m_nLayerId != 7 || m_jobData.m_nBlockMode != 2 || drill.m_pOwnerBlock) return false;
  if (!m_app.Params().GlobalPara.Info.UseAutoStardardCut) return false;
  const Handle(DVLayer)& free = m_jobData.m_blockData.m_hFreeLayer;
  return !free.IsNull() && drill.m_pLayer != free.get();
}

void CCorvaneDoc::SetSelectionLayer(int layerId) {
  m_nLastAssignedLayer = layerId;
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  GxEngineHandle block = gxPropGetHandle(window, gxid::kWndBlock);
  if (!block) return;
  const TProcessLayer* layer = m_app.LayerTable().FindProcessLayer(layerId);
  const CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  std::vector<Handle(DVDrill)> drills;
  for (GxEngineHandle e = gxBlockGetFirstSel(block); e; e = gxBlockGetNextSel(block)) {
    const char16_t* text = gxPropGetStr(e, gxid::kEntXData);
    Handle(GxEntity) object = registry.ResolveText(text ? std::u16string(text) : std::u16string());
    if (object.IsNull() || !object->m_hEntity || !object->IsDrill()) continue;
    if (gxPropGetBool(object->m_hEntity, gxid::kEntErased) || gxPropGetBool(object->m_hEntity, gxid::kEntHidden)) {
      continue;
    }
    drills.push_back(Handle(DVDrill)::DownCast(object));
  }
  for (const Handle(DVDrill)& drill : drills) {
    if (drill.IsNull()) continue;
    if (drill->m_nLayerId == 7 && m_jobData.m_nBlockMode == 2) {
      if (drill->m_pOwnerBlock) continue;
      if (TakesIntoFreeLayer(*drill)) {
        RemoveDrillFromOwner(drill);
        AttachDrillToLayer(drill, *m_jobData.m_blockData.m_hFreeLayer);
      }
    }
    drill->m_nLayerId = layerId;
    if (layer) {
      drill->m_nLayerIndex = layer->nIndex;
      if (drill->m_hEntity) gxPropPutHandle(drill->m_hEntity, gxid::kEntLayer, layer->hEngineLayer);
    }
    drill->m_nColor = drill->m_bMarked ? 6 : 256;
    drill->ApplyEngineStyle();
  }
}
