// The block definition dialog behind the create-block command (508) and the insert
// dialog behind INSERT, driven as an operator would; their rules on bad input.
#include "engine/dialogs/block_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "engine/api/window/window_api.h"
#include "engine/commands/block_command.h"
#include "engine/commands/block_commands.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/insert_command.h"
#include "engine/database/undo.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/raster/block_ref.h"

namespace gx::dlg {
namespace {

namespace bdt = gx::dlg::test;

// Runs the two block dialogs end to end, by the numeric ids of their controls, and checks what
// they leave in the drawing. A modal call returns only once its dialog has closed, so a test first
// queues a callback with WhenModal, then calls the dialog or runs its command. The callback types,
// clicks and copies what it sees into locals, which the test compares afterwards. Message boxes go
// through `boxes`, which hands out the prepared answers and records the texts asked. The drawing,
// its entities in `ms` and the window `win` are shared with the base fixture.
class BlockDialogsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterBlockRefEntity();
    InstallEngineDialogs();
    // InsertOptions() is assigned through, so it refers to state that outlives a test; resetting
    // it keeps one test's choices out of the next test's dialog.
    InsertOptions() = {};
    Show();
    // With object snap off, a click lands exactly on its coordinates. A snap to one of the drawn
    // lines would shift the base and insertion points that the tests compare.
    drawing.osnap.on = 0;
  }
  // Takes the dialog hooks and the reference maker out again before the base fixture is torn down,
  // so that nothing installed here stays behind for other tests.
  void TearDown() override {
    SetBlockDialogs(nullptr);
    SetBlockDefDialog({});
    RegisterBlockRefMaker(nullptr);
    CommandTest::TearDown();
  }
  // The block takes ownership of the line through the unique_ptr; the returned pointer only
  // borrows it. The end points are set after the append, so UpdateChangedEntities runs last, once
  // the geometry is final.
  GxDbLine* AddLine(const CGePoint& a, const CGePoint& b) {
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(std::make_unique<GxDbLine>(ms)));
    l->SetPoints(a, b);
    ms->UpdateChangedEntities();
    return l;
  }
  // Three lines of a 20 x 10 box from (10, 10), selected.
  void SelectThree() {
    // Bottom, right and top side; the left one stays open. The extents are still x 10 to 30 and y
    // 10 to 20, so the centre is (20, 15).
    for (auto [a, b] : {std::pair<CGePoint, CGePoint>{{10, 10}, {30, 10}}, {{30, 10}, {30, 20}}, {{30, 20}, {10, 20}}})
      ms->SelectEntity(AddLine(a, b), true);
  }
  // Makes a block holding exactly one line. Tests rely on that count: 1 entity afterwards means
  // the block was left alone, 3 means it was redefined with the selection of SelectThree.
  GxDbBlock* NamedBlock(const char16_t* name) {
    GxDbBlock* b = drawing.Blocks().AddNamed(name);
    auto* l = static_cast<GxDbLine*>(b->AppendEntity(std::make_unique<GxDbLine>(b)));
    l->SetPoints({0, 0}, {20, 5});
    b->UpdateChangedEntities();
    return b;
  }
  // Counts the records of the named kind and skips other kinds in the same table, so a difference
  // between two calls is a change in named blocks.
  int NamedBlocks() const {
    int n = 0;
    for (GxDbTableRecord* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
      n += static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockNamed ? 1 : 0;
    return n;
  }
  // Lists the references still visible in `ms`, in chain order. Hidden and erased ones can still
  // be linked in the chain, so both are filtered out here.
  std::vector<GxDbBlockRef*> Refs() const {
    std::vector<GxDbBlockRef*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* r = dynamic_cast<GxDbBlockRef*>(e); r && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(r);
    return out;
  }
};

