#include "app/shell/settings_dialogs.h"

#include "app/res/view_commands.h"
#include "app/executor/cutter.h"
#include "app/settings/device_sheet.h"
#include "app/settings/fiber_dialogs.h"
#include "app/settings/laser_control_dialog.h"
#include "app/settings/settings_password.h"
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
  // The sheet's camera tab is the vision set-up's camera page.
  s.makeCameraPage = [services = s, programDir](QWidget* parent) -> QWidget* {
    TVisionDialogContext context;
    context.services = services;
    context.programDir = programDir;
    return CreateCameraPage(context, parent);
  };
  return s;
}

void InstallSettingsDialogs(CDialogRegistry& registry, CParaStore& params, DVCutter& cutter,
                            IPromptService& prompts, const std::filesystem::path& programDir) {
  const settings::TSettingsServices services = ProgramSettingsServices(params, cutter, prompts, programDir);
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
