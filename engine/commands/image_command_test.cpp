/*
 * Runs the IMAGE command in a test window with both dialogs answered from a script, then reads the
 * placed references back from the block ms. The fixture installs the script before each test and
 * takes it out afterwards; a test sets the answers, makes a record current, starts the command by
 * keyword or id and feeds it clicks, moves and typed text. The last test covers the one-shot
 * commands on selected image references, which use a dialog callback of their own.
 */
#include "engine/commands/image_command.h"

#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/database/image_filling.h"
#include "engine/raster/image_ref.h"
#include "engine/raster/picture_ops.h"
#include "engine/view/image_ref_commands.h"

namespace {

// The Image Manager's end code and the Insert Image dialog's answer and values.
class ScriptedImageDialogs : public GxImageDialogs {
 public:
  int ImageManager(GxWindow&) override {
    ++managerShown;
    return managerAnswer;
  }
  bool InsertImage(GxWindow&, GxImageInsertion& insertion) override {
    // The copy is taken before the scripted values go in, so offered holds what the command
    // brought to the dialog, not what the dialog answered.
    offered.push_back(insertion);
    insertion.pointTyped = pointTyped;
    insertion.scaleTyped = scaleTyped;
    // Values are written only under their switch; otherwise the command's own stay in place, as in
    // a dialog whose field was left alone.
    if (pointTyped) insertion.point = point;
    if (scaleTyped) insertion.resolution = resolution;
    return confirm;
  }
  int managerAnswer = GxImageDialogs::kInsert;
  int managerShown = 0;
  bool confirm = true;
  bool pointTyped = false, scaleTyped = false;
  CGePoint point;
  double resolution = 300;
  std::vector<GxImageInsertion> offered;
};

class ImageCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::raster::InstallPictureOps();
    RegisterImageRefEntity();
    SetImageDialogs(&dialogs);
  }
  void TearDown() override {
    // SetImageDialogs does not own the fixture's member, so the pointer to it must be cleared
    // before the fixture goes.
    SetImageDialogs(nullptr);
    CommandTest::TearDown();
  }
  // A 400 x 200 pixel record, left current as the Image Manager would.
  void CurrentImage(int w = 400, int h = 200) {
    // 24 bits make three bytes a pixel, with no padding between rows: 400 x 200 needs 240000
    // bytes.
    std::vector<std::uint8_t> rows(std::size_t(w) * 3 * h, 9);
    GxDbImage* image = drawing.Images().AddFromPixels(u"photo", w, h, 24, rows.data(), rows.size());
    ASSERT_NE(image, nullptr);
    drawing.Images().SetCurrent(image);
  }
  std::vector<GxDbImageRef*> Refs() const {
    std::vector<GxDbImageRef*> out;
    // The list is walked in block order, so a later insertion comes later: refs[1] is the second
    // run's image.
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* r = dynamic_cast<GxDbImageRef*>(e); r && !e->IsErased()) out.push_back(r);
    return out;
  }
  ScriptedImageDialogs dialogs;
};

TEST_F(ImageCommandTest, AClickRightAndUpSizesTheImageByItsWidth) {
  Show();
  CurrentImage();
  Type("IMAGE");
  Enter();
  auto* cmd = dynamic_cast<CCmd_IMAGE*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr) << "the keyword starts the command";
  Click({100, 100});
  Move({110, 102});
  EXPECT_TRUE(cmd->WidthDriven());
  Click({110, 102});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  const auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  // The cursor went 10 right and 2 up, so the width drives: 10 wide, and 400 : 200 makes it 5
  // high.
  EXPECT_NEAR(refs[0]->width, 10, 1e-9);
  EXPECT_NEAR(refs[0]->height, 5, 1e-9);
  EXPECT_NEAR(refs[0]->extents.xMin, 100, 1e-9);
  EXPECT_NEAR(refs[0]->extents.yMin, 100, 1e-9);
  // 400 pixels over 10 units give 400 * 25.4 / 10 = 1016 dots per inch.
  EXPECT_NEAR(cmd->Insertion().resolution, 1016, 1e-9);
}

