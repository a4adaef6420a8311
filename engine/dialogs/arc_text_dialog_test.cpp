// The arc text dialog: its fields on a real arc text, then ATEXT typed in the view
// and answered in the dialog as an operator would, and a click in the view picking it.
#include "engine/dialogs/arc_text_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "engine/commands/arc_text_command.h"
#include "engine/commands/command_test_support.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/text/arc_text.h"
#include "engine/text/style_font.h"
#include "engine/text/text_services.h"

namespace gx::dlg {
namespace {

namespace adt = gx::dlg::test;

class ArcTextDialogTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::text::RegisterTextEntities();
    InstallEngineDialogs();
    ArcTextOnScreenSwitches() = {};
    Show();
    drawing.osnap.on = 0;
    style = static_cast<GxDbTextStyle*>(drawing.TextStyles().Current());
  }
  void TearDown() override {
    SetAddArcTextDialog({});
    ArcTextOnScreenSwitches() = {};
    CommandTest::TearDown();
  }
  std::vector<GxDbArcText*> Added() const {
    std::vector<GxDbArcText*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<GxDbArcText*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(t);
    return out;
  }
  // Types a line into the view's command line and presses Enter.
  void Command(const char* keyword) {
    Type(keyword);
    Enter();
  }
  GxDbTextStyle* style = nullptr;
};

TEST_F(ArcTextDialogTest, FieldsShowTheStylesValuesForZeroAndAnglesInTheDrawingsConvention) {
  GxDbArcText* t = BlockNewArcText(ms);
  ASSERT_NE(t, nullptr);
  style->height = 3.5;
  style->widthFactor = 0.8;
  t->height = 0;
  t->widthFactor = 0;
  t->angle = -M_PI / 2;
  ArcTextFields f = ArcTextFieldsOf(drawing, *t);
  EXPECT_EQ(f.height, u"3.5");
  EXPECT_EQ(f.width, u"0.8");
  EXPECT_EQ(f.angle, u"270");
  t->widthFactor = 1;
  EXPECT_EQ(ArcTextFieldsOf(drawing, *t).width, u"1.0");
  // OK stores the height it showed, so the text no longer follows the style.
  f.text = u"Ring";
  ASSERT_TRUE(ApplyArcTextFields(drawing, *t, f, true));
  EXPECT_DOUBLE_EQ(t->GetHeight(true), 3.5);
  EXPECT_NEAR(t->angle, 1.5 * M_PI, 1e-9);
  // A blank text is refused and changes nothing.
  f.text = u"   ";
  f.radius = u"77";
  EXPECT_FALSE(ApplyArcTextFields(drawing, *t, f, false));
  EXPECT_EQ(t->Text(), u"Ring");
  EXPECT_NE(t->radius, 77);
  EXPECT_TRUE(t->clockwise);
}

// ATEXT typed in the command line opens the dialog; with every "Specify on-screen"
// box cleared its values make the text at once, as one undo step.
TEST_F(ArcTextDialogTest, TypedAtextTakesTheDialogsValues) {
  bool allChecked = false, centreDisabled = false, heightDisabled = false;
  QString title;
  adt::WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    allChecked = true;
    for (int id : {121, 122, 123, 124}) allChecked &= adt::Child<QCheckBox>(d, id)->isChecked();
    centreDisabled = !adt::Child<QLineEdit>(d, 112)->isEnabled();
    heightDisabled = !adt::Child<QLineEdit>(d, 104)->isEnabled();
    for (int id : {121, 122, 123, 124}) adt::Child<QCheckBox>(d, id)->setChecked(false);
    adt::Type(d, 102, QStringLiteral("Around"));
    adt::Type(d, 112, QStringLiteral("40"));
    adt::Type(d, 113, QStringLiteral("30"));
    adt::Type(d, 108, QStringLiteral("25"));
    adt::Type(d, 110, QStringLiteral("90"));
    adt::Type(d, 104, QStringLiteral("4"));
    adt::Type(d, 106, QStringLiteral("0.9"));
    auto* align = adt::Child<QComboBox>(d, 119);
    align->setCurrentIndex(1);
    emit align->activated(1);
    adt::Child<QCheckBox>(d, 120)->setChecked(false);
    adt::Click(d, 1);
  });
  const std::size_t groups = drawing.Undo().GroupCount();
  Command("ATEXT");
  EXPECT_EQ(title, QStringLiteral("New Arc Text object"));
  EXPECT_TRUE(allChecked) << "every on-screen box is checked when the engine starts";
  EXPECT_TRUE(centreDisabled);
  EXPECT_TRUE(heightDisabled);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "nothing left to pick";
  ASSERT_EQ(Added().size(), 1u);
  const GxDbArcText* t = Added()[0];
  EXPECT_EQ(t->Text(), u"Around");
  ExpectNear(t->center, {40, 30});
  EXPECT_DOUBLE_EQ(t->radius, 25);
  EXPECT_NEAR(t->angle, M_PI / 2, 1e-9);
  EXPECT_DOUBLE_EQ(t->height, 4);
  EXPECT_DOUBLE_EQ(t->widthFactor, 0.9);
  EXPECT_EQ(t->align, 1);
  EXPECT_FALSE(t->clockwise);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
}

