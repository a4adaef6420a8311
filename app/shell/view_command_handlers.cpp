// The main view's command handlers: which handler each command id runs. The checks
// of each id are in the command table (view_dispatch.cpp); the job-data operations are
// the job_* functions, the camera and stage commands the preview's.

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>
#include <algorithm>
#include <QVariant>

#include "app/cam/drill.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/devices/laser.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"
#include "app/res/view_commands.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/shell/gx_props.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_contour_edits.h"
#include "app/shell/job_cut_marking.h"
#include "app/shell/job_locate_modules.h"
#include "app/shell/job_selection.h"
#include "app/shell/job_transform.h"
#include "app/shell/prompt_service.h"
#include "app/shell/prompt_windows.h"
#include "app/shell/view_capture.h"
#include "app/shell/view_dialog_rules.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"

namespace {

// Engine window commands of the drawing tools and the measure tool.
constexpr int kEngineMeasure = 111;
// Pages of the device parameter sheet.
constexpr int kPageMotor = 4;
constexpr int kPageScanner = 0;
constexpr int kPageLaser = 3;
constexpr int kPageCamera = 1;
constexpr int kPageWorkTable = 2;

// Holds the drawing lock of the view's commands for a scope.
class CCommandLock {
 public:
  explicit CCommandLock(platform::Semaphore& lock) : m_lock(lock) { m_lock.Wait(); }
  ~CCommandLock() { m_lock.Release(); }
  CCommandLock(const CCommandLock&) = delete;
  CCommandLock& operator=(const CCommandLock&) = delete;

 private:
  platform::Semaphore& m_lock;
};

// Clicks a child button by its id (dialogs of other parts run their steps this way).
void ClickChild(QWidget* dialog, int id) {
  if (!dialog) return;
  if (auto* button = dialog->findChild<QAbstractButton*>(QString::number(id))) button->click();
}

struct TModelessLaunch {
  std::vector<int> ids;
  const char* name;
  int templateId;
  bool activate;
};

}  // namespace

