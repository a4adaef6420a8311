// The property window's sheet over a real view window and real entities: which
// rows a selection gives, how differing values merge, and what an edit does.
#include "engine/view/prop_sheet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <thread>

#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/entities/circle.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_line.h"
#include "shared/util/qv_str.h"

namespace {

// A sheet that counts what it would ask of its widgets.
class CountingSheet : public GxPropSheet {
 public:
  int repaints = 0;
  int editorCloses = 0;

 protected:
  // The counts let a test see that a hook ran, or that it did not, without any real widget.
  void Repaint() override { ++repaints; }
  void CloseEditor() override { ++editorCloses; }
};

// Gives each test a fresh drawing whose model space is shown in a window. The sheet is not linked
// yet: a test calls SetOwner itself, so it can add entities first or watch the first build.
class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    // The tests compare with the default strings, such as "No selection" and "*VARIES*", so these
    // must be loaded before a sheet builds its rows.
    gx::InitDefaultStrings();
    RegisterCoreEntities();
    drawing = std::make_unique<GxDrawing>();
    drawing->InitNew();
    ms = drawing->ModelSpace();
    win = std::make_unique<GxWindow>();
    win->SetPixelSize(400, 300, false);
    ASSERT_TRUE(win->SetBlock(ms, false));
  }
  void TearDown() override {
    // Taken down from the user to the used: the sheet lets go of the window, the window goes
    // before the drawing whose block it shows, and the engine context is reset last.
    sheet.SetOwner(nullptr);
    win.reset();
    drawing.reset();
    ResetEngineContext();
  }

  GxDbLine* AddLine(CGePoint a, CGePoint b, int key = 0) {
    auto* line = static_cast<GxDbLine*>(ms->NewEntity(gx::kTypeLine));
    // Assigning through the geometry base replaces only the end points; the layer, colour and
    // other entity data from NewEntity stay.
    static_cast<CGeLine&>(*line) = CGeLine(a, b);
    line->userKey = key;
    // The entity's own extents come first, because the block's extents are then updated from the
    // entity.
    line->UpdateExtents();
    ms->UpdateExtents(line);
    return line;
  }
  GxDbCircle* AddCircle(CGePoint c, double r) {
    auto* circle = static_cast<GxDbCircle*>(ms->NewEntity(gx::kTypeCircle));
    circle->cx = c.x;
    circle->cy = c.y;
    circle->radius = r;
    circle->UpdateExtents();
    ms->UpdateExtents(circle);
    return circle;
  }
  GxDbPoint* AddPoint(CGePoint at) {
    auto* p = static_cast<GxDbPoint*>(ms->NewEntity(kTypePoint));
    p->SetPosition(at);
    p->UpdateExtents();
    return p;
  }
  // Adds to the selection without clearing it, so several calls in one test accumulate. The sheet
  // is then rebuilt through the window, the way the program reaches it.
  void Select(std::initializer_list<GxDbEntity*> entities) {
    for (GxDbEntity* e : entities) ms->SelectEntity(e, true);
    win->UpdatePropSheet(true);
  }
  // Looks a row up by id, as its index shifts with the selection and the filter; -1 when the sheet
  // has no such row.
  int RowOf(std::int64_t id) const {
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Rows()[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
  }
  // A missing id is recorded as a failure and row 0 is returned instead, so the test goes on
  // without a bad index. The sheet must hold at least one row.
  const CPropRow& Row(std::int64_t id) const {
    const int i = RowOf(id);
    EXPECT_GE(i, 0) << "no row " << id;
    return sheet.Rows()[static_cast<std::size_t>(i < 0 ? 0 : i)];
  }

  std::unique_ptr<GxDrawing> drawing;
  GxDbBlock* ms = nullptr;
  std::unique_ptr<GxWindow> win;
  CountingSheet sheet;
};

