/*
 * Drives the line grip command as an operator would: a case selects a line, makes one of its grips
 * current, picks an item from the scripted grip menu, then moves, clicks or types a value. The
 * checks look at the line's ends, the cursor label, whether the command still runs and how many
 * undo groups it left. Several tests turn on the popup record, which the menu fills and a start of
 * the command uses up. The last test leaves the command aside and drags the hot grips of two lines
 * through the block.
 */
#include <cmath>
#include <string>

#include "engine/commands/command_test_support.h"
#include "engine/commands/line_grip_command.h"
#include "engine/database/sel_set.h"
#include "engine/database/undo.h"
#include "engine/view/context_menu.h"

namespace {

// The line of the cases runs from O to O + (10, 0), at ten drawing units to the
// case unit so that no click lands within the snap aperture of the line's points.
const CGePoint kO{100, 100};
// Case units to drawing units: At0(15, 3) is (250, 130).
CGePoint At0(double x, double y) { return {kO.x + 10 * x, kO.y + 10 * y}; }

class LineGripCommandTest : public CommandTest {
 protected:
  /// A selected line (0,0)-(10,0) from O with its grips, the line's grip `key`
  /// the current one (0 start, 1 end, 2 middle).
  GxDbLine* SelectedLine(int key) {
    // The line gets an undo group of its own, so a count taken after this call sees only what the
    // command adds, and one Undo later takes back the command's step but not the line.
    drawing.Undo().BeginGroup();
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetPoints(kO, At0(10, 0));
    l->UpdateExtents();
    ms->AnnounceAdded(l);
    drawing.Undo().EndGroup();
    // Lines of earlier cases stay in the block at the same place. Emptying the selection first
    // leaves only the new line's grips to be found and clicked.
    ms->UnselectAll();
    ms->SelectEntity(l, true);
    GxSelSet& sel = ms->Selection();
    sel.BuildGrips(false);
    // currentGrip is an index into the grip list, so the grip is searched by owner and key instead
    // of assuming an order in that list.
    for (std::size_t i = 0; i < sel.grips.size(); ++i)
      if (sel.grips[i].owner == l && sel.grips[i].key == key) sel.currentGrip = static_cast<int>(i);
    return l;
  }
  /// Opens the window's menu on the line's grip `key` as the operator does (a
  /// right click on it) and chooses `item` there.
  void ChooseOnGrip(int key, int item) {
    // The answer has to be queued before the click, because the menu opens and is answered while
    // RightClick runs.
    menu.answers.push_back(item);
    // Keys count 0 start, 1 end, 2 middle, while the command's Grip enum has the middle at 1 and
    // the end at 2; the two must not be mixed.
    RightClick(key == 0 ? At0(0, 0) : key == 1 ? At0(10, 0) : At0(5, 0));
  }
  void ExpectEnds(const GxDbLine* l, const CGePoint& s, const CGePoint& e, const std::string& what) {
    ExpectNear({l->x1, l->y1}, s, (what + " start").c_str());
    ExpectNear({l->x2, l->y2}, e, (what + " end").c_str());
  }
};

constexpr int kRot = CCmd_AKAGRIP::kRotate;
constexpr int kExt = CCmd_AKAGRIP::kExtend;

// Rotation keeps the length and turns the line until it points along pivot and click: by the
// middle grip a click straight above (5, 0) gives ends 5 below and 5 above it. Extending uses only
// the part of the click along the line, so (15, 3) puts the end at (15, 0). The start grip may
// pass the fixed end: from 25 to 10 the length is 15, shown as 150.000 because labels are in
// drawing units.
TEST_F(LineGripCommandTest, AClickRotatesOrExtendsTheLineInOneUndoStep) {
  struct Case {
    const char* what;
    int mode, key;
    CGePoint click, start, end;
    const char16_t* label;
  } const cases[] = {
      {"rotate by the end grip", kRot, 1, At0(0, 5), At0(0, 0), At0(0, 10), u"A = 90.000"},
      {"rotate by the middle grip", kRot, 2, At0(5, 5), At0(5, -5), At0(5, 5), u"A = 90.000"},
      {"rotate by the start grip", kRot, 0, At0(10, -5), At0(10, -10), At0(10, 0), u"A = 90.000"},
      {"extend by the end grip", kExt, 1, At0(15, 3), At0(0, 0), At0(15, 0), u"L = 150.000"},
      {"extend by the start grip past the end", kExt, 0, At0(25, 3), At0(25, 0), At0(10, 0), u"L = 150.000"},
  };
  Show();
  for (const Case& c : cases) {
    GxDbLine* l = SelectedLine(c.key);
    // Read after SelectedLine, whose own group must not count as the command's.
    const std::size_t groups = drawing.Undo().GroupCount();
    ChooseOnGrip(c.key, c.mode);
    ASSERT_NE(win->RunningCommand(), nullptr) << c.what;
    EXPECT_EQ(win->CmdPrompt(), c.mode == kRot ? u" Rotate Line " : u" Extend Line ") << c.what;
    Move(c.click);
    EXPECT_EQ(win->CursorText(), c.label) << c.what;
    ExpectEnds(l, At0(0, 0), At0(10, 0), std::string(c.what) + ": the preview leaves the line");
    Click(c.click);
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.what;
    ExpectEnds(l, c.start, c.end, c.what);
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1) << c.what;
    ASSERT_TRUE(drawing.Undo().Undo());
    ExpectEnds(l, At0(0, 0), At0(10, 0), std::string(c.what) + " undone");
  }
}

