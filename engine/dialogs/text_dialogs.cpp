/*
 * Edits one text entity in a modal Qt dialog, the same template serving GxDbText and GxDbTextWin.
 * TextFieldsOf turns the entity into strings for the widgets, and on confirm Apply collects the
 * strings and ApplyTextFields writes them back, refusing a text with no content. Style and
 * alignment don't wait for that: choosing one changes the entity at once. The on-screen check
 * boxes live in a static per dialog kind, so their state carries over to the next opening.
 */
#include "engine/dialogs/text_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/record_choice.h"
#include "engine/dialogs/style_managers.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_point.h"

namespace gx::dlg {

namespace {

// 180/pi and pi/180. The entity keeps its oblique angle in radians while the field shows degrees:
// 0.2617994 reads as about 15.
constexpr double kTextRadToDeg = 57.29577951308232;
constexpr double kTextDegToRad = 0.017453292519943295;
constexpr int kTextHelpTopic = 40;
// Combo entry to alignment code, index for index with kAlignKeys below. Entries 0 to 8 equal their
// codes, but entry 9 (aligned) is code 11 and entry 10 (fit) is code 12, so an index must not be
// stored as a code. A new entry has to go into both arrays at the same place.
constexpr int kAlignCodes[kTextAlignEntries] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12};
constexpr std::u16string_view kAlignKeys[kTextAlignEntries] = {
    u"PROP_TEXT_LEFBOT", u"PROP_TEXT_CENBOT", u"PROP_TEXT_RIGBOT", u"PROP_TEXT_LEFCEN",
    u"PROP_TEXT_CENTER", u"PROP_TEXT_RIGCEN", u"PROP_TEXT_LEFTOP", u"PROP_TEXT_CENTOP",
    u"PROP_TEXT_RIGTOP", u"PROP_TEXT_ALIGNED", u"PROP_TEXT_FIT"};

std::u16string Five(double v) { return FormatDouble(v, 5, true, true, u'.'); }

// The value starts at zero, so a field from which ReadDouble stores nothing counts as 0. `limit`
// is handed on to ReadDouble; callers pass 16 for coordinates and 10 for the other numbers.
double FieldNumber(const std::u16string& text, std::size_t limit) {
  double v = 0.0;
  ReadDouble(text, v, limit);
  return v;
}

// True for an empty text as well. Only the plain space counts: a single tab makes it false.
bool OnlySpaces(std::u16string_view text) { return text.find_first_not_of(u' ') == std::u16string_view::npos; }

}  // namespace

// One instance for the whole run, handed out by reference: the dialog writes its check boxes
// straight into it, whichever way it is closed.
TextOnScreen& TextDialogOnScreen() {
  static TextOnScreen flags;
  return flags;
}

TextOnScreen& TextWinDialogOnScreen() {
  static TextOnScreen flags;
  return flags;
}

// An index out of range, such as the -1 of a combo box with nothing selected, gives -1, which
// SetAlign ignores.
int TextAlignOfEntry(int entry) { return entry >= 0 && entry < kTextAlignEntries ? kAlignCodes[entry] : -1; }

// The reverse lookup: code 11 gives entry 9, while codes 9 and 10 have no entry and give -1, which
// leaves the combo box without a selection.
int TextAlignEntryOf(int code) {
  for (int i = 0; i < kTextAlignEntries; ++i)
    if (kAlignCodes[i] == code) return i;
  return -1;
}

// Rotation goes through AngleText, which takes the drawing, and comes back through AngleFromText;
// oblique is always in degrees. A change to how a field is written here needs its counterpart in
// ApplyTextFields.
TextFields TextFieldsOf(const GxDrawing& drawing, const GxDbText& t) {
  TextFields f;
  f.text = t.Text();
  f.x = Five(t.line.insertion.x);
  f.y = Five(t.line.insertion.y);
  f.z = Five(t.z);
  f.height = Five(t.GetHeight());
  f.width = Five(t.GetWidthFactor());
  f.rotation = AngleText(drawing, t.line.rotation);
  f.oblique = Five(t.GetOblique() * kTextRadToDeg);
  f.upsideDown = t.line.UpsideDown();
  f.backward = t.line.Backward();
  return f;
}

// Oblique and the two mirror flags stay at their defaults: this kind of text has no widgets for
// them, and its ApplyTextFields doesn't read them.
TextFields TextFieldsOf(const GxDrawing& drawing, const GxDbTextWin& t) {
  TextFields f;
  f.text = t.Text();
  f.x = Five(t.insertion.x);
  f.y = Five(t.insertion.y);
  f.z = Five(t.z);
  f.height = Five(t.GetHeight());
  f.width = Five(t.GetWidthFactor());
  f.rotation = AngleText(drawing, t.rotation);
  return f;
}

