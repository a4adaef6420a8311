/*
 * Lets the user pick a block or text style from a list with a live preview. The table is first
 * reduced to a sorted list of records, which a model holds behind a leading blank entry. The
 * shared dialog writes each row change into that model and redraws the preview from the model's
 * choice. Callers copy the choice out only after OK, so a cancelled dialog leaves their value as
 * it was, although the model may have moved.
 */
#include "engine/dialogs/record_choice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/api/library_settings.h"
#include "engine/text/text.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

constexpr int kBlockChoiceHelpTopic = 30;
constexpr int kTextStyleChoiceHelpTopic = 31;

// Collects the records that are not deleted, sorted by CompareTableRecords; records that compare
// equal keep their table order. The pointers still belong to the table. Set namedBlocksOnly for
// the block table alone, since it makes each record be cast to a block.
std::vector<GxDbTableRecord*> ListedRecords(GxDbSymbolTable& table, bool namedBlocksOnly) {
  std::vector<GxDbTableRecord*> out;
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) {
    if (r->flags & kRecDeleted) continue;
    if (namedBlocksOnly && static_cast<GxDbBlock*>(r)->BlockKind() != gx::kBlockNamed) continue;
    out.push_back(r);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const GxDbTableRecord* a, const GxDbTableRecord* b) { return CompareTableRecords(a, b) < 0; });
  return out;
}

// The list dialog both choices share; the block list previews the chosen block.
// The text style preview: one text in a drawing of its own holding a copy of the
// chosen style, so the edited drawing is not touched.
class TextStylePreview {
 public:
  // The scratch drawing must be initialised before its model space can take the text. The drawing
  // holds that text, so text_ is valid only as long as scratch_ is.
  explicit TextStylePreview(PreviewFrame* frame) : frame_(frame) {
    scratch_.InitNew();
    text_ = dynamic_cast<GxDbText*>(scratch_.ModelSpace()->NewEntity(kTypeText));
    if (text_) text_->SetHeight(1.0);
    frame_->Show(scratch_.ModelSpace());
  }
  void Show(const GxDbTableRecord* record) {
    if (!text_) return;
    const auto* style = static_cast<const GxDbTextStyle*>(record);
    // The list's blank entry arrives as null. The text is then erased, not deleted, so a later
    // choice can bring it back.
    if (!style) {
      text_->SetErased(true);
    } else {
      GxDbTextStyle* copy = scratch_.TextStyles().Add(u"Preview", style->FontFile(), false);
      // When Add returns null, the record already called Preview is taken and overwritten, so a
      // single copy serves one choice after another.
      if (!copy) copy = static_cast<GxDbTextStyle*>(scratch_.TextStyles().FindByName(u"Preview"));
      if (copy) {
        copy->CopyFrom(*style);
        text_->SetTextStyle(copy);
        // Slant, width and mirroring are set on the text too, in addition to the copied style.
        text_->SetOblique(style->oblique);
        text_->SetWidthFactor(style->widthFactor);
        text_->SetBackward((style->flags & GxDbTextStyle::kBackward) != 0);
        text_->SetUpsideDown((style->flags & GxDbTextStyle::kUpsideDown) != 0);
      }
      text_->SetText(Library().pointStylesSample.empty() ? std::u16string(u"Sample") : Library().pointStylesSample);
      text_->SetErased(false);
    }
    // Comes after the edits above, so the refit works on the text's final state, erased or not.
    text_->MarkChanged();
    frame_->Refit();
  }
  const GxDbText* Text() const { return text_; }

 private:
  PreviewFrame* frame_;
  GxDrawing scratch_;
  GxDbText* text_ = nullptr;
};

