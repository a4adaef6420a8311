// Texts of the running program's set-up windows in the interface language of
// PrefSys.ini: the locate-module list, the power check's units, the block split's size
// warnings and the IO window's signal names, each read as the operator sees them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>

#include "app/res/dialog_texts.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/factory/factory_services.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/power_check_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {

// One text in the three languages.
struct TThreeTexts {
  // The tests fill these three by position, so their order must stay simplified, traditional,
  // English.
  const char* simplified;
  const char* traditional;
  const char* english;
};

// The test parameter is the language number. A test first edits whatever ini files it needs, then
// calls Start, and compares what the windows show with the text In picks.
class OperatorTexts : public shell::test::QuietProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  // The assertions here leave this function alone, not the test that called it, so callers wrap it
  // in ASSERT_NO_FATAL_FAILURE.
  void Start() {
    // Written before the program is created, because the language is taken up at start; the check
    // on Language below confirms that it arrived.
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(GetParam())));
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), GetParam());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  }
  std::string In(const TThreeTexts& t) const {
    // 1 picks simplified and 2 traditional; any other number, 0 among them, picks English.
    return GetParam() == 1 ? t.simplified : GetParam() == 2 ? t.traditional : t.english;
  }
  // The texts of the boxes asked for since the first one skipped.
  std::vector<std::string> Told(size_t from) const {
    std::vector<std::string> texts;
    const std::vector<IPromptService::TPrompt> asked = prompts.Prompts();
    // from is the number of prompts noted before an action. With 3 noted and 5 asked by now, the
    // texts at index 3 and 4 are returned.
    for (size_t i = from; i < asked.size(); ++i) texts.push_back(asked[i].text);
    return texts;
  }
  // The unit shown right of a field: the label laid in the field's own cell.
  static std::string UnitOf(QWidget& window, int id) {
    QWidget* field = window.findChild<QWidget*>(QString::number(id));
    // Returned as text, so that a failed comparison names the missing field instead of crashing on
    // a null pointer.
    if (!field) return "no field " + std::to_string(id);
    for (QHBoxLayout* cell : window.findChildren<QHBoxLayout*>()) {
      // Skips layouts that do not hold the field, and those where nothing stands beside it.
      if (cell->indexOf(field) < 0 || cell->count() < 2) continue;
      // The cast gives null for a spacer or another kind of widget, and the search goes on.
      if (auto* unit = qobject_cast<QLabel*>(cell->itemAt(1)->widget())) return unit->text().toStdString();
    }
    // Empty means that the field exists but has no unit label, which the correction factor's check
    // relies on.
    return "";
  }
  // Every label's text of the window.
  static std::vector<std::string> Labels(QWidget& window) {
    std::vector<std::string> texts;
    for (QLabel* l : window.findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    return texts;
  }
  static bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// The add-to-module window lists the locator's modules by number.
TEST_P(OperatorTexts, TheModuleListNamesEachModuleInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Sets the block mode by hand, which saves splitting a drawing first.
  program->Doc().m_jobData.m_nBlockMode = 2;
  program->View().Dispatch(ID_BTN_ENTEREXITLOCATEMODULE);
  program->View().Dispatch(ID_ADDTOLOCATEMODULE);
  auto* add = dynamic_cast<CAddToLocateModuleDlg*>(program->View().Dialogs().Find("CAddToLocateModuleDlg"));
  ASSERT_NE(add, nullptr);
  // The modules are put in after the window has opened, so the click on 2640 has to bring them
  // into the list. The numbers 2 and 5 leave a gap on purpose: the second row must read 5, which a
  // text made from the row index would not.
  program->App().Locator().m_LocateModules = {{2, {}}, {5, {}}};
  QTest::mouseClick(add->findChild<QPushButton*>("2640"), Qt::LeftButton);
  auto* list = add->findChild<QComboBox*>("2637");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0).toStdString(), In({"模块2", "模組2", "Module 2"}));
  EXPECT_EQ(list->itemText(1).toStdString(), In({"模块5", "模組5", "Module 5"}));
  add->close();
}

// The power check of a one-detector machine shows the unit beside each of its fields.
TEST_P(OperatorTexts, ThePowerCheckShowsItsUnitsInTheInterfaceLanguage) {
  // Has to come before Start, which creates the program that reads the setting.
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_NO_FATAL_FAILURE(Start());
  program->View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* test = page->findChild<QPushButton*>("1377");
  ASSERT_NE(test, nullptr);
  QTest::mouseClick(test, Qt::LeftButton);
  // Searched below the page, since the click on the test button makes the window as a descendant
  // of it.
  auto* check = page->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr);
  // Makes sure that the expected variant of the power check opened before its field ids are used.
  ASSERT_EQ(check->objectName(), "545");
  EXPECT_EQ(UnitOf(*check, 2032), "w");
  EXPECT_EQ(UnitOf(*check, 2025), In({"次", "次", "times"}));
  EXPECT_EQ(UnitOf(*check, 2024), "ms");
  EXPECT_EQ(UnitOf(*check, 2039), "%");
  EXPECT_EQ(UnitOf(*check, 2115), "") << "the correction factor has no unit";
  check->close();
  sheet->close();
}