void CCorvaneView::BindCommands() {
  BindDialogCommands();
  CViewDispatch& d = m_dispatch;
  TJobContext& job = m_job;

  // Selection to a process layer.
  for (int id : ToLayerCommands()) d.Bind(id, [&job, id] { MoveSelectionToLayerCommand(job, id); });

  // Origin, mirror, rotation. The operator's transforms change the job (the ones an
  // open makes by itself do not): a step they recorded marks it modified.
  const auto changing = [this](std::function<void()> command) {
    return [this, command] {
      const std::size_t steps = m_editor ? m_editor->UndoStack().size() : 0;
      command();
      if (m_editor && m_editor->UndoStack().size() != steps) m_doc.m_bModified = 1;
    };
  };
  d.Bind(ID_POPUP_SETZERO, changing([&job] { SetOriginAtCursor(job); }));
  for (int id : {ID_BTN_SETZERO_TOPLEFT, ID_POPUP_SETZERO_TOPLEFT, ID_SETZERO_TOPRIGHT, ID_POPUP_SETZERO_TOPRIGHT,
                 ID_BTN_SETZERO_BOTTOMLEFT, ID_POPUP_SETZERO_BOTTOMLEFT, ID_BTN_SETZERO_BOTTOMRIGHT,
                 ID_POPUP_SETZERO_BOTTOMRIGHT, ID_BTN_SETZERO_CENTER, ID_POPUP_SETZERO_CENTER}) {
    d.Bind(id, changing([&job, id] { SetOriginAtSelectionCommand(job, id); }));
  }
  d.Bind({ID_BTN_MIRROR_X, ID_POPUP_MIRROR_X}, changing([&job] { MirrorJobCommand(job, true); }));
  d.Bind({ID_BTN_MIRROR_Y, ID_POPUP_MIRROR_Y}, changing([&job] { MirrorJobCommand(job, false); }));
  d.Bind({ID_BTN_ROTATE_90, ID_POPUP_ROTATE_90}, changing([&job] { RotateJobCommand(job, 90); }));
  d.Bind({ID_BTN_ROTATE_180, ID_POPUP_ROTATE_180}, changing([&job] { RotateJobCommand(job, 180); }));
  d.Bind({ID_BTN_ROTATE_270, ID_POPUP_ROTATE_270}, changing([&job] { RotateJobCommand(job, 270); }));
  d.Bind(ID_POPUP_ROTATE_ANY, changing([this, &job] {
    if (m_editor) RotateJobByAngleCommand(job);
  }));

  // Selection and locate modules.
  d.Bind(ID_BTN_ALLSEL, [this] { SelectAllDrills(); });
  d.Bind(ID_REVERSE_SELECT, [&job] { ReverseSelection(job); });
  d.Bind(ID_BTN_SEL_CUT, [this, &job] {
    // Nothing cut yet marks nothing: the operator is told so.
    if (SelectCutDrills(job) == 0)
      m_guards.Notice(res::SelectLangText(res::InterfaceLanguage(), "没有已切割的孔", "No drill has been cut",
                                          "沒有已切割的孔"));
  });
  d.Bind(ID_BTN_REVERSE_SEL, [this, &job] {
    // Only the contours of blocks are marked: an unsplit job, or one cut through, says so.
    if (SelectNotCut(job) > 0) return;
    const int language = res::InterfaceLanguage();
    m_guards.Notice(job.doc.m_jobData.m_blockData.m_seqBlocks.IsEmpty()
                        ? res::SelectLangText(language, "没有分块，没有选中任何孔", "The job has no blocks: nothing selected",
                                              "沒有分塊，沒有選取任何孔")
                        : res::SelectLangText(language, "没有未切割的孔", "Every drill has been cut", "沒有未切割的孔"),
                    1500);
  });
  d.Bind(ID_SELECT_CURRENT_LAYER, [&job] { SelectCurrentLayerEntities(job); });
  d.Bind({ID_BTN_ENTEREXITLOCATEMODULE, ID_POPUP_ENTEREXITLOCATEMODULE}, [&job] { ToggleLocateModuleMode(job); });
  d.Bind({ID_BTN_REMOVEFROMLOCATEMODULE, ID_POPUP_REMOVEFROMLOCATEMODULE}, [this, &job] {
    // Nothing selected is told first, in the module mode or not.
    if (SelectionCount(job.ShownBlock()) == 0 || LocateModuleModeOn()) RemoveFromLocateModule(job);
  });
  d.Bind({ID_ADDTOLOCATEMODULE, ID_POPUP_ADDTOLOCATEMODULE}, [this] {
    if (!LocateModuleModeOn()) return;
    m_dialogs.Launch("CAddToLocateModuleDlg", IDD_ADD_TO_LOCATE_MODULE, false);
  });
  d.Bind({ID_BTN_DELETELOCATEMODULE, ID_POPUP_DELETELOCATEMODULE}, [this] {
    if (!LocateModuleModeOn()) return;
    std::unique_ptr<QWidget> dialog(CDialogRegistry::Instance().Create(IDD_DELETE_LOCATE_MODULE, this));
    if (auto* modal = qobject_cast<QDialog*>(dialog.get())) modal->exec();
    RefreshModuleDialog();
  });
  d.Bind(ID_BTN_ONE_KEY_ADD_LACATE_MODULE, [this, &job] {
    // An unsplit job has no block to give a module.
    if (AddModulePerBlock(job) == 0 && job.doc.m_jobData.m_blockData.m_seqBlocks.IsEmpty())
      m_guards.Notice(res::SelectLangText(res::InterfaceLanguage(), "没有分块，不能添加定位模块",
                                          "The job has no blocks: no locate module added", "沒有分塊，不能新增定位模組"),
                      1500);
  });
  d.Bind(ID_BTN_HIDE, [&job] { ToggleHideSelection(job); });
  d.Bind(ID_BTN_SELECT_SIZE, [this, &job] {
    // Like what? Without a selection there is nothing to compare with.
    if (SelectionCount(job.ShownBlock()) == 0) {
      m_guards.Notice(res::LoadText(IDS_JOB_NO_SELECTION));
      return;
    }
    SelectSimilarDrills(job);
  });
  d.Bind(ID_SHOW_AREA, [this, &job] {
    // The window measures the selection; without one it would not open.
    if (SelectionCount(job.ShownBlock()) == 0) {
      m_guards.Notice(res::LoadText(IDS_JOB_NO_SELECTION));
      return;
    }
    m_dialogs.Launch("CAreaDialog", 449, false);
  });
  d.Bind(ID_BTN_SEL_LAYER, [this] {
    int selected = 0;
    {
      CCommandLock lock(m_app.DrawingLock());
      selected = m_app.LayerTable().SelectLayerEntities(m_currentLayer.nId);
      if (GxEngineHandle window = m_app.LayerTable().Window()) gxWndRedraw(window);
    }
    if (selected == 0) TellLayerEmpty();
  });
  d.Bind(ID_BTN_SEL_MARK, [this] { SelectLayerButton(0); });
  for (int id = ID_BTN_SEL_LAYER1; id <= ID_BTN_SEL_LAYER12; ++id) {
    d.Bind(id, [this, id] { SelectLayerButton(id - ID_BTN_SEL_LAYER1 + 1); });
  }

  // Contour edits of the selection menu.
  d.Bind(ID_BREAK_INTO_SEGMENTS, [&job] { BreakSelection(job); });
  d.Bind(ID_JOIN_CONTOURS, [&job] { JoinSelection(job); });
  d.Bind(ID_REVERSE_VERTICES, [&job] { ReverseSelectedDrills(job); });
  d.Bind(ID_START_AT_NEAREST_VERTEX, [&job] { StartAtNearestVertex(job); });

  // Edit, view and capture.
  d.Bind({ID_BTN_ERASE, ID_POPUP_ERASE}, [this] { EraseSelection(); });
  d.Bind({ID_BTN_UNDO, ID_POPUP_UNDO, ID_EDIT_UNDO}, [this] { UndoRedo(false); });
  d.Bind({ID_BTN_REDO, ID_POPUP_REDO, ID_EDIT_REDO}, [this] { UndoRedo(true); });
  d.Bind({ID_BTN_SHOWVERTEXSMARK, ID_POPUP_SHOWVERTEXSMARK}, [this] { ShowVertexMarks(); });
  d.Bind({ID_BTN_CLEARVERTEXSMARK, ID_POPUP_CLEARVERTEXSMARK}, [this] { ClearVertexMarks(); });
  d.Bind(ID_PAN_DYNAMIC, [this] {
    if (GxEngineHandle window = m_app.LayerTable().Window()) gxWndExeCommand(window, gxid::kCmdZoomExtents, 0);
  });
  d.Bind(ID_TOOL_MEASURE, [this] {
    if (GxEngineHandle window = m_app.LayerTable().Window()) gxWndExeCommand(window, kEngineMeasure, 0);
  });
  d.Bind(ID_LOAD_SECOND_DRAWING, [this] { LoadSecondDrawing(); });

  // Camera and stage.
  CViewPreview& preview = m_preview;
  d.Bind(ID_CAMERA, [&preview] { preview.ShowCamera(); });
  d.Bind(ID_POPUP_CUT_PREVIEW, [this] {
    m_preview.CutPreview(m_app.LayerTable().Window(), m_job.state.fLastX, m_job.state.fLastY);
  });
  d.Bind(ID_POPUP_DELETE_PREVIEW, [&preview] { preview.DeletePreview(); });
  d.Bind(ID_POPUP_CCD_MOVE_HERE, [this] { m_preview.MoveCameraHere(m_job.state.fLastX, m_job.state.fLastY); });
  d.Bind(ID_BTN_MOVETO_SCANNER, [&preview] { preview.MoveCameraPointUnderScanner(); });
  d.Bind(ID_BTN_MOVETO_CAMERA, [&preview] { preview.MoveScannerPointUnderCamera(); });
  d.Bind(ID_CTRL_MOVETOZFCC, [&preview] { preview.MoveZToFocus(); });

  // Process panel forwards.
  d.Bind(ID_BTN_SUB, [this] { ForwardToPanel(1052); });
  d.Bind(ID_PANEL_RETURN_HOME, [this] { ForwardToPanel(1038); });
  d.Bind(ID_PANEL_SELECT_ALL, [this] { ForwardToPanel(1046); });
  d.Bind(ID_PANEL_CUT_SELECTION, [this] { PanelCutSelection(); });
  d.Bind(ID_BTN_ALL_CLEAR, [this] { ForwardToPanel(1054); });
  d.Bind(ID_PANEL_MOVE_LOCATOR, [this] { ForwardToPanel(1036); });
  d.Bind(ID_PANEL_MOVE_ZERO, [this] { ForwardToPanel(1025); });
  d.Bind(ID_PANEL_UNLOAD, [this] { ForwardToPanel(1464); });
  d.Bind(ID_LASER_SWITCH, [this] { LaserSwitch(); });

  // Drawing tools: engine command and mode.
  const std::pair<int, std::pair<int, int>> tools[] = {
      {ID_DRAW_LINE, {202, 2}},    {ID_DRAW_RECTANGLE, {208, 0}}, {ID_DRAW_CIRCLE, {209, 1}},
      {ID_DRAW_ARC, {210, 5}},     {ID_DRAW_ELLIPSE, {211, 2}},   {ID_DRAW_POLYLINE, {205, 0}},
      {ID_DRAW_SPLINE, {206, 0}},  {ID_DRAW_OFFSET, {323, 0}},
  };
  for (const auto& [id, tool] : tools) {
    const auto [command, mode] = tool;
    d.Bind(id, [this, command = command, mode = mode] { StartDrawingTool(command, mode); });
  }
}

