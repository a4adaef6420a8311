/*
 * Drives the value prompts and the file-opening commands of a real window through scripted
 * services and checks what they return, display and store. A test queues answers for the value or
 * file dialog, calls the window, then reads back the recorded requests, the message boxes, the
 * entities in the block and sometimes rendered pixels. The fixture replaces the file dialog and
 * resets the process-wide state the commands share: prompt values, entity type registrations and
 * the ECW flag. Queued answers are used up in call order, and a nullopt stands for a cancelled
 * dialog.
 */
#include "engine/view/file_entities.h"
#include "engine/view/interaction_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/raster/big_raster.h"
#include "engine/raster/ecw_image.h"
#include "shared/util/qv_str.h"

namespace {

class PromptTest : public InteractionTest {
 protected:
  void SetUp() override {
    // The base setup runs first. The prompt values are a function-local static, so without the
    // reset a value accepted in one test would be the default shown in the next.
    InteractionTest::SetUp();
    PromptValues() = {};
    SetFileDialogService(&files);
  }
  void TearDown() override {
    // The service holds a pointer to the member files, so it is detached while the fixture still
    // exists.
    SetFileDialogService(nullptr);
    UnregisterEntityType(gx::kTypeBri);
    UnregisterEntityType(gx::kTypeEcw);
    UnregisterEntityType(gx::kTypePtArray);
    EcwAvailable() = false;
    InteractionTest::TearDown();
  }
  GxScriptedFileDialog files;
};

TEST_F(PromptTest, NumbersAreShownTrimmedWithAPoint) {
  // "%.*f" pads to the asked decimals and trailing zeros are then cut, but one digit after the
  // point stays: 3 with 5 decimals goes from "3.00000" to "3.0", and 0.01 from "0.01000" to
  // "0.01".
  struct Case {
    double v;
    int decimals;
    const char16_t* text;
  } const cases[] = {{2.5, 5, u"2.5"}, {3, 5, u"3.0"}, {1.25, 5, u"1.25"}, {0.01, 5, u"0.01"}, {-0.5, 7, u"-0.5"}};
  for (const Case& c : cases) EXPECT_EQ(PromptNumberText(c.v, c.decimals), c.text) << c.v;
}

// The one accepted answer comes last because it overwrites the stored deviation; each refused row
// before it must still find 0.01. "0,5" is refused since reading stops at the comma and leaves 0,
// which is not above zero.
TEST_F(PromptTest, CoarseDeviationTakesOnlyPositiveValues) {
  Show();
  struct Case {
    std::optional<std::u16string> answer;
    bool result;
    double kept;
  } const cases[] = {
      {u"0", false, 0.01}, {u"-1", false, 0.01}, {u"0,5", false, 0.01}, {std::nullopt, false, 0.01},
      {u"0.25", true, 0.25},
  };
  for (const auto& c : cases) {
    values.answers = {c.answer};
    const int redraws = win->RedrawRequests();
    EXPECT_EQ(win->AskCoarseDelta(), c.result);
    EXPECT_DOUBLE_EQ(PromptValues().coarseDelta, c.kept);
    EXPECT_GT(win->RedrawRequests(), redraws);  // redrawn in every case
  }
  ASSERT_FALSE(values.asked.empty());
  EXPECT_EQ(values.asked[0].title, u"Coarse polyline");
  EXPECT_EQ(values.asked[0].prompt, u"Input deviation value, mm.");
  // The first request shows the stored default, printed with 5 decimals and trimmed.
  EXPECT_EQ(values.asked[0].text, u"0.01");
  EXPECT_EQ(values.asked[0].maxLength, 30);
}

TEST_F(PromptTest, RadiusInFilletFormShowsTheMaximum) {
  Show();
  double radius = 5;
  values.answers = {std::u16string(u"4")};
  // The radius 5 is above the maximum 2, so only the displayed text is lowered to 2.0; the
  // caller's variable changes when the answer is taken.
  EXPECT_TRUE(win->AskRadius(radius, true, 2));
  EXPECT_EQ(radius, 4);  // not checked against the maximum
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].title, u"Fillet Vertex");
  EXPECT_EQ(values.asked[0].prompt, u"Input Radius (Max=2.0)");
  EXPECT_EQ(values.asked[0].text, u"2.0");
  values.answers = {std::u16string(u"-3")};
  // A maximum of 0 selects the plain prompt without a limit. A negative answer returns false and
  // leaves the caller's radius alone, while zero is accepted.
  EXPECT_FALSE(win->AskRadius(radius, false, 0));
  EXPECT_EQ(radius, 4);
  EXPECT_EQ(values.asked[1].prompt, u"Input radius");
  values.answers = {std::u16string(u"abc")};
  EXPECT_TRUE(win->AskRadius(radius, false, 0));  // unreadable text is 0
  EXPECT_EQ(radius, 0);
  values.answers = {std::u16string(u"0.3333333")};
  EXPECT_TRUE(win->AskBulge());
  EXPECT_DOUBLE_EQ(PromptValues().bulge, 0.3333333);
}

