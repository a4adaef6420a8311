// The DXF writer: a drawing made through the exports goes out as DXF 2000, and both
// our reader and ezdxf (when installed) find the same geometry in the file.
#include "plugins/dxf/convert/dxf_export.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plugins/engine_test_fixture.h"
#include "plugins/dxf/reader/dxf_doc.h"
#include "plugins/dxf/reader/dxf_test_support.h"
#include "shared/util/qv_str.h"

namespace {

constexpr double kExportPi = 3.141592653589793;

// Each test exports the base fixture's `drawing` to the one file Path() names, and TearDown
// deletes that file afterwards. A test that writes under other names has to remove those files
// itself.
class DxfExportTest : public plugtest::EngineTest {
 protected:
  // Line, arcs both ways, circle, closed polyline with an arc, open polyline, point,
  // and a kind the writer passes over (an ellipse).
  void Fill() {
    // The order of these calls matters: the tests pick entities out of the file by position, the
    // line at index 0, the arcs at 1 and 2, the point at 6.
    GXHANDLE m = Model();
    gxBlockAddLine(m, 1, 2, 3, 4);
    gxBlockAddArc(m, 0, 0, 5, 0, kExportPi / 2);
    // Starts at 90 degrees and sweeps -90, so it ends at 0. A DXF arc has no direction and runs
    // counter-clockwise, so the file must hold it as 0 to 90, just like the arc above.
    gxBlockAddArc(m, 10, 0, 5, kExportPi / 2, -kExportPi / 2);
    gxBlockAddCircle(m, 7, 8, 2, 0);
    GXHANDLE closed = gxBlockAddPolyline(m, 0, 1, 0);
    // The 0.5 is the bulge, the tangent of a quarter of the arc's angle: the segment to (10, 0)
    // turns through 4 * atan(0.5), about 106 degrees.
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
  }
  // The process id keeps test runs side by side apart. Within one process every call gives the
  // same name.
  std::string Path() const {
    return (std::filesystem::temp_directory_path() / ("dxf-export-" + std::to_string(::getpid()) + ".dxf")).string();
  }
  void TearDown() override {
    // Removing a file that was never written merely fails, and the result is ignored, so tests
    // without output need no special case.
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
  // The comparison of kinds above records a failure but lets the test go on; this one stops it
  // before the fixed indexes below could run past a shorter list.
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
  // Three vertices, not four: the closing segment comes from the closed flag and not from a
  // repeated first point.
  EXPECT_EQ(closed.vertices.Count(), 3u);
  EXPECT_DOUBLE_EQ(static_cast<CVertex*>(closed.vertices.Head())->bulge, 0.5);
  EXPECT_FALSE(static_cast<CDxfEntLWPolyline&>(*all[5]).closed);
  // An entity without a layer compares as an empty name, which fails the check instead of
  // dereferencing null.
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
  // Both layers must be in the layer table although no entity refers to them here.
  EXPECT_NE(read.doc->FindLayer(u"mainlayer"), nullptr);
  EXPECT_NE(read.doc->FindLayer(u"anotherlayer"), nullptr);
}

TEST_F(DxfExportTest, UnwritableFileFails) {
  // `error` is left at its null default, so this also takes the failure path with nowhere to put
  // the reason.
  EXPECT_FALSE(DxfExportDrawing(u"/nonexistent/folder/out.dxf", drawing));
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the line ends as they are for byte comparisons. A file that cannot be opened
  // reads as an empty string, so callers must tell that case apart themselves.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The disk fills while the file is written (a file-size limit in a child process):
// the export fails, an old file stays as it was and a new one is not left behind.
TEST_F(DxfExportTest, AFullDiskKeepsTheOldFileAndLeavesNoNewOne) {
  Fill();
  // Taken before the fork: the child has another process id, and Path() called there would name a
  // different file.
  const std::filesystem::path path = Path();
  // Counts the entries beside the target whose names start with a dot followed by the target's
  // name, whatever comes after; rfind at position 0 matches only the start of the name.
  auto leftovers = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
      n += entry.path().filename().string().rfind("." + path.filename().string(), 0) == 0;
    return n;
  };
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over an old file" : "a new file");
    std::filesystem::remove(path);
    // The unnamed stream is closed at the end of this statement, so "old" is on the disk before
    // the child starts.
    if (existing) std::ofstream(path, std::ios::binary) << "old";
    // Output still buffered here would be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    // The limit binds only the child. It leaves through _exit, so no teardown or test reporting
    // runs a second time, and its status is 0 when the export failed as it should, 1 when it
    // claimed success.
    if (child == 0) {
      // By default this signal kills the process. Ignored, it lets the write past the limit return
      // an error, which is what the export has to handle.
      std::signal(SIGXFSZ, SIG_IGN);
      // The limit is in bytes, and the filled drawing's file must be larger than 256 of them or
      // the write would succeed.
      const rlimit rl{256, 256};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      ::_exit(DxfExportDrawing(CQvStr::FromUtf8(path.string()).c_str(), drawing) ? 1 : 0);
    }
    // If fork fails, waitpid(-1) may return -1 as well and pass the next check; the status then
    // stays -1, which on Linux does not count as a normal exit, so the test still fails.
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export reported success";
    EXPECT_EQ(std::filesystem::exists(path), existing);
    if (existing) {
      EXPECT_EQ(ReadAll(path.string()), "old");
    }
    EXPECT_EQ(leftovers(), 0);
  }
}

// A polyline of one vertex goes into the file with its vertex, wherever it stands
// among the entities; an empty one holds nothing and is left out.
TEST_F(DxfExportTest, APolylineOfOneVertexIsWrittenWithItsVertex) {
  const std::filesystem::path path = Path();
  for (const int at : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "polyline at " << at);
    // Empties the drawing, so each round holds only its own entities. The model space is fetched
    // again after it.
    gxDrwNew(drawing, nullptr, nullptr);
    GXHANDLE m = Model();
    for (int i = 0; i < 3; ++i) {
      if (i != at) {
        gxBlockAddLine(m, i, 0, i, 1);
        continue;
      }
      GXHANDLE lone = gxBlockAddPolyline(m, 0, 0, 0);
      // Neither number occurs among the lines' coordinates, which are 0, 1 and 2, and both have
      // short exact decimals that a plain text search can find.
      gxPlineAddVer(lone, nullptr, 7.5, 2.25);
      gxPlineEnd(lone);
      ASSERT_EQ(gxPropGetInt(lone, 5303), 1);
    }
    gxBlockAddPolyline(m, 0, 0, 0);  // empty
    std::string error;
    ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path.string()).c_str(), drawing, &error)) << error;
    const std::string file = ReadAll(path.string());
    EXPECT_NE(file.find("7.5"), std::string::npos);
    EXPECT_NE(file.find("2.25"), std::string::npos);
  }
}

