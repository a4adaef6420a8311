// The options dialog opened by its one-shot id (523): fixed values, the splitter's
// limits, help from F1 and the Help button, and profile files that leave the
// configuration folder where it is.

#include "engine/dialogs/options_dialog.h"
#include "engine/view/grid_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QScreen>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "engine/api/library_settings.h"
#include "engine/commands/command_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

TEST(OptionsRules, FixedValuesAndSplitterLimits) {
  const struct {
    int id;
    const char16_t* text;
  } cells[] = {{1003, u"100"}, {1006, u"1.3"}, {1007, u"0.333"}, {1008, u"0.333"}, {1001, u""}, {1014, u""}};
  for (const auto& c : cells) EXPECT_EQ(OptionValueText(c.id, 100), c.text) << c.id;
  EXPECT_TRUE(OptionParse(1006, u"2.5"));
  EXPECT_FALSE(OptionParse(1001, u"1"));
  EXPECT_FALSE(TreeWidthAccepted(30, 550));
  EXPECT_TRUE(TreeWidthAccepted(31, 550));
  EXPECT_TRUE(TreeWidthAccepted(349, 550));
  EXPECT_FALSE(TreeWidthAccepted(350, 550));
}

class OptionsDialogTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallEngineDialogs();
    Show();
    TheOptionsPlace() = OptionsPlace{};
    if (GxEvent* ev = GetEventRec(101)) ev->proc = &Help;
    topics.clear();
  }
  void TearDown() override {
    if (GxEvent* ev = GetEventRec(101)) ev->proc = nullptr;
    SetFileDialogService(nullptr);
    CommandTest::TearDown();
  }
  static void Help(GxEvent* ev) { topics.push_back(ev->ints[0]); }
  static inline std::vector<int> topics;
};

TEST_F(OptionsDialogTest, OpensCentredTypedValuesAreDroppedAndHelpComesFromF1AndTheButton) {
  QSize size;
  QPoint at;
  QString zoomAfter, emptyCell, crosshairCell;
  int rows = 0;
  WhenModal([&](QWidget* d) {
    size = d->size();
    at = d->frameGeometry().topLeft();
    // The grid list: a header of 20 pixels, rows of 18; the value column right of
    // the name column. A click on a step's value opens its editor; what is typed is
    // read and dropped.
    CQvGridCtrl& g = OptionsGrid();
    QWidget* grid = Child(d, 102);
    ASSERT_NE(grid, nullptr);
    rows = g.DisplayCount();
    const int valueX = g.GetColumn(0)->width + 10;
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(valueX, 20 + 5 * 18 + 9));
    auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("2.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    zoomAfter = QString::fromStdU16String(g.GetRow(5)->GetText(g, 1));
    // What the value cells show: ink in row 5, none in rows 0 and 2.
    QCoreApplication::processEvents();
    const QImage shot = grid->grab().toImage();
    auto ink = [&](int row) {
      int n = 0;
      for (int y = 20 + row * 18 + 2; y < 20 + row * 18 + 16; ++y)
        for (int x = g.GetColumn(0)->width + 2; x < g.GetColumn(0)->width + g.GetColumn(1)->width - 3; ++x)
          n += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
      return n;
    };
    EXPECT_GT(ink(5), 0) << "the step shows its number";
    emptyCell = ink(0) > 0 ? QStringLiteral("ink") : QString();
    crosshairCell = ink(2) > 0 ? QStringLiteral("ink") : QString();
    // The crosshair size's cell opens no editor.
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(valueX, 20 + 2 * 18 + 9));
    EXPECT_FALSE(g.IsEditOpen());
    QTest::keyClick(Child(d, 101), Qt::Key_F1);
    dt::Click(d, 9);
    d->move(40, 50);
    dt::Click(d, 2);
  });
  win->ExecCommand(523, 0);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(size, QSize(550, 400));
  EXPECT_EQ(at, QPoint((screen.width() - 550) / 2, (screen.height() - 400) / 2));
  EXPECT_EQ(rows, 13);
  EXPECT_EQ(zoomAfter, QStringLiteral("1.3"));
  EXPECT_TRUE(emptyCell.isEmpty());
  EXPECT_TRUE(crosshairCell.isEmpty()) << "the crosshair size shows no value";
  EXPECT_EQ(topics, (std::vector<int>{66, 66}));
  QPoint reopened;
  WhenModal([&](QWidget* d) {
    reopened = d->frameGeometry().topLeft();
    dt::Click(d, 901);
  });
  win->ExecCommand(523, 0);
  EXPECT_EQ(reopened, QPoint(40, 50));
}

TEST_F(OptionsDialogTest, ProfilesNeverMoveTheConfigurationFolder) {
  gx::Library().configFolder = u"/etc/vextral";
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  GxScriptedMessageBoxes boxes;
  SetMessageBoxService(&boxes);
  files.answers = {std::u16string(u"/elsewhere/mine.vxr"), std::u16string(u"/elsewhere/yours.vxr")};
  WhenModal([](QWidget* d) {
    dt::Click(d, 907);
    dt::Click(d, 908);
    dt::Click(d, 2);
  });
  win->ExecCommand(523, 0);
  SetMessageBoxService(nullptr);
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[0].filter, u"Vextral profile  (*.vxr)|*.vxr|");
  EXPECT_EQ(files.asked[0].folder, u"/etc/vextral");
  EXPECT_EQ(gx::Library().configFolder, u"/etc/vextral");
}

// Load and Save have no profile to read or write (the options shown are fixed):
// after a file is chosen the operator is told that nothing was loaded or saved;
// a cancelled file dialog says nothing.
TEST_F(OptionsDialogTest, AChosenProfileIsAnnouncedAsNotLoadedOrNotSaved) {
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  GxScriptedMessageBoxes boxes;
  SetMessageBoxService(&boxes);
  files.answers = {std::u16string(u"/profiles/mine.vxr"), std::u16string(u"/profiles/yours.vxr"), std::nullopt,
                   std::nullopt};
  WhenModal([](QWidget* d) {
    dt::Click(d, 907);
    dt::Click(d, 908);
    dt::Click(d, 907);
    dt::Click(d, 908);
    dt::Click(d, 2);
  });
  win->ExecCommand(523, 0);
  SetMessageBoxService(nullptr);
  EXPECT_EQ(files.asked.size(), 4u);
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[0].text, u"Error of loading file\n/profiles/mine.vxr");
  EXPECT_EQ(boxes.asked[1].text, u"Error of saving file\n/profiles/yours.vxr");
  for (const auto& box : boxes.asked) {
    EXPECT_EQ(box.caption, u"System Parameters");
    EXPECT_EQ(box.type, gx::kMbOk | gx::kMbIconWarning);
  }
  EXPECT_FALSE(std::filesystem::exists("/profiles/yours.vxr"));
}

}  // namespace
}  // namespace gx::dlg