namespace {
// The dialogs that a command only opens (and shows again later).
const std::vector<TModelessLaunch>& ModelessLaunches() {
  static const std::vector<TModelessLaunch> launches = {
      {{ID_BTN_SCANNER_CALI}, "CScannerCaliDialog", 206, true},
      {{ID_BTN_AUTOFOCUS}, "CAutoFocusDialog", IDD_AUTOFOCUS, true},
      {{ID_SPLITBLOCK}, "CSplitBlockDialog", IDD_SPLIT_BLOCK, true},
      {{IDD_LAYER_MAP}, "CLayerMapDialog", 220, true},
      {{ID_BTN_CONTROL}, "CMotorControlDialog", 189, true},
      {{ID_QRCODE}, "CCodeParaDlg", 602, false},
      {{ID_BTN_DATA_OFFSET, ID_POPUP_DATA_OFFSET}, "CDataOffsetDlg", 259, false},
      {{ID_INTERFERE_MOVE_TEST}, "CInterfereMoveTest", 238, false},
      {{ID_CTRL_TEST}, "CTestDialog", 231, false},
      {{ID_CREATE_DATA}, "CDrawDlg", 494, false},
      {{ID_BREAK_DRILL}, "CBreakDrillDlg", 617, false},
      {{ID_BTN_REESPLITBLOCK}, "CFreeSplitBlockDialog", 245, false},
      {{ID_TEST_CUTTING}, "CCutTestDlg", 260, false},
      {{ID_FILL}, "CFillDialog", 402, false},
      {{ID_BTN_QUICKFOCUS}, "CSharpessAutoFocusDlg", 507, false},
      {{ID_BTN_DISTRICTCALI}, "CPlatTwoDimensionCaliDlg", 3326, true},
      {{ID_REDUCE_EXPAND}, "CReduceExpandDlg", 485, false},
      {{ID_BTN_FLYCUTPARA}, "CFlyCutParameterDlg", 615, false},
      {{ID_BTN_MCC_LOG}, "CMccLogDlg", 525, false},
      {{ID_BTN_DATA_OPTIMIZE}, "CDataOptimizeDlg", 533, false},
      {{ID_BTN_MANUAL_BLOCK}, "CManualSplitBlockDlg", 541, false},
      {{ID_BTN_SEL_BLOCK}, "CSelectBlockDlg", 543, false},
      {{ID_BTN_CUSTOM_SPLIT}, "CSplitBlockCustomDlg", 621, false},
      {{ID_BTN_MANUAL_BLOCK_SORT}, "CManualBlockSortDlg", 635, false},
      {{ID_BTN_SELECT_CUT_DRILL}, "CSelectLocatorModuleDlg", 656, false},
  };
  return launches;
}
}  // namespace