// The records of a DXF file: each a list of (group code, value) pairs starting
// with its group 0.
using DxfPairs = std::vector<std::pair<int, std::string>>;
std::vector<DxfPairs> Records(const std::string& file) {
  std::istringstream in(file);
  std::vector<DxfPairs> records;
  std::string code, value;
  // Group codes may be padded with spaces and lines may end in a carriage return; both would spoil
  // the comparisons.
  auto trim = [](std::string t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    return t;
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    const int c = std::stoi(trim(code));
    // The second condition opens a record for a file that does not begin with group 0, so back()
    // has something to refer to.
    if (c == 0 || records.empty()) records.emplace_back();
    records.back().emplace_back(c, trim(value));
  }
  return records;
}

// The value of group `code` in the first record of `type` (and `name`, when given).
std::string RecordGroup(const std::string& file, const std::string& type, const std::string& name, int code) {
  for (const DxfPairs& r : Records(file)) {
    if (r.empty() || r.front().second != type) continue;
    // An empty name accepts any record of the type; otherwise some group 2 of the record must
    // equal it.
    bool named = name.empty();
    for (const auto& [c, v] : r) named = named || (c == 2 && v == name);
    if (!named) continue;
    // A matching record that lacks the group does not end the search: the next match is tried. An
    // empty result means that none had it, or that its value is empty.
    for (const auto& [c, v] : r)
      if (c == code) return v;
  }
  return {};
}

TEST_F(DxfExportTest, OneDrawingSavedTwiceGivesTheSameBytes) {
  Fill();
  const std::string first = Path() + ".1.dxf", second = Path() + ".2.dxf";
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(first).c_str(), drawing));
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(second).c_str(), drawing));
  const std::string a = ReadAll(first), b = ReadAll(second);
  // Removed before the checks, since a failed ASSERT leaves the test at once and TearDown does not
  // know these names.
  std::remove(first.c_str());
  std::remove(second.c_str());
  ASSERT_FALSE(a.empty());
  // Compared as a plain condition so that a failure does not print both files in full.
  EXPECT_TRUE(a == b) << "the two exports differ";
  // The dimension style points to the file's "Standard" text style.
  const std::string styleHandle = RecordGroup(a, "STYLE", "Standard", 5);
  // Without this a missing style and a missing reference would both read as empty and compare
  // equal.
  ASSERT_FALSE(styleHandle.empty());
  EXPECT_EQ(RecordGroup(a, "DIMSTYLE", "", 340), styleHandle);
}

