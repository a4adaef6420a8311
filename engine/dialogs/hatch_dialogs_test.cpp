// The hatch pattern chooser and the hatch dialog: the pattern list, the density
// line, what OK stores, and what the preview leaves behind (nothing).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "engine/api/string_table.h"
#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/hatch_dialogs.h"
#include "engine/commands/command_dialogs.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/api/library_settings.h"
#include "engine/dialogs/hatch_pattern_model.h"
#include "engine/entities/hatch.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

constexpr char kPatterns[] =
    "*STEEL,Steel pattern\n45, 0,0, 0,3.175\n45, 0,1.5875, 0,3.175\n"
    "*ANSI31,ANSI Iron, Brick, Stone masonry\n45, 0,0, 0,3.175\n"
    "*brick,Brick\n0, 0,0, 0,6.35\n"
    "*LAST,No line end";

TEST(HatchPatternList, SolidFirstThenHeadersIgnoringCase) {
  const auto entries = PatternEntriesOfText(kPatterns);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], u"  *SOLID*");
  EXPECT_EQ(entries[1], u"ANSI31,ANSI Iron, Brick, Stone masonry");
  EXPECT_EQ(entries[2], u"brick,Brick");
  EXPECT_EQ(entries[3], u"LAST,No line end");  // keeps its last character
  EXPECT_EQ(entries[4], u"STEEL,Steel pattern");
  EXPECT_EQ(EntryIndexOf(entries, u"steel,steel PATTERN"), 4);
  EXPECT_EQ(EntryIndexOf(entries, u"STEEL"), 0);  // the name alone is not the entry
  EXPECT_EQ(PatternEntries(u"/nonexistent/x.pat").size(), 1u);
}

TEST(HatchPatternList, DensityLine) {
  InitDefaultStrings();
  EXPECT_EQ(DensityLine(0.0, 10, 10, u"1"), u" ");
  EXPECT_EQ(DensityLine(2.0, 100, 40, u"2"), u"Density = 25.0");
  EXPECT_EQ(DensityLine(2.0, 100, 40, u"0"), u"Density = ***");
  EXPECT_EQ(DensityLine(2.0, 100, 40, u"x"), u"Density = ***");
}

class HatchDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    RegisterHatchEntity();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    // One file per process: the test program runs in shards at the same time.
    path = ::testing::TempDir() + "hatch_dialogs_test_" + std::to_string(getpid()) + ".pat";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kPatterns, f);
    std::fclose(f);
    CurrentPatternFile() = std::u16string(path.begin(), path.end());
    RememberedPatternIndex() = 0;
    drawing->SetModified(false);
  }
  std::string path;
};

TEST_F(HatchDialogsTest, ChooserPreselectsAndReturnsTheEntryOrEmptyForSolid) {
  const std::size_t blocks = drawing->Blocks().Count();
  int preselected = -1;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 120);
    preselected = list->currentRow();
    list->setCurrentRow(2);
    Click(d, 1);
  });
  std::u16string name = u"ANSI31,ANSI Iron, Brick, Stone masonry";
  EXPECT_TRUE(DlgSelectHatchPattern(host.get(), name));
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(name, u"brick,Brick");

  WhenModal([&](QWidget* d) {
    Child<QListWidget>(d, 120)->setCurrentRow(0);
    Click(d, 1);
  });
  EXPECT_TRUE(DlgSelectHatchPattern(host.get(), name));
  EXPECT_EQ(name, u"");
  EXPECT_EQ(drawing->Blocks().Count(), blocks);
  EXPECT_FALSE(drawing->IsModified());
}