// With filter 0 the sheet shows 36 rows under headers at 0, 14 and 23, so the groups hold 13, 8
// and 12 rows. The grid tests below build on these positions.
TEST_F(PropSheetTest, NothingSelectedShowsDrawingBlockAndViewInThreeGroups) {
  sheet.SetOwner(win.get());
  EXPECT_EQ(win->PropSheet(), &sheet);
  ASSERT_EQ(sheet.FilterItems(), std::vector<std::u16string>{u"No selection"});
  EXPECT_EQ(sheet.Filter(), 0);
  ASSERT_EQ(sheet.RowCount(), 36);
  struct Group {
    int row;
    int number;
    std::u16string name;
  };
  for (const Group& g : {Group{0, 1, u"General"}, Group{14, 2, u"Block"}, Group{23, 3, u"View"}}) {
    const CPropRow& r = sheet.Rows()[static_cast<std::size_t>(g.row)];
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.group, g.number);
    EXPECT_EQ(r.name, g.name);
  }
  // Model space is renamed through the layout command, so its name row is a dialog row.
  EXPECT_EQ(Row(323).kind, kPkTextDlg);
  // The pixel size given to the window in SetUp.
  EXPECT_EQ(Row(353).valueText, u"400 x 300");
  // Row 3064 applies only in lineweight display mode 2, so it must be blank in the other modes.
  EXPECT_TRUE(Row(3064).blank == (drawing->lwDisplayMode != 2));
  EXPECT_EQ(Row(3063).GetStateName(), u"Pixel size");
}

// One entity gives the bare type name, several of one type add the count, and a second type puts
// "All" with the total in front.
TEST_F(PropSheetTest, FilterListNamesTheSelectedTypes) {
  GxDbLine* a = AddLine({0, 0}, {10, 0});
  GxDbLine* b = AddLine({0, 5}, {10, 5});
  GxDbCircle* c = AddCircle({50, 50}, 5);
  sheet.SetOwner(win.get());
  Select({a});
  EXPECT_EQ(sheet.FilterItems(), std::vector<std::u16string>{u"Line"});
  // The first line is still selected, hence the count of 2.
  Select({b});
  EXPECT_EQ(sheet.FilterItems(), std::vector<std::u16string>{u"Line (2)"});
  Select({c});
  EXPECT_EQ(sheet.FilterItems(), (std::vector<std::u16string>{u"All (3)", u"Line (2)", u"Circle (1)"}));
  EXPECT_EQ(sheet.ChosenFilterItem(), 0);
  EXPECT_EQ(sheet.Filter(), GxPropSheet::kFilterAll);
  EXPECT_EQ(sheet.RowCount(), 16);  // only the common rows for "All"

  // Index 0 is "All" and 1 is Line, so 2 is the second entry of the summary, the circle.
  sheet.ChooseFilterItem(2);
  EXPECT_EQ(sheet.Filter(), gx::kTypeCircle);
  EXPECT_EQ(sheet.RowCount(), 16 + c->GetPropCount());
  EXPECT_EQ(Row(5003).kind, kPkList);
  // Common rows take 0 to 15 and the circle's header 16, which puts its first property at 17.
  EXPECT_EQ(RowOf(5201), 17);  // the circle's own rows follow the common ones and its header
}

// Under "All" the number of common rows is asked of the first type in the summary, so the same two
// entities give 15 or 16 rows depending on which was selected first.
TEST_F(PropSheetTest, CommonRowCountFollowsTheFirstSelectedType) {
  struct Case {
    bool pointFirst;
    int rows;
  };
  for (const Case& k : {Case{true, 15}, Case{false, 16}}) {
    SCOPED_TRACE(k.pointFirst);
    // The selection holds pointers to the entities, so it is emptied before they are removed.
    ms->UnselectAll();
    ms->Clear();
    GxDbPoint* p = AddPoint({1, 1});
    GxDbCircle* c = AddCircle({5, 5}, 2);
    sheet.SetOwner(win.get());
    if (k.pointFirst) {
      Select({p, c});
    } else {
      Select({c, p});
    }
    EXPECT_EQ(sheet.RowCount(), k.rows);
    EXPECT_EQ(RowOf(5051) >= 0, !k.pointFirst);  // no elevation row for points
  }
}

