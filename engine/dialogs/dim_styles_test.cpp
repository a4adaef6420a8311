// The dimension style manager and its pages: rules on a real drawing, and the
// pages driven as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QStringList>
#include <algorithm>
#include <string>

#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/dim_style_model.h"
#include "engine/dialogs/dim_styles.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/text/dim.h"
#include "engine/text/dim_angular.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Covers the text form in which prefix and suffix are stored together, with "<>" between them, and
// the length limit that joining applies.
TEST(DimStyleRules, PrefixAndSuffix) {
  EXPECT_EQ(JoinAffix(u"ab", u"cde"), u"ab<>cde");
  std::u16string p, s;
  SplitAffix(u"ab<>cde", p, s);
  EXPECT_EQ(p, u"ab");
  EXPECT_EQ(s, u"cde");
  // The joined text holds at most 15 characters, and the prefix is served first: 11 characters and
  // the 2 of "<>" leave room for 2 of the suffix.
  const std::u16string joined = JoinAffix(u"PPPPPPPPPPP", u"SSSSSSSSSSS");  // 11 and 11
  EXPECT_EQ(joined.size(), 15u);
  SplitAffix(joined, p, s);
  EXPECT_EQ(p.size(), 11u);
  EXPECT_EQ(s, u"SS");  // the suffix loses its last 9 characters
}

TEST(DimStyleRules, SamplesCentreMarksArrowsAndSeparators) {
  // For the fractional formats the index is the power of two in the denominator, so entry 7 gives
  // 1/128 and entry 1 gives 1/2. For decimals it is the number of places. The trailing blanks in
  // some samples are part of the expected text.
  EXPECT_EQ(LinearPrecisionSamples(5)[7], u"0 1/128");
  EXPECT_EQ(LinearPrecisionSamples(4)[1], u"0'-0 1/2\"  ");
  EXPECT_EQ(LinearPrecisionSamples(9)[2], u"0.00");  // unknown formats show decimals
  EXPECT_EQ(AngularPrecisionSamples(1)[2], u"0d00'00\" ");
  EXPECT_EQ(AngularPrecisionSamples(3)[0], u"0r");
  // Kind and size share one number: positive for kind 1, negative for kind 2, zero for none. The
  // kind alone decides the sign, so a typed "-2.5" with kind 1 still gives 2.5.
  EXPECT_EQ(CentreMarkSize(2, u"2.5"), -2.5);
  EXPECT_EQ(CentreMarkSize(1, u"-2.5"), 2.5);
  EXPECT_EQ(CentreMarkSize(0, u"2.5"), 0.0);
  EXPECT_EQ(CentreMarkKind(-2.5), 2);
  GxDbDimStyle st;
  // The second arrow follows the first only while the two are equal. Both start at 3, so setting
  // 14 changes both; once the second is 5 it differs from the first, and a new first arrow leaves
  // it alone.
  st.arrow1 = st.arrow2 = 3;  // both Dot
  SetFirstArrow(st, 14);      // Box
  EXPECT_EQ(st.arrow2, 14);
  st.arrow2 = 5;
  SetFirstArrow(st, 3);
  EXPECT_EQ(st.arrow2, 5);
  // The two functions map in opposite directions, from list entry to character and from character
  // to list entry.
  EXPECT_EQ(SeparatorOf(1), u',');
  EXPECT_EQ(SeparatorEntry(u';'), 2);
}

class DimStylesTest : public gx::test::WindowApiTest {
 protected:
  // The base set-up has to come first, because the drawing used below belongs to it. Every test
  // then starts with an extra style "mine", which is not the current one.
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    style = drawing->DimStyles().Add(u"mine");
    ASSERT_NE(style, nullptr);
  }
  GxDbDimStyle* style = nullptr;
};

// Walks one model through its refusals before the successful calls, since each step relies on the
// state left by the one before. The current style and a style in use cannot be deleted.
TEST_F(DimStylesTest, DeleteRenameAndNew) {
  DimStylesModel m(*drawing);
  m.Select(static_cast<GxDbDimStyle*>(drawing->DimStyles().Current()));
  EXPECT_FALSE(m.Delete());  // the current style
  m.Select(style);
  style->useCount = 1;
  EXPECT_FALSE(m.Delete());  // used
  style->useCount = 0;
  // Names are compared without regard to case, and the style's own name counts too: "MINE" is a
  // duplicate of "mine". An empty name is refused with a different result.
  EXPECT_EQ(m.Rename(u"MINE"), DimStylesModel::RenameResult::kDuplicate);
  EXPECT_EQ(m.Rename(u""), DimStylesModel::RenameResult::kRefused);
  EXPECT_EQ(m.Rename(u"yours"), DimStylesModel::RenameResult::kDone);
  EXPECT_TRUE(m.Delete());
  // Deleting only marks the record, so the pointer can still be read here, while Rows() no longer
  // lists it.
  EXPECT_TRUE(style->flags & kRecDeleted);
  const auto rows = m.Rows();
  EXPECT_EQ(std::find(rows.begin(), rows.end(), style), rows.end());
  ASSERT_NE(m.New(), nullptr);
  EXPECT_EQ(m.Selected()->Name().substr(0, 5), u"Style");
}

