/*
 * Exercises the big raster entity against real tiled files written to a scratch folder. The
 * fixture registers the entity type before a test adds one, and its helper writes a small image
 * whose rectangle is known in advance. One test loads that file, then a missing one, and checks
 * that frame and path survive the failure and the transforms. The other sends a drawing through
 * memory after deleting the image, so what comes back can only be what the drawing itself stored.
 */
#include "engine/raster/big_raster.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/database/block.h"
#include "engine/entities/entity_test_support.h"

namespace {

class BigRasterTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterBigRasterEntity();
    // The process id in the folder name keeps test processes running at the same time from
    // deleting each other's files in TearDown.
    dir = std::filesystem::temp_directory_path() / ("big-raster-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // 2000 x 1000 pixels of 0.5 units from (100, 1000): one green pixel at the origin.
  std::u16string WriteBri(const char* name) {
    CBriImage image;
    EXPECT_TRUE(image.Create(100, 1000, 0.5, 2000, 1000));
    image.levels[0].tiles[0] = CBriImage::NewTile(0, 0);
    image.levels[0].tiles[0]->SetPixel24(0, 0, 0, 200, 0);
    const std::u16string path = (dir / name).u16string();
    EXPECT_TRUE(image.SaveFile(path));
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(BigRasterTest, LoadingTakesTheFilesRectangleAndAFailureKeepsTheOldOne) {
  auto* bri = Add<GxDbBRI>();
  EXPECT_FALSE(bri->border);
  EXPECT_EQ(std::u16string(bri->GetTypeName()), u"Big Raster Image");
  const std::u16string path = WriteBri("a.bri");
  ASSERT_TRUE(bri->LoadFile(path));
  // 2000 pixels of 0.5 units give a width of 1000 and 1000 pixels a height of 500, so the corner
  // (100, 1000) leads to (1100, 1500).
  EXPECT_EQ(bri->box, (GxExtents{100, 1000, 1100, 1500}));
  EXPECT_EQ(bri->path, path);
  bri->UpdateExtents();
  EXPECT_EQ(bri->extents, bri->box);
  EXPECT_FALSE(bri->LoadFile((dir / "missing.bri").u16string()));
  EXPECT_EQ(bri->box, (GxExtents{100, 1000, 1100, 1500})) << "kept";
  EXPECT_EQ(bri->path, path);
  // A fixed frame: transforms change nothing, grips are its corners.
  bri->Move({5, 5});
  bri->Scale({0, 0}, 2, 2);
  EXPECT_EQ(bri->box, (GxExtents{100, 1000, 1100, 1500}));
  EXPECT_EQ(bri->CloneTo(model), nullptr);
  GxGrip g;
  ASSERT_TRUE(bri->GetGrip(2, g));
  EXPECT_EQ(g.point, (CGePoint{1100, 1500}));
  EXPECT_FALSE(bri->GetGrip(4, g));
}

TEST_F(BigRasterTest, DrawingFileKeepsPathBoxAndBorderAlsoForAMissingFile) {
  auto* bri = Add<GxDbBRI>();
  ASSERT_TRUE(bri->LoadFile(WriteBri("b.bri")));
  const auto [events, records] = Count([&] { bri->SetBorder(true); });
  EXPECT_EQ(events, 1);
  bri->UpdateExtents();
  const std::int64_t size = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  ASSERT_EQ(d.SaveToMem(bytes.data(), size), size);
  // Removed before the reload, so the box checked below cannot have been read from the image
  // again.
  std::filesystem::remove(dir / "b.bri");
  GxDrawing back;
  ASSERT_TRUE(back.LoadFromMem(bytes.data(), bytes.size()));
  auto* again = dynamic_cast<GxDbBRI*>(back.ModelSpace()->FirstEntity());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Image().loaded);
  EXPECT_EQ(again->box, (GxExtents{100, 1000, 1100, 1500}));
  EXPECT_TRUE(again->border);
  EXPECT_EQ(again->path, bri->path);
  GxPropValue v;
  ASSERT_EQ(again->GetProp(5609, v), 1);
  EXPECT_DOUBLE_EQ(v.d, 1000);
  EXPECT_EQ(again->SetProp(5609, GxPropValue::Double(3)), 0) << "read-only";
}

}  // namespace
