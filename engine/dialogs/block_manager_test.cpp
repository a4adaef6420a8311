// The block manager's rules, the add-from-file dialog and the reload question, on
// real drawings and files, driven as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QListWidget>
#include <QTemporaryDir>

#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/block_manager.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/named_modal_test_support.h"
#include "engine/dialogs/preview_frame.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class BlockManagerTest : public gx::test::WindowApiTest {
 protected:
  // Installing the question also resets the remembered answer to 0. Without that a "to all" answer
  // from one test would silence the question in the next.
  void SetUp() override {
    WindowApiTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    PluginHost().Clear();
    PluginHost().BuildDrawingFileFilter();
    InstallBlockReloadQuestion();
  }
  void TearDown() override {
    // The callback is taken out before the base fixture tears down, so no import after this point
    // can open the question.
    RegisterAskBlockReload(nullptr);
    WindowApiTest::TearDown();
  }
  // The number of lines identifies the content: tests compare CountEntities to tell whether a
  // block was kept or redefined. The returned pointer lets a test set the order or the deleted
  // flag directly.
  static GxDbBlock* AddBlock(GxDrawing& d, const char16_t* name, int lines) {
    GxDbBlock* b = d.Blocks().AddNamed(name);
    for (int i = 0; i < lines; ++i) {
      auto* line = static_cast<GxDbLine*>(b->NewEntity(gx::kTypeLine));
      static_cast<CGeLine&>(*line) = CGeLine(CGePoint(0, i), CGePoint(10, i));
      line->UpdateExtents();
      b->UpdateExtents(line);
    }
    return b;
  }
  // A native file with named blocks "A".."D" (1 to 4 lines) and a line in model space.
  std::u16string BlocksFile(const char* name) {
    GxDrawing d;
    d.InitNew();
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    // A gets 1 line, B 2, C 3 and D 4, so each block can be recognised by its count after an
    // import.
    for (int i = 0; i < 4; ++i) AddBlock(d, names[i], i + 1);
    auto* line = static_cast<GxDbLine*>(d.ModelSpace()->NewEntity(gx::kTypeLine));
    static_cast<CGeLine&>(*line) = CGeLine(CGePoint(0, 0), CGePoint(5, 5));
    const std::u16string path = folder.filePath(QString::fromUtf8(name)).toStdU16String();
    EXPECT_TRUE(d.SaveFile(path, nullptr, 0));
    return path;
  }
  // Chooses the file in the open dialog that the add button shows.
  void PickInOpenDialog(const std::u16string& path, std::function<void(QWidget*)> then) {
    // Both handlers have to be waiting before the dialog they serve opens, because a modal dialog
    // does not return to the test until it is closed. The one for 1938 is therefore set before
    // accept() lets the add function go on.
    WhenNamedModal(QStringLiteral("openFileDialog"), [this, path, then](QWidget* open) {
      auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      WhenNamedModal(QStringLiteral("1938"), then, &waits);
      name->setText(QString::fromStdU16String(path));
      static_cast<QDialog*>(open)->accept();
    });
  }

  QTemporaryDir folder;
  // Waits for a dialog that a failing load never opens end with the test.
  QObject waits;
};

TEST_F(BlockManagerTest, ListOrderIsPriorityThenNameWithoutCase) {
  AddBlock(*drawing, u"beta", 1);
  AddBlock(*drawing, u"Alpha", 1);
  // Priority 5 puts "zulu" ahead of names that sort before it, while the deleted "gone" must not
  // appear at all.
  AddBlock(*drawing, u"zulu", 1)->order = 5;
  AddBlock(*drawing, u"gone", 1)->flags |= gx::kRecDeleted;
  std::vector<std::u16string> names;
  for (GxDbBlock* b : ListedBlocks(*drawing)) names.push_back(b->Name());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"zulu", u"Alpha", u"beta"}));
}

