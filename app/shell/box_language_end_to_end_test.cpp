// The message boxes of the running program speak the interface language of PrefSys.ini:
// a refusal reached through the ribbon reads Chinese in the Chinese interfaces and
// English in the English one.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/factory/factory_services.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/settings_password.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/scanner_cali_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/job_test_support.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/prompt_windows.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "platform/core/profile.h"
#include "platform/serial/scripted_peer.h"

namespace {

// True when the text holds a CJK ideograph (U+4000..U+9FFF).
bool HoldsChinese(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xE4 && b <= 0xE9;
  });
}

// The text of the language the test runs in: 1 simplified, 2 traditional, else English.
std::string InLanguage(int language, const char* simplified, const char* english, const char* traditional) {
  return language == 1 ? simplified : language == 2 ? traditional : english;
}

template <class Base>
class BoxLanguageOn : public Base, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    Base::SetUp();
    std::string sys = shell::test::ReadFile(this->home / "PrefSys.ini");
    sys = std::regex_replace(sys, std::regex("Language=\\d"), "Language=" + std::to_string(GetParam()));
    shell::test::WriteFile(this->home / "PrefSys.ini", sys);
  }
  void StartAsAdministrator() {
    this->program = std::make_unique<CCorvaneProgram>(this->options);
    ASSERT_TRUE(this->program->Start());
    ASSERT_EQ(this->program->App().Params().Settings.Info.Language.Get(), GetParam());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(this->program->Frame()));
  }
  // The texts of the boxes asked for since the first one skipped.
  std::vector<std::string> Texts(size_t from = 0) const {
    std::vector<std::string> texts;
    const std::vector<IPromptService::TPrompt> asked = this->prompts.Prompts();
    for (size_t i = from; i < asked.size(); ++i) texts.push_back(asked[i].text);
    return texts;
  }
  // How often the text was shown since the first box skipped (the start-up's questions
  // may come in between).
  long Shown(size_t from, const std::string& text) const {
    const std::vector<std::string> texts = Texts(from);
    return std::count(texts.begin(), texts.end(), text);
  }
  std::string InLanguage(const char* simplified, const char* english, const char* traditional) const {
    return ::InLanguage(GetParam(), simplified, english, traditional);
  }
};

using BoxLanguage = BoxLanguageOn<shell::test::QuietProgramTest>;

// The program on a machine whose serial laser is the peer. The drivers give a laser a
// fixed time to answer, so the program runs on a paced clock: each of its sleeps lets the
// peer answer first, however loaded the machine is.
class LaserBoxLanguage : public BoxLanguageOn<shell::test::QuietProgramOnRealClockTest> {
 protected:
  platform::serial::PacedVirtualClock clock{1};
  platform::ScopedClock installedClock{clock};
  void TearDown() override {
    BoxLanguageOn::TearDown();
    if (!m_port.empty()) ::unsetenv(m_port.c_str());
  }
  // Started as administrator on machine number `machine` with its laser on the peer, the
  // window shown.
  void StartWithLaser(int machine, const platform::serial::ScriptedPeer& laser) {
    constexpr int kPort = 61;
    m_port = "CORVANE_COM" + std::to_string(kPort);
    ::setenv(m_port.c_str(), laser.DevicePath().c_str(), 1);
    shell::test::WriteFile(home / "HwConf.dat", std::to_string(machine) + "\r\n");
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
    ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
    ASSERT_NE(program->App().Cutter().Laser(), nullptr);
    program->Frame().show();
  }
  // A panel button the operator can press.
  QAbstractButton* PanelButton(int id) {
    auto* button = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(id));
    return button && button->isEnabled() ? button : nullptr;
  }

 private:
  std::string m_port;
};

TEST_P(BoxLanguage, TheFocusSearchRefusesAWrongEntryInTheInterfaceLanguage) {
  const int language = GetParam();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), language);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  const size_t started = prompts.Prompts().size();  // the start-up notice
  program->View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program->View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* start = dialog->findChild<QLineEdit*>("1104");
  ASSERT_NE(start, nullptr);
  start->selectAll();
  QTest::keyClicks(start, "3x");
  QTest::mouseClick(dialog->findChild<QPushButton*>("1128"), Qt::LeftButton);
  const char* expected = language == 1   ? "输入的不是有效数字"
                         : language == 2 ? "輸入的不是有效數字"
                                         : "The entry is not a valid number";
  EXPECT_EQ(Texts(started), std::vector<std::string>{expected});
  if (language != 1 && language != 2) {
    for (const std::string& text : Texts()) EXPECT_FALSE(HoldsChinese(text)) << text;
  }
  dialog->close();
}

