#include "engine/api/window/paint_text_exports.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/api/font_props.h"
#include "engine/api/window/window_test_support.h"
#include "engine/text/font_registry.h"
#include "engine/text/text_services.h"
#include "engine/view/recording_paint_device.h"

namespace {

using gx::test::WindowApiTest;
using Op = GxRecordingPaintDevice::Op;

struct PixelBox {
  int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
  int points = 0;
  void Add(GxPixel p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    ++points;
  }
};

// The host's text painting of each test runs in the paint event of the window,
// which shows model space at one unit a pixel ((0, 300) top left).
class PaintTextTest : public WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    gx::InstallFontProps();
    GxFontReg::Get().Clear();
    gx::text::AddBuiltInFonts();
    gx::ClearLastPaintBarcode();
    current = this;
    gxEventSetProc(102, [](GXHANDLE rec) {
      if (gxPropGetInt(rec, 12021) == 1 && current->hostPaint) current->hostPaint(gxPropGetHandle(rec, 12004));
    }, 0, nullptr);
    ShowModelAtUnitScale();
  }
  void TearDown() override {
    gxEventSetProc(102, nullptr, 0, nullptr);
    current = nullptr;
    gx::ClearLastPaintBarcode();
    GxFontReg::Get().Clear();
    WindowApiTest::TearDown();
  }
  // The texts are drawn with a pen of their own colour, told apart from the view's.
  GxRecordingPaintDevice Paint(std::function<void(GXHANDLE)> f) {
    hostPaint = [f = std::move(f)](GXHANDLE w) {
      ASSERT_EQ(gxPaint_PenSelect(w, gxPaint_PenCreate(w, 1, kTextColor, 0, 0)), 1);
      f(w);
    };
    GxRecordingPaintDevice dc(400, 300);
    W().Paint(dc);
    hostPaint = nullptr;
    return dc;
  }
  static std::vector<const GxRecordingPaintDevice::Call*> TextLines(const GxRecordingPaintDevice& dc) {
    std::vector<const GxRecordingPaintDevice::Call*> out;
    for (const auto* c : dc.Of(Op::kPolyline))
      if (c->pen.color == kTextColor) out.push_back(c);
    return out;
  }
  static PixelBox Drawn(const GxRecordingPaintDevice& dc) {
    PixelBox box;
    for (const auto* c : TextLines(dc))
      for (GxPixel p : c->points) box.Add(p);
    return box;
  }
  static constexpr GxRgb kTextColor = 0x01FE02;
  static inline PaintTextTest* current = nullptr;
  std::function<void(GXHANDLE)> hostPaint;
};

TEST_F(PaintTextTest, FontsOpenAndCloseOutsideAPaintButTextsNeedOne) {
  EXPECT_EQ(gxPaint_DrawText(window, 10, 10, u"A"), 0);
  EXPECT_EQ(gxPaint_DrawArcText(window, u"A", 0, 0, 10, 0, 0, 2, 1, 0), 0);
  GXHANDLE font = gxPaint_FontOpenGX(u"complex");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(font, 602)), u"complex");
  EXPECT_EQ(gxPaint_FontSelect(window, font), 0);  // not painting
  GXHANDLE fallback = gxPaint_FontOpenGX(u"no such font");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(fallback, 602)), u"simplex");
  // Only fonts opened here are closed here: a registry font is not the host's.
  EXPECT_EQ(gxPaint_FontClose(GxFontReg::Get().BuiltIn(0)), 0);
  EXPECT_EQ(gxPaint_FontClose(font), 1);
  EXPECT_EQ(gxPaint_FontClose(font), 0);
  EXPECT_EQ(gxPaint_FontClose(fallback), 1);
}

TEST_F(PaintTextTest, TextStandsOnItsPointWithTheSettingsHeight) {
  ASSERT_EQ(gxPropPutFloat(nullptr, 142, 20.0), 1);
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) { EXPECT_EQ(gxPaint_DrawText(w, 100, 100, u"HI H"), 1); });
  const PixelBox box = Drawn(dc);
  ASSERT_GT(box.points, 10);
  EXPECT_GE(box.left, 100);  // the first glyph's side bearing
  EXPECT_LE(box.left, 106);
  EXPECT_NEAR(box.bottom, 200, 1);  // base line at y 100
  EXPECT_NEAR(box.top, 180, 2);     // capitals one height tall
  EXPECT_GT(box.right, 140);
}

TEST_F(PaintTextTest, MiddleAlignmentCentresTheTextAtAnyAngle) {
  ASSERT_EQ(gxPropPutFloat(nullptr, 142, 8.0), 1);  // boxes: the measured cells are drawn
  ASSERT_EQ(gxPropPutInt(nullptr, 141, 4), 1);
  for (double angle : {0.0, std::numbers::pi / 2, 0.5}) {
    ASSERT_EQ(gxPropPutFloat(nullptr, 145, angle), 1);
    const GxRecordingPaintDevice dc =
        Paint([](GXHANDLE w) { EXPECT_EQ(gxPaint_DrawText(w, 200, 150, u"ABCDEFGH"), 1); });
    const PixelBox box = Drawn(dc);
    ASSERT_GT(box.points, 0) << angle;
    EXPECT_NEAR((box.left + box.right) / 2.0, 200, 1.5) << angle;
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 150, 1.5) << angle;
  }
}

