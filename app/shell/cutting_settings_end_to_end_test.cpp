// Cutting settings as the operator reaches them in the running program: the layer
// window's Global tab with its sky-writing and spiral windows, and the device sheet's
// platform page, on the simulated machine's data root.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/settings_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {

class CuttingSettingsEndToEnd : public shell::test::QuietProgramTest {
 protected:
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
  }
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    QCoreApplication::processEvents();
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  }
  // Presses a ribbon button as the operator does: on its tab, with the mouse.
  void Ribbon(int id) {
    CFrameRibbon& ribbon = *program->Frame().Ribbon();
    QToolButton* button = ribbon.Button(id);
    ASSERT_NE(button, nullptr) << "no ribbon button " << id;
    program->Frame().show();
    for (int i = 0; i < ribbon.count(); ++i)
      if (ribbon.widget(i)->isAncestorOf(button)) ribbon.setCurrentIndex(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  static void Click(QWidget* root, int id) {
    auto* b = Find<QAbstractButton>(root, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << id;
    // A check or radio box takes the click on its indicator, at its left end.
    const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(5, b->height() / 2) : b->rect().center());
    QCoreApplication::processEvents();
  }
  // The layer window (ribbon "Para", 1767) on its Global tab; the page.
  QWidget* OpenGlobalPage() {
    Ribbon(1767);
    QWidget* dialog = program->View().Dialogs().Find("CLayerParaDlg");
    if (!dialog || !dialog->isVisible()) return nullptr;
    auto* tabs = Find<QTabWidget>(dialog, 1770);
    QWidget* page = Find(dialog, 101);
    if (!tabs || !page) return nullptr;
    tabs->setCurrentWidget(page);
    QCoreApplication::processEvents();
    return page;
  }
  std::string LastPrompt() const {
    const auto boxes = prompts.Prompts();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
  static bool HasLabel(QWidget* root, const char* text) {
    for (QLabel* label : root->findChildren<QLabel*>())
      if (label->text() == QString::fromUtf8(text)) return true;
    return false;
  }
};

// Sky Mark (1376) on a machine with the maker's scan board (ScanerType 0) opens the
// corner-smoothing window; its Save stores the three values in PrefCtrl.ini and in the
// settings the executor cuts with. A second click shows the same window.
TEST_F(CuttingSettingsEndToEnd, SkyMarkOpensTheSmoothingWindowThatSavesPrefCtrl) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "SCANNER", "ScanerType", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* page = OpenGlobalPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  auto* smooth = page->findChild<QDialog*>("569");
  ASSERT_NE(smooth, nullptr) << "ScanerType 0 opens the smoothing window";
  ASSERT_TRUE(smooth->isVisible());
  EXPECT_EQ(smooth->windowTitle(), QString::fromUtf8("空飞参数"));
  auto* use = Find<QCheckBox>(smooth, 1937);
  ASSERT_NE(use, nullptr);
  EXPECT_FALSE(use->isChecked()) << "off by default";
  EXPECT_EQ(Find<QLineEdit>(smooth, 2148)->text(), "2");
  EXPECT_EQ(Find<QLineEdit>(smooth, 2149)->text(), "90");
  use->setChecked(true);
  Find<QLineEdit>(smooth, 2148)->setText("1.5");
  Find<QLineEdit>(smooth, 2149)->setText("60");
  ASSERT_NO_FATAL_FAILURE(Click(smooth, 1612));
  EXPECT_EQ(LastPrompt(), "保存成功") << "in the simplified interface";
  const std::filesystem::path file = home / "PrefCtrl.ini";
  EXPECT_EQ(platform::profile::GetInt(file, "CONTROLPARA", "SkyWritingForwardRadius", -1), 1);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(file, "CONTROLPARA", "SmoothRadius", "0")), 1.5);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(file, "CONTROLPARA", "SmoothAngle", "0")), 60);
  const TControlParaInfo& c = program->App().Params().ControlPara.Info;
  EXPECT_EQ(c.SkyWritingForwardRadius.Get(), 1);
  EXPECT_DOUBLE_EQ(c.SmoothAngle.Get(), 60);

  smooth->hide();
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  EXPECT_EQ(page->findChildren<QDialog*>("569").size(), 1) << "made once";
  EXPECT_TRUE(smooth->isVisible()) << "shown again";
  EXPECT_EQ(Find<QLineEdit>(smooth, 2148)->text(), "1.5");
}

