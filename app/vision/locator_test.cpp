/*
 * Checks the geometry and the fits that turn measured marks into a transform from design to
 * machine positions. Most fixture tests invent a pose, let Measure write the marks as that pose
 * would place them, run CalcModuleResult or ApplyDeformation, and compare the offset, angle, scale
 * and mapped points with the pose. The same results then drive the scale limits, the questions to
 * the operator and the shift of the origin. The plain tests cover corner ordering, completing and
 * removing marks, and the time-out report, none of which needs a locator object.
 */
#include "app/vision/locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cam/projection.h"
#include "app/executor/executor_test_util.h"
#include "app/process/log_recorder_test_util.h"
#include "app/vision/locator_test_support.h"
#include "app/vision/locator_texts.h"

namespace {

using locator_test::BoxRecorder;
using locator_test::TableDrawing;

constexpr double kPi = 3.14159265358979323846;

// The panel as the fixture board lies on the machine: shifted, turned and stretched.
struct TPanelPose {
  // The scale of 1.0002 is a stretch of 0.02 %, the figure the fit tests expect back as a
  // percentage.
  double dx = 0.30, dy = -0.20, degrees = 0.05, scale = 1.0002;
  // Turns and stretches about the origin and shifts last, so (0, 0) lands exactly on (dx, dy) and
  // the fitted offset can be compared with those two. With the defaults (200, 0) becomes about
  // (200.340, -0.025).
  TPoint2d Apply(double x, double y) const {
    const double r = degrees * kPi / 180;
    return {scale * (x * std::cos(r) - y * std::sin(r)) + dx, scale * (x * std::sin(r) + y * std::cos(r)) + dy};
  }
};

class LocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    locator = std::make_unique<CMarkLocator>(fixture.store.get());
    locator->SetDrawing(&drawing);
    locator->SetJobMarks(&companion);
    locator->SetProgramDir("/prog");
    boxes.Install(*locator);
  }
  // A reference into the live store, not a copy, so a changed limit counts from the next check on.
  TGlobalParaInfo& Global() { return fixture.store->GlobalPara.Info; }

  // Design marks measured as the pose puts them.
  void Measure(TMarkData& set, const std::vector<TPoint2d>& design, const TPanelPose& pose = {}) {
    // Starts again at entry 0, which lets one test measure the same set twice with different
    // poses.
    set.m_nMarkCount = 0;
    set.m_nModuleNum = 1;
    for (size_t i = 0; i < design.size(); ++i) {
      set.AppendMark(design[i].x, design[i].y, static_cast<int>(i));
      const TPoint2d m = pose.Apply(design[i].x, design[i].y);
      set.SetMeasured(static_cast<int>(i), m.x, m.y);
      // The fit refuses a set with an unrecognised mark, so the flag that a camera pass would
      // raise is set by hand.
      set.m_bRecognised[i] = 1;
    }
  }

  executor_test::StoreFixture fixture;
  TableDrawing drawing;
  CJobCompanionData companion;
  BoxRecorder boxes;
  std::unique_ptr<CMarkLocator> locator;
};

// Lower left, lower right, upper left, upper right. Tests that change one entry by index rely on
// this order.
const std::vector<TPoint2d> kBoard = {{0, 0}, {200, 0}, {0, 150}, {200, 150}};

// ---- corners and completion

