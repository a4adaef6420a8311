// What an outside host gets back when it hands the library what it cannot use,
// built only against vextral64.h and libVextral64.so: counts no polyline can hold,
// numbers that are not finite, bad handles in any argument place, a second thread
// calling in, and the user value that the drawing file does not keep. Every refusal
// is a failure result with a non-zero error code, changes nothing, and is told in the
// engine's log, never on the host's standard error. A few arguments are checked
// without the code and their refusal is the failure result with code 0: the second
// handle of an entity add (a bad block keeps 1), the destination of a drawing copy
// and the first block of a compare (which still stores "Invalid block object.").
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

constexpr int kErrWrongObject = 1;
constexpr int kErrBusy = 10;
constexpr int kErrBadArgument = 11;
constexpr int kEntAdded = 132;
constexpr int kUserValue = 5040;

using Bytes = std::string;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

// Every line of the engine's log from the start, oldest first.
std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  char16_t text[512];
  for (long long n = gxLogRead(0, text, 512); n > 0; n = gxLogRead(n, text, 512)) lines.push_back(Narrow(text));
  return lines;
}

bool LogHas(const std::string& part) {
  for (const std::string& line : LogLines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Catches what the process writes to its standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    m_path = std::filesystem::temp_directory_path() / ("vextral-stderr-" + std::to_string(::getpid()));
    const int file = ::open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    m_saved = ::dup(2);
    ::dup2(file, 2);
    ::close(file);
  }
  ~StderrCapture() { Restore(); }
  /// Everything written meanwhile.
  std::string Restore() {
    if (m_saved >= 0) {
      std::fflush(stderr);
      ::dup2(m_saved, 2);
      ::close(m_saved);
      m_saved = -1;
      std::ifstream in(m_path);
      std::stringstream text;
      text << in.rdbuf();
      m_text = text.str();
      std::filesystem::remove(m_path);
    }
    return m_text;
  }

 private:
  std::filesystem::path m_path;
  int m_saved = -1;
  std::string m_text;
};

class Refusals : public HostDrawingTest {
 protected:
  Refusals() : HostDrawingTest("refusals") {}
  void TearDown() override {
    for (GXHANDLE d : extra) gxDeleteDrawing(d);
    HostDrawingTest::TearDown();
  }

  GXHANDLE NewDrawing() {
    GXHANDLE d = gxCreateDrawing();
    extra.push_back(d);
    return d;
  }

  // A reporting call that succeeds, so that a following failure is seen to set the code.
  void ClearError() {
    gxBlockGetFirstEnt(model);
    ASSERT_EQ(gxGetErrorCode(), 0);
  }

  Bytes Save(GXHANDLE d) {
    const long long size = gxDrwSaveMem(d, nullptr, 0);
    EXPECT_GT(size, 0);
    if (size <= 0) return {};
    Bytes image(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size)), size);
    return image;
  }

  int CountEntities(GXHANDLE block) {
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ++n;
    return n;
  }

  static int CountVertices(GXHANDLE polyline) {
    int n = 0;
    for (GXHANDLE v = gxPlineGetFirstVer(polyline); v; v = gxPlineGetNextVer(polyline, v)) ++n;
    return n;
  }

  std::vector<GXHANDLE> extra;
};

// ---- Vertex counts ------------------------------------------------------------------------

TEST_F(Refusals, AVertexCountNoPolylineCanHoldIsRefusedBeforeAnythingIsRead) {
  const double three[] = {0, 0, 0, 10, 0, 0, 10, 10, 0};
  ASSERT_NE(gxPlineAddVer(nullptr, nullptr, 0, 0), nullptr);
  ASSERT_NE(gxPlineAddVer(nullptr, nullptr, 5, 0), nullptr);
  // The pending list: this asked for 50 GB and threw out of the library.
  EXPECT_EQ(gxPlineAddVers(nullptr, INT_MAX, three), 0);
  EXPECT_EQ(gxGetErrorCode(), kErrBadArgument);
  EXPECT_TRUE(LogHas("gxPlineAddVers refused"));
  GXHANDLE fromPending = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(fromPending, nullptr);
  EXPECT_EQ(CountVertices(fromPending), 2);

  // A finished polyline took them one by one until the memory ran out.
  GXHANDLE live = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_EQ(gxPlineAddVers(live, 3, three), 3);
  ASSERT_EQ(gxPlineEnd(live), 1);
  for (int count : {INT_MAX, INT_MAX - 2, INT_MAX - 1}) {
    gxPropPutInt(nullptr, 24, 0);  // any call between: the code must come from the refusal
    EXPECT_EQ(gxPlineAddVers(live, count, three), 0) << count;
    EXPECT_EQ(gxGetErrorCode(), kErrBadArgument) << count;
  }
  EXPECT_EQ(CountVertices(live), 3);
  // A count that fits is still taken.
  EXPECT_EQ(gxPlineAddVers(live, 3, three), 3);
  EXPECT_EQ(CountVertices(live), 6);
}