// A block wider or higher than the scanner field is told when it is typed.
TEST_P(OperatorTexts, TheBlockSplitTellsAnOversizedBlockInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto& device = program->App().Params().DevicePara.Info;
  const double maxWidth = device.MaxBlockWidth.Get(), maxHeight = device.MaxBlockHeight.Get();
  // These bounds make one warning per field certain. "60" is typed key by key, so the field first
  // holds 6, which must lie below the maximum and stay silent, and then 60, which must lie above
  // it and warn.
  ASSERT_LT(maxWidth, 60);
  ASSERT_LT(maxHeight, 60);
  ASSERT_GT(maxWidth, 6);
  ASSERT_GT(maxHeight, 6);
  program->View().Dispatch(ID_SPLITBLOCK);
  auto* dialog = program->View().findChild<QDialog*>(QString::number(IDD_SPLIT_BLOCK));
  ASSERT_NE(dialog, nullptr);
  // The two size messages are one text in every interface language.
  const struct {
    int edit;
    const char* message;
    double maximum;
  } cases[] = {
      {32885, "当前块宽度值（ %gmm ）大于最大宽度值（ %gmm）.", maxWidth},
      {32886, "当前块高度值（ %gmm ）大于最大允许高度值（ %gmm）!", maxHeight},
  };
  // The undo buttons and the regular-figure group, in the operator's words.
  EXPECT_EQ(dialog->findChild<QPushButton*>("1376")->text().toStdString(), In({"撤销分块", "復原分塊", "Undo split"}));
  // This button keeps the data when it undoes the split, so its wording must differ from the plain
  // undo.
  EXPECT_EQ(dialog->findChild<QPushButton*>("2568")->text().toStdString(),
            In({"撤销分块保留数据", "復原分塊保留資料", "Undo split retain data"}));
  // Beside it, in every language, that it overwrites the drawing's .dxf file.
  auto* note = dialog->findChild<QLabel*>("overwriteNote");
  ASSERT_NE(note, nullptr);
  // The traditional wording is looked up with language number 2 instead of being spelled out, so
  // this expectation follows the text table.
  EXPECT_EQ(note->text().toStdString(),
            In({"注意：此操作会覆盖同等目录下dxf文件", res::DialogText("注意：此操作会覆盖同等目录下dxf文件", 2),
                "Note: this overwrites the .dxf file of the same name in that folder"}));
  std::vector<std::string> groups;
  // The titles are gathered first so that a failure can print what the window really shows.
  for (QGroupBox* g : dialog->findChildren<QGroupBox*>()) groups.push_back(g->title().toStdString());
  EXPECT_TRUE(Holds(groups, In({"规则图形自动计算分块参数", "規則圖形自動計算分塊參數",
                                "Automatically calculate the block parameters to regular figures"})))
      << ::testing::PrintToString(groups);
  for (const auto& c : cases) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::number(c.edit));
    ASSERT_NE(edit, nullptr) << c.edit;
    // Noted anew for each field, so the warning of the width does not count for the height.
    const size_t before = prompts.Prompts().size();
    // With the old text selected, the typed digits replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "60");
    // Comparing the whole list also fails on a second warning. %g prints 60.0 as "60".
    EXPECT_EQ(Told(before), std::vector<std::string>{platform::FormatC(c.message, 60.0, c.maximum)})
        << c.edit;
  }
  dialog->close();
}

