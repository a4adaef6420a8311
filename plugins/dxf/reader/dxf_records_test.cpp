// The record model: name rules, the handle rule of Assign, and the geometric tests the
// converter asks of the records.
#include <cmath>

#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_doc.h"

namespace {

TEST(DxfRecordNames, SpecialNamesAndKinds) {
  CDxfDoc doc;
  doc.Reset();
  CDxfLayer layer(&doc);
  layer.SetName(u"0");
  EXPECT_TRUE(layer.isZero);
  // The whole name has to match, so "00" is an ordinary layer. The same record is renamed here, so
  // SetName must clear the flag again and not only set it.
  layer.SetName(u"00");
  EXPECT_FALSE(layer.isZero);

  struct LtCase {
    const char16_t* name;
    int special;
  } ltCases[] = {{u"CONTINUOUS", 1}, {u"continuous", 1}, {u"ByLayer", 2}, {u"BYLAYER", 2}, {u"byblock", 3},
                 {u"Dashed", 0}, {u"Continuous2", 0}};
  // Case is ignored, but the name must match to its end: "Continuous2" is an ordinary linetype
  // with 0.
  for (const LtCase& c : ltCases) {
    CDxfLtype lt(&doc);
    lt.SetName(c.name);
    EXPECT_EQ(lt.special, c.special);
  }

  struct BlockCase {
    const char16_t* name;
    int spaceKind;
  } blockCases[] = {{u"*Model_Space", 1}, {u"*MODEL_SPACE", 1}, {u"*Model_Space0", 0}, {u"*paper_space", 2},
                    {u"*paper_space12", 2}, {u"*Paper_Spac", 0}, {u"Bolt", 0}};
  // Model space needs the full name, so "*Model_Space0" gives 0, while paper space goes by its
  // beginning, so "*paper_space12" still gives 2. "*Paper_Spac" is one letter short of that
  // beginning.
  for (const BlockCase& c : blockCases) {
    CDxfBlock block(&doc);
    block.SetName(c.name);
    EXPECT_EQ(block.spaceKind, c.spaceKind);
  }

  CDxfStyle style(&doc);
  style.SetName(u"STANDARD");
  EXPECT_TRUE(style.isStandard);
  // 300 characters are cut to 255, and the rename takes back the isStandard that the earlier name
  // had set.
  const std::u16string longName(300, u'x');
  style.SetName(longName);
  EXPECT_EQ(style.name.size(), 255u);
  EXPECT_FALSE(style.isStandard);
}

TEST(DxfRecordNames, CuttingNeverSplitsASurrogatePair) {
  // 254 letters and one surrogate pair make 256 units. A plain cut at 255 would keep half of the
  // pair, so the result has to stop at 254.
  std::u16string name(254, u'a');
  name += u"\U0001F600";
  EXPECT_EQ(DxfCutText(name, 255).size(), 254u);
  EXPECT_EQ(DxfCutText(u"short", 255), u"short");
}

TEST(DxfRecordAssign, HandleFromTheSourceElseOwnElseANewOne) {
  CDxfDoc doc;
  doc.Reset();
  const uint64_t before = doc.maxHandle;
  CDxfLayer source(&doc);
  source.SetName(u"A");
  CDxfLayer target(&doc);
  // Neither record has a handle at this point, so Assign draws the next number from the document.
  target.Assign(source);
  EXPECT_EQ(target.handle, before + 1);
  target.handle = 0x55;
  target.Assign(source);
  EXPECT_EQ(target.handle, 0x55u);
  // A handle in the source wins over the target's own 0x55, which the Assign before had kept
  // because the source had none.
  source.handle = 0x66;
  source.color = 3;
  target.Assign(source);
  EXPECT_EQ(target.handle, 0x66u);
  EXPECT_EQ(target.color, 3);
  EXPECT_EQ(target.name, u"A");
}

TEST(DxfRecordAssign, ABlockDropsItsEntitiesAndKeepsItsIndexesRight) {
  CDxfDoc doc;
  doc.Reset();
  CDxfBlock* block = doc.AddBlock(u"Bolt");
  ASSERT_NE(block, nullptr);
  // The block needs an entity beforehand, or the empty list after the merge would prove nothing.
  block->AddEntity(std::make_unique<CDxfEntLine>(&doc));
  CDxfBlock source(&doc);
  source.SetName(u"BOLT");
  source.handle = 0x99;
  // "BOLT" finds the existing record whatever its case, and the merge returns that same pointer.
  // The block's handle and spelling change in place, so both lookups below must follow the new
  // values.
  EXPECT_EQ(doc.MergeBlock(source), block);
  EXPECT_TRUE(block->entities.IsEmpty());
  EXPECT_EQ(doc.FindBlockByHandle(0x99), block);
  EXPECT_EQ(doc.FindBlock(u"bolt"), block);
  // AddBlock refuses a name that is taken in any case; it returns null and not the existing block.
  EXPECT_EQ(doc.AddBlock(u"bOlT"), nullptr);
}

TEST(DxfRecordGeometry, DirAngleOfEachQuadrantAndAxis) {
  struct Case {
    double dx, dy, angle;
  } cases[] = {{1, 0, 0},        {0, 1, M_PI / 2}, {-1, 0, M_PI},         {0, -1, 3 * M_PI / 2},
               {0, 0, 0},        {1, 1, M_PI / 4}, {-1, 1, 3 * M_PI / 4}, {-1, -1, 5 * M_PI / 4},
               {1, -1, 7 * M_PI / 4}};
  // Angles run counterclockwise from 0 up to 2π, unlike the range of atan2: (0, -1) gives 3π/2 and
  // not -π/2. The zero vector has no direction and gives 0.
  for (const Case& c : cases) EXPECT_NEAR(DirAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << ", " << c.dy;
}

TEST(DxfRecordGeometry, EllipseParameterToAngle) {
  EXPECT_EQ(EllipseParamToAngle(0.0, 2.0), 0.0);
  EXPECT_NEAR(EllipseParamToAngle(M_PI / 2, 2.0), M_PI / 2, 1e-12);
  EXPECT_EQ(EllipseParamToAngle(M_PI, 2.0), M_PI);  // sin is not exactly 0, yet the quadrant holds
  EXPECT_NEAR(EllipseParamToAngle(M_PI / 4, 1.0), M_PI / 4, 1e-12);
  // The tangent of the parameter is divided by the second argument: tan(π/4) / 2 = 0.5, an angle
  // of about 0.4636. An arctangent alone loses the quadrant, so the next three lines check the
  // others; 3π/4 gives π - 0.4636, about 2.678.
  EXPECT_NEAR(EllipseParamToAngle(M_PI / 4, 2.0), std::atan(0.5), 1e-12);
  EXPECT_NEAR(EllipseParamToAngle(3 * M_PI / 4, 2.0), M_PI - std::atan(0.5), 1e-12);
  EXPECT_NEAR(EllipseParamToAngle(5 * M_PI / 4, 2.0), M_PI + std::atan(0.5), 1e-12);
  EXPECT_NEAR(EllipseParamToAngle(7 * M_PI / 4, 2.0), 2 * M_PI - std::atan(0.5), 1e-12);
}

TEST(DxfRecordGeometry, CornerCount) {
  CDxfDoc doc;
  CDxfEntSolid solid(&doc);
  solid.corners[1] = {1, 0, 0};
  solid.corners[2] = {0, 1, 0};
  solid.corners[3] = {0, 1, 0};
  EXPECT_EQ(solid.CornerCount(), 3);
  // A difference of 1e-12 in z alone already makes a fourth corner, so nearly equal corners do not
  // count as one.
  solid.corners[3].z = 1e-12;
  EXPECT_EQ(solid.CornerCount(), 4);
}

struct CircleCase {
  const char* name;
  bool closed;
  std::vector<std::array<double, 3>> vertices;  // x, y, bulge
  bool circle;
  double cx, cy, r;
};

TEST(DxfRecordGeometry, LightweightPolylineAsCircle) {
  // A bulge is the tangent of a quarter of the arc's sweep: 1 is a half circle, 0.41421356237 (tan
  // 22.5°) a quarter circle, and a negative value runs clockwise. The clockwise case has its ends
  // at x = 5 and 7, so the centre is (6, 3) and the radius 1.
  const CircleCase cases[] = {
      {"closed two half circles", true, {{-1, 0, 1}, {1, 0, 1}}, true, 0, 0, 1},
      {"bulge signs differ", true, {{-1, 0, 1}, {1, 0, -1}}, false, 0, 0, 0},
      {"one arc only", true, {{-1, 0, 1}, {1, 0, 0}}, false, 0, 0, 0},
      {"open, ending on its start", false, {{-1, 0, 1}, {1, 0, 1}, {-1, 0, 0}}, true, 0, 0, 1},
      {"open, ending 0.02 from its start", false, {{-1, 0, 1}, {1, 0, 1}, {-0.98, 0, 0}}, false, 0, 0, 0},
      {"four quarter arcs of radius 2", true,
       {{2, 0, 0.41421356237}, {0, 2, 0.41421356237}, {-2, 0, 0.41421356237}, {0, -2, 0.41421356237}}, true, 0, 0, 2},
      {"clockwise halves", true, {{5, 3, -1}, {7, 3, -1}}, true, 6, 3, 1},
      {"a straight piece", true, {{-1, 0, 1}, {1, 0, 1}, {1, 1, 0}}, false, 0, 0, 0},
      {"different radii", true, {{-1, 0, 1}, {1, 0, 0.5}}, false, 0, 0, 0},
  };
  for (const CircleCase& c : cases) {
    CDxfDoc doc;
    CDxfEntLWPolyline lw(&doc);
    lw.closed = c.closed;
    for (const auto& v : c.vertices) {
      CVertex* vertex = lw.AddVertex();
      vertex->x = v[0];
      vertex->y = v[1];
      vertex->bulge = v[2];
      // The bulge is written after AddVertex has returned, so the count of arcs must be raised by
      // hand here.
      if (v[2] != 0) ++lw.arcCount;
    }
    double cx = 0, cy = 0, r = 1;
    EXPECT_EQ(lw.IsCircle(cx, cy, r), c.circle) << c.name;
    if (c.circle) {
      EXPECT_NEAR(cx, c.cx, 1e-9) << c.name;
      EXPECT_NEAR(cy, c.cy, 1e-9) << c.name;
      EXPECT_NEAR(r, c.r, 1e-9) << c.name;
    }
  }
}

TEST(DxfRecordKinds, KindsAndMarkersOfEveryRecord) {
  CDxfDoc doc;
  doc.Reset();
  EXPECT_EQ(doc.marker, 5001);
  EXPECT_EQ(doc.modelSpace->kind, 1001);
  EXPECT_EQ(doc.layerZero->kind, 1002);
  EXPECT_EQ(doc.ltByLayer->kind, 1003);
  EXPECT_EQ(doc.styleStandard->kind, 1004);
  EXPECT_EQ(doc.layerZero->signature, 5002);
  CDxfEntHatch hatch(&doc);
  EXPECT_EQ(hatch.kind, 21);
  EXPECT_EQ(hatch.entKind, 21);
  EXPECT_EQ(hatch.signature, 5003);
  // A new entity starts on the document's default layer and linetype, so Reset must have made
  // those records first.
  EXPECT_EQ(hatch.layer, doc.layerZero);
  EXPECT_EQ(hatch.ltype, doc.ltByLayer);
  EXPECT_EQ(CVertex().signature, 5004);
  CDxfEntSpline spline(&doc);
  spline.SetCtrlCount(3);
  EXPECT_EQ(spline.ctrlPoints.size(), 3u);
  spline.SetCtrlCount(0);
  EXPECT_TRUE(spline.ctrlPoints.empty());
  // A negative count gives an empty list; turned into an unsigned size it would be huge.
  spline.SetKnotCount(-2);
  EXPECT_TRUE(spline.knots.empty());
}

}  // namespace
