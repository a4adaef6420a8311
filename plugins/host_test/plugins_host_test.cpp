// The four plug-ins through the engine's load and save paths, built only against
// vextral64.h and libVextral64.so as an outside host is.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vextral64.h"

namespace {

class PluginHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config = std::filesystem::temp_directory_path() / ("plugins-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ASSERT_EQ(gxPropPutStr(nullptr, 17, config.u16string().c_str()), 1);
    gxInitialize();
  }
  static void TearDownTestSuite() {
    gxUninitialize(0);
    std::filesystem::remove_all(config);
  }
  void SetUp() override { drawing = gxCreateDrawing(); }
  void TearDown() override { gxDeleteDrawing(drawing); }

  // Entities of the model space per engine type code.
  std::map<int, int> Kinds() const {
    std::map<int, int> out;
    GXHANDLE m = gxDrwGetFirstObject(drawing, 10);
    for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) ++out[gxPropGetInt(e, 5030)];
    return out;
  }
  static std::u16string Data(const char* name) { return (std::filesystem::path(CV_TESTDATA) / name).u16string(); }
  static std::filesystem::path Temp(const char* name) { return config / name; }

  static std::filesystem::path config;
  GXHANDLE drawing = nullptr;
};

std::filesystem::path PluginHost::config;

TEST_F(PluginHost, FindsTheFourPlugins) {
  for (const char16_t* name : {u"Qor_DXF", u"Qor_SVG", u"Qor_AI", u"Qor_HPGL"})
    EXPECT_EQ(gxPlugGetOption2(name, u"ANY"), 1) << "missing plug-in";
  EXPECT_EQ(gxPlugGetOption2(u"Qor_NONE", u"ANY"), 0);
  // Only the DXF plug-in takes options.
  EXPECT_EQ(gxPlugSetOption(u"Qor_DXF", u"EXP_DXFPREC", u"5", 0), 1);
  EXPECT_EQ(gxPlugSetOption(u"Qor_DXF", u"EXP_DXFPREC", u"99", 0), 0);
  EXPECT_EQ(gxPlugSetOption(u"Qor_SVG", u"EXP_DXFPREC", u"5", 0), 0);
}

TEST_F(PluginHost, LoadsADxfFileWrittenByEzdxf) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("dxf/ezdxf_r2000.dxf").c_str(), nullptr), 1);
  // The engine kinds of what the file's model space holds: lines, polylines (also
  // from polylines, solids, traces and splines), circles, arcs, points,
  // construction lines and ellipses.
  const std::map<int, int> expected = {{101, 1}, {102, 8}, {103, 2}, {104, 2}, {107, 1}, {108, 2}, {109, 1}};
  std::map<int, int> found = Kinds();
  for (const auto& [kind, n] : expected) EXPECT_EQ(found[kind], n) << "type " << kind;
}

// A load that succeeds but leaves block references out tells the host so in the
// engine's log: how many, and why.
TEST_F(PluginHost, ADxfLoadThatDropsReferencesSaysSoInTheEnginesLog) {
  long long last = 0;
  for (long long n; (n = gxLogRead(last, nullptr, 0)) != 0;) last = n;
  ASSERT_EQ(gxDrwLoad(drawing, Data("dxf/ezdxf_r2018_mtext.dxf").c_str(), nullptr), 1);
  std::u16string said;
  char16_t line[512];
  for (long long n; (n = gxLogRead(last, line, 512)) != 0; last = n) said += line;
  const std::string text(said.begin(), said.end());
  EXPECT_NE(text.find("ezdxf_r2018_mtext.dxf"), std::string::npos) << text;
  // The two references to a block of an attribute definition stay; the one to a block
  // of a leader only goes.
  EXPECT_NE(text.find("1 block reference dropped"), std::string::npos) << text;
}

TEST_F(PluginHost, SavesAsDxfThroughThePlugin) {
  GXHANDLE m = gxDrwGetFirstObject(drawing, 10);
  gxBlockAddLine(m, 0, 0, 10, 0);
  gxBlockAddCircle(m, 5, 5, 2, 0);
  const std::filesystem::path out = Temp("saved.dxf");
  ASSERT_EQ(gxDrwSave(drawing, out.u16string().c_str(), 0, nullptr), 1);
  GXHANDLE back = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(back, out.u16string().c_str(), nullptr), 1);
  std::swap(drawing, back);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{101, 1}, {103, 1}}));
  gxDeleteDrawing(back);
}

