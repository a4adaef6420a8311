// The sharpness auto focus on a model focus axis whose sharpness follows a curve.

#include "app/settings/sharpness_focus.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/settings/settings_test_support.h"

namespace {

// Model axis that jumps to its target at once and reads its sharpness from curve at that position,
// so a search runs without hardware and its result follows from the curve alone. The tests change
// curve, arrives and head to steer a case.
class CModelFocusAxis : public settings::ISharpnessMachine {
 public:
  void ShowCamera() override {}
  // Records the height and moves there even when arrives is false, so a failed arrival differs
  // only in the returned value. MoveZ below records nothing, which keeps moves a list of the
  // awaited heights.
  bool MoveZAndWait(CThreadRunner*, double z, double, int) override {
    moves.push_back(z);
    position = z;
    return arrives;
  }
  void MoveZ(double z) override { position = z; }
  bool ZOnLimit() override { return false; }
  double Sharpness() override { return curve(position); }
  double CurrentZ() override { return position; }
  void Wait(int) override {}
  int CurrentHead() override { return head; }
  int CurrentPlatform() override { return 1; }
  void ReselectPlatform() override { reselected = true; }
  // Sharp strictly between 0.25 and 0.75. On a 0.2 grid that gives 0 at 0.2, 1 at 0.4 and 0.6, and
  // 0 at 0.8.
  std::function<double(double)> curve = [](double z) { return std::fabs(z - 0.5) < 0.25 ? 1.0 : 0.0; };
  std::vector<double> moves;
  double position = 0;
  bool arrives = true;
  bool reselected = false;
  int head = 1;
};

class SharpnessFocus : public ::testing::Test {
 protected:
  // Language 3 is neither 1 nor 2, so the expected texts below are the English ones.
  void SetUp() override {
    store.store.GlobalPara.Info.RecognizeDelay = 0;
    store.store.Settings.Info.Language = 3;
  }
  // Runs one search to its end and returns the focus, or nothing when none was found. The ended
  // callback refers to locals of this call, so the wait must succeed before they go out of scope.
  // A second call on the same object installs a fresh callback.
  std::optional<double> Run(settings::CSharpnessFocus& focus) {
    std::optional<double> result;
    bool ended = false;
    focus.ended = [&](std::optional<double> r, bool again) { result = r, ended = true, runAgain = again; };
    EXPECT_TRUE(focus.Start());
    EXPECT_TRUE(focus.WaitFinished(10000));
    EXPECT_TRUE(ended);
    return result;
  }
  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  CModelFocusAxis axis;
  bool runAgain = false;
};

// Four heights are visited: 0.2, 0.4, 0.6 and 0.8, reading 0, 1, 1, 0. The zone rises at 0.4 and
// falls at 0.8, so the result is (0.4 + 0.8) / 2 = 0.6, and 1.0 is not visited.
TEST_F(SharpnessFocus, TheSharpZoneIsHalvedBetweenItsEdges) {
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.start = 0, focus.end = 1, focus.step = 0.2, focus.tolerance = 0.2;
  const std::optional<double> sharp = Run(focus);
  ASSERT_TRUE(sharp);
  EXPECT_TRUE(runAgain) << "a found focus offers Run again";
  EXPECT_NEAR(*sharp, 0.6, 1e-9) << "rising at 0.4, falling at 0.8";
  EXPECT_EQ(boxes.Texts().back(), "Looking for focus ends");
  ASSERT_EQ(axis.moves.size(), 4u);
  EXPECT_NEAR(axis.moves.front(), 0.2, 1e-12) << "the start itself is never measured";
}

// A flat zero curve has no edge that could stop the search early, so the walk covers the whole
// range: 0.2, 0.4, 0.6, 0.8, 1.0, with the end included.
TEST_F(SharpnessFocus, FivePositionsFromZeroToOne) {
  axis.curve = [](double) { return 0.0; };
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.start = 0, focus.end = 1, focus.step = 0.2;
  EXPECT_FALSE(Run(focus));
  ASSERT_EQ(axis.moves.size(), 5u);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(axis.moves[k], 0.2 * (k + 1), 1e-12);
  EXPECT_EQ(boxes.Texts().back(), "There is no zero at both ends, please expand the search range");
  EXPECT_FALSE(runAgain) << "Run waits for Stop";
}

TEST_F(SharpnessFocus, EndBelowStartMovesNothing) {
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.start = 1, focus.end = 0;
  EXPECT_FALSE(Run(focus));
  EXPECT_TRUE(axis.moves.empty());
  EXPECT_EQ(boxes.Texts().back(), "There is no zero at both ends, please expand the search range");
}

// With sharpness 1 everywhere the first height, 0.2, is already sharp and the search stops after
// that one move. The second curve is 0 at 0.2 and sharp from 0.4 up to the end, so a rising edge
// exists but no falling one.
TEST_F(SharpnessFocus, SharpAtTheFirstStepOrNeverFallingGivesNoResult) {
  axis.curve = [](double) { return 1.0; };
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.start = 0, focus.end = 1, focus.step = 0.2;
  EXPECT_FALSE(Run(focus));
  EXPECT_EQ(axis.moves.size(), 1u);
  EXPECT_NE(boxes.Texts().back().find("initial sharpness"), std::string::npos);
  EXPECT_TRUE(runAgain);
  axis.moves.clear();
  axis.curve = [](double z) { return z > 0.3 ? 1.0 : 0.0; };
  EXPECT_FALSE(Run(focus));
  EXPECT_EQ(boxes.Texts().back(), "There is no zero at both ends, please expand the search range");
}

TEST_F(SharpnessFocus, AHeightThatWasNotReachedIsNotMeasured) {
  axis.arrives = false;
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.start = 0, focus.end = 1, focus.step = 0.2;
  EXPECT_FALSE(Run(focus));
  EXPECT_TRUE(focus.measured.empty());
}

// The queued 0 answers No to the first question. No new answer is queued for the second call,
// which is accepted. Head 2 sends the focus to ZFCC2 and HeadHeight2, and the search end 4 is
// stored along with it.
TEST_F(SharpnessFocus, SynchronizingStoresTheFocusOfTheCurrentHead) {
  settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
  focus.sharp = 2.5, focus.start = 1, focus.end = 4;
  boxes.answers = {0};
  EXPECT_FALSE(focus.SynchronizeFocus()) << "No stores nothing";
  axis.head = 2;
  EXPECT_TRUE(focus.SynchronizeFocus());
  EXPECT_DOUBLE_EQ(store.store.DevicePara.Info.ZFCC2.Get(), 2.5);
  EXPECT_DOUBLE_EQ(store.store.DevicePara.Info.HeadHeight2.Get(), 2.5);
  EXPECT_DOUBLE_EQ(store.store.ControlPara.Info.EndZ.Get(), 4);
  EXPECT_TRUE(axis.reselected);
  EXPECT_EQ(boxes.Texts().back(), "Save successfully!");
}

// The two questions before storing, in the interface language.
TEST_F(SharpnessFocus, TheStoreQuestionsFollowTheInterfaceLanguage) {
  const struct {
    int language;
    const char* focus;
    const char* thickness;
  } cases[] = {
      {1, "点击'是(Y)',则同步保存焦点，'否(N)'则不同步保存", "点击'是(Y)',则同步保存板子厚度，'否(N)'则不同步保存"},
      {2, "點選'是(Y)',則同步儲存焦點，'否(N)'則不同步儲存", "點選'是(Y)',則同步儲存板子厚度，'否(N)'則不同步儲存"},
      {0, "Click 'yes' (y)' to save the focus synchronously, and 'no' (n) 'to not save synchronously",
       "Click 'Yes (y)' to save the board thickness synchronously, and 'no (n)' to not save synchronously"},
  };
  for (const auto& c : cases) {
    store.store.Settings.Info.Language = c.language;
    settings::CSharpnessFocus focus(boxes.Services(store.store), axis);
    // Answering No to both questions shows no further box, so the last recorded text is the
    // question itself.
    boxes.answers = {0, 0};
    EXPECT_FALSE(focus.SynchronizeFocus());
    EXPECT_EQ(boxes.Texts().back(), c.focus) << c.language;
    EXPECT_FALSE(focus.SynchronizeThickness());
    EXPECT_EQ(boxes.Texts().back(), c.thickness) << c.language;
  }
}

}  // namespace