// With the RTC5 card (ScanerType 1) Sky Mark opens the card's sky-writing window, in
// simplified Chinese with its units; Save stores the mode and the five values. Any
// other scanner type opens nothing.
TEST_F(CuttingSettingsEndToEnd, SkyMarkOpensTheCardWindowForTheRtc5AndNothingForOtherScanners) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "SCANNER", "ScanerType", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* page = OpenGlobalPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  EXPECT_EQ(page->findChild<QDialog*>("569"), nullptr);
  auto* card = page->findChild<QDialog*>("2198");
  ASSERT_NE(card, nullptr) << "ScanerType 1 opens the card's window";
  ASSERT_TRUE(card->isVisible());
  EXPECT_EQ(card->windowTitle(), "SkyWriting");
  EXPECT_TRUE(HasLabel(card, "振镜滞后：")) << "simplified Chinese in every language";
  EXPECT_TRUE(HasLabel(card, "us")) << "the times carry their unit";
  EXPECT_TRUE(HasLabel(card, "。")) << "the angle carries its unit";
  ASSERT_NO_FATAL_FAILURE(Click(card, 2202));
  const std::pair<int, const char*> values[] = {{2204, "12"}, {2205, "-3"}, {2206, "40"}, {2207, "50"}, {2208, "25.5"}};
  for (const auto& [id, text] : values) Find<QLineEdit>(card, id)->setText(QString::fromUtf8(text));
  ASSERT_NO_FATAL_FAILURE(Click(card, 1612));
  EXPECT_EQ(LastPrompt(), "Save ok") << "in the English interface";
  const std::filesystem::path file = home / "PrefCtrl.ini";
  EXPECT_EQ(platform::profile::GetInt(file, "CONTROLPARA", "SkyWritingMode", -1), 2);
  EXPECT_EQ(platform::profile::GetInt(file, "CONTROLPARA", "Timelag", 0), 12);
  EXPECT_EQ(platform::profile::GetInt(file, "CONTROLPARA", "LaserOnShift", 0), -3);
  EXPECT_EQ(platform::profile::GetInt(file, "CONTROLPARA", "NposTime", 0), 50);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(file, "CONTROLPARA", "LimitAngle", "0")), 25.5);

  // A scanner of another kind has no sky-writing window.
  card->hide();
  program->App().Params().DevicePara.Info.ScanerType = 2;
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  EXPECT_FALSE(card->isVisible());
  EXPECT_EQ(page->findChild<QDialog*>("569"), nullptr);
}

// Spiral (2067), shown when GlobalPara UseSpiralCut is on, opens the twelve layer pages
// filled from SpiralPara.ini as start-up read it; each page gives its lengths in mm and
// the reminder about the initial radius. Save writes all twelve sections.
TEST_F(CuttingSettingsEndToEnd, SpiralWindowShowsTheStoredRecordsAndSavesAllTwelveLayers) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseSpiralCut", "1"));
  shell::test::WriteFile(home / "SpiralPara.ini",
                         "[SpiralPara1]\r\nUseSpiralCut=1\r\nTargetRadius=0.5000\r\nSpiralDistance=0.0200\r\n"
                         "InitRadius=0.0500\r\nSpiralOutCircle=2\r\nSpiralInCircle=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* page = OpenGlobalPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(page, 2067));
  auto* spiral = page->findChild<QDialog*>("592");
  ASSERT_NE(spiral, nullptr);
  ASSERT_TRUE(spiral->isVisible());
  EXPECT_EQ(spiral->windowTitle(), QString::fromUtf8("螺旋线"));
  auto* tabs = Find<QTabWidget>(spiral, 511);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 12);
  EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("图层1"));
  EXPECT_EQ(tabs->tabText(11), QString::fromUtf8("图层12"));
  QWidget* first = tabs->widget(0);
  EXPECT_TRUE(Find<QCheckBox>(first, 1937)->isChecked());
  EXPECT_EQ(Find<QLineEdit>(first, 2181)->text(), "0.5000");
  EXPECT_EQ(Find<QLineEdit>(first, 2183)->text(), "2");
  int millimetres = 0;
  for (QLabel* label : first->findChildren<QLabel*>()) millimetres += label->text() == "mm";
  EXPECT_EQ(millimetres, 3) << "target, distance and initial radius in mm";
  EXPECT_TRUE(HasLabel(first, "注：初始半径必须大于 0"));

  tabs->setCurrentIndex(2);
  QWidget* third = tabs->widget(2);
  Find<QCheckBox>(third, 1937)->setChecked(true);
  Find<QLineEdit>(third, 2181)->setText("0.8");
  Find<QLineEdit>(third, 2180)->setText("0.03");
  Find<QLineEdit>(third, 2182)->setText("0.1");
  Find<QLineEdit>(third, 2183)->setText("3");
  Find<QLineEdit>(third, 2184)->setText("4");
  ASSERT_NO_FATAL_FAILURE(Click(spiral, 1612));
  EXPECT_EQ(LastPrompt(), "保存成功！") << "in the simplified interface";
  const std::filesystem::path file = home / "SpiralPara.ini";
  EXPECT_EQ(platform::profile::GetString(file, "SpiralPara1", "TargetRadius", ""), "0.5000") << "kept";
  EXPECT_EQ(platform::profile::GetInt(file, "SpiralPara3", "UseSpiralCut", 0), 1);
  EXPECT_EQ(platform::profile::GetString(file, "SpiralPara3", "TargetRadius", ""), "0.8000");
  EXPECT_EQ(platform::profile::GetString(file, "SpiralPara3", "SpiralDistance", ""), "0.0300");
  EXPECT_EQ(platform::profile::GetString(file, "SpiralPara3", "InitRadius", ""), "0.1000");
  EXPECT_EQ(platform::profile::GetInt(file, "SpiralPara3", "SpiralOutCircle", 0), 3);
  EXPECT_EQ(platform::profile::GetInt(file, "SpiralPara3", "SpiralInCircle", 0), 4);
  EXPECT_EQ(platform::profile::GetString(file, "SpiralPara12", "InitRadius", ""), "0.0000") << "page 12 untouched";
}