TEST(MarkGeometry, FourCornersAreOrderedWhateverTheListOrder) {
  // The expected values are indices into p, in the order lower left, upper left, lower right,
  // upper right. In the second case the points run backwards from (10, 10) to (0, 0), so the lower
  // left corner is index 3 and the upper right is index 0.
  struct Case {
    std::array<TPoint2d, 4> p;
    TCornerOrder expected;
  } cases[] = {
      {{{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}, {0, 2, 1, 3}},
      {{{{10, 10}, {0, 10}, {10, 0}, {0, 0}}}, {3, 1, 2, 0}},
      {{{{0, 10}, {10, 0}, {0, 0}, {10, 10}}}, {2, 0, 1, 3}},
      // Two points share the smallest X: the later one leads and the other is its partner.
      {{{{0, 5}, {9, 1}, {0, -5}, {9, 9}}}, {2, 0, 1, 3}},
      // A slightly turned board still pairs the two left corners.
      {{{{0.2, 0}, {100, 0.3}, {0, 80}, {99.8, 80.2}}}, {0, 2, 1, 3}},
  };
  for (const Case& c : cases) {
    const TCornerOrder o = OrderFourCorners(c.p.data());
    EXPECT_EQ(o.lowerLeft, c.expected.lowerLeft);
    EXPECT_EQ(o.upperLeft, c.expected.upperLeft);
    EXPECT_EQ(o.lowerRight, c.expected.lowerRight);
    EXPECT_EQ(o.upperRight, c.expected.upperRight);
  }
  const TPoint2d same[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  // Identical points have no left or right pair, yet the result must still name four different
  // indices, so that no mark is used twice.
  const TCornerOrder o = OrderFourCorners(same);
  EXPECT_EQ(std::vector<int>({o.lowerLeft, o.upperLeft, o.lowerRight, o.upperRight}), std::vector<int>({0, 2, 1, 3}))
      << "points that cannot be four corners take the fixed order";
}

TEST(MarkGeometry, ThreeMarksAreCompletedOppositeTheLongestSide) {
  auto set = std::make_unique<TMarkData>();
  set->Reset();
  set->AppendMark(0, 0, 0);
  set->AppendMark(100, 0, 1);
  set->AppendMark(0, 50, 2);
  set->SetMeasured(0, 1, 1);
  set->SetMeasured(1, 101, 1);
  set->SetMeasured(2, 1, 51);
  // The longest side runs between marks 1 and 2, so the new corner lies opposite mark 0: mark 1
  // plus mark 2 minus mark 0. That gives (100, 50) for the design and, from the measured values,
  // (101, 51).
  CompleteThirdMark(*set);
  EXPECT_EQ(set->m_nMarkCount, 4);
  EXPECT_DOUBLE_EQ(set->DesignX(3), 100);
  EXPECT_DOUBLE_EQ(set->DesignY(3), 50);
  EXPECT_DOUBLE_EQ(set->MeasuredX(3), 101);
  EXPECT_DOUBLE_EQ(set->MeasuredY(3), 51);
}

TEST(MarkGeometry, RemovingAMarkMovesTheLaterOnesDown) {
  auto set = std::make_unique<TMarkData>();
  set->Reset();
  for (int i = 0; i < 3; ++i) set->AppendMark(i, i * 10, i + 5);
  // The argument is an entry index, not a list row. 7 is the row stored in the third entry, but
  // there is no entry 7, so nothing is removed.
  set->RemoveMark(7);
  EXPECT_EQ(set->m_nMarkCount, 3);
  set->RemoveMark(0);
  ASSERT_EQ(set->m_nMarkCount, 2);
  EXPECT_EQ(set->DesignX(0), 1);
  // The stored row moves down unchanged with its mark. Renumbering the rows is not part of
  // RemoveMark.
  EXPECT_EQ(set->m_nMarkRow[1], 7);
  EXPECT_EQ(set->DesignX(2), 0) << "the freed entry is cleared";
  EXPECT_EQ(set->m_nMarkRow[2], 0);
}

// ---- fits

TEST_F(LocatorTest, AFourMarkFitFindsThePoseAndMapsDesignPointsOntoIt) {
  const TPanelPose pose;
  Measure(locator->m_GlobalMarks1, kBoard, pose);
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  // CalcModuleResult is called directly here, so the test raises the located flag itself before
  // asking MapPoint for positions. ApplyDeformation leaves the set located on its own, as the
  // failed fit test shows.
  locator->m_bGlobalLocated1 = 1;
  EXPECT_EQ(locator->m_GlobalMarks1.State(), "[Y]");
  EXPECT_NEAR(locator->m_dOffsetX, 0.30, 1e-9);
  EXPECT_NEAR(locator->m_dOffsetY, -0.20, 1e-9);
  // The locator's own angle is in radians, and the scale below is a percentage: (1.0002 - 1) * 100
  // = 0.02.
  EXPECT_NEAR(locator->m_dAngle, 0.05 * kPi / 180, 1e-7);
  EXPECT_NEAR(locator->m_dScaleX, 0.02, 1e-6);
  // The last point lies outside the rectangle of the marks, so the transform must also hold beyond
  // them.
  for (const TPoint2d p : {TPoint2d{10, 10}, TPoint2d{190, 5}, TPoint2d{100, 75}, TPoint2d{3, 149}, TPoint2d{-5, 40}}) {
    double x = 0, y = 0;
    ASSERT_TRUE(locator->MapPoint(p.x, p.y, x, y, nullptr));
    const TPoint2d truth = pose.Apply(p.x, p.y);
    EXPECT_NEAR(x, truth.x, 1e-3);
    EXPECT_NEAR(y, truth.y, 1e-3);
  }
}

TEST_F(LocatorTest, ThreeMarksFitAsFourAndKeepTheirCount) {
  Measure(locator->m_GlobalMarks1, {{0, 0}, {200, 0}, {0, 150}});
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  // The fourth corner is added only for the calculation. If it stayed in the set, a later fit
  // would count it as a measured mark.
  EXPECT_EQ(locator->m_GlobalMarks1.m_nMarkCount, 3);
  EXPECT_TRUE(locator->m_shownDeformation.corners) << "three marks use the corner evaluation";
  EXPECT_NEAR(locator->m_shownDeformation.edgeTop, 0.02, 1e-6);
}

TEST_F(LocatorTest, TwoMarksUseTheUnitSquare) {
  const TPanelPose pose;
  Measure(locator->m_GlobalMarks1, {{0, 0}, {200, 0}}, pose);
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  EXPECT_FALSE(locator->m_shownDeformation.corners);
  double x0, y0, x1, y1;
  locator->m_pProjPlat1->Transform(0, 0, x0, y0);
  locator->m_pProjPlat1->Transform(1, 0, x1, y1);
  // Two marks span no area, so the figures come from the mapped edge (0, 0) to (1, 0). A mapped
  // length of 1.0002 would read as 0.02 %, and the angle is the slope of that edge.
  EXPECT_DOUBLE_EQ(locator->m_dScaleX, (std::hypot(x1 - x0, y1 - y0) - 1) * 100);
  EXPECT_DOUBLE_EQ(locator->m_dAngle, std::atan((y1 - y0) / (x1 - x0)));
}

TEST_F(LocatorTest, AScaleDeviationEqualToTheLimitIsTaggedBButCountsAsWithinIt) {
  Measure(locator->m_GlobalMarks1, kBoard);
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  // Taking the limit from the fitted deviation itself makes the two exactly equal, which a typed
  // number could not ensure. The fit has to run again because it is what sets the state tag.
  Global().MaxPermitScale = locator->m_GlobalMarks1.m_dScaleDev[0];
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  EXPECT_EQ(locator->m_GlobalMarks1.State(), "[B]");
  EXPECT_EQ(locator->IsScaleWithinLimit(), 1);
  EXPECT_EQ(locator->CheckScaleWithQuestion(), 1);
  EXPECT_TRUE(boxes.asked.empty());
  // Lowering the limit by a thousandth puts the same fit above it. No new fit is needed, since the
  // check compares the stored deviation with the current limit.
  Global().MaxPermitScale = locator->m_GlobalMarks1.m_dScaleDev[0] * 0.999;
  EXPECT_EQ(locator->IsScaleWithinLimit(), 0);
}

TEST_F(LocatorTest, AFailedFitKeepsTheOldTransformTagsNAndTheExecutorMapsNothing) {
  Measure(locator->m_GlobalMarks1, kBoard);
  locator->ApplyDeformation();
  ASSERT_TRUE(locator->IsLocated(1));
  double before[2];
  locator->m_pProjPlat1->Transform(50, 50, before[0], before[1]);
  // Every measured mark on one spot: nothing can be fitted.
  for (int i = 0; i < 4; ++i) locator->m_GlobalMarks1.SetMeasured(i, 5, 5);
  // Drops whatever the first, successful run may have asked, so that the count below belongs to
  // the failed fit alone.
  boxes.asked.clear();
  locator->ApplyDeformation();
  EXPECT_EQ(locator->m_GlobalMarks1.State(), "[N]");
  EXPECT_FALSE(locator->IsLocated(1));
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].text.find(",当前ModuleNum:1"), std::string::npos);
  double after[2];
  locator->m_pProjPlat1->Transform(50, 50, after[0], after[1]);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  double x = 0, y = 0;
  // A refusal still writes the outputs: x becomes the design value 50 instead of keeping its 0.
  // Callers must look at the return value, because the position alone seems usable.
  EXPECT_FALSE(locator->MapPoint(50, 50, x, y, nullptr));
  EXPECT_EQ(x, 50);
}

