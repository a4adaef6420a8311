// The options dialog opened by its one-shot id (523): fixed values, the splitter's
// limits, help from F1 and the Help button, and profile files that leave the
// configuration folder where it is.

#include "engine/dialogs/options_dialog.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>

#include "engine/api/library_settings.h"
#include "engine/commands/command_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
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
    auto* grid = Child<QTableWidget>(d, 102);
    rows = grid->rowCount();
    grid->item(5, 1)->setText(QStringLiteral("2.5"));
    zoomAfter = grid->item(5, 1)->text();
    emptyCell = grid->item(0, 1)->text();
    crosshairCell = grid->item(2, 1)->text();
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
  files.answers = {std::u16string(u"/elsewhere/mine.vxr"), std::u16string(u"/elsewhere/yours.vxr")};
  WhenModal([](QWidget* d) {
    dt::Click(d, 907);
    dt::Click(d, 908);
    dt::Click(d, 2);
  });
  win->ExecCommand(523, 0);
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[0].filter, u"Vextral profile  (*.vxr)|*.vxr|");
  EXPECT_EQ(files.asked[0].folder, u"/etc/vextral");
  EXPECT_EQ(gx::Library().configFolder, u"/etc/vextral");
}

}  // namespace
}  // namespace gx::dlg
