/*
 * Lists, renames, deletes and imports the named blocks of a drawing, with the dialogs that drive
 * those rules. The free functions and AddBlocksModel change the drawing without any widget, so the
 * dialogs hold only presentation and the selected block. RunBlockManager counts references, runs
 * the manager dialog and hands its selection and base point setting back to the window;
 * DlgBlockManager adds the step into block editing. Deleting sets a flag and leaves the record in
 * the table, so each walk over the table decides for itself whether deleted records count. Changes
 * made here are bracketed by an undo group, with a RecordStateStep built before the change and
 * recorded after it.
 */
#include "engine/dialogs/block_manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/api/lang_format.h"
#include "engine/api/recent_files.h"
#include "engine/api/window/window_api.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "engine/dialogs/ask_yes_no_all.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

// Answers of the reload question that the code tells apart. Any other answer counts as no for the
// block at hand and leaves the next block to be asked about.
constexpr int kYes = 902, kYesToAll = 903, kNoToAll = 905;
constexpr int kEndInsert = 216;
// The record property a block's comment is.
constexpr int kPropBlockDescription = 4003;
// Longest block comment that SaveComment stores, in UTF-16 units; longer text is cut at this
// length.
constexpr std::size_t kCommentRead = 500;

// A deleted block stays linked in the table, so code that walks the records has to apply this test
// itself wherever deleted ones must not count.
bool Deleted(const GxDbTableRecord& r) { return (r.flags & gx::kRecDeleted) != 0; }


}  // namespace

// ---- Rules ----------------------------------------------------------------------------------

std::vector<GxDbBlock*> ListedBlocks(const GxDrawing& drawing) {
  // The result holds pointers to records the drawing owns, so it is a snapshot: it must be built
  // again after a rename, delete or import, as the manager's Fill does.
  std::vector<GxDbBlock*> blocks;
  for (GxDbTableRecord* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == gx::kBlockNamed && !Deleted(*b)) blocks.push_back(b);
  }
  // Orders 0, 5 and 0 for "beta", "zulu" and "Alpha" give zulu, Alpha, beta: the larger order
  // wins, and only equal orders fall through to the name. The stable sort keeps table order for
  // entries that compare equal in both.
  std::stable_sort(blocks.begin(), blocks.end(), [](const GxDbBlock* a, const GxDbBlock* b) {
    if (a->order != b->order) return a->order > b->order;
    return platform::CompareNoCase(a->Name(), b->Name()) < 0;
  });
  return blocks;
}