TEST_F(ImageCommandTest, AClickToTheLeftStillExtendsToTheRight) {
  Show();
  CurrentImage();
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  Click({100, 100});
  // 10 to the left counts as a width of 10, laid out from 100 to 110 instead of 90 to 100.
  Click({90, 102});
  const auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(refs[0]->extents.xMin, 100, 1e-9);
  EXPECT_NEAR(refs[0]->extents.xMax, 110, 1e-9);
}

TEST_F(ImageCommandTest, ATypedNumberIsTheDrivingSideAndAPairIsAPoint) {
  Show();
  CurrentImage();
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  Click({100, 100});
  Move({120, 101});  // width driven
  Type("50");
  Enter();
  auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(refs[0]->width, 50, 1e-9);

  win->ExecCommand(CCmd_IMAGE::kId, 1);
  Click({0, 0});
  // From the corner (0, 0) a width of 30 would be only 15 high, short of the point's 20; the
  // height drives instead.
  Type("30,20");
  Enter();
  refs = Refs();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_NEAR(refs[1]->width, 40, 1e-9) << "the point (30, 20): 20 high drives a 40-wide image";
  EXPECT_NEAR(refs[1]->height, 20, 1e-9);
}

TEST_F(ImageCommandTest, TypedValuesInsertAtOnceAndCancelsChangeNothing) {
  Show();
  CurrentImage();
  dialogs.pointTyped = dialogs.scaleTyped = true;
  dialogs.point = {5, 6};
  dialogs.resolution = 254;  // 10 pixels per unit: 40 x 20
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Refs().size(), 1u);
  EXPECT_NEAR(Refs()[0]->width, 40, 1e-9);
  EXPECT_NEAR(Refs()[0]->extents.yMin, 6, 1e-9);

  dialogs.confirm = false;
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  ASSERT_EQ(dialogs.offered.size(), 2u);
  EXPECT_NEAR(dialogs.offered[1].resolution, 254, 1e-9) << "the next run offers the last values";
  dialogs.confirm = true;
  // 2 differs from kInsert (17), so the command stops after the manager.
  dialogs.managerAnswer = 2;
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  EXPECT_EQ(dialogs.offered.size(), 2u) << "closed without Insert: no insert dialog";
  SetImageDialogs(nullptr);
  win->ExecCommand(CCmd_IMAGE::kId, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "without the engine dialogs it answers cancel";
  EXPECT_EQ(Refs().size(), 1u);
}

// The dialog callback below captures nothing and reports through this flag.
bool g_dialogShown = false;

TEST_F(ImageCommandTest, OneShotsToggleUnscaledDisplayAndOpenTheImageDialogOfOneReference) {
  Show();
  CurrentImage(8, 4);
  InstallImageRefCommands();
  GxDbImage* image = static_cast<GxDbImage*>(drawing.Images().Current());
  GxDbImageRef* a = AddImageRef(ms, image, {0, 0}, 8, 0, true);
  GxDbImageRef* b = AddImageRef(ms, image, {20, 0}, 8, 0, true);
  ASSERT_TRUE(a && b);
  win->ExecCommand(350, 0);
  EXPECT_FALSE(a->unscaled) << "nothing selected";
  ms->SelectEntity(a, true);
  Type("UNSIMG");
  Enter();
  EXPECT_TRUE(a->unscaled);
  EXPECT_FALSE(b->unscaled);
  EXPECT_EQ(ms->Selection().count, 0) << "the selection is cleared";

  SetImageRefDialog([](GxWindow&, GxDbImageRef& ref) {
    g_dialogShown = true;
    return ref.SetWidth(30);
  });
  ms->SelectEntity(a, true);
  ms->SelectEntity(b, true);
  win->ExecCommand(331, 0);
  EXPECT_FALSE(g_dialogShown) << "two references selected";
  ms->UnselectAll();
  ms->SelectEntity(b, true);
  win->ExecCommand(331, 0);
  EXPECT_TRUE(g_dialogShown);
  // The callback's SetWidth(30) reached b, the one reference left selected.
  EXPECT_DOUBLE_EQ(b->width, 30);
  SetImageRefDialog(nullptr);
}

}  // namespace