TEST_F(Refusals, AVertexArrayWithANumberThatIsNotFiniteAddsNothing) {
  GXHANDLE p = gxBlockAddPolyline(model, 0, 0, 0);
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    for (int place = 0; place < 6; ++place) {
      double values[] = {0, 0, 0, 10, 0, 0.5};
      values[place] = bad;
      EXPECT_EQ(gxPlineAddVers(p, 2, values), 0) << place << " " << bad;
      EXPECT_EQ(gxGetErrorCode(), kErrBadArgument);
      EXPECT_EQ(gxPlineAddVers(nullptr, 2, values), 0) << place << " " << bad;
    }
  }
  EXPECT_EQ(CountVertices(p), 0);
  EXPECT_EQ(gxBlockAddPolyline(model, 0, 0, 0) != nullptr, true);  // the pending list stayed empty
}

// ---- Numbers that are not finite ----------------------------------------------------------

// The error code right after a case's call, before any tidying up in the case.
int g_code = 0;
bool Done(bool ok) {
  g_code = gxGetErrorCode();
  return ok;
}

struct NumberCase {
  const char* name;
  std::vector<double> good;  // numbers that make the call succeed
  std::function<bool(GXHANDLE model, const std::vector<double>& v)> call;  // true: done
};

// Every block add export that takes numbers, and the other exports that take
// coordinates, sizes or angles a host commonly calls, each with numbers it takes.
// What the cases work on, made before the drawing is compared.
struct Material {
  GXHANDLE circle, arc, line, block, filletA, filletB, polyline, plan, mline, bezier, layout, shape;
};