bool ApplyTextFields(const GxDrawing& drawing, GxDbText& t, const TextFields& f) {
  // A refused text must not replace the one the entity had.
  const std::u16string old = t.Text();
  // Cuts the text to 7999 UTF-16 units: of 8000 typed, the last is dropped. The text goes first
  // because it alone can be refused, and then no other field has been touched.
  t.SetText(std::u16string_view(f.text).substr(0, 7999));
  // Tests what the entity holds after SetText, not what was typed.
  if (t.Text().empty() || OnlySpaces(t.Text())) {
    t.SetText(old);
    return false;
  }
  t.SetPosition({FieldNumber(f.x, 16), FieldNumber(f.y, 16)});
  t.SetZ(FieldNumber(f.z, 16));
  t.SetHeight(FieldNumber(f.height, 10));
  t.SetWidthFactor(FieldNumber(f.width, 10));
  t.SetRotation(AngleFromText(drawing, f.rotation, 10));
  t.SetOblique(FieldNumber(f.oblique, 10) * kTextDegToRad);
  t.SetUpsideDown(f.upsideDown);
  t.SetBackward(f.backward);
  return true;
}

bool ApplyTextFields(const GxDrawing& drawing, GxDbTextWin& t, const TextFields& f) {
  const std::u16string old = t.Text();
  t.SetText(std::u16string_view(f.text).substr(0, 7999));
  // Unlike the other overload, a text made only of spaces is accepted here.
  if (t.Text().empty()) {
    t.SetText(old);
    return false;
  }
  t.insertion = {FieldNumber(f.x, 16), FieldNumber(f.y, 16)};
  t.z = FieldNumber(f.z, 16);
  t.SetHeight(FieldNumber(f.height, 10));
  const double w = FieldNumber(f.width, 10);
  // Stores 0 or a factor from 0.05 to 20, both ends included; anything else leaves the old factor.
  // 0.05 is taken, 0.01 and 25 are not.
  if (w == 0.0 || (w >= 0.05 && w <= 20.0)) t.widthFactor = w;
  t.rotation = NormalizeAngle(AngleFromText(drawing, f.rotation, 10));
  // Position, width factor and rotation were assigned to the members directly, so the change is
  // reported here once they are all in place.
  t.MarkChanged();
  return true;
}

namespace {

// The widgets both dialogs share; `Entity` is GxDbText or GxDbTextWin.
template <class Entity>
class TextObjectDialog : public GxEngineDialog {
 public:
  // Picks the variant at compile time. Where the two entities differ in members, `if constexpr` is
  // needed, since the branch for the other type would not compile.
  static constexpr bool kWin = std::is_same_v<Entity, GxDbTextWin>;

