/*
 * Runs two modal dialogs over a drawing's filling records and the command that picks between them.
 * With nothing selected the command opens the manager, which lists the records and edits two lines
 * in each; with a selection it opens the chooser and gives the chosen filling to the closed
 * entities. The manager writes into the records through FillingStylesModel as the user changes row
 * or tab, adds a record or presses OK, not only at the end. Undo covers the manager's whole
 * session as one step, and the chooser's result as one group around the entity loop.
 */
#include "engine/dialogs/filling_styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/filling_styles_model.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// Serves as the OK button's id and as the result of both dialogs. It must differ from their close
// code 0, or closing a dialog would count as OK.
constexpr int kFillingsOk = 901;

// The edits belong to the pair shown_ and line_. The row and tab handlers store first, then change
// the pair, then reload; in any other order the old text would land in the new record or line.
// filling_ blocks these handlers while the code itself changes the list or the tabs.
class FillingStylesWidget : public GxEngineDialog {
 public:
  FillingStylesWidget(GxWindow& window, FillingStylesModel& model, GxDrawing& drawing)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1970, 19, &PlaceOf(1970)),
        window_(window), model_(model), drawing_(drawing) {
    SetCloseCode(0);
    setWindowTitle(Text(u"DG_HATSYLES"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("101"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("102"));
    tabs_->addTab(Text(u"DG_HAT_LINE1"));
    tabs_->addTab(Text(u"DG_HAT_LINE2"));
    enable_ = new QCheckBox(Text(u"DG_HAT_ENABLE"), this);
    enable_->setObjectName(QStringLiteral("106"));
    relative_ = new QCheckBox(Text(u"DG_HAT_RELANG"), this);
    relative_->setObjectName(QStringLiteral("107"));
    auto* fields = new QGridLayout;
    const std::pair<int, std::u16string_view> rows[] = {{132, u"DG_HAT_DIST"},      {134, u"DG_HAT_ANG"},
                                                        {136, u"DG_HAT_BEAM"},      {138, u"DG_HAT_STARTOFF"},
                                                        {140, u"DG_HAT_ENDOFF"}};
    int r = 0;
    for (const auto& [id, key] : rows) {
      auto* label = new QLabel(Text(key), this);
      label->setObjectName(QString::number(id));
      auto* edit = new QLineEdit(this);
      edit->setObjectName(QString::number(id + 1));
      // The offsets stay hidden, as the dialog has always kept them.
      if (id >= 138) {
        label->hide();
        edit->hide();
      }
      fields->addWidget(label, r, 0);
      fields->addWidget(edit, r, 1);
      // The order of rows fixes the order of edits_, and ShowFields and StoreFields rely on it.
      // The hidden edits are filled and stored too, so the offsets pass through them.
      edits_[r++] = edit;
    }
    refs_ = new QLabel(this);
    refs_->setObjectName(QStringLiteral("150"));
    QPushButton* add = AddButton(123, u"DG_HAT_ADD");
    QPushButton* del = AddButton(124, u"DG_HAT_DELETE");
    QPushButton* rename = AddButton(125, u"DG_HAT_RENAME");
    QPushButton* ok = AddButton(kFillingsOk, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    auto* right = new QVBoxLayout;
    right->addWidget(tabs_);
    right->addWidget(enable_);
    right->addLayout(fields);
    right->addWidget(relative_);
    right->addWidget(refs_);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(list_);
    auto* recordButtons = new QHBoxLayout;
    recordButtons->addWidget(add);
    recordButtons->addWidget(del);
    recordButtons->addWidget(rename);
    left->addLayout(recordButtons);
    top->addLayout(left);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (filling_) return;
      StoreFields();
      shown_ = RowRecord(row);
      line_ = 0;
      ShowFields();
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
      if (filling_) return;
      StoreFields();
      line_ = index;
      ShowFields();
    });
    // clicked comes from the user's action, not from setChecked, so the refresh in ShowFields
    // cannot flip the record again.
    connect(enable_, &QCheckBox::clicked, this, [this] {
      if (!shown_ || model_.Locked()) return;
      shown_->lines[line_].on = shown_->lines[line_].on ? 0 : 1;
      ShowFields();
    });
    connect(relative_, &QCheckBox::clicked, this, [this] {
      if (shown_ && !model_.Locked()) shown_->relativeAngle = shown_->relativeAngle ? 0 : 1;
    });
    connect(add, &QPushButton::clicked, this, [this] {
      StoreFields();
      // Add may return null, and the shown record then stays as it is. A new record goes into
      // shown_ before FillList, which selects the row holding that pointer.
      if (GxDbFilling* f = model_.Add()) {
        shown_ = f;
        FillList();
      }
    });
    connect(del, &QPushButton::clicked, this, [this] { Delete(); });
    connect(rename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(ok, &QPushButton::clicked, this, [this] {
      StoreFields();
      if (shown_ && !model_.Locked()) drawing_.Fillings().SetCurrent(shown_);
      done(kFillingsOk);
    });

    shown_ = static_cast<GxDbFilling*>(drawing_.Fillings().Current());
    if (!shown_) shown_ = static_cast<GxDbFilling*>(drawing_.Fillings().First());
    FillList();
    HideHelpWithoutHost({kFillingsOk, 2});
  }

 private:
  GxDbFilling* RowRecord(int row) const {
    const auto& rows = model_.Rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
  }

  // The selection is kept by pointer: the row whose record is shown_ is found again, else row 0 is
  // used. With no rows, selected stays -1 and shown_ becomes null. The line goes back to the first
  // tab.
  void FillList() {
    // clear and setCurrentRow can emit currentRowChanged; without the flag the handler would store
    // the texts on screen into whatever shown_ points to by now.
    filling_ = true;
    model_.Refill();
    list_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < model_.Rows().size(); ++i) {
      list_->addItem(QString::fromStdU16String(model_.Rows()[i]->Name()));
      if (model_.Rows()[i] == shown_) selected = static_cast<int>(i);
    }
    if (selected < 0 && !model_.Rows().empty()) selected = 0;
    list_->setCurrentRow(selected);
    shown_ = RowRecord(selected);
    line_ = 0;
    filling_ = false;
    ShowFields();
  }

  void ShowFields() {
    filling_ = true;
    // Changing the tab emits currentChanged; unguarded, StoreFields would write the previous texts
    // into the line about to be shown.
    tabs_->setCurrentIndex(line_);
    const bool have = shown_ != nullptr;
    if (have) {
      const FillingFields f = model_.Fields(*shown_, line_);
      const std::u16string* texts[] = {&f.spacing, &f.angle, &f.borderGap, &f.startOffset, &f.endOffset};
      for (int i = 0; i < 5; ++i) edits_[i]->setText(QString::fromStdU16String(*texts[i]));
      enable_->setChecked(shown_->lines[line_].on != 0);
      relative_->setChecked(shown_->relativeAngle != 0);
      refs_->setText(QString::fromStdU16String(FillingStylesModel::ReferenceLine(*shown_)));
    }
    // A missing record or a line switched off disables labels and edits alike. The enable box is
    // outside the id range, so the line can be switched on again.
    const bool on = have && shown_->lines[line_].on != 0;
    for (int id = 132; id <= 141; ++id)
      if (QWidget* w = Control(id)) w->setEnabled(on);
    filling_ = false;
  }

  void StoreFields() {
    if (!shown_) return;
    model_.Store(*shown_, line_,
                 {edits_[0]->text().toStdU16String(), edits_[1]->text().toStdU16String(),
                  edits_[2]->text().toStdU16String(), edits_[3]->text().toStdU16String(),
                  edits_[4]->text().toStdU16String()});
  }

  // A filling still in use is refused; HatchStylesDialog calls CountUsage before the dialog opens
  // so that useCount can be relied on. After a deletion shown_ would point at the removed record,
  // so it moves to the current one before the list is refilled.
  void Delete() {
    if (!shown_) return;
    if (shown_->useCount != 0) {
      window_.MsgBox(GetLangStr(u"DG_HAT_NODEL"), kMbOk | kMbIconError);
      return;
    }
    if (!model_.Delete(*shown_)) return;
    shown_ = static_cast<GxDbFilling*>(drawing_.Fillings().Current());
    FillList();
  }

  void Rename() {
    if (!shown_) return;
    std::u16string name = shown_->Name();
    const std::u16string title = GetLangStr(u"DG_HAT_RENAMEDG");
    // A duplicate is refused and the prompt comes back with the typed text.
    while (DlgInputText(this, -1, -1, title, GetLangStr(u"DG_HAT_NEWNAME"), name, 255)) {
      const auto result = model_.Rename(*shown_, name);
      if (result != FillingStylesModel::RenameResult::kDuplicate) break;
      MessageBoxService().Show(this, GetLangStr(u"DG_HAT_DUPNAME"), title, kMbOk | kMbIconWarning);
    }
    FillList();
  }

  GxWindow& window_;
  FillingStylesModel& model_;
  GxDrawing& drawing_;
  QListWidget* list_;
  QTabBar* tabs_;
  QCheckBox* enable_;
  QCheckBox* relative_;
  QLineEdit* edits_[5] = {};
  QLabel* refs_;
  GxDbFilling* shown_ = nullptr;
  int line_ = 0;
  bool filling_ = false;
};

}  // namespace

