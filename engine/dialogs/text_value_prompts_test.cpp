// The multi-line text editor, the arc radius prompt and the smooth-connect radii,
// driven as a user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/mtext_editor.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/named_modal_test_support.h"
#include "engine/dialogs/text_value_prompts.h"
#include "engine/entities/arc.h"
#include "engine/view/context_menu.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
constexpr double kHalfTurn = 3.14159265358979323846;

class TextValuePromptsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
  }
  // Types into the editor's field and presses the button.
  static void EditAndPress(const QString& typed, int button) {
    // The values are captured by copy because the handler runs after this function has returned,
    // when the dialog opens.
    WhenModal([typed, button](QWidget* d) {
      Child<QPlainTextEdit>(d, 102)->setPlainText(typed);
      Click(d, button);
    });
  }
};

// The first case types twelve letters against a capacity of 10 and keeps nine, one place being the
// terminator's. The others cover a line break stored as CR LF, Cancel keeping "abc", and an empty
// text being a valid result.
TEST_F(TextValuePromptsTest, TheEditorKeepsCapacityLessOneAndCancelKeepsTheText) {
  const struct {
    const char* typed;
    int button;
    int capacity;
    bool result;
    const char16_t* after;
  } cases[] = {{"abcdefghijkl", 1, 10, true, u"abcdefghi"},
               {"two\nlines", 1, 100, true, u"two\r\nlines"},
               {"changed", 2, 100, false, u"abc"},
               {"", 1, 100, true, u""}};
  for (const auto& c : cases) {
    std::u16string text = u"abc";
    EditAndPress(QString::fromUtf8(c.typed), c.button);
    EXPECT_EQ(DlgMTextEdit(host.get(), u"Title", text, c.capacity, true), c.result) << c.typed;
    EXPECT_EQ(text, c.after) << c.typed;
  }
}

// Presses Enter in both modes. Without the flag that key closes the dialog, so clicking OK is
// needed only in the other mode, where Enter added a line break instead.
TEST_F(TextValuePromptsTest, EnterConfirmsOnlyWithoutTheNewLineFlag) {
  for (bool newLines : {false, true}) {
    bool stillOpen = false;
    WhenModal([&](QWidget* d) {
      auto* field = Child<QPlainTextEdit>(d, 102);
      field->setPlainText(QStringLiteral("x"));
      // Setting the text leaves the cursor at its start; without this move the break would come
      // before the "x" and the expected "x\r\n" would not match.
      field->moveCursor(QTextCursor::End);
      QTest::keyClick(field, Qt::Key_Return);
      stillOpen = d->isVisible();
      if (stillOpen) Click(d, 1);
    });
    std::u16string text;
    EXPECT_TRUE(DlgMTextEdit(host.get(), u"T", text, 50, newLines));
    EXPECT_EQ(stillOpen, newLines);
    EXPECT_EQ(text, newLines ? u"x\r\n" : u"x");
  }
}

// Goes through EditMText rather than calling the dialog, so it fails if the installation did not
// fill the command's hook.
TEST_F(TextValuePromptsTest, TheMTextCommandsEditorIsTheDialog) {
  QString title;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    Child<QPlainTextEdit>(d, 102)->setPlainText(QStringLiteral("leader text"));
    Click(d, 1);
  });
  std::u16string text;
  EXPECT_TRUE(EditMText(W(), u"Leader", text, 64));
  EXPECT_EQ(title, QStringLiteral("Leader"));
  EXPECT_EQ(text, u"leader text");
}