std::vector<int> CCorvaneView::DialogTemplates() {
  std::vector<int> ids;
  for (const TModelessLaunch& launch : ModelessLaunches()) ids.push_back(launch.templateId);
  // The dialogs of the handlers below and of the view's start, every machine's choice.
  const int others[] = {
      275, 449, IDD_DEVICE_PARAMETER, IDD_LAYER_PARA, IDD_LAYER_PARA_ONLY, 385, 437, 474, 3340, 447, 460, 565, 652, 228, 583,
      465, 393, IDD_LASER_CONTROL, IDD_ARRAY_PROCESS, 432, 650, 418, 567, 505, IDD_ADD_TO_LOCATE_MODULE,
      IDD_DELETE_LOCATE_MODULE, IDD_ROTATION_VALUE, IDD_BITMAP_GRAB_PROMPT, IDD_LOADING, IDD_PROGRESS,
      IDD_DATA_OPT_PROGRESS, IDD_DATA_COMPARE_RESULT, 425, IDD_OUTPUT_DIALOG};
  ids.insert(ids.end(), std::begin(others), std::end(others));
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void CCorvaneView::BindDialogCommands() {
  CViewDispatch& d = m_dispatch;
  for (const TModelessLaunch& launch : ModelessLaunches()) {
    for (int id : launch.ids) {
      d.Bind(id, [this, launch] { m_dialogs.Launch(launch.name, launch.templateId, launch.activate); });
    }
  }
  d.Bind(ID_BTN_COMMAND, [this] { m_dialogs.Launch("CCommandDialog", 275, true); });
  // One sheet serves the five device pages.
  d.Bind(ID_BTN_MOTOR_PARA, [this] { LaunchDeviceSheet(kPageMotor); });
  d.Bind(ID_BTN_SCANNER_PARA, [this] { LaunchDeviceSheet(kPageScanner); });
  d.Bind(ID_BTN_LASER_PARA, [this] { LaunchDeviceSheet(kPageLaser); });
  d.Bind(ID_BTN_CAMERA_PARA, [this] { LaunchDeviceSheet(kPageCamera); });
  d.Bind(ID_BTN_WORKTABBLE_PARA, [this] { LaunchDeviceSheet(kPageWorkTable); });
  // Templates chosen from the settings when the dialog is first made.
  d.Bind(ID_LAYER_PARA, [this] { m_dialogs.Launch("CLayerParaDlg", LayerParaTemplate(m_app.Params()), true); });
  d.Bind(ID_BTN_IOSTATE, [this] { m_dialogs.Launch("CIOStatusDialog", IoStatusTemplate(m_app.Params()), true); });
  d.Bind(ID_BTN_OFFSET, [this] { m_dialogs.Launch("COffsetDialog", OffsetTemplate(m_app.Params()), false); });
  d.Bind(ID_BTN_LASER, [this] { OpenLaserControl(); });
  d.Bind({ID_BTN_ARRAYPROCESS, ID_POPUP_ARRAYPROCESS}, [this] { ArrayCut(); });
  d.Bind(ID_CAP_PARA, [this] {
    const CParaStore& params = m_app.Params();
    switch (params.DevicePara.Info.AxisCtrlMode.Get()) {
      case 1: m_dialogs.Launch("CDpaParaDlg", 432, true); break;
      case 2:
      case 3: {
        const int adg = params.DevicePara.Info.DoubleAdgMode;
        const int newWindow = params.DevicePara.Info.DoubleCutContourNewWindow;
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "DoubleAdgMode=%d,DoubleCutContourNewWindow=%d", adg,
                                          newWindow);
        QWidget* dialog = (adg || newWindow) ? m_dialogs.Launch("CDoubleCutParaDlg", 650, true)
                                             : m_dialogs.Launch("CCapParaDlg", 418, true);
        if (dialog && dialog->isMinimized()) dialog->showNormal();
        break;
      }
      case 5: m_dialogs.Launch("CAutoStandardCutDlg2", 567, true); break;
      case 0:
        if (params.GlobalPara.Info.UseAutoStardardCut) m_dialogs.Launch("CAutoStandardCutDlg", 505, true);
        break;
      default: break;
    }
  });
  d.Bind(ID_BTN_HELP, [this] {
    const std::filesystem::path manual = m_app.ProgramDir() / "Corvane软件使用手册.CHM";
    // A manual that is not there, or that nothing on the machine opens, is said so, and
    // the box stays until the operator has read the path it names.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(manual, missing)) {
      m_prompts.Message(
          res::SelectLangText(res::InterfaceLanguage(), "找不到：", "Not found: ", "找不到：") + manual.string(),
          IPromptService::IconWarning);
      return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string()))))
      m_prompts.Message(
          res::SelectLangText(res::InterfaceLanguage(), "无法打开：", "Cannot open ", "無法開啟：") + manual.string(),
          IPromptService::IconWarning);
  });
  d.Bind(ID_BTN_OPEN_CVN_FILE, [this] {
    const std::string folder = m_app.Params().DevicePara.Info.cvnFileDir.Get();
    const std::filesystem::path mapped = platform::MapPath(folder.empty() ? "d:\\cvn文件\\" : folder);
    std::error_code ec;
    std::filesystem::create_directories(mapped, ec);
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(mapped.string()),
                                                      "Corvane Files (*.cvn);;All Files(*.*)");
    if (file.isEmpty()) return;
    // A changed job is saved first when the operator says so; later opens are refused
    // while processing runs.
    if (!m_doc.SaveModified()) return;
    m_doc.m_bJobLoaded = 1;
    if (m_openDocument) m_openDocument(file.toStdString());
  });
}