TEST_F(LocatorTest, AnUnrecognisedMarkIsNeverFitted) {
  Measure(locator->m_GlobalMarks1, kBoard);
  // One missing mark out of four is enough to refuse. The other three are not fitted as a
  // three-mark set.
  locator->m_GlobalMarks1.m_bRecognised[2] = 0;
  EXPECT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, "未识别完成，不能计算识别结果");
}

TEST_F(LocatorTest, ModuleRotationsFoldTheShortWay) {
  locator->m_ModuleMarks.resize(1);
  locator->m_ModuleMarks[0].Reset();
  locator->m_ModuleMarks[0].m_nMarkCount = 1;
  locator->m_bLocalLocated1 = 1;
  struct Case {
    // Angles near a half turn are folded by 180 degrees: 170 becomes -10 and -170 becomes 10,
    // while 150 and 20 are applied as they are. A set's angle is in degrees, unlike the locator's
    // own.
    double angle, applied;
  } cases[] = {{170, -10}, {-170, 10}, {150, 150}, {20, 20}};
  for (const Case& c : cases) {
    locator->m_ModuleMarks[0].m_dAngle = c.angle;
    double x = 0, y = 0;
    locator->TransformByModule(1, 0, x, y, 1);
    // The sign is reversed twice, here and in the expected Y, so (1, 0) ends at the cosine and
    // sine of the applied angle. For 170 that is about (0.985, -0.174).
    const double r = -c.applied * kPi / 180;
    EXPECT_NEAR(x, std::cos(r), 1e-9) << c.angle;
    EXPECT_NEAR(y, -std::sin(r), 1e-9) << c.angle;
  }
}