std::vector<NumberCase> NumberCases(GXHANDLE drawing, const Material& w) {
  const GXHANDLE circle = w.circle, arc = w.arc, line = w.line, block = w.block;
  auto made = [](GXHANDLE h) { return Done(h != nullptr); };
  return {
      {"gxBlockAddPoint", {1, 2}, [=](GXHANDLE m, const auto& v) { return made(gxBlockAddPoint(m, v[0], v[1])); }},
      {"gxBlockAddPoint2", {1, 2, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddPoint2(m, v[0], v[1], 0, v[2])); }},
      {"gxBlockAddPoint3d", {1, 2, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddPoint3d(m, v[0], v[1], v[2])); }},
      {"gxBlockAddXline", {0, 0, 1},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddXline(m, v[0], v[1], v[2], 0)); }},
      {"gxBlockAddXline2P", {0, 0, 5, 5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddXline2P(m, v[0], v[1], v[2], v[3], 1)); }},
      {"gxBlockAddLine", {0, 0, 1, 1},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddLine(m, v[0], v[1], v[2], v[3])); }},
      {"gxBlockAddLineDir", {0, 0, 0.5, 4},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddLineDir(m, v[0], v[1], v[2], v[3])); }},
      {"gxBlockAddRPolygon", {0, 0, 5, 0},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddRPolygon(m, 6, v[0], v[1], v[2], v[3], 1, 0)); }},
      {"gxBlockAddCircle", {0, 0, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddCircle(m, v[0], v[1], v[2], 0)); }},
      {"gxBlockAddArc", {0, 0, 3, 0, 1},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddArc(m, v[0], v[1], v[2], v[3], v[4])); }},
      {"gxBlockAddArc3P", {0, 0, 5, 5, 10, 0},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddArc3P(m, v[0], v[1], v[2], v[3], v[4], v[5])); }},
      {"gxBlockAddEllipse", {0, 0, 4, 2, 0.3, 0, 1},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddEllipse(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
       }},
      {"gxBlockAddRect", {0, 0, 4, 2, 0.2},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddRect(m, v[0], v[1], v[2], v[3], v[4], 0)); }},
      {"gxBlockAddRect2", {0, 0, 4, 2, 0.5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddRect2(m, v[0], v[1], v[2], v[3], v[4], 0)); }},
      {"gxBlockAddSpiral", {0, 0, 5, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddSpiral(m, v[0], v[1], v[2], v[3], 0, 0)); }},
      {"gxBlockAddText", {2, 3}, [=](GXHANDLE m, const auto& v) { return made(gxBlockAddText(m, u"T", v[0], v[1])); }},
      {"gxBlockAddText2", {2, 3, 2.5, 1, 0.3, 0.1},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddText2(m, u"T", v[0], v[1], 0, v[2], v[3], v[4], v[5]));
       }},
      {"gxBlockAddText3", {0, 0, 20, 0, 3, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddText3(m, u"T", v[0], v[1], v[2], v[3], 12, v[4], v[5]));
       }},
      {"gxBlockAddAttDef", {1, 1, 2.5, 1, 0, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddAttDef(m, 0, u"TAG", u"Prompt", u"V", v[0], v[1], 0, v[2], v[3], v[4], v[5]));
       }},
      {"gxBlockAddArcText", {0, 0, 10, 1, 2, 1},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddArcText(m, u"Around", v[0], v[1], v[2], v[3], 0, v[4], v[5], 0));
       }},
      {"gxBlockAddMText", {0, 0, 30, 0, 2.5, 1},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddMText(m, u"Lines", v[0], v[1], v[2], 0, v[3], v[4], v[5]));
       }},
      {"gxBlockAddDimLin", {0, 0, 10, 0, 0, 5, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddDimLin(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], nullptr));
       }},
      {"gxBlockAddDimHor", {0, 0, 10, 0, 5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimHor(m, v[0], v[1], v[2], v[3], v[4], nullptr)); }},
      {"gxBlockAddDimVer", {0, 0, 0, 10, 5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimVer(m, v[0], v[1], v[2], v[3], v[4], nullptr)); }},
      {"gxBlockAddDimAli", {0, 0, 10, 10, 2, -2},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddDimAli(m, v[0], v[1], v[2], v[3], v[4], v[5], nullptr));
       }},
      {"gxBlockAddDimAli2", {0, 0, 10, 10, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimAli2(m, v[0], v[1], v[2], v[3], v[4], nullptr)); }},
      {"gxBlockAddDimAng", {0, 0, 10, 0, 0, 10, 5, 5, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddDimAng(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], nullptr));
       }},
      {"gxBlockAddDimAng2", {0, 0, 10, 0, 0, 0, 0, 10, 5, 5, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(
             gxBlockAddDimAng2(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], nullptr));
       }},
      {"gxBlockAddDimRad", {0, 0, 5, 0, 8, 2},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddDimRad(m, v[0], v[1], v[2], v[3], v[4], v[5], nullptr));
       }},
      {"gxBlockAddDimRad2", {0, 0, 5, 0.5, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimRad2(m, v[0], v[1], v[2], v[3], v[4], nullptr)); }},
      {"gxBlockAddDimDia", {0, 0, 5, 0, 8, 2},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddDimDia(m, v[0], v[1], v[2], v[3], v[4], v[5], nullptr));
       }},
      {"gxBlockAddDimDia2", {0, 0, 5, 0.5, 3},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimDia2(m, v[0], v[1], v[2], v[3], v[4], nullptr)); }},
      {"gxBlockAddDimOrd", {5, 5, 10, 10},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddDimOrd(m, v[0], v[1], v[2], v[3], 1, nullptr)); }},
      {"gxBlockAddLeader", {10, 10, 2, 0, 0},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddLeader(m, u"Note", v[0], v[1], v[2], v[3], v[4], 0, 0));
       }},
      {"gxBlockAddBarcode", {0, 0, 30, 10},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddBarcode(m, 0, v[0], v[1], v[2], v[3], u"AB12")); }},
      {"gxBlockAddFace", {0, 0, 0, 4, 0, 1, 4, 4, 2},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddFace(m, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
       }},
      {"gxBlockAddFace4", {0, 0, 0, 4, 0, 1, 4, 4, 2, 0, 4, 1},
       [=](GXHANDLE m, const auto& v) {
         return made(gxBlockAddFace4(m, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]));
       }},
      {"gxBlockAddArrow", {0, 0, 10, 5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddArrow(m, v[0], v[1], v[2], v[3])); }},
      {"gxBlockAddCamview", {0, 0, 10, 8},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddCamview(m, v[0], v[1], v[2], v[3])); }},
      {"gxBlockAddBlockRef", {5, 5, 2, 0.5},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddBlockRef(m, block, v[0], v[1], v[2], v[3])); }},
      {"gxBlockAddViewport", {0, 0, 100, 80, 0, 0, 1, 0},
       [=](GXHANDLE, const auto& v) {
         return made(gxBlockAddViewport(w.layout, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
       }},
      {"gxBlockAddFillet", {1},
       [=](GXHANDLE m, const auto& v) { return made(gxBlockAddFillet(m, w.filletA, w.filletB, v[0])); }},
      {"gxBlockAddHatchShape", {1, 0.5},
       [=](GXHANDLE m, const auto& v) {
         gxBlockSelectEnt(m, w.shape, 1);
         const bool ok = made(gxBlockAddHatchShape(m, v[0], v[1]));
         gxBlockSelectEnt(m, nullptr, 0);
         return ok;
       }},
      {"gxBlockAddHatch", {1, 0.5},
       [=](GXHANDLE m, const auto& v) {
         gxBlockSelectEnt(m, circle, 1);
         const bool ok = made(gxBlockAddHatch(m, u"", u"45,0,0,0,1", v[0], v[1]));
         gxBlockSelectEnt(m, nullptr, 0);
         return ok;
       }},
      // Edits and transforms of what exists.
      {"gxEntMove", {1, 2}, [=](GXHANDLE, const auto& v) { return Done(gxEntMove(line, v[0], v[1]) != 0); }},
      {"gxEntScale", {0, 0, 2}, [=](GXHANDLE, const auto& v) { return Done(gxEntScale(line, v[0], v[1], v[2]) != 0); }},
      {"gxEntRotate", {0, 0, 1}, [=](GXHANDLE, const auto& v) { return Done(gxEntRotate(line, v[0], v[1], v[2]) != 0); }},
      {"gxEntMirror", {0, 0, 1, 1},
       [=](GXHANDLE, const auto& v) { return Done(gxEntMirror(line, v[0], v[1], v[2], v[3]) != 0); }},
      {"gxEntPutGrip", {3, 3}, [=](GXHANDLE, const auto& v) { return Done(gxEntPutGrip(arc, 0, v[0], v[1]) != 0); }},
      {"gxBlockMove", {1, 1}, [=](GXHANDLE m, const auto& v) { return Done(gxBlockMove(m, v[0], v[1], 0) != 0); }},
      {"gxBlockRotate", {0, 0, 1}, [=](GXHANDLE m, const auto& v) { return Done(gxBlockRotate(m, v[0], v[1], v[2], 0) != 0); }},
      {"gxBlockScale", {0, 0, 2}, [=](GXHANDLE m, const auto& v) { return Done(gxBlockScale(m, v[0], v[1], v[2], 0) != 0); }},
      {"gxBlockMirror", {0, 0, 1, 0},
       [=](GXHANDLE m, const auto& v) { return Done(gxBlockMirror(m, v[0], v[1], v[2], v[3], 0) != 0); }},
      {"gxBlockSelMove", {1, 1},
       [=](GXHANDLE m, const auto& v) {
         gxBlockSelectEnt(m, line, 1);
         const bool ok = Done(gxBlockSelMove(m, v[0], v[1], 0, 0) != 0);
         gxBlockSelectEnt(m, nullptr, 0);
         return ok;
       }},
      {"gxDrwAddBlock", {1, 1},
       [=](GXHANDLE, const auto& v) {
         static int n = 0;
         char16_t name[] = u"Bx";
         name[1] = static_cast<char16_t>(u'a' + n++ % 26);
         return made(gxDrwAddBlock(drawing, name, v[0], v[1]));
       }},
      {"gxDrwSetLimits", {0, 0, 100, 100},
       [=](GXHANDLE, const auto& v) { return Done(gxDrwSetLimits(drawing, v[0], v[1], v[2], v[3]) != 0); }},
      // Polylines, multi-lines, road plans and Bezier curves vertex by vertex.
      {"gxPlineAddVer", {1, 2},
       [=](GXHANDLE, const auto& v) { return made(gxPlineAddVer(w.polyline, nullptr, v[0], v[1])); }},
      {"gxPlineAddVer2", {1, 2, 0.3, 1, 1},
       [=](GXHANDLE, const auto& v) { return made(gxPlineAddVer2(w.polyline, nullptr, v[0], v[1], v[2], v[3], v[4])); }},
      {"gxPlineAddVer pending", {1, 2},
       [=](GXHANDLE, const auto& v) {
         const bool ok = made(gxPlineAddVer(nullptr, nullptr, v[0], v[1]));
         gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0, 0);  // empties the pending list again
         return ok;
       }},
      {"gxRPlanAddVer", {100, 5}, [=](GXHANDLE, const auto& v) { return made(gxRPlanAddVer(w.plan, v[0], v[1])); }},
      {"gxMlineAddVer", {20, 5},
       [=](GXHANDLE, const auto& v) { return made(gxMlineAddVer(w.mline, nullptr, v[0], v[1])); }},
      {"gxBezierAddVer", {5, 5},
       [=](GXHANDLE, const auto& v) { return made(gxBezierAddVer(w.bezier, nullptr, v[0], v[1])); }},
  };
}