// 508 (reached by its id only) shows the selection in the dialog's preview and
// makes the block on OK in one undo step; the preview block goes with the dialog.
TEST_F(BlockDialogsTest, TheCreateBlockCommandDefinesTheSelectionThroughTheDialog) {
  InstallWindowInterface();  // the preview's window properties, as in the library
  SelectThree();
  QString title, label, baseX;
  // -1 stands for "never seen": if the callback does not run or finds no preview, the checks for 3
  // and 0 fail instead of passing by accident.
  int previewEntities = -1, baseMark = -1;
  bdt::WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    if (auto* frame = bdt::Child<PreviewFrame>(d, 211); frame && WindowOfHandle(frame->Window()))
      baseMark = WindowOfHandle(frame->Window())->basePointShown ? 1 : 0;
    label = bdt::Child<QLabel>(d, 110)->text();
    baseX = bdt::Child<QLineEdit>(d, 103)->text();
    // The preview block has to be counted inside the callback, because it no longer exists once
    // the command has returned.
    if (auto* preview = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(kBlockPreviewName)))
      previewEntities = preview->CountEntities();
    bdt::Child<QComboBox>(d, 101)->setEditText(QStringLiteral("Frame"));
    bdt::Child<QPlainTextEdit>(d, 112)->setPlainText(QStringLiteral("three sides"));
    bdt::Child<QRadioButton>(d, 109)->setChecked(true);  // delete the originals
    bdt::Click(d, 1);
  });
  // Taken just before the command, so that lines drawn and selected beforehand do not count
  // towards its single undo step.
  const std::size_t groups = drawing.Undo().GroupCount();
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  EXPECT_EQ(title, QStringLiteral("Block Definition"));
  EXPECT_EQ(label, QStringLiteral("3 objects selected"));
  EXPECT_EQ(baseX, QStringLiteral("20.0000")) << "the base point starts at the selection's centre";
  EXPECT_EQ(previewEntities, 3) << "the preview shows copies of the selection";
  EXPECT_EQ(baseMark, 0) << "the preview shows no base-point mark";
  EXPECT_EQ(drawing.Blocks().FindByName(kBlockPreviewName), nullptr) << "the preview block goes with the dialog";
  auto* made = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(u"Frame"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->CountEntities(), 3);
  EXPECT_EQ(made->Description(), u"three sides");
  // No base point was typed, so the block gets the centre the dialog started with: 10 + 20/2 = 20
  // and 10 + 10/2 = 15.
  ExpectNear(made->basePoint, {20, 15});
  EXPECT_TRUE(Lines().empty()) << "Delete erases the originals";
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(BlockDialogsTest, PickPointTakesTheBasePointInTheViewAndReopensTheDialog) {
  SelectThree();
  QString reopenedX;
  bdt::WhenModal([&](QWidget* d) {
    bdt::Child<QComboBox>(d, 101)->setEditText(QStringLiteral("Picked"));
    // Button 102 closes the dialog to pick a point. The command stays active and keeps the typed
    // name, since the second callback does not enter "Picked" again.
    bdt::Click(d, 102);
  });
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  ASSERT_NE(win->RunningCommand(), nullptr) << "the command waits for the base point";
  EXPECT_EQ(drawing.Blocks().FindByName(kBlockPreviewName), nullptr);
  // The second callback must be queued before the click in the view, because that click is what
  // reopens the dialog.
  bdt::WhenModal([&](QWidget* d) {
    reopenedX = bdt::Child<QLineEdit>(d, 103)->text();
    bdt::Click(d, 1);
  });
  Click({50, 60});
  EXPECT_EQ(reopenedX, QStringLiteral("50.0000"));
  auto* made = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(u"Picked"));
  ASSERT_NE(made, nullptr);
  ExpectNear(made->basePoint, {50, 60});
}

// Each refusal names its reason, keeps the dialog open and, once cancelled, the
// drawing is as it was.
TEST_F(BlockDialogsTest, BadNamesAreRefusedAndChangeNothing) {
  // The name is upper case while the test types "box", so the self-reference has to be found with
  // case ignored. The message still quotes the name as typed.
  GxDbBlock* box = NamedBlock(u"BOX");
  SelectThree();
  // A reference to BOX among the selection: redefining BOX with it would nest BOX in itself.
  GxDbEntity* ref = ms->AddBlockRef(box, {0, 0}, 1, 1, 0);
  ASSERT_NE(ref, nullptr);
  ms->SelectEntity(ref, true);
  const struct {
    const char* typed;
    const char16_t* message;
  } cases[] = {
      {"", u"You must specify a block name"},
      {"box", u"Block \"box\" references itself."},
  };
  std::vector<bool> open;
  bdt::WhenModal([&](QWidget* d) {
    for (const auto& c : cases) {
      bdt::Child<QComboBox>(d, 101)->setEditText(QString::fromUtf8(c.typed));
      bdt::Click(d, 1);
      open.push_back(d->isVisible());
    }
    // Both refusals leave the dialog open, so it has to be cancelled here; otherwise the modal
    // call would not return.
    bdt::Click(d, 2);
  });
  const int blocks = NamedBlocks();
  const int boxEntities = box->CountEntities();
  const std::size_t groups = drawing.Undo().GroupCount();
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "Cancel ends the command; it does not wait for a point";
  ASSERT_EQ(boxes.asked.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(open[i]) << cases[i].typed;
    EXPECT_EQ(boxes.asked[i].text, cases[i].message) << cases[i].typed;
    // Compares just bits 4 to 7 of the type with the icon constant, so other bits, such as those
    // choosing the buttons, do not affect the check.
    EXPECT_EQ(boxes.asked[i].type & 0xF0u, unsigned(kMbIconWarning));
  }
  EXPECT_EQ(NamedBlocks(), blocks);
  EXPECT_EQ(box->CountEntities(), boxEntities);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups);
}

