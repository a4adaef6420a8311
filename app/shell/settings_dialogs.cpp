/*
 * Builds the callbacks that the settings dialogs share and registers a factory for each dialog
 * under its template number. ProgramSettingsServices fills a TSettingsServices from the
 * parameters, the cutter and the prompt service; InstallSettingsDialogs adds its caller's hooks
 * and gives each factory a copy. A copy holds only what was set when it was taken, so the order of
 * the assignments matters. The parameters, cutter, prompt service and page set are held by
 * reference or pointer and must outlive the registered factories and the dialogs they make.
 */
#include "app/shell/settings_dialogs.h"

#include "app/res/view_commands.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/settings/device_pages.h"
#include "app/settings/cutter_cali_machine.h"
#include "app/settings/displacement_sensor_dialog.h"
#include "app/settings/device_sheet.h"
#include "app/settings/fiber_dialogs.h"
#include "app/settings/laser_control_dialog.h"
#include "app/settings/machine_test_dialogs.h"
#include "app/settings/machine_windows_dialogs.h"
#include "app/settings/scanner_cali_dialog.h"
#include "app/settings/scanner_page.h"
#include "app/settings/sharpness_focus_dialog.h"
#include "app/settings/power_meter_link.h"
#include "app/settings/power_check_dialog.h"
#include "app/executor/dialogs/power_map_dialog.h"
#include "app/executor/power_map.h"
#include "app/settings/settings_password.h"
#include "app/settings/work_table_page.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/prompt_service.h"
#include "app/shell/prompt_windows.h"
#include "app/vision/dialogs/vision_dialogs.h"

#include <QApplication>
#include <QPointer>
#include <vector>