// A polyline of one vertex (a contour the program keeps like any other) goes into the
// DXF file with its vertex: the save succeeds and the file read back holds it.
TEST_F(PluginHost, ADxfSaveKeepsAPolylineOfOneVertex) {
  const std::filesystem::path out = Temp("one-vertex.dxf");
  GXHANDLE m = gxDrwGetFirstObject(drawing, 10);
  gxBlockAddLine(m, 0, 0, 10, 0);
  GXHANDLE lone = gxBlockAddPolyline(m, 0, 0, 0);
  gxPlineAddVer(lone, nullptr, 5, 6);
  gxPlineEnd(lone);
  ASSERT_EQ(gxPropGetInt(lone, 5303), 1);
  ASSERT_EQ(gxDrwSave(drawing, out.u16string().c_str(), 0, nullptr), 1);
  GXHANDLE back = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(back, out.u16string().c_str(), nullptr), 1);
  std::swap(drawing, back);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{101, 1}, {102, 1}}));
  for (GXHANDLE e = gxBlockGetFirstEnt(gxDrwGetFirstObject(drawing, 10)); e;
       e = gxBlockGetNextEnt(gxDrwGetFirstObject(drawing, 10), e)) {
    if (gxPropGetInt(e, 5030) != 102) continue;
    ASSERT_EQ(gxPropGetInt(e, 5303), 1);
    GXHANDLE v = gxPlineGetFirstVer(e);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10001), 5);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10002), 6);
  }
  gxDeleteDrawing(back);
}

TEST_F(PluginHost, LoadsSvgFilesOfOtherProgramsDialects) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("svg/inkscape_style.svg").c_str(), nullptr), 1);
  // Rectangles come in as rectangles and each path as one shape.
  EXPECT_EQ(Kinds(), (std::map<int, int>{{103, 1}, {109, 1}, {118, 1}, {160, 2}}));
  ASSERT_EQ(gxDrwLoad(drawing, Data("svg/browser_style.svg").c_str(), nullptr), 1);
  // The clip path's rectangle only clips: it is not drawn.
  EXPECT_EQ(Kinds(), (std::map<int, int>{{101, 1}, {102, 2}, {103, 1}, {160, 2}}));
}

// SVG from other programs as its viewers draw it: under a namespace prefix of its own,
// and without a size on its root (the user unit is the pixel all the same); XML that is
// no SVG is refused with the reason.
TEST_F(PluginHost, LoadsSvgAsItsViewersDrawItAndRefusesXmlThatIsNoSvg) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("svg/prefixed_namespace.svg").c_str(), nullptr), 1);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{101, 3}, {103, 1}, {118, 1}}));
  const std::filesystem::path unsized = Temp("unsized.svg");
  std::ofstream(unsized) << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10mm\" height=\"96\"/></svg>";
  ASSERT_EQ(gxDrwLoad(drawing, unsized.u16string().c_str(), nullptr), 1);
  GXHANDLE rect = gxBlockGetFirstEnt(gxDrwGetFirstObject(drawing, 10));
  EXPECT_NEAR(gxPropGetFloat(rect, 5374), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5375), 25.4, 1e-9);
  const std::filesystem::path page = Temp("page.svg");
  std::ofstream(page) << "<html><svg xmlns=\"http://www.w3.org/2000/svg\"><line x2=\"1\"/></svg></html>";
  EXPECT_EQ(gxDrwLoad(drawing, page.u16string().c_str(), nullptr), 0);
  EXPECT_NE(std::u16string(gxGetErrorStr()).find(u"not an SVG svg element"), std::u16string::npos);
}

TEST_F(PluginHost, LoadsAPlotterFileInAPjlJob) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("hpgl/plotter_pjl.plt").c_str(), nullptr), 1);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{101, 1}, {102, 2}, {103, 1}}));
  EXPECT_EQ(gxDrwCountObjects(drawing, 1), 3);  // layer 0 and one per pen colour
}