// Names with punctuation or a control character are names like any other: OK
// makes the block at once, and the drawing file gives the name back whole.
TEST_F(BlockDialogsTest, NamesWithAnyCharactersMakeTheirBlock) {
  const QString names[] = {QStringLiteral("M3=2"), QStringLiteral("A/B <x>: \"y\"; z? *|`"),
                           QStringLiteral("tab\there")};
  for (const QString& name : names) {
    // Draws and selects three new lines in each round. The count of 3 below therefore also shows
    // that lines from earlier rounds are no longer selected; with them the second block would have
    // 6.
    SelectThree();
    bdt::WhenModal([&](QWidget* d) {
      bdt::Child<QComboBox>(d, 101)->setEditText(name);
      bdt::Click(d, 1);
    });
    win->ExecCommand(CCmd_BLOCK::kId, 0);
    auto* made = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(name.toStdU16String()));
    ASSERT_NE(made, nullptr) << name.toStdString();
    EXPECT_EQ(made->CountEntities(), 3);
  }
  EXPECT_TRUE(boxes.asked.empty());
  // The process id keeps test processes that run at the same time from writing and removing one
  // another's file.
  const std::string path = ::testing::TempDir() + "block_names_" + std::to_string(::getpid()) + ".vxl";
  // Widens the path one char at a time instead of decoding it, which gives the right UTF-16 text
  // for an ASCII path.
  const std::u16string path16(path.begin(), path.end());
  ASSERT_TRUE(drawing.SaveFile(path16, nullptr, 0));
  GxDrawing back;
  ASSERT_TRUE(back.LoadFile(path16));
  std::remove(path.c_str());
  for (const QString& name : names)
    EXPECT_NE(back.Blocks().FindByName(name.toStdU16String()), nullptr) << name.toStdString();
}

TEST_F(BlockDialogsTest, AnExistingNameInAnotherCaseAsksAndNoKeepsTheDialogOpen) {
  GxDbBlock* box = NamedBlock(u"BOX");
  SelectThree();
  // Answers are used in order: the first OK gets No and the second gets Yes, so a single callback
  // covers both outcomes.
  boxes.answers = {kIdNo, kIdYes};
  bool openAfterNo = false;
  bdt::WhenModal([&](QWidget* d) {
    bdt::Child<QComboBox>(d, 101)->setEditText(QStringLiteral("box"));
    bdt::Click(d, 1);
    // Read between the two clicks, since the second OK closes the dialog and would hide whether No
    // had kept it open.
    openAfterNo = d->isVisible();
    bdt::Click(d, 1);
  });
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[0].text, u"Block \"box\" already exist.\n Do you want to redefine it?");
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(box->CountEntities(), 3) << "Yes redefines the block with the selection";
}

// A block that already has the preview's name is the drawing's own: no preview
// is made, the block survives the dialog, and it is listed like any other block.
TEST_F(BlockDialogsTest, AnOrdinaryBlockWithThePreviewsNameIsLeftAlone) {
  // Created before the dialog opens, so the preview's name is already taken when the dialog would
  // make its own block.
  GxDbBlock* own = NamedBlock(u"Temporary Block qSGDKCUYSKDPOZ");
  SelectThree();
  int entitiesWhileOpen = -1;
  bool listed = false;
  bdt::WhenModal([&](QWidget* d) {
    entitiesWhileOpen = own->CountEntities();
    listed = bdt::Child<QComboBox>(d, 101)->findText(QStringLiteral("Temporary Block qSGDKCUYSKDPOZ")) >= 0;
    bdt::Click(d, 2);
  });
  GxBlockDefParams record;
  EXPECT_EQ(DlgCreateBlock(*win, record), 0);
  // The 1 is the line from NamedBlock. Had the dialog used this block for its preview, the three
  // selected lines would have shown up in the count.
  EXPECT_EQ(entitiesWhileOpen, 1);
  EXPECT_TRUE(listed);
  EXPECT_EQ(drawing.Blocks().FindByName(kBlockPreviewName), own);
  EXPECT_EQ(own->CountEntities(), 1);
}