TEST_F(BlockManagerTest, RenamesToANameAnyBlockHasAreRefused) {
  GxDbBlock* wheel = AddBlock(*drawing, u"Wheel", 1);
  AddBlock(*drawing, u"Axle", 1);
  AddBlock(*drawing, u"Old", 1)->flags |= gx::kRecDeleted;
  // The cases run in turn on the same block, so their order matters. The three refusals (its own
  // name in another case, another block's name, a deleted block's name) must leave "Wheel" as it
  // is before "Tyre" is accepted and the empty name then gives "Block 1".
  const struct {
    const char16_t* name;
    RenameResult result;
    const char16_t* after;
  } cases[] = {{u"WHEEL", RenameResult::kDuplicate, u"Wheel"},
               {u"axle", RenameResult::kDuplicate, u"Wheel"},
               {u"old", RenameResult::kDuplicate, u"Wheel"},
               {u"Tyre", RenameResult::kRenamed, u"Tyre"},
               {u"", RenameResult::kRenamed, u"Block 1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RenameBlock(*drawing, *wheel, c.name), c.result);
    EXPECT_EQ(wheel->Name(), c.after);
  }
}

TEST_F(BlockManagerTest, RenamingToItsOwnNameInAnotherCaseShowsTheDuplicateMessageAndAsksAgain) {
  AddBlock(*drawing, u"Wheel", 1);
  ShowModelAtUnitScale();
  boxes.answers = {kIdOk};
  WhenModal([&](QWidget* manager) {
    // The handlers are nested in the order the dialogs appear: manager, prompt, then the prompt
    // again. Clicking 112 runs the whole rename loop before Close is clicked, and the message box
    // between the prompts takes its answer from boxes.answers.
    WhenNamedModal(QStringLiteral("1901"), [&](QWidget* prompt) {
      Type(prompt, 102, QStringLiteral("WHEEL"));
      // The prompt comes back after the message; Cancel ends the rename.
      WhenNamedModal(QStringLiteral("1901"), [](QWidget* again) { Click(again, 2); });
      Click(prompt, 1);
    });
    Click(manager, 112);
    Click(manager, 111);
  });
  EXPECT_EQ(DlgBlockManager(W()), 0);
  // Exactly one message shows that the second prompt was cancelled and not refused again.
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"The specified block name already exist");
  EXPECT_EQ(drawing->Blocks().FindBlock(u"Wheel")->Name(), u"Wheel");
}

TEST_F(BlockManagerTest, DeletingAllUnusedBlocksReportsTheirCount) {
  AddBlock(*drawing, u"A", 1);
  AddBlock(*drawing, u"B", 1);
  AddBlock(*drawing, u"C", 2);
  ShowModelAtUnitScale();
  boxes.answers = {kIdOk};
  QString title, titleAfter;
  WhenModal([&](QWidget* manager) {
    title = manager->windowTitle();
    WhenNamedModal(QStringLiteral("1939"), [](QWidget* ask) {
      Child<QCheckBox>(ask, 103)->setChecked(true);
      Click(ask, 1);
    });
    // The first block is selected on opening and has no references, so Delete is enabled. The
    // click returns after the question and the count message are both closed, which makes the
    // title readable right behind it.
    Click(manager, 115);
    titleAfter = manager->windowTitle();
    Click(manager, 111);
  });
  DlgBlockManager(W());
  EXPECT_EQ(title, QStringLiteral("Blocks  (3)"));
  EXPECT_EQ(titleAfter, QStringLiteral("Blocks  (0)"));
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"3 blocks have been deleted");
}

TEST_F(BlockManagerTest, TheBasePointBoxSwitchesThePreviewAndTheViewTakesItBack) {
  ShowModelAtUnitScale();
  AddBlock(*drawing, u"Bolt", 2);
  W().basePointShown = true;
  // The starting values are the opposite of what is expected, so the test fails if the handler is
  // not run.
  bool checked = false, previewBefore = false, previewAfter = true;
  WhenModal([&](QWidget* manager) {
    auto* box = Child<QCheckBox>(manager, 109);
    auto* preview = Child<PreviewFrame>(manager, 211);
    checked = box->isChecked();
    previewBefore = WindowOfHandle(preview->Window())->basePointShown;
    box->click();
    previewAfter = WindowOfHandle(preview->Window())->basePointShown;
    Click(manager, 111);
  });
  DlgBlockManager(W());
  EXPECT_TRUE(checked);
  EXPECT_TRUE(previewBefore) << "the preview starts with the view's setting";
  EXPECT_FALSE(previewAfter);
  EXPECT_FALSE(W().basePointShown) << "the view window takes the preview's setting back";
}

// An empty event handler: registering it is enough to make the Help button visible.
void IgnoreManagerHelp(GXHANDLE) {}

