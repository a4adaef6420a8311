// The DXF writer: a drawing made through the exports goes out as DXF 2000, and both
// our reader and ezdxf (when installed) find the same geometry in the file.
#include "plugins/dxf/convert/dxf_export.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "plugins/engine_test_fixture.h"
#include "plugins/dxf/reader/dxf_doc.h"
#include "plugins/dxf/reader/dxf_test_support.h"
#include "shared/util/qv_str.h"

namespace {

constexpr double kExportPi = 3.141592653589793;

class DxfExportTest : public plugtest::EngineTest {
 protected:
  // Line, arcs both ways, circle, closed polyline with an arc, open polyline, point,
  // and kinds the writer passes over (ellipse, a polyline of one vertex).
  void Fill() {
    GXHANDLE m = Model();
    gxBlockAddLine(m, 1, 2, 3, 4);
    gxBlockAddArc(m, 0, 0, 5, 0, kExportPi / 2);
    gxBlockAddArc(m, 10, 0, 5, kExportPi / 2, -kExportPi / 2);
    gxBlockAddCircle(m, 7, 8, 2, 0);
    GXHANDLE closed = gxBlockAddPolyline(m, 0, 1, 0);
    gxPlineAddVer2(closed, nullptr, 0, 0, 0.5, 0, 0);
    gxPlineAddVer(closed, nullptr, 10, 0);
    gxPlineAddVer(closed, nullptr, 10, 10);
    gxPlineEnd(closed);
    GXHANDLE open = gxBlockAddPolyline(m, 0, 0, 0);
    gxPlineAddVer(open, nullptr, 0, 0);
    gxPlineAddVer(open, nullptr, 5, 5);
    gxPlineEnd(open);
    gxBlockAddPoint(m, 9, 9);
    gxBlockAddEllipse(m, 0, 0, 4, 2, 0, 0, 0);
    GXHANDLE lone = gxBlockAddPolyline(m, 0, 0, 0);
    gxPlineAddVer(lone, nullptr, 1, 1);
    gxPlineEnd(lone);
  }
  std::string Path() const {
    return (std::filesystem::temp_directory_path() / ("dxf-export-" + std::to_string(::getpid()) + ".dxf")).string();
  }
  void TearDown() override {
    std::remove(Path().c_str());
    EngineTest::TearDown();
  }
};

TEST_F(DxfExportTest, OurReaderFindsTheGeometryWritten) {
  Fill();
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  DxfReadResult read = ReadDxfFile(CQvStr::FromUtf8(path));
  ASSERT_TRUE(read) << read.error;
  const auto all = dxftest::Model(*read.doc);
  std::vector<int> kinds;
  for (CDxfEntity* e : all) kinds.push_back(e->entKind);
  EXPECT_EQ(kinds, (std::vector<int>{kDxfLine, kDxfArc, kDxfArc, kDxfCircle, kDxfLwPolyline, kDxfLwPolyline,
                                     kDxfPoint}));
  ASSERT_EQ(all.size(), 7u);
  const auto& line = static_cast<CDxfEntLine&>(*all[0]);
  EXPECT_DOUBLE_EQ(line.end.y, 4.0);
  // Both arcs run counter-clockwise from 0 to 90 degrees in the file.
  for (int i : {1, 2}) {
    const auto& arc = static_cast<CDxfEntArc&>(*all[i]);
    EXPECT_NEAR(arc.startAngle, 0.0, 1e-9);
    EXPECT_NEAR(arc.endAngle, kExportPi / 2, 1e-9);
  }
  const auto& closed = static_cast<CDxfEntLWPolyline&>(*all[4]);
  EXPECT_TRUE(closed.closed);
  EXPECT_EQ(closed.vertices.Count(), 3u);
  EXPECT_DOUBLE_EQ(static_cast<CVertex*>(closed.vertices.Head())->bulge, 0.5);
  EXPECT_FALSE(static_cast<CDxfEntLWPolyline&>(*all[5]).closed);
  for (CDxfEntity* e : all) EXPECT_EQ(e->layer ? e->layer->name : u"", u"mainlayer");
  EXPECT_NE(read.doc->FindLayer(u"0"), nullptr);
  EXPECT_EQ(read.doc->FindBlock(u"myblock"), nullptr);
}

TEST_F(DxfExportTest, EmptyDrawingGivesACompleteFile) {
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  DxfReadResult read = ReadDxfFile(CQvStr::FromUtf8(path));
  ASSERT_TRUE(read) << read.error;
  EXPECT_TRUE(dxftest::Model(*read.doc).empty());
  EXPECT_NE(read.doc->FindLayer(u"mainlayer"), nullptr);
}

TEST_F(DxfExportTest, UnwritableFileFails) {
  EXPECT_FALSE(DxfExportDrawing(u"/nonexistent/folder/out.dxf", drawing));
}

// ezdxf's reading of the file: entity lines and the auditor's error count.
std::string EzdxfSummary(const std::string& path) {
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "for e in doc.modelspace():\n"
      "    t = e.dxftype()\n"
      "    if t == 'LINE': print(t, round(e.dxf.start.x, 6), round(e.dxf.end.y, 6))\n"
      "    elif t == 'ARC': print(t, round(e.dxf.radius, 6), round(e.dxf.start_angle, 6), round(e.dxf.end_angle, 6))\n"
      "    elif t == 'CIRCLE': print(t, round(e.dxf.center.x, 6), round(e.dxf.radius, 6))\n"
      "    elif t == 'LWPOLYLINE': print(t, len(e), int(e.closed), [round(p[4], 6) for p in e.get_points()])\n"
      "    elif t == 'POINT': print(t, round(e.dxf.location.x, 6))\n"
      "    else: print(t)\n"
      "print('errors', len(doc.audit().errors))\n";
  const std::string scriptPath = path + ".py", outPath = path + ".txt";
  std::ofstream(scriptPath) << script;
  const std::string command = "/usr/bin/python3 " + scriptPath + " " + path + " > " + outPath + " 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream in(outPath);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(scriptPath.c_str());
  std::remove(outPath.c_str());
  return rc == 0 ? text.str() : "failed: " + text.str();
}

TEST_F(DxfExportTest, EzdxfReadsTheSameGeometryAndItsAuditorFindsNoError) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-ezdxf not installed";
  Fill();
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  EXPECT_EQ(EzdxfSummary(path),
            "LINE 1.0 4.0\n"
            "ARC 5.0 0.0 90.0\n"
            "ARC 5.0 0.0 90.0\n"
            "CIRCLE 7.0 2.0\n"
            "LWPOLYLINE 3 1 [0.5, 0.0, 0.0]\n"
            "LWPOLYLINE 2 0 [0.0, 0.0]\n"
            "POINT 9.0\n"
            "errors 0\n");
}

}  // namespace