// ---- dialog launchers

void CCorvaneView::LaunchDeviceSheet(int page) {
  QWidget* sheet = m_dialogs.Launch("CDeviceParameterDlg", IDD_DEVICE_PARAMETER, false);
  if (auto* paged = dynamic_cast<IPagedDialog*>(sheet)) paged->ShowPage(page);
}

void CCorvaneView::OpenLaserControl() {
  XILaser* laser = m_app.Cutter().Laser();
  const std::string name = laser ? laser->GetName() : "";
  switch (LaserControlDialog(m_app.Params().DeviceFactoryPara.HardwareNumber, name)) {
    case ELaserDialog::JptFiber: m_dialogs.Launch("CLaserJptFiberDlg", 465, false); break;
    case ELaserDialog::Fiber: m_dialogs.Launch("CFiberLaserCtrlDlg", 393, false); break;
    case ELaserDialog::DeviceSheet: LaunchDeviceSheet(kPageLaser); break;
  }
}

void CCorvaneView::ArrayCut() {
  // The run dialog starts fresh every time; the panel's array mode goes with it.
  if (!window()) return;
  if (m_arrayModeOn) m_arrayModeOn();
  m_dialogs.Recreate("CArrayProcess", IDD_ARRAY_PROCESS, false);
  // The run window starts and stops now; the panel keeps only what sets the array up.
  if (m_arrayPanel) m_arrayPanel();
}

