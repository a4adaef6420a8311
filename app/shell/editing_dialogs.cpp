/*
 * Connects the job-editing windows to the running program. One function fills a set of callbacks
 * over the application, document, view and prompt service; another gives copies of that set to
 * factories, which build a window when the registry asks for one. The callbacks look up layers,
 * parameters and machine state at the time of the call, so an opened window works on current data.
 * They hold references, so those objects must outlive the registered factories, which the last
 * function removes.
 */
#include "app/shell/editing_dialogs.h"

#include <QFileDialog>

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/dialogs/layer_map_dialog.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/editing/dialogs/value_dialogs.h"
#include "app/editing/editor.h"
#include "app/editing/spiral_para_table.h"
#include "app/shell/core/logger.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/devices/laser.h"
#include "app/params/para_store.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/layer_pickers.h"
#include "app/shell/prompt_service.h"
#include "app/res/string_table.h"

namespace {

constexpr int kOffsetDialog = 228, kOffsetDialogRoll = 583, kAreaDialog = 449;

// Has to name the same templates that InstallEditingDialogs registers. An id left out here would
// keep its factory in the registry after uninstalling, with references to objects that may be
// gone.
constexpr int kEditingTemplates[] = {IDD_LAYER_PARA, IDD_LAYER_PARA_ONLY, IDD_LAYER_MAP, IDD_ROTATION_VALUE,
                                     kOffsetDialog, kOffsetDialogRoll, kAreaDialog};

}  // namespace