  // Builds the widgets from the entity, lays them out, then connects the signals, so that filling
  // the widgets runs no handler. The entity and drawing are held by reference and must outlive the
  // dialog.
  TextObjectDialog(GxWindow& window, GxDrawing& drawing, Entity& entity)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), kWin ? 1952 : 1951, kTextHelpTopic,
                       &PlaceOf(kWin ? 1952 : 1951)),
        window_(window), drawing_(drawing), entity_(entity), flags_(kWin ? TextWinDialogOnScreen() : TextDialogOnScreen()) {
    SetCloseCode(0);
    setWindowTitle(Text(kWin ? u"DG_TEXTWIN" : u"DG_TEXT"));
    const TextFields f = TextFieldsOf(drawing_, entity_);
    text_ = Edit(102, f.text);
    height_ = Edit(104, f.height);
    heightScreen_ = Check(124, u"DG_ONSCREEN", flags_.height);
    rotation_ = Edit(110, f.rotation);
    rotationScreen_ = Check(123, u"DG_ONSCREEN", flags_.rotation);
    width_ = Edit(106, f.width);
    if (!kWin) oblique_ = Edit(108, f.oblique);
    align_ = new QComboBox(this);
    align_->setObjectName(QStringLiteral("119"));
    // The first nine entries are those whose code equals their index; aligned and fit are offered
    // for GxDbText only.
    for (int i = 0; i < (kWin ? 9 : kTextAlignEntries); ++i) align_->addItem(Text(kAlignKeys[i]));
    align_->setCurrentIndex(TextAlignEntryOf(Align()));
    styles_ = new QComboBox(this);
    styles_->setObjectName(QStringLiteral("116"));
    auto* styleButton = new QPushButton(QStringLiteral("<<"), this);
    styleButton->setObjectName(QStringLiteral("117"));
    if (!kWin) {
      upsideDown_ = Check(120, u"DG_TXT_UPDOWN", f.upsideDown);
      backward_ = Check(121, u"DG_TXT_BACKWARD", f.backward);
    }
    auto* point = new QGroupBox(Text(u"DG_TXT_XYZ"), this);
    point->setObjectName(QStringLiteral("111"));
    pointScreen_ = Check(122, u"DG_ONSCREEN", flags_.insertion);
    x_ = Edit(112, f.x);
    y_ = Edit(113, f.y);
    z_ = Edit(114, f.z);
    // Comes after the mirror check boxes are made: it may call ChooseStyle, which updates them.
    FillStyles();

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Label(101, u"DG_TXT_TEXT"), row, 0);
    grid->addWidget(text_, row++, 1, 1, 3);
    grid->addWidget(Label(103, u"DG_TXT_HEIGHT"), row, 0);
    grid->addWidget(height_, row, 1);
    grid->addWidget(heightScreen_, row++, 2);
    grid->addWidget(Label(109, u"DG_TXT_ANGLE"), row, 0);
    grid->addWidget(rotation_, row, 1);
    grid->addWidget(rotationScreen_, row++, 2);
    grid->addWidget(Label(105, u"DG_TXT_WSCALE"), row, 0);
    grid->addWidget(width_, row++, 1);
    if (!kWin) {
      grid->addWidget(Label(107, u"DG_TXT_OBLIQUE"), row, 0);
      grid->addWidget(oblique_, row++, 1);
    }
    grid->addWidget(Label(118, u"DG_TXT_ALIGN"), row, 0);
    grid->addWidget(align_, row++, 1);
    grid->addWidget(Label(115, u"DG_TXT_STYLE"), row, 0);
    grid->addWidget(styles_, row, 1);
    grid->addWidget(styleButton, row++, 2);
    if (!kWin) {
      grid->addWidget(upsideDown_, row, 0);
      grid->addWidget(backward_, row++, 1);
    }
    auto* pl = new QGridLayout(point);
    pl->addWidget(pointScreen_, 0, 0, 1, 2);
    int r = 1;
    for (auto [name, edit] : {std::pair{"X :", x_}, std::pair{"Y :", y_}, std::pair{"Z :", z_}}) {
      pl->addWidget(new QLabel(QString::fromLatin1(name), point), r, 0);
      pl->addWidget(edit, r++, 1);
    }
    QHBoxLayout* buttons = AddStandardButtonRow();
    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(point);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    connect(styles_, &QComboBox::activated, this, [this](int i) { ChooseStyle(i); });
    connect(align_, &QComboBox::activated, this, [this](int i) {
      // Before FieldStates, which reads the alignment back from the entity.
      SetAlign(TextAlignOfEntry(i));
      FieldStates(true);
    });
    connect(styleButton, &QPushButton::clicked, this, [this] {
      TextStylesDialog(window_);
      // The manager may have added, renamed or removed styles, so the list is built anew.
      FillStyles();
    });
    for (QCheckBox* c : {pointScreen_, rotationScreen_, heightScreen_})
      connect(c, &QCheckBox::toggled, this, [this] { FieldStates(false); });
    FieldStates(false);
    SetConfirm([this] { return Apply(); });
  }

 private:
  QLineEdit* Edit(int id, const std::u16string& text) {
    auto* e = new QLineEdit(QString::fromStdU16String(text), this);
    e->setObjectName(QString::number(id));
    return e;
  }
  QLabel* Label(int id, std::u16string_view key) {
    auto* l = new QLabel(Text(key), this);
    l->setObjectName(QString::number(id));
    return l;
  }
  QCheckBox* Check(int id, std::u16string_view key, bool on) {
    auto* c = new QCheckBox(Text(key), this);
    c->setObjectName(QString::number(id));
    c->setChecked(on);
    return c;
  }

  int Align() const {
    if constexpr (kWin) return entity_.align;
    else return entity_.line.align;
  }
  void SetAlign(int code) {
    if (code >= 0) entity_.SetAlign(code);
  }
  GxDbTextStyle* EntityStyle() const { return entity_.Style(); }

  // Text styles in list order; the entity's style selected, else the first.
  void FillStyles() {
    styles_->clear();
    const auto records = RecordChoiceModel::TextStyles(drawing_);
    int select = records.empty() ? -1 : 0;
    bool stillThere = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Each entry carries the record's serial rather than a pointer, so ChooseStyle looks the
      // record up afresh and does nothing if it isn't found.
      styles_->addItem(QString::fromStdU16String(records[i]->Name()), QVariant::fromValue<qulonglong>(records[i]->serial));
      if (records[i] == EntityStyle()) {
        select = static_cast<int>(i);
        stillThere = true;
      }
    }
    styles_->setCurrentIndex(select);
    // The text styles manager may have removed the entity's style: the entity
    // takes the entry shown instead of keeping a record that is gone.
    bool inTable = false;
    // Compares pointers only, never reading through the entity's style, which may be gone. A style
    // still in the table but absent from the list is kept, though the box then shows the first
    // entry.
    for (GxDbTableRecord* r = drawing_.TextStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
      inTable |= r == EntityStyle();
    if (!stillThere && !inTable && select >= 0) ChooseStyle(select);
  }

  void ChooseStyle(int index) {
    if (index < 0) return;
    const auto serial = styles_->itemData(index).toULongLong();
    auto* style = static_cast<GxDbTextStyle*>(drawing_.TextStyles().FindBySerial(serial));
    if (!style) return;
    if constexpr (kWin) {
      entity_.SetStyle(style);
      entity_.MarkChanged();
    } else {
      entity_.SetTextStyle(style);
      // The boxes follow the entity after the style is set; otherwise Apply would write their
      // earlier state back over it.
      if (upsideDown_) upsideDown_->setChecked(entity_.line.UpsideDown());
      if (backward_) backward_->setChecked(entity_.line.Backward());
    }
  }

  // `aligned` after an alignment was chosen: Aligned clears the height flag.
  void FieldStates(bool aligned) {
    flags_.insertion = pointScreen_->isChecked();
    flags_.rotation = rotationScreen_->isChecked();
    flags_.height = heightScreen_->isChecked();
    const int code = Align();
    if (aligned && code == 11 && heightScreen_->isChecked()) {
      // Without the blocker, clearing the box would fire toggled and enter FieldStates a second
      // time from within.
      const QSignalBlocker quiet(heightScreen_);
      heightScreen_->setChecked(false);
      flags_.height = false;
    }
    height_->setEnabled(!flags_.height && !(aligned && code == 11));
    rotation_->setEnabled(!flags_.rotation);
    for (QLineEdit* e : {x_, y_, z_}) e->setEnabled(!flags_.insertion);
    // Width can't be typed under fit (code 12).
    width_->setEnabled(code != 12);
  }

  bool Apply() {
    TextFields f;
    f.text = text_->text().toStdU16String();
    f.x = x_->text().toStdU16String();
    f.y = y_->text().toStdU16String();
    f.z = z_->text().toStdU16String();
    f.height = height_->text().toStdU16String();
    f.width = width_->text().toStdU16String();
    f.rotation = rotation_->text().toStdU16String();
    // Null for GxDbTextWin, as are the two mirror boxes, hence the tests.
    if (oblique_) f.oblique = oblique_->text().toStdU16String();
    if (upsideDown_) f.upsideDown = upsideDown_->isChecked();
    if (backward_) f.backward = backward_->isChecked();
    if (ApplyTextFields(drawing_, entity_, f)) return true;
    MessageBoxService().Show(this, GetLangStr(u"DG_TXT_NOTEXT"), GetLangStr(u"DG_TEXT"), kMbOk | kMbIconError);
    return false;
  }

  GxWindow& window_;
  GxDrawing& drawing_;
  Entity& entity_;
  TextOnScreen& flags_;
  QLineEdit *text_, *height_, *rotation_, *width_, *x_, *y_, *z_;
  QLineEdit* oblique_ = nullptr;
  QCheckBox *heightScreen_, *rotationScreen_, *pointScreen_;
  QCheckBox* upsideDown_ = nullptr;
  QCheckBox* backward_ = nullptr;
  QComboBox* align_;
  QComboBox* styles_;
};

// Answers true only when the dialog ended with OK. False doesn't mean the entity is untouched, as
// a style or alignment chosen meanwhile is already in it.
template <class Entity>
bool RunTextDialog(GxWindow& window, Entity& entity) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("text object")) return false;
  TextObjectDialog<Entity> dialog(window, *drawing, entity);
  return dialog.Run() == kEndOk;
}

}  // namespace

bool DlgText(GxWindow& window, GxDbText& text) { return RunTextDialog(window, text); }

bool DlgTextWin(GxWindow& window, GxDbTextWin& text) { return RunTextDialog(window, text); }

}  // namespace gx::dlg
