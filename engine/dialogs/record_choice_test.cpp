// Block selection and text style choice: list rules, then the dialogs.
#include <gtest/gtest.h>

#include <QListWidget>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/dialogs/record_choice.h"
#include "engine/entities/line.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The fixture supplies the drawing and the host widget that the tests below use. Tests of the
// rules alone build a RecordChoiceModel directly, and the others run the real dialogs.
class RecordChoiceTest : public gx::test::WindowApiTest {
 protected:
  // Reads the entries in index order, so one comparison checks the blank first entry, the
  // filtering, the sorting and the count together.
  std::vector<std::u16string> Texts(const RecordChoiceModel& m) const {
    std::vector<std::u16string> out;
    for (int i = 0; i < m.Count(); ++i) out.push_back(m.EntryText(i));
    return out;
  }
};

TEST_F(RecordChoiceTest, BlockListHasNoLayoutsModelSpaceOrDeletedBlocksAndSortsByOrderThenName) {
  // The paper block and the deleted block must both be missing from the expected list below.
  drawing->Blocks().AddPaperBlock(u"Sheet");
  drawing->Blocks().AddNamed(u"bolt");
  GxDbBlock* gone = drawing->Blocks().AddNamed(u"Gone");
  // The flag is set on a record that was already added, so the list has to filter by the flag.
  gone->flags |= kRecDeleted;
  GxDbBlock* first = drawing->Blocks().AddNamed(u"Zed");
  // By name alone Zed would come last; its order value of 5 puts it ahead of Arrow and bolt.
  first->order = 5;
  drawing->Blocks().AddNamed(u"Arrow");
  RecordChoiceModel m(RecordChoiceModel::Blocks(*drawing), first);
  EXPECT_EQ(Texts(m), (std::vector<std::u16string>{u" ", u"Zed", u"Arrow", u"bolt"}));
  // Zed is the first record, and entry 0 is the blank one, so its index is 1.
  EXPECT_EQ(m.Selected(), 1);
  EXPECT_EQ(RecordChoiceModel(RecordChoiceModel::Blocks(*drawing), nullptr).Selected(), 0);
  // A block that is not listed selects nothing; the block list then chooses none.
  RecordChoiceModel unlisted(RecordChoiceModel::Blocks(*drawing), gone, false);
  EXPECT_EQ(unlisted.Selected(), -1);
  EXPECT_EQ(unlisted.Chosen(), nullptr);
  // A block can never be among the text styles, so it is unlisted here too. With keepUnlisted left
  // at its default of true, the given record stays the choice.
  RecordChoiceModel kept(RecordChoiceModel::TextStyles(*drawing), gone);
  EXPECT_EQ(kept.Chosen(), gone);
}

TEST_F(RecordChoiceTest, TheBlankEntryClearsTheBlockAndCancelKeepsIt) {
  GxDbBlock* bolt = drawing->Blocks().AddNamed(u"Bolt");
  GxDbBlock* chosen = bolt;
  bolt->NewEntity(gx::kTypeLine);
  // Both start with the opposite of the expected result, so the checks after the dialog fail if
  // the handler never ran.
  GxDbBlock* shownFirst = nullptr;
  GxDbBlock* shownAfter = bolt;
  // The handler is set up before the dialog call, because that call returns only once the handler
  // has ended the dialog.
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 102);
    auto* preview = dynamic_cast<PreviewFrame*>(Child(d, 104));
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->Window(), nullptr);
    EXPECT_EQ(gxPropGetBool(preview->Window(), 352), 1) << "a block's preview shows its base point";
    shownFirst = preview->Shown();
    // Bolt is the only named block, so it sits at row 1 below the blank entry.
    EXPECT_EQ(list->currentRow(), 1);
    // Moving to the blank row must empty the preview at once, before any button is pressed.
    list->setCurrentRow(0);
    shownAfter = preview->Shown();
    Click(d, 2);
  });
  // The blank row was current when the dialog was cancelled, yet the caller's block must stay
  // Bolt.
  EXPECT_FALSE(DlgSelectBlock(host.get(), *drawing, chosen));
  EXPECT_EQ(chosen, bolt);
  EXPECT_EQ(shownFirst, bolt);
  EXPECT_EQ(shownAfter, nullptr);
  WhenModal([](QWidget* d) {
    Child<QListWidget>(d, 102)->setCurrentRow(0);
    Click(d, 1);
  });
  EXPECT_TRUE(DlgSelectBlock(host.get(), *drawing, chosen));
  EXPECT_EQ(chosen, nullptr);
  // Closing the window without a button must count as not confirmed, just like Cancel.
  WhenModal([](QWidget* d) { d->close(); });
  EXPECT_FALSE(DlgSelectBlock(host.get(), *drawing, chosen));
}

TEST_F(RecordChoiceTest, TextStyleChoiceReturnsTheGivenStyleUntilTheSelectionChanges) {
  GxDbTableRecord* given = drawing->TextStyles().Add(u"Notes", u"txt", false);
  ASSERT_NE(given, nullptr);
  gx::text::RegisterTextEntities();
  // The width factor and both flags are given marked values, so finding them on the preview's text
  // shows that they came from this style.
  static_cast<GxDbTextStyle*>(given)->widthFactor = 0.5;
  given->flags |= GxDbTextStyle::kBackward | GxDbTextStyle::kUpsideDown;
  GxDbTableRecord* style = given;
  bool previewShown = false;
  WhenModal([&](QWidget* d) {
    auto* preview = dynamic_cast<PreviewFrame*>(Child(d, 104));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Shown(), nullptr);
    EXPECT_EQ(gxPropGetBool(preview->Window(), 352), 0) << "the sample text sits at the origin: no mark";
    // The preview's text lives in a drawing of its own.
    EXPECT_NE(preview->Shown()->Drawing(), drawing.get());
    auto* text = dynamic_cast<GxDbText*>(preview->Shown()->FirstEntity());
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->IsErased());
    EXPECT_DOUBLE_EQ(text->line.widthFactor, 0.5);
    EXPECT_TRUE(text->line.Backward()) << "the style's backward flag";
    EXPECT_TRUE(text->line.UpsideDown()) << "the style's upside-down flag";
    // Set after the checks: a failing ASSERT leaves the handler early and the flag stays false.
    previewShown = true;
    Click(d, 1);
  });
  // OK is pressed without touching the list, so the given style has to come back.
  EXPECT_TRUE(DlgSelectTextStyle(host.get(), *drawing, style));
  EXPECT_EQ(style, given);
  EXPECT_TRUE(previewShown);
  WhenModal([](QWidget* d) {
    auto* list = Child<QListWidget>(d, 102);
    // Row 0 is the blank entry, so this OK turns the style into null.
    list->setCurrentRow(0);
    Click(d, 1);
  });
  EXPECT_TRUE(DlgSelectTextStyle(host.get(), *drawing, style));
  EXPECT_EQ(style, nullptr);
}

}  // namespace
}  // namespace gx::dlg
