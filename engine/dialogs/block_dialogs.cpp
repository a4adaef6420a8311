/*
 * Runs two modal dialogs: one that collects what is needed to define a block from the selection,
 * and one that sets up a block reference for insertion. Both write to objects of the caller while
 * they are open. DlgCreateBlock adds a temporary block to the drawing for the preview and
 * afterwards removes it and restores the current block and the modified state. DlgInsertBlock
 * saves the reference, the options and the current block first and puts them back unless the
 * dialog ends with OK. FindBlockToRedefine and CheckBlockDefinition hold the naming and
 * redefinition rules apart from the widgets.
 */
#include "engine/dialogs/block_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/lang_format.h"
#include "engine/commands/block_commands.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/dialogs/block_manager.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/raster/block_ref.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

constexpr int kBlockDefDialogId = 1935;
constexpr int kBlockDefHelpTopic = 33;
constexpr int kInsertDialogId = 1936;
constexpr int kInsertHelpTopic = 45;
// The dialog ends with its own pick code: Cancel and Esc end with 2, the code the
// caller's pick answer has.
constexpr int kEndPickBase = 102;
constexpr int kAnswerPickBase = 2;

// A record can still be met in the table with this flag set, so code that picks up a block from
// there has to ask.
bool BlockMarkedDeleted(const GxDbTableRecord& r) { return (r.flags & gx::kRecDeleted) != 0; }

// ReadFields takes the base point back from this text, so the four decimals shown are also the
// ones stored.
QString Four(double v) { return QString::asprintf("%.4f", v); }

// Insert fields: six decimals, trailing zeros trimmed.
QString Six(double v) { return QString::fromStdU16String(LengthText(v, 6)); }

// A name quoted for the messages: "%c%s%c" with '"'.
std::string Quoted(std::u16string_view name) { return '"' + platform::Utf16ToUtf8Lossy(name) + '"'; }

QLineEdit* NumberEdit(QWidget* parent, int id, const QString& text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::number(id));
  return e;
}

QLabel* KeyLabel(QWidget* parent, int id, std::u16string_view key) {
  auto* l = new QLabel(Text(key), parent);
  l->setObjectName(QString::number(id));
  return l;
}

// Unreadable text gives 0, since v starts at 0 and the result of ReadDouble is not looked at.
double BlockFieldValue(const QLineEdit* e, std::size_t limit) {
  double v = 0.0;
  ReadDouble(e->text().toStdU16String(), v, limit);
  return v;
}

}  // namespace