TEST_F(DxfExportTest, ArcAnglesAreWrittenBelow360) {
  GXHANDLE m = Model();
  // Arcs ending exactly at a full turn, one each way, and one starting there.
  gxBlockAddArc(m, 0, 0, 5, 3 * kExportPi / 2, kExportPi / 2);
  // Clockwise from 360 to 270 degrees, hence 270 to 360 counter-clockwise: the end must be written
  // as 0.
  gxBlockAddArc(m, 0, 0, 5, 2 * kExportPi, -kExportPi / 2);
  // From 360 degrees on by 45: the file must say 0 to 45.
  gxBlockAddArc(m, 0, 0, 5, 2 * kExportPi, kExportPi / 4);
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  int arcs = 0;
  // The angles are checked in the file's own text, so nothing the reader does to them can hide a
  // 360. A value just under 360 that printing rounds up is caught too.
  for (const DxfPairs& r : Records(ReadAll(path))) {
    if (r.empty() || r.front().second != "ARC") continue;
    ++arcs;
    for (const auto& [c, v] : r) {
      if (c != 50 && c != 51) continue;
      const double angle = std::stod(v);
      EXPECT_GE(angle, 0.0) << c;
      EXPECT_LT(angle, 360.0) << c;
    }
  }
  // The loop above passes when it meets no ARC at all; the count rules that out.
  EXPECT_EQ(arcs, 3);
  DxfReadResult read = ReadDxfFile(CQvStr::FromUtf8(path));
  ASSERT_TRUE(read) << read.error;
  const auto all = dxftest::Model(*read.doc);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(static_cast<CDxfEntArc&>(*all[0]).endAngle, 0.0, 1e-9);
  EXPECT_NEAR(static_cast<CDxfEntArc&>(*all[1]).startAngle, 3 * kExportPi / 2, 1e-9);
  EXPECT_NEAR(static_cast<CDxfEntArc&>(*all[2]).startAngle, 0.0, 1e-9);
}

// A fitted polyline goes out as the points the engine draws it with, not as its
// control polygon.
TEST_F(DxfExportTest, FittedPolylinesAreWrittenAsDrawn) {
  GXHANDLE m = Model();
  for (int fit : {7, 99}) {  // Bezier, spline
    GXHANDLE p = gxBlockAddPolyline(m, fit, 0, 0);
    gxPlineAddVer(p, nullptr, 0, 0);
    gxPlineAddVer(p, nullptr, 10, 10);
    gxPlineAddVer(p, nullptr, 20, 0);
    gxPlineAddVer(p, nullptr, 30, 10);
    gxPlineEnd(p);
  }
  // The engine's own points, gathered before the export as x and y in turn, one list for each
  // polyline.
  std::vector<std::vector<double>> drawn;
  for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) {
    ASSERT_EQ(gxExpEntity(e, 1), 1);
    std::vector<double> pts;
    for (int n = gxExpGetPline(0); n > 0; --n) {
      double x = 0, y = 0;
      gxExpGetVertex(&x, &y);
      pts.push_back(x);
      pts.push_back(y);
    }
    // Four control vertices make 8 numbers. Only a longer list shows that the curve was broken
    // into points, so that writing the control polygon could not pass.
    ASSERT_GT(pts.size(), 8u) << "more points than control vertices";
    drawn.push_back(pts);
  }
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  DxfReadResult read = ReadDxfFile(CQvStr::FromUtf8(path));
  ASSERT_TRUE(read) << read.error;
  const auto all = dxftest::Model(*read.doc);
  ASSERT_EQ(all.size(), 2u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i]->entKind, kDxfLwPolyline);
    const auto& pl = static_cast<CDxfEntLWPolyline&>(*all[i]);
    // Also keeps the index k below within the list of drawn numbers.
    ASSERT_EQ(pl.vertices.Count() * 2, drawn[i].size());
    std::size_t k = 0;
    for (CQvObject* o = pl.vertices.Head(); o; o = o->Next(), k += 2) {
      const auto* v = static_cast<CVertex*>(o);
      EXPECT_NEAR(v->x, drawn[i][k], 1e-9);
      EXPECT_NEAR(v->y, drawn[i][k + 1], 1e-9);
      EXPECT_EQ(v->bulge, 0.0);
    }
  }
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
  // The stream closes with this statement, so the script is complete before Python opens it.
  std::ofstream(scriptPath) << script;
  // Error output goes into the same file, so a Python traceback ends up in the returned text.
  const std::string command = "/usr/bin/python3 " + scriptPath + " " + path + " > " + outPath + " 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream in(outPath);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(scriptPath.c_str());
  std::remove(outPath.c_str());
  // The prefix keeps a failed run from matching the expected summary and shows the traceback in
  // the test's message.
  return rc == 0 ? text.str() : "failed: " + text.str();
}

TEST_F(DxfExportTest, EzdxfReadsTheSameGeometryAndItsAuditorFindsNoError) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-ezdxf not installed";
  Fill();
  const std::string path = Path();
  ASSERT_TRUE(DxfExportDrawing(CQvStr::FromUtf8(path).c_str(), drawing));
  // The ellipse must be absent: the script prints the bare type of any kind it does not know, so
  // one in the file would add a line.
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
