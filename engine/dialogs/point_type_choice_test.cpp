// The point type choice: its rules without a window, then the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/point_type_choice.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/point.h"
#include "engine/database/block.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The field drops the sign and the kind shows it instead: -5.0 reads "5.0" and relative. Four
// decimals are rounded, not cut, so 2.12345 ends in 35, and zero keeps one decimal.
TEST(PointTypeRules, SizeFieldAndKindFollowTheSign) {
  const struct {
    double size;
    const char16_t* text;
    bool relative;
  } cases[] = {{-5.0, u"5.0", true}, {2.12345, u"2.1235", false}, {0.0, u"0.0", true}};
  for (const auto& c : cases) {
    PointTypeModel m(3, c.size);
    EXPECT_EQ(m.SizeText(), c.text);
    EXPECT_EQ(m.Relative(), c.relative);
  }
}

TEST(PointTypeRules, ConfirmedSizeIsNonNegativeOrNegativeWhenRelative) {
  const struct {
    const char16_t* typed;
    bool relative;
    double stored;
  } cases[] = {{u"5", true, -5.0}, {u"-4", false, 4.0}, {u"-4", true, -4.0}, {u"abc", false, 0.0},
               // Only 11 characters are read.
               {u"123456789012", false, 12345678901.0}};
  for (const auto& c : cases) {
    // Starts from size 1.0, so the 0.0 expected for "abc" proves that unreadable text does not
    // keep the old size.
    PointTypeModel m(3, 1.0);
    m.Confirm(c.typed, c.relative);
    EXPECT_DOUBLE_EQ(m.Size(), c.stored);
  }
  EXPECT_DOUBLE_EQ(PointStyleSizeFromChoice(0.0), -1.0);
  EXPECT_DOUBLE_EQ(PointStyleSizeFromChoice(-5.0), -5.0);
}

// Base type 4 replaces 2, toggling option 0 clears the 32 that was set, and toggling option 3 sets
// 256. The bits of 0x1200 lie above all of these and must come through unchanged.
TEST(PointTypeRules, BaseTypeAndOptionsLeaveHigherBitsAlone) {
  PointTypeModel m(0x1200 | 32 | 2, 1.0);
  EXPECT_EQ(m.BaseType(), 2);
  EXPECT_TRUE(m.Option(0));
  m.SetBaseType(4);
  m.ToggleOption(0);
  m.ToggleOption(3);
  EXPECT_EQ(m.Type(), 0x1200 | 256 | 4);
}

class PointTypeDialogTest : public gx::test::WindowApiTest {};

// The first run picks base type 2 in place of 3 and ticks box 106, option 2, which adds 128; 0x400
// stays. Size 5 with the second kind is stored as -5. The second run must show those values again.
TEST_F(PointTypeDialogTest, FivePercentIsStoredNegativeAndReopensAsFivePercent) {
  std::int32_t type = 0x400 | 3;
  double size = 2.0;
  std::int32_t previewMode = -1;
  QString pointLabel;
  WhenModal([&](QWidget* d) {
    pointLabel = Child<QLabel>(d, 101)->text();
    Child<QComboBox>(d, 102)->setCurrentIndex(2);
    auto* preview = dynamic_cast<PreviewFrame*>(Child(d, 113));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Shown(), nullptr);
    auto* point = static_cast<GxDbPoint*>(preview->Shown()->FirstEntity());
    ASSERT_NE(point, nullptr);
    Click(d, 106);
    // Read before OK is clicked, so it shows that the preview's point follows each choice at once.
    previewMode = point->mode;
    Type(d, 110, QStringLiteral("5"));
    Child<QComboBox>(d, 111)->setCurrentIndex(1);
    Click(d, 1);
  });
  ASSERT_TRUE(DlgSetPointType(host.get(), type, size));
  EXPECT_DOUBLE_EQ(size, -5.0);
  EXPECT_EQ(type, 0x400 | 128 | 2);
  EXPECT_EQ(previewMode, 0x400 | 128 | 2);
  EXPECT_EQ(pointLabel, QStringLiteral("Point "));
  QString shown;
  int kind = -1, base = -1;
  bool rhomb = false;
  WhenModal([&](QWidget* d) {
    shown = Child<QLineEdit>(d, 110)->text();
    kind = Child<QComboBox>(d, 111)->currentIndex();
    base = Child<QComboBox>(d, 102)->currentIndex();
    rhomb = Child<QCheckBox>(d, 106)->isChecked();
    // A new size is typed and the dialog then closed without OK; the size must still be -5
    // afterwards.
    Type(d, 110, QStringLiteral("9"));
    d->close();
  });
  EXPECT_FALSE(DlgSetPointType(host.get(), type, size));
  EXPECT_EQ(shown, QStringLiteral("5.0"));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(base, 2);
  EXPECT_TRUE(rhomb);
  EXPECT_DOUBLE_EQ(size, -5.0);
}

}  // namespace
}  // namespace gx::dlg