void CCorvaneView::LaserSwitch() {
  XILaser* laser = m_app.Cutter().Laser();
  if (laser && std::string(laser->GetName()) == "LASER_FIBER") {
    m_dialogs.Launch("CFiberLaserCtrlDlg", 393, false);
    return;
  }
  QWidget* dialog = m_dialogs.Get("CLaserControlDialog", IDD_LASER_CONTROL);
  auto* button = window()->findChild<QAbstractButton*>(QString::number(ID_LASER_SWITCH));
  if (!button) return;
  static const QString kSwitchOn = QString::fromUtf8("打开激光器");
  if (button->text() != kSwitchOn) {
    for (int id : {1073, 1082, 1078}) ClickChild(dialog, id);
    button->setText(kSwitchOn);
  } else {
    for (int id : {1080, 1066, 1068}) ClickChild(dialog, id);
    button->setText(QString::fromUtf8("关闭激光器"));
  }
}

void CCorvaneView::ForwardToPanel(int button) {
  if (m_panelCommand) m_panelCommand(button);
}

void CCorvaneView::PanelCutSelection() {
  SelectCutFromSelection(m_job);
  CCommandLock lock(m_app.DrawingLock());
  UnselectAndRedraw(m_app.LayerTable().Window(), m_job.ModelSpace(), 0);
}