// Walks the whole table and returns the first record whose name matches without regard to case.
// The preview is passed over, so typing its name does not count as redefining it. An empty name
// finds nothing.
GxDbBlock* FindBlockToRedefine(const GxDrawing& drawing, std::u16string_view name, const GxDbBlock* preview) {
  if (name.empty()) return nullptr;
  for (GxDbTableRecord* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (r != preview && platform::EqualsNoCase(r->Name(), name)) return static_cast<GxDbBlock*>(r);
  return nullptr;
}

// The order of the tests decides which message the user gets: a missing name comes before an empty
// selection, and both before questions about an existing block. record.existing must already
// belong to record.name; ReadFields sees to that.
BlockDefCheck CheckBlockDefinition(const GxDbBlock& source, const GxBlockDefParams& record, int selected) {
  if (record.name.empty()) return BlockDefCheck::kNoName;
  // Any character may stand in a block name (the native file keeps it whole), the
  // preview's name too: the preview is made only while no block has that name.
  if (selected <= 0) return BlockDefCheck::kNothingSelected;
  if (GxDbBlock* target = record.existing) {
    // Redefining a block with entities that place it (or model space, a layout or
    // the block being edited) would make a block that contains itself.
    if (target == &source || target->BlockKind() != gx::kBlockNamed) return BlockDefCheck::kReferencesItself;
    // Nesting counts too. If the selection places block A and A contains B, redefining B from it
    // would put B inside itself, so the search follows each reference down and does not stop at
    // its own block.
    for (GxDbEntity* e : source.Selection().Entities()) {
      const auto* ref = dynamic_cast<const GxDbBlockRef*>(e);
      if (ref && GxDbBlockRef::Reaches(ref->RefBlock(), target)) return BlockDefCheck::kReferencesItself;
    }
    return BlockDefCheck::kAskRedefine;
  }
  return BlockDefCheck::kPasses;
}

// ---- Block definition ----------------------------------------------------------------------------

namespace {

// Edits the caller's record in place. It holds references to the drawing, the source block and the
// record, and a plain pointer to the preview, which may be null, so these must outlive the dialog.
class BlockDefinitionDialog : public GxEngineDialog {
 public:
  BlockDefinitionDialog(GxWindow& window, GxDrawing& drawing, GxDbBlock& source, GxBlockDefParams& record,
                        int selected, GxDbBlock* preview)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), kBlockDefDialogId, kBlockDefHelpTopic,
                       &PlaceOf(kBlockDefDialogId)),
        drawing_(drawing), source_(source), record_(record), selected_(selected), previewBlock_(preview) {
    SetCloseCode(0);
    setWindowTitle(Text(u"DG_CREBLOCK"));
    name_ = new QComboBox(this);
    name_->setObjectName(QStringLiteral("101"));
    name_->setEditable(true);
    // Keeps a name that is typed and confirmed with Enter from being added to the list of existing
    // blocks.
    name_->setInsertPolicy(QComboBox::NoInsert);
    auto* pick = new QPushButton(Text(u"DG_BLK_PICKBASE"), this);
    pick->setObjectName(QStringLiteral("102"));
    x_ = NumberEdit(this, 103, Four(record_.basePoint.x));
    y_ = NumberEdit(this, 104, Four(record_.basePoint.y));
    QRadioButton* modes[3];
    const std::u16string_view modeKeys[3] = {u"DG_BLK_RETAIN", u"DG_BLK_CONVERT", u"DG_BLK_DELETE"};
    // The index is the value stored in record_.objects, with ids 107 to 109. The state is set
    // before connecting, and only the button going on writes.
    for (int i = 0; i < 3; ++i) {
      modes[i] = new QRadioButton(Text(modeKeys[i]), this);
      modes[i]->setObjectName(QString::number(107 + i));
      modes[i]->setChecked(record_.objects == i);
      connect(modes[i], &QRadioButton::toggled, this, [this, i](bool on) {
        if (on) record_.objects = i;
      });
    }
    auto* count = new QLabel(selected_ > 0 ? QString::fromStdU16String(FormatLangText(u"DG_BLK_NSEL", selected_))
                                           : Text(u"DG_BLK_NSEL0"),
                             this);
    count->setObjectName(QStringLiteral("110"));
    description_ = new QPlainTextEdit(QString::fromStdU16String(record_.description), this);
    description_->setObjectName(QStringLiteral("112"));
    preview_ = new PreviewFrame(this, 0.95);
    preview_->setObjectName(QStringLiteral("211"));
    preview_->setMinimumSize(160, 120);
    preview_->Show(previewBlock_);

    // The drawing's blocks to pick one to redefine; the record's name stays typed.
    {
      // Filling the list and setting its index must not look like a choice by the user.
      const QSignalBlocker quiet(name_);
      std::vector<GxDbBlock*> blocks;
      // The preview block is in the drawing's table while the dialog is open, so it has to be kept
      // out of the list.
      for (GxDbBlock* b : ListedBlocks(drawing_))
        if (b != previewBlock_) blocks.push_back(b);
      std::stable_sort(blocks.begin(), blocks.end(), [](const GxDbBlock* a, const GxDbBlock* b) {
        return platform::CompareNoCase(a->Name(), b->Name()) < 0;
      });
      for (GxDbBlock* b : blocks)
        name_->addItem(QString::fromStdU16String(b->Name()), QVariant::fromValue<qulonglong>(b->serial));
      // Selecting an entry also puts its name in the edit field, so the record's own name is
      // written after it.
      if (name_->count() > 0) name_->setCurrentIndex(0);
      name_->setEditText(QString::fromStdU16String(record_.name));
    }

    auto* base = new QGroupBox(Text(u"DG_BLK_BASEPNT"), this);
    base->setObjectName(QStringLiteral("152"));
    auto* bl = new QGridLayout(base);
    bl->addWidget(pick, 0, 0, 1, 2);
    bl->addWidget(new QLabel(QStringLiteral("X:"), base), 1, 0);
    bl->addWidget(x_, 1, 1);
    bl->addWidget(new QLabel(QStringLiteral("Y:"), base), 2, 0);
    bl->addWidget(y_, 2, 1);
    auto* objects = new QGroupBox(Text(u"DG_BLK_OBJECTS"), this);
    objects->setObjectName(QStringLiteral("153"));
    auto* ol = new QVBoxLayout(objects);
    ol->addWidget(count);
    for (QRadioButton* m : modes) ol->addWidget(m);
    auto* top = new QHBoxLayout;
    top->addWidget(KeyLabel(this, 151, u"DG_BLK_NAME"));
    top->addWidget(name_, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(base);
    middle->addWidget(objects);
    auto* previewBox = new QVBoxLayout;
    previewBox->addWidget(KeyLabel(this, 154, u"DG_BLK_PREVIEW"));
    previewBox->addWidget(preview_, 1);
    middle->addLayout(previewBox, 1);
    QHBoxLayout* buttons = AddStandardButtonRow();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(KeyLabel(this, 155, u"DG_BLK_DESCR"));
    layout->addWidget(description_);
    layout->addLayout(buttons);
    HideHelpWithoutHost({});

    // This signal comes from a choice by the user, not from setCurrentIndex or typing. Typed names
    // are looked up in ReadFields instead.
    connect(name_, &QComboBox::activated, this, [this](int i) { ChooseBlock(i); });
    connect(pick, &QPushButton::clicked, this, [this] {
      // Stores the typed values first, so they are in the record when the caller opens the dialog
      // again after the pick. The checks of OK are not made here.
      ReadFields();
      done(kEndPickBase);
    });
    SetConfirm([this] { return Check(); });
  }

 private:
  // Takes over the description of the block chosen for redefinition. Its base point is taken only
  // when nothing is selected; with a selection, the point already entered belongs to the new
  // contents and stays.
  void ChooseBlock(int index) {
    if (index < 0) return;
    GxDbBlock* b = FindBlockToRedefine(drawing_, name_->itemText(index).toStdU16String(), previewBlock_);
    if (!b) return;
    record_.existing = b;
    description_->setPlainText(QString::fromStdU16String(b->Description()));
    if (selected_ == 0) {
      record_.basePoint = b->basePoint;
      x_->setText(Four(b->basePoint.x));
      y_->setText(Four(b->basePoint.y));
      if (previewBlock_) {
        // The preview's base point is changed before Refit, so that the picture is fitted with the
        // new point.
        previewBlock_->basePoint = b->basePoint;
        preview_->Refit();
      }
    }
  }

  // Runs before a pick and before the checks of OK. The existing block is looked up again from the
  // final text, because the name may have been edited after a choice in the list. Longer input is
  // cut, the description to 1023 and the name to 255 characters.
  void ReadFields() {
    record_.basePoint = {BlockFieldValue(x_, 13), BlockFieldValue(y_, 13)};
    record_.description = description_->toPlainText().toStdU16String().substr(0, 1023);
    record_.name = name_->currentText().toStdU16String().substr(0, 255);
    record_.existing = FindBlockToRedefine(drawing_, record_.name, previewBlock_);
  }

  // True only when the answer is Yes. With the default OK button it is false, and those callers
  // ignore it.
  bool Warn(std::u16string_view text, unsigned buttons = kMbOk) {
    return MessageBoxService().Show(this, text, EngineCaption(), buttons | kMbIconWarning) == kIdYes;
  }

  // Decides whether OK may close the dialog. For an existing name the user's answer is the result,
  // so No leads back to the open dialog with the input kept.
  bool Check() {
    ReadFields();
    const std::string quoted = Quoted(record_.name);
    switch (CheckBlockDefinition(source_, record_, selected_)) {
      case BlockDefCheck::kPasses: return true;
      case BlockDefCheck::kNoName: Warn(GetLangStr(u"BLK_NONAME")); return false;
      case BlockDefCheck::kNothingSelected: Warn(FormatLangText(u"BLK_NOTHING", quoted.c_str())); return false;
      case BlockDefCheck::kReferencesItself: Warn(FormatLangText(u"BLK_SELFREF", quoted.c_str())); return false;
      case BlockDefCheck::kAskRedefine: return Warn(FormatLangText(u"BLK_EXIST", quoted.c_str()), kMbYesNo);
    }
    // Reached only with a value outside the enumeration, which is treated as a refusal.
    return false;
  }

  GxDrawing& drawing_;
  GxDbBlock& source_;
  GxBlockDefParams& record_;
  int selected_;
  GxDbBlock* previewBlock_;
  QComboBox* name_;
  QLineEdit *x_, *y_;
  QPlainTextEdit* description_;
  PreviewFrame* preview_;
};

}  // namespace