// That block is picked from the list and redefined as any block is, after the
// usual question; the name typed in another case finds it too.
TEST_F(BlockDialogsTest, ABlockNamedLikeThePreviewIsRedefinedAfterTheQuestion) {
  GxDbBlock* own = NamedBlock(u"Temporary Block qSGDKCUYSKDPOZ");
  NamedBlock(u"Other");
  SelectThree();
  boxes.answers = {kIdYes};
  bdt::WhenModal([&](QWidget* d) {
    auto* name = bdt::Child<QComboBox>(d, 101);
    const int entry = name->findText(QStringLiteral("Temporary Block qSGDKCUYSKDPOZ"));
    ASSERT_GE(entry, 0);
    name->setCurrentIndex(entry);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // raised by hand to run the dialog's handler as a real pick would.
    name->activated(entry);
    // Typed after the pick, so the text differs from the listed entry in case alone. The question
    // quotes this text, yet the block redefined is the listed one.
    name->setEditText(QStringLiteral("temporary block QSGDKCUYSKDPOZ"));
    bdt::Click(d, 1);
  });
  const int blocks = NamedBlocks();
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text,
            u"Block \"temporary block QSGDKCUYSKDPOZ\" already exist.\n Do you want to redefine it?");
  EXPECT_EQ(NamedBlocks(), blocks);
  EXPECT_EQ(drawing.Blocks().FindByName(kBlockPreviewName), own);
  EXPECT_EQ(own->CountEntities(), 3) << "Yes redefines the block with the selection";
}

// With no block of that name the name is a name like any other: OK makes the
// block, and the dialog's own preview block is gone.
TEST_F(BlockDialogsTest, ThePreviewsNameMakesABlockWhenNoneHasIt) {
  SelectThree();
  int previewWhileOpen = -1;
  bdt::WhenModal([&](QWidget* d) {
    if (auto* preview = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(kBlockPreviewName)))
      previewWhileOpen = preview->CountEntities();
    bdt::Child<QComboBox>(d, 101)->setEditText(QStringLiteral("Temporary Block qSGDKCUYSKDPOZ"));
    bdt::Click(d, 1);
  });
  // Counted before the dialog opens. Preview and new block share a name and both have 3 entities,
  // so a rise of exactly one is what shows that they did not both remain.
  const int blocks = NamedBlocks();
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(previewWhileOpen, 3);
  EXPECT_EQ(NamedBlocks(), blocks + 1);
  auto* made = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(kBlockPreviewName));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->CountEntities(), 3);
}

TEST_F(BlockDialogsTest, WithoutASelectionOkIsRefused) {
  GxBlockDefParams record;
  QString label;
  bool open = false;
  bdt::WhenModal([&](QWidget* d) {
    label = bdt::Child<QLabel>(d, 110)->text();
    // A valid name gets past the name check, so OK reaches the check for an empty selection; with
    // no name the other message would come first.
    bdt::Child<QComboBox>(d, 101)->setEditText(QStringLiteral("Empty"));
    bdt::Click(d, 1);
    open = d->isVisible();
    bdt::Click(d, 2);
  });
  EXPECT_EQ(DlgCreateBlock(*win, record), 0);
  EXPECT_EQ(label, QStringLiteral("No objects selected"));
  EXPECT_TRUE(open);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Nothing selected for block\n\"Empty\"");
  EXPECT_EQ(drawing.Blocks().FindByName(u"Empty"), nullptr);
}

