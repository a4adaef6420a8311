/*
 * Checks the barcode command from the mouse to the database: how two corners become a box, what
 * the prompt, cursor label and context menu show, and how Space steps the mask of a selected QR
 * code. The tests drive the window with simulated clicks, moves and keys, then read the model
 * space, the undo groups and the event counter. The yardstick is that a finished command gives one
 * entity, one event and one undo group, while an abandoned one leaves no barcode and no event.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/barcode/barcode.h"
#include "engine/barcode/barcode_entity.h"
#include "engine/commands/barcode_command.h"
#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"

namespace {

// Counts calls of event 132. It sits at namespace scope so that the handler lambda can reach it
// without a capture.
int g_barcodeAdds = 0;

class BarcodeCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterBarcodeEntity();
    g_barcodeAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_barcodeAdds; };
  }
  // Erased entities may still be linked in the block's list, so they are filtered out and the
  // result holds the live barcodes in list order.
  std::vector<GxDbBarcode*> Barcodes() const {
    std::vector<GxDbBarcode*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* b = dynamic_cast<GxDbBarcode*>(e); b && !e->IsErased()) out.push_back(b);
    return out;
  }
};

// Codes 21 and 23 give a square whose side is the larger of the two distances, laid out from the
// first corner towards the second. For {0, 0} to {-3, 8} the side is max(3, 8) = 8, so the box
// runs to {-8, 8} and its centre is {-4, 4}. Codes 6 and 9 keep the rectangle, 3 by 8 with its
// centre at {-1.5, 4}.
TEST_F(BarcodeCommandTest, TwoCornersGiveARectangleOrASquare) {
  struct Case {
    const char* what;
    std::uint64_t code;
    CGePoint a, b, centre;
    double width, height;
  } const cases[] = {
      {"QR down right", 21, {0, 0}, {10, -4}, {5, -5}, 10, 10},
      {"QR up left", 21, {0, 0}, {-3, 8}, {-4, 4}, 8, 8},
      {"Data Matrix", 23, {0, 0}, {10, -4}, {5, -5}, 10, 10},
      {"Code 128", 6, {0, 0}, {10, -4}, {5, -2}, 10, 4},
      {"EAN 8 up left", 9, {0, 0}, {-3, 8}, {-1.5, 4}, 3, 8},
  };
  for (const Case& c : cases) {
    CGePoint centre, far;
    double w = 0, h = 0;
    CCmd_BARCODE::Box(c.code, c.a, c.b, centre, w, h, far);
    ExpectNear(centre, c.centre, c.what);
    EXPECT_DOUBLE_EQ(w, c.width) << c.what;
    EXPECT_DOUBLE_EQ(h, c.height) << c.what;
  }
}

TEST_F(BarcodeCommandTest, ClicksAddOneBarcodeWithTheSampleTextAndOneUndoStep) {
  // The mode passed to ExecCommand picks the symbology, and the code is what the drawing and the
  // entity then store. The last text ends in the EAN 8 check digit: (1 + 3 + 5 + 7) * 3 + (2 + 4 +
  // 6) = 60, a multiple of ten, so the digit is 0.
  struct Case {
    const char* what;
    int mode;
    std::uint64_t code;
    CGePoint centre;
    double width, height;
    const char16_t* prompt;
    const char16_t* label;
    const char16_t* text;
  } const cases[] = {
      {"QR code", 8, 21, {105, 95}, 10, 10, u" Barcode (QR-code) ", u"@ 10.0, 10.0", u"1234567"},
      {"Code 128", 3, 6, {105, 98}, 10, 4, u" Barcode (Code 128) ", u"@ 10.0, 4.0", u"1234567"},
      {"EAN 8 by mode 5", 5, 9, {105, 98}, 10, 4, u" Barcode (EAN 8) ", u"@ 10.0, 4.0", u"12345670"},
  };
  Show();
  for (const Case& c : cases) {
    g_barcodeAdds = 0;
    // Both counts are taken anew for each case, because the barcodes and undo groups of the
    // earlier cases stay in the drawing.
    const std::size_t groups = drawing.Undo().GroupCount();
    const std::size_t before = Barcodes().size();
    ASSERT_TRUE(win->ExecCommand(CCmd_BARCODE::kId, c.mode)) << c.what;
    EXPECT_EQ(win->CmdPrompt(), c.prompt) << c.what;
    EXPECT_EQ(drawing.barcodeSymbology, static_cast<int>(c.code)) << c.what;
    Click({100, 100});
    EXPECT_TRUE(Barcodes().size() == before) << "nothing before the second corner";
    // From {100, 100} this is 10 across and 4 down. Code 128 and EAN 8 keep that, with the centre
    // at {105, 98}; the QR code grows to 10 by 10, which moves the centre to {105, 95}.
    Move({110, 96});
    EXPECT_EQ(win->CursorText(), c.label) << c.what;
    Click({110, 96});
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.what;
    const auto codes = Barcodes();
    ASSERT_EQ(codes.size(), before + 1) << c.what;
    const GxDbBarcode* b = codes.back();
    EXPECT_EQ(b->type, c.code) << c.what;
    ExpectNear(b->centre, c.centre, c.what);
    EXPECT_DOUBLE_EQ(b->boxWidth, c.width) << c.what;
    EXPECT_DOUBLE_EQ(b->boxHeight, c.height) << c.what;
    // EAN 8 completes the sample with its check digit.
    EXPECT_EQ(b->text, c.text) << c.what;
    // A second event would mean that the unfinished barcode had been reported as well as the final
    // one.
    EXPECT_EQ(g_barcodeAdds, 1) << c.what;
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1) << c.what;
    EXPECT_EQ(ms->reportsSuspended, 0) << c.what;
  }
  // The three cases leave three barcodes, each in its own group, so one undo must leave two.
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(Barcodes().size(), 2u) << "one undo step removes the last barcode";
}

TEST_F(BarcodeCommandTest, TheMenuListsTheTableNamesAndSwitchesTheSymbology) {
  Show();
  ASSERT_TRUE(win->RunCommandLine(u"BARCODE"));
  RightClick({50, 50});  // dismissed
  ASSERT_EQ(menu.shown.size(), 1u);
  const auto& step1 = menu.shown[0];
  // The ten symbologies take indexes 1 to 10, which leaves one item before them and two after, the
  // last of these being the exit.
  ASSERT_EQ(step1.size(), 13u) << "no size item in step 1";
  const char16_t* names[] = {u"Code 39", u"Code 93", u"Code 128", u"EAN 13", u"EAN 8",
                             u"Interleaved 2 of 5 (ITF)", u"QR-code", u"Micro QR-code", u"Data Matrix",
                             u"Data Matrix (rect)"};
  // Ids run on from 10 in table order, so the id 14 used below is index 4, EAN 8.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(step1[1 + i].id, 10 + i);
    EXPECT_EQ(step1[1 + i].text, names[i]);
  }
  EXPECT_TRUE(step1[1].checked) << "Code 39 is a new drawing's symbology";
  EXPECT_EQ(step1.back().id, CCmd_BARCODE::kMenuExit);

  Click({100, 100});
  // The answer is queued first because the menu is answered during the right click itself.
  menu.answers.push_back(14);  // EAN 8
  RightClick({120, 120});
  EXPECT_EQ(drawing.barcodeSymbology, 9);
  EXPECT_EQ(win->CmdPrompt(), u" Barcode (EAN 8) ");
  EXPECT_EQ(menu.shown[1][0].id, CCmd_BARCODE::kMenuDims) << "the size item in step 2";
  EXPECT_EQ(win->RunningCommand()->step, 1) << "the first corner is dropped";
  // A new first corner brings the command back to step 2, where the menu offers the size item.
  Click({150, 150});
  menu.answers.push_back(CCmd_BARCODE::kMenuDims);
  RightClick({120, 120});
  EXPECT_EQ(win->RunningCommand()->step, 2) << "the size item changes nothing";
  menu.answers.push_back(CCmd_BARCODE::kMenuExit);
  RightClick({120, 120});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Barcodes().empty());
  EXPECT_EQ(ms->reportsSuspended, 0);
  EXPECT_EQ(g_barcodeAdds, 0);
}

/// The module outlines as comparable numbers.
std::vector<double> Modules(const GxDbBarcode& b) {
  // The coordinates of all outlines run on in one list, x then y, with no mark between outlines.
  // Two results are equal when the same numbers come in the same order, so a pattern changed by
  // another mask shows as a difference.
  std::vector<double> out;
  for (const CItemPline* pl = b.ownOutlines.First(); pl; pl = pl->NextPline())
    for (const CGeVertex* v = pl->First(); v; v = static_cast<const CGeVertex*>(v->Next()))
      out.insert(out.end(), {v->x, v->y});
  return out;
}

TEST_F(BarcodeCommandTest, SpaceStepsTheMaskOfASelectedQrCodeAndLetsItGo) {
  Show();
  GxDbBarcode* qr = BlockAddBarcode(ms, gx::kBarcodeQr, {150, 150}, 60, 60, 0.0, u"1234567");
  GxDbBarcode* linear = BlockAddBarcode(ms, gx::kBarcodeCode128, {300, 100}, 60, 20, 0.0, u"1234567");
  ASSERT_TRUE(qr && linear);
  ASSERT_EQ(qr->forcedMask, -1);
  std::vector<std::int64_t> seen;
  // The list starts with the pattern of the automatic mask, so patterns[i + 1] belongs to seen[i].
  std::vector<std::vector<double>> patterns = {Modules(*qr)};
  const std::size_t groups = drawing.Undo().GroupCount();
  for (int i = 0; i < 8; ++i) {
    // Each step lets the code go, so it is picked again for the next one.
    ASSERT_TRUE(ms->SelectEntity(qr, true));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(ms->Selection().count, 0) << "the stepped code is no longer selected";
    EXPECT_TRUE(ms->Selection().grips.empty());
    seen.push_back(qr->forcedMask);
    patterns.push_back(Modules(*qr));
    EXPECT_EQ(qr->text, u"1234567");
  }
  // The mask the first step lands on is left open. The sorted copy shows that the eight steps
  // cover 0 to 7, and the modulo check shows their order, with 0 following 7.
  std::vector<std::int64_t> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "each mask once";
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 8) << "in turn";
  for (std::size_t i = 1; i < patterns.size(); ++i) EXPECT_NE(patterns[i], patterns[i - 1]) << i;
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 8) << "one undo step each";
  // With the code let go a further Space does not step it again.
  QTest::keyClick(view(), Qt::Key_Space);
  EXPECT_EQ(qr->forcedMask, seen.back());
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 8);
  ASSERT_TRUE(ms->SelectEntity(qr, true));
  QTest::keyClick(view(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(qr->forcedMask, -1);
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_EQ(Modules(*qr), patterns[0]) << "automatic again";
  // Ctrl+Space on an automatic code changes and records nothing, but lets it go.
  const std::size_t automaticGroups = drawing.Undo().GroupCount();
  ASSERT_TRUE(ms->SelectEntity(qr, true));
  QTest::keyClick(view(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(qr->forcedMask, -1);
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_EQ(drawing.Undo().GroupCount(), automaticGroups);
  // The second Ctrl+Space recorded nothing, so the step undone here is the first one, and the
  // eighth mask comes back.
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(qr->forcedMask, seen.back());

  // A barcode without masks: nothing changes, nothing is recorded, it stays selected.
  ms->SelectEntity(linear, true);
  ASSERT_EQ(ms->Selection().count, 1);
  const std::size_t before = drawing.Undo().GroupCount();
  const auto bars = Modules(*linear);
  QTest::keyClick(view(), Qt::Key_Space);
  EXPECT_EQ(drawing.Undo().GroupCount(), before);
  EXPECT_TRUE(drawing.Undo().CanRedo()) << "a new step would have dropped the redo";
  EXPECT_EQ(Modules(*linear), bars);
  EXPECT_EQ(ms->Selection().count, 1);

  // A selection left holding an entity that is gone is let go by Space.
  ms->UnselectAll();
  // The flag is set by hand and the entity put straight into the selection, which gives an erased
  // but selected entity without adding an undo step.
  linear->flags |= gx::kEntErased;
  ASSERT_TRUE(ms->Selection().Add(linear));
  QTest::keyClick(view(), Qt::Key_Space);
  EXPECT_EQ(ms->Selection().count, 0);
  linear->flags &= ~static_cast<std::uint32_t>(gx::kEntErased);
}

}  // namespace