// The duplicate walk tests neither the deleted flag nor whether the record is the block itself.
// "Wheel" therefore cannot become "WHEEL", and the name of a deleted block stays taken, so undoing
// that delete cannot bring back a second block of the same name. An empty name skips the
// comparison and goes to NameBlock, which picks one.
RenameResult RenameBlock(GxDrawing& drawing, GxDbBlock& block, std::u16string_view name) {
  for (GxDbTableRecord* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (!name.empty() && platform::EqualsNoCase(r->Name(), name)) return RenameResult::kDuplicate;
  // One undo step, as a put of the block's name is. The group opens only once the
  // table took the name: an opened one would drop what could be redone.
  gx::RecordStateStep step(block, 0, true);
  // The step above was built while the block still had its old name. A refusal here returns before
  // any group is opened, so the undo list is untouched.
  if (!drawing.Blocks().NameBlock(&block, name)) return RenameResult::kFailed;
  drawing.Undo().BeginGroup();
  step.Record();
  drawing.Undo().EndGroup();
  return RenameResult::kRenamed;
}

// With allUnused the block argument is ignored. CountUsage has to run first, because the selection
// below reads useCount. The steps are built for the blocks about to be marked while they are still
// unmarked, then recorded after the purge inside one group, so a single undo brings them all back.
// Their condition has to stay the same as the one PurgeUnusedBlocks applies, or a block would be
// marked without an undo record.
int DeleteBlocks(GxDrawing& drawing, GxDbBlock* block, bool allUnused) {
  if (allUnused) {
    // One undo step for every block it marks, as the single Delete is.
    drawing.CountUsage();
    std::vector<std::unique_ptr<gx::RecordStateStep>> steps;
    for (GxDbTableRecord* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
      if (static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockNamed && r->useCount == 0 && !Deleted(*r))
        steps.push_back(std::make_unique<gx::RecordStateStep>(*r, 0, true));
    // Returning here avoids an empty undo group and leaves the drawing's modified state as it was.
    if (steps.empty()) return 0;  // the purge marks by the same rule: nothing to mark
    drawing.Undo().BeginGroup();
    const int marked = drawing.PurgeUnusedBlocks();
    for (auto& step : steps) step->Record();
    drawing.Undo().EndGroup();
    drawing.SetModified(true);
    return marked;
  }
  // This path does not look at useCount; the manager keeps its Delete button disabled for a block
  // that has references.
  if (!block) return 0;
  // One undo step: undo lists the block again.
  drawing.Undo().BeginGroup();
  gx::RecordStateStep step(*block);
  block->flags |= gx::kRecDeleted;
  // The sort priority is dropped with the deletion. The step was built before both assignments, so
  // it covers the flag and the order together.
  block->order = 0;
  step.Record();
  drawing.Undo().EndGroup();
  drawing.SetModified(true);
  return 1;
}

AddBlocksModel::AddBlocksModel() = default;
AddBlocksModel::~AddBlocksModel() = default;

// The file is read into a local drawing first, so a failed load leaves the earlier source, items
// and marks in place. On success the new drawing replaces the old one, and items_ is rebuilt at
// once because its pointers belong to the drawing just released. A file with four named blocks
// gives five items, the model space at index 0 and the blocks at 1 to 4, all unmarked.
bool AddBlocksModel::Load(std::u16string_view path, std::u16string* message) {
  auto source = std::make_unique<GxDrawing>();
  if (!source->LoadFile(path, message)) return false;
  source_ = std::move(source);
  items_.clear();
  items_.push_back(source_->ModelSpace());
  for (GxDbBlock* b : ListedBlocks(*source_)) items_.push_back(b);
  marks_.assign(items_.size(), false);
  return true;
}

// An index outside the list is ignored, so a row of -1 does no harm here. Marked and Item make no
// such check and need a valid index.
void AddBlocksModel::Toggle(int i) {
  if (i >= 0 && i < Count()) marks_[static_cast<std::size_t>(i)] = !marks_[static_cast<std::size_t>(i)];
}

// Starts at 1 because item 0 means the whole drawing and overrides the other marks in Import.
// Selecting all with it included would import one block in place of the separate ones.
void AddBlocksModel::SelectAll(bool marked) {
  for (std::size_t i = 1; i < marks_.size(); ++i) marks_[i] = marked;
}

int AddBlocksModel::MarkedCount() const { return static_cast<int>(std::count(marks_.begin(), marks_.end(), true)); }

// Returns early when nothing is loaded or marked, which also guarantees that marks_[0] exists
// below. The source drawing stays with the model, so the model has to live until the import is
// over.
GxDbBlock* AddBlocksModel::Import(GxDrawing& target) const {
  if (!source_ || MarkedCount() == 0) return nullptr;
  auto clearMarks = [&target] {
    for (GxDbTableRecord* r = target.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
      r->flags &= ~static_cast<std::uint32_t>(gx::kBlockHandled | gx::kBlockRedefined);
  };
  // The two flags belong to one import run. They are cleared before it so that marks left on the
  // target's records cannot influence it, and again after RegenAll so that none remain.
  clearMarks();
  GxDbBlock* last = nullptr;
  if (marks_[0]) {
    last = target.Blocks().ImportDrawing(u"", *source_, 2);
  } else {
    // A block whose import yields null is passed over and the loop goes on, so the result is the
    // last one that succeeded. If B and D are marked and D yields null, B is returned.
    for (std::size_t i = 1; i < items_.size(); ++i)
      if (marks_[i])
        if (GxDbBlock* b = target.Blocks().ImportBlock(*items_[i], 2)) last = b;
  }
  // References to redefined blocks take their new content.
  target.RegenAll();
  clearMarks();
  return last;
}

// ---- Reload question ---------------------------------------------------------------------

int& RememberedReloadAnswer() {
  // One value for the whole process, handed out by reference so that the question can store its
  // answer and InstallBlockReloadQuestion can reset it.
  static int answer = 0;
  return answer;
}

// Whatever the user answers is stored, but only the two "to all" codes end the function before the
// dialog. After 902 the result is true and the next block is asked about again; after 903 it is
// true for later blocks without a dialog, and after 905 it is false without one.
bool DlgAskBlockReload(QWidget* owner, std::u16string_view blockName) {
  int& remembered = RememberedReloadAnswer();
  if (remembered == kNoToAll) return false;
  if (remembered == kYesToAll) return true;
  const std::u16string quoted = u"\"" + std::u16string(blockName) + u"\"";
  const std::u16string text = FormatLangText(u"BLK_EXIST", platform::Utf16ToUtf8Lossy(quoted).c_str());
  remembered = DlgAskYesNoAll(owner, GetLangStr(u"DG_BLF_RELOAD"), text);
  return remembered == kYes || remembered == kYesToAll;
}

// Imports reach the question through this registered callback, so the database code needs no
// dialog of its own. The owner is null when no widget application runs, because
// QApplication::activeWindow needs one.
void InstallBlockReloadQuestion() {
  RegisterAskBlockReload([](const GxDbBlock& existing) {
    QWidget* owner = gx::HaveWidgetApplication() ? QApplication::activeWindow() : nullptr;
    return DlgAskBlockReload(owner, existing.Name());
  });
  // An answer "to all" holds for every later import while the library is loaded.
  RememberedReloadAnswer() = 0;
}

// ---- Add from file -----------------------------------------------------------------------

GxDbBlock* DlgAddBlocksFromFile(QWidget* manager, GxDrawing& drawing) {
  std::u16string path;
  if (!DlgOpenDrawingFile(manager, path)) return nullptr;
  AddBlocksModel model;
  if (!model.Load(path, nullptr)) {
    MessageBoxService().Show(manager, FormatLangText(u"APP_CANT_OPEN_FILE", platform::Utf16ToUtf8Lossy(path).c_str()),
                             EngineCaption(), kMbOk | kMbIconError);
    return nullptr;
  }
  if (!gx::WidgetsAvailableFor("add blocks")) return nullptr;
  GxEngineDialog dialog(manager, 1938, 0, &PlaceOf(1938));
  dialog.SetCloseCode(16);
  dialog.setWindowTitle(Text(u"DG_ADDBLOCKF") + QStringLiteral(":  ") + Q(DisplayFileName(path)));
  auto named = [&dialog](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  named(new QLabel(Text(u"DG_BLF_NSEL"), &dialog), 101);
  auto* marked = static_cast<QLabel*>(named(new QLabel(QStringLiteral("0"), &dialog), 102));
  auto* position = static_cast<QLabel*>(named(new QLabel(&dialog), 103));
  auto* list = static_cast<QListWidget*>(named(new QListWidget(&dialog), 104));
  auto* preview = new PreviewFrame(&dialog, 0.95);
  preview->setObjectName(QStringLiteral("105"));
  preview->setMinimumSize(200, 160);
  QPushButton* all = dialog.AddButton(106, u"DG_BLF_SELALL");
  QPushButton* none = dialog.AddButton(107, u"DG_BLF_UNSELALL");
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  for (QPushButton* b : {all, none, cancel}) b->setAutoDefault(false);
  ok->setDefault(true);

  // Copies the model's marks into the list, so the model stays the one place where marks are held.
  // Setting a check state emits itemChanged, so callers block the list's signals once that handler
  // is connected. The first call runs before the connection and needs no blocker.
  auto refresh = [&] {
    for (int i = 0; i < model.Count(); ++i) {
      QListWidgetItem* item = list->item(i);
      item->setCheckState(model.Marked(i) ? Qt::Checked : Qt::Unchecked);
      item->setForeground(model.Marked(i) ? QColor(255, 0, 0) : QColor(0, 0, 0));
    }
    marked->setText(QString::number(model.MarkedCount()));
  };
  for (int i = 0; i < model.Count(); ++i) {
    auto* item = new QListWidgetItem(Q(model.Item(i)->GetDisplayName()), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  }
  refresh();
  auto showCurrent = [&](int row) {
    if (row < 0 || row >= model.Count()) return;
    preview->Show(model.Item(row));
    position->setText(QStringLiteral("%1/%2").arg(row + 1).arg(model.Count()));
  };
  // The first item is shown directly and made current before the signal is connected, so it is not
  // drawn twice.
  showCurrent(0);
  list->setCurrentRow(0);
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, showCurrent);
  // The check box of an item is its mark.
  QObject::connect(list, &QListWidget::itemChanged, &dialog, [&](QListWidgetItem* item) {
    const int row = list->row(item);
    // itemChanged also fires for changes other than the check box, such as the text colour.
    // Comparing the box with the mark lets only a real difference toggle the model; without the
    // test an unrelated change would flip the mark.
    if (row < 0 || (item->checkState() == Qt::Checked) == model.Marked(row)) return;
    model.Toggle(row);
    QSignalBlocker quiet(list);
    refresh();
  });
  QObject::connect(all, &QPushButton::clicked, &dialog, [&] {
    model.SelectAll(true);
    QSignalBlocker quiet(list);
    refresh();
  });
  QObject::connect(none, &QPushButton::clicked, &dialog, [&] {
    model.SelectAll(false);
    QSignalBlocker quiet(list);
    refresh();
  });

  auto* count = new QHBoxLayout;
  count->addWidget(dialog.Control(101));
  count->addWidget(marked);
  count->addStretch();
  count->addWidget(position);
  auto* body = new QHBoxLayout;
  body->addWidget(list, 1);
  body->addWidget(preview, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(count);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  dialog.resize(520, 360);

  const int code = dialog.Run();
  // The preview lets go of the source drawing's block before the import starts and before the
  // model goes out of scope.
  preview->Show(nullptr);
  if (code != kEndOk) return nullptr;
  return model.Import(drawing);
}

// ---- The manager ---------------------------------------------------------------------------

namespace {

// The selected block is the state the handlers share: a row change saves the comment of the old
// selection and then loads the new one. Actions that alter the table set selected_ first and then
// call Fill, which rebuilds the list around it.
class BlockManagerDialog : public GxEngineDialog {
 public:
  BlockManagerDialog(QWidget* owner, GxDrawing& drawing, bool fromInsert, bool basePointShown)
      : GxEngineDialog(owner, 1937, 20, &PlaceOf(1937)), drawing_(drawing), fromInsert_(fromInsert) {
    SetCloseCode(0);
    auto named = [this](QWidget* w, int id) {
      w->setObjectName(QString::number(id));
      return w;
    };
    named(new QLabel(Text(u"DG_BLKS_NAME2"), this), 101);
    list_ = static_cast<QListWidget*>(named(new QListWidget(this), 103));
    named(new QLabel(Text(u"DG_BLKS_VIEW"), this), 108);
    preview_ = new PreviewFrame(this, 0.95);
    preview_->setObjectName(QStringLiteral("211"));
    preview_->setMinimumSize(220, 180);
    // The preview shows the base point as the view window does; the box switches it.
    if (GxWindow* shown = PreviewWindow()) shown->basePointShown = basePointShown;
    showBase_ = static_cast<QCheckBox*>(named(new QCheckBox(Text(u"DG_BLKS_SHOWBASE"), this), 109));
    showBase_->setChecked(basePointShown);
    named(new QLabel(Text(u"DG_BLKS_NENTS"), this), 106);
    entities_ = static_cast<QLabel*>(named(new QLabel(this), 107));
    named(new QLabel(Text(u"DG_BLKS_NREFS"), this), 104);
    refs_ = static_cast<QLabel*>(named(new QLabel(this), 105));
    named(new QLabel(Text(u"DG_BLKS_COMMENT"), this), 123);
    comment_ = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), 124));
    QPushButton* rename = AddButton(112, u"DG_BLKS_RENAME");
    QPushButton* edit = AddButton(113, u"DG_BLKS_EDIT");
    QPushButton* close = AddButton(111, u"DG_CLOSE");
    QPushButton* remove = AddButton(115, u"DG_DELETE");
    QPushButton* add = AddButton(114, u"DG_BLKS_ADD");
    QPushButton* help = AddButton(9, u"DG_HELP");
    // This button keeps the dialog's own text; a string table does not replace it.
    help->setText(QStringLiteral("Help"));
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of them, Delete
    // included. Turning that off leaves them to a click or to having the focus.
    for (QPushButton* b : {rename, edit, close, remove, add, help}) b->setAutoDefault(false);
    HideHelpWithoutHost({});

    // A row change arrives while selected_ still names the previous block, which is what lets
    // ShowDetails store the edited comment in the right one.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ShowDetails(row, true); });
    connect(close, &QPushButton::clicked, this, [this] {
      SaveComment();
      done(0);
    });
    connect(edit, &QPushButton::clicked, this, [this] {
      SaveComment();
      done(1);
    });
    connect(showBase_, &QCheckBox::toggled, this, [this](bool on) {
      if (GxWindow* shown = PreviewWindow()) {
        shown->basePointShown = on;
        shown->Redraw();
      }
    });
    connect(rename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
    connect(add, &QPushButton::clicked, this, [this] {
      // An import that yields a block makes it the selection; a null result keeps the old one. The
      // list is filled again in both cases.
      if (GxDbBlock* b = DlgAddBlocksFromFile(this, drawing_)) selected_ = b;
      Fill();
    });

    auto* grid = new QGridLayout;
    grid->addWidget(Control(106), 0, 0);
    grid->addWidget(entities_, 0, 1);
    grid->addWidget(Control(104), 1, 0);
    grid->addWidget(refs_, 1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Control(108));
    right->addWidget(preview_, 1);
    right->addWidget(showBase_);
    right->addLayout(grid);
    right->addWidget(Control(123));
    right->addWidget(comment_);
    auto* left = new QVBoxLayout;
    left->addWidget(Control(101));
    left->addWidget(list_, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {rename, remove, add}) buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {edit, close, help}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    // The table's current block is preselected if it would be listed. This has to precede Fill,
    // which turns selected_ into a row.
    auto* current = static_cast<GxDbBlock*>(drawing_.Blocks().Current());
    if (current && current->BlockKind() == gx::kBlockNamed && !Deleted(*current)) selected_ = current;
    Fill();
  }
  // Runs before the base class deletes the child widgets, so the preview drops its block while it
  // still exists.
  ~BlockManagerDialog() override { preview_->Show(nullptr); }

  GxDbBlock* Selected() const { return selected_; }
  bool BasePointShown() const { return showBase_->isChecked(); }

 private:
  // Null while the preview has no window handle, so callers test the result.
  GxWindow* PreviewWindow() const { return preview_->Window() ? WindowOfHandle(preview_->Window()) : nullptr; }

  void Fill() {
    // Clearing and filling the list moves its current row and emits currentRowChanged. The flag
    // makes ShowDetails ignore those calls, which would otherwise change selected_ before the loop
    // has looked for it.
    filling_ = true;
    blocks_ = ListedBlocks(drawing_);
    list_->clear();
    int row = -1;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      list_->addItem(Q(blocks_[i]->Name()));
      if (blocks_[i] == selected_) row = static_cast<int>(i);
    }
    // A selection that is gone falls back to the first block; an empty list keeps -1, which shows
    // empty details and disabled controls.
    if (row < 0 && !blocks_.empty()) row = 0;
    list_->setCurrentRow(row);
    filling_ = false;
    // The comment is not saved here. After an import selected_ is already the new block while the
    // edit box still holds the text of the previous one, and saving would write that text to the
    // wrong block.
    ShowDetails(row, false);
    setWindowTitle(QStringLiteral("%1  (%2)").arg(Text(u"DG_BLOCKS")).arg(blocks_.size()));
  }

  void SaveComment() {
    if (!selected_) return;
    std::u16string text = comment_->toPlainText().toStdU16String();
    if (text.size() > kCommentRead) text.resize(kCommentRead);
    // Unchanged text ends here, so moving through the list adds no undo steps. The comparison
    // comes after the cut, since the cut text is what would be stored.
    if (text == selected_->Description()) return;
    // A changed comment is one undo step, as a put of the block's description is.
    drawing_.Undo().BeginGroup();
    gx::RecordStateStep step(*selected_, kPropBlockDescription);
    selected_->SetDescription(text);
    step.Record();
    drawing_.Undo().EndGroup();
  }

  void ShowDetails(int row, bool saveComment) {
    if (filling_) return;
    if (saveComment) SaveComment();
    selected_ = row >= 0 && row < static_cast<int>(blocks_.size()) ? blocks_[static_cast<std::size_t>(row)] : nullptr;
    preview_->Show(selected_);
    const bool has = selected_ != nullptr;
    entities_->setText(has ? QString::number(selected_->CountEntities()) : QString());
    refs_->setText(has ? QString::number(selected_->useCount) : QString());
    QString comment;
    if (has) {
      comment = Q(selected_->Description());
      // A name of 40 or more UTF-16 units is shown in the comment box when the block has no
      // description; at 39 the box stays empty.
      if (comment.isEmpty() && selected_->Name().size() >= 40) comment = Q(selected_->Name());
    }
    comment_->setPlainText(comment);
    for (int id : {104, 105, 106, 107, 109, 123, 124, 112}) Control(id)->setEnabled(has);
    // Delete needs a block without references, and that also guards the "all unused" choice, which
    // sits behind the same button. Edit stays off when the manager was opened with an owner, even
    // if a block is selected.
    Control(115)->setEnabled(has && selected_->useCount <= 0);
    Control(113)->setEnabled(has && !fromInsert_);
  }

  void Rename() {
    if (!selected_) return;
    std::u16string name = selected_->Name();
    const std::u16string title = GetLangStr(u"DG_BLKS_RENAMEBLK");
    for (;;) {
      // The name variable lives outside the loop, so after a refusal the prompt starts from the
      // name just tried. Only a duplicate asks again; any other result leaves the loop.
      if (!DlgInputText(this, -1, -1, title, GetLangStr(u"DG_BLKS_NEWNAME"), name, 255)) return;
      const RenameResult r = RenameBlock(drawing_, *selected_, name);
      if (r == RenameResult::kDuplicate) {
        MessageBoxService().Show(this, GetLangStr(u"DG_BLKS_DUPNAME"), title, kMbOk | kMbIconWarning);
        continue;
      }
      break;
    }
    // A new name can move the block to another row. selected_ still points to the same record, so
    // Fill finds it there.
    Fill();
  }

  void Delete() {
    if (!selected_) return;
    GxEngineDialog ask(this, 1939, 0, &PlaceOf(1939));
    ask.SetCloseCode(16);
    ask.setWindowTitle(Text(u"DG_DELBLOCK"));
    auto* question = new QLabel(Text(u"DG_BLKS_ASKDELETE"), &ask);
    question->setObjectName(QStringLiteral("101"));
    auto* name = new QLabel(QStringLiteral("\"%1\" ?").arg(Q(selected_->Name())), &ask);
    name->setObjectName(QStringLiteral("102"));
    auto* unused = new QCheckBox(Text(u"DG_BLKS_DELUNUSED"), &ask);
    unused->setObjectName(QStringLiteral("103"));
    unused->setChecked(false);
    QPushButton* yes = ask.AddButton(1, u"DG_DELETE");
    QPushButton* no = ask.AddButton(2, u"DG_CANCEL");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(&ask);
    layout->addWidget(question);
    layout->addWidget(name);
    layout->addWidget(unused);
    layout->addLayout(buttons);
    if (ask.Run() != kEndOk) return;
    if (unused->isChecked()) {
      const int n = DeleteBlocks(drawing_, selected_, true);
      MessageBoxService().Show(this, FormatLangText(u"DG_BLKS_NUMDELETED", n), EngineCaption(),
                               kMbOk | kMbIconInformation);
    } else {
      DeleteBlocks(drawing_, selected_, false);
    }
    // Cleared before Fill so that the deleted block is not looked for; the first remaining block
    // becomes the selection.
    selected_ = nullptr;
    Fill();
  }

  GxDrawing& drawing_;
  bool fromInsert_;
  bool filling_ = false;
  // Parallel to the rows of list_: row i shows blocks_[i]. The drawing owns the blocks.
  std::vector<GxDbBlock*> blocks_;
  GxDbBlock* selected_ = nullptr;
  QListWidget* list_ = nullptr;
  PreviewFrame* preview_ = nullptr;
  QCheckBox* showBase_ = nullptr;
  QLabel* entities_ = nullptr;
  QLabel* refs_ = nullptr;
  QPlainTextEdit* comment_ = nullptr;
};

}  // namespace

// The output is cleared first, so the caller can read it after any return. Usage is counted before
// the dialog opens because the reference label and the Delete button depend on useCount.
int RunBlockManager(GxWindow& window, QWidget* owner, GxDbBlock*& chosen) {
  chosen = nullptr;
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("block manager")) return 0;
  // Host events stay off while the manager shows its own temporary windows.
  EventsOff quiet;
  drawing->CountUsage();
  GxDbBlock* selected = nullptr;
  // The inner scope destroys the dialog, and with it the preview, before the window is redrawn and
  // takes the focus. The selection and the base point setting are read while the dialog still
  // exists.
  int code = 0;
  {
    BlockManagerDialog dialog(owner ? owner : static_cast<QWidget*>(window.View()), *drawing, owner != nullptr,
                              window.basePointShown);
    code = dialog.Run();
    selected = dialog.Selected();
    window.basePointShown = dialog.BasePointShown();  // the preview's setting goes back to the view
  }
  // The selection is checked again, so a deleted or unnamed block becomes neither the table's
  // current block nor the caller's choice.
  const bool live = selected && selected->BlockKind() == gx::kBlockNamed && !Deleted(*selected);
  drawing->Blocks().SetCurrent(live ? selected : nullptr);
  window.Redraw();
  window.TakeFocus();
  chosen = live ? selected : nullptr;
  // Codes other than 216 and 1 are reported as 0, so a caller sees a plain close.
  return code == kEndInsert || code == 1 ? code : 0;
}

int DlgBlockManager(GxWindow& window, QWidget* owner) {
  GxDbBlock* selected = nullptr;
  const int code = RunBlockManager(window, owner, selected);
  // The edit starts after RunBlockManager has returned, when the dialog is gone. Code 1 alone is
  // not enough, since the selection can be null.
  if (code == 1 && selected) window.EnterBlockEdit(selected);
  return code;
}

}  // namespace gx::dlg