// The layer window corrects a negative laser-off delay to 0 and says so (string 33280).
TEST_P(BoxLanguage, TheLayerWindowCorrectsANegativeOffDelayInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  CMainFrame& frame = program->Frame();
  frame.show();
  QToolButton* layerPara = frame.Ribbon()->Button(1767);
  ASSERT_NE(layerPara, nullptr);
  QTest::mouseClick(layerPara, Qt::LeftButton);
  QCoreApplication::processEvents();
  QWidget* dialog = program->View().Dialogs().Find("CLayerParaDlg");
  ASSERT_NE(dialog, nullptr);
  // The page shown: the window was made at start, at the operator's level, and each page
  // takes the rights of the user in front of it as it is shown.
  CLayerParaPage* page = nullptr;
  for (CLayerParaPage* p : dialog->findChildren<CLayerParaPage*>())
    if (p->isVisible()) page = p;
  ASSERT_NE(page, nullptr);
  auto* offDelay = page->findChild<QLineEdit*>("1017");
  ASSERT_NE(offDelay, nullptr);
  ASSERT_TRUE(offDelay->isEnabled());
  offDelay->selectAll();
  QTest::keyClicks(offDelay, "-5");
  const size_t before = prompts.Prompts().size();
  auto* save = dialog->findChild<QPushButton*>("1772");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(Shown(before, InLanguage("关激光延时不能为负数，将被改为0！",
                                      "Light off delay cannot be negative, it will be changed to 0!",
                                      "關雷射延時不能為負數，將被改為0！")),
            1)
      << ::testing::PrintToString(Texts(before));
  EXPECT_EQ(offDelay->text().toDouble(), 0);
  dialog->close();
}

// Generate without a new measurement is refused.
TEST_P(BoxLanguage, TheCalibrationRefusesASecondGenerationInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  program->View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program->View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr);
  const size_t before = prompts.Prompts().size();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  EXPECT_EQ(Shown(before, InLanguage("已经生成过新的校正文件，不能重复生成",
                                      "A new correction file has already been generated; it cannot be generated again",
                                      "已經生成過新的校正檔案，不能重複生成")),
            1)
      << ::testing::PrintToString(Texts(before));
  dialog->close();
}

// A Gerber file that rotates its image by an angle other than a quarter turn is opened
// without the rotation, and the operator is told so.
TEST_P(BoxLanguage, ReadOverConstructsOfAnOpenedFileAreToldInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  const std::filesystem::path file = home / "turned.gbr";
  shell::test::WriteFile(file, "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\n%IR45*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nM02*\n");
  const size_t before = prompts.Prompts().size();
  ASSERT_EQ(program->OpenDocumentFile(file.string()), 1);
  EXPECT_EQ(Shown(before, InLanguage("文件中有未处理的指令，其轮廓可能与文件的图形不同：\n"
                                 "  IR（图像旋转：图像未被旋转），首次出现于第4行\n",
                                 "The file uses constructs that are read over, so its contours may differ from its "
                                 "image:\n  IR (image rotation: the image is not rotated), first at line 4\n",
                                 "檔案中有未處理的指令，其輪廓可能與檔案的圖形不同：\n"
                                 "  IR（影像旋轉：影像未被旋轉），首次出現於第4行\n")),
            1)
      << ::testing::PrintToString(Texts(before));
}

// A machine calibrated by its own compensation gets its grid at start; a grid that
// cannot be handed over is told.
TEST_P(BoxLanguage, AFailedCorrectionUploadAtStartIsToldInTheInterfaceLanguage) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "SCANNER", "ScanCaliType", "1"));
  // The table file cannot be written where a folder of that name stands.
  std::filesystem::create_directories(home / "CorTable.txt" / "held");
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  const std::string expected = InLanguage("加载校正文件失败", "Load cali file faile", "載入校正檔案失敗");
  EXPECT_EQ(Shown(0, expected), 1) << ::testing::PrintToString(Texts());
}

