/*
 * Builds mark lists from drawn marks or from the marks stored with a job, and checks that the
 * locator keeps its views of them in step. Tests that need marks fill the drawing or the companion
 * first and then call BuildMarkList, which turns that input into list rows, mark sets and
 * transforms. Later steps delete, re-model or tag rows and read the outcome back from the list,
 * the sets, the companion and the drawing's taken flags. Message boxes land in a recorder, so
 * refusals are checked by text and count. The coil section test at the end sets up its own locator
 * instead of using the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/executor/executor_test_util.h"
#include "app/vision/locator.h"
#include "app/vision/locator_test_support.h"
#include "app/vision/locator_texts.h"

namespace {

using locator_test::BoxRecorder;
using locator_test::TableDrawing;

class LocatorSetsTest : public ::testing::Test {
 protected:
  // The locator gets the addresses of the drawing and the companion, so a test can keep filling
  // both after this has run and the next build still sees the additions.
  void SetUp() override {
    locator = std::make_unique<CMarkLocator>(fixture.store.get());
    locator->SetDrawing(&drawing);
    locator->SetJobMarks(&companion);
    locator->SetProgramDir("/prog");
    boxes.Install(*locator);
  }
  // Flattens a module's marks to their design X in set order. The tests therefore give the marks
  // of one module different X values, which makes the returned list show the visiting order.
  std::vector<int> ModuleRows(int module) {
    std::vector<int> rows;
    for (const TMarkData& set : locator->m_ModuleMarks)
      if (set.m_nModuleNum == module)
        for (int i = 0; i < set.m_nMarkCount; ++i) rows.push_back(static_cast<int>(set.DesignX(i)));
    return rows;
  }

  executor_test::StoreFixture fixture;
  TableDrawing drawing;
  CJobCompanionData companion;
  BoxRecorder boxes;
  // Declared last so that it is destroyed first, while the store, drawing and companion it was
  // given pointers to still exist.
  std::unique_ptr<CMarkLocator> locator;
};

TEST_F(LocatorSetsTest, GlobalMarksComeFromTheMarkLayerAndAreStoredWithTheJob) {
  drawing.Add(0, 0);
  drawing.Add(100, 0);
  drawing.Add(0, 80);
  drawing.Add(100, 80);
  // Rows follow the order of adding, so row 1 is (100, 0). These marks carry no module of their
  // own and are listed and stored under number 1, with [N] as the state before any fit.
  EXPECT_EQ(locator->BuildMarkList(0), 4);
  EXPECT_EQ(locator->GetMarkListCount(), 4);
  EXPECT_EQ(locator->List().Text(1, 1), "(100.000,0.000)");
  EXPECT_EQ(locator->List().Text(1, 3), "1 [N]");
  const std::vector<TMark> stored = companion.Marks.Get();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[3].x, 100);
  EXPECT_EQ(stored[3].n, 1);
  for (const TMarkCandidate& c : drawing.drills) EXPECT_TRUE(c.taken);
  // A second build takes nothing again.
  EXPECT_EQ(locator->AddGlobalMarksFromDrawing(), 0);
  // The reset has to undo all three effects of the build: the rows, the marks stored with the job
  // and the taken flags. A flag left set would keep its contour out of the next build, as the zero
  // result above shows.
  locator->RebuildMarkList();
  EXPECT_EQ(locator->GetMarkListCount(), 0);
  EXPECT_TRUE(companion.Marks.Get().empty());
  for (const TMarkCandidate& c : drawing.drills) EXPECT_FALSE(c.taken) << "the reset releases the contours";
}

TEST_F(LocatorSetsTest, DualHeadModeListsEveryMarkOncePerHead) {
  fixture.Dev().AxisCtrlMode = 2;
  fixture.store->CoilAutoProc.Info.WorkMode = 2;
  // Each mark fills two neighbouring entries, one per head, so 20 marks give 40 rows. Entries 2
  // and 3 both belong to the second mark, which is why DesignX(3) is 10.
  for (int i = 0; i < 20; ++i) drawing.selection.push_back(drawing.Add(i * 10, 5));
  locator->BuildMarkList(1);
  EXPECT_EQ(locator->m_GlobalMarks1.m_nMarkCount, 40);
  EXPECT_EQ(locator->GetMarkListCount(), 40);
  EXPECT_EQ(locator->m_GlobalMarks1.m_nModuleNum2, 2);
  EXPECT_EQ(locator->List().Text(1, 3), "2 [N]") << "odd rows show the second head";
  EXPECT_EQ(locator->m_GlobalMarks1.DesignX(3), 10);
}

TEST_F(LocatorSetsTest, ASetStopsAt800MarksWithAMessage) {
  // One mark more than a set can hold. The last one is refused with a single message naming set 1
  // and the limit 800, and its contour stays free.
  for (int i = 0; i < 801; ++i) drawing.Add(i, 0);
  locator->BuildMarkList(0);
  EXPECT_EQ(locator->m_GlobalMarks1.m_nMarkCount, 800);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text,
            locator_text::Format(locator_text::Text(locator_text::kModuleFull).c_str(), 1, 800));
  EXPECT_FALSE(drawing.drills.back().taken);
}

TEST_F(LocatorSetsTest, ModuleMarksKeepDocumentOrderUpToTwoAndGoNearestNeighbourBeyond) {
  // Module 5 has two marks and keeps 50, 10 as drawn. Module 7 has three, so the order starts at
  // its first mark, 0, and goes on to the nearest remaining one: 10 is 10 away and 100 is 100
  // away, which gives 0, 10, 100.
  drawing.Add(50, 0, 5);
  drawing.Add(10, 0, 5);
  drawing.Add(0, 0, 7);
  drawing.Add(100, 0, 7);
  drawing.Add(10, 0, 7);
  locator->BuildMarkList(0);
  EXPECT_EQ(ModuleRows(5), std::vector<int>({50, 10}));
  EXPECT_EQ(ModuleRows(7), std::vector<int>({0, 10, 100}));
  // One transform per module set. The two containers must grow and shrink together, and the
  // deletion test checks the other direction.
  EXPECT_EQ(locator->m_ModuleProj.size(), 2u);
  EXPECT_EQ(locator->m_bLocalLocateBox.load(), 1);
  EXPECT_EQ(locator->GetMarkListCount(), 5);
  EXPECT_EQ(locator->List().Text(2, 3), "7 [N]");
}

TEST_F(LocatorSetsTest, StoredModulesBecomeSetsAndAStoredGlobalMarkIgnoresThem) {
  // The last value of a stored mark is its module number, so the first two share set 3 and the
  // third opens set 4. Row 2 is then the first row of module 4.
  companion.Marks.Set({{1, 1, "A", 3}, {2, 2, "B", 3}, {5, 5, "C", 4}});
  locator->BuildMarkList(1);
  ASSERT_EQ(locator->m_ModuleMarks.size(), 2u);
  EXPECT_EQ(locator->m_ModuleMarks[0].m_nMarkCount, 2);
  EXPECT_EQ(locator->m_ModuleMarks[1].Model(0), "C");
  EXPECT_EQ(locator->List().Text(2, 4), "C");

  locator->RebuildMarkList();
  // Number 1 marks a global mark. Its presence alone keeps the module list empty, although the
  // second entry names module 3.
  companion.Marks.Set({{0, 0, "默认", 1}, {1, 1, "A", 3}});
  locator->RebuildLocateModules();
  EXPECT_TRUE(locator->m_LocateModules.empty());
}

TEST_F(LocatorSetsTest, DeletingTheOnlyMarkOfAModuleRemovesItAndTheLastUnticksLocalLocation) {
  drawing.Add(0, 0);
  drawing.Add(30, 0, 2);
  drawing.Add(60, 0, 3);
  locator->BuildMarkList(0);
  ASSERT_EQ(locator->GetMarkListCount(), 3);
  // Row 1 is the only mark of module 2, so its set and transform go with it. The row of module 3
  // moves up, takes over the selection and is renumbered from 3 to 2.
  locator->List().Select(1);
  locator->DeleteSelectedMark();
  EXPECT_EQ(locator->m_ModuleMarks.size(), 1u);
  EXPECT_EQ(locator->m_ModuleProj.size(), 1u);
  EXPECT_EQ(locator->List().Selected(), 1);
  EXPECT_EQ(locator->List().Text(1, 0), "2");
  EXPECT_EQ(locator->m_bLocalLocateBox.load(), 1);
  EXPECT_FALSE(drawing.Find(2)->taken);
  // Removes the last module mark. With no set left the local location box is cleared, and the
  // selection falls back to row 0 because row 1 no longer exists.
  locator->DeleteSelectedMark();
  EXPECT_TRUE(locator->m_ModuleMarks.empty());
  EXPECT_TRUE(locator->m_ModuleProj.empty());
  EXPECT_EQ(locator->m_bLocalLocateBox.load(), 0);
  EXPECT_EQ(locator->List().Selected(), 0) << "the new last row";
  EXPECT_EQ(companion.Marks.Get().size(), 1u);
  locator->DeleteSelectedMark();
  EXPECT_EQ(locator->GetMarkListCount(), 0);
  EXPECT_EQ(locator->List().Selected(), -1);
}

TEST_F(LocatorSetsTest, DeleteNeedsRight310) {
  drawing.Add(0, 0);
  locator->BuildMarkList(0);
  locator->List().Select(0);
  locator->Panel().hasRight310 = [] { return false; };
  // The right is asked for at the moment of the command. The refused call leaves the row and its
  // selection alone, so the same command succeeds below without selecting again.
  locator->OnDeleteCommand();
  EXPECT_EQ(locator->GetMarkListCount(), 1);
  ASSERT_EQ(boxes.asked.size(), 1u);
  for (const auto& box : boxes.asked) {
    EXPECT_EQ(box.text, locator_text::Text(locator_text::kNoPermission));
    EXPECT_EQ(box.timeoutMs, 1000);
    EXPECT_EQ(box.icon, CMarkLocator::kIconInformation) << "as every other refusal";
  }
  locator->Panel().hasRight310 = [] { return true; };
  locator->OnDeleteCommand();
  EXPECT_EQ(locator->GetMarkListCount(), 0);
}

TEST_F(LocatorSetsTest, VisionModelPathsStayInsideTheVisionDataFolder) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"Default", "/prog/HexSightPara.ini"}, {"DEFAULT", "/prog/HexSightPara.ini"}, {"默认", "/prog/HexSightPara.ini"},
      {"", "/prog/HexSightPara.ini"},        {"Pad", "/prog/VisionData/Pad.ini"},   {"../Pad", ""},
      {"a/b", ""},                           {"a\\b", ""},                          {"..", ""},
  };
  // The default names map to the general file whatever their case, and a plain name maps into
  // VisionData. A name with a slash, a backslash or two dots gives an empty path.
  for (const Case& c : cases) EXPECT_EQ(locator->VisionModelPath(c.name), c.path) << c.name;
  companion.Marks.Set({{1, 1, "../../etc/passwd", 3}});
  locator->BuildMarkList(1);
  // A name that arrives with the stored marks is held to the same rule: the load returns 0 and no
  // model path is set.
  EXPECT_EQ(locator->LoadVisionModelForRow(0), 0);
  EXPECT_TRUE(locator->m_strVisionModel.empty());
}

// The panel's model picker: the default model first, then the VisionData models by
// name; a choice lands in the cell, the mark, the job's stored marks and the camera.
TEST_F(LocatorSetsTest, ThePickedModelReachesTheRowTheMarkAndTheJob) {
  const std::filesystem::path home = fixture.dir.Path();
  std::filesystem::create_directories(home / "VisionData");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the folder is listed. They are created out of order and with one .txt file, to show the
  // sorting and the filter.
  for (const char* name : {"Ring.ini", "Pad.ini", "notes.txt"}) std::ofstream(home / "VisionData" / name) << "x";
  locator->SetProgramDir(home.string());
  EXPECT_EQ(locator->VisionModelNames(), (std::vector<std::string>{"默认", "Pad", "Ring"}));

  drawing.Add(0, 0);
  drawing.Add(100, 0);
  ASSERT_EQ(locator->BuildMarkList(0), 2);
  ASSERT_TRUE(locator->SetRowVisionModel(1, "Pad"));
  EXPECT_EQ(locator->List().Text(1, 4), "Pad");
  EXPECT_EQ(locator->m_GlobalMarks1.Model(1), "Pad");
  EXPECT_EQ(companion.Marks.Get()[1].m, "Pad") << "the job keeps the row's model";
  EXPECT_EQ(locator->m_strVisionModel, home.string() + "/VisionData/Pad.ini");

  // Refused: nothing changes.
  for (const auto& [row, name] : {std::pair{0, std::string("../Pad")}, std::pair{5, std::string("Ring")},
                                  std::pair{0, std::string()}}) {
    // Row 5 does not exist in a list of two, and "../Pad" has no valid path. Row 0 must keep its
    // default model in both the set and the job.
    EXPECT_FALSE(locator->SetRowVisionModel(row, name)) << row << " " << name;
  }
  EXPECT_EQ(locator->m_GlobalMarks1.Model(0), "默认");
  EXPECT_EQ(companion.Marks.Get()[0].m, "默认");
}

TEST_F(LocatorSetsTest, TheContextMenuFollowsTheRowTagAndThePass) {
  drawing.Add(0, 0, 2);
  drawing.Add(5, 0, 12);
  locator->BuildMarkList(0);
  TMarkListMenu menu = locator->OnMarkListRightClick(0);
  ASSERT_TRUE(menu.Shown());
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[0].id, 32946);
  EXPECT_EQ(menu.items[1].id, 32947);
  EXPECT_EQ(menu.items[2].id, 1967);
  EXPECT_FALSE(menu.Enabled(32947)) << "2 [N]";
  EXPECT_TRUE(menu.Enabled(32946));
  EXPECT_TRUE(menu.Enabled(1967));
  menu = locator->OnMarkListRightClick(1);
  EXPECT_TRUE(menu.Enabled(32947)) << "a two-digit module keeps the view enabled";
  locator->m_bLocating = 1;
  EXPECT_FALSE(locator->OnMarkListRightClick(1).Enabled(32946));
  // Cleared again so that the two missing menus below result from the row numbers alone and not
  // from a running pass.
  locator->m_bLocating = 0;
  EXPECT_FALSE(locator->OnMarkListRightClick(5).Shown());
  EXPECT_FALSE(locator->OnMarkListRightClick(-1).Shown());
}

TEST_F(LocatorSetsTest, FirstUnrecognisedRowCountsFromTheFront) {
  drawing.Add(0, 0, 2);
  drawing.Add(5, 0, 2);
  locator->BuildMarkList(0);
  EXPECT_EQ(locator->GetFirstUnrecognisedRow(), 0);
  // The arguments are the module number and the mark's index within that module, not a list row.
  locator->SetModuleMarkRecognised(2, 0);
  EXPECT_EQ(locator->GetFirstUnrecognisedRow(), 1);
  locator->SetModuleMarkRecognised(2, 1);
  EXPECT_EQ(locator->GetFirstUnrecognisedRow(), 1) << "all recognised: the last module row";
  locator->RebuildMarkList();
  // The reset has released the module marks, so they would be picked up again by the next build if
  // they stayed in the drawing.
  drawing.drills.clear();
  for (int i = 0; i < 3; ++i) drawing.Add(i, 0);
  locator->BuildMarkList(0);
  for (int i = 0; i < 3; ++i) locator->m_GlobalMarks1.m_bRecognised[i] = 1;
  // With global marks only, a fully recognised list gives the row count, one past the last row.
  // With module marks it gave the last row, so callers cannot treat both results alike.
  EXPECT_EQ(locator->GetFirstUnrecognisedRow(), 3);
}

TEST_F(LocatorSetsTest, AutoLocateNeedsMarksAndTheStopCaptionWithoutAPassSaysSo) {
  locator->OnAutoLocate();
  EXPECT_EQ(locator->m_bStopCaption.load(), 0);
  EXPECT_FALSE(locator->IsLocating());
  locator->m_bStopCaption = 1;
  // With the stop caption showing, the same command means stop. No pass is running, so it only
  // resets the caption and reports that. The single box also proves that the first call, without
  // marks, asked nothing.
  locator->OnAutoLocate();
  EXPECT_EQ(locator->m_bStopCaption.load(), 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, locator_text::Text(locator_text::kNoActiveTask));
}

TEST_F(LocatorSetsTest, ARepeatedRequestWhileAPassRunsLeavesBothFlagsClear) {
  locator->m_bLocating = 1;
  locator->OnRepeatLocateRequest(0);
  EXPECT_EQ(locator->m_bRepeatLocatePending.load(), 0);
  EXPECT_EQ(locator->m_bRepeatLocateSucceeded.load(), 0);
  locator->m_bLocating = 0;
}

TEST_F(LocatorSetsTest, TheCameraScaleFollowsTheCameraInUseWithTheMirror) {
  fixture.Dev().HighAndLowPowerMirror = 1;
  fixture.Dev().Kcr = 150;
  fixture.Dev().Kcr2 = 90;
  fixture.Dev().LeftCCDID = 0;
  fixture.Dev().UsingCCDID = 1;
  // Camera 1 is in use and the left camera is 0, so the scale comes from Kcr2, 90. Once both ids
  // are 0 it comes from Kcr, 150. The scale is refreshed by loading the settings again.
  locator->LoadSettings();
  EXPECT_EQ(locator->m_dPixelsPerMm, 90);
  fixture.Dev().UsingCCDID = 0;
  locator->LoadSettings();
  EXPECT_EQ(locator->m_dPixelsPerMm, 150);
}

}  // namespace

namespace {

TEST(SectionMarks, TheMarksOfTheCurrentCoilSectionBecomeTheGlobalMarks) {
  executor_test::StoreFixture fixture;
  // With a section length of 20, zero position 0 selects 5 and 15, which lie between 0 and 20.
  // Zero position 5 selects only -5, which lies between -20 and 0.
  for (const auto& [zeroPos, expected] : {std::pair{0, std::vector<double>{5, 15}}, std::pair{5, std::vector<double>{-5}}}) {
    fixture.store->GlobalPara.Info.DataZeroPos = zeroPos;
    locator_test::TableDrawing drawing;
    CJobCompanionData companion;
    CMarkLocator locator(fixture.store.get());
    locator.SetDrawing(&drawing);
    locator.SetJobMarks(&companion);
    for (double x : {-25.0, -5.0, 5.0, 15.0, 25.0}) drawing.Add(x, 3);
    // The result is 1 for two marks as well as for one, so it reports success and not a count.
    EXPECT_EQ(locator.SelectSectionMarks(20), 1);
    ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, static_cast<int>(expected.size())) << zeroPos;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(locator.m_GlobalMarks1.DesignX(static_cast<int>(i)), expected[i]);
  }
}

}  // namespace
