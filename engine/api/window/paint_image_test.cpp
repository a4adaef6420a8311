/*
 * Exercises the paint images a host keeps in the library's list: finding them by ID, writing
 * pixels, loading, copying, transforming, and drawing them into a window. Drawing works only
 * inside a paint, so those tests register a handler for event 102 and then call W().Paint(dc),
 * which runs it. The handlers are captureless lambdas, which is why each of those tests keeps its
 * image handle in a static local. Results are read from a recording device as pixel rectangles or,
 * for transparency and blending, from a real raster. The image list, the handler and the
 * point-buffer reader outlive a test, so the fixture resets all three.
 */
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>

#include "engine/api/window/paint_image.h"
#include "engine/api/window/window_test_support.h"
#include "engine/view/qt_paint_device.h"
#include "engine/core/object_registry.h"
#include "engine/view/recording_paint_device.h"

namespace {

using gx::test::WindowApiTest;
using Op = GxRecordingPaintDevice::Op;

class PaintImageTest : public WindowApiTest {
 protected:
  // Clears the handler here because it refers to an image that has just been deleted; left in
  // place, a paint in a later test would run it with a stale handle.
  void TearDown() override {
    PaintImages().DeleteAll();
    gx::SetPointBufferReader(nullptr);
    gxEventSetProc(102, nullptr, 0, nullptr);
    WindowApiTest::TearDown();
  }
};

TEST_F(PaintImageTest, ImagesAreListedInCreationOrderAndFoundByTheirFirstId) {
  GXHANDLE a = gxPaint_ImageAdd(5);
  GXHANDLE b = gxPaint_ImageAdd(6);
  GXHANDLE c = gxPaint_ImageAdd(5);
  EXPECT_EQ(gxPaint_ImageGetFirst(), a);
  EXPECT_EQ(gxPaint_ImageGetNext(a), b);
  EXPECT_EQ(gxPaint_ImageGetNext(c), nullptr);
  // IDs need not be unique: a and c both carry 5, and the lookup returns the one created first.
  EXPECT_EQ(gxPaint_ImageGetByID(5), a);
  EXPECT_EQ(gxPaint_ImageGetByID(7), nullptr);
  EXPECT_EQ(gxPropGetInt(c, 4001), 5);
  // An image that was only added already measures 100 by 100.
  EXPECT_EQ(gxPropGetInt(c, 4404), 100);
  EXPECT_EQ(gxPropGetInt(c, 4406), 100);
  // From here a is a stale handle: a second delete, a step to the next image and a property read
  // must each answer with 0 or null.
  EXPECT_EQ(gxPaint_ImageDelete(a), 1);
  EXPECT_EQ(gxPaint_ImageDelete(a), 0);
  EXPECT_EQ(gxPaint_ImageGetNext(a), nullptr);
  EXPECT_EQ(gxPropGetInt(a, 4001), 0);
  // With a gone, the same ID now leads to c.
  EXPECT_EQ(gxPaint_ImageGetByID(5), c);
  EXPECT_EQ(gxPaint_ImageCreate(gx::HandleOf(model), 10, 10), 0);  // not an image
}

TEST_F(PaintImageTest, PixelsAreWrittenBottomRowFirstIn24BitPicturesOnly) {
  GXHANDLE img = gxPaint_ImageAdd(1);
  ASSERT_EQ(gxPaint_ImageCreate(img, 3, 2), 1);
  EXPECT_EQ(gxPaint_ImageCreate(img, 1, 5), 0);  // sides below 2 are refused
  EXPECT_EQ(gxPropGetInt(img, 4404), 3);
  // Valid columns of a picture 3 wide are 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(gxPaint_ImageSetPixel(img, 3, 0, 1, 2, 3), 0);
  EXPECT_EQ(gxPaint_ImageSetPixel(img, 0, -1, 1, 2, 3), 0);
  ASSERT_EQ(gxPaint_ImageSetPixel(img, 2, 0, 0x110, 0x20, 0x30), 1);
  const auto* pi = static_cast<CPaintImage*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(img)));
  EXPECT_EQ(pi->RowSize(), 12);  // 9 bytes padded to 12
  // Column 2 of the first stored row starts at 2 * 3 bytes = 6.
  const std::uint8_t* p = pi->Bits().data() + 6;
  EXPECT_EQ(p[0], 0x30);  // blue, green, red; low byte of each
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0x10);
  // The first stored row is the picture's bottom row.
  EXPECT_EQ(pi->ToArgb()[3 + 2], 0xFF102030u);
  // Once greyed, the picture no longer takes pixel writes, even at a valid position.
  ASSERT_EQ(gxPaint_ImageGray(img), 1);
  EXPECT_EQ(gxPaint_ImageSetPixel(img, 0, 0, 1, 2, 3), 0);
}

