/*
 * Checks copy, cut and paste of drawing entities through a window's clipboard, driven by key
 * presses, clicks and direct calls. A typical test shows the view, puts data on the substitute
 * clipboard or copies a selection to it, pastes, and then reads the block's entities back. The
 * fixture's block, undo list, clipboard and recorded message boxes are shared by the steps of a
 * test, so expected counts add up from step to step. PlinesBlock builds the polyline format by
 * hand, which lets a test hold damaged data as well as good.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "engine/raster/image_bridge.h"
#include "engine/view/interaction_test_support.h"
#include "engine/view/paste_command.h"

namespace {

// The "CF_GXPLINES" layout written field by field: count, a list value and six
// doubles, then per polyline a user value, a vertex count and the x, y pairs.
class PlinesBlock {
 public:
  // Writes the 64-byte header only. The count is taken as given and never compared with the
  // polylines added later, so a test can claim more than the block holds.
  explicit PlinesBlock(std::int64_t count) {
    Int(count);
    Int(77);
    for (int i = 0; i < 6; ++i) Double(i * 1.5);
  }
  // Appends 16 bytes plus 16 for each vertex; three vertices take 64. The header's count is not
  // updated, so a caller who wants a valid block must pass the matching number to the constructor.
  PlinesBlock& Pline(const std::vector<CGePoint>& pts) {
    Int(5);
    Int(static_cast<std::int64_t>(pts.size()));
    for (const CGePoint& p : pts) {
      Double(p.x);
      Double(p.y);
    }
    return *this;
  }
  std::vector<std::uint8_t> bytes;

 private:
  // The width written follows T, so values go through Int and Double, which fix it at 8 bytes. A
  // plain int passed here would write 4 and shift every later field.
  template <class T>
  void Put(T v) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // little-endian on every machine we build for
    bytes.insert(bytes.end(), b, b + sizeof(T));
  }
  void Int(std::int64_t v) { Put(v); }
  void Double(double v) { Put(v); }
};

class ClipboardTest : public InteractionTest {
 protected:
  int CountLive() const { return ms->CountEntities(); }
  // Erased entities stay linked in the block's chain, so they are filtered out here. The order is
  // that of the chain, and the tests take back() as the entity pasted last.
  std::vector<GxDbEntity*> Live() const {
    std::vector<GxDbEntity*> v;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased()) v.push_back(e);
    return v;
  }
};

TEST_F(ClipboardTest, CopyThenPasteAtAPointPutsTheLowerLeftCornerThere) {
  Show();
  GxDbLine* chosen = AddLine({120, 80}, {180, 110});
  AddLine({10, 10}, {30, 30});  // not selected: not pasted
  ms->SelectEntity(chosen, true);
  QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(clipboard.HasFormat("CF_TESSIK3"));
  EXPECT_EQ(ms->Selection().count, 0);
  // The image carries the marks; the drawing does not keep them.
  EXPECT_FALSE(chosen->flags & gx::kEntClipboard);
  EXPECT_FALSE(ms->flags & 0x8u);

  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->Id(), 303);
  Click({250, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  // ASSERT rather than EXPECT: it stops the test before back() could be called on an empty list.
  ASSERT_EQ(CountLive(), 3);
  GxDbEntity* copy = Live().back();
  EXPECT_TRUE(copy->flags & gx::kEntSelected);
  EXPECT_EQ(copy->TypeCode(), gx::kTypeLine);
  // The lower left corner (120, 80) moves to the click at (250, 200), a shift of (130, 120), so
  // the upper right corner (180, 110) lands on (310, 230).
  EXPECT_NEAR(copy->extents.xMin, 250, 1e-9);
  EXPECT_NEAR(copy->extents.yMin, 200, 1e-9);
  EXPECT_NEAR(copy->extents.xMax, 310, 1e-9);
  EXPECT_NEAR(copy->extents.yMax, 230, 1e-9);
  EXPECT_FALSE(copy->flags & gx::kEntClipboard);
  // Without a point the copy stays where it was.
  ASSERT_TRUE(win->ClipboardPaste(nullptr));
  EXPECT_NEAR(Live().back()->extents.xMin, 120, 1e-9);
  // One undo step takes a paste back.
  drawing.Undo().Undo();
  // Two drawn lines and two pastes made 4; undoing the second paste alone leaves 3.
  EXPECT_EQ(CountLive(), 3);
}

TEST_F(ClipboardTest, PolylineListsPasteAsOpenStraightPolylines) {
  Show();
  PlinesBlock block(3);
  block.Pline({{0, 0}, {10, 0}, {10, 10}}).Pline({}).Pline({{5, 5}});
  clipboard.data["CF_GXPLINES"] = block.bytes;
  ASSERT_TRUE(win->ClipboardHasData());
  ASSERT_TRUE(win->ClipboardPaste(nullptr));
  const std::vector<GxDbEntity*> pasted = Live();
  ASSERT_EQ(pasted.size(), 3u);
  // A polyline without vertices still becomes an entity, so the results stay in step with the
  // records of the block.
  const std::uint32_t counts[3] = {3, 0, 1};
  for (int i = 0; i < 3; ++i) {
    auto* pl = dynamic_cast<GxDbPolyline*>(pasted[static_cast<std::size_t>(i)]);
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->Count(), counts[i]);
    EXPECT_FALSE(pl->IsClosed());
    EXPECT_TRUE(pl->flags & gx::kEntSelected);
  }
  // The loop has already asserted the type of this entity, so a static cast is enough.
  auto* first = static_cast<GxDbPolyline*>(pasted[0]);
  EXPECT_EQ(first->Last()->Point(), (CGePoint{10, 10}));
  // Neither the header's 77 nor the polyline's user value 5 ends up on the vertex.
  EXPECT_EQ(first->First()->value, 0.0);
  EXPECT_TRUE(boxes.asked.empty());
}

// A drawing block that does not load says so; a polyline block that does not read
// is another program's data and is passed over without a word.
TEST_F(ClipboardTest, DataThatDoesNotReadPastesNothing) {
  Show();
  PlinesBlock block(2);
  block.Pline({{0, 0}, {10, 0}}).Pline({{1, 1}, {2, 2}, {3, 3}});
  std::vector<std::uint8_t> truncated = block.bytes;
  // The block is 64 + 48 + 64 = 176 bytes. Losing 12 cuts into the last vertex, while the first
  // polyline stays complete; it must not be pasted on its own either.
  truncated.erase(truncated.end() - 12, truncated.end());
  // The message field tells whether a box is expected. The case with a count of 1000000 has
  // nothing after its header, so the reader has to measure the count against the bytes present.
  struct Case {
    const char* name;
    const char* format;
    std::vector<std::uint8_t> bytes;
    bool message;
  } const cases[] = {
      {"truncated polyline list", "CF_GXPLINES", truncated, false},
      {"count beyond the block", "CF_GXPLINES", PlinesBlock(1000000).bytes, false},
      {"not a drawing", "CF_TESSIK3", {'V', 'X', 'L', '0', '1', '5', '7', 0, 1, 2, 3}, true},
      {"empty drawing block", "CF_TESSIK3", {}, true},
  };
  for (const Case& c : cases) {
    // Boxes pile up over a test, so they are cleared to count those of one case.
    boxes.asked.clear();
    clipboard.data = {{c.format, c.bytes}};
    EXPECT_FALSE(win->ClipboardPaste(nullptr)) << c.name;
    EXPECT_EQ(CountLive(), 0) << c.name;
    ASSERT_EQ(boxes.asked.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(boxes.asked[0].text, u"Can't read data from clipboard") << c.name;
    }
  }
}

TEST_F(ClipboardTest, TheDrawingFormatWinsOverPolylines) {
  Show();
  GxDbLine* l = AddLine({0, 0}, {10, 10});
  ms->SelectEntity(l, true);
  ASSERT_TRUE(win->ClipboardCopy(false));
  // Added after the copy, so that both formats are on the clipboard together. Pasting both would
  // give 3 entities, and pasting the wrong one would give a polyline.
  clipboard.data["CF_GXPLINES"] = PlinesBlock(1).Pline({{0, 0}, {1, 1}}).bytes;
  ASSERT_TRUE(win->ClipboardPaste(nullptr));
  ASSERT_EQ(CountLive(), 2);
  EXPECT_EQ(Live().back()->TypeCode(), gx::kTypeLine);
}

// A cut whose copy failed keeps its selection: erased, it would be left nowhere but
// in the undo list. The failed copy still empties the clipboard, so no older data
// is pasted in its place.
TEST_F(ClipboardTest, CutErasesOnlyWhatReachedTheClipboard) {
  Show();
  GxDbLine* l = AddLine({0, 0}, {10, 10});
  ms->SelectEntity(l, true);
  // Stands for older data that a failed copy must not leave behind.
  clipboard.data["CF_GXPLINES"] = PlinesBlock(1).Pline({{0, 0}, {1, 1}}).bytes;
  clipboard.refuse = true;
  EXPECT_FALSE(win->ClipboardCopy(true));
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can't write data to clipboard");
  EXPECT_EQ(boxes.asked[0].type, gx::kMbOk | gx::kMbIconError);
  EXPECT_FALSE(l->IsErased());
  EXPECT_EQ(ms->Selection().count, 1);
  EXPECT_TRUE(clipboard.data.empty());
  EXPECT_FALSE(win->ClipboardHasData());
  // A plain copy that fails unselects as a copy does, and empties the clipboard too.
  clipboard.data["CF_GXPLINES"] = PlinesBlock(1).Pline({{0, 0}, {1, 1}}).bytes;
  EXPECT_FALSE(win->ClipboardCopy(false));
  EXPECT_EQ(boxes.asked.size(), 2u);
  EXPECT_TRUE(clipboard.data.empty());
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_FALSE(l->IsErased());
  // The failed plain copy dropped the selection, so the cut needs it made again.
  ms->SelectEntity(l, true);
  clipboard.refuse = false;
  QTest::keyClick(view(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(l->IsErased());
  EXPECT_EQ(ms->Selection().count, 0);
  drawing.Undo().Undo();
  EXPECT_FALSE(l->IsErased());
  // Nothing selected: nothing copied and the clipboard keeps what it has.
  EXPECT_FALSE(win->ClipboardCopy(false));
  // The format is still there from the Ctrl+X above.
  EXPECT_TRUE(clipboard.HasFormat("CF_TESSIK3"));
}

TEST_F(ClipboardTest, PasteCommandWithoutDataWarnsAndDoesNotStart) {
  Show();
  // Shift+Insert starts a paste as Ctrl+V does. With an empty clipboard the warning comes at once,
  // before any point is asked for.
  QTest::keyClick(view(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Clipboard does not contain Tessik data");
}

TEST_F(ClipboardTest, PasteCommandWaitsAfterUnreadableDataAndItsMenuEndsIt) {
  ClearCommandClasses();
  RegisterCommandClass(&MakePasteCommand);  // the engine's own paste command
  Show();
  // The format name alone lets the command start; that the bytes do not read shows only at the
  // click.
  clipboard.data = {{"CF_TESSIK3", {'V', 'X', 'L', '0', '1', '5', '7', 0, 1, 2, 3}}};
  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->step, 1);
  Click({50, 50});
  ASSERT_NE(win->RunningCommand(), nullptr) << "a paste that failed waits for another point";
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can't read data from clipboard");
  EXPECT_EQ(CountLive(), 0);
  // Resume goes on, Exit ends the command.
  dismissingMenu.answers = {GxPasteCommand::kMenuResume};
  win->RunningCommand()->OnRButtonDown({50, 50}, {50, 50}, false, false);
  ASSERT_NE(win->RunningCommand(), nullptr);
  ASSERT_FALSE(dismissingMenu.shown.empty());
  EXPECT_EQ(dismissingMenu.shown.back().size(), 3u) << "Resume, a separator, Exit";
  dismissingMenu.answers = {GxPasteCommand::kMenuExit};
  win->RunningCommand()->OnRButtonDown({50, 50}, {50, 50}, false, false);
  // The handler is called directly here, and an exit request only sets a flag when no input loop
  // runs. This call acts on the flag and ends the command.
  win->CheckCommandExit();
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(ClipboardTest, APictureIsSavedAsANumberedFileWhenTheSettingsAskForIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Show();
  clipboard.picture.width = 4;
  clipboard.picture.height = 3;
  clipboard.picture.pixels.assign(12, 0xFF336699u);
  const QString stem = dir.filePath(QStringLiteral("img"));
  gx::LibrarySettings& lib = gx::Library();
  lib.clipboardPictureBase = stem.toStdU16String();
  lib.clipboardPictureExt = u"BMP";
  // Number 0 switches saving off, so the folder stays empty.
  lib.clipboardPictureNumber = 0;
  EXPECT_FALSE(win->ClipboardHasData());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  lib.clipboardPictureNumber = 3;
  // A picture is not pasteable data, so the answer is false even when the file is written; saving
  // is a side effect of asking.
  EXPECT_FALSE(win->ClipboardHasData());
  EXPECT_TRUE(QFile::exists(stem + QStringLiteral(" 3 .BMP")));
  EXPECT_EQ(lib.clipboardPictureNumber, 4);
  EXPECT_FALSE(win->ClipboardHasData());  // every test writes one more
  EXPECT_TRUE(QFile::exists(stem + QStringLiteral(" 4 .BMP")));
  // Other formats go through the image library: without it nothing is written.
  const bool hadLibrary = gx::raster::ImageLibLoaded();
  gx::raster::ImageLibUnload();
  lib.clipboardPictureExt = u"png";
  EXPECT_FALSE(win->ClipboardHasData());
  EXPECT_FALSE(QFile::exists(stem + QStringLiteral(" 5 .png")));
  // A failed write does not use up its number: 5 is still free for the next picture.
  EXPECT_EQ(lib.clipboardPictureNumber, 5);
  if (!gx::raster::ImageLibLoad("")) GTEST_SKIP() << "no image library on this system";
  // One odd pixel in a corner shows up a flipped or mirrored picture, which a single colour would
  // hide.
  clipboard.picture.pixels[0] = 0xFFFF0000u;  // the top-left pixel red
  EXPECT_FALSE(win->ClipboardHasData());
  EXPECT_EQ(lib.clipboardPictureNumber, 6);
  const QImage png(stem + QStringLiteral(" 5 .png"));
  EXPECT_EQ(png.size(), QSize(4, 3));
  EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u) << "the picture the right way up";
  EXPECT_EQ(png.pixel(3, 2) & 0xFFFFFFu, 0x336699u);
  // BMP files usually store their rows from the bottom up, so the orientation is checked for this
  // format too.
  lib.clipboardPictureExt = u"bmp";
  EXPECT_FALSE(win->ClipboardHasData());
  const QImage bmp(stem + QStringLiteral(" 6 .bmp"));
  EXPECT_EQ(bmp.size(), QSize(4, 3));
  EXPECT_EQ(bmp.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
  // Leaves the image library as the test found it, for the tests that run later in the same
  // process.
  if (!hadLibrary) gx::raster::ImageLibUnload();
}

TEST_F(ClipboardTest, TheSystemClipboardCarriesTheDrawingFormat) {
  SetClipboardService(nullptr);  // Qt's clipboard
  Show();
  GxDbLine* l = AddLine({0, 0}, {10, 10});
  ms->SelectEntity(l, true);
  ASSERT_TRUE(win->ClipboardCopy(false));
  EXPECT_TRUE(win->ClipboardHasData());
  // The line's lower left corner is (0, 0), so the copy's corner equals this point.
  const CGePoint at{50, 60};
  ASSERT_TRUE(win->ClipboardPaste(&at));
  ASSERT_EQ(CountLive(), 2);
  EXPECT_NEAR(Live().back()->extents.xMin, 50, 1e-9);
  EXPECT_NEAR(Live().back()->extents.yMin, 60, 1e-9);
}

}  // namespace