namespace {

// The fibre laser dialogs' templates (the view opens them by these numbers).
constexpr int kFiberLaserDialog = 393;
constexpr int kJptFiberDialog = 465;
constexpr int kScannerCaliDialog = 206;
constexpr int kMotorControlDialog = 189;
constexpr int kCommandDialog = 275;
constexpr int kExIoDialog = 470;
constexpr int kMoveTestDialog = 231;
constexpr int kSharpnessFocusDialog = 507;
constexpr int kInterferenceTestDialog = 238;
constexpr int kDisplacementSensorDialog = 487;
// The controller's IO window comes in one template per machine kind.
constexpr int kIoTemplates[] = {385, 437, 447, 460, 474, 565, 652, 3340};

// The one calibration window the view made, for the scanner page's refresh after a save.
QPointer<CScannerCaliDialog>& CalibrationWindow() {
  // QPointer turns null by itself when the window is destroyed, so a refresh after that finds
  // nothing instead of a dangling pointer.
  static QPointer<CScannerCaliDialog> window;
  return window;
}

// The sheet as the view knows it: a dialog that shows one of its pages.
class CProgramDeviceSheet : public CDeviceParameterDlg, public IPagedDialog {
 public:
  using CDeviceParameterDlg::CDeviceParameterDlg;
  // Routes the interface's call to the sheet's own method. The qualified name is needed, since a
  // plain ShowPage would call this override again without end.
  void ShowPage(int page) override { CDeviceParameterDlg::ShowPage(page); }
};

// The laser page's power map: made on the first press as a child window of the page
// over the configured power meter, shown again on later presses. Without a meter the
// operator is told and nothing opens.
void OpenPowerMap(QWidget* page, CParaStore& params, DVCutter& cutter, const settings::TSettingsServices& services) {
  // A closed but undeleted dialog is still a child of the page, so it is found here by its object
  // name and shown again instead of being made twice.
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
  // destroyed is emitted from the QObject destructor, after the dialog's own destructor has run,
  // so the machine is still there for whatever the dialog does while it closes down.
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
  // Loaded once here; copies of the struct carry this result and do not load it again.
  s.password = settings::LoadPassword(programDir);
  s.ask = [&prompts](const settings::TSettingsNotice& notice) {
    IPromptService::TPrompt prompt;
    prompt.text = notice.text;
    prompt.caption = notice.caption;
    prompt.icon = notice.icon == settings::TSettingsNotice::Warning ? IPromptService::IconWarning
                                                                    : IPromptService::IconInformation;
    // yesNo wins when both flags are set, and a notice with neither gets a single OK button.
    prompt.buttons = notice.yesNo      ? IPromptService::ButtonsYesNo
                     : notice.okCancel ? IPromptService::ButtonsOkCancel
                                       : IPromptService::ButtonsOk;
    prompt.timeoutMs = notice.timeoutMs;
    const int answer = prompts.Ask(prompt);
    // The accepting answer depends on the buttons: Yes for a yes/no question, OK for the other two
    // kinds. Any other answer is returned as 0.
    const bool yes = notice.yesNo ? answer == IPromptService::kYes : answer == IPromptService::kOk;
    return yes ? settings::kAnswerYes : 0;
  };
  s.askPassword = [] { return AskSettingsPassword(QApplication::activeWindow()); };
  // Only ask is copied, so it has to be assigned before this line. OpenPowerMap uses nothing else
  // from the struct it is given.
  s.openPowerMap = [&params, &cutter, ask = s.ask](QWidget* page) {
    settings::TSettingsServices boxes;
    boxes.ask = ask;
    OpenPowerMap(page, params, cutter, boxes);
  };
  // The laser page's power check: made once as a child of the page over the configured
  // meter, shown again later. A meter that does not open reads 0 and is reported.
  s.openPowerCheck = [&params, &cutter, ask = s.ask, services = s](QWidget* page) {
    if (auto* open = page->findChild<CPowerCheckNewDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
      open->show();
      open->raise();
      return;
    }
    std::string error;
    std::function<double()> meter = settings::OpenPowerMeter(params, cutter, &error);
    // Unlike the power map, a missing meter does not stop the window: the notice is shown and the
    // empty function is passed on to the machine.
    if (!meter) {
      settings::TSettingsNotice notice;
      notice.text = error;
      if (ask) ask(notice);
    }
    // The second detector reads the executor's second meter when the machine has one.
    std::function<double()> meter2;
    // Without a second meter, meter2 stays empty and is passed on like that.
    if (cutter.PowerMeter(2)) meter2 = settings::ExecutorPowerMeter(cutter, 2);
    auto* dialog =
        new CPowerCheckNewDlg(services, settings::MakeCutterPowerCheckMachine(params, cutter, meter, meter2), page);
    // The window flag makes the dialog a window of its own although the page is its parent; the
    // page still owns it and finds it again on the next press.
    dialog->setWindowFlag(Qt::Window);
    dialog->setModal(false);
    dialog->show();
  };
  // The sheet's camera tab is the vision set-up's camera page.
  s.makeCameraPage = [services = s, programDir](QWidget* parent) -> QWidget* {
    TVisionDialogContext context;
    context.services = services;
    context.programDir = programDir;
    // The registry is asked at the moment of the call, so a dialog can be opened from the camera
    // page if its number is registered by then.
    context.openDialog = [](int id, QWidget* owner) { return CDialogRegistry::Instance().Create(id, owner); };
    return CreateCameraPage(context, parent);
  };
  return s;
}

void InstallSettingsDialogs(CDialogRegistry& registry, CParaStore& params, DVCutter& cutter,
                            IPromptService& prompts, const std::filesystem::path& programDir,
                            settings::CDevicePages* pages, std::function<void()> showWorkRange,
                            std::function<bool(int axis)> takeMotorAlarm,
                            std::function<void(double mm)> showBoardThickness) {
  settings::TSettingsServices services = ProgramSettingsServices(params, cutter, prompts, programDir);
  // The hook is moved out of the parameter, which must not be used afterwards; the move test
  // factory below reads it from its copy of services.
  services.takeMotorAlarm = std::move(takeMotorAlarm);
  // Without a page set the hook stays unset, and the calibration window's callback below checks
  // pages for null as well.
  if (pages) services.pagesCreated = [pages](const std::array<QWidget*, 5>& made) { pages->Set(made); };
  services.showWorkRange = std::move(showWorkRange);
  // This copy has the alarm, page and work range hooks, but not refreshCalibration, which is
  // assigned after it.
  services.makeWorkTablePage = [page = services, &cutter](QWidget* parent) -> QWidget* {
    return new CWorkTableSettingDiaolg(page, settings::MakeCutterWorkTableMachine(cutter), parent);
  };
  // The window is looked up on each call, so this can be set before one exists and does nothing
  // while there is none.
  services.refreshCalibration = [] {
    if (CScannerCaliDialog* window = CalibrationWindow()) window->RefreshFilesFromParameters();
  };
  registry.Register(kScannerCaliDialog, [services, programDir, pages](QWidget* parent) -> QWidget* {
    auto* dialog = new CScannerCaliDialog(
        services, std::make_unique<settings::CCutterCalibrationMachine>(*services.params, *services.cutter), programDir,
        parent);
    // Page 0 is looked up when the refresh runs, not when the window is made. The cast gives null
    // if there is no such page or it has another type, and the refresh is then skipped.
    dialog->Calibration().refreshScannerPage = [pages] {
      if (!pages) return;
      if (auto* page = dynamic_cast<CScannerSettingDialog*>(pages->Page(0))) page->RefreshFromParameters();
    };
    // The window made last replaces the earlier one as the target of refreshCalibration.
    CalibrationWindow() = dialog;
    return dialog;
  });
  // The camera page's sensor button makes this window once, as the page's child.
  registry.Register(kDisplacementSensorDialog, [services](QWidget* parent) -> QWidget* {
    auto* dialog = new CDisplacementSensorDlg(
        services, settings::MakeCutterSensorMachine(*services.params, *services.cutter), parent);
    dialog->setModal(false);
    return dialog;
  });
  registry.Register(kMotorControlDialog, [services](QWidget* parent) -> QWidget* {
    return new CMotorControlDialog(services, settings::MakeCutterMotionWindowMachine(*services.params, *services.cutter),
                                   parent);
  });
  // All these templates share one dialog class. id is captured by value, so each factory passes on
  // its own template number.
  for (int id : kIoTemplates) {
    registry.Register(id, [services, id](QWidget* parent) -> QWidget* {
      return new CIOStatusDialog(id, services,
                                 settings::MakeCutterMotionWindowMachine(*services.params, *services.cutter), false,
                                 parent);
    });
  }
  registry.Register(kExIoDialog, [services](QWidget* parent) -> QWidget* {
    return new CExIOStatusDlg(services, settings::MakeCutterMotionWindowMachine(*services.params, *services.cutter),
                              parent);
  });
  registry.Register(kCommandDialog, [services](QWidget* parent) -> QWidget* {
    // The console keeps the controller that exists when it is made.
    XIMCC* mcc = services.cutter->Mcc();
    return new CCommandDialog(
        [mcc](const std::string& command, int capacity) -> std::string {
          if (!mcc) return {};
          // One byte more than the capacity, all zero: for a capacity of 256 the buffer has 257
          // bytes, so a reply that fills all 256 still ends in a zero when it is turned into a
          // string.
          std::vector<char> reply(static_cast<size_t>(capacity) + 1, '\0');
          mcc->Query(reply.data(), capacity, command.c_str());
          return reply.data();
        },
        parent);
  });
  registry.Register(kMoveTestDialog, [services](QWidget* parent) -> QWidget* {
    // The stage gets the alarm callback here, while the interference test below makes its stage
    // without one.
    return new CTestDialog(services, settings::MakeCutterTestStage(*services.cutter, services.takeMotorAlarm), parent);
  });
  registry.Register(kInterferenceTestDialog, [services](QWidget* parent) -> QWidget* {
    return new CInterfereMoveTest(settings::MakeCutterTestStage(*services.cutter), parent);
  });
  // showBoardThickness is not a field of services, so it is captured separately. It is copied, not
  // moved, because the factory may run more than once.
  registry.Register(kSharpnessFocusDialog, [services, showBoardThickness](QWidget* parent) -> QWidget* {
    return new CSharpessAutoFocusDlg(
        services, settings::MakeCutterSharpnessMachine(*services.params, *services.cutter, showBoardThickness), parent);
  });
  // The derived sheet is made instead of CDeviceParameterDlg, so that the view can reach ShowPage
  // through IPagedDialog.
  registry.Register(IDD_DEVICE_PARAMETER,
                    [services](QWidget* parent) -> QWidget* { return new CProgramDeviceSheet(services, parent); });
  registry.Register(IDD_LASER_CONTROL,
                    [services](QWidget* parent) -> QWidget* { return new CLaserControlDialog(services, parent); });
  registry.Register(kFiberLaserDialog, [services](QWidget* parent) -> QWidget* {
    return new CFiberLaserCtrlDlg(services, settings::MakeCutterFiberLink(*services.cutter), parent);
  });
  registry.Register(kJptFiberDialog, [services](QWidget* parent) -> QWidget* {
    // The laser is fetched each time the window is made, so a new window gets the one the cutter
    // has at that moment.
    return new CLaserJptFiberDlg(services, services.cutter->Laser(), parent);
  });
}

// This list and kIoTemplates together must match what InstallSettingsDialogs registers. A number
// left out would keep a factory whose copy of services still points to the parameters and the
// cutter.
void UninstallSettingsDialogs(CDialogRegistry& registry) {
  for (int id : {IDD_DEVICE_PARAMETER, IDD_LASER_CONTROL, kFiberLaserDialog, kJptFiberDialog, kScannerCaliDialog,
                 kMotorControlDialog, kCommandDialog, kExIoDialog, kMoveTestDialog, kInterferenceTestDialog,
                 kSharpnessFocusDialog, kDisplacementSensorDialog})
    registry.Unregister(id);
  for (int id : kIoTemplates) registry.Unregister(id);
}