TEST_F(PluginHost, LoadsAnIllustratorFile) {
  const std::filesystem::path ai = Temp("art.ai");
  std::ofstream(ai) << "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%EndComments\n"
                       "%AI5_BeginLayer\n0 0 0 1 K\n10 20 m\n110 20 l\n110 120 l\n10 20 l\nS\n%AI5_EndLayer--\n%%EOF\n";
  ASSERT_EQ(gxDrwLoad(drawing, ai.u16string().c_str(), nullptr), 1);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{102, 1}}));
}

std::u16string Str(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// Pattern names are ANSI text of the code page CP936 (GBK), as Illustrator writes
// them on a Chinese system; a name whose bytes are UTF-8 and cannot be GBK (a newer
// tool's file) is read as UTF-8. Bytes that are both are GBK.
TEST_F(PluginHost, IllustratorPatternNamesAreGbkOrElseUtf8) {
  const struct {
    const char* bytes;
    const char16_t* name;
  } cases[] = {
      {"\xB5\xE3", u"\u70B9"},          // GBK for the dot character
      {"\xCF\xDF", u"\u7EBF"},          // GBK for the line character
      {"\xE9\x9D\xA2", u"\u9762"},      // UTF-8 for the face character: no GBK text
      {"\xC3\xA9", u"\u8305"},          // UTF-8 for e-acute, but GBK as well
      {"Dots", u"Dots"},
  };
  const std::filesystem::path ai = Temp("patterns.ai");
  {
    std::ofstream out(ai, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%EndComments\n";
    for (const auto& c : cases)
      out << "%AI3_BeginPattern: (" << c.bytes << ")\n0 0 m\n10 0 l\nS\n%AI3_EndPattern\n";
    out << "%AI5_BeginLayer\n0 0 m\n0 10 l\nS\n%AI5_EndLayer--\n%%EOF\n";
  }
  ASSERT_EQ(gxDrwLoad(drawing, ai.u16string().c_str(), nullptr), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    GXHANDLE block = gxDrwGetObjectByName(drawing, 10, c.name);
    ASSERT_NE(block, nullptr) << "no block of that name";
    int paths = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ++paths;
    EXPECT_EQ(paths, 1);
  }
  // Only the path outside the patterns is in the model space.
  EXPECT_EQ(Kinds(), (std::map<int, int>{{102, 1}}));
}

// The pattern name's limit of 253 counts characters of the name as text: 200 or
// 253 two-byte GBK characters make a block, 254 characters make none.
TEST_F(PluginHost, IllustratorPatternNameLimitCountsCharacters) {
  auto repeat = [](const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
  };
  const struct {
    std::string bytes;
    std::u16string name;
    bool block;
  } cases[] = {
      {repeat("\xB5\xE3", 200), std::u16string(200, u'\u70B9'), true},
      {repeat("\xB5\xE3", 253), std::u16string(253, u'\u70B9'), true},
      {repeat("\xB5\xE3", 254), std::u16string(254, u'\u70B9'), false},
      {repeat("a", 253), std::u16string(253, u'a'), true},
      {repeat("b", 254), std::u16string(254, u'b'), false},
  };
  const std::filesystem::path ai = Temp("long-patterns.ai");
  {
    std::ofstream out(ai, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%EndComments\n";
    for (const auto& c : cases) out << "%AI3_BeginPattern: (" << c.bytes << ")\n0 0 m\n10 0 l\nS\n%AI3_EndPattern\n";
    out << "%%EOF\n";
  }
  ASSERT_EQ(gxDrwLoad(drawing, ai.u16string().c_str(), nullptr), 1);
  int outside = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    GXHANDLE block = gxDrwGetObjectByName(drawing, 10, c.name.c_str());
    EXPECT_EQ(block != nullptr, c.block);
    if (!c.block) ++outside;
  }
  // A pattern without its block draws into the model space.
  EXPECT_EQ(Kinds(), (std::map<int, int>{{102, outside}}));
}

// The layer states, current records and point display of the ezdxf layer fixture,
// as the engine holds them.
void ExpectLayerFixtureStates(GXHANDLE d) {
  auto layer = [&](const char16_t* name) {
    GXHANDLE l = gxDrwGetObjectByName(d, 1, name);
    EXPECT_NE(l, nullptr) << "no layer";
    return l;
  };
  GXHANDLE cut = layer(u"Cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(gxPropGetInt(cut, 4102), 1);
  EXPECT_EQ(gxPropGetBool(cut, 4115), 1);
  EXPECT_EQ(gxPropGetBool(cut, 4113), 0);
  EXPECT_EQ(gxPropGetBool(layer(u"Hidden"), 4115), 0);
  EXPECT_EQ(gxPropGetInt(layer(u"Hidden"), 4102), 5);
  EXPECT_EQ(gxPropGetBool(layer(u"Frozen"), 4115), 0);
  EXPECT_EQ(gxPropGetBool(layer(u"Locked"), 4113), 1);
  EXPECT_EQ(gxPropGetBool(layer(u"Locked"), 4115), 1);
  EXPECT_EQ(gxPropGetBool(layer(u"NoPlot"), 4114), 1);
  EXPECT_EQ(gxPropGetBool(cut, 4114), 0);
  EXPECT_EQ(gxPropGetBool(layer(u"TrueColour"), 4102), 0);
  EXPECT_EQ(gxPropGetInt(layer(u"TrueColour"), 4103), 0x996633);
  GXHANDLE thick = layer(u"Thick");
  EXPECT_EQ(gxPropGetInt(thick, 4112), 500);
  EXPECT_EQ(Str(gxPropGetStr(thick, 4111)), u"DASHED");
  EXPECT_EQ(Str(gxPropGetStr(thick, 4003)), u"kept out of the cut");
  EXPECT_EQ(Str(gxPropGetStr(cut, 4003)), u"");
  EXPECT_EQ(Str(gxPropGetStr(d, 3051)), u"Cut");
  EXPECT_EQ(gxPropGetHandle(d, 3051), cut);
  EXPECT_EQ(Str(gxPropGetStr(d, 3052)), u"DASHED");
  EXPECT_EQ(Str(gxPropGetStr(d, 3054)), u"Notes");
  GXHANDLE points = gxPropGetHandle(d, 3056);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(gxPropGetInt(points, 4271), 34);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(points, 4272), 2.5);
  // One line per layer, each on its own layer, with its extents.
  GXHANDLE m = gxPropGetHandle(d, 3151);
  int i = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gxPropGetInt(e, 5030), 101);
    EXPECT_EQ(gxPropGetHandle(e, 5025), d);
    EXPECT_EQ(gxPropGetHandle(e, 5024), m);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5052), 0);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5053), i * 10);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5054), 20);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5055), i * 10 + 5);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5058), 20);
    EXPECT_NEAR(gxPropGetFloat(e, 5060), std::hypot(20, 5), 1e-9);
    // The file's handle is the entity's id, by which the host finds it again.
    EXPECT_EQ(gxDrwGetEntByIDH(d, gxPropGetStr(e, 5001)), e);
  }
  EXPECT_EQ(i, 7);
  const char16_t* onLayer[] = {u"Cut", u"Hidden", u"Frozen", u"Locked", u"NoPlot", u"TrueColour", u"Thick"};
  i = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(m); e && i < 7; e = gxBlockGetNextEnt(m, e), ++i)
    EXPECT_EQ(Str(gxPropGetStr(e, 5020)), onLayer[i]);
}