// The spiral window's layer tabs and its initial-radius reminder in each interface
// language; the English pages have no reminder.
class SpiralWindowLanguage : public CuttingSettingsEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(SpiralWindowLanguage, TabsAndReminderAreInTheInterfaceLanguage) {
  struct TExpected {
    const char* first;
    const char* last;
    const char* reminder;  // empty: none
  };
  const TExpected byLanguage[] = {{"Layer1", "Layer12", ""},
                                  {"图层1", "图层12", "注：初始半径必须大于 0"},
                                  {"圖層1", "圖層12", "注：初始半徑必須大於0"}};
  const int language = GetParam();
  const TExpected& expected = byLanguage[language];
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseSpiralCut", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* page = OpenGlobalPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(page, 2067));
  auto* spiral = page->findChild<QDialog*>("592");
  ASSERT_NE(spiral, nullptr);
  auto* tabs = Find<QTabWidget>(spiral, 511);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 12);
  EXPECT_EQ(tabs->tabText(0), QString::fromUtf8(expected.first));
  EXPECT_EQ(tabs->tabText(11), QString::fromUtf8(expected.last));
  for (const int tab : {0, 11}) {
    QStringList notes;
    for (QLabel* label : tabs->widget(tab)->findChildren<QLabel*>())
      if (label->text().startsWith(QString::fromUtf8("注："))) notes << label->text();
    if (*expected.reminder) {
      EXPECT_EQ(notes, QStringList{QString::fromUtf8(expected.reminder)}) << "page " << tab + 1;
    } else {
      EXPECT_TRUE(notes.isEmpty()) << notes.join('|').toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SpiralWindowLanguage, ::testing::Values(0, 1, 2));

// Without the global spiral switch the Global tab does not offer the spiral window.
TEST_F(CuttingSettingsEndToEnd, TheSpiralButtonIsHiddenWhileSpiralCuttingIsOff) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* page = OpenGlobalPage();
  ASSERT_NE(page, nullptr);
  auto* spiral = Find<QAbstractButton>(page, 2067);
  ASSERT_NE(spiral, nullptr);
  EXPECT_FALSE(spiral->isVisible());
  EXPECT_TRUE(Find<QAbstractButton>(page, 1376)->isVisible());
}