TEST_F(PromptTest, DialogOpensAtTheLastCursorPosition) {
  Show();
  values.answers = {std::nullopt, std::nullopt};
  win->AskCoarseDelta();
  // Before any mouse move cursorPixel is {-1, -1}, which counts as never moved and is clamped to
  // the view's corner (0, 0), not passed on as a negative position.
  const QPoint origin = view()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(values.asked[0].x, origin.x());
  EXPECT_EQ(values.asked[0].y, origin.y());
  Move({100, 200});
  win->AskCoarseDelta();
  const QPoint at = view()->mapToGlobal(At({100, 200}));
  EXPECT_EQ(values.asked[1].x, at.x());
  EXPECT_EQ(values.asked[1].y, at.y());
}

// The pointer last seen above and left of the view, dragged there with the button
// held: the prompt is not placed at a point but centred on the view.
TEST_F(PromptTest, APointerLastSeenAboveAndLeftOfTheViewCentresTheDialog) {
  Show();
  values.answers = {std::nullopt, std::nullopt};
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, At({100, 100}));
  const QPoint outside(-30, -20);
  // The move is built by hand with the left button held, so the view gets a position outside
  // itself as it would during a captured drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(outside), view()->mapToGlobal(QPointF(outside)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view(), &move);
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, outside);
  // Both coordinates must be negative, and not the start value {-1, -1}, for the request to
  // receive them unmapped.
  ASSERT_LT(win->cursorPixel.x, 0);
  ASSERT_LT(win->cursorPixel.y, 0);
  win->AskCoarseDelta();
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_LT(values.asked[0].x, 0);
  EXPECT_LT(values.asked[0].y, 0);
  // Outside on one side only: on the view's edge.
  win->cursorPixel = {-5, 40};
  // Only x is negative here, so it is clamped to 0 while y stays 40, and the point is mapped to
  // the screen.
  win->AskCoarseDelta();
  const QPoint edge = view()->mapToGlobal(QPoint(0, 40));
  EXPECT_EQ(values.asked[1].x, edge.x());
  EXPECT_EQ(values.asked[1].y, edge.y());
}

// A big raster image that "loads" files whose name says so.
class FakeBri : public GxDbEntity, public GxFileEntitySource {
 public:
  explicit FakeBri(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeBri) {}
  // The block takes ownership through the unique_ptr; the returned pointer is only borrowed.
  static GxDbEntity* Make(GxDbBlock* b) { return b->AppendEntity(std::make_unique<FakeBri>(b)); }
  std::u16string SourceFile() const override { return file; }
  // The path is stored before the name is checked, so SourceFile() reports the last file tried
  // even when loading failed.
  bool LoadSourceFile(std::u16string_view path, GxProgress*) override {
    file.assign(path);
    if (path.find(u"good") == std::u16string_view::npos) return false;
    loaded = true;
    return true;
  }
  // The box is 100 by 50 with its centre at (60, 35), and is set only after a successful load.
  double UpdateExtents() override {
    if (loaded) extents = {10, 10, 110, 60};
    return GxDbEntity::UpdateExtents();
  }
  std::u16string file;
  bool loaded = false;
};