TEST_F(PluginHost, LayerStatesOfAnEzdxfFileSurviveImportAndASaveAndLoad) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("dxf/ezdxf_layers.dxf").c_str(), nullptr), 1);
  {
    SCOPED_TRACE("imported");
    ExpectLayerFixtureStates(drawing);
  }
  const std::filesystem::path saved = Temp("layers.vxl");
  ASSERT_EQ(gxDrwSave(drawing, saved.u16string().c_str(), 0, nullptr), 1);
  GXHANDLE back = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(back, saved.u16string().c_str(), nullptr), 1);
  {
    SCOPED_TRACE("saved and loaded");
    ExpectLayerFixtureStates(back);
  }
  gxDeleteDrawing(back);
}

TEST_F(PluginHost, SvgRectanglesAndPathsBecomeRectanglesAndShapes) {
  const std::filesystem::path svg = Temp("shapes.svg");
  // A page whose user unit is the millimetre.
  std::ofstream(svg) << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                        "width=\"200mm\" height=\"100mm\" viewBox=\"0 0 200 100\">\n"
                        "<rect x=\"10\" y=\"10\" width=\"40\" height=\"20\" rx=\"5\"/>\n"
                        "<path id=\"outline\" transform=\"translate(100 0) scale(2)\" "
                        "d=\"M0 0 L10 0 A5 5 0 0 1 10 10 L0 10 Z\"/>\n</svg>\n";
  ASSERT_EQ(gxDrwLoad(drawing, svg.u16string().c_str(), nullptr), 1);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{118, 1}, {160, 1}}));
  GXHANDLE m = gxPropGetHandle(drawing, 3151);
  GXHANDLE rect = gxBlockGetFirstEnt(m);
  GXHANDLE shape = gxBlockGetNextEnt(m, rect);
  ASSERT_EQ(gxPropGetInt(rect, 5030), 118);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(rect, 5377), 5);
  // The y axis is turned up: the rectangle spans y -30..-10.
  EXPECT_NEAR(gxPropGetFloat(rect, 5052), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5053), -30, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5054), 50, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5055), -10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5056), 30, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(rect, 5059), 20, 1e-9);
  ASSERT_EQ(gxPropGetInt(shape, 5030), 160);
  EXPECT_EQ(Str(gxPropGetStr(shape, 5045)), u"outline");
  // The path scaled by 2 and moved by 100: x 100..130 with the arc's bulge, y -20..0.
  EXPECT_NEAR(gxPropGetFloat(shape, 5052), 100, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(shape, 5054), 130, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(shape, 5053), -20, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(shape, 5055), 0, 1e-6);
}