// Does more than fill the struct: it also loads the spiral table and sends it to the cutter. Each
// call creates a separate table, so windows that should share spiral edits need services from the
// same call.
editing::TEditingServices ProgramEditingServices(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                                                 IPromptService& prompts, std::function<bool(int)> hasRight) {
  editing::TEditingServices s;
  s.params = &app.Params();
  s.table = &app.LayerParaTable();
  s.programDir = app.ProgramDir();
  s.ask = [&prompts](const editing::TEditNotice& notice) {
    IPromptService::TPrompt prompt;
    prompt.text = notice.text;
    prompt.caption = notice.caption;
    prompt.icon = notice.warning ? IPromptService::IconWarning : IPromptService::IconInformation;
    // yesNo takes precedence if okCancel is set too; with neither, the prompt has only an OK
    // button.
    prompt.buttons = notice.yesNo      ? IPromptService::ButtonsYesNo
                     : notice.okCancel ? IPromptService::ButtonsOkCancel
                                       : IPromptService::ButtonsOk;
    prompt.timeoutMs = notice.timeoutMs;
    const int answer = prompts.Ask(prompt);
    // Follows the button choice above: a yes/no prompt is confirmed by kYes, the others by kOk.
    // Whatever else comes back counts as 0.
    const bool yes = notice.yesNo ? answer == IPromptService::kYes : answer == IPromptService::kOk;
    return yes ? editing::kEditAnswerYes : 0;
  };
  s.chooseFile = [&view](bool save) -> std::optional<std::string> {
    const QString filter = QStringLiteral("Text Files (*.ini);;All Files (*)");
    const QString file = save ? QFileDialog::getSaveFileName(&view, QString(), QString(), filter)
                              : QFileDialog::getOpenFileName(&view, QString(), QString(), filter);
    // Cancelling the file dialog gives an empty name, passed on as no value.
    if (file.isEmpty()) return std::nullopt;
    std::string path = file.toStdString();
    // Only saving adds the suffix: "cut.txt" becomes "cut.txt.ini", while "cut.INI" stays as it
    // is.
    if (save && !file.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) path += ".ini";
    return path;
  };
  s.hasRight = std::move(hasRight);
  s.layerSwatches = [&app](int width, int height) {
    CLayerImageList list;
    BuildLayerColorImageList(app.LayerTable(), nullptr, list, width, height);
    return list.images;
  };
  s.jobRunning = [&view] { return view.Guards().IsProcessing(); };
  s.countDrills = [&view](std::array<int, 13>& counts) {
    view.CountDrillsPerLayer(counts);
    return true;
  };
  s.machine = [&app] {
    editing::TLayerPageMachine m;
    DVCutter& cutter = app.Cutter();
    // Without a device factory the hardware number is 0, and without a laser the name keeps its
    // initial value, so the page can open with no devices.
    m.hardwareNumber = cutter.Factory() ? cutter.Factory()->HardwareNumber() : 0;
    if (XILaser* laser = cutter.Laser()) m.laserName = laser->GetName();
    const CParaStore& p = app.Params();
    m.axisCtrlMode = p.DevicePara.Info.AxisCtrlMode;
    m.usePulseWidth = p.GlobalPara.Info.UsePulseWidth;
    m.usePowerUnitW = p.GlobalPara.Info.UsePowerUnitW;
    m.language = p.Settings.Info.Language;
    return m;
  };
  s.takePendingJobParameters = [&doc]() -> std::optional<std::string> {
    if (doc.m_nDocKind != DOCKIND_JOB || !doc.m_bLayerFilePending) return std::nullopt;
    // Clearing the flag makes this a one-time handover: a second call returns nothing until the
    // document sets the flag again.
    doc.m_bLayerFilePending = 0;
    return doc.m_strLayerParaPath;
  };
  s.jobCompanionIni = [&doc]() -> std::optional<std::string> {
    if (doc.m_nDocKind != DOCKIND_JOB || doc.m_strCompanionIni.empty()) return std::nullopt;
    return doc.m_strCompanionIni;
  };
  s.selectionRect = [&view]() -> std::optional<std::array<double, 4>> {
    DVEditor* editor = view.Editor();
    if (!editor) return std::nullopt;
    TBoundRect r;
    if (!editor->GetSelectionRect(r)) return std::nullopt;
    // Maxima come first, and Y before X: a selection spanning X 10 to 50 and Y 20 to 80 gives {80,
    // 50, 20, 10}.
    return std::array<double, 4>{r.fMaxY, r.fMaxX, r.fMinY, r.fMinX};
  };
  // The spiral-cut parameters are read once at start-up (a partial file is logged and
  // used as read) and go to the executor now and after every save of their window.
  s.spirals = std::make_shared<CSpiralParaTable>(app.ProgramDir());
  if (!s.spirals->Load())
    CLogger::GetInstance()->WriteLine(
        CLogger::WARNING, "%s",
        res::SelectLangText(res::InterfaceLanguage(), "SpiralPara.ini 中有空值，其余的值未读取",
                            "SpiralPara.ini holds an empty value; the rest was not read",
                            "SpiralPara.ini 中有空值，其餘的值未讀取"));
  app.Cutter().SetSpiralParameters(s.spirals->m_records);
  // Captures the shared pointer, not the local struct, which is gone after the return. The
  // callback thus sends the same records that holders of this table edit.
  s.spiralsSaved = [&app, spirals = s.spirals] { app.Cutter().SetSpiralParameters(spirals->m_records); };
  s.layerName = [&app](int id) -> std::optional<std::string> {
    if (const TProcessLayer* layer = app.LayerTable().FindProcessLayer(id)) return layer->strName;
    return std::nullopt;
  };
  s.layerSwatchOf = [&app](int id, int width, int height) {
    CLayerImageList list;
    BuildLayerColorImageList(app.LayerTable(), nullptr, list, width, height);
    // The list holds the layers in use, in table order.
    const CAppLayerTable& table = app.LayerTable();
    size_t item = 0;
    for (int i = 0; i < table.Count(); ++i) {
      const TProcessLayer* layer = table.ProcessLayerAt(i);
      // Must skip the same layers as the image list, or later swatches shift. With layers 1 and 5
      // visible and 2 hidden between them, id 5 takes image 1; a hidden or unknown id gets a null
      // image.
      if (!layer || layer->bVisible != 1) continue;
      if (layer->nId == id) return item < list.images.size() ? list.images[item] : QImage();
      ++item;
    }
    return QImage();
  };
  s.layers = [&app] {
    std::vector<std::pair<int, std::string>> layers;
    CAppLayerTable& table = app.LayerTable();
    // Hidden layers are included here, so positions in this result don't match those of the swatch
    // list.
    for (int i = 0; i < table.Count(); ++i)
      if (const TProcessLayer* layer = table.ProcessLayerAt(i)) layers.emplace_back(layer->nId, layer->strName);
    return layers;
  };
  return s;
}

void InstallEditingDialogs(CDialogRegistry& registry, const editing::TEditingServices& services) {
  // The id is captured by value, so each of the two templates opens its own variant of the shared
  // dialog class.
  for (int id : {IDD_LAYER_PARA, IDD_LAYER_PARA_ONLY})
    registry.Register(id, [services, id](QWidget* parent) -> QWidget* { return new CLayerParaDlg(services, id, parent); });
  registry.Register(IDD_ROTATION_VALUE, [services](QWidget* parent) -> QWidget* {
    // The language is read through the parameter pointer when the window is built, so a change
    // applies at the next opening.
    return new CRotationValueDlg(services.params->Settings.Info.Language, parent);
  });
  for (int id : {kOffsetDialog, kOffsetDialogRoll})
    registry.Register(id, [services, id](QWidget* parent) -> QWidget* { return new COffsetDialog(services, id, parent); });
  registry.Register(kAreaDialog, [services](QWidget* parent) -> QWidget* { return new CAreaDialog(services, parent); });
  registry.Register(IDD_LAYER_MAP,
                    [services](QWidget* parent) -> QWidget* { return new CLayerMapDialog(services, parent); });
}

void UninstallEditingDialogs(CDialogRegistry& registry) {
  for (int id : kEditingTemplates) registry.Unregister(id);
}