// The IO window of a roll-material machine names every signal and the knives' inputs,
// which read "down in place" once the knife check is on.
TEST_P(OperatorTexts, TheIoWindowNamesItsSignalsInTheInterfaceLanguage) {
  std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
  const size_t at = dev.find("AxisCtrlMode=0");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of "AxisCtrlMode=0", so the setting is exchanged in place and the rest of the
  // file stays as it was.
  dev.replace(at, 14, "AxisCtrlMode=2");
  shell::test::WriteFile(home / "PrefDev.ini", dev);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Confirms that the edited file was really read; otherwise the checks below would run on another
  // kind of machine.
  ASSERT_EQ(program->App().Params().DevicePara.Info.AxisCtrlMode.Get(), 2);
  CMainFrame& frame = program->Frame();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QToolButton* io = frame.Ribbon()->Button(1803);
  ASSERT_NE(io, nullptr);
  // Used for both openings. It looks the window up again each time, so the caller never relies on
  // a pointer from the earlier opening.
  const auto openIo = [&] {
    QTest::mouseClick(io, Qt::LeftButton);
    // Lets pending events run before the window is looked up.
    QCoreApplication::processEvents();
    return program->View().Dialogs().Find("CIOStatusDialog");
  };
  QWidget* window = openIo();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  const std::vector<std::string> labels = Labels(*window);
  // An input is named under its bit number, an output under its button.
  for (const std::string& signal : {"1\n" + In({"开始", "開始", "Start"}), "12\n" + In({"激光器报警", "雷射器報警", "Laser alarm"}),
                                    In({"红灯", "紅燈", "Red lamp"}), In({"功率计弹出", "功率計彈出", "Power meter out"})})
    EXPECT_TRUE(Holds(labels, signal)) << signal << " in " << ::testing::PrintToString(labels);
  // Captures the variable window by reference, so after the reopening below it reads the labels of
  // the new window.
  const auto knife = [&window](int id) {
    auto* l = window->findChild<QLabel*>(QString::number(id));
    return l ? l->text().toStdString() : "no label " + std::to_string(id);
  };
  EXPECT_EQ(knife(2524), In({"裁刀1抬起到位", "裁刀1抬起到位", "Knife 1 up in place"}));
  EXPECT_EQ(knife(2525), In({"裁刀2抬起到位", "裁刀2抬起到位", "Knife 2 up in place"}));
  window->close();

  // Changed in memory while the window is closed; the new wording is then expected from the next
  // opening, without a restart.
  program->App().Params().CoilAutoProc.Info.CheckKnifeDownUpInplace = 1;
  window = openIo();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(knife(2524), In({"裁刀1下降到位", "裁刀1下降到位", "Knife 1 down in place"}));
  EXPECT_EQ(knife(2525), In({"裁刀2下降到位", "裁刀2下降到位", "Knife 2 down in place"}));
  window->close();
}

// The layer window's set list asks before it deletes a set and before it switches to
// another.
TEST_P(OperatorTexts, TheLayerSetQuestionsAskInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  program->View().Dispatch(ID_LAYER_PARA);
  auto* dialog = dynamic_cast<CLayerParaDlg*>(program->View().Dialogs().Find("CLayerParaDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* list = dialog->findChild<QListWidget*>("1920");
  auto* name = dialog->findChild<QLineEdit*>("1919");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(name, nullptr);
  // Adds a set of its own, so that there are two to switch between and the new one is current.
  name->setText("Thin copper");
  QTest::mouseClick(dialog->findChild<QPushButton*>("1048"), Qt::LeftButton);
  ASSERT_GT(list->count(), 1);
  ASSERT_EQ(list->currentItem()->text().toStdString(), "Thin copper");

  size_t before = prompts.Prompts().size();
  // The answer has to be prepared before the click, as the question is asked and answered while
  // the click is handled.
  prompts.ScriptAnswer(IPromptService::kNo);
  QTest::mouseClick(dialog->findChild<QPushButton*>("1192"), Qt::LeftButton);
  EXPECT_EQ(Told(before), std::vector<std::string>{In({"点'是(Y)'删除，点'否(N)'取消", "點'是(Y)'刪除，點'否(N)'取消",
                                                        "Click Yes to delete and no to cancel"})});

  // Counted again, so that the deletion question above is left out of the next comparison.
  before = prompts.Prompts().size();
  prompts.ScriptAnswer(IPromptService::kNo);
  // An item view takes its mouse events on the viewport, and the row's rectangle is in viewport
  // coordinates too. Clicking the first row asks to leave the set just added.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(Told(before),
            std::vector<std::string>{In({"点'是(Y)'切换配置参数，点'否(N)'取消操作", "點'是(Y)'切換配置參數，點'否(N)'取消操作",
                                         "Click 'Yes (y)' to switch configuration parameters, and click 'no (n)' to "
                                         "cancel the operation"})});
  EXPECT_EQ(list->currentItem()->text().toStdString(), "Thin copper") << "No keeps the set";
  dialog->close();
}

// The manual split refuses a contour that already has its block, and a selection wider
// than the scanner field.
TEST_P(OperatorTexts, TheManualSplitRefusesInTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  // The later change to 2 proves something only if the drawing starts without blocks.
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 1) << "opened without blocks";
  program->View().Dispatch(ID_BTN_MANUAL_BLOCK);
  // The dialog names itself after its template number.
  auto* manual = program->View().findChild<QDialog*>("541");
  ASSERT_NE(manual, nullptr);
  GxEngineHandle shown = ShownBlock(program->App().LayerTable().Window());
  std::vector<Handle(DVDrill)> pads;
  for (const Handle(DVDrill)& d : CanvasDrills(shown, IsDrillUsable))
    if (d->m_nLayerId >= 8 && d->m_nLayerId <= 19) pads.push_back(d);
  // One pad becomes a block and another has to stay outside it for the size check.
  ASSERT_GE(pads.size(), 2u);
  const auto addAsBlock = [&](const Handle(DVDrill)& pad) {
    // Clears the earlier selection, so that each attempt concerns this one pad.
    gxBlockUnselect(shown);
    EXPECT_EQ(gxBlockSelectEnt(shown, pad->m_hEntity, 1), 1);
    const size_t before = prompts.Prompts().size();
    // The fields keep their initial values, 0 rows, 0 columns and a margin of 0.5, which pass the
    // dialog's check, so any message comes from the split itself.
    QTest::mouseClick(manual->findChild<QPushButton*>("1376"), Qt::LeftButton);
    return Told(before);
  };
  EXPECT_EQ(addAsBlock(pads[0]), std::vector<std::string>{}) << "the first pad makes a block";
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 2);
  EXPECT_EQ(addAsBlock(pads[0]),
            std::vector<std::string>{In({"选择孔有已经分块", "選擇孔有已經分塊", "Some of the selected drills have been blocked"})});
  // A pad that already belonged to a block could be refused for that reason, and the size would
  // not be tested.
  ASSERT_EQ(pads.back()->m_pOwnerBlock, nullptr) << "a pad outside the new block";
  // Changed while the dialog is open. It reads the device limits afresh at each click, so the next
  // attempt already meets the tiny field, though the size fields still show the old values.
  program->App().Params().DevicePara.Info.MaxBlockWidth = 0.001;
  program->App().Params().DevicePara.Info.MaxBlockHeight = 0.001;
  EXPECT_EQ(addAsBlock(pads.back()),
            std::vector<std::string>{In({"选择孔范围大于块范围不能分块", "選擇孔範圍大於塊範圍不能分塊",
                                         "The selected drill range is larger than the block range and cannot be "
                                         "divided into blocks"})});
  manual->hide();
}