// The insert dialog's own rules on a prepared reference.
TEST_F(BlockDialogsTest, InsertDialogUniformScaleRotationAndCancel) {
  GxDbBlock* a = NamedBlock(u"Alpha");
  GxDbBlock* b = NamedBlock(u"Beta");
  drawing.Blocks().SetCurrent(a);
  auto* ref = static_cast<GxDbBlockRef*>(ms->AddBlockRef(a, {1, 2}, 1, 1, 0));
  ASSERT_NE(ref, nullptr);
  // Every option starts off, so uniformScale being on after OK can only come from the dialog.
  GxInsertOptions options{false, false, false, false, false};
  QString yAfterUniform;
  bool yEnabled = true;
  bdt::WhenModal([&](QWidget* d) {
    bdt::Type(d, 108, QStringLiteral("2"));
    bdt::Type(d, 109, QStringLiteral("3"));
    // X is 2 and Y is 3 at this point. Switching uniform scale on copies X over Y, so the field
    // reads "2.0", and locks Y; both scales are then stored as 2.
    bdt::Child<QCheckBox>(d, 111)->setChecked(true);
    yAfterUniform = bdt::Child<QLineEdit>(d, 109)->text();
    yEnabled = bdt::Child<QLineEdit>(d, 109)->isEnabled();
    // One full turn is dropped: 450 - 360 = 90 degrees, stored in radians as pi/2.
    bdt::Type(d, 113, QStringLiteral("450"));
    bdt::Click(d, 1);
  });
  EXPECT_EQ(DlgInsertBlock(*win, *ref, options), 1);
  EXPECT_EQ(yAfterUniform, QStringLiteral("2.0"));
  EXPECT_FALSE(yEnabled);
  EXPECT_DOUBLE_EQ(ref->xScale, 2);
  EXPECT_DOUBLE_EQ(ref->yScale, 2);
  EXPECT_NEAR(ref->rotation, M_PI / 2, 1e-9) << "450 degrees is stored as 90";
  EXPECT_TRUE(options.uniformScale);
  // Cancel after choosing another block and switching options: all as before.
  bdt::WhenModal([&](QWidget* d) {
    auto* names = bdt::Child<QComboBox>(d, 101);
    const int i = names->findText(QStringLiteral("Beta"));
    ASSERT_GE(i, 0);
    names->setCurrentIndex(i);
    // Picking Beta can act on the reference and on the table's current block while the dialog is
    // still open, so both are checked against Alpha after the cancel.
    emit names->activated(i);
    bdt::Child<QCheckBox>(d, 114)->setChecked(true);
    bdt::Type(d, 104, QStringLiteral("99"));
    bdt::Click(d, 2);
  });
  // The same reference and options go in again, so "as before" means the state the first OK left,
  // with the insertion point still at (1, 2).
  EXPECT_EQ(DlgInsertBlock(*win, *ref, options), 0);
  EXPECT_EQ(ref->RefBlock(), a);
  EXPECT_EQ(drawing.Blocks().Current(), a);
  EXPECT_FALSE(options.explode);
  ExpectNear(ref->insertion, {1, 2});
  (void)b;
}

// "Blocks..." opens the block manager over the insert dialog; the block chosen
// there becomes the reference's and the list shows it.
TEST_F(BlockDialogsTest, TheInsertDialogsBlocksButtonChoosesThroughTheManager) {
  GxDbBlock* a = NamedBlock(u"Alpha");
  GxDbBlock* b = NamedBlock(u"Beta");
  drawing.Blocks().SetCurrent(a);
  auto* ref = static_cast<GxDbBlockRef*>(ms->AddBlockRef(a, {0, 0}, 1, 1, 0));
  GxInsertOptions options;
  QString managerId, shown;
  bool editEnabled = true;
  bdt::WhenModal([&](QWidget* d) {
    // The inner callback has to be queued before the click on 102, because that click does not
    // return until the block manager has closed.
    bdt::WhenModal(
        [&](QWidget* manager) {
          managerId = manager->objectName();
          editEnabled = bdt::Child<QWidget>(manager, 113)->isEnabled();
          auto* list = bdt::Child<QListWidget>(manager, 103);
          const auto found = list->findItems(QStringLiteral("Beta"), Qt::MatchExactly);
          ASSERT_EQ(found.size(), 1);
          list->setCurrentItem(found[0]);
          bdt::Click(manager, 111);
        },
        d);
    bdt::Click(d, 102);
    // Read after the manager has closed and before OK, so it shows that the open insert dialog
    // took over the manager's choice.
    shown = bdt::Child<QComboBox>(d, 101)->currentText();
    bdt::Click(d, 1);
  });
  EXPECT_EQ(DlgInsertBlock(*win, *ref, options), 1);
  EXPECT_EQ(managerId, QStringLiteral("1937"));
  EXPECT_FALSE(editEnabled) << "no block edit from the insert dialog";
  EXPECT_EQ(shown, QStringLiteral("Beta"));
  EXPECT_EQ(ref->RefBlock(), b);
}

