/*
 * Puts a CLaserControlPanel into a window of its own. The first constructor builds the machine
 * from the parameters and cutter in services, so both must be set, and delegates to the second,
 * which passes ownership of the machine on to the panel.
 */
#include "app/settings/laser_control_dialog.h"

#include <QVBoxLayout>

#include "app/params/para_store.h"
#include "app/settings/laser_control_panel.h"
#include "app/settings/laser_operations.h"

CLaserControlDialog::CLaserControlDialog(const settings::TSettingsServices& services, QWidget* parent)
    : CLaserControlDialog(services, settings::MakeCutterLaserMachine(*services.params, *services.cutter), parent) {}

CLaserControlDialog::CLaserControlDialog(const settings::TSettingsServices& services,
                                         std::unique_ptr<settings::ILaserMachine> machine, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("295"));
  // 1 is simplified and 2 traditional Chinese; any other value gets the English title.
  const int language = services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(language == 1 ? "激光器" : language == 2 ? "鐳射器" : "Laser Control"));
  auto* layout = new QVBoxLayout(this);
  // The ramps' questions and texts of this window are fixed simplified Chinese.
  m_panel = new CLaserControlPanel(services, std::move(machine), true, 1518, this);
  layout->addWidget(m_panel);
}