// Merging is seen on one pair of entities: key and extents differ, layer and colour agree. A
// differing row must also read as 0, so that no single entity's number is taken for the common
// one.
TEST_F(PropSheetTest, DifferingValuesShowVariesAndEqualOnesTheirText) {
  GxDbLine* a = AddLine({0, 0}, {10, 0}, 5);
  GxDbCircle* c = AddCircle({50, 50}, 5);
  c->userKey = 7;
  sheet.SetOwner(win.get());
  Select({a, c});
  EXPECT_TRUE(Row(5002).varies);
  EXPECT_EQ(Row(5002).valueText, u"*VARIES*");
  EXPECT_EQ(Row(5002).value, 0);
  EXPECT_TRUE(Row(5052).varies);  // different extents
  // Both on layer "0" with the default linetype and colour.
  EXPECT_FALSE(Row(5020).varies);
  EXPECT_EQ(Row(5020).value, a->layer->Id());
  EXPECT_FALSE(Row(5003).varies);
  // The entry that opens the colour choice comes after the used colours, which also explains the
  // one extra value below.
  EXPECT_EQ(Row(5003).values.back(), kSelectColorEntity);
  EXPECT_EQ(Row(5003).values.size(), drawing->UsedColors().size() + 1);
  // Not filled: the fill rows are blank and cannot be edited.
  EXPECT_TRUE(Row(5012).blank);
  EXPECT_TRUE(Row(5012).readOnly);
  EXPECT_TRUE(Row(5001).varies);
  EXPECT_TRUE(Row(5001).readOnly);

  // Set directly, behind the sheet's back, so the new text can only come from the refresh. The row
  // was varying before, which shows that a refresh without rebuild clears that state too.
  c->userKey = 5;
  win->UpdatePropSheet(false);  // values only
  EXPECT_FALSE(Row(5002).varies);
  EXPECT_EQ(Row(5002).valueText, u"5");
}

// The edit reaches both entities but makes a single undo group, so one undo must bring back two
// different old keys, 5 and 7.
TEST_F(PropSheetTest, EditingTheKeyOfTwoEntitiesIsOneUndoStep) {
  GxDbLine* a = AddLine({0, 0}, {10, 0}, 5);
  GxDbLine* b = AddLine({0, 5}, {10, 5}, 7);
  sheet.SetOwner(win.get());
  Select({a, b});
  // Counted after the set-up, as only the difference made by the edit matters.
  const std::size_t steps = drawing->Undo().GroupCount();
  ASSERT_TRUE(sheet.CommitEditText(RowOf(5002), u"9"));
  EXPECT_EQ(a->userKey, 9);
  EXPECT_EQ(b->userKey, 9);
  EXPECT_EQ(Row(5002).valueText, u"9");
  EXPECT_EQ(drawing->Undo().GroupCount(), steps + 1);
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(a->userKey, 5);
  EXPECT_EQ(b->userKey, 7);
  // The same text again changes nothing and records nothing.
  win->UpdatePropSheet(false);
  // After the undo the keys differ again and the row shows this very text; committing it must not
  // write it as a key.
  EXPECT_FALSE(sheet.CommitEditText(RowOf(5002), u"*VARIES*"));
}

// Moving the start point from 0 to -20 must carry through to the line's extents, the block's
// extents and the row that shows the left edge.
TEST_F(PropSheetTest, EditingAClassRowMovesTheEntityAndTheExtents) {
  GxDbLine* a = AddLine({0, 0}, {10, 0});
  sheet.SetOwner(win.get());
  Select({a});
  // With a single type selected the filter is that type, which is what brings in the line's own
  // rows.
  ASSERT_EQ(sheet.Filter(), gx::kTypeLine);
  ASSERT_GE(RowOf(5131), 0);
  ASSERT_TRUE(sheet.CommitEditText(RowOf(5131), u"-20"));
  EXPECT_DOUBLE_EQ(a->x1, -20.0);
  EXPECT_DOUBLE_EQ(a->extents.xMin, -20.0);
  EXPECT_DOUBLE_EQ(ms->extents.xMin, -20.0);  // the block's extents follow
  EXPECT_EQ(Row(5052).valueText, drawing->FormatLength(-20.0));
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_DOUBLE_EQ(a->x1, 0.0);
}

TEST_F(PropSheetTest, EditsOfLockedEntitiesAreRefusedAndTheOldValueComesBack) {
  GxDbLine* a = AddLine({0, 0}, {10, 0}, 5);
  sheet.SetOwner(win.get());
  Select({a});
  // Locked only after the rows were built, so the refusal comes from the edit itself and not from
  // a read-only row.
  a->layer->flags |= gx::kLayerLocked;
  EXPECT_TRUE(sheet.CommitEditText(RowOf(5002), u"9"));  // the sheet took the text ...
  EXPECT_EQ(a->userKey, 5);                              // ... the entity did not
  // The sheet had already put "9" into the row; the refresh after the edit reads the entity again
  // and restores "5".
  EXPECT_EQ(Row(5002).valueText, u"5");
  // The layer is unlocked first, so the second refusal can only come from the entity's own lock.
  a->layer->flags &= ~static_cast<std::uint32_t>(gx::kLayerLocked);
  a->flags |= gx::kEntLocked;
  EXPECT_TRUE(sheet.CommitEditText(RowOf(5131), u"3"));
  EXPECT_DOUBLE_EQ(a->x1, 0.0);
}

