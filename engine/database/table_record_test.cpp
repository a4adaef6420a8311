/*
 * Checks the drawing's symbol tables and the style records in them through their public calls,
 * using freshly built drawings. The tests follow records from creation through naming, lookup,
 * renaming, copying into another drawing and deletion, and then look at what single record kinds
 * work out for themselves: linetype patterns, multiline offsets, arrow shapes and font measures.
 * Much of the state involved outlives a drawing: the engine context, the table listener and the
 * font meter. Tests that touch it therefore set it up before use and put it back at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/layer_tables.h"
#include "shared/geometry/ge_constants.h"

namespace {

// GoogleTest builds a new fixture for each test, so every TEST_F starts with its own drawing. The
// context is reset before InitNew so that the drawing is filled under default settings and not
// under what an earlier test left.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
  }
  GxDrawing d;
};

TEST_F(TableTest, NewDrawingHoldsTheSpecialRecords) {
  EXPECT_EQ(d.Layers().Current()->Name(), u"0");
  EXPECT_EQ(d.Linetypes().Current()->Name(), u"ByLayer");
  EXPECT_EQ(d.Linetypes().FirstOfKind(1)->Name(), u"Continuous");
  EXPECT_EQ(d.ModelSpace()->BlockKind(), gx::kBlockModel);
  EXPECT_EQ(d.Blocks().Count(), 2u);
  for (int k : {gx::kTableTextStyle, gx::kTableDimStyle, gx::kTablePntStyle, gx::kTableMlineStyle})
    EXPECT_EQ(d.TableOfKind(k)->First()->Name(), u"Standard") << k;
  // Records carry marker and id; serials are unique.
  std::set<std::uint64_t> serials;
  // One set serves the whole loop over the kinds, so an id shared by, say, a layer and a linetype
  // fails as well: object ids are unique across the drawing's tables, not just within one.
  std::set<std::int64_t> ids;
  for (int k : {1, 2, 3, 4, 5, 8, 9, 10}) {
    for (GxDbTableRecord* r = d.TableOfKind(k)->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      EXPECT_EQ(r->signature, gx::kRecordMarker);
      EXPECT_EQ(r->TableKind(), k);
      EXPECT_TRUE(serials.insert(r->serial).second);
      EXPECT_TRUE(ids.insert(r->Id()).second);
    }
  }
}

TEST_F(TableTest, NamesAreUniqueWithoutCaseAndGeneratedNamesFillGaps) {
  EXPECT_EQ(d.Layers().Add(u"CUT", 1, nullptr, 0)->Name(), u"CUT");
  EXPECT_EQ(d.Layers().Add(u"cut", 1, nullptr, 0), nullptr);
  // An empty name asks for a generated one with the lowest free number. Layer1 is taken here,
  // Layer3 is then added by hand, so the next two empty names give Layer2 (the gap) and Layer4 (3
  // is skipped).
  EXPECT_EQ(d.Layers().Add(u"", 1, nullptr, 0)->Name(), u"Layer1");
  d.Layers().Add(u"Layer3", 1, nullptr, 0);
  EXPECT_EQ(d.Layers().Add(u"", 1, nullptr, 0)->Name(), u"Layer2");
  EXPECT_EQ(d.Layers().Add(u"", 1, nullptr, 0)->Name(), u"Layer4");
  EXPECT_EQ(d.TextStyles().Add(u"", {}, false)->Name(), u"Style1");
  EXPECT_EQ(d.Fillings().AddFilling(u"", 101)->Name(), u"HatchStyle1");
  EXPECT_EQ(d.Blocks().AddNamed(u"")->Name(), u"Block 1");
  EXPECT_EQ(d.Blocks().AddNamed(u"block 1"), nullptr);
  // The new drawing already has a paper layout named Layout1, which is why the generated name
  // starts at 2 and why asking for Layout1 by name is refused.
  EXPECT_EQ(d.Blocks().AddPaperBlock(u"")->page.layoutName, u"Layout2");
  EXPECT_EQ(d.Blocks().AddPaperBlock(u"Layout1"), nullptr);
  EXPECT_EQ(d.Images().MakeUniqueName(u"pic"), u"pic_01");
  EXPECT_EQ(d.Layers().FindByName(u"layer2")->Name(), u"Layer2");
}

TEST_F(TableTest, DeleteAndRenameRefuseBuiltInRecords) {
  GxDbLayerTable& layers = d.Layers();
  GxDbLayer* zero = layers.Find(u"0");
  GxDbLayer* cut = layers.Add(u"Cut", 1, nullptr, 0);
  EXPECT_FALSE(layers.Delete(zero));
  EXPECT_FALSE(layers.RenameRecord(zero, u"Zero"));
  EXPECT_FALSE(layers.RenameRecord(cut, u"0"));
  // An empty name is accepted but changes nothing, so the answer true does not prove that a rename
  // took place.
  EXPECT_TRUE(layers.RenameRecord(cut, u""));
  EXPECT_EQ(cut->Name(), u"Cut");
  EXPECT_TRUE(layers.RenameRecord(cut, u"Engrave"));
  layers.SetCurrent(cut);
  // Being current does not protect a record, but a use count above zero does. Once the count is
  // back at 0 the delete succeeds, and the table falls back to its first record, layer "0".
  cut->useCount = 1;
  EXPECT_FALSE(layers.Delete(cut));
  cut->useCount = 0;
  EXPECT_TRUE(layers.Delete(cut));
  EXPECT_EQ(layers.Current(), zero);
  GxDbLayer* gone = layers.Add(u"Gone", 1, nullptr, 0);
  // Setting the flag alone leaves the record in the list. PurgeMarked is what removes it, and it
  // returns how many records went.
  gone->flags |= gx::kRecDeleted;
  EXPECT_EQ(layers.PurgeMarked(), 1);
  EXPECT_EQ(layers.Find(u"gone"), nullptr);
  EXPECT_FALSE(d.Blocks().Delete(d.ModelSpace()));
}

TEST_F(TableTest, FindOrCopyBindsReferencesByName) {
  GxDrawing other;
  other.InitNew();
  GxDbTextStyle* notes = other.TextStyles().Add(u"Notes", u"romans.shx", false);
  GxDbDimStyle* metric = other.DimStyles().Add(u"Metric");
  // The source style points at a text style of the other drawing. If the copy kept that pointer,
  // it would dangle once that drawing is destroyed, so the checks below want a "Notes" that
  // belongs to d.
  metric->textStyle = notes;
  metric->arrowSize = 4.0;
  auto* copy = static_cast<GxDbDimStyle*>(d.DimStyles().FindOrCopy(*metric));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->arrowSize, 4.0);
  ASSERT_NE(copy->textStyle, nullptr);
  EXPECT_EQ(copy->textStyle->Drawing(), &d);
  EXPECT_EQ(copy->textStyle->Name(), u"Notes");
  // The second call finds the style by name and returns the first copy instead of adding another.
  EXPECT_EQ(d.DimStyles().FindOrCopy(*metric), copy);
}

TEST_F(TableTest, LinetypeDefinitionAndMlineElements) {
  // The text has four top-level parts but gives three elements: the bracketed text attaches to the
  // -5.08 before it, and the commas inside the brackets do not split it. Gaps count by their
  // absolute length and the text adds nothing, so the pattern is 12.7 + 5.08 + 5.08 = 22.86 long.
  GxDbLinetype* lt = d.Linetypes().Add(u"Center", u"12.7,-5.08,[\"A,B\",Standard],-5.08", u"");
  ASSERT_NE(lt, nullptr);
  ASSERT_EQ(lt->elements.size(), 3u);
  EXPECT_NEAR(lt->patternLength, 22.86, 1e-12);
  EXPECT_EQ(lt->elements[1].text, u"[\"A,B\",Standard]");
  EXPECT_FALSE(lt->SetDefinition(u""));
  GxDbMlineStyle* ml = d.MlineStyles().Add(u"Triple");
  EXPECT_TRUE(ml->AddElement());
  EXPECT_EQ(ml->count, 3);
  // Sorting runs from the largest offset down, so deleting element 0 takes the upper edge away.
  // The limits are then worked out again from the two elements left, 0.0 and -0.5.
  ml->SortElements();
  EXPECT_EQ(ml->elements[1].offset, 0.0);
  EXPECT_TRUE(ml->DeleteElement(0));
  EXPECT_FALSE(ml->DeleteElement(0));  // two elements stay
  EXPECT_EQ(ml->maxOffset, 0.0);
  EXPECT_EQ(ml->minOffset, -0.5);
}

// The engine's follower hears each change after the host's procedure, also with no
// procedure registered and with the host's events off.
std::vector<std::string> g_heard;
void HostHears(GxEvent* ev) { g_heard.push_back("host " + std::to_string(ev->ints[0])); }
void EngineHears(const GxTableChange& c) {
  g_heard.push_back("engine " + std::to_string(c.propId) + (c.layer ? " layer" : " table"));
}

// The expected list is traced in order: the first SetOff(true) reaches host then engine, the
// repeat reaches nobody, SetOff(false) reaches the engine alone because the procedure is gone, and
// NotifyChanged reports property 0 with no layer. The listener is set before InitNew and Add, so
// the list also shows that those two do not call it.
TEST(LayerTableTest, TheTableChangeListenerHearsEveryChangeAfterTheHost) {
  ResetEngineContext();
  g_heard.clear();
  SetTableChangeListener(&EngineHears);
  GxDrawing d;
  d.InitNew();
  GxDbLayer* a = d.Layers().Add(u"A", 1, nullptr, 0);
  GetEventRec(gx::kEvLayerTable)->proc = &HostHears;
  a->SetOff(true);
  a->SetOff(true);  // no change, nothing heard
  GetEventRec(gx::kEvLayerTable)->proc = nullptr;
  a->SetOff(false);
  EngineCtx().eventsEnabled = false;
  d.Layers().NotifyChanged();
  SetTableChangeListener(nullptr);
  a->SetOff(true);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"host 4115", "engine 4115 layer", "engine 4115 layer", "engine 0 table"}));
  ResetEngineContext();
}

}  // namespace

namespace {

TEST(DimStyleArrowTest, ShapesAndExtentsByKind) {
  GxDbDimStyle st;
  st.arrowSize = 2.0;
  st.overallScale = 1.5;  // s = 3
  struct Case {
    int kind;
    int count;
    bool filled;
    double setback, length;
  };
  // Each row gives kind, point count, filled, setback and length, with sizes worked out for s = 3:
  // 3 is s, 1.5 is s / 2 and 1 is s / 3. The largest row has 34 points, which the 36-point buffer
  // must hold.
  const Case cases[] = {{0, 4, true, 3, 3},      {1, 4, false, 3, 3},     {2, 4, false, 0, 3},
                        {3, 17, true, 1.5, 1.5}, {8, 34, false, 1.5, 1.5}, {5, 2, false, 0, 1},
                        {15, 5, true, 1.5, 1.5}, {18, 9, false, 0, 1},    {42, 4, true, 0, 0}};
  for (const Case& c : cases) {
    st.arrow1 = c.kind;
    CGePoint pts[36];
    int n = 0;
    bool filled = false;
    ASSERT_TRUE(st.GetArrowShape(0, {10, 0}, 0.0, pts, n, filled)) << c.kind;
    EXPECT_EQ(n, c.count) << c.kind;
    EXPECT_EQ(filled, c.filled) << c.kind;
    // Starting from -1 shows that the call really writes both values, since 0 is a valid result
    // for several kinds.
    double setback = -1, length = -1;
    st.GetArrowExtents(0, setback, length);
    EXPECT_DOUBLE_EQ(setback, c.setback) << c.kind;
    EXPECT_DOUBLE_EQ(length, c.length) << c.kind;
  }
  st.arrow2 = 0;
  CGePoint pts[36];
  int n = 0;
  bool filled = false;
  // End 1 takes its kind from arrow2. With the tip at (10, 0), the second point of the turned
  // arrow lands at (9.4999, 3).
  ASSERT_TRUE(st.GetArrowShape(1, {10, 0}, ge::kPi / 2, pts, n, filled));
  EXPECT_NEAR(pts[1].x, 10 - 0.1667 * 3, 1e-9);  // turned a quarter about the tip
  EXPECT_NEAR(pts[1].y, 3.0, 1e-9);
  st.arrowLeader = 19;
  EXPECT_FALSE(st.GetArrowShape(2, {0, 0}, 0.0, pts, n, filled));
  EXPECT_FALSE(st.GetArrowShape(3, {0, 0}, 0.0, pts, n, filled));
}

}  // namespace

namespace {

int g_layerEvents = 0;
void CountLayerEvents(GxEvent*) { ++g_layerEvents; }

TEST(LayerTableTest, IsolateRenameAndPurge) {
  ResetEngineContext();
  g_layerEvents = 0;
  GetEventRec(gx::kEvLayerTable)->proc = &CountLayerEvents;
  GxDrawing d;
  d.InitNew();
  GxDbLayerTable& t = d.Layers();
  GxDbLayer* zero = t.Find(u"0");
  GxDbLayer* a = t.Add(u"A", 1, nullptr, 0);
  GxDbLayer* b = t.Add(u"B", 1, nullptr, 0);
  // The flag is set directly, not through SetOff, so no event is counted and B counts as already
  // off before the isolation starts. Ending the isolation must leave it off.
  b->flags |= gx::kLayerOff;
  t.IsolateLayer(a);
  EXPECT_TRUE(zero->IsOff());
  EXPECT_FALSE(a->IsOff());
  EXPECT_TRUE(b->IsOff());
  EXPECT_EQ(t.Isolated(), a);
  EXPECT_EQ(g_layerEvents, 1);  // only "0" changed state
  t.IsolateLayer(a);  // ends the isolation: remembered states come back
  EXPECT_FALSE(zero->IsOff());
  EXPECT_FALSE(a->IsOff());
  EXPECT_TRUE(b->IsOff());
  EXPECT_EQ(t.Isolated(), nullptr);
  EXPECT_FALSE(t.Rename(zero, u"Z"));
  // Unlike RenameRecord, which answers true to an empty name, the layer table's own Rename refuses
  // it.
  EXPECT_FALSE(t.Rename(a, u""));
  EXPECT_FALSE(t.Rename(a, u"b"));
  EXPECT_TRUE(t.Rename(a, u"Cut"));
  b->flags |= gx::kRecDeleted;
  EXPECT_EQ(t.PurgeDeleted(), 1);
  EXPECT_EQ(t.Count(), 2u);
  ResetEngineContext();
}

}  // namespace

namespace {

TEST(MlineStyleTableTest, RenameAndStateKeeping) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbMlineStyleTable& t = d.MlineStyles();
  GxDbMlineStyle* s = t.Add(u"Road");
  EXPECT_FALSE(t.Rename(s, u"standard"));
  EXPECT_TRUE(t.Rename(s, u"Street"));
  s->flags |= 0x1000;
  EXPECT_FALSE(t.Rename(s, u"Lane"));
  t.SaveState(true);
  s->AddElement();
  // SetName on the record itself does not go through the table's checks, so it changes the name
  // although Rename has just been refused. RestoreState must then undo both this and the added
  // element.
  s->SetName(u"Changed");
  t.RestoreState();
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(s->Name(), u"Street");
  EXPECT_FALSE(d.Linetypes().Rename(static_cast<GxDbLinetype*>(d.Linetypes().Find(u"ByLayer")), u"X"));
  GxDbLinetype* dash = d.Linetypes().Add(u"Dash", u"1,-1", u"");
  EXPECT_TRUE(d.Linetypes().Rename(dash, u"Dash2"));
}

// A stand-in meter: the faces it knows and what it reports for them.
bool FakeWinFontMeter(const GxDbTextStyle& style, double& capital, double& average) {
  if (style.FontFile() == u"Missing Face") return false;
  // The two failures differ: false means that no face was opened, while true with zero measures
  // means a face was found that gave no usable numbers. The style must keep 1.0 in both cases.
  if (style.FontFile() == u"No Table") {
    capital = 0.0;
    average = 0.0;
    return true;
  }
  capital = 0.75;
  average = 0.5;
  return true;
}

TEST_F(TableTest, TrueTypeStylesTakeTheMeasuredFaceAndOthersStayNeutral) {
  struct Case {
    const char16_t* name;
    const char16_t* font;
    bool trueType;
    bool changes;
    double scale, ratio;
  };
  const Case cases[] = {
      {u"Outline", u"Some Face", true, true, 0.75, 0.5},
      {u"Missing", u"Missing Face", true, false, 1.0, 1.0},  // nothing opened: keeps the neutral values
      {u"Bare", u"No Table", true, false, 1.0, 1.0},         // nothing usable measured
      {u"Strokes", u"romans.shx", false, false, 1.0, 1.0},   // a stroke font is not measured
  };
  RegisterWinFontMeter(&FakeWinFontMeter);
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    GxDbTextStyle* s = d.TextStyles().Add(c.name, c.font, c.trueType);
    ASSERT_NE(s, nullptr);
    // Adding a style does not measure it, so the first call reports the change and the second one,
    // finding equal values, reports none.
    EXPECT_EQ(s->MeasureWinFont(), c.changes) << n;
    EXPECT_EQ(s->ttScale, c.scale) << n;
    EXPECT_EQ(s->ttWidthRatio, c.ratio) << n;
    EXPECT_FALSE(s->MeasureWinFont()) << n;  // measured again: nothing new
  }
  // Without a meter (no text subsystem) a style keeps what it has.
  RegisterWinFontMeter(nullptr);
  GxDbTextStyle* later = d.TextStyles().Add(u"Later", u"Some Face", true);
  EXPECT_FALSE(later->MeasureWinFont());
  EXPECT_EQ(later->ttScale, 1.0);
  // The drawing measures every style; a copy into another drawing keeps the values.
  RegisterWinFontMeter(&FakeWinFontMeter);
  d.UpdateWinFonts();
  EXPECT_EQ(later->ttScale, 0.75);
  EXPECT_EQ(later->ttWidthRatio, 0.5);
  GxDrawing other;
  other.InitNew();
  GxDbTextStyle* copy = other.TextStyles().Import(*later);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ttWidthRatio, 0.5);
  // The meter is registered for the whole process. Left in place, it would feed these made-up
  // measures to later tests.
  RegisterWinFontMeter(nullptr);
}

}  // namespace
