// The property window's rows of multi-line texts, dimensions and leaders over a
// real view window: the style lists, the choices and an edit as the operator
// types it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/style_tables.h"
#include "engine/text/dim_angular.h"
#include "engine/text/font_registry.h"
#include "engine/text/leader.h"
#include "engine/text/mtext.h"
#include "engine/text/style_font.h"
#include "engine/text/text_services.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"

namespace {

// Shows one selected entity of a fresh drawing in a property sheet owned by a real window. The
// tests find rows by id and edit them through the sheet, then check the entity itself.
class DimPropRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ResetGeContext();
    gx::InitDefaultStrings();
    RegisterCoreEntities();
    gx::text::RegisterTextEntities();
    // Fonts are process-wide, so those left by another test are dropped before the built-in ones
    // are added.
    GxFontReg::Get().Clear();
    gx::text::ForgetStyleFonts();
    gx::text::AddBuiltInFonts();
    drawing = std::make_unique<GxDrawing>();
    drawing->InitNew();
    ms = drawing->ModelSpace();
    // A second style whose name sorts before the first one's.
    first = static_cast<GxDbDimStyle*>(drawing->DimStyles().First());
    second = drawing->DimStyles().Add(u"Aaa");
    win = std::make_unique<GxWindow>();
    win->SetPixelSize(400, 300, false);
    ASSERT_TRUE(win->SetBlock(ms, false));
    sheet.SetOwner(win.get());
  }
  void TearDown() override {
    // Taken down from the user to the used: the sheet lets go of the window, then the window goes
    // before the drawing whose block it shows.
    sheet.SetOwner(nullptr);
    win.reset();
    drawing.reset();
    gx::text::ForgetStyleFonts();
    GxFontReg::Get().Clear();
    ResetEngineContext();
  }
  // Leaves e as the only selected entity before the sheet is refreshed, so the rows describe it
  // alone.
  void Select(GxDbEntity* e) {
    ms->UnselectAll();
    ms->SelectEntity(e, true);
    win->UpdatePropSheet(true);
  }
  // Returns the row's position, which the edit calls take instead of the id, or -1 when no row has
  // that id.
  int RowOf(std::int64_t id) const {
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Rows()[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
  }
  // A missing id is recorded as a failure and row 0 stands in, because a function that returns a
  // reference cannot use ASSERT. The sheet must therefore hold at least one row.
  const CPropRow& Row(std::int64_t id) const {
    const int i = RowOf(id);
    EXPECT_GE(i, 0) << "no row " << id;
    return sheet.Rows()[static_cast<std::size_t>(i < 0 ? 0 : i)];
  }

  std::unique_ptr<GxDrawing> drawing;
  // These three point into the drawing and are valid only until TearDown resets it.
  GxDbBlock* ms = nullptr;
  GxDbDimStyle* first = nullptr;
  GxDbDimStyle* second = nullptr;
  std::unique_ptr<GxWindow> win;
  GxPropSheet sheet;
};

TEST_F(DimPropRowsTest, AngularRowsListStylesByNameAndEditAsTyped) {
  GxDbDimAng* dim = BlockNewDimAng(ms, false);
  dim->SetCenter({0, 0});
  dim->SetPoint1({10, 0});
  dim->SetPoint2({0, 10});
  dim->SetArcPoint({5, 5});
  dim->UpdateExtents();
  Select(dim);
  ASSERT_EQ(sheet.Filter(), gx::kTypeDimLast);
  EXPECT_EQ(sheet.RowCount(), 16 + 16);
  const CPropRow& style = Row(6001);
  EXPECT_EQ(style.kind, kPkList);
  ASSERT_EQ(style.values.size(), 2u);
  // The style added last comes first here, whereas the leader's list below keeps table order.
  EXPECT_EQ(style.values[0], second->Id());  // by name
  EXPECT_EQ(style.values[1], first->Id());
  EXPECT_EQ(Row(6031).kind, kPkChoice);
  EXPECT_EQ(Row(6031).stateNames[1], GetLangStr(u"PROP_YES"));
  EXPECT_EQ(Row(6031).valueText, u"1");
  EXPECT_TRUE(Row(6033).readOnly);
  EXPECT_TRUE(Row(6003).readOnly);
  EXPECT_EQ(Row(6003).valueText, u"90\u00B0");

  // The operator types a text position and picks the other style.
  ASSERT_TRUE(sheet.CommitEditText(RowOf(6034), u"0.25"));
  EXPECT_EQ(dim->textPos, 0.25);
  // The arc point (5, 5) gives a radius of 7.0710678, and a quarter of the 90 degree arc is 22.5
  // degrees, or pi / 8.
  EXPECT_NEAR(dim->textPoint.x, 7.0710678 * std::cos(M_PI / 8), 1e-6);  // recomputed at once
  ASSERT_TRUE(sheet.ApplyRowValue(RowOf(6001), second->Id()));
  EXPECT_EQ(dim->DimStyle(), second);
  ASSERT_TRUE(sheet.CommitEditText(RowOf(6031), u"0"));
  // The row is the reverse of the flag: it showed 1 while the line was drawn, and typing 0 sets
  // the flag that hides it.
  EXPECT_TRUE(dim->DimFlags() & GxDbDimAng::kNoExtLine1);
}

TEST_F(DimPropRowsTest, LeaderAndMultiLineTextRows) {
  GxDbLeader* leader = BlockNewLeader(ms);
  leader->SetFirstPoint({0, 0});
  leader->SetTextPos({30, 10});
  leader->SetText(u"note");
  leader->UpdateExtents();
  Select(leader);
  ASSERT_EQ(sheet.Filter(), gx::kTypeLeader);
  EXPECT_EQ(Row(6203).kind, kPkTextDlg);
  EXPECT_EQ(Row(6202).values.size(), 2u);
  EXPECT_EQ(Row(6202).values[0], first->Id());  // in table order
  EXPECT_EQ(Row(6204).kind, kPkChoice);
  // These choice names hold at most 15 characters, so the expected text is cut the same way; a
  // shorter one stays whole.
  EXPECT_EQ(Row(6204).stateNames[2], GetLangStr(u"PROP_RIGHT").substr(0, 15));
  EXPECT_EQ(Row(6214).stateNames[1], GetLangStr(u"PROP_LDR_VERT").substr(0, 15));
  ASSERT_TRUE(sheet.CommitEditText(RowOf(6214), u"1"));
  EXPECT_FALSE(leader->LandingHorizontal());
  EXPECT_EQ(Row(6214).valueText, u"1");

  GxDbMText* text = BlockNewMText(ms);
  // The literal yields a\Pb, where \P is the multi-line text code for a new paragraph.
  text->SetText(u"a\\Pb");
  text->UpdateExtents();
  Select(text);
  ASSERT_EQ(sheet.Filter(), gx::kTypeMText);
  EXPECT_EQ(Row(5454).kind, kPkList);
  EXPECT_EQ(Row(5454).values.size(), 9u);
  EXPECT_EQ(Row(5451).kind, kPkList);
  EXPECT_FALSE(Row(5451).values.empty());
  EXPECT_EQ(Row(5467).kind, kPkChoice);
}

}  // namespace