TEST_F(PluginHost, ADrawingExportedTwiceGivesTheSameDxfBytes) {
  GXHANDLE m = gxDrwGetFirstObject(drawing, 10);
  gxBlockAddLine(m, 0, 0, 10, 0);
  gxBlockAddArc(m, 0, 0, 5, 4.71238898038469, 1.5707963267948966);
  GXHANDLE spline = gxBlockAddPolyline(m, 99, 0, 0);
  for (double x : {0.0, 10.0, 20.0, 30.0}) gxPlineAddVer(spline, nullptr, x, x == 10.0 ? 10.0 : 0.0);
  gxPlineEnd(spline);
  const std::filesystem::path a = Temp("twice-a.dxf"), b = Temp("twice-b.dxf");
  ASSERT_EQ(gxDrwSave(drawing, a.u16string().c_str(), 0, nullptr), 1);
  ASSERT_EQ(gxDrwSave(drawing, b.u16string().c_str(), 0, nullptr), 1);
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string first = bytes(a);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == bytes(b)) << "the two files differ";
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-ezdxf missing";
  const std::filesystem::path script = Temp("audit.py"), text = Temp("audit.txt");
  std::ofstream(script) << "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "a = doc.audit()\n"
                           "print('errors', len(a.errors))\n"
                           "# dxflib's fixed objects section has owner handles ezdxf mends; nothing else may need it.\n"
                           "print('other fixes', [f.message for f in a.fixes if 'invalid owner handle' not in f.message])\n"
                           "for e in doc.modelspace():\n"
                           "    if e.dxftype() == 'ARC': print('arc', e.dxf.start_angle < 360, e.dxf.end_angle < 360)\n"
                           "    if e.dxftype() == 'LWPOLYLINE': print('points', len(e) > 4)\n";
  const std::string command = "/usr/bin/python3 " + script.string() + " " + a.string() + " > " + text.string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(bytes(text), "errors 0\nother fixes []\narc True True\npoints True\n");
}

// The model-space lines, circles, arcs and polylines as text, rounded.
std::string EngineGeometry(GXHANDLE drawing) {
  std::ostringstream out;
  out.precision(6);
  GXHANDLE m = gxDrwGetFirstObject(drawing, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) {
    switch (gxPropGetInt(e, 5030)) {
      case 101: out << "LINE " << gxPropGetFloat(e, 5131) << " " << gxPropGetFloat(e, 5135) << "\n"; break;
      case 103: out << "CIRCLE " << gxPropGetFloat(e, 5201) << " " << gxPropGetFloat(e, 5204) << "\n"; break;
      case 104: out << "ARC " << gxPropGetFloat(e, 5231) << " " << gxPropGetFloat(e, 5234) << "\n"; break;
      case 102: out << "LWPOLYLINE " << gxPropGetInt(e, 5303) << "\n"; break;
      default: break;
    }
  }
  return out.str();
}