TEST_F(Refusals, EveryNumberThatIsNotFiniteIsRefusedWithErrorElevenAndChangesNothing) {
  Material w{};
  w.circle = gxBlockAddCircle(model, 50, 50, 5, 0);
  w.arc = gxBlockAddArc(model, 0, 0, 4, 0, 1);
  w.line = gxBlockAddLine(model, 0, 0, 5, 5);
  w.block = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_NE(w.block, nullptr);
  ASSERT_NE(gxBlockAddCircle(w.block, 0, 0, 1, 0), nullptr);
  w.filletA = gxBlockAddLine(model, 100, 0, 110, 0);
  w.filletB = gxBlockAddLine(model, 112, 2, 112, 10);
  w.polyline = gxBlockAddPolyline(model, 0, 0, 0);
  gxPlineAddVer(w.polyline, nullptr, -5, -5);
  w.plan = gxBlockAddRPlan(model);
  gxRPlanAddVer(w.plan, 0, 0);
  w.mline = gxBlockAddMline(model, 0, 0);
  gxMlineAddVer(w.mline, nullptr, 0, 0);
  w.bezier = gxBlockAddBezier(model);
  gxBezierAddVer(w.bezier, nullptr, 0, 0);
  w.layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 420, 297);
  gxBlockBeginShape(model);
  gxBlockAddRect(model, 200, 0, 20, 10, 0, 0);
  w.shape = gxBlockAddShape(model);
  for (GXHANDLE h : {w.circle, w.arc, w.line, w.filletA, w.filletB, w.polyline, w.plan, w.mline, w.bezier, w.layout,
                     w.shape})
    ASSERT_NE(h, nullptr);
  const std::vector<NumberCase> cases = NumberCases(drawing, w);
  int refusals = 0;
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = Save(drawing);
    for (std::size_t place = 0; place < c.good.size(); ++place) {
      for (double bad : {NAN, INFINITY, -INFINITY}) {
        std::vector<double> v = c.good;
        v[place] = bad;
        ClearError();
        g_code = -1;
        EXPECT_FALSE(c.call(model, v)) << "number " << place << " = " << bad;
        EXPECT_EQ(g_code, kErrBadArgument) << "number " << place << " = " << bad;
        ++refusals;
      }
    }
    EXPECT_TRUE(Save(drawing) == before) << "a refused call changed the drawing";
    // The same call with numbers is done: the refusals above were the numbers'.
    EXPECT_TRUE(c.call(model, c.good));
  }
  EXPECT_GT(refusals, 500);
  // The log names the refused call and the number, once for the three values in a row.
  EXPECT_TRUE(LogHas("gxBezierAddVer refused: number 2 of its number arguments is NaN or infinite (3 times)"));
}

