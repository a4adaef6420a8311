/*
 * Drives the block picture functions through the public interface, with the view's service
 * installed and real files in a temporary folder. Each test draws into the model block, often
 * copies it, changes one of the two and then compares or rasterises. Expected sizes come from
 * dividing lengths by the pixel size. Because results are plain 0 or 1, the failure tests also
 * read the error code and message, clearing them first where an older value could pass for the new
 * one. The service is global, so it is installed before and removed after every test.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/api_state.h"
#include "engine/api/block_raster.h"
#include "engine/api/drawing_dialogs.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/view/block_raster_service.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

class BlockRasterServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    gx::ResetApiState();
    RegisterCoreEntities();
    RegisterPolylineEntity();
    // Needed for every test, since the clean-up and some tests take the service away.
    InstallBlockRasterService();
    drawing.InitNew();
    model = drawing.ModelSpace();
  }
  void TearDown() override {
    gx::SetBlockRaster(nullptr);
    gx::ResetApiState();
  }
  // The handle is made from the CQvObject part of the block. Code that turns a handle back into an
  // object goes through that same base, so the cast must not be left out.
  GXHANDLE Model() const { return gx::HandleOf(static_cast<CQvObject*>(model)); }
  // The copy holds the model as it is at this moment; what is added to the model later is missing
  // from it.
  GXHANDLE Copy(const char16_t* name) { return gx::HandleOf(static_cast<CQvObject*>(drawing.Blocks().AddCopy(name, *model))); }
  // Counts over whole rows, padding included, so a result of 0 also says that the padding bits are
  // clear.
  static int SetBits(const GxCompareResult* r) {
    int n = 0;
    const auto* bits = static_cast<const unsigned char*>(r->bits);
    for (int i = 0; i < r->widthBytes * r->height; ++i)
      for (int b = 0; b < 8; ++b) n += (bits[i] >> b) & 1;
    return n;
  }
  // Walks erased entities as well, which stay linked in the block.
  int ErasedCircles(GxDbBlock* block) const {
    int n = 0;
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      n += e->IsErased() && e->TypeCode() == gx::kTypeCircle;
    return n;
  }
  std::u16string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdU16String(); }

  QTemporaryDir dir;
  GxDrawing drawing;
  GxDbBlock* model = nullptr;
};

TEST_F(BlockRasterServiceTest, ABlockAndItsCopyCompareEqualWithAnEmptyDifference) {
  gxBlockAddLine(Model(), 0, 0, 40, 10);
  gxBlockAddCircle(Model(), 20, 20, 8, 0);
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 1, 0);
  for (const CGePoint& at : {CGePoint{30, 0}, CGePoint{40, 0}, CGePoint{40, 5}}) gxPlineAddVer(p, nullptr, at.x, at.y);
  gxPlineEnd(p);
  GXHANDLE copy = Copy(u"Kept");
  GxCompareResult* result = nullptr;
  ASSERT_EQ(gxBlockCompare(copy, Model(), &result, 0.1), 1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->bitsPixel, 1);
  // Rows are filled up to 4 bytes: a width of 401 gives 432 / 32 = 13 groups, or 52 bytes.
  EXPECT_EQ(result->widthBytes, (result->width + 31) / 32 * 4);
  // The drawing is 40 units wide, 400 pixels at 0.1, and the picture has to be wider than that.
  EXPECT_GT(result->width, 400);
  EXPECT_EQ(SetBits(result), 0);
  gxBlockCompareResultRelease(result);
  // Releasing nothing has to be accepted.
  gxBlockCompareResultRelease(nullptr);
  // Each block keeps its two corner marks, erased.
  EXPECT_EQ(ErasedCircles(model), 2);
}

TEST_F(BlockRasterServiceTest, AMissingShapeDiffersButAThinSliverDoesNot) {
  gxBlockAddLine(Model(), 0, 0, 50, 0);
  gxBlockAddLine(Model(), 0, 30, 50, 30);
  // Taken before the square is added, so the square is the one difference. It lies between the two
  // lines, so both blocks keep the same extents and only their content differs.
  GXHANDLE copy = Copy(u"Kept");
  // A filled square some pixels across is missing from the model.
  GXHANDLE square = gxBlockAddPolyline(Model(), 0, 1, 1);
  for (const CGePoint& at : {CGePoint{10, 10}, CGePoint{14, 10}, CGePoint{14, 14}, CGePoint{10, 14}})
    gxPlineAddVer(square, nullptr, at.x, at.y);
  gxPlineEnd(square);
  GxCompareResult* result = nullptr;
  EXPECT_EQ(gxBlockCompare(copy, Model(), &result, 0.1), 0);
  ASSERT_NE(result, nullptr);
  // The square's side of 4 units is 40 pixels, far more than the erosion removes.
  EXPECT_GT(SetBits(result), 0);
  gxBlockCompareResultRelease(result);
  // A short extra line is one pixel thin: eroded away.
  gxEntErase(square, 1);
  gxBlockAddLine(Model(), 20, 20, 20.3, 20);
  // The difference picture is optional; without it the answer alone comes back.
  EXPECT_EQ(gxBlockCompare(copy, Model(), nullptr, 0.1), 1);
}

TEST_F(BlockRasterServiceTest, ImportCleanUpKeepsThePicture) {
  GxDbTableRecord* other = drawing.Layers().Add(u"Other", gx::PaletteColor(3), nullptr, -1);
  gxBlockAddLine(Model(), 0, 0, 20, 0);
  GXHANDLE twin = gxBlockAddLine(Model(), 0, 0, 20, 0);
  GXHANDLE elsewhere = gxBlockAddLine(Model(), 0, 0, 20, 0);
  // Puts this line on the other layer. It covers the first one exactly, but lines on different
  // layers do not count as duplicates.
  gxPropPutHandle(elsewhere, 5020, gx::HandleOf(static_cast<CQvObject*>(other)));
  gxBlockAddLine(Model(), 20, 0, 20, 20);
  gxBlockAddLine(Model(), 20.5, 20, 40, 20);  // half a unit short of its neighbour
  // The arc starts at (40, 20), where the line before it ends, so the two can be joined.
  gxBlockAddArc(Model(), 40, 30, 10, -1.5707963267948966, 3.141592653589793);
  // Kept from before the clean-up, as the picture to compare with at the end.
  GXHANDLE kept = Copy(u"Original");

  ASSERT_EQ(gxBlockDelOverLines(Model(), 0.001), 1);
  // The handle still resolves because deleting only marks the line as erased.
  EXPECT_TRUE(static_cast<GxDbEntity*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(twin)))->IsErased());
  EXPECT_FALSE(static_cast<GxDbEntity*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(elsewhere)))->IsErased());
  drawing.Undo().BeginGroup();
  ASSERT_EQ(gxBlockJoinAllEx(Model(), 0.001), 1);
  drawing.Undo().EndGroup();
  int polylines = 0;
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    polylines += !e->IsErased() && e->TypeCode() == gx::kTypePolyline;
  // The first chain runs (0, 0), (20, 0), (20, 20); the second starts at (20.5, 20) and ends with
  // the arc. The line on the other layer stays a line.
  EXPECT_EQ(polylines, 2);  // one chain up to the gap, one from it (0.5 > the tolerance)
  EXPECT_EQ(gxBlockCompare(kept, Model(), nullptr, 0.05), 1);
}

TEST_F(BlockRasterServiceTest, FailuresSayWhy) {
  int notABlock = 0;
  EXPECT_EQ(gxBlockCompare(&notABlock, Model(), nullptr, 0.1), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);  // block A is checked without the code: the message tells
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Invalid block object.");
  EXPECT_EQ(gxBlockCompare(Model(), &notABlock, nullptr, 0.1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Invalid block object.");
  EXPECT_EQ(gxBlockCompare(Model(), Model(), nullptr, 0.0), 0);
  EXPECT_EQ(gxGetErrorCode(), 11);  // a pixel size that is no size
  // Pictures beyond what can be drawn fail with a code, not "different" nor "same": two
  // equal 800 x 800 blocks at the data check's pixel size, and a pixel size whose count
  // of pixels is beyond any picture.
  gxBlockAddLine(Model(), 0, 0, 800, 800);
  GXHANDLE copy = Copy(u"Large");
  for (const double pixelSize : {0.04, 1e-9, 1e-300}) {
    // Makes sure the message read below comes from this round.
    gx::ClearErrorMessage();
    EXPECT_EQ(gxBlockCompare(copy, Model(), nullptr, pixelSize), 0) << pixelSize;
    EXPECT_EQ(gxGetErrorCode(), 13) << pixelSize;
    EXPECT_EQ(std::u16string(gxGetErrorStr()), u"The pictures are too large to draw at this pixel size.");
  }
  // The same two blocks at 800 pixels a side do compare, and the success also sets the code back
  // to 0.
  EXPECT_EQ(gxBlockCompare(copy, Model(), nullptr, 1), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  // A picture side beyond any picture.
  EXPECT_EQ(gxBlockRasterize(Model(), Path("wide.png").c_str(), 0, 0, 30, 20, INT_MAX, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 13);
  EXPECT_EQ(gxBlockRasterizeMem(Model(), nullptr, 0, 0, 30, 20, 0, INT_MAX), 0);
  EXPECT_EQ(gxGetErrorCode(), 13);
  // Has to come after the checks that need a picture, since nothing can be drawn from here on.
  gx::SetBlockRaster(nullptr);  // a host without the view
  EXPECT_EQ(gxBlockCompare(Model(), Model(), nullptr, 0.1), 0);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Create temporary window failed.");
  EXPECT_EQ(gxGetErrorCode(), 13);
  EXPECT_EQ(gxBlockRasterizeMem(Model(), nullptr, 0, 0, 10, 10, 10, 10), 0);
}

// A pixel size so small that the picture's sides or its density (pixels per metre)
// are beyond an int is refused with a code before anything is converted or written.
TEST_F(BlockRasterServiceTest, PixelCountsBeyondAnyPictureAreRefusedWithACode) {
  gxBlockAddLine(Model(), 0, 0, 10, 0);
  // The call gets the file name even where it writes to memory, so that one loop can run every
  // case.
  struct Case {
    const char* what;
    std::function<int(const std::u16string&)> call;
  };
  // A whole block of 10 units at 1e-9 would need 1e10 pixels, beyond an int. The rectangle cases
  // ask for just 100 pixels, but each is 1e-302 units, so the density overflows instead.
  const Case cases[] = {
      {"whole block at 1e-9", [&](const std::u16string& f) { return gxBlockRasterize2(Model(), f.c_str(), 1e-9); }},
      {"whole block at 1e-300",
       [&](const std::u16string& f) { return gxBlockRasterize2(Model(), f.c_str(), 1e-300); }},
      {"rectangle of 1e-300 at 100 px",
       [&](const std::u16string& f) { return gxBlockRasterize(Model(), f.c_str(), 0, 0, 1e-300, 1e-300, 100, 0); }},
      {"memory image of 1e-300 at 100 px",
       [&](const std::u16string&) { return gxBlockRasterizeMem(Model(), nullptr, 0, 0, 1e-300, 1e-300, 100, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string file = Path("tiny.png");
    // Cleared so that the code has to come from this call and not from the case before.
    gx::SetErrorCode(gx::kErrNone);
    EXPECT_EQ(c.call(file), 0);
    EXPECT_EQ(gxGetErrorCode(), 13);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(file)));
  }
  // A fine pixel size (1e-6) whose density still fits draws as before.
  EXPECT_EQ(gxBlockRasterize(Model(), Path("fine.png").c_str(), 0, 0, 1e-4, 1e-4, 100, 0), 1);
}

TEST_F(BlockRasterServiceTest, MemoryImageIsABottomUpBitmapOfTheRectangle) {
  gxBlockAddLine(Model(), 0, 25, 200, 25);
  // Without a buffer the call only tells the size needed. 100 pixels over 200 units make a pixel 2
  // units, so the height is 50 rows; a row of 100 pixels at 3 bytes is 300 bytes, already a
  // multiple of 4.
  const int size = gxBlockRasterizeMem(Model(), nullptr, 0, 0, 200, 100, 100, 0);
  ASSERT_EQ(size, 40 + 50 * 300);
  std::vector<unsigned char> image(static_cast<std::size_t>(size));
  // The corners come in the opposite order and have to give the same picture.
  ASSERT_EQ(gxBlockRasterizeMem(Model(), image.data(), 200, 100, 0, 0, 100, 0), size);
  std::int32_t header[3];
  std::memcpy(header, image.data(), sizeof header);
  EXPECT_EQ(header[0], 40);
  EXPECT_EQ(header[1], 100);
  // A positive height is what marks a bitmap as stored from the bottom up.
  EXPECT_EQ(header[2], 50);
  // The bits per pixel sit at byte 14 of the header.
  EXPECT_EQ(image[14], 24);
  // The line at a quarter of the height shows in the lower part of the picture,
  // which a bottom-up bitmap stores first.
  const unsigned char background = image[40];
  int lineRow = -1;
  // Looks down the column of pixel 50, at byte 150 of each row. The line at y = 25 falls at 25 / 2
  // = 12.5, hence row 12 give or take one.
  for (int row = 0; row < 50; ++row)
    if (image[40 + static_cast<std::size_t>(row) * 300 + 150] != background) lineRow = row;
  EXPECT_NEAR(lineRow, 12, 1);
  // With neither width nor height there is nothing to derive the size from.
  EXPECT_EQ(gxBlockRasterizeMem(Model(), nullptr, 0, 0, 200, 100, 0, 0), 0);
}

TEST_F(BlockRasterServiceTest, ImageFilesOfTheRectangleAndOfTheWholeBlock) {
  gxBlockAddLine(Model(), 0, 0, 30, 20);
  const std::u16string bmp = Path("block.bmp");
  ASSERT_EQ(gxBlockRasterize(Model(), bmp.c_str(), 0, 0, 30, 20, 60, 0), 1);
  QImageReader reader(QString::fromStdU16String(bmp));
  EXPECT_EQ(reader.size(), QSize(60, 40));
  const std::u16string mono = Path("mono.png");
  // Here the pixel size is given and the count follows: 30 / 0.5 = 60 by 20 / 0.5 = 40, in a
  // picture of one bit a pixel.
  ASSERT_EQ(gxBlockRasterize2(Model(), mono.c_str(), 0.5), 1);
  const QImage picture(QString::fromStdU16String(mono));
  EXPECT_EQ(picture.size(), QSize(60, 40));
  EXPECT_EQ(picture.depth(), 1);
  EXPECT_EQ(gxBlockRasterize2(Model(), mono.c_str(), 0), 0);
  // The format comes from the extension, so a name without one cannot be saved.
  EXPECT_EQ(gxBlockRasterize(Model(), Path("no-extension").c_str(), 0, 0, 30, 20, 60, 0), 0);
}

// The boxes of the block exports open over an engine window only.
TEST_F(BlockRasterServiceTest, BoxesOpenOverAnEngineWindow) {
  gx::GxHeadlessDialogs boxes;
  gx::SetDrawingDialogs(&boxes);
  GxWindow window;
  GXHANDLE w = gx::HandleOf(static_cast<GxWindowHead*>(&window));
  GxDbTableRecord* layer = drawing.Layers().Add(u"Jumps", gx::PaletteColor(2), nullptr, -1);
  for (double x : {0.0, 3.0}) {
    // The centres are (0, 0) and (3, 4), which makes the jump between them exactly 5.
    GXHANDLE c = gxBlockAddCircle(Model(), x, x * 4 / 3, 1, 0);
    gxPropPutHandle(c, 5020, gx::HandleOf(static_cast<CQvObject*>(layer)));
  }
  drawing.linearPrec = 2;
  EXPECT_NEAR(gxBlockGetJumpsLen(Model(), gx::HandleOf(static_cast<CQvObject*>(layer)), nullptr), 5.0, 1e-12);
  EXPECT_TRUE(boxes.boxes.empty());
  int notAWindow = 0;
  // A pointer that is no window must open no box, just as none does.
  gxBlockGetJumpsLen(Model(), gx::HandleOf(static_cast<CQvObject*>(layer)), &notAWindow);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_NEAR(gxBlockGetJumpsLen(Model(), gx::HandleOf(static_cast<CQvObject*>(layer)), w), 5.0, 1e-12);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, u"Jumps Length = 5.0\nLayer: 'Jumps'");
  EXPECT_EQ(boxes.boxes[0].icon, static_cast<unsigned>(gx::kBoxInformation));

  // Ordering by layers shows its progress once 10000 entities have been handled.
  for (int i = 0; i < 10000; ++i) gxBlockAddPoint(Model(), i, 0);
  ASSERT_EQ(gxBlockOrderByLayers(Model(), w), 1);
  ASSERT_EQ(boxes.progress.size(), 1u);
  EXPECT_TRUE(boxes.progress[0]->closed);
  // The 10000 points and the two circles.
  EXPECT_EQ(boxes.progress[0]->position, 10002);
  // The boxes live on this function's stack, so they are taken out before it returns.
  gx::SetDrawingDialogs(nullptr);
}

}  // namespace