// Returns true only when the dialog ends with OK. The model is changed as rows are chosen,
// whatever the outcome, so callers must ignore it after false.
bool RunRecordChoice(QWidget* parent, int resourceId, int helpTopic, std::u16string_view titleKey,
                     RecordChoiceModel& model, bool blockPreview) {
  if (!gx::WidgetsAvailableFor("record choice")) return false;
  GxEngineDialog dialog(parent, resourceId, helpTopic, &PlaceOf(resourceId));
  dialog.SetCloseCode(16);
  dialog.setWindowTitle(Text(titleKey));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("102"));
  for (int i = 0; i < model.Count(); ++i) list->addItem(QString::fromStdU16String(model.EntryText(i)));
  // Done before the row signal is connected, so it cannot alter the model. For a record that is
  // not listed the row is -1, nothing is highlighted, and the model's choice stays.
  list->setCurrentRow(model.Selected());
  auto* preview = new PreviewFrame(&dialog, blockPreview ? 0.95 : 0.8);
  preview->setObjectName(QStringLiteral("104"));
  std::unique_ptr<TextStylePreview> textPreview;
  if (blockPreview) {
    // A chosen block shows where it will be inserted from.
    preview->ShowBasePoint(true);
    preview->Show(static_cast<GxDbBlock*>(model.Chosen()));
  } else {
    textPreview = std::make_unique<TextStylePreview>(preview);
  }
  // The captures refer to locals of this function and to the caller's model. They stay alive
  // because Run blocks until the dialog ends.
  auto showChosen = [&model, preview, blockPreview, &textPreview] {
    if (blockPreview)
      preview->Show(static_cast<GxDbBlock*>(model.Chosen()));
    else
      textPreview->Show(model.Chosen());
  };
  showChosen();
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&model, showChosen](int row) {
    // Row -1 means no current item; the model then keeps its last choice.
    if (row >= 0) model.Select(row);
    showChosen();
  });
  // No choice is passed along here, because the row change has already put the clicked record into
  // the model.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.done(kEndOk); });
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(list);
    auto* group = new QGroupBox(Text(blockPreview ? u"DG_SBL_PREVIEW" : u"DG_STS_PREVIEW"), &dialog);
    group->setObjectName(QStringLiteral("103"));
    auto* inGroup = new QVBoxLayout(group);
    preview->setParent(group);
    preview->setMinimumSize(160, 120);
    inGroup->addWidget(preview);
    row->addWidget(group);
    layout->addLayout(row);
  }
  layout->addLayout(buttons);
  return dialog.Run() == kEndOk;
}

}  // namespace

// Entry 0 is null and stands for no record. With records A and B and B given, the entries are
// null, A, B and selected_ is 2. A null given record finds entry 0. A record not in the list gives
// -1, and keepUnlisted then decides whether it remains the choice or becomes null.
RecordChoiceModel::RecordChoiceModel(std::vector<GxDbTableRecord*> records, GxDbTableRecord* given,
                                     bool keepUnlisted)
    : chosen_(given) {
  entries_.push_back(nullptr);
  entries_.insert(entries_.end(), records.begin(), records.end());
  const auto at = std::find(entries_.begin(), entries_.end(), given);
  selected_ = at == entries_.end() ? -1 : static_cast<int>(at - entries_.begin());
  if (selected_ < 0 && !keepUnlisted) chosen_ = nullptr;
}

std::vector<GxDbTableRecord*> RecordChoiceModel::Blocks(GxDrawing& drawing) {
  return ListedRecords(drawing.Blocks(), true);
}

std::vector<GxDbTableRecord*> RecordChoiceModel::TextStyles(GxDrawing& drawing) {
  return ListedRecords(drawing.TextStyles(), false);
}

// The blank entry shows as a single space, as does an index out of range.
std::u16string RecordChoiceModel::EntryText(int index) const {
  const GxDbTableRecord* r = EntryRecord(index);
  return r ? r->Name() : std::u16string(u" ");
}

GxDbTableRecord* RecordChoiceModel::EntryRecord(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)] : nullptr;
}

// An index out of range changes nothing, so the selected row and the chosen record move together.
void RecordChoiceModel::Select(int index) {
  if (index < 0 || index >= Count()) return;
  selected_ = index;
  chosen_ = entries_[static_cast<std::size_t>(index)];
}

bool DlgSelectBlock(QWidget* parent, GxDrawing& drawing, GxDbBlock*& block) {
  // The chosen block follows the selection from the start: a block that is not
  // listed is not kept.
  RecordChoiceModel model(RecordChoiceModel::Blocks(drawing), block, false);
  if (!RunRecordChoice(parent, 1940, kBlockChoiceHelpTopic, u"DG_SELBLOCK", model, true)) return false;
  // Choosing the blank entry and pressing OK sets the caller's block to null, which the true
  // result tells apart from a cancel.
  block = static_cast<GxDbBlock*>(model.Chosen());
  return true;
}

bool DlgSelectTextStyle(QWidget* parent, GxDrawing& drawing, GxDbTableRecord*& style) {
  RecordChoiceModel model(RecordChoiceModel::TextStyles(drawing), style);
  if (!RunRecordChoice(parent, 1956, kTextStyleChoiceHelpTopic, u"DG_SELTSTYLE", model, false)) return false;
  // Written only after OK, and null when the blank entry was chosen, so callers must allow for a
  // true result without a style.
  style = model.Chosen();
  return true;
}

}  // namespace gx::dlg