// Returns kEndOk, or 2 when the user wants to pick the base point, or 0 for anything else. The
// record may have been changed even when the result is 0.
int DlgCreateBlock(GxWindow& window, GxBlockDefParams& record) {
  GxDrawing* drawing = window.GetDrawing();
  GxDbBlock* source = window.CurrentBlock();
  if (!drawing || !source || !gx::WidgetsAvailableFor("block definition")) return 0;
  EventsOff quiet;
  // Drops a block found in an earlier round, since the name is looked up afresh.
  record.existing = nullptr;
  const int selected = source->Selection().count;
  // The preview shows copies of the selection in a block of its own; a block that
  // already has that name is the drawing's and is left alone.
  GxDbBlock* preview = nullptr;
  // The modified state and the current block are noted before the preview is made, because making
  // and deleting it can change both.
  const bool wasModified = drawing->IsModified();
  GxDbTableRecord* current = drawing->Blocks().Current();
  if (!drawing->Blocks().FindByName(kBlockPreviewName)) {
    // The copy has its own name and no block to redefine. Its mode is 0, the one the dialog labels
    // DG_BLK_RETAIN.
    GxBlockDefParams copy{std::u16string(kBlockPreviewName), record.basePoint, 0, u"", nullptr};
    preview = source->SelToBlock(copy, nullptr, false);
    if (preview) preview->basePoint = record.basePoint;
  }
  int code = 0;
  {
    // The inner scope destroys the dialog, and with it the frame that shows the preview, before
    // the preview block is deleted below.
    BlockDefinitionDialog dialog(window, *drawing, *source, record, selected, preview);
    code = dialog.Run();
  }
  if (preview) {
    // The modified state is put back last, so that deleting the preview and changing the current
    // block do not leave the drawing marked as changed.
    drawing->Blocks().Delete(preview);
    drawing->Blocks().SetCurrent(current);
    drawing->SetModified(wasModified);
  }
  window.TakeFocus();
  // The dialog's 102 becomes the caller's 2. Cancel also ends the dialog with 2 but comes out as 0
  // here, so the two cannot be mixed up.
  return code == kEndOk ? kEndOk : code == kEndPickBase ? kAnswerPickBase : 0;
}