TEST_F(PromptTest, BriFilesLoadOrSayWhyNot) {
  Show();
  RegisterEntityType(gx::kTypeBri, &FakeBri::Make);
  // One answer per call: a cancel, a name whose extension is "bak", an upper-case extension that
  // passes because it is lowered before comparing, and a file that loads.
  files.answers = {std::nullopt, std::u16string(u"/data/x.bri.bak"), std::u16string(u"/data/bad.BRI"),
                   std::u16string(u"/data/good.bri")};
  EXPECT_FALSE(win->OpenBriFile());  // cancelled
  EXPECT_FALSE(win->OpenBriFile());  // not a .bri name
  // Both early returns happen before an entity is created.
  EXPECT_EQ(ms->CountEntities(), 0);
  EXPECT_FALSE(win->OpenBriFile());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can't open BRI file\n/data/bad.BRI");
  EXPECT_EQ(ms->CountEntities(), 1);  // the empty entity stays
  EXPECT_TRUE(win->OpenBriFile());
  EXPECT_EQ(gx::Library().lastFolder, u"/data");
  // Zoomed to the picture grown by 5 percent.
  EXPECT_NEAR(win->VisibleRect().Centre().x, 60, 1e-6);
  // 100 units grown by 1.05 make 105; the view may show more to fit its own proportions.
  EXPECT_GE(win->VisibleRect().Width(), 105 - 1e-6);
  EXPECT_EQ(files.asked[0].filter, u"Big raster image (*.bri)|*.bri");
}

TEST_F(PromptTest, ARealBriFileOpensAsABigRasterImageAndShowsItsTiles) {
  Show();
  RegisterBigRasterEntity();
  // 1350 x 1350 pixels of 0.1 units from (10, 20): the lower half green.
  CBriImage image;
  ASSERT_TRUE(image.Create(10, 20, 0.1, 1350, 1350));
  image.levels[0].tiles[0] = CBriImage::NewTile(0, 0);
  // Row 0 is the bottom row, so 675 rows of 0.1 units colour the picture from y = 20 up to 87.5.
  for (int row = 0; row < 675; ++row)
    for (int x = 0; x < 1350; ++x) image.levels[0].tiles[0]->SetPixel24(x, row, 0, 200, 0);
  const std::string dir = ::testing::TempDir();
  const std::u16string path = CQvStr::FromUtf8(dir + "/prompt_tiles.bri");
  ASSERT_TRUE(image.SaveFile(path));
  files.answers = {path};
  ASSERT_TRUE(win->ExecCommand(244, 0));
  auto* bri = dynamic_cast<GxDbBRI*>(ms->FirstEntity());
  ASSERT_NE(bri, nullptr);
  EXPECT_TRUE(bri->Image().loaded);
  // 1350 pixels of 0.1 units are 135 units, added to the corner (10, 20).
  EXPECT_EQ(bri->box, (GxExtents{10, 20, 145, 155}));
  GxRasterImage shot;
  ASSERT_TRUE(win->RenderToImage({0, 0, 160, 160}, 1.0, shot));
  // Image rows count from the top, so drawing height y is read at row 160 - y: 40 lies below the
  // middle at 87.5 and 120 above it.
  const std::uint32_t green = shot.At(50, 160 - 40) & 0xFFFFFF;
  const std::uint32_t above = shot.At(50, 160 - 120) & 0xFFFFFF;
  EXPECT_EQ(green, 0x00C800u) << "the lower half of the tile";
  EXPECT_EQ(above, 0u) << "the tile's upper half: black, drawn opaque as tiles read from a file are";
  EXPECT_NE(shot.At(155, 5) & 0xFFFFFF, 0x00C800u) << "outside the picture";
  std::remove((dir + "/prompt_tiles.bri").c_str());
}

