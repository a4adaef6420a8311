/*
 * Builds small .shp files with the shpcreate and shpadd command-line tools, imports them into a
 * model block and checks the entities that come out. Make writes a file into a per-process
 * temporary folder, Import runs the reader on it, and Entities lists the block's contents in
 * order. Imports within one test add to the same block, so a later entity count includes what
 * earlier imports left there. Some damaged inputs are finished files that a test then patches or
 * truncates.
 */
#include "engine/api/shapefile_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/layer_tables.h"
#include "engine/database/style_tables.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"

namespace gx::test {
namespace {

// Fixtures are made with shapelib's own tools, from the format's rules rather than
// from our reader.
class ShapefileImportTest : public BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    RegisterCoreEntities();
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    dir = std::filesystem::temp_directory_path() / ("shp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    BlockApiTest::TearDown();
  }
  // Each string in shapes becomes one shpadd call and so one record, numbered from 1 in list
  // order. The name becomes the file's stem, which the point style test expects to find again as
  // the style's name.
  std::filesystem::path Make(const std::string& name, const std::string& kind,
                             const std::vector<std::string>& shapes) {
    const auto path = dir / (name + ".shp");
    Run("shpcreate " + path.string() + " " + kind);
    for (const std::string& s : shapes) Run("shpadd " + path.string() + " " + s);
    return path;
  }
  // Through a script file: a long point list is too long for one "sh -c" argument.
  void Run(const std::string& command) {
    const auto script = dir / "make.sh";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before sh reads it.
    std::ofstream(script) << command << " > /dev/null\n";
    // A fatal assertion needs a function that returns void, and it leaves Run alone: Make
    // continues with its next command.
    ASSERT_EQ(std::system(("sh " + script.string()).c_str()), 0) << command.substr(0, 200);
  }
  int Import(const std::filesystem::path& path, GxDbLayer* onLayer = nullptr) {
    return ImportShapefile(model, path.u16string(), onLayer);
  }
  std::vector<GxDbEntity*> Entities() const {
    std::vector<GxDbEntity*> out;
    for (CQvObject* o : model->Entities()) out.push_back(static_cast<GxDbEntity*>(o));
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(ShapefileImportTest, PolygonRingBecomesOneClosedPolylineWithoutItsRepeatedPoint) {
  // The numbers are x y pairs: (0,0), (0,1), (1,1), (1,0), (0,0). The fifth pair repeats the
  // first, so four vertices remain and the closed flag stands for the last edge.
  const auto path = Make("ring", "polygon", {"0 0 0 1 1 1 1 0 0 0"});
  ASSERT_EQ(Import(path), 1);
  const auto all = Entities();
  ASSERT_EQ(all.size(), 1u);
  auto* p = static_cast<GxDbPolyline*>(all[0]);
  EXPECT_EQ(p->Count(), 4u);
  EXPECT_TRUE(p->IsClosed());
  EXPECT_EQ(p->userKey, 1);  // the record number, counted from 1
  EXPECT_DOUBLE_EQ(p->First()->x, 0);
  EXPECT_DOUBLE_EQ(p->First()->NextVertex()->y, 1000);
}

TEST_F(ShapefileImportTest, RepeatedPointsInAPartAreDropped) {
  // The pairs are (1,1), (1,1), (2,2). The second falls away as a repeat, and since the ends
  // differ the polyline stays open.
  const auto path = Make("line", "arc", {"1 1 1 1 2 2"});
  ASSERT_EQ(Import(path), 1);
  auto* p = static_cast<GxDbPolyline*>(Entities()[0]);
  EXPECT_EQ(p->Count(), 2u);
  EXPECT_FALSE(p->IsClosed());
}

TEST_F(ShapefileImportTest, LongRingIsSplitIntoOpenPolylinesOf15000NewPoints) {
  std::string ring;
  // The points run along a grid of 1000 columns and 30 rows, so no two neighbours are equal and
  // none is dropped as a repeat.
  for (int i = 0; i < 30000; ++i) ring += std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " ";
  ring += "0 0";
  const auto path = Make("long", "polygon", {ring});
  ASSERT_EQ(Import(path), 2);
  const auto all = Entities();
  auto* first = static_cast<GxDbPolyline*>(all[0]);
  auto* second = static_cast<GxDbPolyline*>(all[1]);
  EXPECT_EQ(first->Count(), 15000u);
  // The ring has 30001 points with the closing one. After the first 15000, 15001 are left, and the
  // shared vertex at the start makes 15002.
  EXPECT_EQ(second->Count(), 15002u);
  EXPECT_FALSE(first->IsClosed());
  EXPECT_FALSE(second->IsClosed());
  EXPECT_DOUBLE_EQ(second->First()->x, first->Last()->x);  // they share a vertex
  EXPECT_DOUBLE_EQ(second->Last()->x, 0);                   // and the ring closes
  EXPECT_DOUBLE_EQ(second->Last()->y, 0);
}

TEST_F(ShapefileImportTest, PointFileMakesItsPointStyleCurrentOnceOnALayer) {
  const auto path = Make("wells", "point", {"1 2", "3 4"});
  GxDbLayer* survey = drawing->Layers().Add(u"survey", 1, nullptr, 25);
  ASSERT_NE(survey, nullptr);
  const std::size_t styles = drawing->PntStyles().Count();
  EXPECT_EQ(Import(path, survey), 2);
  // The second import of the same file must find the style "wells" by its name, so the count below
  // rises by one and not by two.
  EXPECT_EQ(Import(path, survey), 2);
  EXPECT_EQ(drawing->PntStyles().Count(), styles + 1);
  auto* style = static_cast<GxDbPntStyle*>(drawing->PntStyles().Current());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Name(), u"wells");
  EXPECT_EQ(drawing->Layers().Current(), survey);
  auto* point = static_cast<GxDbPoint*>(Entities()[0]);
  EXPECT_DOUBLE_EQ(point->Position().y, 2000);
}

TEST_F(ShapefileImportTest, MultipointGivesOnePointEachWithTheRecordNumber) {
  // Record 1 holds one point and record 2 three, so entity 0 has one key and entities 1 to 3 share
  // another.
  const auto path = Make("multi", "multipoint", {"0 0", "1 1 2 2 3 3"});
  EXPECT_EQ(Import(path), 4);
  const auto all = Entities();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1]->userKey, all[3]->userKey);
  EXPECT_NE(all[0]->userKey, all[1]->userKey);
}

