/*
 * Tests the host's status bar from two sides: the record behind its handle, with the limits on
 * what it accepts, and the pixels its widget paints. Both create a bar in the host widget, add
 * cells, resize it and set properties. The paint test then grabs the widget, which also makes the
 * bar work out its open cell widths.
 */
#include "engine/api/window/status_bar.h"

#include <QImage>
#include <QWidget>
#include <utility>

#include "engine/api/window/window_test_support.h"

namespace {

using gx::test::WindowApiTest;

TEST_F(WindowApiTest, StatusBarCellsAndLook) {
  GXHANDLE bar = gxCreateStatbar(host.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(gxCreateStatbar(nullptr), nullptr);
  ASSERT_EQ(gxStatbarCell(bar, 1, 0), 1);
  ASSERT_EQ(gxStatbarCell(bar, 2, 120), 1);
  // Points at the live record, so later calls show through it; it must not be used once the bar is
  // deleted.
  const auto* b = static_cast<GxStatusBar*>(gx::ResolveAnyHandle(bar));
  EXPECT_EQ(b->cells[0].left, 2);
  EXPECT_EQ(gxStatbarText(bar, 2, u"X=1.000"), 1);
  EXPECT_EQ(b->cells[1].text, u"X=1.000");
  EXPECT_EQ(gxStatbarText(bar, 3, u"none"), 0);
  // A height below 6 is replaced by 23.
  ASSERT_EQ(gxStatbarResize(bar, 0, 280, 400, 3), 1);
  EXPECT_EQ(b->height, 23);
  EXPECT_EQ(gxStatbarRedraw(bar), 1);

  // The cases run in order on one bar, and after is the value read back. Property 501 refuses 5
  // and stays 23, then takes 6; property 503 refuses exactly 5 but takes 4 and 6.
  struct Case {
    int id, value, answer, after;
  } const cases[] = {{501, 5, 0, 23}, {501, 6, 1, 6}, {503, 5, 0, 15}, {503, 4, 1, 4}, {503, 6, 1, 6},
                     {504, 2, 1, 2},  {507, 0x112233, 1, 0x112233}};
  for (const Case& c : cases) {
    EXPECT_EQ(gxPropPutInt(bar, c.id, c.value), c.answer) << c.id << " " << c.value;
    EXPECT_EQ(gxPropGetInt(bar, c.id), c.after) << c.id;
  }
  const std::u16string face(40, u'f');
  ASSERT_EQ(gxPropPutStr(bar, 502, face.c_str()), 1);
  // The face name is cut to 31 characters.
  EXPECT_EQ(std::u16string(gxPropGetStr(bar, 502)).size(), 31u);
  EXPECT_EQ(gxPropPutInt(window, 501, 30), 0);  // a window is no status bar

  // The bar's window goes with the bar.
  QWidget* w = host->findChild<QWidget*>("QVStatusBar");
  ASSERT_NE(w, nullptr);
  w->repaint();
  EXPECT_EQ(gxDeleteStatbar(bar), 1);
  EXPECT_EQ(host->findChild<QWidget*>("QVStatusBar"), nullptr);
  // Deleting took the bar out of the object registry, so its old handle no longer resolves.
  EXPECT_EQ(gxDeleteStatbar(bar), 0);
  EXPECT_EQ(gxStatbarCell(bar, 1, 1), 0);
}

// The painted bar: a frame one pixel inside, a separator one pixel before each next
// cell, texts 5 pixels into their cells.
TEST_F(WindowApiTest, StatusBarPaintsItsFrameSeparatorsAndTexts) {
  GXHANDLE bar = gxCreateStatbar(host.get());
  ASSERT_NE(bar, nullptr);
  for (auto [id, left] : {std::pair{1, 2}, {2, 100}, {3, 250}}) ASSERT_EQ(gxStatbarCell(bar, id, left), 1);
  ASSERT_EQ(gxStatbarText(bar, 1, u"WWWW"), 1);
  ASSERT_EQ(gxStatbarResize(bar, 0, 0, 400, 23), 1);
  ASSERT_EQ(gxPropPutInt(bar, 506, 0xFFFFFF), 1);
  // Red is the low byte of these colours, while qRgb takes red first.
  ASSERT_EQ(gxPropPutInt(bar, 507, 0x0000FF), 1);  // red
  ASSERT_EQ(gxPropPutInt(bar, 505, 0), 1);
  QWidget* w = host->findChild<QWidget*>("QVStatusBar");
  ASSERT_NE(w, nullptr);
  const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(img.width(), 400);
  const QRgb line = qRgb(255, 0, 0);
  const QRgb back = qRgb(255, 255, 255);
  // For 400 x 23 the frame runs from (1, 1) to (398, 20), as w - 2 and h - 3. Separators stand at
  // left + width: 2 + 97 = 99 and 100 + 149 = 249.
  struct Case {
    int x, y;
    bool isLine;
  } const cases[] = {
      {1, 1, true},    {398, 1, true},  {200, 1, true},  {200, 20, true},  {1, 12, true},  {398, 12, true},
      {0, 0, false},   {200, 0, false}, {200, 21, false}, {399, 12, false}, {99, 12, true}, {249, 12, true},
      {98, 12, false}, {248, 12, false}, {100, 12, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(img.pixel(c.x, c.y) == line, c.isLine) << c.x << ", " << c.y;
  EXPECT_EQ(img.pixel(200, 12), back);
  const auto* b = static_cast<GxStatusBar*>(gx::ResolveAnyHandle(bar));
  // Painting stored these widths: 100 - 2 - 1 = 97 and 250 - 100 - 1 = 149. The last cell has no
  // next one and stays 0.
  EXPECT_EQ(b->cells[0].width, 97);
  EXPECT_EQ(b->cells[1].width, 149);
  EXPECT_EQ(b->cells[2].width, 0);
  // The first cell's text begins 5 pixels in, below the frame's top line.
  int firstInk = -1;
  int topInk = -1;
  // The searched area leaves out the frame at 1 and 20 and the separator at 99, so dark pixels in
  // it can only be text.
  for (int x = 2; x < 99 && firstInk < 0; ++x)
    for (int y = 2; y < 20; ++y)
      if (qGray(img.pixel(x, y)) < 128) {
        firstInk = x;
        break;
      }
  for (int y = 2; y < 20 && topInk < 0; ++y)
    for (int x = 2; x < 99; ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        topInk = y;
        break;
      }
  ASSERT_GE(firstInk, 0) << "the text is drawn";
  // The cell's left 2 plus 5 pixels. No font face is set, so the text's top is at 5.
  EXPECT_GE(firstInk, 7);
  EXPECT_GE(topInk, 5);
  gxDeleteStatbar(bar);
}

}  // namespace
