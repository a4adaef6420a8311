// The filling style manager and chooser: rules on a real drawing, and the
// dialogs opened by LFILL.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/filling_styles.h"
#include "engine/dialogs/filling_styles_model.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Gives each test a real drawing with two fillings. The dialogs are installed here because some
// tests open them through command 515. The names differ in case, "alpha" and "Beta", so that
// lookups and sorting that ignore case are exercised.
class FillingStylesTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    a = drawing->Fillings().AddFilling(u"alpha", 101);
    b = drawing->Fillings().AddFilling(u"Beta", 101);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
  GxDbFilling* a = nullptr;
  GxDbFilling* b = nullptr;
};

TEST_F(FillingStylesTest, SpacingOnlyAboveZeroGapFromZero) {
  FillingStylesModel m(*drawing);
  a->lines[0].spacing = 2.0;
  a->lines[0].borderGap = 1.0;
  // The same text "0" is refused as a spacing, which stays 2.0, but accepted as a gap, which drops
  // from 1.0 to 0. The angle goes in as 90 and is kept in radians, hence the comparison with a
  // tolerance.
  m.Store(*a, 0, {u"0", u"90", u"0", u"", u""});
  EXPECT_EQ(a->lines[0].spacing, 2.0);
  EXPECT_EQ(a->lines[0].borderGap, 0.0);
  EXPECT_NEAR(a->lines[0].angle, M_PI / 2, 1e-12);
  m.Store(*a, 1, {u"-3", u"0", u"-1", u"", u""});
  // Line set 1 was not touched before, so 0.05 is the spacing the new record came with.
  EXPECT_EQ(a->lines[1].spacing, 0.05);
  EXPECT_EQ(a->lines[1].borderGap, 0.0);
  m.Store(*a, 1, {u"0.5", u"0", u"0.25", u"", u""});
  EXPECT_EQ(a->lines[1].spacing, 0.5);
  EXPECT_EQ(a->lines[1].borderGap, 0.25);
}

TEST_F(FillingStylesTest, RenameDeleteAndTheList) {
  FillingStylesModel m(*drawing);
  EXPECT_EQ(m.Rename(*a, u"ALPHA"), FillingStylesModel::RenameResult::kDuplicate);  // its own name
  EXPECT_EQ(m.Rename(*a, u"beta"), FillingStylesModel::RenameResult::kDuplicate);
  EXPECT_EQ(m.Rename(*a, u"gamma"), FillingStylesModel::RenameResult::kDone);
  b->useCount = 1;
  EXPECT_FALSE(m.Delete(*b));
  b->flags |= kRecDeleted;
  // The flag was set on the record behind the model's back, so the row list must be rebuilt to
  // notice it.
  m.Refill();
  EXPECT_EQ(std::find(m.Rows().begin(), m.Rows().end(), b), m.Rows().end());  // not in the manager
  const auto chooser = m.ChooserRecords();
  EXPECT_NE(std::find(chooser.begin(), chooser.end(), b), chooser.end());  // but in the chooser
  GxDbFilling* added = m.Add();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Name().substr(0, 10), u"HatchStyle");
  EXPECT_EQ(drawing->Fillings().Current(), added);
}

TEST_F(FillingStylesTest, TabSwitchStoresTheFieldsAndCancelKeepsThem) {
  drawing->Fillings().SetCurrent(a);
  // The handler is registered before the command runs, since the command does not return until the
  // dialog is closed. Switching the tab is what writes the typed 3 to line set 0, and closing with
  // button 2 does not take it back.
  WhenModal([&](QWidget* d) {
    Click(d, 106);  // enable line 1
    Type(d, 133, QStringLiteral("3"));
    Child<QTabBar>(d, 102)->setCurrentIndex(1);
    Click(d, 2);
  });
  EXPECT_TRUE(W().ExecCommand(515, 0));  // nothing selected: the manager
  EXPECT_EQ(a->lines[0].on, 1);
  EXPECT_EQ(a->lines[0].spacing, 3.0);
}

TEST_F(FillingStylesTest, RenameAsksAgainAfterADuplicate) {
  drawing->Fillings().SetCurrent(a);
  int prompts = 0;
  std::function<void(QWidget*)> answer;
  // Answers both prompts. It is a named std::function captured by reference so that it can
  // register itself again for the second one.
  answer = [&](QWidget* prompt) {
    ++prompts;
    if (prompts == 1) {
      Type(prompt, 102, QStringLiteral("BETA"));
      QWidget* manager = prompt->parentWidget();
      // Must be registered before the click below, because that click rejects "BETA" as a
      // duplicate and brings up the next prompt over the same manager.
      WhenModal(answer, manager);
    } else {
      Type(prompt, 102, QStringLiteral("delta"));
    }
    Click(prompt, 1);
  };
  WhenModal([&](QWidget* d) {
    // Registered before button 125 is clicked, as that click opens the prompt and the 901 click
    // has to wait until renaming is over.
    WhenModal(answer, d);
    Click(d, 125);
    Click(d, 901);
  });
  W().ExecCommand(515, 0);
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(a->Name(), u"delta");
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"The specified name already exist");
}

TEST_F(FillingStylesTest, ChooserGivesTheSelectedClosedEntitiesTheChosenStyle) {
  GxDbPolyline* closed = AddPolyline({{0, 0}, {4, 0}, {4, 4}}, true);
  GxDbLine* line = AddLine({0, 0}, {1, 1});
  GxDbPolyline* open = AddPolyline({{0, 5}, {4, 5}, {4, 9}});
  for (GxDbEntity* e : std::initializer_list<GxDbEntity*>{closed, line, open}) model->SelectEntity(e, true);
  // No filling: the chooser opens on "None".
  int opened = -1;
  QString title;
  // Title and index are copied out while the dialog is open and checked after the command has
  // returned.
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    auto* combo = Child<QComboBox>(d, 102);
    opened = combo->currentIndex();
    combo->setCurrentIndex(combo->findText(QStringLiteral("alpha")));
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(515, 0));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(title, QStringLiteral("Fill Style"));
  EXPECT_EQ(closed->filling, a);
  EXPECT_EQ(line->filling, nullptr) << "open entities take no filling";
  EXPECT_EQ(open->filling, nullptr);
  // The command also leaves the selection empty after applying the style.
  EXPECT_TRUE(model->Selection().Entities().empty());
}

}  // namespace
}  // namespace gx::dlg
