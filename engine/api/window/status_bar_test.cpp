#include "engine/api/window/status_bar.h"

#include <QWidget>

#include "engine/api/window/window_test_support.h"

namespace {

using gx::test::WindowApiTest;

TEST_F(WindowApiTest, StatusBarCellsAndLook) {
  GXHANDLE bar = gxCreateStatbar(host.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(gxCreateStatbar(nullptr), nullptr);
  ASSERT_EQ(gxStatbarCell(bar, 1, 0), 1);
  ASSERT_EQ(gxStatbarCell(bar, 2, 120), 1);
  const auto* b = static_cast<GxStatusBar*>(gx::ResolveAnyHandle(bar));
  EXPECT_EQ(b->cells[0].left, 2);
  EXPECT_EQ(gxStatbarText(bar, 2, u"X=1.000"), 1);
  EXPECT_EQ(b->cells[1].text, u"X=1.000");
  EXPECT_EQ(gxStatbarText(bar, 3, u"none"), 0);
  ASSERT_EQ(gxStatbarResize(bar, 0, 280, 400, 3), 1);
  EXPECT_EQ(b->height, 23);
  EXPECT_EQ(gxStatbarRedraw(bar), 1);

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
  EXPECT_EQ(std::u16string(gxPropGetStr(bar, 502)).size(), 31u);
  EXPECT_EQ(gxPropPutInt(window, 501, 30), 0);  // a window is no status bar

  // The bar's window goes with the bar.
  QWidget* w = host->findChild<QWidget*>("QVStatusBar");
  ASSERT_NE(w, nullptr);
  w->repaint();
  EXPECT_EQ(gxDeleteStatbar(bar), 1);
  EXPECT_EQ(host->findChild<QWidget*>("QVStatusBar"), nullptr);
  EXPECT_EQ(gxDeleteStatbar(bar), 0);
  EXPECT_EQ(gxStatbarCell(bar, 1, 1), 0);
}

}  // namespace
