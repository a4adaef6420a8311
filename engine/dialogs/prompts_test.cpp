// The text and value prompts driven as a user would.
#include <gtest/gtest.h>

#include <QLabel>

#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/view/prompt_services.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Odd sizes halve downward: 401 / 2 = 200 and 101 / 2 = 50 put the left edge at 250, and 150 - 25
// puts the top at 175. The rectangle is therefore read as left, top, width and height.
TEST(PromptPlace, CentredOnTheOwnerOrAtTheScreenPoint) {
  int left = 0, top = 0;
  TextPromptCorner({100, 50, 401, 301}, -1, -1, 101, 51, left, top);
  EXPECT_EQ(left, 100 + 200 - 50);
  EXPECT_EQ(top, 50 + 150 - 25);
  // Centring needs both coordinates to be -1. With -1 and 40 the pair is a real screen point and
  // comes back unchanged.
  TextPromptCorner({100, 50, 400, 300}, -1, 40, 100, 50, left, top);
  EXPECT_EQ(left, -1);
  EXPECT_EQ(top, 40);
}

TEST(PromptText, LongTextIsCutToTheBuffer) {
  // The capacity counts a terminator, so 4 leaves room for three characters. A capacity of 0 has
  // to give an empty text and not wrap below zero.
  EXPECT_EQ(CutToBuffer(u"abcdef", 4), u"abc");
  EXPECT_EQ(CutToBuffer(u"ab", 4), u"ab");
  EXPECT_EQ(CutToBuffer(u"ab", 0), u"");
}

class PromptDialogTest : public gx::test::WindowApiTest {};

TEST_F(PromptDialogTest, TextPromptCentresAndCutsTheTypedText) {
  host->setGeometry(200, 100, 420, 320);
  host->show();
  QRect seen;
  QString title, prompt;
  // Set up before the prompt is opened, because DlgInputText does not return until the click in
  // this handler ends the dialog.
  WhenModal([&](QWidget* d) {
    seen = d->frameGeometry();
    title = d->windowTitle();
    prompt = Child<QLabel>(d, 101)->text();
    EXPECT_EQ(Child<QLineEdit>(d, 102)->text(), QStringLiteral("start"));
    Type(d, 102, QStringLiteral("a much longer name"));
    Click(d, 1);
  });
  std::u16string text = u"start";
  // A capacity of 7 keeps six characters, so "a much longer name" comes back as "a much".
  EXPECT_TRUE(DlgInputText(host.get(), -1, -1, u"New name", u"Name:", text, 7));
  EXPECT_EQ(text, u"a much");
  EXPECT_EQ(title, QStringLiteral("New name"));
  EXPECT_EQ(prompt, QStringLiteral("Name:"));
  const QRect owner = host->frameGeometry();
  EXPECT_NEAR(seen.center().x(), owner.center().x(), 1);
  EXPECT_NEAR(seen.center().y(), owner.center().y(), 1);
}

TEST_F(PromptDialogTest, TextPromptTakesAnUnconvertedScreenPointAndCancelKeepsTheText) {
  QPoint seen;
  WhenModal([&](QWidget* d) {
    // Reads the corner the prompt asked for, not the frame's geometry, so the check does not
    // depend on where the window really lands.
    seen = d->property("requestedCorner").toPoint();
    Type(d, 102, QStringLiteral("changed"));
    Click(d, 2);
  });
  std::u16string text = u"kept";
  EXPECT_FALSE(DlgInputText(host.get(), -1, 40, u"T", u"P", text, 256));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(seen, QPoint(-1, 40));
}

TEST_F(PromptDialogTest, ValuePromptConfirmsOnEnterAndCancelsOnEsc) {
  bool noButtons = false;
  WhenModal([&](QWidget* d) {
    // With no buttons present, the prompt has to be ended by the keys sent to its field.
    noButtons = d->findChildren<QPushButton*>().isEmpty();
    auto* field = Child<QLineEdit>(d, 101);
    field->setText(QStringLiteral("12.5"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  std::u16string text;
  EXPECT_TRUE(DlgInputValue(host.get(), 10, 10, u"Value", text, 256));
  EXPECT_TRUE(noButtons);
  EXPECT_EQ(text, u"12.5");

  WhenModal([&](QWidget* d) {
    auto* field = Child<QLineEdit>(d, 101);
    field->setText(QStringLiteral("99"));
    QTest::keyClick(field, Qt::Key_Escape);
  });
  // The same string goes into the second run, so a cancelled "99" must leave the "12.5" confirmed
  // before.
  EXPECT_FALSE(DlgInputValue(host.get(), 10, 10, u"Value", text, 256));
  EXPECT_EQ(text, u"12.5");
}

TEST_F(PromptDialogTest, TheViewsQuestionsUseThePrompts) {
  InstallInputPrompts();
  int resource = 0;
  WhenModal([&](QWidget* d) {
    resource = d->objectName().toInt();
    Type(d, 102, QStringLiteral("3"));
    Click(d, 1);
  });
  GxValueRequest r;
  r.title = u"Input";
  r.prompt = u"Radius";
  r.owner = host.get();
  EXPECT_TRUE(ValueInputService().Ask(r));
  // The dialog's object name carries its resource number. The variable stays 0 if the question
  // never opens a prompt.
  EXPECT_EQ(resource, 1901);
  EXPECT_EQ(r.text, u"3");
  // The installed service outlives this test, so it is taken out again for the tests that follow.
  SetDefaultValueInputService(nullptr);
}

}  // namespace
}  // namespace gx::dlg
