// Rectangles and shapes as a host reaches them: only the public header and the
// shared library, with the transform list that the SVG import hands over.
#include "engine/api/vextral64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/xml/xml_tran.h"

namespace {

// Gives each test its own drawing in an initialised library, with a temporary folder named after
// the process so that parallel test processes do not share files. TearDown undoes the steps in
// reverse order.
class ShapeInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-shape-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // Property 17 takes only an existing, writable folder, so the directory is created first. It
    // is set ahead of gxInitialize, so the library starts with the temporary folder as its
    // configuration folder.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    model = gxDrwGetFirstObject(drawing, 10);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    // The drawing goes before the library is shut down, and the folder last, once nothing works
    // with it any more.
    EXPECT_EQ(gxDeleteDrawing(drawing), 1);
    EXPECT_EQ(gxUninitialize(0), 1);
    std::filesystem::remove_all(folder);
  }

  // Type codes of the shape's members in order.
  static std::vector<int> Members(GXHANDLE shape) {
    std::vector<int> types;
    // The walk needs both the shape and the current member to find the next one; a null handle
    // ends it, so an empty shape gives an empty list.
    for (GXHANDLE e = gxShapeGetFirstEnt(shape); e; e = gxShapeGetNextEnt(shape, e))
      types.push_back(gxPropGetInt(e, 5030));
    return types;
  }

  // Lists the block's direct entities only: a shape counts as one entry however many members it
  // holds.
  static std::vector<GXHANDLE> Entities(GXHANDLE block) {
    std::vector<GXHANDLE> all;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) all.push_back(e);
    return all;
  }

  std::filesystem::path folder;
  GXHANDLE drawing = nullptr;
  GXHANDLE model = nullptr;
};

TEST_F(ShapeInterface, RectangleExportsAsOneClosedOutline) {
  // The rectangle is centred on (5, 5), 4 wide and 2 high, so its corners have x = 3 or 7 and y =
  // 4 or 6.
  GXHANDLE rect = gxBlockAddRect(model, 5, 5, 4, 2, 0, 0);
  ASSERT_NE(rect, nullptr);
  ASSERT_EQ(gxExpEntity(rect, 1), 1);
  // A closed outline arrives open with its first point repeated: 4 corners + 1.
  ASSERT_EQ(gxExpGetPline(0), 5);
  std::vector<double> xy;
  double x = 0, y = 0;
  // Each call hands out one vertex and returns 0 after the last, so five points leave ten numbers,
  // with the closing point at xy[8] and xy[9].
  while (gxExpGetVertex(&x, &y)) {
    xy.push_back(x);
    xy.push_back(y);
  }
  ASSERT_EQ(xy.size(), 10u);
  EXPECT_EQ(xy[0], xy[8]);
  EXPECT_EQ(xy[1], xy[9]);
  for (std::size_t i = 0; i < xy.size(); i += 2) {
    EXPECT_TRUE(xy[i] == 3 || xy[i] == 7) << i;
    EXPECT_TRUE(xy[i + 1] == 4 || xy[i + 1] == 6) << i;
  }
  EXPECT_EQ(gxExpGetPline(0), 0);
}

