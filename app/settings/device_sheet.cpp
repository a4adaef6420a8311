/*
 * Builds the device parameter window and keeps its tabs, size and current page in step. The
 * constructor gives the scanner and motor pages a machine that depends on whether an executor was
 * supplied, fills m_pages by tab index, wraps the pages in scroll areas and at the end hands the
 * array to the pagesCreated callback. From then on a tab click and a ShowPage call lead to the
 * same state: m_current names the tab, and a page that had hidden itself is visible again. m_pages
 * does not own the pages; they are deleted through their Qt parents.
 */
#include "app/settings/device_sheet.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/params/para_store.h"
#include "app/settings/cutter_scanner_machine.h"
#include "app/settings/laser_page.h"
#include "app/settings/motor_page.h"
#include "app/settings/scanner_page.h"

namespace {

// A page the program does not provide yet: the tab stays, with a note.
QWidget* MissingPage(int templateId, QWidget* parent) {
  auto* page = new QWidget(parent);
  // With the number as object name, a findChild lookup by template id reaches the note page too.
  page->setObjectName(QString::number(templateId));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Not available in this program."), page));
  return page;
}

// A null machine for a sheet without an executor (tests of the window alone).
class CNoScannerMachine : public settings::IScannerMachine {
 public:
  void ReopenScanner() override {}
  void RebuildStdCor(double, int) override {}
  void LoadOwnTable(int, const std::string&) override {}
  // An empty reply is also what the executor's machine returns without a controller, so the page
  // meets no new case here.
  std::string QueryController(const std::string&) override { return {}; }
};

// The motor page's controller: the executor's, or none.
class CNoMotorMachine : public settings::IMotorMachine {
 public:
  std::string Query(const std::string&) override { return {}; }
  void ConfigureAxes(const TMCCPara&) override {}
};

std::unique_ptr<settings::IMotorMachine> MotorMachine(const settings::TSettingsServices& services) {
  if (services.cutter) return settings::MakeCutterMotorMachine(*services.cutter);
  return std::make_unique<CNoMotorMachine>();
}

}  // namespace

// A language other than 1 or 2, 0 included, gets English. The order must follow EPage, because the
// constructor pairs texts[i] with m_pages[i].
std::array<std::string, CDeviceParameterDlg::kPageCount> CDeviceParameterDlg::TabTexts(int language) {
  if (language == 1) return {"振镜", "相机", "平台", "激光", "电机"};
  if (language == 2) return {"振鏡", "相機", "平臺", "鐳射", "電機"};
  return {"Scanner", "Camera", "Platform", "Laser", "Motor"};
}

CDeviceParameterDlg::CDeviceParameterDlg(const settings::TSettingsServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName(QStringLiteral("561"));
  // Read once: changing the setting later does not retitle a sheet that already exists.
  const int language = m_services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(language == 1 ? "设备参数" : language == 2 ? "裝置引數" : "Device Parameter"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("2123"));
  layout->addWidget(m_tabs);

  std::unique_ptr<settings::IScannerMachine> machine;
  if (m_services.cutter)
    machine = std::make_unique<settings::CCutterScannerMachine>(*m_services.params, *m_services.cutter);
  else
    machine = std::make_unique<CNoScannerMachine>();
  m_scanner = new CScannerSettingDialog(m_services, std::move(machine), m_tabs);
  m_pages[kScanner] = m_scanner;
  // The callback may be unset or may return null; both end in the note page, so the loop below has
  // a widget for this tab.
  QWidget* camera = m_services.makeCameraPage ? m_services.makeCameraPage(m_tabs) : nullptr;
  m_pages[kCamera] = camera ? camera : MissingPage(283, m_tabs);
  QWidget* table = m_services.makeWorkTablePage ? m_services.makeWorkTablePage(m_tabs) : nullptr;
  m_pages[kWorkTable] = table ? table : MissingPage(285, m_tabs);
  m_pages[kLaser] = new CLaserSettingDialog(m_services, m_tabs);
  m_pages[kMotor] = new CMotorSettingDialog(m_services, MotorMachine(m_services), m_tabs);

  const auto texts = TabTexts(language);
  // A page larger than the screen scrolls inside its tab: the sheet fits the smallest
  // screens the machines have (1366 x 768).
  for (int i = 0; i < kPageCount; ++i) {
    auto* area = new QScrollArea(m_tabs);
    area->setObjectName(QStringLiteral("page%1").arg(i));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // setWidget reparents the page from the tab control to the scroll area, which owns it from
    // here on.
    area->setWidget(m_pages[i]);
    m_tabs->addTab(area, QString::fromStdString(texts[i]));
  }
  m_tabs->setCurrentIndex(kScanner);
  // Connected only after the tabs are in place, so filling the control does not run OnTabChanged;
  // m_current keeps its initial 0, which is kScanner.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(
      QString::fromUtf8(language == 1 ? "关闭" : language == 2 ? "關閉" : "Close"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("2"));
  // Push buttons in a QDialog are auto-default unless told otherwise; left so, Enter in a page's
  // field could press Close.
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  FitToScreen();
  if (m_services.pagesCreated) m_services.pagesCreated(m_pages);
}

CDeviceParameterDlg::~CDeviceParameterDlg() = default;

void CDeviceParameterDlg::FitToScreen() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
  // Room for the window's frame and title bar around the sheet.
  const QSize room(std::max(available.width() - 16, 320), std::max(available.height() - 48, 240));
  setMaximumSize(room);
  // With 1366 x 768 available the room is 1350 x 720 and the sheet gets its full 900 x 560; with
  // 800 x 600 it is cut to 784 x 552. As this runs on each show, a size dragged by the user is not
  // kept.
  resize(QSize(900, 560).boundedTo(room));
}

void CDeviceParameterDlg::showEvent(QShowEvent* event) {
  // The sheet may be shown again on another screen.
  FitToScreen();
  ShowHiddenPage(m_tabs->currentIndex());
  QDialog::showEvent(event);
}

// A page that hid itself (the laser page after a ramp down) comes back when its tab is
// chosen again or the sheet is opened again.
void CDeviceParameterDlg::ShowHiddenPage(int index) {
  if (index < 0 || index >= kPageCount || !m_pages[index]) return;
  QWidget* page = m_pages[index];
  // isHidden looks at the page's own state, so a page that is out of sight only because another
  // tab is chosen does not count as hidden.
  if (page->isHidden() && page->testAttribute(Qt::WA_WState_ExplicitShowHide)) page->show();
}

QWidget* CDeviceParameterDlg::Page(int page) const {
  return page >= 0 && page < kPageCount ? m_pages[page] : nullptr;
}

void CDeviceParameterDlg::ShowPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  m_current = page;
  m_tabs->setCurrentIndex(page);
  // Needed here as well as in OnTabChanged, since setCurrentIndex signals nothing when the tab is
  // already the current one.
  ShowHiddenPage(page);
}

void CDeviceParameterDlg::OnTabChanged(int index) {
  // QTabWidget reports -1 when it has no current tab; m_current then keeps its last value.
  if (index >= 0 && index < kPageCount) m_current = index;
  ShowHiddenPage(index);
}