// INSERT typed in the view opens the real dialog; its values and one click place
// the reference, as one undo step.
TEST_F(BlockDialogsTest, TypedInsertPlacesTheDialogsBlockAtTheClickedPoint) {
  NamedBlock(u"Alpha");
  GxDbBlock* beta = NamedBlock(u"Beta");
  QString title;
  bool pointFieldsEnabled = true;
  bdt::WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    pointFieldsEnabled = bdt::Child<QLineEdit>(d, 104)->isEnabled();
    auto* names = bdt::Child<QComboBox>(d, 101);
    const int i = names->findText(QStringLiteral("Beta"));
    ASSERT_GE(i, 0);
    names->setCurrentIndex(i);
    emit names->activated(i);
    // Only X is typed, yet Y is expected to be 1.5 as well: with the options reset in SetUp, the
    // dialog starts with uniform scale on.
    bdt::Type(d, 108, QStringLiteral("1.5"));
    bdt::Type(d, 113, QStringLiteral("30"));
    bdt::Click(d, 1);
  });
  const std::size_t groups = drawing.Undo().GroupCount();
  Type("INSERT");
  Enter();
  EXPECT_EQ(title, QStringLiteral("Insert Block"));
  EXPECT_FALSE(pointFieldsEnabled) << "the insertion point is picked on screen at first";
  // OK does not finish the command here. It goes on waiting for the insertion point, and the click
  // below both places the reference and ends it.
  ASSERT_NE(dynamic_cast<CCmd_INSERT*>(win->RunningCommand()), nullptr);
  Click({120, 90});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Refs().size(), 1u);
  const GxDbBlockRef* r = Refs()[0];
  EXPECT_EQ(r->RefBlock(), beta);
  ExpectNear(r->insertion, {120, 90});
  EXPECT_DOUBLE_EQ(r->xScale, 1.5);
  EXPECT_DOUBLE_EQ(r->yScale, 1.5);
  EXPECT_NEAR(r->rotation, M_PI / 6, 1e-9);
  // Dialog values and click together add one group, so a single undo removes the whole insertion.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
}

// The insert dialog opens on the current block even when a later block's name begins
// with it, and OK places that block.
TEST_F(BlockDialogsTest, TheInsertDialogOpensOnTheCurrentBlockBeforeOnesItsNameBegins) {
  // BOLT is the beginning of BOLT2, so a match by prefix could confuse them. Zeta sorts last,
  // which rules out a dialog that simply opens on its first entry.
  for (const char16_t* current : {u"BOLT", u"BOLT2", u"Zeta"}) {
    SCOPED_TRACE(QString::fromStdU16String(current).toStdString());
    // The blocks are made in the first round and reused later, since the drawing is kept for the
    // whole loop.
    if (!drawing.Blocks().FindByName(u"BOLT")) {
      NamedBlock(u"BOLT");  // first in the list, as the dialog sorts by name
      NamedBlock(u"BOLT2");
      NamedBlock(u"Zeta");
    }
    auto* wanted = static_cast<GxDbBlock*>(drawing.Blocks().FindByName(current));
    ASSERT_NE(wanted, nullptr);
    drawing.Blocks().SetCurrent(wanted);
    QString shown;
    bdt::WhenModal([&](QWidget* d) {
      shown = bdt::Child<QComboBox>(d, 101)->currentText();
      // OK is clicked without touching the list, so the block placed is the one the dialog opened
      // on.
      bdt::Click(d, 1);
    });
    // References from earlier rounds stay in the drawing, so the check is for one more than
    // before, and back() picks the one just placed.
    const std::size_t before = Refs().size();
    Type("INSERT");
    Enter();
    EXPECT_EQ(shown, QString::fromStdU16String(current));
    Click({120, 90});
    ASSERT_EQ(Refs().size(), before + 1);
    EXPECT_EQ(Refs().back()->RefBlock(), wanted);
  }
}

}  // namespace
}  // namespace gx::dlg