// The boxes left checked are asked on screen: here the centre, by a click.
TEST_F(ArcTextDialogTest, ACheckedCentreIsPickedInTheViewAfterOk) {
  adt::WhenModal([&](QWidget* d) {
    for (int id : {122, 123, 124}) adt::Child<QCheckBox>(d, id)->setChecked(false);
    adt::Type(d, 102, QStringLiteral("Picked"));
    adt::Type(d, 108, QStringLiteral("20"));
    adt::Click(d, 1);
  });
  Command("ATEXT");
  ASSERT_NE(win->RunningCommand(), nullptr) << "the centre is still to pick";
  Click({150, 120});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Added().size(), 1u);
  ExpectNear(Added()[0]->center, {150, 120});
  EXPECT_DOUBLE_EQ(Added()[0]->radius, 20);
  // The boxes come back as they were left, also after Cancel.
  bool centre = false, radius = true;
  adt::WhenModal([&](QWidget* d) {
    centre = adt::Child<QCheckBox>(d, 121)->isChecked();
    radius = adt::Child<QCheckBox>(d, 122)->isChecked();
    adt::Child<QCheckBox>(d, 121)->setChecked(false);
    adt::Click(d, 2);
  });
  Command("ATEXT");
  EXPECT_TRUE(centre);
  EXPECT_FALSE(radius);
  EXPECT_FALSE(ArcTextOnScreenSwitches().centre) << "a changed box outlives Cancel";
  EXPECT_EQ(Added().size(), 1u) << "Cancel adds nothing";
}

TEST_F(ArcTextDialogTest, AStyleChosenThenCancelStaysAndAnEmptyTextKeepsTheDialogOpen) {
  GxDbTextStyle* other = drawing.TextStyles().Add(u"Other", u"simplex", false);
  ASSERT_NE(other, nullptr);
  GxDbArcText* t = BlockNewArcText(ms);
  t->SetText(u"old");
  bool stillOpen = false;
  adt::WhenModal([&](QWidget* d) {
    auto* styles = adt::Child<QComboBox>(d, 116);
    const int i = styles->findText(QStringLiteral("Other"));
    ASSERT_GE(i, 0);
    styles->setCurrentIndex(i);
    emit styles->activated(i);
    adt::Type(d, 102, QString());
    adt::Click(d, 1);
    stillOpen = d->isVisible();
    adt::Click(d, 2);
  });
  EXPECT_FALSE(DlgArcText(*win, *t));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Text string is empty");
  EXPECT_EQ(t->Text(), u"old");
  EXPECT_EQ(t->Style(), other);
}

TEST_F(ArcTextDialogTest, TheStyleButtonOpensTheManagerAndTheListShowsItsNewStyle) {
  GxDbArcText* t = BlockNewArcText(ms);
  t->SetText(u"old");
  QString managerTitle;
  bool listed = false;
  adt::WhenModal([&](QWidget* d) {
    adt::WhenModal(
        [&](QWidget* manager) {
          managerTitle = manager->windowTitle();
          adt::Click(manager, 101);  // a new style
          adt::Click(manager, 901);
        },
        d);
    adt::Click(d, 117);
    listed = adt::Child<QComboBox>(d, 116)->findText(QStringLiteral("Style1")) >= 0;
    adt::Click(d, 2);
  });
  EXPECT_FALSE(DlgArcText(*win, *t));
  EXPECT_TRUE(managerTitle.startsWith(QStringLiteral("Text Styles")));
  EXPECT_TRUE(listed);
}

// A click in the view takes an arc text only on a character's strokes: the empty
// middle of a big "O", inside the text's box, selects nothing; its ring selects it.
TEST_F(ArcTextDialogTest, AClickInTheViewTakesTheTextOnlyOnACharactersStrokes) {
  gx::text::ForgetStyleFonts();
  gx::text::AddBuiltInFonts();
  auto* t = static_cast<GxDbArcText*>(ms->NewEntity(gx::kTypeArcText));
  ASSERT_NE(t, nullptr);
  t->SetTextStyle(style);
  t->SetText(u"O");
  t->SetCenter({200, -150});
  t->SetRadius(250);
  t->SetHeight(100);
  t->SetAngle(M_PI / 2);
  t->SetClockwise(true);
  t->UpdateExtents();
  ms->UpdateExtents(t);
  win->Redraw();
  // The ring's points as drawn; their mean is the middle of the letter.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  buf.detail = 1;
  t->Tessellate(buf);
  ASSERT_FALSE(buf.subBufs.empty());
  const std::vector<CGePoint> ring = buf.subBufs[0].points;
  buf.Reset();
  ASSERT_GT(ring.size(), 8u);
  CGePoint middle(0, 0);
  for (const CGePoint& p : ring) middle = CGePoint(middle.x + p.x, middle.y + p.y);
  middle = CGePoint(middle.x / double(ring.size()), middle.y / double(ring.size()));
  double nearest = 1e9;
  for (const CGePoint& p : ring) nearest = std::min(nearest, std::hypot(p.x - middle.x, p.y - middle.y));
  ASSERT_GT(nearest, 15.0) << "the middle stands well clear of the strokes";
  ASSERT_TRUE(middle.x > t->extents.xMin && middle.x < t->extents.xMax && middle.y > t->extents.yMin &&
              middle.y < t->extents.yMax);

  Click(middle);
  EXPECT_FALSE(t->flags & gx::kEntSelected) << "the empty middle";
  Click(ring[ring.size() / 4]);
  EXPECT_TRUE(t->flags & gx::kEntSelected) << "on the ring";
}

}  // namespace
}  // namespace gx::dlg