// ---- Insert ------------------------------------------------------------------------------------------

namespace {

// Edits a block reference and the insert options. A choice of block and the check boxes take
// effect at once, while the point, the scales and the angle wait for OK, except that switching on
// the uniform scale sets both scales straight away. Undoing this after a Cancel is left to
// DlgInsertBlock.
class InsertBlockDialog : public GxEngineDialog {
 public:
  InsertBlockDialog(GxWindow& window, GxDrawing& drawing, GxDbBlockRef& reference, GxInsertOptions& options)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), kInsertDialogId, kInsertHelpTopic,
                       &PlaceOf(kInsertDialogId)),
        window_(window), drawing_(drawing), ref_(reference), options_(options) {
    SetCloseCode(0);
    setWindowTitle(Text(u"DG_INSBLOCK"));
    names_ = new QComboBox(this);
    names_->setObjectName(QStringLiteral("101"));
    auto* browse = new QPushButton(Text(u"DG_INS_BROWSE"), this);
    browse->setObjectName(QStringLiteral("102"));
    pointScreen_ = Check(103, u"DG_INS_ONSCR");
    x_ = NumberEdit(this, 104, {});
    y_ = NumberEdit(this, 105, {});
    scaleScreen_ = Check(107, u"DG_INS_ONSCR");
    sx_ = NumberEdit(this, 108, {});
    sy_ = NumberEdit(this, 109, {});
    uniform_ = Check(111, u"DG_INS_UNISCALE");
    rotationScreen_ = Check(112, u"DG_INS_ONSCR");
    rotation_ = NumberEdit(this, 113, {});
    explode_ = Check(114, u"DG_INS_EXPLODE");

    auto* point = new QGroupBox(Text(u"DG_INS_INSPNT"), this);
    point->setObjectName(QStringLiteral("137"));
    auto* pl = new QGridLayout(point);
    pl->addWidget(pointScreen_, 0, 0, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("X:"), point), 1, 0);
    pl->addWidget(x_, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("Y:"), point), 2, 0);
    pl->addWidget(y_, 2, 1);
    auto* scale = new QGroupBox(Text(u"DG_INS_SCALE"), this);
    scale->setObjectName(QStringLiteral("138"));
    auto* sl = new QGridLayout(scale);
    sl->addWidget(scaleScreen_, 0, 0, 1, 2);
    sl->addWidget(new QLabel(QStringLiteral("X:"), scale), 1, 0);
    sl->addWidget(sx_, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("Y:"), scale), 2, 0);
    sl->addWidget(sy_, 2, 1);
    sl->addWidget(uniform_, 3, 0, 1, 2);
    auto* rotation = new QGroupBox(Text(u"DG_INS_ROT"), this);
    rotation->setObjectName(QStringLiteral("139"));
    auto* rl = new QGridLayout(rotation);
    rl->addWidget(rotationScreen_, 0, 0, 1, 2);
    rl->addWidget(KeyLabel(rotation, 140, u"DG_INS_ANGLE"), 1, 0);
    rl->addWidget(rotation_, 1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(KeyLabel(this, 136, u"DG_INS_NAME"));
    top->addWidget(names_, 1);
    top->addWidget(browse);
    auto* groups = new QHBoxLayout;
    groups->addWidget(point);
    groups->addWidget(scale);
    groups->addWidget(rotation);
    QHBoxLayout* buttons = AddStandardButtonRow();
    buttons->insertWidget(0, explode_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // Runs before the signals are connected; a later run from Browse relies on the blockers inside
    // Fill.
    Fill();
    connect(names_, &QComboBox::activated, this, [this](int i) { ChooseBlock(i); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // The option is stored first because Enable looks at the options and not at the check boxes.
    connect(pointScreen_, &QCheckBox::toggled, this, [this](bool on) {
      options_.pointOnScreen = on;
      Enable();
    });
    connect(scaleScreen_, &QCheckBox::toggled, this, [this](bool on) {
      options_.scaleOnScreen = on;
      Enable();
    });
    connect(rotationScreen_, &QCheckBox::toggled, this, [this](bool on) {
      options_.rotationOnScreen = on;
      Enable();
    });
    connect(uniform_, &QCheckBox::toggled, this, [this](bool on) {
      options_.uniformScale = on;
      if (on) {
        // Both scales take X at once: the typed X when it is a scale, else the one held.
        double x = BlockFieldValue(sx_, 12);
        // SetUniformScale reports whether it took the value. With X "2" and Y "5" both become 2;
        // if the typed X is refused, the X scale held by the reference is used for both. The
        // fields are then rewritten from the reference, so they show what was taken.
        if (!ref_.SetUniformScale(x)) ref_.SetUniformScale(ref_.xScale);
        sx_->setText(Six(ref_.xScale));
        sy_->setText(Six(ref_.yScale));
      }
      Enable();
    });
    connect(explode_, &QCheckBox::toggled, this, [this](bool on) { options_.explode = on; });
    SetConfirm([this] { return Apply(); });
  }

 private:
  QCheckBox* Check(int id, std::u16string_view key) {
    auto* c = new QCheckBox(Text(key), this);
    c->setObjectName(QString::number(id));
    return c;
  }

  // The block list, the values of the reference and the options.
  void Fill() {
    // Fill runs again after Browse, when the handlers are connected. Without the blockers, setting
    // the boxes would run them halfway through the refill.
    const QSignalBlocker a(names_), b(pointScreen_), c(scaleScreen_), d(rotationScreen_), e(uniform_), f(explode_);
    names_->clear();
    std::vector<GxDbBlock*> blocks = ListedBlocks(drawing_);
    // The sorting also serves the search below: a name comes before longer names that begin with
    // it, so an exact match is met first.
    std::stable_sort(blocks.begin(), blocks.end(), [](const GxDbBlock* l, const GxDbBlock* r) {
      return platform::CompareNoCase(l->Name(), r->Name()) < 0;
    });
    const GxDbBlock* held = ref_.RefBlock();
    // The first entry that begins with the held block's name wins, so "BOLT" is not
    // passed over for a later "BOLT2".
    int select = blocks.empty() ? -1 : 0;
    bool matched = false;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      names_->addItem(QString::fromStdU16String(blocks[i]->Name()), QVariant::fromValue<qulonglong>(blocks[i]->serial));
      const std::u16string& name = blocks[i]->Name();
      if (!matched && held && name.size() >= held->Name().size() &&
          platform::EqualsNoCase(std::u16string_view(name).substr(0, held->Name().size()), held->Name())) {
        select = static_cast<int>(i);
        matched = true;
      }
    }
    names_->setCurrentIndex(select);
    // Setting the index does not emit activated, so the choice is applied by hand. The reference
    // and the table's current block thus follow the entry shown even if the user does not touch
    // the list. An empty list gives -1, which ChooseBlock ignores.
    ChooseBlock(select);
    x_->setText(Six(ref_.insertion.x));
    y_->setText(Six(ref_.insertion.y));
    sx_->setText(Six(ref_.xScale));
    sy_->setText(Six(ref_.yScale));
    rotation_->setText(QString::fromStdU16String(AngleText(drawing_, ref_.rotation)));
    pointScreen_->setChecked(options_.pointOnScreen);
    scaleScreen_->setChecked(options_.scaleOnScreen);
    rotationScreen_->setChecked(options_.rotationOnScreen);
    uniform_->setChecked(options_.uniformScale);
    explode_->setChecked(options_.explode);
    // Needed because the blocked signals did not run the handlers that normally do this.
    Enable();
  }

  // A value to be given on screen cannot be typed. The Y scale has a second condition: it is also
  // locked while the scale is uniform, when X stands for both.
  void Enable() {
    x_->setEnabled(!options_.pointOnScreen);
    y_->setEnabled(!options_.pointOnScreen);
    rotation_->setEnabled(!options_.rotationOnScreen);
    sx_->setEnabled(!options_.scaleOnScreen);
    uniform_->setEnabled(!options_.scaleOnScreen);
    sy_->setEnabled(!options_.scaleOnScreen && !options_.uniformScale);
  }

  // Finds the block by the serial stored with the entry, not by its name or a kept pointer, so a
  // block that is no longer in the table is simply not found. If the reference refuses the block,
  // the current block stays as it is.
  void ChooseBlock(int index) {
    if (index < 0) return;
    auto* b = static_cast<GxDbBlock*>(drawing_.Blocks().FindBySerial(names_->itemData(index).toULongLong()));
    if (!b || !ref_.SetBlock(b)) return;
    drawing_.Blocks().SetCurrent(b);
  }

  // The manager reports back through the table's current block. That block is taken over only if
  // it is a named one and not marked deleted. The list is rebuilt in either case, since the
  // manager works on the same table.
  void Browse() {
    GxDbBlock* chosen = nullptr;
    RunBlockManager(window_, this, chosen);
    if (auto* current = static_cast<GxDbBlock*>(drawing_.Blocks().Current());
        current && current->BlockKind() == gx::kBlockNamed && !BlockMarkedDeleted(*current))
      ref_.SetBlock(current);
    Fill();
  }

  // Writes the typed values to the reference when OK is pressed. It does not refuse: a coordinate
  // without a number is read as 0.
  bool Apply() {
    ref_.SetInsertPoint({BlockFieldValue(x_, 12), BlockFieldValue(y_, 12)}, true);
    ref_.z = 0.0;  // the dialog has no field for the elevation
    const double sx = BlockFieldValue(sx_, 12);
    // With a uniform scale the locked Y field is not read at all.
    if (options_.uniformScale) ref_.SetUniformScale(sx);
    else ref_.SetScale(sx, BlockFieldValue(sy_, 12));
    ref_.SetRotation(AngleFromText(drawing_, rotation_->text().toStdU16String(), 12));
    return true;
  }

  GxWindow& window_;
  GxDrawing& drawing_;
  GxDbBlockRef& ref_;
  GxInsertOptions& options_;
  QComboBox* names_;
  QCheckBox *pointScreen_, *scaleScreen_, *uniform_, *rotationScreen_, *explode_;
  QLineEdit *x_, *y_, *sx_, *sy_, *rotation_;
};

}  // namespace