std::string EzdxfGeometry(const std::filesystem::path& file) {
  const std::filesystem::path script = file.string() + ".py", text = file.string() + ".txt";
  std::ofstream(script) << "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "g = lambda v: '%.6g' % v\n"
                           "for e in doc.modelspace():\n"
                           "    t = e.dxftype()\n"
                           "    if t == 'LINE': print(t, g(e.dxf.start.x), g(e.dxf.end.y))\n"
                           "    elif t == 'CIRCLE': print(t, g(e.dxf.center.x), g(e.dxf.radius))\n"
                           "    elif t == 'ARC': print(t, g(e.dxf.center.x), g(e.dxf.radius))\n"
                           "    elif t == 'LWPOLYLINE': print(t, len(e))\n"
                           "print('errors', len(doc.audit().errors))\n";
  const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string() + " > " + text.string() + " 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream in(text);
  std::stringstream s;
  s << in.rdbuf();
  return rc == 0 ? s.str() : "failed: " + s.str();
}

TEST_F(PluginHost, AnSvgDrawingSavedAsDxfReadsBackInEzdxf) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-ezdxf missing";
  ASSERT_EQ(gxDrwLoad(drawing, Data("svg/browser_style.svg").c_str(), nullptr), 1);
  const std::filesystem::path out = Temp("from_svg.dxf");
  ASSERT_EQ(gxDrwSave(drawing, out.u16string().c_str(), 0, nullptr), 1);
  EXPECT_EQ(EzdxfGeometry(out), EngineGeometry(drawing) + "errors 0\n");
}

TEST(EnginePalette, GivesPaletteColoursButNotTheForeground) {
  int r = -1, g = -1, b = -1;
  EXPECT_EQ(gxColorGetPalette(1, &r, &g, &b), 1);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(gxColorGetPalette(5, &r, &g, &b), 1);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 255}));
  for (int index : {7, 0, 256, -1}) {
    EXPECT_EQ(gxColorGetPalette(index, &r, &g, &b), 0) << index;
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0})) << index;
  }
  EXPECT_EQ(gxColorGetPalette(1, nullptr, &g, &b), 0);
}