TEST_F(PropSheetTest, WindowRowEditsFollowTheirRanges) {
  sheet.SetOwner(win.get());
  struct Case {
    std::int64_t id;
    std::u16string text;
    int defaultLw;
    int curLw;
  };
  // Starting values for the table. The cases run in order on the same drawing, so each expected
  // pair includes what the earlier cases left behind.
  drawing->defaultLineweight = 25;
  drawing->curLineweight = 30;
  const Case cases[] = {
      {3066, u"33", 25, 30},   // above 32.75 mm: nothing
      {3066, u"0.2", 200, 30}, // stored in hundredths of a millimetre
      {3065, u"byl", 200, gx::kLweightByLayer},
      {3065, u"nonsense", 200, gx::kLweightByLayer},
      {3065, u"0.25", 200, 250},
      {3065, u"0.5", 200, 250},  // the current lineweight stops at 3 mm
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text.begin(), k.text.end()));
    // True says that the id is known, even when the value was ignored; the unknown id at the end
    // of the test gives false.
    EXPECT_TRUE(win->ApplyPropText(0, k.id, k.text));
    EXPECT_EQ(drawing->defaultLineweight, k.defaultLw);
    EXPECT_EQ(drawing->curLineweight, k.curLw);
  }
  // A used-colour index past the list changes nothing; one inside takes that colour.
  const std::int32_t before = drawing->curColor;
  // Taken before the colour is added, so n is the index of the new entry and n + 1 lies just past
  // the list.
  const auto n = static_cast<std::int64_t>(drawing->UsedColors().size());
  drawing->AddUsedColor(gx::PaletteColor(1));
  EXPECT_TRUE(win->ApplyPropText(0, 3081, CQvStr::Format("%lld", static_cast<long long>(n + 1))));
  EXPECT_EQ(drawing->curColor, before);
  EXPECT_TRUE(win->ApplyPropText(0, 3081, CQvStr::Format("%lld", static_cast<long long>(n))));
  EXPECT_EQ(drawing->curColor, gx::PaletteColor(1));
  EXPECT_FALSE(win->ApplyPropText(0, 9999, u"1"));
}

