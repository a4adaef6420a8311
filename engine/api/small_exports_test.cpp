/*
 * Checks the polar geometry, the host text list, the points file reader, the reading of a
 * drawing's description and extended data, and the help event. Several exports leave their result
 * in shared registers, so the tests read it through the property calls right after the export. The
 * text list and the event procedure outlive a single test, so the tests that use them clear them
 * again.
 */
#include "engine/api/small_exports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity_support.h"
#include "engine/database/event.h"
#include "shared/geometry/item_point_list.h"

namespace {

TEST(PolarExports, PointsAndDirections) {
  double x = 0, y = 0;
  // A quarter turn from (1,1) over distance 2 leads straight up to (1,3). The cosine of a rounded
  // pi/2 is not exactly 0, hence the tolerance.
  gxGetPolarPoint(1, 1, std::numbers::pi / 2, 2, &x, &y);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 3, 1e-12);
  // With distance 0 the start point comes back untouched whatever the angle, so exact comparison
  // holds. The outputs still held (1,3), so this also shows that they are written.
  gxGetPolarPoint(1, 1, 0.7, 0, &x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  // Starting from -1 shows that both outputs are set to 0 for coincident points, which have no
  // direction of their own.
  double angle = -1, distance = -1;
  gxGetPolarPrm(2, 2, 2, 2, &angle, &distance);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(distance, 0);
  // Straight down comes out as 3*pi/2, not as -pi/2.
  gxGetPolarPrm(0, 0, 0, -1, &angle, &distance);
  EXPECT_NEAR(angle, 3 * std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(distance, 1);
  gxGetPolarPrm(0, 0, 3, 4, nullptr, &distance);  // either output may be absent
  EXPECT_EQ(distance, 5);
}

TEST(HostTextList, WalkedOneByOne) {
  EXPECT_EQ(gxGetStr(-1), 1);
  EXPECT_EQ(gxGetStr(0), 0);
  EXPECT_EQ(gx::PropRegister().Text(), u"?");
  // Assigning the texts does not move the read position; mode 0 below is what takes it to the
  // start.
  gx::HostTextList() = {u"one", u"two"};
  EXPECT_EQ(gxGetStr(0), 1);
  EXPECT_EQ(gx::PropRegister().Text(), u"one");
  EXPECT_EQ(gxGetStr(1), 1);
  EXPECT_EQ(gx::PropRegister().Text(), u"two");
  // The position steps to 2, past the last of two texts, so the register gets "?" and the result
  // is 0.
  EXPECT_EQ(gxGetStr(1), 0);
  EXPECT_EQ(gx::PropRegister().Text(), u"?");
  EXPECT_EQ(gxGetStr(2), 0);
  EXPECT_EQ(gxGetStr(-1), 1);
  EXPECT_EQ(gxGetStr(0), 0);
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    dir = std::filesystem::temp_directory_path() / ("gx_small_exports_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ResetEngineContext();
  }
  std::u16string Path(const char* name) {
    const std::string s = (dir / name).string();
    // Each byte is widened to one UTF-16 unit, which is right for ASCII paths.
    return std::u16string(s.begin(), s.end());
  }
  std::filesystem::path dir;
};

TEST_F(FileTest, PointsFileLinesByTheirNumbers) {
  {
    // The block's end closes the stream, so the lines are on disk before the reader opens the
    // file. Binary mode keeps the line ends exactly as written here.
    std::ofstream f(dir / "points.txt", std::ios::binary);
    f << "10,20\n"          // x and y: z is 0
      << "letters only\n"   // nothing
      << "1 2 3 4\n"        // the fourth number is ignored
      << "P7: -5.5;6.25 z=7\r\n"
      << "42\n";            // a single number adds nothing
  }
  CItemPointList points;
  ASSERT_EQ(gx::LoadPointsFile(Path("points.txt"), points), 3);
  const CItemPoint* p = points.First();
  EXPECT_EQ(*p, (CGePoint{10, 20}));
  EXPECT_EQ(p->value, 0);
  p = p->NextPoint();
  EXPECT_EQ(*p, (CGePoint{1, 2}));
  EXPECT_EQ(p->value, 3);
  p = p->NextPoint();
  // "7" of "P7" is the first number of that line.
  EXPECT_EQ(*p, (CGePoint{7, -5.5}));
  EXPECT_EQ(p->value, 6.25);
  // The points are (10,20), (1,2) and (7,-5.5), so x spans 1 to 10 and y -5.5 to 20.
  EXPECT_EQ(points.extents, (GxExtents{1, -5.5, 10, 20}));
  EXPECT_EQ(gx::LoadPointsFile(Path("missing.txt"), points), 0);

  {
    std::ofstream f(dir / "long.txt");
    // The long number has 18 characters, above the limit of 15. The first line is already counted,
    // and "3 4" is never reached.
    f << "1 2\n" << "1234567890.1234567 5\n" << "3 4\n";
  }
  CItemPointList cut;
  EXPECT_EQ(gx::LoadPointsFile(Path("long.txt"), cut), 1);  // the long number stops the reading
}

TEST_F(FileTest, DrawingDescriptionAndExtendedDataReadWithoutOpeningIt) {
  GxDrawing d;
  d.InitNew();
  d.SetDescription(u"Panel 7");
  GxXData x;
  x.bytes = {1, 2, 3, 4, 5};
  d.SetXData(&x);
  ASSERT_TRUE(d.SaveFile(Path("job.vxl"), nullptr, 0));

  ASSERT_EQ(gxGetDrwXData(Path("job.vxl").c_str()), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 3003)), u"Panel 7");
  ASSERT_EQ(gxPropGetInt(nullptr, 3251), 5);
  // The pointer leads into a buffer the library owns; the next gxGetDrwXData releases it, so the
  // bytes are read before that call.
  const auto* bytes = static_cast<const std::uint8_t*>(gxPropGetHandle(nullptr, 3252));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[4], 5);

  {
    std::ofstream f(dir / "not.vxl");
    f << "not a drawing";
  }
  // The registers are emptied before the file is loaded, so a failed load leaves no trace of
  // "Panel 7" or its five bytes.
  EXPECT_EQ(gxGetDrwXData(Path("not.vxl").c_str()), 0);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 3003)), u"");
  EXPECT_EQ(gxPropGetInt(nullptr, 3251), 0);
  // No file name means just clearing the earlier results, which counts as success.
  EXPECT_EQ(gxGetDrwXData(nullptr), 1);
}

TEST(HelpEvent, ReachesTheHostEvenWithEventsOff) {
  ResetEngineContext();
  static int topic = 0;
  static void* dialog = nullptr;
  // A lambda can become a plain function pointer only without captures, so topic and dialog are
  // static. The values are read inside the call, while the event record is being raised.
  gxEventSetProc(101, [](GXHANDLE rec) {
    topic = gxPropGetInt(rec, 12021);
    dialog = gxPropGetHandle(rec, 12004);
  }, 0, nullptr);
  gxEventsEnable(0);
  int fakeDialog = 0;
  gx::FireHelpEvent(&fakeDialog, 1234);
  EXPECT_EQ(topic, 1234);
  EXPECT_EQ(dialog, &fakeDialog);
  // The call returns the previous setting: 0 shows that FireHelpEvent switched events off again
  // after raising its own.
  EXPECT_EQ(gxEventsEnable(1), 0);  // the switch was given back
  gxEventSetProc(101, nullptr, 0, nullptr);
  ResetEngineContext();
}

}  // namespace
