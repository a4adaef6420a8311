// The HP-GL/2 import through libVextral64.so: plot texts in, engine entities out.
#include "plugins/hpgl/import/hpgl_import.h"

#include <clocale>

#include "plugins/engine_test_fixture.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

class HpglImportTest : public plugtest::EngineTest {
 protected:
  void Import(const std::string& text) {
    std::string error;
    ASSERT_TRUE(HpglImportFile(WriteFile(text, ".plt").c_str(), drawing, &error)) << error;
  }
  // Type code and points of every entity: vertices of polylines, ends of lines,
  // the position of points, centre and radius (as x) of circles.
  struct Shape {
    int type;
    Points points;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> Shapes() {
    std::vector<Shape> out;
    for (GXHANDLE e : Entities()) {
      const int type = gxPropGetInt(e, 5030);
      Shape s{type, {}};
      if (type == 102) s.points = Vertices(e);
      if (type == 101)
        s.points = {{gxPropGetFloat(e, 5131), gxPropGetFloat(e, 5132)}, {gxPropGetFloat(e, 5134), gxPropGetFloat(e, 5135)}};
      if (type == 107) s.points = {{gxPropGetFloat(e, 5102), gxPropGetFloat(e, 5103)}};
      if (type == 103) s.points = {{gxPropGetFloat(e, 5201), gxPropGetFloat(e, 5202)}, {gxPropGetFloat(e, 5204), 0}};
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(HpglImportTest, VectorCommandsBecomeEntitiesInMillimetres) {
  struct Case {
    const char* text;
    std::vector<Shape> shapes;
  };
  const Case cases[] = {
      {"IN;SP1;PU0,0;PD4000,0,4000,4000;PU;", {{102, {{0, 0}, {100, 0}, {100, 100}}}}},
      {"PU0,0;PD4000,0;PU;", {{101, {{0, 0}, {100, 0}}}}},
      {"PU100,100;PD;PU;", {}},
      {"PU;PA400,400;PU;", {{107, {{10, 10}}}}},
      {"PU0,0;PD0,0,40,0;PU;", {{101, {{0, 0}, {1, 0}}}}},  // the start is not repeated
      {"PU0,0;PD100,100;200,200;PU;", {{102, {{0, 0}, {2.5, 2.5}, {5, 5}}}}},
      {"PU0,0PD40,0;PU;", {{101, {{0, 0}, {1, 0}}}}},
      {"CI0;CI400;", {{103, {{0, 0}, {10, 0}}}}},
      {"pu0,0;pd40,0;pu;", {}},
      {"PU0,0;PE7=GeGe;PU;", {{101, {{0, 0}, {2.5, 2.5}}}}},
      {"PU0,0;PD40,0;SP2;PD80,0;PU;", {{101, {{0, 0}, {1, 0}}}, {101, {{1, 0}, {2, 0}}}}},
      {"PU0,0;PD40", {}},  // cut off by the end of the file: lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Import(c.text);
    EXPECT_EQ(Shapes(), c.shapes);
  }
}

// A host whose LC_NUMERIC has a decimal comma (a Qt host on a German desktop)
// still reads the plot's decimal points.
TEST_F(HpglImportTest, DecimalPointsReadTheSameInAHostWithADecimalCommaLocale) {
  const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  if (!comma) {
    std::setlocale(LC_NUMERIC, kept.c_str());
    GTEST_SKIP() << "no installed locale with a decimal comma";
  }
  Import("IN;SP1;PU0,0;PD40.5,20.25;PU;");
  const std::vector<Shape> shapes = Shapes();
  std::setlocale(LC_NUMERIC, kept.c_str());
  EXPECT_EQ(shapes, (std::vector<Shape>{{101, {{0, 0}, {40.5 / 40, 20.25 / 40}}}}));
}

TEST_F(HpglImportTest, PensGetLayersOfTheirColours) {
  Import("IN;SP1;PU0,0;PD4000,0,4000,4000;PU;");
  ASSERT_EQ(Layers().size(), 2u);
  EXPECT_EQ(Name(Layers()[1]), u"Layer1");
  EXPECT_EQ(CountOnLayer(Layers()[1]), 1);

  // Pen 2 recoloured red, then back to its start colour (blue): two layers; pens 1
  // and 9 share black; SP0 and SP257 choose none.
  Import("PC2,255,0,0;SP2;PU0,0;PD40,0;PU;PC2;SP2;PD80,0;PU;SP1;PD0,0;PU;SP9;PD40,40;PU;SP0;SP257;PD0,40;PU;");
  ASSERT_EQ(Layers().size(), 4u);
  EXPECT_EQ(CountOnLayer(Layers()[1]), 1);
  EXPECT_EQ(CountOnLayer(Layers()[2]), 1);
  EXPECT_EQ(CountOnLayer(Layers()[3]), 3);
}

TEST_F(HpglImportTest, AWhitePenDrawsOnLayerZero) {
  Import("IN;PC3,255,255,255;SP3;PU0,0;PD4000,0;PU;");
  ASSERT_EQ(Layers().size(), 1u);
  EXPECT_EQ(CountOnLayer(Layers()[0]), 1);
}

TEST_F(HpglImportTest, ImportedEntitiesDrawAtTheDefaultLineweight) {
  gxPropPutInt(drawing, 3065, 50);
  Import("PU0,0;PD40,0;PU;CI40;");
  EXPECT_EQ(gxPropGetInt(drawing, 3065), -3);
  EXPECT_EQ(gxPropGetInt(drawing, 3066), 350);
  ASSERT_EQ(Entities().size(), 2u);
  for (GXHANDLE e : Entities()) EXPECT_EQ(gxPropGetInt(e, 5023), -3);
}

TEST_F(HpglImportTest, PclAndJobHeadersAreSkipped) {
  Import("\x1b%0APCL TEXT PD PU\x1b%0BPU0,0;PD40,0;PU;");
  EXPECT_EQ(Shapes(), (std::vector<Shape>{{101, {{0, 0}, {1, 0}}}}));
  Import("\x1b%-12345X@PJL JOB\r\nPD99,99;\r\n@PJL ENTER LANGUAGE=HPGL2\r\nIN;PU0,0;PD0,40;PU;");
  EXPECT_EQ(Shapes(), (std::vector<Shape>{{101, {{0, 0}, {0, 1}}}}));
  Import("\x1b%-12345X@PJL JOB\nPU0,0;PD0,40;PU;");
  EXPECT_TRUE(Shapes().empty());
}

TEST_F(HpglImportTest, UnreadableFileLeavesTheDrawing) {
  gxBlockAddLine(Model(), 0, 0, 1, 1);
  std::string error;
  EXPECT_FALSE(HpglImportFile(u"/nonexistent/plot.plt", drawing, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Entities().size(), 1u);
}

TEST_F(HpglImportTest, LongStrokesContinueInANewPolyline) {
  // Bare pairs after a pen-down each add one point to the same stroke.
  std::string text = "PU0,0;PD;";
  for (int i = 1; i <= 70000; ++i) text += std::to_string(i) + ",0;";
  text += "PU;";
  Import(text);
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(gxPropGetInt(all[0], 5303), 64000);
  // The second starts with the last buffered point and goes on to the end.
  EXPECT_EQ(gxPropGetInt(all[1], 5303), 6002);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(gxPlineGetFirstVer(all[1]), 10001), 63999 * 0.025);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(gxPlineGetLastVer(all[1]), 10001), 70000 * 0.025);
}

TEST_F(HpglImportTest, OversizedCommandEndsTheImportKeepingWhatCameBefore) {
  Import("PU0,0;PD40,0;PU;LB" + std::string(200000, 'x') + ";PU0,0;PD0,40;PU;");
  EXPECT_EQ(Entities().size(), 1u);
}

}  // namespace