// Returns kEndOk or 0. The reference is edited directly during the dialog, so a result of 0
// depends on the saved values below to undo the edits.
int DlgInsertBlock(GxWindow& window, GxDbBlockRef& reference, GxInsertOptions& options) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("insert block")) return 0;
  // Saved before the dialog is constructed, because its constructor already selects a block and so
  // can change both the reference and the table's current block.
  GxDbBlock* oldBlock = reference.RefBlock();
  const CGePoint oldInsertion = reference.insertion;
  const double oldX = reference.xScale, oldY = reference.yScale, oldRotation = reference.rotation;
  const GxInsertOptions oldOptions = options;
  GxDbTableRecord* oldCurrent = drawing->Blocks().Current();
  int code = 0;
  {
    InsertBlockDialog dialog(window, *drawing, reference, options);
    code = dialog.Run();
  }
  // Covers Cancel, Esc and the close box alike.
  if (code != kEndOk) {
    if (oldBlock) reference.SetBlock(oldBlock);
    reference.SetInsertPoint(oldInsertion, true);
    reference.SetScale(oldX, oldY);
    reference.SetRotation(oldRotation);
    options = oldOptions;
    // The block the table held, while it is still a live named block.
    GxDbTableRecord* keep = nullptr;
    // The old current block may have been deleted through the block manager meanwhile, so the
    // saved pointer is only compared and not followed. If no live named block matches it, the
    // current block is set to null.
    for (GxDbTableRecord* r = drawing->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
      if (r == oldCurrent && static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockNamed && !BlockMarkedDeleted(*r))
        keep = r;
    drawing->Blocks().SetCurrent(keep);
    // Folds the different ways of leaving without OK into one result.
    code = 0;
  }
  window.TakeFocus();
  return code;
}

}  // namespace gx::dlg