// The platform page (Device/Device Plat, 1813): locked when shown, a wrong password
// keeps it locked, the settings password opens it; "Cur pos" and "CCD pos" give the
// stage's absolute position (with the camera offset), Save writes the current
// platform's keys and clears the micro-drill values, and platform 2 has keys of its own.
TEST_F(CuttingSettingsEndToEnd, PlatformPageUnlocksTakesPositionsAndSavesTheCurrentPlatform) {
  const std::filesystem::path prefDev = home / "PrefDev.ini";
  ASSERT_TRUE(platform::profile::WriteString(prefDev, "CCD", "OBSC_X", "10"));
  ASSERT_TRUE(platform::profile::WriteString(prefDev, "CCD", "OBSC_Y", "-5"));
  ASSERT_TRUE(platform::profile::WriteString(prefDev, "MCC", "UseMicroDrillMode", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_WORKTABBLE_PARA));
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kWorkTable);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->isVisible());
  const auto box = [page](int id) { return Find<QLineEdit>(page, id); };
  EXPECT_FALSE(box(1411)->isEnabled()) << "locked when shown";
  EXPECT_FALSE(Find(page, 1614)->isEnabled());
  EXPECT_TRUE(Find(page, 1773)->isEnabled()) << "Save stays open";

  // The password prompt (476) answered with a text.
  const auto answer = [](const QString& text) { shell::test::AnswerPassword(text); };
  answer("wrong");
  ASSERT_NO_FATAL_FAILURE(Click(page, 1379));
  EXPECT_EQ(LastPrompt(), settings::Text(settings::kTextPasswordError));
  EXPECT_FALSE(box(1411)->isEnabled());
  answer("mop947");
  ASSERT_NO_FATAL_FAILURE(Click(page, 1379));
  ASSERT_TRUE(box(1411)->isEnabled()) << "the password opens the page";

  XIMCC* mcc = program->App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&px, &py, &third, &fourth);
  mcc->GetOrigin1(&ox, &oy);
  ASSERT_NO_FATAL_FAILURE(Click(page, 1614));
  EXPECT_EQ(box(1411)->text().toStdString(), platform::FormatC("%.3f", ox + px));
  EXPECT_EQ(box(1417)->text().toStdString(), platform::FormatC("%.3f", oy + py));
  ASSERT_NO_FATAL_FAILURE(Click(page, 1422));
  EXPECT_EQ(box(1411)->text().toStdString(), platform::FormatC("%.3f", ox + px + 10));
  EXPECT_EQ(box(1417)->text().toStdString(), platform::FormatC("%.3f", oy + py - 5));
  box(1329)->setText("5");
  box(1330)->setText("6");
  ASSERT_NO_FATAL_FAILURE(Click(page, 1773));
  EXPECT_EQ(LastPrompt(), settings::Text(settings::kTextSaveSuccess));
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefDev, "MCC", "LocPosAbsX", "")), 5);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefDev, "MCC", "LoadPosAbsX", "")), ox + px + 10);
  EXPECT_EQ(platform::profile::GetInt(prefDev, "MCC", "UseMicroDrillMode", -1), 0);

  // Platform 2: its own keys, shown when the executor switches to it.
  program->App().Cutter().SelectPlatform(2);
  QCoreApplication::processEvents();
  box(1411)->setText("33");
  ASSERT_NO_FATAL_FAILURE(Click(page, 1773));
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefDev, "MCC", "LoadPosAbsX2", "")), 33);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefDev, "MCC", "LoadPosAbsX", "")), ox + px + 10)
      << "platform 1 keeps its value";
  program->App().Cutter().SelectPlatform(1);
  QCoreApplication::processEvents();

  // Reset starts the run time again; shown again, the page is locked.
  ASSERT_NO_FATAL_FAILURE(Click(page, 3345));
  EXPECT_EQ(box(3344)->text(), "00 : 00 : 00");
  page->hide();
  page->show();
  EXPECT_FALSE(box(1411)->isEnabled()) << "locked at every showing";
}

// The platform page's Save logs "Save plat parameter" in the interface language.
TEST_F(CuttingSettingsEndToEnd, PlatformPageSaveIsLoggedInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_WORKTABBLE_PARA));
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kWorkTable);
  ASSERT_NE(page, nullptr);
  const int before = res::InterfaceLanguage();
  const std::pair<int, const char*> languages[] = {{1, "保存平台参数"}, {2, "儲存平臺引數"}, {3, "Save plat parameter"}};
  for (const auto& [language, text] : languages) {
    res::SetInterfaceLanguage(language);
    ASSERT_NO_FATAL_FAILURE(Click(page, 1773));
    // The log file is GBK; its writer may be a moment behind.
    const std::string wanted = platform::Utf8ToGbk(text).value_or("?");
    const auto logged = [this, &wanted] {
      CLogger::GetInstance()->Flush();
      std::string log;
      std::error_code ec;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path(), ec))
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "Log")
          log += shell::test::ReadFile(entry.path());
      return log.find(wanted) != std::string::npos;
    };
    EXPECT_TRUE(shell::test::WaitUntil(logged, 5000)) << language;
  }
  res::SetInterfaceLanguage(before);
}

// Move to the location position on a stage the controller will not move: the operator
// is not told that the typed numbers are no numbers.
TEST_F(CuttingSettingsEndToEnd, PlatformPageMoveToAPositionTheStageRefusesIsNotCalledABadNumber) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_WORKTABBLE_PARA));
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kWorkTable);
  ASSERT_NE(page, nullptr);
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  ASSERT_NO_FATAL_FAILURE(Click(page, 1379));
  Find<QLineEdit>(page, 1329)->setText("1e9");
  Find<QLineEdit>(page, 1330)->setText("1e9");
  const size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  for (size_t i = before; i < prompts.Prompts().size(); ++i) EXPECT_NE(prompts.Prompts()[i].text, "请输入一个数字");
  // The refused move's limit report can come in after this click: look among the new
  // prompts, not at the last one.
  Find<QLineEdit>(page, 1329)->setText("abc");
  const size_t beforeText = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(page, 1376));
  bool refused = false;
  for (size_t i = beforeText; i < prompts.Prompts().size(); ++i)
    refused = refused || prompts.Prompts()[i].text == "请输入一个数字";
  EXPECT_TRUE(refused) << "a text that is no number is still refused";
}

}  // namespace