// The panel's password button asks for the settings password.
TEST_P(BoxLanguage, ThePanelsPasswordPromptSpeaksTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  program->Frame().show();
  auto* unlock = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1377));
  ASSERT_NE(unlock, nullptr);
  ASSERT_TRUE(unlock->isEnabled());
  // The prompt is window 476: its caption, label and button.
  QString caption, label, button;
  QTimer::singleShot(0, [&] {
    if (auto* prompt = qobject_cast<CPasswordFactory*>(QApplication::activeModalWidget())) {
      caption = prompt->windowTitle();
      if (auto* text = prompt->findChild<QLabel*>()) label = text->text();
      if (auto* ok = prompt->findChild<QPushButton*>("1376")) button = ok->text();
      prompt->reject();
    }
  });
  QTest::mouseClick(unlock, Qt::LeftButton);
  EXPECT_EQ(caption.toStdString(), InLanguage("密码", "Password", "密碼"));
  EXPECT_EQ(label.toStdString(), InLanguage("输入密码：", "Enter the password:", "輸入密碼："));
  EXPECT_EQ(button.toStdString(), InLanguage("确定", "OK", "確定"));
}

// The panel's password button: a wrong password is refused with 33083 in the interface
// language and unlocks nothing; the settings password unlocks the protected controls.
TEST_P(BoxLanguage, ThePanelsPasswordUnlocksTheProtectedControlsAndAWrongOneIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  program->Frame().show();
  CProcessDialog* panel = program->Frame().Panel();
  auto* unlock = qobject_cast<QAbstractButton*>(panel->Control(1377));
  ASSERT_NE(unlock, nullptr);
  const int guarded[] = {1526, 1757, 1869, 2060, 2061, 2062};
  // Locked, as an operator's panel keeps them.
  for (int id : guarded) {
    ASSERT_NE(panel->Control(id), nullptr) << id;
    panel->Control(id)->setEnabled(false);
  }
  const size_t before = prompts.Prompts().size();
  shell::test::AnswerPassword("not the password");
  QTest::mouseClick(unlock, Qt::LeftButton);
  EXPECT_EQ(Shown(before, InLanguage("密码错误不能修改相关参数", "Password error, cannot modify related parameters",
                                     "密碼錯誤不能修改相關引數")),
            1)
      << ::testing::PrintToString(Texts(before));
  for (int id : guarded) EXPECT_FALSE(panel->Control(id)->isEnabled()) << id << " stays locked";

  shell::test::AnswerPassword(QString::fromStdString(LoadSettingsPassword(home.Path())));
  QTest::mouseClick(unlock, Qt::LeftButton);
  for (int id : guarded) EXPECT_TRUE(panel->Control(id)->isEnabled()) << id << " is unlocked";
}

// A broken parameter file is named at start-up in the language PrefSys.ini gives.
TEST_P(BoxLanguage, TheBrokenParameterFileWarningAtStartSpeaksTheInterfaceLanguage) {
  shell::test::WriteFile(home / "QRCodePara.ini", "[QRCODE]\r\nInvert=\r\n");
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  EXPECT_EQ(Shown(0, InLanguage("加载参数失败，QRCodePara.ini文件被损坏，请替换损坏文件",
                                "Loading the parameters failed: QRCodePara.ini is damaged. Please replace the damaged file",
                                "載入參數失敗，QRCodePara.ini檔案已損壞，請更換損壞的檔案")),
            1)
      << ::testing::PrintToString(Texts());
}

// The label a form shows beside its field.
QString FormLabel(QWidget* root, QWidget* field) {
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->buddy() == field) return label->text();
  return {};
}

