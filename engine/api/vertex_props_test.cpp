#include <gtest/gtest.h>

#include <cmath>

#include "engine/api/block_api_test_fixture.h"

namespace {

class VertexPropsTest : public gx::test::BlockApiTest {};

TEST_F(VertexPropsTest, VertexPropertiesReadAndMoveTheVertex) {
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 0, 0);
  GXHANDLE v0 = gxPlineAddVer(p, nullptr, 2.5, -1);
  GXHANDLE v1 = gxPlineAddVer2(p, nullptr, 4, 3, 1.0, 0.5, 0.25);
  gxPlineAddVer(p, nullptr, 6, 3);
  gxPlineEnd(p);
  EXPECT_EQ(gxPropGetFloat(v0, 10001), 2.5);
  EXPECT_EQ(gxPropGetFloat(v0, 10002), -1.0);
  EXPECT_EQ(gxPropGetInt(v1, 10009), 1);
  EXPECT_EQ(gxPropGetBool(v0, 10010), 1);
  EXPECT_EQ(gxPropGetBool(v1, 10010), 0);
  EXPECT_EQ(gxPropGetFloat(v1, 10021), 1.0);
  EXPECT_EQ(gxPropGetFloat(v1, 10012), 0.5);
  EXPECT_NEAR(gxPropGetFloat(v0, 10017), std::hypot(1.5, 4.0), 1e-12);

  EXPECT_EQ(gxPropPutFloat(v0, 10002, 7.0), 1);
  EXPECT_EQ(As<GxDbPolyline>(p)->First()->y, 7.0);
  // A put of another value type is refused and changes nothing.
  EXPECT_EQ(gxPropPutInt(v0, 10002, 9), 0);
  EXPECT_EQ(gxPropPutStr(v0, 10001, u"3"), 0);
  EXPECT_EQ(As<GxDbPolyline>(p)->First()->y, 7.0);
  // The index and the end marks are read-only; unknown ids answer nothing.
  EXPECT_EQ(gxPropPutFloat(v0, 10009, 2.0), 0);
  EXPECT_EQ(gxPropGetFloat(v0, 10030), 0.0);
  EXPECT_EQ(gxPropPutBool(v1, 10006, 1), 1);
  EXPECT_EQ(gxPropGetFloat(v1, 10021), 0.0);
}

TEST_F(VertexPropsTest, VerticesOfADeletedPolylineAreRefused) {
  GXHANDLE p = Pline({{1, 1}, {2, 2}});
  GXHANDLE v = gxPlineGetFirstVer(p);
  ASSERT_EQ(gxPropGetFloat(v, 10001), 1.0);
  ASSERT_EQ(gxEntErase(p, 1), 1);
  ASSERT_EQ(gxBlockPurge(Model()), 1);
  // A stale handle reports error code 1, so a host can tell it from a real 0.
  ASSERT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxPropGetFloat(v, 10001), 0.0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPropPutFloat(v, 10001, 5.0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPropGetStr2(v, 10001), 0);
  // Vertices removed from a live polyline go too.
  GXHANDLE q = Pline({{0, 0}, {1, 0}, {2, 0}});
  GXHANDLE middle = gxPlineGetVer(q, 1);
  ASSERT_EQ(gxPlineDeleteVer(q, middle), 1);
  EXPECT_EQ(gxPropGetFloat(middle, 10001), 0.0);
  EXPECT_EQ(gxPlineGetNextVer(q, middle), nullptr);
  GXHANDLE last = gxPlineGetLastVer(q);
  ASSERT_EQ(gxPlineDeleteVer(q, nullptr), 1);
  EXPECT_EQ(gxPropPutFloat(last, 10002, 1.0), 0);
}

}  // namespace