// The locate-module deletion window names the modules as the other module windows do.
TEST_P(OperatorTexts, TheLocateModuleDeletionSpeaksTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  program->Doc().m_jobData.m_nBlockMode = 2;
  shared_ptr_s<DVLocateModule> module(new DVLocateModule());
  module->nNumber = 2;
  // One module is enough for the deletion window to have something to offer.
  program->Doc().m_jobData.m_blockData.m_seqLocateModules.Append(module);
  program->View().Dispatch(ID_BTN_ENTEREXITLOCATEMODULE);
  std::string caption, label;
  std::vector<std::string> headers;
  bool shown = false;
  // Queued before the command is sent, because the deletion window is modal and Dispatch does not
  // return while it is open. The timer fires inside the window's own event loop, reads it and
  // closes it.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Without a modal dialog shown stays false, and the assertion after Dispatch reports it.
    if (!dialog) return;
    shown = dialog->objectName() == "248";
    // The texts are copied into locals, so the comparisons after Dispatch do not touch the closed
    // dialog.
    caption = dialog->windowTitle().toStdString();
    if (auto* list = dialog->findChild<QTableWidget*>("list")) {
      for (int c = 0; c < list->columnCount(); ++c)
        if (QTableWidgetItem* h = list->horizontalHeaderItem(c)) headers.push_back(h->text().toStdString());
    }
    if (auto* text = dialog->findChild<QLabel*>("label")) label = text->text().toStdString();
    // Ends the modal loop; without it Dispatch would not return and the test would hang. Rejecting
    // also leaves the module undeleted.
    dialog->reject();
  });
  program->View().Dispatch(ID_BTN_DELETELOCATEMODULE);
  // Checked first, as the other values stay empty when no window was read.
  ASSERT_TRUE(shown);
  EXPECT_EQ(caption, In({"删除定位模块", "刪除定位模組", "Delete Locate Module"}));
  EXPECT_EQ(headers, (std::vector<std::string>{In({"序号", "序號", "No."}), In({"模块编号", "模組編號", "Module No."}),
                                               In({"模块颜色", "模組顏色", "Module Color"})}));
  EXPECT_EQ(label, In({"定位模块列表(编号为1的块表示全局块，编号大于1表示局部块)：",
                       "定位模組列表(編號為1的模組表示全域模組，編號大於1表示局部模組)：",
                       "Locate modules (number 1 is the global module, numbers above 1 are local modules):"}));
}

// 1 simplified Chinese, 2 traditional Chinese, 0 English.
INSTANTIATE_TEST_SUITE_P(Languages, OperatorTexts, ::testing::Values(1, 2, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Becomes the last part of the test's name, as in
                           // Languages/OperatorTexts.<test>/Simplified. Names must be unique and
                           // made of letters, digits and underscores, so a further language needs
                           // its own word here.
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
