// Reading linetype files, loading and reloading linetypes, and the linetype
// manager's rules, on a real drawing without widgets.
#include <gtest/gtest.h>

#include "engine/api/string_table.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/block.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/dialogs/linetype_load_model.h"
#include "engine/dialogs/linetype_manager_model.h"
#include "engine/entities/entity_common.h"

namespace gx::dlg {
namespace {

// The comment line comes before any header, so it is dropped without effect, and the comma inside
// the definition is not treated as a separator.
TEST(LinetypeFileOutline, HeaderAndDefinitionGiveOneRow) {
  const auto rows = ParseLinetypeText(";; comment\n*DASHED,Dashed __ __ __\nA,12.7,-6.35\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, u"DASHED");
  EXPECT_EQ(rows[0].description, u"Dashed __ __ __");
  EXPECT_EQ(rows[0].definition, u"A,12.7,-6.35");
}

// Each case changes one condition of the pairing between a header and its definition, and the
// cases that do give a row also check which line was taken.
TEST(LinetypeFileOutline, LinesThatGiveNoRow) {
  struct Case {
    const char* text;
    std::size_t rows;
    const char16_t* definition;
  } cases[] = {
      {"*A,first\n\nA,1,-1\n", 0, nullptr},           // a blank line ends the header
      {"*A,first\n;; note\n", 1, u";; note"},         // a comment of three characters or more is taken
      {"*A,first\nAB\n", 0, nullptr},                 // a definition of two characters
      {"*A,first\nA,1,-1", 0, nullptr},               // no line end on the definition
      {"*A first\nA,1,-1\n", 0, nullptr},             // a header without a comma
      {"*A,x\r\n*B,y\r\nA,2,-2\r\n", 1, u"A,2,-2"},   // the later header wins; CR LF line ends
  };
  for (const Case& c : cases) {
    const auto rows = ParseLinetypeText(c.text);
    ASSERT_EQ(rows.size(), c.rows) << c.text;
    if (c.definition) {
      EXPECT_EQ(rows[0].definition, c.definition) << c.text;
    }
  }
  // The header's text is read in the CP936 code page.
  const auto rows = ParseLinetypeText("*GBK,\xd6\xd0\xce\xc4\nA,1,-1\n");
  // Four bytes after the comma must come out as two characters, which shows that the text is
  // decoded before it is stored.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].description, u"\u4e2d\u6587");
}

// The drawing starts with two of the three linetypes in the rows. One of them is stored as
// "dashed" while the row says "DASHED", so the tests also depend on the lookup ignoring case.
class LinetypeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDefaultStrings();
    d.InitNew();
    d.Linetypes().Add(u"dashed", u"A,1,-1", u"old");
    d.Linetypes().Add(u"DOT", u"A,0,-1", u"old");
  }
  std::vector<LinetypeFileRow> rows = {{u"DASHED", u"new", u"A,5,-5"}, {u"DOT", u"new", u"A,0,-2"},
                                       {u"CENTER", u"c", u"A,3,-1,1,-1"}};
  GxDrawing d;
};

TEST_F(LinetypeLoadTest, YesToAllReloadsBothWithOneQuestion) {
  int asked = 0;
  const auto r = LoadLinetypes(d, rows, [&](const std::u16string&) {
    ++asked;
    return kAnswerYesToAll;
  });
  EXPECT_EQ(asked, 1);
  // Two reloads and the one added linetype make 3.
  EXPECT_EQ(r.count, 3);
  EXPECT_TRUE(r.reloaded);
  EXPECT_EQ(d.Linetypes().Find(u"dashed")->Definition(), u"A,5,-5");
  EXPECT_EQ(d.Linetypes().Find(u"DOT")->Definition(), u"A,0,-2");
  ASSERT_NE(d.Linetypes().Find(u"CENTER"), nullptr);
  // CENTER is handled after the reloads, so it replaces DASHED, which was set as last when the
  // question was answered.
  EXPECT_EQ(r.last, d.Linetypes().Find(u"CENTER"));
}

TEST_F(LinetypeLoadTest, NoAsksAgainAndNoToAllSkipsTheRest) {
  std::vector<std::u16string> asked;
  auto r = LoadLinetypes(d, rows, [&](const std::u16string& name) {
    asked.push_back(name);
    return kAnswerNo;
  });
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"DASHED", u"DOT"}));
  // The single change is CENTER, which is new and therefore added without a question.
  EXPECT_EQ(r.count, 1);
  EXPECT_FALSE(r.reloaded);
  EXPECT_EQ(d.Linetypes().Find(u"dashed")->Definition(), u"A,1,-1");

  asked.clear();
  // The first call has already added CENTER, so now all three rows name existing linetypes.
  r = LoadLinetypes(d, rows, [&](const std::u16string& name) {
    asked.push_back(name);
    return kAnswerNoToAll;
  });
  EXPECT_EQ(asked.size(), 1u);  // the answer to DASHED holds for DOT and CENTER too
  EXPECT_EQ(r.count, 0);
}

// The callback would agree to everything, so a count of 0 can come only from the lock. The missing
// CENTER shows that additions are blocked as well as reloads.
TEST_F(LinetypeLoadTest, NothingChangesUnderTheEditLock) {
  d.SetLocked(true);
  EXPECT_EQ(LoadLinetypes(d, rows, [](const std::u16string&) { return kAnswerYesToAll; }).count, 0);
  EXPECT_EQ(d.Linetypes().Find(u"CENTER"), nullptr);
}

class LinetypeRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDefaultStrings();
    d.InitNew();
    dashed = d.Linetypes().Add(u"dashed", u"A,1,-1", u"");
    used = d.Linetypes().Add(u"used", u"A,2,-2", u"");
    // The count is set by hand, with no entity behind it, because a count above 0 is enough for
    // Delete to refuse the linetype.
    used->useCount = 1;
    // The model fills its rows when it is constructed, so it is made after both linetypes have
    // been added.
    model = std::make_unique<LinetypeManagerModel>(d);
  }
  GxDrawing d;
  GxDbLinetype* dashed = nullptr;
  GxDbLinetype* used = nullptr;
  // Declared after the drawing, so it is destroyed before the drawing it refers to.
  std::unique_ptr<LinetypeManagerModel> model;
};

TEST_F(LinetypeRulesTest, ScaleTexts) {
  // The dash of 1 and the gap of 1 add up to 2, the length that the figures below build on.
  ASSERT_NEAR(dashed->patternLength, 2.0, 1e-12);
  // Entering 0 succeeds but stores 1.0, so the length shown is 1 * 2 = 2.000.
  EXPECT_TRUE(model->SetCellText(*dashed, kLtScale, u"0"));
  std::u16string text;
  model->CellText(*dashed, kLtScale, text);
  EXPECT_EQ(text, u"1.0");
  model->CellText(*dashed, kLtLength, text);
  EXPECT_EQ(text, u"2.000");
  EXPECT_TRUE(model->SetCellText(*dashed, kLtScale, u"2.5"));
  EXPECT_FALSE(model->SetCellText(*dashed, kLtScale, u"2000000"));
  EXPECT_FALSE(model->SetCellText(*dashed, kLtScale, u"-1"));
  // Both refused entries have left the accepted 2.5 in place.
  EXPECT_EQ(dashed->scale, 2.5);
  EXPECT_EQ(LinetypeManagerModel::PreviewLength(*dashed), 40.0);
  EXPECT_EQ(LinetypeManagerModel::PreviewLength(*d.Linetypes().FirstOfKind(1)), 1.0);  // no pattern
}

TEST_F(LinetypeRulesTest, BuiltInsAreNeverMarkedAndMarksGoAtPurge) {
  GxDbLinetype* continuous = d.Linetypes().FirstOfKind(1);
  auto r = model->Delete({continuous});
  EXPECT_EQ(r.refused, 1);
  // Only the first 38 characters are compared, because DeleteWarning appends a further text to
  // this sentence.
  EXPECT_EQ(LinetypeManagerModel::DeleteWarning(r).substr(0, 38), u"The selected linetype was not deleted.");
  EXPECT_FALSE(continuous->flags & kRecDeleted);
  r = model->Delete({dashed, used, d.Linetypes().FirstOfKind(2)});
  EXPECT_EQ(r.selected, 3);
  // One refusal is for the linetype with a use count of 1 and the other for the built-in one,
  // which leaves dashed as the only one marked.
  EXPECT_EQ(r.refused, 2);
  EXPECT_TRUE(dashed->flags & kRecDeleted);
  EXPECT_FALSE(LinetypeManagerModel::CanBeCurrent(*dashed));
  EXPECT_EQ(model->PurgeMarked(), 1);
  EXPECT_EQ(d.Linetypes().Find(u"dashed"), nullptr);
}

// A marked line type stays while an erased entity (undo can bring it back) or a
// layer names it.
TEST_F(LinetypeRulesTest, AMarkedLinetypeStillNamedIsKeptAtPurge) {
  RegisterCoreEntities();
  GxDbEntity* e = d.ModelSpace()->NewEntity(kTypeLine);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->SetLinetype(dashed));
  // An erased entity does not make Delete refuse its linetype, yet it still points to it. Purging
  // must therefore look beyond the use count.
  ASSERT_TRUE(e->SetErased(true));
  GxDbLinetype* layered = d.Linetypes().Add(u"layered", u"A,3,-3", u"");
  d.Layers().Add(u"L", PaletteColor(1), layered, kLweightDefault);
  ASSERT_EQ(model->Delete({dashed, layered}).refused, 0);
  EXPECT_EQ(model->PurgeMarked(), 0);
  EXPECT_EQ(d.Linetypes().Find(u"dashed"), dashed);
  EXPECT_EQ(d.Linetypes().Find(u"layered"), layered);
  ASSERT_TRUE(e->SetErased(false));
  // Bringing the entity back finds the same record, which would be a dangling pointer if the purge
  // had removed it.
  EXPECT_EQ(e->linetype, dashed);
}

TEST_F(LinetypeRulesTest, RenamesAndTheEditLock) {
  // Another linetype is already called "used", and a difference in case alone does not make the
  // new name free.
  EXPECT_FALSE(model->SetCellText(*dashed, kLtName, u"USED"));
  EXPECT_TRUE(model->SetCellText(*dashed, kLtName, u"dash2"));
  d.SetLocked(true);
  EXPECT_FALSE(model->SetCellText(*dashed, kLtName, u"dash3"));
  EXPECT_FALSE(model->SetCellText(*dashed, kLtScale, u"3"));
  // Delete returns before it counts anything, so even the selected number is 0 under the lock.
  EXPECT_EQ(model->Delete({dashed}).selected, 0);
  EXPECT_FALSE(model->MakeCurrent(*dashed));
}

}  // namespace
}  // namespace gx::dlg