// ---- edit commands

void CCorvaneView::TellLayerEmpty() {
  // A layer without contours selects nothing: the operator is told which layer it was.
  m_guards.Notice(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "当前图层（%s）没有数据，没有选中任何孔",
                                                        "The current layer (%s) holds no contour: nothing selected",
                                                        "目前圖層（%s）沒有資料，沒有選取任何孔"),
                                    m_currentLayer.strName.c_str()),
                  1500);
}

void CCorvaneView::EraseSelection() {
  if (!m_editor) return;
  if (SelectionCount(m_job.ModelSpace()) == 0) {
    m_guards.Notice(res::LoadText(IDS_JOB_NO_SELECTION));
    return;
  }
  CCommandLock lock(m_app.DrawingLock());
  m_editor->ClearRedo();
  m_editor->EraseSelection();
}

void CCorvaneView::UndoRedo(bool redo) {
  if (!m_editor) return;
  bool empty = false;
  {
    CCommandLock lock(m_app.DrawingLock());
    // The editor empties the engine's undo list whenever it changes the drawing, so a
    // step the engine still holds is newer than any job edit: it goes first.
    m_editor->SettleEngineUndo();
    if (GxEngineHandle drawing = m_app.LayerTable().Drawing(); drawing && gxDrwUndo(drawing, redo ? 1 : 0)) {
      if (GxEngineHandle window = m_app.LayerTable().Window()) gxWndRedraw(window);
      return;
    }
    empty = redo ? !m_editor->CanRedo() : !m_editor->CanUndo();
    if (!empty) {
      if (redo) {
        m_editor->Redo();
      } else {
        m_editor->Undo();
      }
    }
  }
  // An empty history is said so rather than ignored, once the drawing lock is let go:
  // the notice waits in an event loop of its own, where a paint may need the lock.
  if (empty) {
    const int language = res::InterfaceLanguage();
    m_guards.Notice(redo ? res::SelectLangText(language, "没有可重做的操作", "Nothing to redo", "沒有可重做的操作")
                         : res::SelectLangText(language, "没有可撤销的操作", "Nothing to undo", "沒有可復原的操作"));
  }
}

void CCorvaneView::ShowVertexMarks() {
  if (!m_editor) return;
  if (SelectionCount(m_job.ModelSpace()) == 0) {
    m_guards.Notice(res::LoadText(IDS_JOB_NO_SELECTION));
    return;
  }
  CCommandLock lock(m_app.DrawingLock());
  m_editor->ShowVertexMarks();
}

void CCorvaneView::ClearVertexMarks() {
  if (!m_editor) return;
  if (m_doc.m_jobData.m_seqMarkers.IsEmpty()) {
    m_guards.Notice(res::SelectLangText(res::InterfaceLanguage(), "没有显示的顶点", "No vertex marks are shown",
                                        "沒有顯示的頂點"));
    return;
  }
  CCommandLock lock(m_app.DrawingLock());
  m_doc.m_jobData.ClearMarkers();
  UnselectAndRedraw(m_app.LayerTable().Window(), m_job.ModelSpace(), 0);
}

void CCorvaneView::LoadSecondDrawing() {
  if (m_hSecondDrawing) gxDeleteDrawing(m_hSecondDrawing);
  m_hSecondDrawing = gxCreateDrawing();
  if (!m_hSecondDrawing || !gxDrwLoad(m_hSecondDrawing, u"<Dialog>", m_app.LayerTable().Window())) {
    m_prompts.Message(res::SelectLangText(res::InterfaceLanguage(), "加载失败！", "Load fail！", "載入失敗！"),
                      IPromptService::IconWarning);
  }
}