// Typed lengths are drawing units, ten to the case unit: 40 by the start grip leaves the end at 10
// and puts the start at 10 - 4 = 6. A typed angle is the line's new direction in degrees; 45 gives
// both coordinates 10 * sqrt(0.5), about 7.07.
TEST_F(LineGripCommandTest, TypedValuesAndTheOnesThatAreIgnored) {
  Show();
  struct Case {
    const char* what;
    int mode, key;
    std::vector<const char16_t*> typed;
    CGePoint start, end;
    bool ended;
  } const cases[] = {
      {"length 20 by the end grip", kExt, 1, {u"200"}, At0(0, 0), At0(20, 0), true},
      {"length 4 by the start grip", kExt, 0, {u"40"}, At0(6, 0), At0(10, 0), true},
      {"0 and text that is no number are ignored", kExt, 1, {u"0", u"abc"}, At0(0, 0), At0(10, 0), false},
      {"45 degrees by the end grip", kRot, 1, {u"45"}, At0(0, 0), At0(10 * std::sqrt(0.5), 10 * std::sqrt(0.5)), true},
      {"90 degrees by the middle grip", kRot, 2, {u"90"}, At0(5, -5), At0(5, 5), true},
  };
  for (const Case& c : cases) {
    GxDbLine* l = SelectedLine(c.key);
    const std::size_t groups = drawing.Undo().GroupCount();
    ChooseOnGrip(c.key, c.mode);
    ASSERT_NE(win->RunningCommand(), nullptr) << c.what;
    for (const char16_t* t : c.typed) win->RunCommandLine(t);
    EXPECT_EQ(win->RunningCommand() == nullptr, c.ended) << c.what;
    ExpectEnds(l, c.start, c.end, c.what);
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + (c.ended ? 1 : 0)) << c.what;
    // An ignored value leaves the command waiting, so it is ended here before the next case
    // selects its line.
    if (!c.ended) Escape();
  }
  // A click on the fixed end while extending is ignored too.
  GxDbLine* l = SelectedLine(1);
  ChooseOnGrip(1, kExt);
  ASSERT_NE(win->RunningCommand(), nullptr);
  // The click lies straight above the fixed start, so its part along the line is 0 and the line
  // would have no length.
  Click(At0(0, 4));
  EXPECT_NE(win->RunningCommand(), nullptr);
  ExpectEnds(l, At0(0, 0), At0(10, 0), "after a click on the fixed end");
  Escape();
  ExpectEnds(l, At0(0, 0), At0(10, 0), "after Escape");
}

// The grip menu records the line and the grip it was opened on: the command edits
// that grip, whichever grip a click made current, and takes the record only once.
TEST_F(LineGripCommandTest, TheGripTheMenuRecordedIsTheOneEdited) {
  Show();
  GxDbLine* l = SelectedLine(1);  // the end grip current
  // The record is filled by hand so that it can name the start grip while the end grip is the
  // current one; the menu would make both the same.
  ClearPopupTarget();
  GxPopupTarget& target = PopupTarget();
  target.window = win.get();
  target.block = ms;
  target.entity = l;
  target.entityId = l->Id();
  target.grip = CCmd_AKAGRIP::kStartGrip;
  ASSERT_TRUE(win->ExecCommand(CCmd_AKAGRIP::kId, kExt));
  EXPECT_EQ(LivePopupEntity(*win), nullptr) << "taken";
  // Only the start may move, to (-5, 0). Had the current grip been used, the end at (10, 0) would
  // have changed instead.
  Click(At0(-5, 3));
  ExpectEnds(l, At0(-5, 0), At0(10, 0), "the start extended");
}

