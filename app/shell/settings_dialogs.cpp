#include "app/shell/settings_dialogs.h"

#include "app/res/view_commands.h"
#include "app/executor/cutter.h"
#include "app/settings/device_pages.h"
#include "app/settings/device_sheet.h"
#include "app/settings/fiber_dialogs.h"
#include "app/settings/laser_control_dialog.h"
#include "app/settings/power_meter_link.h"
#include "app/executor/dialogs/power_map_dialog.h"
#include "app/executor/power_map.h"
#include "app/settings/settings_password.h"
#include "app/settings/work_table_page.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/prompt_service.h"
#include "app/shell/prompt_windows.h"
#include "app/vision/dialogs/vision_dialogs.h"

#include <QApplication>

namespace {

// The fibre laser dialogs' templates (the view opens them by these numbers).
constexpr int kFiberLaserDialog = 393;
constexpr int kJptFiberDialog = 465;

// The sheet as the view knows it: a dialog that shows one of its pages.
class CProgramDeviceSheet : public CDeviceParameterDlg, public IPagedDialog {
 public:
  using CDeviceParameterDlg::CDeviceParameterDlg;
  void ShowPage(int page) override { CDeviceParameterDlg::ShowPage(page); }
};

// The laser page's power map: made on the first press as a child window of the page
// over the configured power meter, shown again on later presses. Without a meter the
// operator is told and nothing opens.
void OpenPowerMap(QWidget* page, CParaStore& params, DVCutter& cutter, const settings::TSettingsServices& services) {
  if (auto* open = page->findChild<CPowerMapDialog*>(QString::number(power_map_ids::kDialog),
                                                     Qt::FindDirectChildrenOnly)) {
    open->show();
    open->raise();
    return;
  }
  std::string error;
  std::function<double()> meter = settings::OpenPowerMeter(params, cutter, &error);
  if (!meter) {
    settings::TSettingsNotice notice;
    notice.text = error;
    notice.icon = settings::TSettingsNotice::Warning;
    services.Ask(notice);
    return;
  }
  // The dialog drives the machine it is given; the machine goes when the dialog has gone.
  auto* machine = new CPowerMapMachine(cutter, std::move(meter));
  auto* dialog = new CPowerMapDialog(params, *machine, page);
  QObject::connect(dialog, &QObject::destroyed, [machine] { delete machine; });
  dialog->setModal(false);
  dialog->show();
}

}  // namespace

settings::TSettingsServices ProgramSettingsServices(CParaStore& params, DVCutter& cutter, IPromptService& prompts,
                                                    const std::filesystem::path& programDir) {
  settings::TSettingsServices s;
  s.params = &params;
  s.cutter = &cutter;
  s.password = settings::LoadPassword(programDir);
  s.ask = [&prompts](const settings::TSettingsNotice& notice) {
    IPromptService::TPrompt prompt;
    prompt.text = notice.text;
    prompt.caption = notice.caption;
    prompt.icon = notice.icon == settings::TSettingsNotice::Warning ? IPromptService::IconWarning
                                                                    : IPromptService::IconInformation;
    prompt.buttons = notice.yesNo      ? IPromptService::ButtonsYesNo
                     : notice.okCancel ? IPromptService::ButtonsOkCancel
                                       : IPromptService::ButtonsOk;
    prompt.timeoutMs = notice.timeoutMs;
    const int answer = prompts.Ask(prompt);
    const bool yes = notice.yesNo ? answer == IPromptService::kYes : answer == IPromptService::kOk;
    return yes ? settings::kAnswerYes : 0;
  };
  s.askPassword = []() -> std::optional<std::string> {
    CPasswordFactory prompt(QApplication::activeWindow());
    prompt.exec();
    if (!prompt.m_bAccepted) return std::nullopt;
    return prompt.m_strPassword.toStdString();
  };
  s.openPowerMap = [&params, &cutter, ask = s.ask](QWidget* page) {
    settings::TSettingsServices boxes;
    boxes.ask = ask;
    OpenPowerMap(page, params, cutter, boxes);
  };
  // The sheet's camera tab is the vision set-up's camera page.
  s.makeCameraPage = [services = s, programDir](QWidget* parent) -> QWidget* {
    TVisionDialogContext context;
    context.services = services;
    context.programDir = programDir;
    context.openDialog = [](int id, QWidget* owner) { return CDialogRegistry::Instance().Create(id, owner); };
    return CreateCameraPage(context, parent);
  };
  return s;
}

void InstallSettingsDialogs(CDialogRegistry& registry, CParaStore& params, DVCutter& cutter,
                            IPromptService& prompts, const std::filesystem::path& programDir,
                            settings::CDevicePages* pages, std::function<void()> showWorkRange) {
  settings::TSettingsServices services = ProgramSettingsServices(params, cutter, prompts, programDir);
  if (pages) services.pagesCreated = [pages](const std::array<QWidget*, 5>& made) { pages->Set(made); };
  services.showWorkRange = std::move(showWorkRange);
  services.makeWorkTablePage = [page = services, &cutter](QWidget* parent) -> QWidget* {
    return new CWorkTableSettingDiaolg(page, settings::MakeCutterWorkTableMachine(cutter), parent);
  };
  registry.Register(IDD_DEVICE_PARAMETER,
                    [services](QWidget* parent) -> QWidget* { return new CProgramDeviceSheet(services, parent); });
  registry.Register(IDD_LASER_CONTROL,
                    [services](QWidget* parent) -> QWidget* { return new CLaserControlDialog(services, parent); });
  registry.Register(kFiberLaserDialog, [services](QWidget* parent) -> QWidget* {
    return new CFiberLaserCtrlDlg(services, settings::MakeCutterFiberLink(*services.cutter), parent);
  });
  registry.Register(kJptFiberDialog, [services](QWidget* parent) -> QWidget* {
    return new CLaserJptFiberDlg(services, services.cutter->Laser(), parent);
  });
}

void UninstallSettingsDialogs(CDialogRegistry& registry) {
  for (int id : {IDD_DEVICE_PARAMETER, IDD_LASER_CONTROL, kFiberLaserDialog, kJptFiberDialog}) registry.Unregister(id);
}