TEST_F(HatchDialogsTest, HatchDialogStoresAngleAndOnlyNonNegativeScales) {
  GxHatchParams params;
  params.scale = 2.0;
  bool fieldsOffForSolid = false;
  QString density;
  WhenModal([&](QWidget* d) {
    auto* combo = Child<QComboBox>(d, 105);
    combo->setCurrentIndex(0);
    fieldsOffForSolid = !Child(d, 109)->isEnabled() && !Child(d, 111)->isEnabled();
    combo->setCurrentIndex(4);  // STEEL
    Type(d, 109, QStringLiteral("30"));
    Type(d, 111, QStringLiteral("0"));
    density = Child<QLabel>(d, 112)->text();
    Click(d, 1);
  });
  EXPECT_TRUE(HatchDialog(W(), params, {0, 0, 100, 50}));
  EXPECT_TRUE(fieldsOffForSolid);
  EXPECT_EQ(params.patternName, u"STEEL,Steel pattern");
  EXPECT_NEAR(params.angle, M_PI / 6, 1e-9);
  EXPECT_EQ(params.scale, 0.0);  // 0 is stored
  EXPECT_EQ(density, QStringLiteral("Density = ***"));
  EXPECT_EQ(params.patternFile, CurrentPatternFile());

  int shownIndex = -1;
  WhenModal([&](QWidget* d) {
    shownIndex = Child<QComboBox>(d, 105)->currentIndex();
    Type(d, 111, QStringLiteral("-1"));
    Click(d, 1);
  });
  EXPECT_TRUE(HatchDialog(W(), params, {0, 0, 100, 50}));
  EXPECT_EQ(shownIndex, 4);  // the remembered index
  EXPECT_EQ(params.scale, 0.0);  // -1 keeps the previous scale
  EXPECT_FALSE(drawing->IsModified());
}

// The drawing commands reach the hatch dialog through their dialog services once
// the engine dialogs are installed: OK gives the choice, Cancel cancels.
TEST_F(HatchDialogsTest, TheHatchCommandsDialogServiceOpensTheHatchDialog) {
  GxHatchParams params;
  WhenModal([&](QWidget* d) {
    Child<QComboBox>(d, 105)->setCurrentIndex(4);  // STEEL
    Click(d, 1);
  });
  EXPECT_EQ(CommandDialogs().Hatch(W(), params), gx::kIdOk);
  EXPECT_EQ(params.patternName, u"STEEL,Steel pattern");
  WhenModal([&](QWidget* d) {
    Child<QComboBox>(d, 105)->setCurrentIndex(2);
    Click(d, 2);
  });
  EXPECT_EQ(CommandDialogs().Hatch(W(), params), gx::kIdCancel);
}

// With the pattern file gone, HATCH first asks for one in the engine's folder with
// no name, and the dialog then opens on the remembered entry; the browse button
// starts at the current file and puts the list back on the solid entry.
TEST_F(HatchDialogsTest, AMissingPatternFileIsAskedForInTheEngineFolderAndKeepsTheRememberedEntry) {
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  const std::u16string present = CurrentPatternFile();
  CurrentPatternFile() = present + u".moved";
  RememberedPatternIndex() = 4;
  files.answers = {std::nullopt, present, present};
  GxHatchParams params;
  EXPECT_EQ(CommandDialogs().Hatch(W(), params), gx::kIdCancel) << "no file: no dialog";
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].folder, Library().programFolder);
  EXPECT_EQ(files.asked[0].path, u"");
  EXPECT_EQ(files.asked[0].defaultExt, u"pat");
  EXPECT_EQ(CurrentPatternFile(), present + u".moved") << "cancelled: nothing changes";
  EXPECT_EQ(RememberedPatternIndex(), 4);

  int shownIndex = -1, afterBrowse = -1;
  WhenModal([&](QWidget* d) {
    shownIndex = Child<QComboBox>(d, 105)->currentIndex();
    Click(d, 103);
    afterBrowse = Child<QComboBox>(d, 105)->currentIndex();
    Click(d, 2);
  });
  EXPECT_EQ(CommandDialogs().Hatch(W(), params), gx::kIdCancel);
  SetFileDialogService(nullptr);
  ASSERT_EQ(files.asked.size(), 3u);
  EXPECT_EQ(files.asked[1].folder, Library().programFolder);
  EXPECT_EQ(files.asked[1].path, u"");
  EXPECT_EQ(shownIndex, 4) << "the remembered entry of the newly chosen file";
  EXPECT_EQ(files.asked[2].path, present) << "the browse button starts at the current file";
  EXPECT_EQ(files.asked[2].folder, FolderOf(present));
  EXPECT_EQ(afterBrowse, 0);
  EXPECT_EQ(CurrentPatternFile(), present);
}

}  // namespace
}  // namespace gx::dlg
