// The property window's rows of hatches, multi-lines, road plans, 3D faces, point
// arrays and clip rectangles: each class's own lists, dialogs, choices and
// read-only rows reach the rows the window shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/clip_rect.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/face3d.h"
#include "engine/entities/hatch.h"
#include "engine/entities/mline.h"
#include "engine/entities/point_array.h"
#include "engine/entities/rplan.h"
#include "engine/view/prop_rows.h"

namespace {

// Builds entities in a fresh drawing and reads their property rows through the same calls for
// every class. The strings are loaded in SetUp because expected choice names are looked up by key.
class EntityPropRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    gx::InitDefaultStrings();
    RegisterCoreEntities();
    drawing.InitNew();
  }
  // The block takes ownership of the entity; the returned pointer is only borrowed and must not be
  // deleted by the test.
  template <class T>
  T* Add() {
    GxDbBlock* ms = drawing.ModelSpace();
    return static_cast<T*>(ms->AppendEntity(std::make_unique<T>(ms)));
  }
  // The row the window shows for the property id, or none.
  static bool RowOf(const GxDbEntity& e, int id, GxPropInfo& out) {
    // Rows that EntityPropRowAt refuses are skipped. When the id is not found, out may still hold
    // the last row visited, so callers must check the result before using it.
    for (int row = 0; row < gx::EntityPropCountAll(e); ++row)
      if (gx::EntityPropRowAt(e, row, out) && out.id == id) return true;
    return false;
  }

  GxDrawing drawing;
};

TEST_F(EntityPropRowsTest, EachClassGivesItsRowsKindsListsAndReadOnlyFlags) {
  struct Expect {
    const char* what;
    GxDbEntity* entity;
    int id;
    int kind;
    bool readOnly;
    // True for the kPkList rows, which carry their entries in values; the kPkChoice rows leave
    // values empty and are checked through choiceNames instead.
    bool hasValues;
    // Null skips the check of choice names, so choiceNames[0] is read only for rows expected to
    // have one.
    const char16_t* firstChoiceKey;
  };
  GxDbHatch* hatch = Add<GxDbHatch>();
  GxDbMline* mline = Add<GxDbMline>();
  GxDbRPlan* plan = Add<GxDbRPlan>();
  GxDbFace* face = Add<GxDbFace>();
  GxDbPtArray* points = Add<GxDbPtArray>();
  GxDbClipRect* clip = Add<GxDbClipRect>();
  const Expect cases[] = {
      {"hatch pattern name", hatch, 5631, kPkHatchDlg, false, false, nullptr},
      {"hatch area", hatch, 5645, kPkEdit, true, false, nullptr},
      {"hatch associativity", hatch, 5636, kPkConfirm, true, false, u"PROP_NO"},
      {"multi-line style", mline, 5351, kPkList, false, true, nullptr},
      {"multi-line justification", mline, 5352, kPkChoice, false, false, u"MLINE_TOP"},
      {"multi-line length", mline, 5357, kPkEdit, true, false, nullptr},
      {"multi-line fit", mline, 5356, kPkList, false, true, nullptr},
      {"road plan length", plan, 6301, kPkEdit, true, false, nullptr},
      {"face edge", face, 6293, kPkChoice, false, false, u"PROP_FACE_VISIBLE"},
      {"point array file name", points, 5113, kPkEdit, true, false, nullptr},
      {"point array count", points, 5116, kPkEdit, true, false, nullptr},
      {"point array path", points, 5112, kPkEdit, false, false, nullptr},
      {"clip rectangle identifier", clip, 5390, kPkEdit, true, false, nullptr},
  };
  for (const Expect& c : cases) {
    // A new row for each case, so no field carries over from the case before.
    GxPropInfo row;
    // A missing row ends the whole test, since the checks below would read unrelated data; a wrong
    // field only reports its case and the loop goes on.
    ASSERT_TRUE(RowOf(*c.entity, c.id, row)) << c.what;
    EXPECT_EQ(row.kind, c.kind) << c.what;
    EXPECT_EQ(row.readOnly, c.readOnly) << c.what;
    EXPECT_EQ(!row.values.empty(), c.hasValues) << c.what;
    if (c.firstChoiceKey) {
      EXPECT_EQ(row.choiceNames[0], GetLangStr(c.firstChoiceKey)) << c.what;
    }
  }
}

// The rows that do not apply to a hatch as it is show no value: the transparency of a
// pattern hatch, the angle and scale of a solid one.
TEST_F(EntityPropRowsTest, AHatchsRowsThatDoNotApplyAreShownBlank) {
  GxDbHatch* hatch = Add<GxDbHatch>();
  struct Case {
    bool solid;
    int id;
    bool blank;
  };
  // The same three ids are tried on both kinds of hatch with opposite results: 5633 and 5634 are
  // blank for a solid one, 5644 for a pattern one.
  const Case cases[] = {{true, 5633, true}, {true, 5634, true}, {true, 5644, false},
                        {false, 5633, false}, {false, 5634, false}, {false, 5644, true}};
  // One hatch serves all six cases, so the fourth also checks that setting a pattern definition
  // takes the hatch out of its solid state.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.solid ? "solid " : "pattern ") << c.id);
    if (c.solid) hatch->SetPatternName(u"SOLID");
    else hatch->SetPatternDef(u"45, 0,0, 0,3.175");
    GxPropInfo row;
    // A row that does not apply must still be listed; it is flagged as not applicable and becomes
    // read-only, rather than being left out.
    ASSERT_TRUE(RowOf(*hatch, c.id, row));
    EXPECT_EQ(row.notApplicable, c.blank);
    EXPECT_EQ(row.readOnly, c.blank);
  }
}

}  // namespace