TEST_F(ShapeInterface, ShapeSurvivesSaveAndLoadWithItsMembers) {
  // Entities added between gxBlockBeginShape and gxBlockAddShape become the members of the shape,
  // in the order they were added.
  ASSERT_EQ(gxBlockBeginShape(model), 1);
  ASSERT_NE(gxBlockAddLine(model, 0, 0, 10, 0), nullptr);
  ASSERT_NE(gxBlockAddCircle(model, 20, 0, 3, 0), nullptr);
  ASSERT_NE(gxBlockAddRect(model, 40, 0, 4, 2, 0, 0), nullptr);
  GXHANDLE shape = gxBlockAddShape(model);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(gxPropGetInt(shape, 5030), 160);
  EXPECT_EQ(Members(shape), (std::vector<int>{101, 103, 118}));
  ASSERT_EQ(Entities(model).size(), 1u);  // the members left model space

  const std::u16string file = (folder / "shape.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  // Loading into a second drawing keeps the original shape alive, so both can be compared below.
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(second, file.c_str(), nullptr), 1);
  const std::vector<GXHANDLE> loaded = Entities(gxDrwGetFirstObject(second, 10));
  ASSERT_EQ(loaded.size(), 1u);
  GXHANDLE back = loaded[0];
  EXPECT_EQ(gxPropGetInt(back, 5030), 160);
  EXPECT_EQ(Members(back), (std::vector<int>{101, 103, 118}));
  GXHANDLE line = gxShapeGetFirstEnt(back);
  // The line ran from (0, 0) to (10, 0), and its end x has to come back from the file.
  EXPECT_EQ(gxPropGetFloat(line, 5134), 10.0);
  GXHANDLE circle = gxShapeGetNextEnt(back, line);
  EXPECT_EQ(gxPropGetFloat(circle, 5204), 3.0);
  double bx = 0, by = 0, ox = 0, oy = 0;
  ASSERT_EQ(gxEntGetGrip(shape, 0, &ox, &oy), 1);
  ASSERT_EQ(gxEntGetGrip(back, 0, &bx, &by), 1);
  // Exact equality is meant: the base point must not lose a single bit in the file.
  EXPECT_EQ(bx, ox);
  EXPECT_EQ(by, oy);
  EXPECT_EQ(gxDeleteDrawing(second), 1);
}

TEST_F(ShapeInterface, TransformListMovesTheBasePointButNotACircle) {
  ASSERT_EQ(gxBlockBeginShape(model), 1);
  gxBlockAddLine(model, 0, 0, 10, 0);
  gxBlockAddCircle(model, 5, 0, 2, 0);
  GXHANDLE shape = gxBlockAddShape(model);
  ASSERT_NE(shape, nullptr);
  double x0 = 0, y0 = 0;
  ASSERT_EQ(gxEntGetGrip(shape, 0, &x0, &y0), 1);

  GxXformStack stack;
  // The first four numbers are the identity matrix, so this entry only shifts by (100, 50).
  stack.Push(1, 0, 0, 1, 100, 50);
  ASSERT_EQ(gxEntTransform(shape, &stack), 1);
  double x1 = 0, y1 = 0;
  ASSERT_EQ(gxEntGetGrip(shape, 0, &x1, &y1), 1);
  EXPECT_DOUBLE_EQ(x1, x0 + 100);
  EXPECT_DOUBLE_EQ(y1, y0 + 50);
  GXHANDLE line = gxShapeGetFirstEnt(shape);
  // The line's start x was 0 and has followed the shift.
  EXPECT_EQ(gxPropGetFloat(line, 5131), 100.0);
  GXHANDLE circle = gxShapeGetLastEnt(shape);
  // The circle's centre stays at (5, 0) although the transform of the shape succeeded and moved
  // the line beside it.
  EXPECT_EQ(gxPropGetFloat(circle, 5201), 5.0);
  EXPECT_EQ(gxPropGetFloat(circle, 5202), 0.0);
}

TEST_F(ShapeInterface, PurgedShapeHandleIsRefused) {
  ASSERT_EQ(gxBlockBeginShape(model), 1);
  gxBlockAddLine(model, 0, 0, 1, 1);
  GXHANDLE shape = gxBlockAddShape(model);
  ASSERT_NE(shape, nullptr);
  // Erasing and purging are two steps; the handle is used again only after the purge, when every
  // call has to refuse it without touching the entity.
  ASSERT_EQ(gxEntErase(shape, 1), 1);
  ASSERT_EQ(gxBlockPurge(model), 1);
  GxXformStack stack;
  stack.Push(1, 0, 0, 1, 1, 1);
  EXPECT_EQ(gxEntTransform(shape, &stack), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxEntMove(shape, 1, 1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxShapeGetFirstEnt(shape), nullptr);
  EXPECT_EQ(gxShapeEnd(shape), 0);
}

}  // namespace