TEST_F(LineGripCommandTest, StartRefusesWithoutAModeOrALineGrip) {
  Show();
  const int entities = EntityCount();
  win->RunCommandLine(u"AKAGRIP");
  EXPECT_EQ(win->RunningCommand(), nullptr) << "no mode from the keyword";
  win->ExecCommand(CCmd_AKAGRIP::kId, kRot);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "no grip chosen";
  GxDbLine* l = SelectedLine(1);
  win->ExecCommand(CCmd_AKAGRIP::kId, kExt);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "a grip a click made current is no menu's record";
  ChooseOnGrip(1, kExt);
  EXPECT_NE(win->RunningCommand(), nullptr) << "the grip menu's record and a mode";
  Escape();
  win->ExecCommand(CCmd_AKAGRIP::kId, kExt);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "the record was taken";
  ExpectEnds(l, At0(0, 0), At0(10, 0), "after the refused starts");
  // The one entity more is the line that SelectedLine added.
  EXPECT_EQ(EntityCount(), entities + 1);
}

// A grip menu closed with another item, or dismissed, leaves no record that a later
// start of the command would edit.
TEST_F(LineGripCommandTest, AGripMenuClosedOtherwiseLeavesNoRecord) {
  Show();
  struct Case {
    const char* what;
    int item;
    CGePoint start, end;
  } const cases[] = {
      {"Rotate 90 on the end grip", 32154, At0(10, -10), At0(10, 0)},
      {"dismissed", 0, At0(0, 0), At0(10, 0)},
  };
  // The first case turns the line a quarter about the grip the menu was opened on: the end stays
  // at (10, 0) and the start goes from (0, 0) to (10, -10).
  for (const Case& c : cases) {
    GxDbLine* l = SelectedLine(1);
    ChooseOnGrip(1, c.item);
    ASSERT_EQ(win->RunningCommand(), nullptr) << c.what;
    ExpectEnds(l, c.start, c.end, c.what);
    EXPECT_EQ(LivePopupEntity(*win), nullptr) << c.what;
    // Both modes are tried, since a leftover record would let either of them start.
    for (int mode : {kExt, kRot}) {
      win->ExecCommand(CCmd_AKAGRIP::kId, mode);
      EXPECT_EQ(win->RunningCommand(), nullptr) << c.what;
      Escape();
    }
    ExpectEnds(l, c.start, c.end, std::string(c.what) + ", after the refused starts");
  }
}

TEST_F(LineGripCommandTest, TheMiddleGripOffersNoExtend) {
  struct Case {
    int grip;
    std::size_t items;
  } const cases[] = {{CCmd_AKAGRIP::kStartGrip, 2}, {CCmd_AKAGRIP::kMiddleGrip, 1}, {CCmd_AKAGRIP::kEndGrip, 2}};
  for (const Case& c : cases) {
    const auto items = CCmd_AKAGRIP::GripMenuItems(c.grip);
    ASSERT_EQ(items.size(), c.items) << c.grip;
    EXPECT_EQ(items[0].id, kRot);
    EXPECT_EQ(items[0].text, u"Rotate");
    if (c.items == 2) {
      EXPECT_EQ(items[1].text, u"Extend");
    }
  }
}

TEST_F(LineGripCommandTest, HotEndGripsOfTwoLinesDropTogetherInOneUndoStep) {
  Show();
  drawing.Undo().BeginGroup();
  auto* l1 = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
  l1->SetPoints({10, 10}, {50, 10});
  auto* l2 = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
  l2->SetPoints({10, 30}, {50, 30});
  drawing.Undo().EndGroup();
  ms->SelectEntity(l1, true);
  ms->SelectEntity(l2, true);
  GxSelSet& sel = ms->Selection();
  sel.BuildGrips(false);
  for (std::size_t i = 0; i < sel.grips.size(); ++i) {
    // Each end grip found is made hot, and the current grip ends up as the last one found.
    if (sel.grips[i].key != 1) continue;  // the end grips
    sel.grips[i].hot = 1;
    sel.currentGrip = static_cast<int>(i);
  }
  const std::size_t groups = drawing.Undo().GroupCount();
  // Both ends go to the drop point itself, not by a shared offset: the ends start at (50, 10) and
  // (50, 30) and both finish at (70, 20).
  ASSERT_TRUE(ms->DragGrip({70, 20}, false));
  ExpectEnds(l1, {10, 10}, {70, 20}, "first line");
  ExpectEnds(l2, {10, 30}, {70, 20}, "second line");
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  ASSERT_TRUE(drawing.Undo().Undo());
  ExpectEnds(l1, {10, 10}, {50, 10}, "first line undone");
  ExpectEnds(l2, {10, 30}, {50, 30}, "second line undone");
}

}  // namespace
