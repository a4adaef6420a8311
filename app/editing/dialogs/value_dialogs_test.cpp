/*
 * Drives the four value dialogs as an operator would, with typed keys and mouse clicks on controls
 * found by id, then checks the parameters, the saved file, the notices and the shown texts. The
 * fixture supplies a parameter store in a temporary directory and a services object whose ask
 * callback records notices instead of opening a window. The dialogs copy that services object when
 * built, so a test must set its callbacks first.
 */
#include "app/editing/dialogs/value_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <vector>

#include "app/editing/dialogs/editing_test_app.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/profile.h"
#include "platform/testing/temp_dir.h"

namespace {

class ValueDialogsTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget, so App() leads. Language 3 selects
  // the English texts, and the ask callback answers 0 at once, which lets a refused OK return
  // without an operator.
  ValueDialogsTest() {
    editing_test::App();
    res::SetInterfaceLanguage(3);
    services.params = &store;
    services.ask = [this](const editing::TEditNotice& n) {
      notices.push_back(n);
      return 0;
    };
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    // Null when no child of that type has the id.
    return root->findChild<T*>(QString::number(id));
  }
  void Type(QWidget* root, int id, const char* text) {
    auto* e = Find<QLineEdit>(root, id);
    // Without the selection the keys would be added to the loaded text and not replace it.
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  // Declared before the store, since members are built in this order and the store takes its path
  // from the directory.
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  editing::TEditingServices services;
  std::vector<editing::TEditNotice> notices;
};

TEST_F(ValueDialogsTest, RotationTakesTheLeadingWholeDegrees) {
  const struct {
    const char* text;
    // The table covers a cut fraction, text without a number, a value beyond 360 that is kept, a
    // leading blank with a sign, and no text.
    int degrees;
  } cases[] = {{"45.7", 45}, {"abc", 0}, {"400", 400}, {" -3", -3}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(CRotationValueDlg::ParseAngle(c.text), c.degrees) << c.text;
  CRotationValueDlg dialog(0);
  dialog.show();
  Type(&dialog, 1762, "45.7");
  QTest::mouseClick(Find<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.property("value").toInt(), 45);
  // The typed 90 is not read on Cancel, so the property still holds the 0 of the constructor.
  CRotationValueDlg cancelled(0);
  cancelled.show();
  Type(&cancelled, 1762, "90");
  QTest::mouseClick(Find<QPushButton>(&cancelled, 4), Qt::LeftButton);
  EXPECT_EQ(cancelled.property("value").toInt(), 0);
}

// One dialog object goes through three rounds: OK stores, Cancel followed by a new showing
// reloads, and a bad text keeps the window open.
TEST_F(ValueDialogsTest, OffsetIsSavedOnOkAndUnsavedEditsAreDropped) {
  store.ControlPara.Info.OffsetX = 1.5;
  store.ControlPara.Info.ReduceExpandX = 1.0;
  COffsetDialog dialog(services, 228);
  dialog.show();
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1374)->text(), "1.5");
  EXPECT_EQ(Find<QLineEdit>(&dialog, 2069)->text(), "1.0000");
  Type(&dialog, 1374, "2.25");
  QTest::mouseClick(Find<QCheckBox>(&dialog, 1522), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(store.ControlPara.Info.OffsetX, 2.25);
  EXPECT_EQ(store.ControlPara.Info.UseOffset, 1);
  // Compares the first four characters, so further digits in the saved number do not matter.
  EXPECT_EQ(platform::profile::GetString(dir / "PrefCtrl.ini", "CONTROLPARA", "OffsetX", "").substr(0, 4), "2.25");

  dialog.show();
  Type(&dialog, 1377, "9");
  QTest::mouseClick(Find<QPushButton>(&dialog, 2), Qt::LeftButton);
  dialog.show();
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1377)->text(), "0") << "an edit closed with Cancel is dropped";

  // The decimal comma makes the text no whole number. The offset stays at the 2.25 of the first
  // round because accept tests both edits before it stores anything.
  Type(&dialog, 1374, "1,5");
  QTest::mouseClick(Find<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible()) << "a text that is not a number keeps the window";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(store.ControlPara.Info.OffsetX, 2.25);
}

