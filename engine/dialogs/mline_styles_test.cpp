// The multi-line styles dialog: its rules on a real drawing, and the dialog opened
// by MLSTYLE, with what its preview leaves behind (nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "engine/api/window/window_test_support.h"
#include "engine/api/vextral64.h"
#include "engine/database/db_constants.h"
#include "engine/database/event.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/mline_styles_model.h"
#include "engine/entities/mline.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class MlineStylesTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    RegisterMlineEntity();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    style = static_cast<GxDbMlineStyle*>(drawing->MlineStyles().Current());
    if (!style) style = static_cast<GxDbMlineStyle*>(drawing->MlineStyles().First());
    ASSERT_NE(style, nullptr);
    drawing->SetModified(false);
  }
  GxDbMlineStyle* style = nullptr;
};

TEST_F(MlineStylesTest, SixteenElementsAtMostAndTwoAtLeast) {
  MlineStylesModel m(*drawing);
  m.SetEdited(style);
  while (style->count < 15) ASSERT_TRUE(m.AddLine());
  EXPECT_TRUE(m.AddLine());   // the 16th
  EXPECT_FALSE(m.AddLine());  // a 17th is refused
  EXPECT_EQ(style->count, 16);
  while (style->count > 2) ASSERT_TRUE(m.DeleteLine(0));
  EXPECT_FALSE(m.DeleteLine(0));
  m.Finish(false);
}

// Help is offered even when the host has no help procedure.
TEST_F(MlineStylesTest, HelpIsThereWithoutAHostHelpProcedure) {
  bool helpShown = false;
  WhenModal([&](QWidget* d) {
    helpShown = Child(d, 9) && Child(d, 9)->isVisible();
    Click(d, 2);
  });
  W().ExecCommand(513, 0);
  EXPECT_TRUE(helpShown);
}

TEST_F(MlineStylesTest, CancelPutsBackNameAndCapsButKeepsNewStyles) {
  const std::u16string oldName = style->Name();
  const std::uint32_t oldFlags = style->flags;
  WhenModal([&](QWidget* d) {
    auto* name = Child<QLineEdit>(d, 104);
    name->setText(QStringLiteral("Renamed"));
    emit name->textEdited(QStringLiteral("Renamed"));
    Click(d, 111);
    Click(d, 114);
    Click(d, 133);  // a new style
    Click(d, 2);
  });
  W().ExecCommand(513, 0);
  EXPECT_EQ(style->Name(), oldName);
  EXPECT_EQ(style->flags, oldFlags);
  EXPECT_NE(drawing->MlineStyles().FindByName(u"Style1"), nullptr);
}

// New only adds a style to the list: the style being edited stays selected and
// the drawing's current one, also after Cancel.
TEST_F(MlineStylesTest, NewAddsAStyleAndLeavesTheEditedAndCurrentOne) {
  int rowsBefore = -1, rowsAfter = -1;
  QString selectedBefore, selectedAfter, currentBefore, currentAfter;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 102);
    auto* current = Child<QLabel>(d, 101);
    rowsBefore = list->count();
    selectedBefore = list->currentItem() ? list->currentItem()->text() : QString();
    currentBefore = current->text();
    Click(d, 133);
    rowsAfter = list->count();
    selectedAfter = list->currentItem() ? list->currentItem()->text() : QString();
    currentAfter = current->text();
    Click(d, 2);
  });
  W().ExecCommand(513, 0);
  EXPECT_EQ(rowsAfter, rowsBefore + 1);
  EXPECT_EQ(selectedAfter, selectedBefore);
  EXPECT_EQ(selectedAfter, QString::fromStdU16String(style->GetDisplayName()));
  EXPECT_EQ(currentAfter, currentBefore);
  EXPECT_EQ(drawing->MlineStyles().Current(), style);
  EXPECT_NE(drawing->MlineStyles().FindByName(u"Style1"), nullptr);
}

// An element whose offset is edited keeps its row and its selection; the order
// by offset comes back at the next refresh, and OK keeps the value.
TEST_F(MlineStylesTest, AnEditedElementKeepsItsRowUntilTheNextRefresh) {
  QString edited, top, afterToggle;
  bool stillSelected = false, deleteEnabled = false;
  WhenModal([&](QWidget* d) {
    Click(d, 128);  // a third element, offset 0
    auto* elements = Child<QTableWidget>(d, 127);
    ASSERT_EQ(elements->rowCount(), 3);
    const int last = elements->rowCount() - 1;  // the smallest offset
    WhenModal(
        [](QWidget* prompt) {
          Type(prompt, 102, QStringLiteral("2"));
          Click(prompt, 1);
        },
        d);
    elements->selectRow(last);
    emit elements->cellClicked(last, 0);  // selects it
    emit elements->cellClicked(last, 0);  // edits its offset
    edited = elements->item(last, 0)->text();
    top = elements->item(0, 0)->text();
    stillSelected = elements->selectionModel()->isRowSelected(last, QModelIndex());
    deleteEnabled = Child<QPushButton>(d, 129)->isEnabled();
    Click(d, 105);  // any refresh sorts again
    afterToggle = elements->item(0, 0)->text();
    Click(d, 1);
  });
  EXPECT_TRUE(W().ExecCommand(513, 0));
  EXPECT_EQ(edited, QStringLiteral("2.0"));
  EXPECT_NE(top, QStringLiteral("2.0"));
  EXPECT_TRUE(stillSelected);
  EXPECT_TRUE(deleteEnabled);
  EXPECT_EQ(afterToggle, QStringLiteral("2.0"));
  EXPECT_EQ(style->elements[0].offset, 2.0);
}

