// The four-answer question driven by keys, the close box and its owner's place.
#include <gtest/gtest.h>

#include <QLabel>

#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/ask_yes_no_all.h"
#include "engine/dialogs/dialog_test_support.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The second case halves an odd positive rest: 401 - 200 = 201 gives 100. In the third, 100 - 201
// = -101 gives -51 and so -551, and 100 - 103 = -3 gives -2 and so 8.
TEST(AskCornerRule, CentresOverTheOwnerRoundingHalvesDown) {
  struct Case {
    int ownerLeft, ownerTop, ownerW, ownerH, w, h, left, top;
  } cases[] = {
      {100, 50, 400, 300, 200, 100, 200, 150},
      {0, 0, 401, 301, 200, 100, 100, 100},
      // A dialog wider than its owner: the odd half goes left, not towards zero.
      {-500, 10, 100, 100, 201, 103, -551, 8},
  };
  for (const Case& c : cases) {
    int left = 0, top = 0;
    AskCorner(c.ownerLeft, c.ownerTop, c.ownerW, c.ownerH, c.w, c.h, left, top);
    EXPECT_EQ(left, c.left) << c.ownerLeft;
    EXPECT_EQ(top, c.top) << c.ownerLeft;
  }
}

class AskYesNoAllTest : public gx::test::WindowApiTest {};

// Return is sent to the dialog and not to a button, so the answer 902 also shows that Yes is the
// default.
TEST_F(AskYesNoAllTest, EnterEscAndTheCloseBoxAnswer902Then2Then16) {
  host->setGeometry(10, 20, 420, 320);
  host->show();
  QString caption, text, yes;
  Qt::Alignment alignment;
  // Texts and alignment are copied out here because the dialog is gone once DlgAskYesNoAll
  // returns.
  WhenModal([&](QWidget* d) {
    caption = d->windowTitle();
    text = Child<QLabel>(d, 101)->text();
    alignment = Child<QLabel>(d, 101)->alignment();
    yes = Child<QPushButton>(d, 902)->text();
    QTest::keyClick(d, Qt::Key_Return);
  });
  EXPECT_EQ(DlgAskYesNoAll(host.get(), u"DG_NOT_A_KEY", u"Redefine %s?"), 902);
  // The caption is the caller's text, not a key to look up.
  EXPECT_EQ(caption, QStringLiteral("DG_NOT_A_KEY"));
  // The placeholder must come through as it is: the text is shown, not formatted.
  EXPECT_EQ(text, QStringLiteral("Redefine %s?"));
  EXPECT_TRUE(alignment & Qt::AlignHCenter) << "the question is centred";
  EXPECT_EQ(yes, QStringLiteral("Yes"));

  WhenModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(DlgAskYesNoAll(host.get(), u"Q", u"T"), 2);
  WhenModal([](QWidget* d) { d->close(); });
  EXPECT_EQ(DlgAskYesNoAll(host.get(), u"Q", u"T"), 16);
  // Pairs of the button pressed and the answer expected. Yes is left out because the Return key
  // has covered it.
  const std::pair<int, int> pressed[] = {{903, 903}, {904, 904}, {905, 905}};
  for (auto [id, answer] : pressed) {
    WhenModal([id = id](QWidget* d) { Click(d, id); });
    EXPECT_EQ(DlgAskYesNoAll(host.get(), u"Q", u"T"), answer);
  }
}

// The dialog's frame is read while it is open and compared with the owner's frame afterwards.
TEST_F(AskYesNoAllTest, OpensCentredOverAnOffCentreOwner) {
  host->setGeometry(30, 40, 700, 500);
  host->show();
  QRect seen;
  WhenModal([&](QWidget* d) {
    seen = d->frameGeometry();
    Click(d, 904);
  });
  EXPECT_EQ(DlgAskYesNoAll(host.get(), u"Q", u"T"), 904);
  const QRect owner = host->frameGeometry();
  // One pixel of slack, since both the halving in AskCorner and the centre of a QRect round to
  // whole pixels.
  EXPECT_NEAR(seen.center().x(), owner.center().x(), 1);
  EXPECT_NEAR(seen.center().y(), owner.center().y(), 1);
}

}  // namespace
}  // namespace gx::dlg
