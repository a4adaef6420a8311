// The block scale dialog: its rules without a window, then SCALEB in a view.
#include <gtest/gtest.h>

#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/dialogs/block_scale.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/entities/line.h"

#include <QLabel>

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The rows run in order on one model, so each also checks that the other axis kept what an earlier
// row set: the fourth row changes y to 1 and x is still 6 from the third. The centres are (-2 + 6)
// / 2 = 2 and (1 + 9) / 2 = 5.
TEST(BlockScaleRules, BaseMenusTakeTheSidesCentreOrBasePoint) {
  BlockScaleModel m(GxExtents{-2, 1, 6, 9}, 0.5, 0.25);
  EXPECT_EQ(m.BaseXText(), u"0.5");
  EXPECT_EQ(m.BaseYText(), u"0.25");
  const struct {
    bool vertical;
    int entry;
    double x, y;
  } steps[] = {{false, 1, -2, 0.25}, {false, 2, 2, 0.25}, {false, 3, 6, 0.25}, {true, 1, 6, 1},
               {true, 2, 6, 5},      {true, 3, 6, 9},     {false, 4, 0.5, 9},  {true, 4, 0.5, 0.25}};
  for (const auto& s : steps) {
    m.ChooseBase(s.vertical, s.entry);
    EXPECT_DOUBLE_EQ(m.BaseX(), s.x) << s.entry;
    EXPECT_DOUBLE_EQ(m.BaseY(), s.y) << s.entry;
  }
}

TEST(BlockScaleRules, OnlyAScaleAboveZeroOtherThanOneChangesTheBlockAndTheValueStays) {
  // The remembered scale is static and outlives each test, so it is set here and restored at the
  // end.
  BlockScaleModel::LastScale() = 1.0;
  const struct {
    const char16_t* typed;
    bool scales;
  } cases[] = {{u"abc", false}, {u"1", false}, {u"0", false}, {u"-2", false}, {u"2.5", true}, {u"1.0000001", true}};
  for (const auto& c : cases) {
    BlockScaleModel m(GxExtents{0, 0, 100, 100}, 0, 0);
    m.Confirm(c.typed, u"1", u"x");
    EXPECT_EQ(m.Scales(), c.scales) << std::string(c.typed, c.typed + 1);
    EXPECT_DOUBLE_EQ(m.BaseY(), 0.0);
  }
  // The loop's last confirmed scale, 1.0000001, is the remembered one here; it counts as a change,
  // yet its text is rounded to "1.0".
  EXPECT_EQ(BlockScaleModel(GxExtents{}, 0, 0).ScaleText(), u"1.0");
  BlockScaleModel m(GxExtents{}, 0, 0);
  m.Confirm(u"2.5", u"0", u"0");
  EXPECT_EQ(BlockScaleModel(GxExtents{}, 0, 0).ScaleText(), u"2.5");
  BlockScaleModel::LastScale() = 1.0;
}

class BlockScaleDialogTest : public gx::test::WindowApiTest {};

// The base (10, 10) is the line's start, so x1 stays at 10 while x2 becomes 10 + (20 - 10) * 2 =
// 30. The erased line must keep its coordinates.
TEST_F(BlockScaleDialogTest, TypedScaleScalesTheShownBlockAboutTheChosenBase) {
  BlockScaleModel::LastScale() = 1.0;
  ShowModelAtUnitScale();
  GxDbLine* line = AddLine({10, 10}, {20, 10});
  GxDbLine* gone = AddLine({0, 0}, {1, 1});
  gone->SetErased(true);
  model->UpdateExtents();
  QString blockLine;
  // The handler has to be in place before ScaleBlockDialog is called, because that call does not
  // return until the dialog has closed.
  WhenModal([&](QWidget* d) {
    blockLine = Child<QLabel>(d, 101)->text();
    Type(d, 103, QStringLiteral("2"));
    Type(d, 106, QStringLiteral("10"));
    Type(d, 109, QStringLiteral("10"));
    Click(d, 1);
  });
  EXPECT_TRUE(ScaleBlockDialog(W()));
  EXPECT_TRUE(blockLine.endsWith(QStringLiteral("\"*Model_Space\""))) << "the block's own name: " << blockLine.toStdString();
  EXPECT_DOUBLE_EQ(line->x2, 30.0);
  EXPECT_DOUBLE_EQ(line->x1, 10.0);
  EXPECT_DOUBLE_EQ(gone->x2, 1.0);

  // abc reads as 0: nothing is scaled; nor under the edit lock.
  for (const char* typed : {"abc", "3"}) {
    // 3 is a valid factor, so in this round only the lock can be the reason for the false result.
    if (typed[0] == '3') drawing->SetLocked(true);
    WhenModal([typed](QWidget* d) {
      Type(d, 103, QString::fromUtf8(typed));
      Click(d, 1);
    });
    EXPECT_FALSE(ScaleBlockDialog(W()));
    EXPECT_DOUBLE_EQ(line->x2, 30.0);
  }
  BlockScaleModel::LastScale() = 1.0;
}

}  // namespace
}  // namespace gx::dlg