TEST_F(LocatorTest, ASmallOffsetChangesNoOriginAndLogsNothing) {
  process_test::LogRecorder log;
  TPanelPose pose;
  pose.dx = 0.005;
  pose.dy = -0.008;
  Measure(locator->m_GlobalMarks1, kBoard, pose);
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  int rangeShown = 0;
  locator->Panel().showWorkRange = [&rangeShown](int) { ++rangeShown; };
  const double measured = locator->m_GlobalMarks1.MeasuredX(1);
  locator->RecentreOriginAfterApply();
  EXPECT_EQ(rangeShown, 0);
  EXPECT_EQ(locator->m_GlobalMarks1.MeasuredX(1), measured) << "no shift, no refit";
  // Has to be checked before the second round, which writes this very line to the same recorder.
  EXPECT_FALSE(log.Has(locator_text::Text(locator_text::kRecentreOrigin)));

  Measure(locator->m_GlobalMarks1, kBoard);  // 0.30 / -0.20
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  locator->RecentreOriginAfterApply();
  EXPECT_EQ(rangeShown, 1);
  EXPECT_TRUE(log.Has(locator_text::Text(locator_text::kRecentreOrigin)));
  // The measured marks are moved with the origin and fitted again, so the offset drops to zero.
  // Without that the next use would apply the same shift twice.
  EXPECT_NEAR(locator->m_dOffsetX, 0, 1e-9) << "measured positions follow the shifted origin";
  EXPECT_NEAR(locator->m_dOffsetY, 0, 1e-9);
}