TEST_F(MlineStylesTest, OkKeepsChangesAndTakesTheScale) {
  const std::size_t blocks = drawing->Blocks().Count();
  WhenModal([&](QWidget* d) {
    Click(d, 105);
    Type(d, 141, QStringLiteral("2.5"));
    Click(d, 1);
  });
  const std::uint32_t oldFlags = style->flags;
  EXPECT_TRUE(W().ExecCommand(513, 0));
  EXPECT_EQ(style->flags, oldFlags ^ 0x2u);
  EXPECT_EQ(drawing->mlineScale, 2.5);
  EXPECT_EQ(drawing->Blocks().Count(), blocks);
  EXPECT_EQ(drawing->Blocks().FindByName(u"T#1JFFABAz"), nullptr);

  WhenModal([&](QWidget* d) {
    Type(d, 141, QStringLiteral("200000"));  // out of range: the scale stays
    Click(d, 1);
  });
  EXPECT_TRUE(W().ExecCommand(513, 0));
  EXPECT_EQ(drawing->mlineScale, 2.5);
}

// Under the edit lock Add line, New and Current are refused; a rename and the flag
// boxes act while the dialog is open, and the end puts them back even after OK.
TEST_F(MlineStylesTest, EditLockRefusesTheButtonsAndTheEndPutsBackTheEdits) {
  const std::u16string oldName = style->Name();
  const std::uint32_t oldFlags = style->flags;
  GxDbMlineStyle* other = drawing->MlineStyles().Add(u"Other");
  ASSERT_NE(other, nullptr);
  drawing->MlineStyles().SaveState(false);
  drawing->SetLocked(true);
  MlineStylesModel m(*drawing);
  m.SetEdited(style);
  EXPECT_FALSE(m.AddLine());
  EXPECT_EQ(m.New(), nullptr);
  EXPECT_TRUE(m.Rename(u"Renamed"));
  EXPECT_EQ(style->Name(), u"Renamed");
  m.ToggleFlag(0x2);
  EXPECT_EQ(style->flags, oldFlags ^ 0x2u);
  m.SetEdited(other);
  EXPECT_FALSE(m.MakeCurrent());
  m.Finish(true);
  EXPECT_EQ(style->Name(), oldName);
  EXPECT_EQ(style->flags, oldFlags);
  EXPECT_EQ(drawing->MlineStyles().Current(), style);
}

// The same through MLSTYLE on a locked drawing: the name box and a cap box change
// the style while the dialog is open; Add line and New change nothing.
TEST_F(MlineStylesTest, UnderTheEditLockTheNameAndCapsActUntilTheEnd) {
  style = drawing->MlineStyles().Add(u"Twin");
  ASSERT_NE(style, nullptr);
  ASSERT_TRUE(drawing->MlineStyles().SetCurrent(style));
  const std::u16string oldName = style->Name();
  const std::uint32_t oldFlags = style->flags;
  const std::size_t styles = drawing->MlineStyles().Count();
  const int elements = style->count;
  drawing->SetLocked(true);
  QString shownName;
  std::uint32_t flagsInside = 0;
  std::u16string nameInside;
  WhenModal([&](QWidget* d) {
    auto* name = Child<QLineEdit>(d, 104);
    name->setText(QStringLiteral("Renamed"));
    emit name->textEdited(QStringLiteral("Renamed"));
    Click(d, 111);
    Click(d, 128);
    Click(d, 133);
    nameInside = style->Name();
    flagsInside = style->flags;
    shownName = Child<QListWidget>(d, 102)->currentItem()->text();
    Click(d, 1);
  });
  EXPECT_TRUE(W().ExecCommand(513, 0));
  EXPECT_EQ(nameInside, u"Renamed");
  EXPECT_EQ(shownName, QStringLiteral("Renamed"));
  EXPECT_EQ(flagsInside, oldFlags ^ 0x10u);
  EXPECT_EQ(style->count, elements);
  EXPECT_EQ(drawing->MlineStyles().Count(), styles);
  EXPECT_EQ(style->Name(), oldName);
  EXPECT_EQ(style->flags, oldFlags);
}

// Host events stay on while the dialog is open: the host hears of the preview's
// colour (property 5003), and the edited drawing holds no preview block.
TEST_F(MlineStylesTest, HostEventsStayOnAndThePreviewColourIsReported) {
  static std::vector<int> reported;
  reported.clear();
  GxEvent* ev = GetEventRec(kEvEntProp);
  ASSERT_NE(ev, nullptr);
  ev->proc = [](GxEvent* e) { reported.push_back(e->ints[0]); };
  const std::size_t blocks = drawing->Blocks().Count();
  int eventsInside = 0;
  WhenModal([&](QWidget* d) {
    eventsInside = gxEventsEnable(1);
    gxEventsEnable(eventsInside);
    Click(d, 2);
  });
  W().ExecCommand(513, 0);
  ev->proc = nullptr;
  EXPECT_EQ(eventsInside, 1);
  EXPECT_NE(std::find(reported.begin(), reported.end(), 5003), reported.end());
  EXPECT_EQ(drawing->Blocks().Count(), blocks);
  EXPECT_EQ(drawing->Blocks().FindByName(u"T#1JFFABAz"), nullptr);
  EXPECT_FALSE(drawing->IsModified());
}

}  // namespace
}  // namespace gx::dlg
