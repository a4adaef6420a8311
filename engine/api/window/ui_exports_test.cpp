/*
 * Tests the value dialog, the client size query, the lining up of dialog controls and the help
 * call. The modal dialog is answered by a timer armed before the call that opens it, and help
 * requests go to a recording function in place of a real viewer.
 */
#include "engine/api/window/ui_exports.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "engine/api/window/window_test_support.h"

namespace {

using gx::test::WindowApiTest;

// Answers the next modal dialog: types the text and presses OK, or cancels it.
void AnswerNextDialog(const QString& text, bool ok) {
  // gxDgGetValue does not return until its dialog closes, so the answer is queued first and runs
  // once the dialog's event loop turns.
  QTimer::singleShot(0, [text, ok] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "1901");
    auto* edit = dialog->findChild<QLineEdit*>("edit");
    ASSERT_NE(edit, nullptr);
    // Both answered dialogs must open with "start"; the second one shows that the cancelled "12.5"
    // was not kept.
    EXPECT_EQ(edit->text(), "start");
    edit->setText(text);
    ok ? dialog->accept() : dialog->reject();
  });
}

TEST_F(WindowApiTest, ValueDialogKeepsTheTextOnlyOnOk) {
  gx::Library().valueDialogText = u"start";
  AnswerNextDialog("12.5", false);
  EXPECT_EQ(gxDgGetValue(window, -1, -1, u"Offset", u"Distance:"), 0);
  EXPECT_EQ(gx::Library().valueDialogText, u"start");
  AnswerNextDialog("12.5", true);
  ASSERT_EQ(gxDgGetValue(host.get(), 10, 10, u"Offset", u"Distance:"), 1);
  EXPECT_EQ(gx::PropRegister().Text(), u"12.5");
  EXPECT_EQ(gx::Library().valueDialogText, u"12.5");
  // Neither a host widget nor an engine window, so the call fails with error code 1 before a
  // dialog opens, and no answer is queued.
  int notAWidget = 0;
  EXPECT_EQ(gxDgGetValue(&notAWidget, 0, 0, u"", u""), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

TEST_F(WindowApiTest, ClientSizeOfHostWidgetsOnly) {
  int w = -1, h = -1;
  ASSERT_EQ(gxGetClientSize(host.get(), &w, &h), 1);
  EXPECT_EQ(w, 420);
  EXPECT_EQ(h, 320);
  // The 420 and 320 from the first call are overwritten with 0.
  EXPECT_EQ(gxGetClientSize(window, &w, &h), 0);  // an engine window is no host widget
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(WindowApiTest, ControlsLineUpWithThePlaceholder) {
  QWidget dialog;
  auto* a = new QPushButton(&dialog);
  a->setObjectName("1");
  a->setGeometry(10, 5, 50, 20);
  auto* b = new QPushButton(&dialog);
  b->setObjectName("2");
  b->setGeometry(70, 5, 40, 20);
  auto* place = new QWidget(&dialog);
  place->setGeometry(100, 40, 80, 20);  // right edge at 179
  // No control is named 99; it is skipped and the button 2 counts as the last.
  const int ids[] = {1, 2, 99};
  gx::AlignDlgItemsToPlaceholder(&dialog, ids, 3, place);
  // Its right edge was 70 + 40 - 1 = 109, so both buttons move by 70.
  EXPECT_EQ(b->geometry().right(), 179);
  EXPECT_EQ(b->x() - a->x(), 60);  // the distance stays
  EXPECT_EQ(a->width(), 50);
  EXPECT_TRUE(place->isHidden());
}

}  // namespace

namespace {

// An opener is a plain function pointer and cannot capture, so what it records is kept outside the
// test.
std::vector<std::u16string> helpAsked;
bool helpTakes = true;

bool RecordHelp(const std::u16string& location) {
  helpAsked.push_back(location);
  return helpTakes;
}

TEST_F(WindowApiTest, HelpOpensTheHelpFileAtItsTopic) {
  gx::SetHelpOpener(&RecordHelp);
  helpAsked.clear();
  helpTakes = true;
  // The folder already ends with a slash, and the expected paths show that no second one is added.
  gx::Library().programFolder = u"/opt/corvane/";
  gx::Library().helpFile = u"Vextral.chm";
  EXPECT_EQ(gxHelp(u"layers.htm"), 1);
  EXPECT_EQ(gxHelp(nullptr), 1);
  EXPECT_EQ(gxHelp(u""), 1);
  const std::vector<std::u16string> want = {u"/opt/corvane/Vextral.chm::/layers.htm",
                                            u"/opt/corvane/Vextral.chm::default.htm",
                                            u"/opt/corvane/Vextral.chm::default.htm"};
  EXPECT_EQ(helpAsked, want);
  helpTakes = false;  // no viewer
  EXPECT_EQ(gxHelp(u"layers.htm"), 0);
  // The opener is kept for the whole process, so the desktop's is put back for later tests.
  gx::SetHelpOpener(nullptr);
}

}  // namespace
