// A point array of 100,000 points read from its file and drawn through the view's
// point-array path, thinned by its view limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/point_array.h"
#include "engine/view/pixel_types.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

// Counts the point marks by their centre pixel instead of recording every pixel.
class PointMarkCounter : public GxRecordingPaintDevice {
 public:
  using GxRecordingPaintDevice::GxRecordingPaintDevice;
  void SetPixel(int, int, GxRgb color) override {
    if (color == MakeRgb(255, 0, 0)) ++centres;
  }
  std::int64_t centres = 0;
};

constexpr int kCloudPoints = 100000;
// The mark that draws one red centre pixel per point.
constexpr int kCentreMarkStyle = 10000;

class PointArrayDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    RegisterPointArrayEntity();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    file = std::filesystem::temp_directory_path() / ("cloud-" + std::to_string(::getpid()) + ".txt");
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // 400 columns by 250 rows inside (0.5, 0.5)-(98.3, 97.6).
    for (int i = 0; i < kCloudPoints; ++i) std::fprintf(f, "%.3f %.3f %d\n", 0.5 + (i % 400) * 0.245, 0.5 + (i / 400) * 0.39, i);
    std::fclose(f);
    win.SetPixelSize(100, 100, false);
    win.lineweightMode = 0;
  }
  void TearDown() override {
    std::filesystem::remove(file);
    RegisterPointArrayReload(nullptr);
  }

  std::int64_t Draw(GxDbPtArray& a) {
    win.SetBlock(ms, false);
    win.SetViewLock(false);
    win.ZoomBox({0, 0, 100, 100});
    PointMarkCounter dc(100, 100);
    win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(dc.centres, a.visibleCount);
    return dc.centres;
  }

  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  std::filesystem::path file;
};

TEST_F(PointArrayDrawTest, AHundredThousandPointsDrawAllOrOneInElevenOrOneIn101) {
  auto* a = static_cast<GxDbPtArray*>(ms->AppendEntity(GxDbPtArray::New(ms)));
  const std::string p = file.string();
  ASSERT_TRUE(a->LoadFile(std::u16string(p.begin(), p.end()), nullptr));
  ASSERT_EQ(a->Points().pointCount, kCloudPoints);
  a->markStyle = kCentreMarkStyle;
  ASSERT_LT(win.Scale(), 2.0);  // about one drawing unit per pixel

  EXPECT_EQ(Draw(*a), kCloudPoints);
  a->viewLimit10 = win.Scale() / 2;  // the view is coarser than the limit
  EXPECT_EQ(Draw(*a), kCloudPoints / 11);
  a->viewLimit100 = win.Scale() / 1.5;
  EXPECT_EQ(Draw(*a), kCloudPoints / 101);
  a->viewLimit10 = win.Scale() * 2;  // finer than the limit again: every point
  a->viewLimit100 = win.Scale() * 3;
  EXPECT_EQ(Draw(*a), kCloudPoints);
}

}  // namespace