// The insertion units have no row, but their rule is the drawing's: a named block
// takes them as its own, model space as the drawing's, each one step that undo
// takes back; a value out of range or the one there changes nothing and records
// nothing, so what could be redone stays.
TEST_F(PropSheetTest, InsertionUnitsAndLinetypeScaleAreOneUndoStepEach) {
  // A named block is needed beside model space, because the same id 4804 writes to the block in
  // one case and to the drawing in the other.
  GxDbBlock* part = drawing->Blocks().AddNamed(u"Part");
  ASSERT_NE(part, nullptr);
  part->insUnits = 4;
  drawing->insUnits = 4;
  drawing->ltScale = 1.0;
  struct Case {
    const char* name;
    GxDbBlock* block;
    std::int64_t id;
    std::u16string text;
    // A function instead of a stored number, so each check reads the value as it stands after the
    // latest edit, undo or redo.
    std::function<double()> value;
    double before, after;
  };
  const Case cases[] = {
      {"named block", part, 4804, u"6", [&] { return part->insUnits; }, 4, 6},
      {"model space", ms, 4804, u"1", [&] { return drawing->insUnits; }, 4, 1},
      {"linetype scale", ms, 3053, u"2.5", [&] { return drawing->ltScale; }, 1.0, 2.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(win->SetBlock(k.block, false));
    // Starts from an empty history; otherwise the second undo below could succeed on an older step
    // and say nothing about this edit.
    drawing->Undo().Clear();
    const std::size_t steps = drawing->Undo().GroupCount();
    EXPECT_TRUE(win->ApplyPropText(0, k.id, k.text));
    EXPECT_EQ(k.value(), k.after);
    EXPECT_EQ(drawing->Undo().GroupCount(), steps + 1);
    ASSERT_TRUE(drawing->Undo().Undo());
    EXPECT_EQ(k.value(), k.before);
    EXPECT_FALSE(drawing->Undo().Undo()) << "one step";
    ASSERT_TRUE(drawing->Undo().Redo());
    EXPECT_EQ(k.value(), k.after);
    // Leaves one step that can be redone. The two edits that follow must change nothing, and
    // recording either of them would discard that step.
    ASSERT_TRUE(drawing->Undo().Undo());
    EXPECT_TRUE(win->ApplyPropText(0, k.id, u"25000"));  // out of range
    // The value already there, 1 for the linetype scale and 4 for the units.
    EXPECT_TRUE(win->ApplyPropText(0, k.id, std::u16string(k.id == 3053 ? u"1" : u"4")));
    EXPECT_EQ(k.value(), k.before);
    EXPECT_TRUE(drawing->Undo().Redo()) << "what could be redone stays";
    EXPECT_EQ(k.value(), k.after);
  }
}

// Row 316 shows the x of the view's centre. It is checked in both directions: an edit moves the
// view, and a moved view updates the text.
TEST_F(PropSheetTest, TheViewChangingRefreshesTheViewRows) {
  sheet.SetOwner(win.get());
  // The view is 400 units wide on 400 pixels and its centre lies at x = 200.
  win->SetView({0, 0, 400, 300}, true);
  const std::u16string before = Row(316).valueText;
  ASSERT_TRUE(sheet.CommitEditText(RowOf(316), u"500"));
  EXPECT_NEAR((win->VisibleRect().xMin + win->VisibleRect().xMax) / 2, 500.0, 1e-6);
  EXPECT_EQ(Row(316).valueText, drawing->FormatLength(500.0));
  // Takes the centre from 500 to 400, as the next check shows.
  win->Pan(-100, 0);  // the view-changed step reads the values again
  EXPECT_EQ(Row(316).valueText, drawing->FormatLength(400.0));
  EXPECT_NE(before, Row(316).valueText);
}

// Covers two ways for the sheet to fall out of step with the selection: being hidden while it
// changes, and losing the block altogether.
TEST_F(PropSheetTest, AHiddenSheetIgnoresUpdatesAndAWindowWithoutBlockEmptiesIt) {
  GxDbLine* a = AddLine({0, 0}, {10, 0});
  sheet.SetOwner(win.get());
  sheet.SetShown(false);
  Select({a});
  EXPECT_EQ(sheet.Filter(), 0);  // still the window rows
  sheet.SetShown(true);
  // Needed because showing the sheet doesn't read the selection it missed.
  sheet.Update(true);
  EXPECT_EQ(sheet.Filter(), gx::kTypeLine);
  // The sheet stays linked to the window here; the rows go because there is no block to describe.
  ASSERT_TRUE(win->SetBlock(nullptr, false));
  EXPECT_EQ(sheet.RowCount(), 0);
  EXPECT_FALSE(sheet.FilterEnabled());
}

// The window unlinks the sheet on its way out, so neither the owner pointer nor rows of the old
// drawing remain.
TEST_F(PropSheetTest, ADestroyedWindowLeavesAnEmptySheet) {
  sheet.SetOwner(win.get());
  ASSERT_EQ(sheet.RowCount(), 36);
  win.reset();
  EXPECT_EQ(sheet.Owner(), nullptr);
  EXPECT_EQ(sheet.RowCount(), 0);
  sheet.Update(true);  // nothing to reach
  EXPECT_EQ(sheet.RowCount(), 0);
}

// An update asked for on another thread is queued and runs only when the UI thread processes its
// events.
TEST_F(PropSheetTest, AnUpdateFromAWorkerThreadRunsOnTheUiThread) {
  TestApp();
  sheet.SetOwner(win.get());
  const int before = sheet.repaints;
  std::thread worker([this] { win->UpdatePropSheet(false); });
  // Joined before the check, so the worker has certainly made its call and an unchanged count
  // means that the update is still waiting.
  worker.join();
  EXPECT_EQ(sheet.repaints, before);  // nothing touched from the worker
  QCoreApplication::processEvents();
  EXPECT_GT(sheet.repaints, before);
  // A window gone before the queued update runs is not reached.
  std::thread late([this] { win->UpdatePropSheet(true); });
  late.join();
  // Unlinks the sheet and destroys the window while the update is still queued; processing the
  // events afterwards must not touch either.
  sheet.SetOwner(nullptr);
  win.reset();
  QCoreApplication::processEvents();
}

// The table covers two and three named states, and the value 7, which belongs to no state and
// returns to 0.
TEST(PropRowTest, StatesCycleThroughTheNamedOnes) {
  struct Case {
    std::int64_t value;
    bool third;
    std::int64_t next;
  };
  for (const Case& k : {Case{0, false, 1}, Case{1, false, 0}, Case{1, true, 2}, Case{2, true, 0}, Case{7, true, 0}}) {
    CPropRow row;
    row.value = k.value;
    row.stateNames = {u"No", u"Yes", k.third ? u"Maybe" : u""};
    EXPECT_EQ(row.NextState(), k.next) << k.value;
  }
  CPropRow row;
  row.stateNames = {u"No", u"Yes", u""};
  row.SetValueText(u"1");
  EXPECT_EQ(row.GetStateName(), u"Yes");
  row.SetValueText(u"5");
  // A value outside 0 to 2 has no name, and looking it up must not run past the three names.
  EXPECT_EQ(row.GetStateName(), u"");
}

// Covers the limits of a row description: the split of the label, the cut lengths, the cap on
// values and the range of group numbers.
TEST(PropInfoTest, LabelsSplitIntoNameAndTooltip) {
  GxPropInfo info;
  info.Set(5002, kPkEdit, u"Key", kPropFlagNotApplic);
  EXPECT_EQ(info.name, u"Key");
  EXPECT_EQ(info.tooltip, u"");
  // Only the not-applicable flag was given, so it makes the row read-only by itself.
  EXPECT_TRUE(info.readOnly && info.notApplicable);
  info.Set(5002, kPkEdit, std::u16string(40, u'n') + u"//" + std::u16string(300, u't'), kPropFlagRebuild);
  // The name of 40 characters is cut to 31 and the tooltip of 300 to 255; each part is cut after
  // the split at "//".
  EXPECT_EQ(info.name.size(), 31u);
  EXPECT_EQ(info.tooltip.size(), 255u);
  EXPECT_TRUE(info.rebuild);
  EXPECT_FALSE(info.readOnly);
  // The last 100 of the 2100 values are dropped.
  for (int i = 0; i < 2100; ++i) info.AddValue(i);
  EXPECT_EQ(info.values.size(), GxPropInfo::kMaxValues);
  EXPECT_EQ(info.GetValue(5000), 0);
  // 600 is beyond the range of 0 to 499 and becomes 0; the values left from the earlier use are
  // emptied.
  info.SetGroup(u"Group", 600);
  EXPECT_EQ(info.group, 0);
  EXPECT_TRUE(info.values.empty());
}

// ---- Grid geometry ----------------------------------------------------------------------

class PropGridTest : public PropSheetTest {
 protected:
  void SetUp() override {
    PropSheetTest::SetUp();
    // Set before the owner, because changing the row height doesn't lay the rows out again; the
    // build that follows does.
    sheet.SetRowHeight(17);
    sheet.SetOwner(win.get());
  }
};

TEST_F(PropGridTest, RowsStackWithAGapBeforeEachGroup) {
  sheet.Layout(0, 0, 200, 1000, 20);
  // Stays valid through the test, since toggling a group only moves and hides rows and doesn't
  // build them again.
  const auto& rows = sheet.Rows();
  EXPECT_EQ(rows[0].y, 0);
  EXPECT_EQ(rows[1].y, 17);
  EXPECT_EQ(rows[14].y, 14 * 17 + 8);  // the block group after a gap
  // 36 rows of 17 make 612, and the two gaps of 8 before the second and third header bring it to
  // 628. That fits the grid height of 961, so no scroll bar is needed.
  EXPECT_EQ(sheet.RowsHeight(), 36 * 17 + 16);
  EXPECT_FALSE(sheet.ScrollBarNeeded());
  EXPECT_EQ(sheet.GridRect(), (GxPropSheet::Rect{0, 21 + 12, 194, 1000 - 21 - 18}));

  // A collapsed group keeps its band; its rows go, the gap stays.
  sheet.ToggleGroup(14);
  EXPECT_TRUE(sheet.IsCollapsed(2));
  EXPECT_TRUE(rows[15].hidden);
  // The band at 246 keeps its 17 pixels and the gap of 8 follows, so the next header stands at
  // 271.
  EXPECT_EQ(rows[23].y, 14 * 17 + 8 + 17 + 8);
  // Up and Down still stop on rows of a collapsed group.
  sheet.SetSelectedRow(13);
  // Row 14 is a header and is passed over; row 15 is hidden but still taken.
  ASSERT_TRUE(sheet.SelectNextRow());
  EXPECT_EQ(sheet.SelectedRow(), 15);
  // Group 0 never collapses.
  sheet.ToggleGroup(0);
  // ToggleGroup takes a row index, and row 0 is the header of group 1, so it is group 1 that
  // collapses.
  EXPECT_TRUE(sheet.IsCollapsed(1));
}

// The rows are 628 high and the grid 161, so the lowest position is 628 - 161 + 3 = 470. Further
// paging down stays there, and paging up ends at 0.
TEST_F(PropGridTest, PagingStopsWithTheLastRowInSight) {
  sheet.Layout(0, 0, 200, 200, 20);
  ASSERT_TRUE(sheet.ScrollBarNeeded());
  EXPECT_EQ(sheet.GridRect().width, 200 - 15 - 5);
  const int total = sheet.RowsHeight();
  const int page = sheet.GridRect().height;
  sheet.Scroll(kPropPageDown, 0);
  EXPECT_EQ(sheet.ScrollPos(), 50);
  for (int i = 0; i < 40; ++i) sheet.Scroll(kPropPageDown, 0);
  EXPECT_EQ(sheet.ScrollPos(), total - page + 3);
  sheet.Scroll(kPropLineUp, 0);
  EXPECT_EQ(sheet.ScrollPos(), total - page + 3 - 10);
  for (int i = 0; i < 100; ++i) sheet.Scroll(kPropPageUp, 0);
  EXPECT_EQ(sheet.ScrollPos(), 0);
  // Read just before the thumb is dragged, to show that this action closes the editor too.
  const int editorCloses = sheet.editorCloses;
  sheet.Scroll(kPropThumbTrack, 40);
  EXPECT_EQ(sheet.ScrollPos(), 40);
  EXPECT_GT(sheet.editorCloses, editorCloses);
}

// Probes the edges of each area. With a width of 300 the buttons are 21 wide and start from 215,
// the grid is 294 wide and the split line lies at 147.
TEST_F(PropGridTest, HitsOfRowsButtonsAndSplitLine) {
  sheet.Layout(0, 0, 300, 1000, 20);
  const int b = sheet.ToolButtonSize();
  const int X = sheet.ToolButtonsX();
  EXPECT_EQ(sheet.HitToolButton(X + 2, 10), 0);
  EXPECT_EQ(sheet.HitToolButton(X + 1 + (b + 4) + 1, 10), 1);
  EXPECT_EQ(sheet.HitToolButton(X + 1 + 2 * (b + 4) + 1, 10), 2);
  // Positions on the border itself, y = 6 and x = X + 1, are already outside the button.
  EXPECT_EQ(sheet.HitToolButton(X + 2, 6), -1);
  EXPECT_EQ(sheet.HitToolButton(X + 1, 10), -1);
  // Row 1 spans 17 to 33, but a hit needs y from 19 on, so 22 counts and 17 does not.
  EXPECT_EQ(sheet.PropertyRowAt(10, 17 + 5), 1);
  EXPECT_EQ(sheet.PropertyRowAt(10, 17), -1);  // on the row's top line
  EXPECT_EQ(sheet.PropertyRowAt(10, 5), -1);   // a group band
  EXPECT_EQ(sheet.GroupGlyphAt(sheet.GridRect().width - 10, 5), 0);
  // One pixel beside the line is within the 2 pixels allowed, three are not; y = 20 lies on
  // property row 1.
  EXPECT_TRUE(sheet.OnSplitLine(sheet.SplitX() + 1, 20));
  EXPECT_FALSE(sheet.OnSplitLine(sheet.SplitX() + 3, 20));
  // The split ratio stays strictly between 0.2 and 0.8.
  EXPECT_FALSE(sheet.SetSplitRatio(0.1));
  // The limit itself is refused.
  EXPECT_FALSE(sheet.SetSplitRatio(0.8));
  EXPECT_TRUE(sheet.SetSplitRatio(0.25));
  EXPECT_DOUBLE_EQ(sheet.SplitRatio(), 0.25);
}

}  // namespace
