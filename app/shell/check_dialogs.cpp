#include "app/shell/check_dialogs.h"

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/dialogs/sky_spiral_dialogs.h"
#include "app/devices/displacement_sensor.h"
#include "app/executor/cutter.h"
#include "app/process/power_check.h"
#include "app/motion/mcc.h"
#include "app/process/process_control.h"
#include "app/process/production_modes.h"
#include "app/process/process_dialog.h"
#include "app/settings/energy_check_dialog.h"
#include "app/settings/machine_test_dialogs.h"
#include "app/shell/main_frame.h"
#include "platform/core/clock.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include "app/settings/global_para_page.h"
#include "app/settings/power_meter_link.h"
#include "app/settings/settings_services.h"
#include "app/shell/dialog_registry.h"

std::function<QWidget*(QWidget* parent)> GlobalPageFactory(const settings::TSettingsServices& services,
                                                           const editing::TEditingServices& editing,
                                                           std::function<void()> panelSwitchesChanged) {
  settings::TGlobalPageHooks hooks;
  hooks.hasRight = editing.hasRight;
  hooks.jobRunning = editing.jobRunning;
  hooks.openSkyWriting = [editing](QWidget* page) { editing::OpenSkyWritingDialog(page, editing); };
  hooks.openSpiral = [editing](QWidget* page) { editing::OpenSpiralDialog(page, editing); };
  hooks.panelSwitchesChanged = std::move(panelSwitchesChanged);
  return [services, hooks](QWidget* parent) -> QWidget* { return new CGlobalParaPage(services, hooks, parent); };
}

void InstallCheckDialogs(CDialogRegistry& registry, const settings::TSettingsServices& services,
                         std::function<bool(int)> hasRight, const std::filesystem::path& programDir) {
  // The reel window makes it once as its child and shows it again later.
  registry.Register(settings::energy_check_ids::kDialog, [services, hasRight, programDir](QWidget* parent) -> QWidget* {
    DVCutter* cutter = services.cutter;
    auto* dialog = new CRcogniseCheckLaserPower(
        services, hasRight, settings::MakeCutterWorkTableMachine(*cutter),
        [cutter] { return cutter->CurrentPlatform(); }, programDir, parent);
    dialog->setWindowFlag(Qt::Window);
    dialog->setModal(false);
    return dialog;
  });
}

void UninstallCheckDialogs(CDialogRegistry& registry) {
  registry.Unregister(settings::energy_check_ids::kDialog);
  registry.Unregister(260);
}

void InstallPowerCheckReaders(CPowerCheck& check, DVCutter& cutter) {
  // Read through the executor at each reading: its devices are made after the panel.
  check.SetReaders(settings::ExecutorPowerMeter(cutter, 1), settings::ExecutorPowerMeter(cutter, 2), [&cutter] {
    CDisplacementSensorBase* sensor = cutter.DisplacementSensor();
    return sensor ? sensor->ReadHeight() : 0.0;
  });
}

namespace {

// The frame's process panel as the cut test drives it. Commands run on the window's
// thread; the flags are the controller's atomics.
class CFramePanelForCutTest : public settings::ICutTestPanel {
 public:
  CFramePanelForCutTest(CMainFrame& frame, DVCutter& cutter) : m_frame(&frame), m_cutter(cutter) {}
  bool ControllerOpen() override { return m_cutter.Mcc() && m_cutter.Mcc()->IsOpened(); }
  void ResetFinishedCycles() override {
    if (CProcessControl* c = Control()) c->ResetCycles();
  }
  int FinishedCycles() override {
    CProcessControl* c = Control();
    return c ? c->Cycles() : 0;
  }
  // This panel's repeat command runs one cycle per command; there is nothing to switch.
  void SetRepeatSwitch(bool) override {}
  void TriggerRepeat() override { OnWindowThread([](CMainFrame& f) { f.PanelCommand(kRepeat); }); }
  void DisableStopButton() override {
    OnWindowThread([](CMainFrame& f) {
      if (CProcessDialog* panel = f.Panel())
        if (QWidget* stop = panel->Control(kStop)) stop->setEnabled(false);
    });
  }
  bool TakeCycleFinished() override {
    CProcessControl* c = Control();
    int ended = 1;
    return c && c->m_bCycleEnded.compare_exchange_strong(ended, 0);
  }
  void Stop() override { OnWindowThread([](CMainFrame& f) { f.PanelCommand(kStop); }); }
  void Wait(int ms) override { platform::SleepMs(static_cast<uint32_t>(ms > 0 ? ms : 0)); }

 private:
  static constexpr int kRepeat = 1033, kStop = 1941;
  CProcessControl* Control() { return m_frame ? m_frame->Control() : nullptr; }
  void OnWindowThread(std::function<void(CMainFrame&)> work) {
    QPointer<CMainFrame> frame = m_frame;
    QMetaObject::invokeMethod(
        m_frame, [frame, work] {
          if (frame) work(*frame);
        },
        Qt::QueuedConnection);
  }
  QPointer<CMainFrame> m_frame;
  DVCutter& m_cutter;
};

// Offers the cut test to the panel's start while its window is shown: a shown window
// takes the start, a hidden or closed one leaves it to the ordinary cycle.
class CCutTestModeLink : public QObject {
 public:
  CCutTestModeLink(CCutTestDlg& dialog, CProductionModes& modes)
      : QObject(&dialog), m_watched(&dialog), m_dialog(&dialog), m_modes(modes) {
    dialog.installEventFilter(this);
    if (dialog.isVisible()) Offer();
  }
  ~CCutTestModeLink() override { m_modes.Remove(IProductionModes::CutTest); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Compared by address only: the window's last Hide comes while it is destroyed.
    if (watched == m_watched && event->type() == QEvent::Show) Offer();
    if (watched == m_watched && event->type() == QEvent::Hide) m_modes.Remove(IProductionModes::CutTest);
    return false;
  }

 private:
  void Offer() {
    CProductionModes::THandler handler;
    QPointer<CCutTestDlg> dialog = m_dialog;
    // The start and stop run as the window's own buttons do (the typed count and
    // interval, the automation refusal); the panel calls them on the window's thread.
    handler.act = [dialog](IProductionModes::EAction action) {
      if (!dialog) return false;
      const int button = action == IProductionModes::Start ? 1001 : action == IProductionModes::Stop ? 1009 : 0;
      auto* push = button ? qobject_cast<QPushButton*>(dialog->Control(button)) : nullptr;
      if (!push) return false;
      push->click();
      return true;
    };
    handler.isRunning = [dialog] { return dialog && dialog->Test().Running(); };
    m_modes.Install(IProductionModes::CutTest, handler);
  }
  const QObject* m_watched;
  QPointer<CCutTestDlg> m_dialog;
  CProductionModes& m_modes;
};

}  // namespace

void InstallCutTest(CDialogRegistry& registry, const settings::TSettingsServices& services, CMainFrame& frame,
                    CProductionModes* modes) {
  registry.Register(260, [services, frame = QPointer<CMainFrame>(&frame), modes](QWidget* parent) -> QWidget* {
    if (!frame) return nullptr;
    auto* dialog =
        new CCutTestDlg(services, std::make_unique<CFramePanelForCutTest>(*frame, *services.cutter), parent);
    if (modes) new CCutTestModeLink(*dialog, *modes);
    return dialog;
  });
}