TEST_F(PaintImageTest, LoadCopyAndTransforms) {
  QTemporaryDir dir;
  const QString file = dir.filePath("pic.png");
  QImage source(4, 2, QImage::Format_RGB32);
  source.fill(QColor(10, 20, 30));
  source.setPixel(0, 0, qRgb(255, 0, 0));  // top left
  ASSERT_TRUE(source.save(file));

  GXHANDLE img = gxPaint_ImageAdd(1);
  EXPECT_EQ(gxPaint_ImageLoad(img, nullptr), 0);  // a new image has no file name
  EXPECT_EQ(gxPaint_ImageLoad(img, u"/nonexistent/pic.png"), 0);
  EXPECT_EQ(gxPropGetInt(img, 4404), 100);  // the failed load kept the picture
  const std::u16string path = file.toStdU16String();
  ASSERT_EQ(gxPaint_ImageLoad(img, path.c_str()), 1);
  EXPECT_EQ(gxPropGetInt(img, 4404), 4);
  const auto* pi = static_cast<CPaintImage*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(img)));
  // ToArgb starts with the top row, so the top left pixel is entry 0, the reverse of the stored
  // row order.
  EXPECT_EQ(pi->ToArgb()[0], 0xFFFF0000u);

  GXHANDLE copy = gxPaint_ImageAdd(2);
  // Sets the file name on the object itself so that the copy has one to carry over along with the
  // pixels.
  static_cast<CPaintImage*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(img)))->fileName = path;
  ASSERT_EQ(gxPaint_ImageCopy(img, copy), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(copy, 4401)), path);
  EXPECT_EQ(gxPropGetInt(copy, 4406), 2);
  EXPECT_EQ(gxPaint_ImageCopy(img, gx::HandleOf(model)), 0);

  ASSERT_EQ(gxPaint_ImageFlip(copy, 1, 0), 1);
  const auto* pc = static_cast<CPaintImage*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(copy)));
  EXPECT_EQ(pc->ToArgb()[3], 0xFFFF0000u);  // now top right
  ASSERT_EQ(gxPaint_ImageFlip(copy, 0, 1), 1);
  // Row 1 of a picture 4 wide starts at entry 4, so its last pixel is entry 7.
  EXPECT_EQ(pc->ToArgb()[4 + 3], 0xFFFF0000u);  // and bottom right

  // A side of 1 is below the smallest allowed, and the refused call leaves the copy at 4 by 2.
  EXPECT_EQ(gxPaint_ImageResize(copy, 1, 10, 0), 0);
  ASSERT_EQ(gxPaint_ImageResize(copy, 8, 6, 1), 1);
  EXPECT_EQ(gxPropGetInt(copy, 4404), 8);
  EXPECT_EQ(gxPaint_ImageRotate(copy, 0), 0);
  ASSERT_EQ(gxPaint_ImageRotate(copy, M_PI / 2), 1);
  EXPECT_EQ(gxPropGetInt(copy, 4404), 6);  // a quarter turn swaps the sides
  EXPECT_EQ(gxPropGetInt(copy, 4406), 8);
}

TEST_F(PaintImageTest, DrawingModesHoldForOneDrawing) {
  ShowModelAtUnitScale();
  static GXHANDLE img = nullptr;
  img = gxPaint_ImageAdd(1);
  ASSERT_EQ(gxPaint_ImageCreate(img, 10, 10), 1);
  EXPECT_EQ(gxPaint_DrawImage(window, img, 0, 0, 1, 0, 0, nullptr), 0);  // outside a paint
  gxEventSetProc(102, [](GXHANDLE rec) {
    // The handler draws only when property 12021 is 1; other calls of the same event are let pass.
    if (gxPropGetInt(rec, 12021) != 1) return;
    GXHANDLE w = gxPropGetHandle(rec, 12004);
    EXPECT_EQ(gxPaint_DrawImage(w, img, 100, 100, 2, 2, 128, nullptr), 1);
    // The mode and blend value passed to the draw call must not stay on the image, or the next
    // drawing would inherit them.
    EXPECT_EQ(static_cast<CPaintImage*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(img)))->drawMode, 0);
    EXPECT_EQ(gxPaint_DrawImage2(w, img, 10, 10, 30, 0, 1, 0, nullptr), 1);
    EXPECT_EQ(gxPaint_DrawImage2(w, img, 10, 10, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(gxPaint_DrawImage(w, img, 5000, 5000, 1, 0, 0, nullptr), 1);  // off the view
  }, 0, nullptr);
  GxRecordingPaintDevice dc(400, 300);
  W().Paint(dc);
  const auto images = dc.Of(Op::kImage);
  // Three calls return 1 but only two images are recorded: the one at (5000, 5000) succeeds
  // without reaching the device.
  ASSERT_EQ(images.size(), 2u);
  // 10 pixels at 2 drawing units each, lower-left corner at (100, 100).
  EXPECT_EQ(images[0]->rect, (GxPixelRect{100, 180, 120, 200}));
  // A size of 30 by 0 comes out as 30 by 30, matching the square picture. Drawing y 10 to 40
  // becomes pixel rows 260 to 290 in a view 300 high.
  EXPECT_EQ(images[1]->rect, (GxPixelRect{10, 260, 40, 290}));
}