TEST_F(DimStylesTest, GeometryLineCentreMarkAndFrameAroundText) {
  // The handler is set up before the dialog is opened, because the dialog call returns only after
  // the handler has closed it. Button 1 is OK and button 2 is Cancel.
  WhenModal([&](QWidget* d) {
    Child<QComboBox>(d, 233)->setCurrentIndex(2);  // Line
    Type(d, 235, QStringLiteral("2.5"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgDimStyleGeometry(host.get(), *drawing, *style));
  EXPECT_EQ(style->centreMark, -2.5);
  WhenModal([&](QWidget* d) {
    Child<QCheckBox>(d, 308)->setChecked(true);
    Type(d, 317, QStringLiteral("0.625"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgDimStyleText(host.get(), *drawing, *style));
  // The frame has no field of its own in the result: ticking the box stores the typed gap 0.625
  // with a negative sign.
  EXPECT_EQ(style->textGap, -0.625);
}

// Leaving with Escape undoes nothing chosen from a list, so the angular unit stays at 3, but typed
// text is dropped: rounding remains 0.5 instead of 7 and the affix remains "<>".
TEST_F(DimStylesTest, UnitsListsActAtOnceFieldsOnlyOnOk) {
  style->roundOff = 0.5;
  WhenModal([&](QWidget* d) {
    Child<QComboBox>(d, 423)->setCurrentIndex(3);  // Radians
    Type(d, 409, QStringLiteral("7"));
    Type(d, 411, QStringLiteral("PPPPPPPPPPP"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(DlgDimStyleUnits(host.get(), *drawing, *style));
  EXPECT_EQ(style->angularUnit, 3);
  EXPECT_EQ(style->roundOff, 0.5);
  EXPECT_EQ(style->affix, u"<>");
  QString sample;
  WhenModal([&](QWidget* d) {
    // The unit is chosen before the precision because the precision entries are worded to suit it.
    // Entry 4 is stored as linear unit 5, whereas the angular list above stores its index 3
    // unchanged.
    Child<QComboBox>(d, 403)->setCurrentIndex(4);  // Fractional
    Child<QComboBox>(d, 405)->setCurrentIndex(7);
    sample = Child<QComboBox>(d, 405)->currentText();
    Type(d, 411, QStringLiteral("ab"));
    Type(d, 413, QStringLiteral("cde"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgDimStyleUnits(host.get(), *drawing, *style));
  EXPECT_EQ(sample, QStringLiteral("0 1/128"));
  EXPECT_EQ(style->linearUnit, 5);
  EXPECT_EQ(style->linearPrec, 7);
  EXPECT_EQ(style->affix, u"ab<>cde");
}

// Each page's controls stand in their group boxes, opened from the manager's buttons.
TEST_F(DimStylesTest, ThePagesGroupTheirControlsUnderHeadings) {
  // Each row names the manager button that opens a page, a group box on it, the exact title and
  // the controls to be found inside. Titles are compared letter for letter with the dialog's.
  const struct {
    int button;
    int group;
    const char* title;
    std::vector<int> inside;
  } groups[] = {
      {114, 211, "Extention Lines", {216, 217, 218, 219}},
      {114, 231, "Center Marks for Circles", {232, 233, 234, 235}},
      {114, 241, "Arrowheads", {242, 243, 244, 245, 246, 247, 248, 249}},
      {115, 301, "Text Appearance", {302, 303, 306, 307, 308}},
      {115, 311, "Text Placement", {312, 313, 314, 315, 316, 317}},
      {116, 401, "Linear Dimensions", {402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416}},
      {116, 421, "Angular Dimensions", {422, 423, 424, 425, 426}},
  };
  for (const auto& g : groups) {
    QString title;
    std::vector<int> found;
    bool scaleOutside = false;
    WhenModal([&](QWidget* manager) {
      // The page's handler is nested in the manager's and set before the click, since the click
      // does not come back until the page has closed. Results go into locals and are checked once
      // both dialogs are gone.
      WhenModal(
          [&](QWidget* page) {
            auto* box = Child<QGroupBox>(page, g.group);
            ASSERT_NE(box, nullptr) << g.group;
            title = box->title();
            for (int id : g.inside)
              if (Child(box, id)) found.push_back(id);
            // Looks at the direct parent only. The flag stays false when a page has no control
            // 452, so it is checked just for the units page, button 116.
            if (QWidget* scale = Child(page, 452)) scaleOutside = !qobject_cast<QGroupBox*>(scale->parentWidget());
            QTest::keyClick(page, Qt::Key_Escape);
          },
          manager);
      Click(manager, g.button);
      Click(manager, 2);
    });
    W().ExecCommand(512, 0);
    EXPECT_EQ(title, QString::fromUtf8(g.title)) << g.group;
    EXPECT_EQ(found, g.inside) << g.group;
    if (g.button == 116) {
      EXPECT_TRUE(scaleOutside) << "the overall scale stands outside the groups";
    }
  }
}

// With the drawing locked, New adds no style; unlocked, it adds exactly one. The block count must
// be the same before and after, so opening the manager leaves nothing behind in the user's
// drawing.
TEST_F(DimStylesTest, ManagerFromDstyleLeavesNoBlockAndEditLockBlocksNew) {
  const std::size_t blocks = drawing->Blocks().Count();
  const std::size_t styles = drawing->DimStyles().Count();
  drawing->SetLocked(true);
  WhenModal([&](QWidget* d) {
    Click(d, 110);
    Click(d, 2);
  });
  W().ExecCommand(512, 0);
  EXPECT_EQ(drawing->DimStyles().Count(), styles);
  drawing->SetLocked(false);
  WhenModal([&](QWidget* d) {
    Click(d, 110);
    Click(d, 2);  // Cancel keeps the new style
  });
  W().ExecCommand(512, 0);
  EXPECT_EQ(drawing->DimStyles().Count(), styles + 1);
  EXPECT_EQ(drawing->Blocks().Count(), blocks);
}

// The usage counts line up at the right edge of the list, whatever the names' lengths.
TEST_F(DimStylesTest, UsageCountsLineUpAtTheRightEdgeOfTheList) {
  ASSERT_NE(drawing->DimStyles().Add(u"a much longer style name"), nullptr);
  std::vector<int> rightmost;
  int width = 0;
  QStringList names;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 102);
    for (int r = 0; r < list->count(); ++r) names << list->item(r)->text();
    // A highlighted row would differ from the background right across its width and hide where the
    // count ends, so both the selection and the current row are cleared before the picture is
    // taken.
    list->clearSelection();
    list->setCurrentRow(-1);
    QApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage();
    width = shot.width();
    // The bottom-right pixel serves as background, which requires that no row or text reaches that
    // corner.
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
    for (int r = 0; r < list->count(); ++r) {
      const QRect row = list->visualItemRect(list->item(r));
      // Stays -1 for a row with nothing painted, which then fails the check against the right
      // edge.
      int right = -1;
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixel(x, y) != background) right = std::max(right, x);
      rightmost.push_back(right);
    }
    Click(d, 2);
  });
  W().ExecCommand(512, 0);
  ASSERT_GE(rightmost.size(), 3u);
  EXPECT_TRUE(names.contains(QStringLiteral("mine"))) << "the item is the name alone";
  for (int r : rightmost) {
    EXPECT_EQ(r, rightmost.front());
    // Allows a small margin: in a list 200 pixels wide, the last painted column must be 189 or
    // higher.
    EXPECT_GT(r, width - 12);
  }
}

// Pixels of the preview that differ from its background (the top-left pixel).
int InkOf(const QImage& image) {
  int ink = 0;
  const QRgb background = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background;
  return ink;
}

// Returns a null image when control 109 is not a preview frame, so callers check isNull() before
// counting pixels. Pending events are handled first so that the picture shows the latest change.
QImage PreviewPicture(QWidget* dialog) {
  auto* frame = dynamic_cast<PreviewFrame*>(Child(dialog, 109));
  if (!frame) return {};
  QApplication::processEvents();
  return frame->grab().toImage();
}

TEST_F(DimStylesTest, PreviewDrawsSampleDimensionsAndFollowsArrowSizeAndTextHeight) {
  // The manager opens on the current style, so this makes the page edits below land in the style
  // that is checked at the end.
  drawing->DimStyles().SetCurrent(style);
  const std::size_t blocks = drawing->Blocks().Count();
  QImage first, arrows, text;
  double previewArrow = 0.0;
  int dims = 0;
  WhenModal([&](QWidget* d) {
    auto* frame = dynamic_cast<PreviewFrame*>(Child(d, 109));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Shown(), nullptr);
    // The samples live in a drawing of the preview's own.
    EXPECT_NE(frame->Shown()->Drawing(), drawing.get());
    first = PreviewPicture(d);
    WhenModal([](QWidget* page) {
      Type(page, 249, QStringLiteral("6"));
      Click(page, 1);
    }, d);
    Click(d, 114);
    arrows = PreviewPicture(d);
    // Reads the arrow size from the samples themselves, showing that the edited value reached the
    // preview's separate drawing and not just the user's style.
    for (GxDbEntity* e = frame->Shown()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* dim = dynamic_cast<GxDbDim*>(e)) {
        ++dims;
        if (dim->DimStyle()) previewArrow = dim->DimStyle()->arrowSize;
      }
    WhenModal([](QWidget* page) {
      Type(page, 307, QStringLiteral("7"));
      Click(page, 1);
    }, d);
    Click(d, 115);
    text = PreviewPicture(d);
    Click(d, 1);
  });
  W().ExecCommand(512, 0);
  ASSERT_FALSE(first.isNull());
  EXPECT_GT(InkOf(first), 200);
  EXPECT_EQ(style->arrowSize, 6.0);
  EXPECT_EQ(previewArrow, 6.0);
  EXPECT_GE(dims, 3);
  // Each picture is compared with the one before it, so the arrow size and the text height must
  // each change the preview on their own.
  EXPECT_NE(arrows, first);
  EXPECT_NE(text, arrows);
  EXPECT_EQ(drawing->Blocks().Count(), blocks);
}

// The dimension kinds among the preview's samples, sorted, one name per dimension.
QString DimKindsShown(PreviewFrame* frame) {
  QStringList kinds;
  for (GxDbEntity* e = frame->Shown()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (dynamic_cast<GxDbDim*>(e)) kinds << QString::fromStdU16String(e->GetTypeName());
  kinds.sort();
  return kinds.join(QLatin1Char(','));
}

// Also true when the preview holds no angular dimension at all, as with the linear or leader
// samples.
bool AllAnglesValid(PreviewFrame* frame) {
  for (GxDbEntity* e = frame->Shown()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* a = dynamic_cast<GxDbDimAng*>(e); a && !a->IsValid()) return false;
  return true;
}

TEST_F(DimStylesTest, EveryPreviewKindDrawsItsOwnDimensionsAndFollowsArrowSize) {
  struct Case {
    const char* kind;
    const char* dims;
  };
  // Rows stand in the order of the kind list, and the names within a row are sorted to match
  // DimKindsShown(), with repeats kept.
  const Case cases[] = {
      {"Mix", "Aligned Dimension,Angular Dimension,Diametric Dimension,Rotated Dimension,Rotated Dimension"},
      {"Linear", "Aligned Dimension,Rotated Dimension,Rotated Dimension"},
      {"Angular", "Angular Dimension,Angular Dimension"},
      {"Radius", "Diametric Dimension,Radial Dimension"},
      {"Ordinate", "Ordinate Dimension,Ordinate Dimension,Ordinate Dimension,Ordinate Dimension,"
                   "Ordinate Dimension"},
      {"Leader", "Leader"},
  };
  constexpr int kKinds = static_cast<int>(std::size(cases));
  drawing->DimStyles().SetCurrent(style);
  QImage before[kKinds], after[kKinds];
  QString shown[kKinds];
  bool anglesValid[kKinds] = {};
  QString entries[kKinds];
  WhenModal([&](QWidget* d) {
    auto* frame = dynamic_cast<PreviewFrame*>(Child(d, 109));
    auto* kind = Child<QComboBox>(d, 107);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(kind, nullptr);
    ASSERT_EQ(kind->count(), kKinds);
    // All kinds are captured before the arrow size changes and again afterwards, so each picture
    // is compared with the same kind at the old size.
    for (int i = 0; i < kKinds; ++i) {
      kind->setCurrentIndex(i);
      entries[i] = kind->currentText();
      before[i] = PreviewPicture(d);
      shown[i] = DimKindsShown(frame);
      anglesValid[i] = AllAnglesValid(frame);
    }
    WhenModal([](QWidget* page) {
      Type(page, 249, QStringLiteral("6"));
      Click(page, 1);
    }, d);
    Click(d, 114);
    for (int i = 0; i < kKinds; ++i) {
      kind->setCurrentIndex(i);
      after[i] = PreviewPicture(d);
    }
    kind->setCurrentIndex(0);  // the kind is remembered for later openings
    Click(d, 1);
  });
  W().ExecCommand(512, 0);
  ASSERT_EQ(style->arrowSize, 6.0);
  for (int i = 0; i < kKinds; ++i) {
    SCOPED_TRACE(cases[i].kind);
    EXPECT_EQ(entries[i].toStdString(), std::string("Preview: ") + cases[i].kind);
    EXPECT_EQ(shown[i].toStdString(), cases[i].dims);
    EXPECT_TRUE(anglesValid[i]);
    ASSERT_FALSE(before[i].isNull());
    EXPECT_GT(InkOf(before[i]), 200);
    EXPECT_NE(after[i], before[i]);
  }
}

}  // namespace
}  // namespace gx::dlg