// Every arc starts with radius 5 around the origin. A quarter or three-quarter turn has the chord
// 5 * sqrt(2) = 7.0711, and the minor sweep for a new radius r is 2 * asin(chord / 2 / r), about
// 0.7227 for r = 10; the major sweep is the full turn less that.
TEST(ArcRadius, NewRadiiKeepTheEndsAndTheBulgeSide) {
  const struct {
    double start, sweep, radius;
    bool ok;
    double sweepAfter;
  } cases[] = {
      {0, kHalfTurn, 5, true, kHalfTurn},                     // the half circle again
      {0, kHalfTurn, 4, false, kHalfTurn},                    // below half the chord
      {0, kHalfTurn / 2, 10, true, 2 * std::asin(7.0710678118654755 / 2 / 10)},  // minor stays minor
      {0, -kHalfTurn / 2, 10, true, -2 * std::asin(7.0710678118654755 / 2 / 10)},  // clockwise stays
      // An old major arc: the nearer midpoint decides, so a slightly larger radius keeps
      // the major arc and a much larger one gives the minor arc.
      {0, 1.5 * kHalfTurn, 5.5, true, 2 * kHalfTurn - 2 * std::asin(7.0710678118654755 / 2 / 5.5)},
      {0, 1.5 * kHalfTurn, 10, true, 2 * std::asin(7.0710678118654755 / 2 / 10)},
  };
  for (const auto& c : cases) {
    CGeArc arc;
    ASSERT_TRUE(arc.Set(CGePoint(0, 0), 5, c.start, c.sweep));
    // The ends are saved first because the call rewrites centre, start and sweep, and the checks
    // below need the old positions.
    const CGePoint s = arc.StartPoint(), e = arc.EndPoint();
    EXPECT_EQ(ApplyArcRadius(arc, c.radius), c.ok) << c.sweep << " r " << c.radius;
    EXPECT_NEAR(arc.sweep, c.sweepAfter, 1e-9) << c.sweep << " r " << c.radius;
    EXPECT_NEAR(arc.StartPoint().x, s.x, 1e-9);
    EXPECT_NEAR(arc.EndPoint().y, e.y, 1e-9);
  }
}

// The ends of a half circle of radius 5 are 10 apart, so the smallest radius is 5. The prompt must
// name it, answer 4 by asking again and accept 5.
TEST_F(TextValuePromptsTest, ASemicircleOffersRMinFiveAndFourAsksAgain) {
  auto* arc = static_cast<GxDbArc*>(model->NewEntity(gx::kTypeArc));
  ASSERT_TRUE(arc->Set(CGePoint(10, 10), 5, 0, kHalfTurn));
  QString prompt, offered;
  int opened = 0;
  std::function<void(QWidget*)> answer = [&](QWidget* d) {
    ++opened;
    if (opened == 1) {
      if (auto* line = Child<QLabel>(d, 101)) prompt = line->text();
      if (auto* field = Child<QLineEdit>(d, 102)) offered = field->text();
      Type(d, 102, QStringLiteral("4"));
      // The next handler is armed before the OK click, since that click lets the prompt loop open
      // its second dialog. The handler is a named std::function so that it can pass itself on, and
      // it outlives both openings.
      WhenNamedModal(QStringLiteral("1901"), answer);
    } else {
      Type(d, 102, QStringLiteral("5"));
    }
    Click(d, 1);
  };
  WhenNamedModal(QStringLiteral("1901"), answer);
  EXPECT_TRUE(ArcRadiusDialog(W(), arc));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(offered, QStringLiteral("5.0"));
  EXPECT_EQ(prompt, QStringLiteral("R min = 5.0"));
  EXPECT_NEAR(arc->radius, 5, 1e-9);
  EXPECT_NEAR(std::fabs(arc->sweep), kHalfTurn, 1e-6);
}

// A field that does not scan gives 0 and does not block the button, hence "abc" ends as 0.0.
TEST_F(TextValuePromptsTest, SmoothConnectReadsBothRadiiAndTheCloseBoxKeepsThem) {
  double optimal = 7, minimal = 3;
  WhenModal([](QWidget* d) {
    Type(d, 1006, QStringLiteral("12.5"));
    Type(d, 308, QStringLiteral("abc"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgSmoothConnect(host.get(), optimal, minimal));
  EXPECT_DOUBLE_EQ(optimal, 12.5);
  EXPECT_DOUBLE_EQ(minimal, 0.0);

  // The typed 99 must be lost: the fields are read by the button's confirm step, which closing the
  // window passes by.
  WhenModal([](QWidget* d) {
    Type(d, 1006, QStringLiteral("99"));
    d->close();
  });
  EXPECT_FALSE(DlgSmoothConnect(host.get(), optimal, minimal));
  EXPECT_DOUBLE_EQ(optimal, 12.5);
}

}  // namespace
}  // namespace gx::dlg