// What reaches the screen: a plain picture as it is, the transparent colour showing
// the background through, and a blended picture mixed with the background by its
// value (128 of 255).
TEST_F(PaintImageTest, TransparentAndBlendedPixelsOnTheScreen) {
  ShowModelAtUnitScale();
  static GXHANDLE img = nullptr;
  img = gxPaint_ImageAdd(1);
  ASSERT_EQ(gxPaint_ImageCreate(img, 2, 2), 1);
  for (int y = 0; y < 2; ++y) {
    ASSERT_EQ(gxPaint_ImageSetPixel(img, 0, y, 255, 0, 0), 1);  // left column red
    ASSERT_EQ(gxPaint_ImageSetPixel(img, 1, y, 0, 255, 0), 1);  // right column green
  }
  gxEventSetProc(102, [](GXHANDLE rec) {
    if (gxPropGetInt(rec, 12021) != 1) return;
    GXHANDLE w = gxPropGetHandle(rec, 12004);
    // Ten units a pixel make the picture 20 wide: red covers x 100 to 110 and green 110 to 120.
    // The other two start 50 and 100 further right.
    gxPaint_DrawImage(w, img, 100, 100, 10, 0, 0, nullptr);
    gxPaint_DrawImage(w, img, 150, 100, 10, 1, 0x0000FF, nullptr);  // red (0x00BBGGRR) is transparent
    gxPaint_DrawImage(w, img, 200, 100, 10, 2, 128, nullptr);
  }, 0, nullptr);
  QImage screen(400, 300, QImage::Format_RGB32);
  {
    // The painter lives in its own block so that it has finished with the image before pixels are
    // read back.
    QPainter painter(&screen);
    GxQtPaintDevice dc(painter, 400, 300);
    W().Paint(dc);
  }
  // Pixel rows run down from the top: drawing y 100..120 is pixel rows 180..200.
  const QRgb background = screen.pixel(5, 5);
  // Two opposite corners must agree; otherwise one sampled pixel could not stand for the
  // background everywhere.
  ASSERT_EQ(screen.pixel(395, 295), background);
  const auto mixed = [&](QRgb colour) {
    // For example, 255 over 0 gives 255 * 128 / 255 = 128, while 255 over 255 stays 255.
    const auto mix = [](int over, int under) { return (over * 128 + under * 127) / 255; };
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
                mix(qBlue(colour), qBlue(background)));
  };
  // Allows 2 steps per channel, since the painter may round a blend differently from the integer
  // formula above.
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
  };
  const struct {
    int x;
    QRgb expected;
  } samples[] = {
      {105, qRgb(255, 0, 0)}, {115, qRgb(0, 255, 0)},                  // plain
      {155, background}, {165, qRgb(0, 255, 0)},                        // transparent red
      {205, mixed(qRgb(255, 0, 0))}, {215, mixed(qRgb(0, 255, 0))},  // blended
  };
  // The sampled x values lie in the middle of each colour column and row 190 in the middle of the
  // pictures, away from edges.
  for (const auto& c : samples) {
    const QRgb got = screen.pixel(c.x, 190);
    EXPECT_TRUE(near(got, c.expected)) << "x " << c.x << ": " << std::hex << got << " not " << c.expected;
  }
}

TEST_F(PaintImageTest, ClipOutlineNeedsThreeUnitPoints) {
  const std::vector<CGePoint> triangle{{0, 0}, {1, 0}, {0.5, 1}};
  // Unit points are scaled by the size and moved by the corner: (0.5, 1) becomes 10 + 0.5 * 100 =
  // 60 and 20 + 1 * 50 = 70. The first point is repeated to close the outline.
  const std::vector<CGePoint> out = ImageClipOutline(triangle, 10, 20, 100, 50);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1], (CGePoint{110, 20}));
  EXPECT_EQ(out[2], (CGePoint{60, 70}));
  EXPECT_EQ(out[3], out[0]);
  // The x of 1.2 lies outside the unit square, which leaves too few usable points for an outline.
  EXPECT_TRUE(ImageClipOutline({{0, 0}, {1.2, 0.5}, {0, 1}}, 0, 0, 1, 1).empty());
  EXPECT_TRUE(ImageClipOutline({{0, 0}, {1, 1}}, 0, 0, 1, 1).empty());

  // A clip buffer the point-buffer interface reads clips the drawing.
  gx::SetPointBufferReader([](void*, std::vector<CGePoint>& points) {
    points = {{0, 0}, {1, 0}, {0.5, 1}};
    return true;
  });
  ShowModelAtUnitScale();
  static GXHANDLE img = nullptr;
  img = gxPaint_ImageAdd(1);
  gxEventSetProc(102, [](GXHANDLE rec) {
    // The reader above ignores the handle it gets, so the image's own handle serves as the clip
    // buffer; it only has to be non-null.
    if (gxPropGetInt(rec, 12021) == 1) gxPaint_DrawImage(gxPropGetHandle(rec, 12004), img, 0, 0, 1, 0, 0, img);
  }, 0, nullptr);
  GxRecordingPaintDevice dc(400, 300);
  W().Paint(dc);
  const auto images = dc.Of(Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->clipPolygon.size(), 4u);
}

}  // namespace