// The locate-module windows, the camera tab's safe-Z row and the AOI window's reconnect
// show their templates' texts as they stand in each interface, and Enter in the module
// window adds the selected holes also where its button 1 is hidden.
TEST_P(BoxLanguage, TheVisionWindowsShowTheirTemplatesTextsAndEnterAddsTheSelection) {
  shell::test::WriteFile(home / "GlobalPara.ini",
                         "[SYSTEM]\r\nAutoSplitBlock=1\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
  shell::test::WriteFile(home / "PrefSys.ini",
                         shell::test::ReadFile(home / "PrefSys.ini") + "\r\n[SPLITBLOCK]\r\nBlockWidth=10\r\nBlockHeight=10\r\n");
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 2) << "split when opened";

  program->View().Dispatch(ID_BTN_ENTEREXITLOCATEMODULE);
  program->View().Dispatch(ID_ADDTOLOCATEMODULE);
  auto* add = dynamic_cast<CAddToLocateModuleDlg*>(program->View().Dialogs().Find("CAddToLocateModuleDlg"));
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->isVisible());
  const struct {
    const char* id;
    const char* simplified;
    const char* english;
    const char* traditional;
  } buttons[] = {{"2634", "添加选择切割孔", "Add sel drills", "添加选择切割孔"},
                 {"2635", "添加选择定位孔", "Add mark drills", "添加选择定位孔"},
                 {"2639", "删除定位点 ", "Delete mark", "删除定位点 "},
                 {"2640", "更新模块", "Update module", "更新模块"},
                 {"2641", "显示未添加模块孔", "Show not add drill", "显示未添加模块孔"},
                 {"1937", "Mark孔也添加", "Mark drill", "Mark drill"}};
  for (const auto& b : buttons) {
    auto* button = add->findChild<QAbstractButton*>(b.id);
    ASSERT_NE(button, nullptr) << b.id;
    EXPECT_EQ(button->text().toStdString(), InLanguage(b.simplified, b.english, b.traditional)) << b.id;
  }
  EXPECT_EQ(FormLabel(add, add->findChild<QWidget*>("2637")).toStdString(),
            InLanguage("Mark点模块：", "Mark modlule：", "Mark点模块："));
  QStringList groups;
  for (QGroupBox* box : add->findChildren<QGroupBox*>()) groups << box->title();
  EXPECT_TRUE(groups.contains(QString::fromStdString(InLanguage("定位点添加", "Add mark", "定位点添加"))))
      << groups.join('|').toStdString();
  // Module 1 is refused: Enter in the number field asks as button 1 does.
  auto* number = add->findChild<QLineEdit*>("1358");
  ASSERT_NE(number, nullptr);
  number->selectAll();
  QTest::keyClicks(number, "1");
  const size_t before = prompts.Prompts().size();
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_EQ(Texts(before),
            std::vector<std::string>{InLanguage("模块编号请设置成大于1的整数，其中1表示全局定位模块！",
                                                "Please set module number as a positive integer(Number 1 for global module)!",
                                                "模組編號請設定成大於1的整數，其中1表示全域性定位模組！ ")});

  program->View().Dispatch(ID_BTN_SELECT_CUT_DRILL);
  auto* select = dynamic_cast<CSelectLocatorModuleDlg*>(program->View().Dialogs().Find("CSelectLocatorModuleDlg"));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(FormLabel(select, select->findChild<QWidget*>("1358")).toStdString(),
            InLanguage("模块编号：", "Module No：", "模組編號："));

  // The camera tab: the safe-Z row reads as its template has it, the others in the language.
  program->View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kCamera);
  ASSERT_NE(page, nullptr);
  const struct {
    const char* id;
    const char* simplified;
    const char* english;
    const char* traditional;
  } zButtons[] = {{"1138", "当前位置", "Cur pos", "当前位置"},
                  {"1396", "移动", "Move", "移动"},
                  {"1134", "当前位置", "Cur Pos", "當前位置"},
                  {"1602", "移动", "Move", "移動"}};
  for (const auto& b : zButtons) {
    auto* button = page->findChild<QAbstractButton*>(b.id);
    ASSERT_NE(button, nullptr) << b.id;
    EXPECT_EQ(button->text().toStdString(), InLanguage(b.simplified, b.english, b.traditional)) << b.id;
  }
  sheet->hide();

  // Reconnect with no AOI client (the machine got its AOI station after start-up): an
  // empty box under the caption that names the failure.
  program->App().Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program->Frame().PanelCommand(1377));
  auto* aoi = program->Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(aoi, nullptr);
  ASSERT_EQ(program->App().Cutter().Aoi(), nullptr);
  const size_t asked = prompts.Prompts().size();
  QTest::mouseClick(aoi->findChild<QPushButton*>("2521"), Qt::LeftButton);
  const std::vector<IPromptService::TPrompt> shown = prompts.Prompts();
  ASSERT_EQ(shown.size(), asked + 1);
  EXPECT_EQ(shown.back().text, "");
  EXPECT_EQ(shown.back().caption, "AOI客户端创建失败!");
  EXPECT_EQ(shown.back().timeoutMs, 1000);
}