TEST_F(ShapefileImportTest, NotAShapefileOrCutShort) {
  const auto bad = dir / "bad.shp";
  // 200 bytes are more than the 100-byte header needs, so this file is refused for its content and
  // not for its length.
  std::ofstream(bad, std::ios::binary) << std::string(200, 'x');
  EXPECT_EQ(Import(bad), 0);
  EXPECT_EQ(Import(dir / "missing.shp"), 0);
  const auto path = Make("cut", "polygon", {"0 0 0 1 1 1 0 0", "0 0 0 5 5 5 0 0"});
  const auto size = std::filesystem::file_size(path);
  // A point takes 16 bytes, so cutting 20 removes the second ring's last point and a quarter of
  // the one before it. The first record stays whole.
  std::filesystem::resize_file(path, size - 20);  // the second record loses its end
  EXPECT_EQ(Import(path), 1);
  EXPECT_EQ(Entities().size(), 1u);
  std::filesystem::resize_file(path, 50);  // shorter than the header
  EXPECT_EQ(Import(path), 0);
}

TEST_F(ShapefileImportTest, DamagedPartIndexIsSkipped) {
  const auto path = Make("damaged", "arc", {"0 0 1 1 2 2", "5 5 6 6"});
  // The first record's part start (content offset 44, after the 100-byte header and
  // the 8-byte record header) points past its points.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // The stream is open for both reading and writing, so the file keeps its contents and just the
  // four bytes written here change.
  f.seekp(100 + 8 + 44);
  // The first record has three points, so a part cannot start at 99. The second record is
  // untouched and gives the one entity expected.
  const std::int32_t beyond = 99;
  f.write(reinterpret_cast<const char*>(&beyond), 4);
  // Closing flushes the patch to disk before the importer opens the file.
  f.close();
  EXPECT_EQ(Import(path), 1);
}

TEST_F(ShapefileImportTest, ARecordWithACoordinateThatIsNoNumberIsSkipped) {
  // 1e307 is a number in the file but not once scaled to the drawing's units.
  const auto points = Make("points", "point", {"nan 1", "1 inf", "1e307 0", "2 3"});
  // 1e307 times 1000 is beyond the largest double (about 1.8e308) and becomes infinite, so of the
  // four records just (2,3) is left.
  ASSERT_EQ(Import(points), 1);
  EXPECT_EQ(Entities().size(), 1u);
  const auto lines = Make("lines", "arc", {"0 0 1 nan 2 2", "5 5 6 6"});
  // One bad coordinate drops the whole polyline, not just its vertex: the first record does not
  // come back as a line from (0,0) to (2,2).
  ASSERT_EQ(Import(lines), 1);
  const auto swarm = Make("swarm", "multipoint", {"1 1 -inf 2", "7 7 8 8"});
  // The same holds for a multipoint: the good point (1,1) goes with its record, and the two points
  // come from the second one.
  ASSERT_EQ(Import(swarm), 2);
  EXPECT_EQ(Entities().size(), 4u);
  const GxExtents box = model->GetExtents();
  // The smallest x left is that of point (2,3). Had (0,0) or (1,1) slipped in from a skipped
  // record, the box would start lower.
  EXPECT_DOUBLE_EQ(box.xMin, 2000);
  EXPECT_DOUBLE_EQ(box.yMax, 8000);
}

}  // namespace
}  // namespace gx::test

namespace gx::test {
namespace {

// GDAL reads the same fixture as the same ring: the import's vertices are its
// vertices times 1000, the repeated closing point left out.
TEST_F(ShapefileImportTest, AgreesWithOgrinfo) {
  // The ring is 2 wide and 1 high, so swapped x and y would show in the comparison.
  const auto path = Make("cross", "polygon", {"0 0 0 1 2 1 2 0 0 0"});
  const auto text = dir / "ogr.txt";
  ASSERT_EQ(std::system(("ogrinfo -q -al " + path.string() + " > " + text.string() + " 2>/dev/null").c_str()), 0);
  std::ifstream in(text);
  const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(dump.find("POLYGON ((0 0,0 1,2 1,2 0,0 0))"), std::string::npos) << dump;
  ASSERT_EQ(Import(path), 1);
  auto* p = static_cast<GxDbPolyline*>(Entities()[0]);
  const double expected[4][2] = {{0, 0}, {0, 1000}, {2000, 1000}, {2000, 0}};
  int i = 0;
  for (GxVertex* v = p->First(); v; v = v->NextVertex(), ++i) {
    // The bound is checked before expected is indexed, so a surplus vertex ends the test instead
    // of reading past the array. The count after the loop catches a missing one.
    ASSERT_LT(i, 4);
    EXPECT_DOUBLE_EQ(v->x, expected[i][0]);
    EXPECT_DOUBLE_EQ(v->y, expected[i][1]);
  }
  EXPECT_EQ(i, 4);
}

}  // namespace
}  // namespace gx::test