TEST_F(PromptTest, EcwNeedsItsLibrary) {
  Show();
  EXPECT_FALSE(win->OpenEcwFile());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text.substr(0, 21), u"ECW is not supported,");
  // The flag is tested before the file dialog is shown.
  EXPECT_TRUE(files.asked.empty());
  EcwAvailable() = true;
  files.answers = {std::u16string(u"/img/a.ecw")};
  EXPECT_FALSE(win->OpenEcwFile());  // no ECW entity kind can load it here
  EXPECT_EQ(boxes.asked.back().text, u"Can't open ECW file\n/img/a.ecw");
}

TEST_F(PromptTest, AJpeg2000FileOpensAsAnEcwImageAndShowsItsPixels) {
  Show();
  RegisterEcwEntity();
  ASSERT_TRUE(EcwLoadLibrary());
  EcwAvailable() = true;
  // 40 x 20 cells, one unit each from (0, 0): orange.
  const std::string dir = ::testing::TempDir();
  {
    std::ofstream f(dir + "/prompt_ecw.ppm", std::ios::binary);
    f << "P6\n40 20\n255\n";
    // The bytes 240, 120, 10 are F0, 78, 0A in hex, the colour expected in the rendering below.
    for (int i = 0; i < 40 * 20; ++i) f.put(char(240)).put(char(120)).put(char(10));
  }
  // With no rate option opj_compress encodes losslessly, which lets the pixel be compared exactly.
  // The tool has to be on the path for this test to pass.
  const std::string cmd = "opj_compress -n 3 -i '" + dir + "/prompt_ecw.ppm' -o '" + dir + "/prompt_ecw.jp2' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  files.answers = {CQvStr::FromUtf8(dir + "/prompt_ecw.jp2")};
  ASSERT_TRUE(win->ExecCommand(234, 0));
  auto* ecw = dynamic_cast<GxDbECW*>(ms->FirstEntity());
  ASSERT_NE(ecw, nullptr);
  EXPECT_TRUE(ecw->IsOpen());
  EXPECT_EQ(ecw->width, 40);
  EXPECT_EQ(ecw->height, 20);
  GxRasterImage shot;
  ASSERT_TRUE(win->RenderToImage({0, 0, 40, 40}, 1.0, shot));
  // The picture fills heights 0 to 20 of the 40 rendered, so height 10 hits it and height 30 does
  // not.
  EXPECT_EQ(shot.At(20, 40 - 10) & 0xFFFFFF, 0xF0780Au) << "inside the picture";
  EXPECT_NE(shot.At(20, 40 - 30) & 0xFFFFFF, 0xF0780Au) << "above it";

  // An ECW file has no decoder here: the message, and the entity keeps no view.
  std::ofstream(dir + "/prompt.ecw") << "wavelets";
  files.answers = {CQvStr::FromUtf8(dir + "/prompt.ecw")};
  EXPECT_FALSE(win->OpenEcwFile());
  EXPECT_EQ(boxes.asked.back().text, u"Can't open ECW file\n" + CQvStr::FromUtf8(dir + "/prompt.ecw"));
  std::remove((dir + "/prompt_ecw.ppm").c_str());
  std::remove((dir + "/prompt_ecw.jp2").c_str());
  std::remove((dir + "/prompt.ecw").c_str());
}

TEST_F(PromptTest, PointArrayFileStartsAtTheEntitysOwnFile) {
  Show();
  RegisterEntityType(gx::kTypePtArray, [](GxDbBlock* b) { return FakeBri::Make(b); });
  files.answers = {std::u16string(u"/pts/good.txt")};
  EXPECT_TRUE(win->LoadPointArrayFile(nullptr));
  ASSERT_EQ(ms->CountEntities(), 1);
  GxDbEntity* e = ms->FirstEntity();
  files.answers = {std::u16string(u"/pts/other/good2.txt")};
  // Passing the entity reloads it in place, so no second one is added, and the dialog's folder and
  // name come from its current file, "/pts/good.txt".
  EXPECT_TRUE(win->LoadPointArrayFile(e));
  EXPECT_EQ(files.asked[1].folder, u"/pts");
  EXPECT_EQ(files.asked[1].path, u"good.txt");
  EXPECT_EQ(files.asked[1].filter, u"Points array (*.txt)|*.txt");
  EXPECT_EQ(ms->CountEntities(), 1);
}

}  // namespace