// The manager's Help button keeps its own text "Help" under any string table; its
// other buttons follow the table.
TEST_F(BlockManagerTest, TheHelpButtonKeepsItsOwnTextUnderAReplacedStringTable) {
  // The file replaces both the Help and the Close text. Close changing to "Schliessen" proves that
  // the table is in use, so an unchanged "Help" is not just the result of a table that failed to
  // load.
  const QString file = folder.filePath(QStringLiteral("de.lng"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("GXLNG01\nNAME=de\nDG_HELP=Hilfe\nDG_CLOSE=Schliessen\n");
  }
  ASSERT_TRUE(gx::LangFileLoad(file.toStdU16String()));
  gxEventSetProc(101, IgnoreManagerHelp, 0, nullptr);  // a host that shows help: the button is there
  ShowModelAtUnitScale();
  QString help, close;
  bool helpShown = false;
  WhenModal([&](QWidget* manager) {
    auto* h = Child<QPushButton>(manager, 9);
    helpShown = h && h->isVisible();
    help = h ? h->text() : QString();
    close = Child<QPushButton>(manager, 111)->text();
    Click(manager, 111);
  });
  DlgBlockManager(W());
  // The event handler and the default strings are restored before the expectations, so later tests
  // do not inherit them.
  gxEventSetProc(101, nullptr, 0, nullptr);
  InitDefaultStrings();
  EXPECT_TRUE(helpShown);
  EXPECT_EQ(help, QStringLiteral("Help"));
  EXPECT_EQ(close, QStringLiteral("Schliessen"));
}

TEST_F(BlockManagerTest, AnEmptyTableDisablesRenameDeleteAndEdit) {
  ShowModelAtUnitScale();
  // Starts as true so that a handler that never ran cannot pass for disabled buttons.
  bool anyEnabled = true;
  QString title;
  WhenModal([&](QWidget* manager) {
    title = manager->windowTitle();
    anyEnabled = Child(manager, 112)->isEnabled() || Child(manager, 115)->isEnabled() ||
                 Child(manager, 113)->isEnabled();
    Click(manager, 111);
  });
  EXPECT_EQ(DlgBlockManager(W()), 0);
  EXPECT_EQ(title, QStringLiteral("Blocks  (0)"));
  EXPECT_FALSE(anyEnabled);
}

TEST_F(BlockManagerTest, SelectAllMarksTheFileBlocksAndItemZeroImportsTheWholeDrawing) {
  AddBlocksModel model;
  ASSERT_TRUE(model.Load(BlocksFile("parts.vxl"), nullptr));
  // Four blocks plus item 0 for the whole drawing.
  ASSERT_EQ(model.Count(), 5);
  model.SelectAll(true);
  // Four of the five items: Select All leaves item 0 unmarked.
  EXPECT_EQ(model.MarkedCount(), 4);
  EXPECT_FALSE(model.Marked(0));
  model.SelectAll(false);
  EXPECT_EQ(model.MarkedCount(), 0);

  model.Toggle(0);
  model.Toggle(2);  // ignored once the whole drawing is marked
  // The block takes its name from the file, "parts.vxl" without the extension, and holds the
  // single line of the file's model space. B was marked too, yet it must not arrive as a block of
  // its own.
  GxDbBlock* whole = model.Import(*drawing);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Name(), u"parts");
  EXPECT_EQ(whole->CountEntities(), 1);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"B"), nullptr);
}

TEST_F(BlockManagerTest, AddFromFileThroughTheManagerImportsTheMarkedBlocks) {
  const std::u16string file = BlocksFile("more.vxl");
  ShowModelAtUnitScale();
  int marked = -1;
  QString listed;
  WhenModal([&](QWidget* manager) {
    PickInOpenDialog(file, [&](QWidget* add) {
      Click(add, 106);
      marked = Child<QLabel>(add, 102)->text().toInt();
      auto* list = Child<QListWidget>(add, 104);
      // Row 0 is the whole drawing, so "A" is row 1. Unchecking goes through the item's check box
      // as a user's click would, and leaves B, C and D of the four marked.
      list->item(1)->setCheckState(Qt::Unchecked);  // keep "A" out
      Click(add, 1);
    });
    Click(manager, 114);
    listed = manager->windowTitle();
    Click(manager, 111);
  });
  DlgBlockManager(W());
  EXPECT_EQ(marked, 4);
  EXPECT_EQ(listed, QStringLiteral("Blocks  (3)"));
  EXPECT_EQ(drawing->Blocks().FindBlock(u"A"), nullptr);
  ASSERT_NE(drawing->Blocks().FindBlock(u"D"), nullptr);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"D")->CountEntities(), 4);
}