// True only for OK, yet false does not mean unchanged: edits stored before Cancel remain and are
// still recorded.
bool HatchStylesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("filling styles")) return false;
  // Switched off only after the early return, so the path that gets here also restores the
  // previous setting at the end.
  const int events = gxEventsEnable(0);
  drawing->CountUsage();
  FillingStylesModel model(*drawing);
  // The manager's edits (additions, deletions, renames, fields, toggles) stay on
  // Cancel, and OK sets the current record: what the session changed is one step.
  TableSessionStep step(*drawing, {&drawing->Fillings()});
  model.DeleteThrough(&step);
  int code = 0;
  {
    // The inner block destroys the dialog before the model lets go of the step and the step is
    // recorded, so no widget can change a record after that.
    FillingStylesWidget dialog(window, model, *drawing);
    code = dialog.Run();
  }
  model.DeleteThrough(nullptr);
  step.Record();
  window.Redraw();
  window.TakeFocus();
  gxEventsEnable(events);
  return code == kFillingsOk;
}

// chosen is written only on OK. Null is then a real answer, None, so callers must look at the
// result before using it.
bool FillStyleDialog(GxWindow& window, GxDbFilling* current, GxDbFilling*& chosen) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("fill style chooser")) return false;
  FillingStylesModel model(*drawing);
  const std::vector<GxDbFilling*> records = model.ChooserRecords();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1973, 74, &PlaceOf(1973));
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_ENTLINFILL"));
  auto* label = new QLabel(QStringLiteral("Fill style :"), &dialog);
  label->setObjectName(QStringLiteral("101"));
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("102"));
  combo->addItem(QStringLiteral("None"));
  int selected = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    combo->addItem(QString::fromStdU16String(records[i]->Name()));
    // Row 0 is None, so record i sits in row i + 1; a current filling that is null or not among
    // the records leaves None selected.
    if (records[i] == current) selected = static_cast<int>(i) + 1;
  }
  combo->setCurrentIndex(selected);
  QPushButton* ok = dialog.AddButton(kFillingsOk, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kFillingsOk); });
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(combo, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  const int code = dialog.Run();
  window.Redraw();
  window.TakeFocus();
  if (code != kFillingsOk) return false;
  const int index = combo->currentIndex();
  // The reverse step: row 3 gives records[2], row 0 gives null. The combo box can still be read
  // because the dialog lives until the function returns.
  chosen = index >= 1 && index <= static_cast<int>(records.size()) ? records[static_cast<std::size_t>(index - 1)]
                                                                   : nullptr;
  return true;
}

bool EditFillings(GxWindow& window) {
  GxDbBlock* block = window.CurrentBlock();
  if (!block) return false;
  const std::vector<GxDbEntity*> selected = block->Selection().Entities();
  if (selected.empty()) return HatchStylesDialog(window);
  GxDbFilling* chosen = nullptr;
  if (!FillStyleDialog(window, selected.front()->filling, chosen)) return false;
  GxDrawing* drawing = window.GetDrawing();
  // A locked drawing counts as handled: true comes back with the entities and the selection
  // untouched.
  if (drawing && drawing->IsLocked()) return true;
  // Only closed outlines take a filling; open lines and polylines keep none. The
  // choice is one undo step, each entity's change a recorded put.
  if (drawing) drawing->Undo().BeginGroup();
  // selected is a separate vector, so the loop does not depend on the block's selection while
  // entities change. With None chosen, each closed entity is given null.
  for (GxDbEntity* e : selected)
    if (e->flags & kEntClosed) e->SetFilling(chosen);
  if (drawing) drawing->Undo().EndGroup();
  block->UnselectAll();
  window.Redraw();
  return true;
}

}  // namespace gx::dlg