TEST_F(PaintTextTest, SmallTextIsBoxesEvenWhenFilled) {
  ASSERT_EQ(gxPropPutBool(nullptr, 149, 1), 1);
  ASSERT_EQ(gxPropPutFloat(nullptr, 142, 6.0), 1);
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) { EXPECT_EQ(gxPaint_DrawText(w, 10, 10, u"AB C"), 1); });
  EXPECT_TRUE(dc.Of(Op::kFillPath).empty());
  const auto lines = TextLines(dc);
  ASSERT_EQ(lines.size(), 3u);  // the blank only advances
  for (const auto* c : lines) {
    EXPECT_EQ(c->points.size(), 5u);
    EXPECT_EQ(c->points.front(), c->points.back());
  }
}

TEST_F(PaintTextTest, FittedTextSpansTheTwoPoints) {
  for (int mode : {11, 12}) {
    // Long enough that the fitted text is small on screen and drawn as its cells.
    const GxRecordingPaintDevice dc = Paint([mode](GXHANDLE w) {
      EXPECT_EQ(gxPaint_DrawText2(w, 50, 100, 350, 100, mode, u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
      EXPECT_EQ(gxPaint_DrawText2(w, 50, 100, 50, 100, mode, u"AB"), 0);  // no direction: nothing
    });
    const PixelBox box = Drawn(dc);
    ASSERT_GT(box.points, 0) << mode;
    EXPECT_NEAR(box.left, 50, 1) << mode;
    EXPECT_NEAR(box.right, 350, 1) << mode;
  }
  // The settings come back unchanged.
  EXPECT_EQ(gxPropGetFloat(nullptr, 142), 3.0);
  EXPECT_EQ(gxPropGetFloat(nullptr, 143), 1.0);
  EXPECT_EQ(gxPropGetFloat(nullptr, 145), 0.0);
  EXPECT_EQ(Drawn(Paint([](GXHANDLE w) { gxPaint_DrawText2(w, 0, 0, 100, 0, 13, u"AB"); })).points, 0);
}

TEST_F(PaintTextTest, ArcTextRunsAroundTheCircle) {
  ASSERT_EQ(gxPropPutFloat(nullptr, 142, 20.0), 1);  // detail comes from the settings' height
  // Both sides fill the ring from the radius one height out; outside the text runs
  // counter-clockwise (its first character right of the top), inside clockwise.
  for (int side : {0, 1}) {
    const GxRecordingPaintDevice dc = Paint([side](GXHANDLE w) {
      EXPECT_EQ(gxPaint_DrawArcText(w, u"ARC TEXT", 200, 150, 100, std::numbers::pi / 2, side, 10, 1, 1), 0);
    });
    const auto lines = TextLines(dc);
    ASSERT_GT(lines.size(), 5u) << side;
    for (const auto* call : lines) {
      for (GxPixel p : call->points) {
        const double r = std::hypot(p.x - 200, (300 - p.y) - 150);
        EXPECT_GE(r, 98) << side;
        EXPECT_LE(r, 112) << side;
        EXPECT_GT(300 - p.y, 150) << side;  // centred on the top of the circle
      }
    }
    const GxPixel first = lines.front()->points.front();
    if (side == 0) {
      EXPECT_GT(first.x, 215);
    } else {
      EXPECT_LT(first.x, 185);
    }
  }
}

TEST_F(PaintTextTest, BarcodeLineGoesBelowTheLastBarcode) {
  EXPECT_EQ(Drawn(Paint([](GXHANDLE w) { EXPECT_EQ(gxPaint_DrawTextBC(w, nullptr, 0.5, 10, 1, u"12"), 0); })).points,
            0);
  gx::GxPaintBarcodeMark mark;
  mark.type = 6;
  mark.anchors[0] = {100, 150};
  mark.anchors[1] = {300, 150};
  gx::SetLastPaintBarcode(mark);
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawTextBC(w, nullptr, 0.5, 10, 3, u"12"), 0);  // alignments 0-2 only
    EXPECT_EQ(gxPaint_DrawTextBC(w, nullptr, 0.5, 10, 1, u"1234"), 1);
  });
  const PixelBox box = Drawn(dc);
  ASSERT_GT(box.points, 0);
  EXPECT_NEAR((box.left + box.right) / 2.0, 200, 3);
  EXPECT_NEAR(box.top, 150 + 5, 2);  // the text's top lies half a height below the line
  EXPECT_NEAR(box.bottom, 150 + 15, 2);

  // EAN-13: the first digit before the code, six in each group.
  mark.type = 7;
  mark.anchors[0] = {100, 150};
  mark.anchors[1] = {110, 150};
  mark.anchors[2] = {190, 150};
  mark.anchors[3] = {210, 150};
  mark.anchors[4] = {290, 150};
  gx::SetLastPaintBarcode(mark);
  const PixelBox ean = Drawn(Paint([](GXHANDLE w) { gxPaint_DrawTextBC(w, nullptr, 0, 10, 0, u"4006381333931"); }));
  ASSERT_GT(ean.points, 0);
  EXPECT_LT(ean.left, 100);
  EXPECT_GT(ean.left, 85);
  EXPECT_LE(ean.right, 291);
  EXPECT_GT(ean.right, 270);
}

}  // namespace
