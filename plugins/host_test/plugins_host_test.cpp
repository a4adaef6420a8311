// The four plug-ins through the engine's load and save paths, built only against
// vextral64.h and libVextral64.so as an outside host is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

TEST_F(PluginHost, AFailedImportNamesTheReason) {
  const std::filesystem::path bad = Temp("bad.dxf");
  std::ofstream(bad) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n";
  EXPECT_EQ(gxDrwLoad(drawing, bad.u16string().c_str(), nullptr), 0);
  EXPECT_NE(gxGetErrorCode(), 0);
}

}  // namespace