// The array window's grid key names the three kinds of block in the interface language.
TEST_P(BoxLanguage, TheArrayWindowsGridKeyNamesTheBlocksInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministrator());
  CMainFrame& frame = program->Frame();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CFrameRibbon& ribbon = *frame.Ribbon();
  QToolButton* array = ribbon.Button(ID_BTN_ARRAYPROCESS);
  ASSERT_NE(array, nullptr);
  for (int i = 0; i < ribbon.count(); ++i)
    if (ribbon.widget(i)->isAncestorOf(array)) ribbon.setCurrentIndex(i);
  ASSERT_TRUE(QTest::qWaitFor([&] { return array->isVisible(); }, 5000));
  QTest::mouseClick(array, Qt::LeftButton);
  QCoreApplication::processEvents();
  QWidget* dialog = program->View().Dialogs().Find("CArrayProcess");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  std::vector<std::string> shown;
  for (QLabel* label : dialog->findChildren<QLabel*>()) shown.push_back(label->text().toStdString());
  for (const std::string& key : {InLanguage("阵列块", "ArrayBlock", "陣列塊"), InLanguage("非阵列块", "Non-ArrayBlock", "非陣列塊"),
                                 InLanguage("已阵列块", "FinishedBlock", "已陣列塊")})
    EXPECT_EQ(std::count(shown.begin(), shown.end(), key), 1) << key;
}

INSTANTIATE_TEST_SUITE_P(Languages, BoxLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

// Machine number 19's UV laser reports a status code: the semi-automatic run does not
// start, and the operator reads the code's text in the interface language.
TEST_P(LaserBoxLanguage, TheUvLasersStatusCodeRefusesTheRunInTheInterfaceLanguage) {
  platform::serial::ScriptedPeer laser([](const std::string& request) -> std::string {
    const std::string body = request.substr(0, request.find('\r'));
    if (body.empty() || body[0] != '?') return "OK      \r\n";
    std::string value = body == "?STA" ? "3" : "0";  // laser head too hot
    value.resize(8, ' ');
    return value + "\r\n";
  });
  ASSERT_NO_FATAL_FAILURE(StartWithLaser(19, laser));
  // The start-up's laser commands may still be answered on a loaded machine: the run is
  // pressed once the laser gives its status code, so the refusal is what is tested.
  XILaser* uv = program->App().Cutter().Laser();
  ASSERT_TRUE(QTest::qWaitFor([&] { return uv->GetErrorCode() == 3; }, 20000));
  QAbstractButton* repeat = PanelButton(1033);
  ASSERT_NE(repeat, nullptr);
  const size_t before = prompts.Prompts().size();
  shell::test::CLogLines log;
  QTest::mouseClick(repeat, Qt::LeftButton);
  EXPECT_EQ(Shown(before, InLanguage("激光头温度过高不能加工！", "Laser head temperature too high: the job cannot be cut!",
                                      "雷射頭溫度過高不能加工！")),
            1)
      << ::testing::PrintToString(Texts(before));
  // The log speaks the interface language too.
  EXPECT_TRUE(log.Has(InLanguage("激光头温度过高不能加工", "Laser head temperature too high: the job cannot be cut",
                                 "雷射頭溫度過高不能加工")));
  EXPECT_FALSE(program->Frame().Control()->IsCycleRunning());
}

// Machine number 32's laser reports code 26, the vendor's fault 30: Start refuses with
// the fault in the interface language.
TEST_P(LaserBoxLanguage, TheMachine32LasersFaultRefusesTheStartInTheInterfaceLanguage) {
  // 55, group, command, 03, three data bytes, sum: the status query (46 34) gets the code
  // in byte 5; every other frame is acknowledged with its own bytes.
  platform::serial::ScriptedPeer laser(
      [](const std::string& request) -> std::string {
        if (request.size() >= 3 && static_cast<unsigned char>(request[1]) == 0x46 &&
            static_cast<unsigned char>(request[2]) == 0x34)
          return std::string("\x55\x46\x34\x03\x00", 5) + char(26) + std::string(4, '\0');
        return request;
      },
      "");
  // A fly-cut machine starts without a job split into blocks.
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "SupportFlyCut", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "FlyCutType", "1"));
  ASSERT_NO_FATAL_FAILURE(StartWithLaser(32, laser));
  QAbstractButton* start = PanelButton(1940);
  ASSERT_NE(start, nullptr);
  const size_t before = prompts.Prompts().size();
  shell::test::CLogLines log;
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(Shown(before, InLanguage("华快激光器：30 种子源频率失锁,不能加工！",
                                      "Huakuai laser: 30 seed source frequency lock lost; the job cannot be cut!",
                                      "華快雷射：30 種子源頻率失鎖,不能加工！")),
            1)
      << ::testing::PrintToString(Texts(before));
  // The vendor's text is logged as it stands, whatever the language.
  EXPECT_TRUE(log.Has("华快激光器：30 种子源频率失锁,不能加工"));
  EXPECT_FALSE(program->Frame().Control()->IsCycleRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, LaserBoxLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