TEST_F(Refusals, EdgeRecordsWithCoordinatesThatAreNotFiniteAreRefused) {
  const GxConnEdge good1 = {1, 0, 0, 10, 0, 0, 0, 0, nullptr};
  const GxConnEdge good2 = {1, 15, 0, 20, 0, 0, 0, 0, nullptr};
  GxConnEdge* chain = gxEdgeSmoothConn(&good1, &good2, 2, 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(gxEdgeSmoothConnRelease(chain), 1);
  for (double GxConnEdge::*field : {&GxConnEdge::x1, &GxConnEdge::y1, &GxConnEdge::x2, &GxConnEdge::y2}) {
    GxConnEdge bad = good2;
    bad.*field = NAN;
    ClearError();
    EXPECT_EQ(gxEdgeSmoothConn(&good1, &bad, 2, 1), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrBadArgument);
  }
}

TEST_F(Refusals, ALineGivenNanIsNeitherMadeNorSaved) {
  // What a host found: the line was made with NaN extents and came back from the file so.
  EXPECT_EQ(gxBlockAddLine(model, NAN, 0, 1, 1), nullptr);
  EXPECT_EQ(gxGetErrorCode(), kErrBadArgument);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Invalid argument");
  EXPECT_EQ(CountEntities(model), 0);
}

// ---- Bad handles in any argument place -----------------------------------------------------

TEST_F(Refusals, EveryFailingReportingCallLeavesANonZeroCode) {
  GXHANDLE other = NewDrawing();
  GXHANDLE otherModel = gxDrwGetFirstObject(other, 10);
  GXHANDLE gone = gxCreateDrawing();
  ASSERT_EQ(gxDeleteDrawing(gone), 1);
  GXHANDLE layer = gxDrwGetFirstObject(drawing, 1);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE named = gxDrwAddBlock(other, u"Part", 0, 0);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(gxBlockAddLine(named, 0, 0, 1, 1), nullptr);
  // In each call one argument is bad (null, another kind of object, or a deleted
  // drawing); the others are good.
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), line, gone}) {
    // Null is no entity or layer at all for these, which the call takes as "all".
    const bool isNull = bad == nullptr;
    // A line is a live entity: where any entity is taken, a layer stands for the wrong kind.
    GXHANDLE notEntity = bad == line ? layer : bad;
    std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"gxDrwCopy source", [&] { return Done(gxDrwCopy(other, bad) != 0); }},
        {"gxDrwAddBlockFromDrw drawing",
         [&] { return gxDrwAddBlockFromDrw(bad, u"Part", other, 0, nullptr) != nullptr; }},
        {"gxDrwAddBlockFromDrw source",
         [&] { return gxDrwAddBlockFromDrw(drawing, u"Part", bad, 0, nullptr) != nullptr; }},
        {"gxBlockCompare second", [&] { return Done(gxBlockCompare(model, bad, nullptr, 0.5) != 0); }},
        {"gxDrwAddLayer2 source", [&] { return gxDrwAddLayer2(drawing, u"L2", bad) != nullptr; }},
        {"gxDrwAddBlockCopy source", [&] { return gxDrwAddBlockCopy(drawing, u"C2", bad) != nullptr; }},
        {"gxBlockCopyLayer source", [&] { return Done(gxBlockCopyLayer(model, bad, layer) != 0); }},
        {"gxBlockCopyLayer destination", [&] { return Done(gxBlockCopyLayer(model, layer, bad) != 0); }},
        {"gxBlockGetNextEnt entity", [&] { return gxBlockGetNextEnt(model, notEntity) != nullptr; }},
        {"gxDrwUpdateBlkRefs block", [&] { return Done(gxDrwUpdateBlkRefs(drawing, bad) != 0); }},
        {"gxDrwUndo drawing", [&] { return Done(gxDrwUndo(bad, 0) != 0); }},
        {"gxDrwUndoRecord drawing", [&] { return Done(gxDrwUndoRecord(bad, 0) != 0); }},
    };
    if (!isNull) {
      calls.push_back({"gxBlockSelectEnt entity", [&] { return Done(gxBlockSelectEnt(model, notEntity, 1) != 0); }});
      calls.push_back({"gxBlockSortTSP layer", [&] { return Done(gxBlockSortTSP(model, bad) != 0); }});
      calls.push_back({"gxBlockClear layer", [&] { return Done(gxBlockClear(model, bad) != 0); }});
      calls.push_back({"gxDrwUpdateWinFonts style", [&] { return Done(gxDrwUpdateWinFonts(drawing, bad) != 0); }});
    }
    for (const auto& [name, call] : calls) {
      ClearError();
      EXPECT_FALSE(call()) << name;
      EXPECT_EQ(gxGetErrorCode(), kErrWrongObject) << name << " with " << (bad == line ? "a line" : bad ? "a deleted drawing" : "null");
    }
  }
  // A size out of range is an argument the call cannot use.
  ClearError();
  EXPECT_EQ(gxBlockCompare(model, otherModel, nullptr, -1), 0);
  EXPECT_EQ(gxGetErrorCode(), kErrBadArgument);
  // Good arguments still work and leave 0.
  EXPECT_EQ(gxDrwCopy(other, drawing), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

// The entity adds tell a bad block apart from their other refusals:
// a block that fails its check leaves code 1; a second handle of the wrong kind, or a
// value out of range, gives the same failure result with code 0 and creates nothing.
TEST_F(Refusals, ASecondArgumentTheAddCannotUseLeavesCodeZeroABadBlockCodeOne) {
  GXHANDLE other = NewDrawing();
  GXHANDLE otherModel = gxDrwGetFirstObject(other, 10);
  GXHANDLE gone = gxCreateDrawing();
  ASSERT_EQ(gxDeleteDrawing(gone), 1);
  GXHANDLE layer = gxDrwGetFirstObject(drawing, 1);
  GXHANDLE circle = gxBlockAddCircle(model, 0, 0, 5, 0);
  GXHANDLE circle2 = gxBlockAddCircle(model, 20, 0, 5, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE upright = gxBlockAddLine(model, 20, 5, 20, 30);
  GXHANDLE otherLine = gxBlockAddLine(otherModel, 0, 0, 0, 10);
  ASSERT_TRUE(circle && circle2 && line && upright && otherLine && layer);
  const int entities = CountEntities(model);
  std::vector<std::pair<std::string, std::function<bool()>>> calls;
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), line, layer, gone}) {
    const std::string what = bad == line ? "a line" : bad == layer ? "a layer" : bad ? "a deleted drawing" : "null";
    // A line is no block and no ellipse; a layer is no entity.
    calls.push_back({"gxBlockAddBlockRef block, " + what,
                     [&, bad] { return gxBlockAddBlockRef(model, bad, 0, 0, 1, 0) != nullptr; }});
    calls.push_back({"gxBlockRepEllipse ellipse, " + what,
                     [&, bad] { return gxBlockRepEllipse(model, bad, nullptr) != nullptr; }});
    if (bad != line) {
      calls.push_back({"gxBlockAddFillet first, " + what,
                       [&, bad] { return gxBlockAddFillet(model, bad, upright, 1) != nullptr; }});
      calls.push_back({"gxBlockAddFillet second, " + what,
                       [&, bad] { return gxBlockAddFillet(model, line, bad, 1) != nullptr; }});
    }
    calls.push_back({"gxBlockAddLineTan first, " + what, [&, bad] { return gxBlockAddLineTan(model, bad, circle2, 0) != nullptr; }});
    calls.push_back({"gxBlockAddLineTan second, " + what, [&, bad] { return gxBlockAddLineTan(model, circle, bad, 0) != nullptr; }});
    if (bad != line)
      calls.push_back({"gxBlockAddClone, " + what, [&, bad] { return gxBlockAddClone(model, bad) != nullptr; }});
  }
  for (int variant : {-1, 4, 100})
    calls.push_back({"gxBlockAddLineTan variant " + std::to_string(variant),
                     [&, variant] { return gxBlockAddLineTan(model, circle, circle2, variant) != nullptr; }});
  // An entity of another block is no entity of this one.
  calls.push_back({"gxBlockAddFillet, a line of another drawing",
                   [&] { return gxBlockAddFillet(model, line, otherLine, 1) != nullptr; }});
  for (const auto& [name, call] : calls) {
    for (bool pending : {false, true}) {
      // An earlier failure's code does not stay behind either.
      if (pending) {
        EXPECT_EQ(gxBlockAddLine(nullptr, 0, 0, 1, 1), nullptr);
        ASSERT_EQ(gxGetErrorCode(), kErrWrongObject);
      } else {
        ClearError();
      }
      EXPECT_FALSE(call()) << name;
      EXPECT_EQ(gxGetErrorCode(), 0) << name << (pending ? " after a failure" : "");
    }
  }
  EXPECT_EQ(CountEntities(model), entities) << "nothing was created";

  // A bad block still leaves 1, whatever the other arguments are.
  for (GXHANDLE block : {static_cast<GXHANDLE>(nullptr), line, gone}) {
    ClearError();
    EXPECT_EQ(gxBlockAddLineTan(block, circle, circle2, 0), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
    ClearError();
    EXPECT_EQ(gxBlockAddLineTan(block, line, layer, 7), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
    ClearError();
    EXPECT_EQ(gxBlockAddClone(block, line), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
    ClearError();
    EXPECT_EQ(gxBlockAddFillet(block, line, upright, 1), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
    ClearError();
    EXPECT_EQ(gxBlockRepEllipse(block, layer, nullptr), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
    ClearError();
    EXPECT_EQ(gxBlockAddBlockRef(block, otherModel, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
  }
  // Good arguments still make the line and the copy.
  EXPECT_NE(gxBlockAddLineTan(model, circle, circle2, 3), nullptr);
  EXPECT_NE(gxBlockAddClone(otherModel, line), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_NE(gxBlockAddFillet(model, line, upright, 1), nullptr);
  EXPECT_NE(gxBlockAddBlockRef(model, gxDrwAddBlock(drawing, u"Ref", 0, 0), 0, 0, 1, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

// A drawing copy checks its destination, and a compare its first block, without the
// code: the failure result alone (0) tells, with code 0 also after an earlier failure.
// The compare still stores its message, which is how a host tells "could not compare"
// from "they differ"; the source of a copy and the second block of a compare set 1.
TEST_F(Refusals, ACopysDestinationAndACompareFirstBlockAreCheckedWithoutTheCode) {
  GXHANDLE gone = gxCreateDrawing();
  ASSERT_EQ(gxDeleteDrawing(gone), 1);
  GXHANDLE layer = gxDrwGetFirstObject(drawing, 1);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE target = NewDrawing();
  ASSERT_NE(gxBlockAddCircle(gxDrwGetFirstObject(target, 10), 0, 0, 3, 0), nullptr);
  const Bytes source = Save(drawing);
  const Bytes kept = Save(target);
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), line, layer, gone}) {
    const std::string what = bad == line ? "a line" : bad == layer ? "a layer" : bad ? "a deleted drawing" : "null";
    for (bool pending : {false, true}) {
      SCOPED_TRACE(what + (pending ? " after a failure" : ""));
      auto start = [&] {
        if (!pending) return ClearError();
        EXPECT_EQ(gxBlockAddLine(nullptr, 0, 0, 1, 1), nullptr);
        ASSERT_EQ(gxGetErrorCode(), kErrWrongObject);
      };
      start();
      EXPECT_EQ(gxDrwCopy(bad, drawing), 0);
      EXPECT_EQ(gxGetErrorCode(), 0) << "gxDrwCopy destination";
      start();
      EXPECT_EQ(gxBlockCompare(bad, model, nullptr, 0.5), 0);
      EXPECT_EQ(gxGetErrorCode(), 0) << "gxBlockCompare first";
      EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Invalid block object.");
      // The other argument still reports.
      start();
      EXPECT_EQ(gxDrwCopy(target, bad), 0);
      EXPECT_EQ(gxGetErrorCode(), kErrWrongObject) << "gxDrwCopy source";
      start();
      EXPECT_EQ(gxBlockCompare(model, bad, nullptr, 0.5), 0);
      EXPECT_EQ(gxGetErrorCode(), kErrWrongObject) << "gxBlockCompare second";
      EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Invalid block object.");
    }
  }
  EXPECT_TRUE(Save(drawing) == source) << "a refused copy changed its source";
  EXPECT_TRUE(Save(target) == kept) << "a refused copy changed its destination";
  EXPECT_EQ(gxDrwCopy(target, drawing), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

// ---- A second thread ------------------------------------------------------------------------

struct Crossing {
  std::promise<void> inside;
  std::promise<void> done;
  bool once = false;
};
Crossing* g_crossing = nullptr;

void HoldInside(GXHANDLE) {
  if (!g_crossing || g_crossing->once) return;
  g_crossing->once = true;
  g_crossing->inside.set_value();
  g_crossing->done.get_future().wait();
}

TEST_F(Refusals, ARefusedThreadIsToldByTheCodeAndTheLogNotOnStderr) {
  Crossing crossing;
  g_crossing = &crossing;
  ASSERT_NE(gxEventSetProc(kEntAdded, &HoldInside, 0, nullptr), nullptr);
  std::future<GXHANDLE> first = std::async(std::launch::async, [this] { return gxBlockAddText(model, u"A", 0, 0); });
  const bool inside = crossing.inside.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  constexpr int kTries = 2000;
  int refused = 0, busy = 0;
  std::string written;
  if (inside) {
    StderrCapture capture;
    // A host that retries in a loop.
    for (int i = 0; i < kTries; ++i) {
      if (gxBlockAddLine(model, 5, 5, 6, 6) == nullptr) ++refused;
      if (gxGetErrorCode() == kErrBusy) ++busy;
    }
    written = capture.Restore();
  }
  crossing.done.set_value();
  ASSERT_NE(first.get(), nullptr);
  gxEventSetProc(kEntAdded, nullptr, 0, nullptr);
  g_crossing = nullptr;
  ASSERT_TRUE(inside) << "the first thread never raised the entity-added event";

  EXPECT_EQ(refused, kTries);
  EXPECT_EQ(busy, kTries);
  EXPECT_EQ(written, "");
  // One line in the log, with its count.
  int lines = 0;
  for (const std::string& line : LogLines()) {
    if (line.find("gxBlockAddLine refused: another thread is inside gxBlockAddText") == std::string::npos) continue;
    ++lines;
    EXPECT_NE(line.find("(2000 times)"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(Refusals, AWindowRefusedWithoutAnApplicationIsToldInTheLogNotOnStderr) {
  StderrCapture capture;
  EXPECT_EQ(gxCreateWindow(nullptr, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), kErrWrongObject);
  EXPECT_EQ(capture.Restore(), "");
  EXPECT_TRUE(LogHas("gxCreateWindow refused: the host has no QApplication"));
}

TEST_F(Refusals, TheLogIsReadLineByLineAndCutToTheHostsBuffer) {
  const long long start = [] {
    long long n = 0;
    for (long long next = gxLogRead(0, nullptr, 0); next > 0; next = gxLogRead(next, nullptr, 0)) n = next;
    return n;
  }();
  EXPECT_EQ(gxBlockAddCircle(model, 0, 0, INFINITY, 0), nullptr);
  EXPECT_EQ(gxBlockAddPoint(model, NAN, 0), nullptr);
  char16_t text[64];
  const long long first = gxLogRead(start, text, 64);
  ASSERT_GT(first, start);
  EXPECT_EQ(Narrow(text), "gxBlockAddCircle refused: number 3 of its number arguments is N");
  char16_t tiny[8];
  const long long second = gxLogRead(first, tiny, 8);
  ASSERT_GT(second, first);
  EXPECT_EQ(Narrow(tiny), "gxBlock");
  EXPECT_EQ(gxLogRead(second, text, 64), 0);
}

// ---- The user value ----------------------------------------------------------------------

TEST_F(Refusals, TheUserValueIsNotKeptInTheFileAndTheHeaderSaysSo) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 1, 1);
  ASSERT_EQ(gxPropPutInt(line, kUserValue, 1234), 1);
  EXPECT_EQ(gxPropGetInt(line, kUserValue), 1234);
  const Bytes image = Save(drawing);
  GXHANDLE loaded = NewDrawing();
  ASSERT_EQ(gxDrwLoadMem(loaded, image.data(), static_cast<long long>(image.size()), nullptr), 1);
  GXHANDLE back = gxBlockGetFirstEnt(gxDrwGetFirstObject(loaded, 10));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(gxPropGetInt(back, kUserValue), 0);

  // A host learns it from the header, where the property is described.
  std::ifstream in(VEXTRAL64_HEADER);
  ASSERT_TRUE(in) << VEXTRAL64_HEADER;
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  const std::size_t at = header.find("Entity property 5040");
  ASSERT_NE(at, std::string::npos) << "the header does not describe property 5040";
  const std::string note = header.substr(at, 600);
  EXPECT_NE(note.find("the drawing file\n// does not keep it"), std::string::npos) << note;
}

}  // namespace