void CCorvaneView::StartDrawingTool(int engineCommand, int mode) {
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  // A drawn contour would belong to no block.
  if (m_doc.m_jobData.m_nBlockMode == 2) return;
  // The entity drawn next becomes contours of the job.
  CCadBridge::Instance().BeginDrawMode();
  if (GxEngineHandle drawing = m_app.LayerTable().Drawing()) {
    // Drawn contours go to Layer1, drawn interactively (drawing property 3084 = 3).
    if (const TProcessLayer* layer = m_app.LayerTable().FindProcessLayer(8)) {
      gxPropPutHandle(drawing, gxid::kDrwCurLayer, layer->hEngineLayer);
    }
    gxPropPutInt(drawing, 3084, 3);
  }
  gxWndSetFocus(window);
  gxWndExeCommand(window, engineCommand, mode);
  CCadBridge::Instance().TieDrawModeToCommand();
}

void CCorvaneView::SelectLayerButton(int position) {
  CAppLayerTable& table = m_app.LayerTable();
  const TProcessLayer* layer = table.ProcessLayerAt(position);
  if (!layer) return;
  CurrentLayerChanged(position);
  int selected = 0;
  {
    CCommandLock lock(m_app.DrawingLock());
    // The layer's own count: something selected before says nothing about this layer.
    selected = table.SelectLayerEntities(layer->nId);
    if (GxEngineHandle window = table.Window()) gxWndRedraw(window);
  }
  if (selected == 0) TellLayerEmpty();
}

// ---- services

void CCorvaneView::CaptureScreen() {
  CCaptureNamer& namer = ProgramCaptureNamer();
  const std::string folder = CCaptureNamer::Folder(m_app.Params(), m_app.m_strJobFolder);
  bool missing = false;
  const std::optional<std::string> file = namer.Next(folder, m_app.m_strJobName, &missing);
  if (!file) {
    if (missing) m_prompts.Message(res::LoadText(IDS_PATH_NOT_EXIST), IPromptService::IconWarning);
    return;
  }
  // A failing save is not reported: the operator sees no picture prompt.
  if (!SaveScreenPicture(*file, this)) return;
  QWidget* prompt = m_dialogs.Get("CBitmapGrapPrompt", IDD_BITMAP_GRAB_PROMPT);
  if (auto* fading = dynamic_cast<CBitmapGrapPrompt*>(prompt)) fading->FadePrompt();
  else if (prompt) prompt->show();
}

bool CCorvaneView::PostVisionCommand(uint64_t wParam, int64_t lParam) {
  // The outside vision program is not part of this system; its stand-in is the mark
  // locator, which records what the program would have been told.
  if (!m_locator) return false;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Vision command %llu,%lld", static_cast<unsigned long long>(wParam),
                                    static_cast<long long>(lParam));
  return true;
}

void CCorvaneView::PreviewFieldCuts() {
  m_preview.PreviewFieldCuts(m_app.LayerTable().Window(), m_job.state.fLastX, m_job.state.fLastY);
}

void CCorvaneView::SetCommandText(int commandId, const std::string& text) {
  if (auto* button = window()->findChild<QAbstractButton*>(QString::number(commandId))) {
    button->setText(QString::fromStdString(text));
  }
}

void CCorvaneView::RefreshModuleDialog() { ClickChild(m_dialogs.Find("CAddToLocateModuleDlg"), 2640); }

bool CCorvaneView::LocateModuleModeOn() {
  if (m_job.state.bLocateModuleMode) return true;
  const int language = res::InterfaceLanguage();
  m_guards.Notice(m_job.BlockMode()
                      ? res::SelectLangText(language, "请先进入定位模块模式", "Enter the locate module mode first",
                                            "請先進入定位模組模式")
                      : res::SelectLangText(language, "不是局部定位模式，此操作无效",
                                            "Not in local locate (block) mode: the command does nothing",
                                            "不是區域性定位模式，此操作無效"),
                  1500);
  return false;
}

int CCorvaneView::AskRotationAngle() {
  std::unique_ptr<QWidget> dialog(CDialogRegistry::Instance().Create(IDD_ROTATION_VALUE, this));
  auto* modal = qobject_cast<QDialog*>(dialog.get());
  if (!modal || modal->exec() != QDialog::Accepted) return 0;
  // The dialog hands its whole degrees over in its "value" property.
  return modal->property("value").toInt();
}