TEST_F(LocatorTest, ScaleQuestionsOfferTheButtonsOfTheOperationMode) {
  TPanelPose pose;
  pose.scale = 1.01;  // 1 %
  Measure(locator->m_GlobalMarks1, kBoard, pose);
  ASSERT_EQ(locator->CalcModuleResult(locator->m_GlobalMarks1, *locator->m_pProjPlat1), 1);
  fixture.store->Settings.Info.OperationMode = 1;
  // Only the first question gets a prepared answer. The second one, in mode 3, comes back as
  // kAnswerOk.
  boxes.answers = {CMarkLocator::kAnswerIgnore};
  EXPECT_EQ(locator->CheckScaleWithQuestion(), CMarkLocator::kAnswerIgnore);
  fixture.store->Settings.Info.OperationMode = 3;
  EXPECT_EQ(locator->CheckScaleWithQuestion(), CMarkLocator::kAnswerOk);
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[0].buttons, CMarkLocator::kButtonsAbortRetryIgnore);
  EXPECT_EQ(boxes.asked[1].buttons, CMarkLocator::kButtonsRetryCancel);
  EXPECT_NE(boxes.asked[1].text.find("1.00%"), std::string::npos) << boxes.asked[1].text;
}

TEST_F(LocatorTest, WithoutAnOperatorAQuestionIsRefused) {
  // No recorder is installed on this locator, so nobody can answer. The question must then count
  // as cancelled and not as accepted, or a panel beyond the limit would be processed unseen.
  CMarkLocator alone(fixture.store.get());
  TPanelPose pose;
  pose.scale = 1.01;
  Measure(alone.m_GlobalMarks1, kBoard, pose);
  ASSERT_EQ(alone.CalcModuleResult(alone.m_GlobalMarks1, *alone.m_pProjPlat1), 1);
  fixture.store->Settings.Info.OperationMode = 3;
  EXPECT_EQ(alone.CheckScaleWithQuestion(), CMarkLocator::kAnswerCancel);
}

// The two-axis time-out report names each axis before its line: "X Target position" in
// English, "X目标位置" in Chinese.
TEST(LocatorTexts, TheTwoAxisTimeOutLinesSeparateTheAxisInEnglish) {
  const std::string v[2] = {"1", "2"};
  const int status[2] = {0, 0};
  const int speed[2] = {10, 20};
  const double target[2] = {1, 2};
  const double position[2] = {1.5, 2.5};
  struct Case {
    int language;
    int platform;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 1, {"X Target position", "Y Target position", "X Target position and actual", "Y Axis speed"}},
      {0, 2, {"X Target position", "Y2 Target position", "Y2 Axis speed"}},
      {1, 1, {"X目标位置", "Y目标位置", "X轴速度"}},
  };
  for (const Case& c : cases) {
    // Called on the class, so the report depends on its arguments alone. Language 0 gives the
    // English lines and 1 the Chinese ones, and platform 2 names the second axis Y2.
    const std::string report =
        CMarkLocator::CameraTimeoutReport(c.language, c.platform, true, true, v, status, speed, target, position, 0.01,
                                          1000, nullptr);
    for (const std::string& line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report;
    // In English the axis letter needs a space after it, while the Chinese lines join it directly.
    // Finding the joined English form means the separator was lost.
    EXPECT_EQ(report.find("XTarget"), std::string::npos) << report;
    EXPECT_EQ(report.find("XAxis"), std::string::npos) << report;
  }
}

}  // namespace