// What each module reports to the host, loaded as the host loads it.
TEST(PluginModules, ReportTheirInterfaces) {
  struct Case {
    const char* file;
    int count;
    int type0, type1;
    const char* name0;
    const char* ext;
    const char* filter;
  };
  const Case cases[] = {
      {"Qor_DXF.so", 2, 2, 3, "Read AutoCAD drawing (DXF)", "dxf", "AutoCAD Drawing eXchange Format (*.dxf)|*.dxf|"},
      {"Qor_SVG.so", 1, 2, 0, "Read SVG file", "svg", "Scalable Vector Graphics file (*.svg)|*.svg|"},
      {"Qor_AI.so", 1, 2, 0, "Read AI file", "ai", "Adobe Illustrator file (*.ai)|*.ai|"},
      {"Qor_HPGL.so", 1, 2, 0, "Read HP-GL/2 file", "plt", "HP-GL/2 file (*.plt)|*.plt|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    void* lib = dlopen((std::string(PLUGIN_DIR) + "/" + c.file).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto count = reinterpret_cast<GXPLUG_COUNTIFACES>(dlsym(lib, "GxPlug_CountIfaces"));
    auto type = reinterpret_cast<GXPLUG_GETITYPE>(dlsym(lib, "GxPlug_GetIType"));
    auto names = reinterpret_cast<GXPLUG_GETINAME>(dlsym(lib, "GxPlug_GetIName"));
    auto ext = reinterpret_cast<GXPLUG_GETFILEEXT>(dlsym(lib, "GxPlug_GetFileExt"));
    auto import = reinterpret_cast<GXPLUG_IMPORT>(dlsym(lib, "GxPlug_Import"));
    for (const char* fn : {"GxPlug_LoadOptions", "GxPlug_DlgOptions", "GxPlug_GetOption", "GxPlug_SetOption",
                           "GxPlug_Export", "GxPlug_GetPreview"})
      EXPECT_NE(dlsym(lib, fn), nullptr) << fn;
    ASSERT_TRUE(count && type && names && ext && import);
    EXPECT_EQ(count(), c.count);
    EXPECT_EQ(type(0), c.type0);
    EXPECT_EQ(type(1), c.type1);
    EXPECT_EQ(type(2), 0);
    EXPECT_EQ(type(-1), 0);
    char name[64] = {}, description[256] = {}, author[64] = {}, extension[24] = {}, filter[64] = {};
    names(0, name, description, author);
    ext(0, extension, filter);
    EXPECT_STREQ(name, c.name0);
    EXPECT_STREQ(extension, c.ext);
    EXPECT_STREQ(filter, c.filter);
    EXPECT_EQ(std::string(author).size(), 33u);
    char untouched[64] = {};
    names(c.count, untouched, description, untouched);
    ext(c.count, untouched, untouched);
    EXPECT_EQ(untouched[0], 0);
    // A wrong index (for Qor_DXF index 1 is its export) imports nothing and leaves
    // the drawing as it is.
    GXHANDLE d = gxCreateDrawing();
    gxBlockAddLine(gxDrwGetFirstObject(d, 10), 0, 0, 1, 1);
    char16_t message[320] = {};
    EXPECT_EQ(import(1, d, u"/nonexistent.file", nullptr, message), 0);
    EXPECT_EQ(import(-1, d, u"/nonexistent.file", nullptr, message), 0);
    EXPECT_NE(gxBlockGetFirstEnt(gxDrwGetFirstObject(d, 10)), nullptr);
    gxDeleteDrawing(d);
    dlclose(lib);
  }
}

TEST_F(PluginHost, AFailedImportNamesTheReason) {
  const std::filesystem::path bad = Temp("bad.dxf");
  std::ofstream(bad) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n";
  EXPECT_EQ(gxDrwLoad(drawing, bad.u16string().c_str(), nullptr), 0);
  EXPECT_NE(gxGetErrorCode(), 0);
}

// A panel of 200 references to a block of 1,001 lines stands for 200,200 lines but
// holds 200 references, and opens.
TEST_F(PluginHost, APanelOfManyBlockReferencesOpens) {
  const std::filesystem::path panel = Temp("panel.dxf");
  {
    std::ofstream out(panel);
    out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n1F\n2\nCELL\n8\n0\n10\n0\n20\n0\n";
    for (int i = 0; i < 1001; ++i) out << "0\nLINE\n8\n0\n10\n" << i << "\n20\n0\n11\n" << i << "\n21\n1\n";
    out << "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200; ++i) out << "0\nINSERT\n8\n0\n2\nCELL\n10\n" << 2000 * (i % 20) << "\n20\n" << 10 * (i / 20) << "\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  ASSERT_EQ(gxDrwLoad(drawing, panel.u16string().c_str(), nullptr), 1);
  EXPECT_EQ(Kinds(), (std::map<int, int>{{105, 200}}));
  GXHANDLE cell = gxDrwGetObjectByName(drawing, 10, u"CELL");
  ASSERT_NE(cell, nullptr);
  int lines = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(cell); e; e = gxBlockGetNextEnt(cell, e)) ++lines;
  EXPECT_EQ(lines, 1001);
}

// Group codes and values of a DXF file, one pair per entry.
std::string DxfPairs(std::initializer_list<std::pair<int, const char*>> pairs) {
  std::string out;
  for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

// An entity in a true colour goes to the first layer whose colour is that colour,
// whether the layer holds it as a palette number or as a true colour; only a colour
// no layer has makes a new layer.
TEST_F(PluginHost, DxfTrueColoursJoinTheFirstLayerOfThatColourWhateverItsKind) {
  const std::filesystem::path file = Temp("true_colours.dxf");
  std::ofstream(file) << DxfPairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                                   {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"},
                                   {0, "LAYER"}, {2, "RED"}, {70, "0"}, {62, "1"},
                                   {0, "LAYER"}, {2, "TEAL"}, {70, "0"}, {62, "4"}, {420, "32896"},
                                   {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
                                   {0, "LINE"}, {8, "0"}, {420, "16711680"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                   {0, "LINE"}, {8, "RED"}, {420, "16777215"}, {10, "0"}, {20, "1"}, {11, "1"}, {21, "1"},
                                   {0, "LINE"}, {8, "0"}, {420, "32896"}, {10, "0"}, {20, "2"}, {11, "1"}, {21, "2"},
                                   {0, "LINE"}, {8, "0"}, {420, "4227327"}, {10, "0"}, {20, "3"}, {11, "1"}, {21, "3"},
                                   {0, "LINE"}, {8, "RED"}, {420, "4227327"}, {10, "0"}, {20, "4"}, {11, "1"}, {21, "4"},
                                   {0, "ENDSEC"}, {0, "EOF"}});
  ASSERT_EQ(gxDrwLoad(drawing, file.u16string().c_str(), nullptr), 1);
  GXHANDLE white = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(white, nullptr);
  ASSERT_EQ(gxPropGetInt(white, 4103), 0xFFFFFF) << "the foreground of layer 0 is white";
  std::vector<std::u16string> layers;
  GXHANDLE m = gxPropGetHandle(drawing, 3151);
  for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) layers.push_back(Str(gxPropGetStr(e, 5020)));
  // Red (palette 1), white (layer 0's foreground), the true colour of TEAL, and twice
  // a colour that no layer has.
  EXPECT_EQ(layers, (std::vector<std::u16string>{u"RED", u"0", u"TEAL", u"Layer1", u"Layer1"}));
  EXPECT_EQ(gxDrwCountObjects(drawing, 1), 4);
  GXHANDLE made = gxDrwGetObjectByName(drawing, 1, u"Layer1");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(gxPropGetInt(made, 4103), 0xFF8040);
}

// A layer takes the linetype the layer before it named when it is made, so a layer
// naming a linetype the file lacks right after one that named DASHED keeps DASHED;
// the one after that finds nothing remembered and is continuous.
TEST_F(PluginHost, DxfLayerOfAnUndefinedLinetypeTakesWhatThePreviousLayerFound) {
  const std::filesystem::path file = Temp("undefined_linetype.dxf");
  std::ofstream(file) << DxfPairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"},
                                   {0, "LTYPE"}, {2, "DASHED"}, {70, "0"}, {3, "Dashed"}, {72, "65"}, {73, "2"},
                                   {40, "0.75"}, {49, "0.5"}, {49, "-0.25"}, {0, "ENDTAB"},
                                   {0, "TABLE"}, {2, "LAYER"},
                                   {0, "LAYER"}, {2, "A"}, {70, "0"}, {62, "1"}, {6, "DASHED"},
                                   {0, "LAYER"}, {2, "B"}, {70, "0"}, {62, "2"}, {6, "NOSUCH"},
                                   {0, "LAYER"}, {2, "C"}, {70, "0"}, {62, "3"}, {6, "NOSUCH"},
                                   {0, "LAYER"}, {2, "D"}, {70, "0"}, {62, "4"}, {6, "DASHED"},
                                   {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"},
                                   {0, "EOF"}});
  ASSERT_EQ(gxDrwLoad(drawing, file.u16string().c_str(), nullptr), 1);
  std::vector<std::u16string> linetypes;
  for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
    GXHANDLE l = gxDrwGetObjectByName(drawing, 1, name);
    linetypes.push_back(l ? Str(gxPropGetStr(l, 4111)) : u"<no layer>");
  }
  EXPECT_EQ(linetypes, (std::vector<std::u16string>{u"DASHED", u"DASHED", u"Continuous", u"DASHED"}));
}

TEST_F(PluginHost, DxfInsertsAndDimensionsBecomeBlockReferences) {
  ASSERT_EQ(gxDrwLoad(drawing, Data("dxf/ezdxf_r2000.dxf").c_str(), nullptr), 1);
  // Model space holds three INSERTs and one DIMENSION, each a reference to its block;
  // the nested INSERT of block "Nut" stays inside that block.
  EXPECT_EQ(Kinds()[105], 4);
  GXHANDLE nut = gxDrwGetObjectByName(drawing, 10, u"Nut");
  ASSERT_NE(nut, nullptr);
  int nested = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(nut); e; e = gxBlockGetNextEnt(nut, e)) nested += gxPropGetInt(e, 5030) == 105;
  EXPECT_EQ(nested, 1);
}

}  // namespace