TEST_F(BlockManagerTest, AFileThatCannotBeLoadedSaysSoAndChangesNothing) {
  const std::u16string bad = folder.filePath("bad.vxl").toStdU16String();
  {
    QFile f(QString::fromStdU16String(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("VXL0157 not a drawing");
  }
  ShowModelAtUnitScale();
  boxes.answers = {kIdOk};
  WhenModal([&](QWidget* manager) {
    // Loading fails before dialog 1938 is created, so the handler passed here is left waiting and
    // ends with the fixture.
    PickInOpenDialog(bad, [](QWidget*) {});
    Click(manager, 114);
    Click(manager, 111);
  });
  DlgBlockManager(W());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can't open file " + bad);
  EXPECT_EQ(ListedBlocks(*drawing).size(), 0u);
}

TEST_F(BlockManagerTest, TwoBlocksMetAgainAskOnceWithYesToAllAndTheNextImportAsksNothing) {
  // Seven lines match no block in the file, so counts of 1 and 2 after the import can only come
  // from redefinition.
  AddBlock(*drawing, u"A", 7);
  AddBlock(*drawing, u"B", 7);
  const std::u16string file = BlocksFile("again.vxl");
  int questions = 0;
  WhenModal([&](QWidget* ask) {
    // Both A and B exist already, and one question for the two shows that the second was settled
    // by the remembered answer.
    ++questions;
    EXPECT_EQ(ask->objectName(), QStringLiteral("1920"));
    Click(ask, 903);
  });
  std::u16string message;
  ASSERT_NE(drawing->Blocks().ImportFromFile(u"", file, 2, &message), nullptr);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"A")->CountEntities(), 1);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"B")->CountEntities(), 2);

  // The answer outlives the operation: the next import asks nothing and redefines.
  drawing->Blocks().FindBlock(u"A")->Clear();
  questions = 0;
  // If this question did appear, it would be answered with No to All and A would stay empty. The
  // count of 1 below therefore confirms the silent redefinition a second time.
  WhenNamedModal(QStringLiteral("1920"), [&](QWidget* ask) {
    ++questions;
    Click(ask, 905);
  }, &waits);
  ASSERT_NE(drawing->Blocks().ImportFromFile(u"", file, 2, &message), nullptr);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"A")->CountEntities(), 1);
}

// No to All in one "Add from other file" holds for the next one too: it asks
// nothing and keeps the drawing's blocks as they are.
TEST_F(BlockManagerTest, NoToAllInOneImportKeepsTheBlocksInTheNextWithoutAsking) {
  AddBlock(*drawing, u"A", 7);
  AddBlock(*drawing, u"B", 7);
  const std::u16string file = BlocksFile("twice.vxl");
  ShowModelAtUnitScale();
  int firstQuestions = 0, laterQuestions = 0;
  // Runs one complete add from the manager. The reload handler is set inside the add dialog,
  // before OK starts the import, and is tied to waits because the second run is expected not to
  // use it.
  auto addAll = [&](QWidget* manager, int& questions, int answer) {
    PickInOpenDialog(file, [&questions, answer, this](QWidget* add) {
      Click(add, 106);  // Select All: A to D
      WhenNamedModal(QStringLiteral("1920"), [&questions, answer](QWidget* ask) {
        ++questions;
        Click(ask, answer);
      }, &waits);
      Click(add, 1);
    });
    Click(manager, 114);
  };
  WhenModal([&](QWidget* manager) {
    addAll(manager, firstQuestions, 905);
    Click(manager, 111);
  });
  DlgBlockManager(W());
  EXPECT_EQ(firstQuestions, 1);
  WhenModal([&](QWidget* manager) {
    // The two runs get opposite answers, so a forgotten No to All would show both in the question
    // count and in A and B losing their 7 lines.
    addAll(manager, laterQuestions, 903);  // were it asked, Yes to All would redefine A and B
    Click(manager, 111);
  });
  DlgBlockManager(W());
  EXPECT_EQ(laterQuestions, 0);
  for (const char16_t* kept : {u"A", u"B"}) EXPECT_EQ(drawing->Blocks().FindBlock(kept)->CountEntities(), 7);
  // D was not in the drawing at first, so it arrives with its 4 lines: the refusal covers only
  // blocks that were already there.
  ASSERT_NE(drawing->Blocks().FindBlock(u"D"), nullptr);
  EXPECT_EQ(drawing->Blocks().FindBlock(u"D")->CountEntities(), 4);
}

}  // namespace
}  // namespace gx::dlg