TEST_F(ValueDialogsTest, RollMachinesShowOnlyTheOffsetGroup) {
  COffsetDialog dialog(services, 583);
  dialog.show();
  // The edit exists but reports invisible because its group box is hidden; the lookup would return
  // null if the group had been left out.
  EXPECT_FALSE(Find(&dialog, 2069)->isVisible());
  EXPECT_TRUE(Find(&dialog, 1374)->isVisible());
}

// The offset window tells what its settings are for, in the interface language; the
// window without the scaling leaves out the scaling's line.
TEST_F(ValueDialogsTest, OffsetWindowNotesSpeakTheInterfaceLanguage) {
  const struct {
    int language;
    const char* offset;
    const char* scaling;
    const char* cleared;
  } cases[] = {
      {1, "整体偏移用于修正Mark点定位后", "缩放只用于不定位的切割", "每次打开文件时，两个启用选项都会被清除"},
      {2, "整體偏移用於修正Mark點定位後", "縮放只用於不定位的切割", "每次開啟檔案時，兩個啟用選項都會被清除"},
      {0, "corrects a deviation between the cut", "serves only cutting without locating",
       "cleared whenever a file is opened"},
  };
  for (const auto& c : cases) {
    // The dialog reads the language from the store in its constructor, so it is set first and a
    // new dialog is built for each id.
    store.Settings.Info.Language = c.language;
    for (int id : {228, 583}) {
      COffsetDialog dialog(services, id);
      auto* note = dialog.findChild<QLabel*>("note");
      ASSERT_NE(note, nullptr) << id;
      const QString text = note->text();
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.offset))) << c.language << " " << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.cleared))) << c.language << " " << text.toStdString();
      // Demands the scaling note in window 228 and its absence in 583 with one comparison.
      EXPECT_EQ(text.contains(QString::fromUtf8(c.scaling)), id == 228) << c.language << " " << id;
    }
  }
}

TEST_F(ValueDialogsTest, AreaShowsTheSelectionSizeAndStaysWithoutOne) {
  std::optional<std::array<double, 4>> selection = std::array<double, 4>{2, 2, -2, -2};  // a circle of radius 2
  // Captures the variable by reference: the dialog holds a copy of the callback, yet the reset
  // further down still reaches it.
  services.selectionRect = [&selection] { return selection; };
  CAreaDialog dialog(services);
  dialog.show();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1093)->text(), "4.0000 mm");
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1096)->text(), "4.0000 mm");
  dialog.hide();
  selection.reset();
  dialog.show();
  EXPECT_FALSE(dialog.isVisible()) << "nothing selected: the window stays hidden";
  // The texts of the last measurement remain, as ShowSelectionSize returns before writing.
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1093)->text(), "4.0000 mm");
}

TEST_F(ValueDialogsTest, DeformationShowsItsValuesInTheirFormats) {
  ShowOffsetDialog dialog;
  dialog.translationX = 1.23456;
  dialog.ratioY = 99.999;
  dialog.rotation = 0.001234;
  dialog.distance = "D=3";
  dialog.UpdateDisplay();
  // Three decimals turn 1.23456 into 1.235; two turn 99.999 into 100.00, and four turn 0.001234
  // into 0.0012.
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1533)->text(), "1.235");
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1535)->text(), "100.00");
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1534)->text(), "0.0012");
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1766)->text(), "D=3");
}

TEST_F(ValueDialogsTest, DeformationSpeaksTheInterfaceLanguage) {
  const struct {
    int language;
    const char* caption;
    std::vector<const char*> groups;
  } cases[] = {
      {1, "变形量", {"平移量", "伸缩比率", "旋转角度", "涨缩量"}},
      {2, "變形量", {"平移量", "伸縮比率", "旋轉角度", "漲縮量"}},
      {0, "Deformation", {"Translation", "Expansion", "Rotation", "Expansion2"}},
  };
  // The interface language is global, so it is put back at the end for the tests that follow. The
  // checks in between are EXPECTs, which do not leave the test early.
  const int kept = res::InterfaceLanguage();
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    ShowOffsetDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption)) << c.language;
    QStringList titles;
    // Children are listed in the order they were added, so the comparison also checks the order of
    // the groups.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) titles << box->title();
    QStringList wanted;
    for (const char* g : c.groups) wanted << QString::fromUtf8(g);
    EXPECT_EQ(titles, wanted) << c.language;
  }
  res::SetInterfaceLanguage(kept);
}

}  // namespace
