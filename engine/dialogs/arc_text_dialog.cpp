/*
 * Shows an arc text entity in a dialog and writes the answers back to it. DlgArcText runs the
 * dialog; its constructor fills the edits from ArcTextFieldsOf, and OK collects them in Apply,
 * which passes them to ApplyArcTextFields. The style list, the alignment list and the on-screen
 * boxes bypass that path and act at once. Cancel therefore does not undo them.
 */
#include "engine/dialogs/arc_text_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/commands/arc_text_command.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/record_choice.h"
#include "engine/dialogs/style_managers.h"
#include "engine/text/arc_text.h"
#include "engine/text/text_line_edit.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kArcTextDialogId = 1954;
constexpr int kArcTextHelpTopic = 41;
// The order matters: the list index is stored as the entity's align value, so left is 0, center 1
// and right 2.
constexpr std::u16string_view kArcAlignKeys[] = {u"PROP_LEFT", u"PROP_CENTER", u"PROP_RIGHT"};

double ArcFieldNumber(const std::u16string& text, std::size_t limit) {
  // Starts at 0, so that is what the caller gets when ReadDouble stores nothing.
  double v = 0.0;
  ReadDouble(text, v, limit);
  return v;
}

}  // namespace

ArcTextFields ArcTextFieldsOf(const GxDrawing& drawing, const GxDbArcText& t) {
  ArcTextFields f;
  f.text = t.Text();
  f.x = LengthText(&drawing, t.center.x);
  f.y = LengthText(&drawing, t.center.y);
  f.z = LengthText(&drawing, t.z);
  f.radius = LengthText(&drawing, t.radius);
  // The getter is used rather than the stored field, which may be 0 to follow the style. With a
  // style height of 3.5 the edit shows 3.5, and OK then stores 3.5 in the entity itself.
  f.height = LengthText(&drawing, t.GetHeight());
  f.width = FormatDouble(t.GetWidthFactor(), 5, true, true, u'.');
  f.angle = AngleText(drawing, t.angle);
  return f;
}

bool ApplyArcTextFields(const GxDrawing& drawing, GxDbArcText& t, const ArcTextFields& f, bool clockwise) {
  // The text is cut to 2047 UTF-16 units before the blank test, so 2047 spaces followed by a
  // letter are refused too. The test must stay ahead of the first setter, because a refusal has to
  // leave the entity untouched.
  const std::u16string_view text = std::u16string_view(f.text).substr(0, 2047);
  // A text of nothing but blanks would leave the command nothing to add.
  if (gx::text::IsBlankText(text)) return false;
  t.SetText(text);
  t.SetCenter({ArcFieldNumber(f.x, 16), ArcFieldNumber(f.y, 16)});
  // Written directly, with no setter that could refuse the value.
  t.z = ArcFieldNumber(f.z, 16);
  t.SetHeight(ArcFieldNumber(f.height, 10));
  t.SetWidthFactor(ArcFieldNumber(f.width, 10));
  t.SetAngle(AngleFromText(drawing, f.angle, 10));
  t.SetRadius(ArcFieldNumber(f.radius, 10));
  if (clockwise != t.clockwise) t.SetClockwise(clockwise);
  return true;
}

namespace {

// Holds the window, drawing, entity and on-screen switches by reference, so all of them must
// outlive the dialog.
class ArcTextDialog : public GxEngineDialog {
 public:
  ArcTextDialog(GxWindow& window, GxDrawing& drawing, GxDbArcText& entity)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), kArcTextDialogId, kArcTextHelpTopic,
                       &PlaceOf(kArcTextDialogId)),
        window_(window), drawing_(drawing), entity_(entity), switches_(ArcTextOnScreenSwitches()) {
    SetCloseCode(0);
    setWindowTitle(Text(u"DG_ARCTEXT"));
    const ArcTextFields f = ArcTextFieldsOf(drawing_, entity_);
    text_ = Edit(102, f.text);
    height_ = Edit(104, f.height);
    width_ = Edit(106, f.width);
    radius_ = Edit(108, f.radius);
    angle_ = Edit(110, f.angle);
    x_ = Edit(112, f.x);
    y_ = Edit(113, f.y);
    z_ = Edit(114, f.z);
    styles_ = new QComboBox(this);
    styles_->setObjectName(QStringLiteral("116"));
    auto* styleButton = new QPushButton(QStringLiteral("<<"), this);
    styleButton->setObjectName(QStringLiteral("117"));
    align_ = new QComboBox(this);
    align_->setObjectName(QStringLiteral("119"));
    for (std::u16string_view key : kArcAlignKeys) align_->addItem(Text(key));
    // An align value outside 0 to 2 shows no selection, and the entity keeps it until the user
    // picks an entry.
    align_->setCurrentIndex(entity_.align >= 0 && entity_.align <= 2 ? entity_.align : -1);
    clockwise_ = Check(120, u"DG_ATXT_CLOCKWISE", entity_.clockwise);
    centreScreen_ = Check(121, u"DG_ONSCREEN", switches_.centre);
    radiusScreen_ = Check(122, u"DG_ONSCREEN", switches_.radius);
    angleScreen_ = Check(123, u"DG_ONSCREEN", switches_.angle);
    heightScreen_ = Check(124, u"DG_ONSCREEN", switches_.height);
    FillStyles();

    auto* grid = new QGridLayout;
    // The row counter advances with the last widget of each line, so a label, its edit and its
    // on-screen box share a row.
    int row = 0;
    grid->addWidget(Label(101, u"DG_ATXT_TEXT"), row, 0);
    grid->addWidget(text_, row++, 1, 1, 2);
    grid->addWidget(Label(103, u"DG_ATXT_HEIGHT"), row, 0);
    grid->addWidget(height_, row, 1);
    grid->addWidget(heightScreen_, row++, 2);
    grid->addWidget(Label(105, u"DG_ATXT_WSCALE"), row, 0);
    grid->addWidget(width_, row++, 1);
    grid->addWidget(Label(107, u"DG_ATXT_RADIUS"), row, 0);
    grid->addWidget(radius_, row, 1);
    grid->addWidget(radiusScreen_, row++, 2);
    grid->addWidget(Label(109, u"DG_ATXT_ANGLE"), row, 0);
    grid->addWidget(angle_, row, 1);
    grid->addWidget(angleScreen_, row++, 2);
    grid->addWidget(Label(115, u"DG_ATXT_STYLE"), row, 0);
    grid->addWidget(styles_, row, 1);
    grid->addWidget(styleButton, row++, 2);
    grid->addWidget(Label(118, u"DG_ATXT_ALIGN"), row, 0);
    grid->addWidget(align_, row++, 1);
    grid->addWidget(clockwise_, row++, 0, 1, 3);
    auto* centre = new QGroupBox(Text(u"DG_ATXT_XYZ"), this);
    centre->setObjectName(QStringLiteral("111"));
    auto* cl = new QGridLayout(centre);
    cl->addWidget(centreScreen_, 0, 0, 1, 2);
    int r = 1;
    // The edits were created as children of the dialog; adding them to this layout moves them
    // under the group box.
    for (auto [name, edit] : {std::pair{"X :", x_}, std::pair{"Y :", y_}, std::pair{"Z :", z_}}) {
      cl->addWidget(new QLabel(QString::fromLatin1(name), centre), r, 0);
      cl->addWidget(edit, r++, 1);
    }
    QHBoxLayout* buttons = AddStandardButtonRow();
    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(centre);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Qt emits activated for a user's choice but not for setCurrentIndex, so refilling the list
    // does not set the style by itself.
    connect(styles_, &QComboBox::activated, this, [this](int i) { ChooseStyle(i); });
    connect(align_, &QComboBox::activated, this, [this](int i) { entity_.SetAlign(i); });
    // The manager can add or remove styles, so the list is rebuilt once it returns.
    connect(styleButton, &QPushButton::clicked, this, [this] {
      TextStylesDialog(window_);
      FillStyles();
    });
    for (QCheckBox* c : {centreScreen_, radiusScreen_, angleScreen_, heightScreen_})
      connect(c, &QCheckBox::toggled, this, [this] { FieldStates(); });
    // The boxes were set before the signals were connected, so the first enabling of the edits
    // needs this call.
    FieldStates();
    // A false result from Apply keeps the dialog open.
    SetConfirm([this] { return Apply(); });
  }

 private:
  // The id becomes the object name, as in Label and Check, so a control can be found by its
  // number.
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

  // The drawing's text styles in list order, the entity's selected.
  void FillStyles() {
    styles_->clear();
    const auto records = RecordChoiceModel::TextStyles(drawing_);
    int select = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Each entry carries the record's serial, not its pointer; ChooseStyle looks the record up
      // again and does nothing if it is gone.
      styles_->addItem(QString::fromStdU16String(records[i]->Name()), QVariant::fromValue<qulonglong>(records[i]->serial));
      if (records[i] == entity_.Style()) select = static_cast<int>(i);
    }
    // The styles manager may have removed the entity's style: it takes the first
    // entry rather than keep a record that is gone.
    if (select < 0 && !records.empty()) {
      select = 0;
      // Works only after the loop, since ChooseStyle reads the serial from the filled list.
      ChooseStyle(0);
    }
    // With no styles at all this is -1, which leaves the box without a selection.
    styles_->setCurrentIndex(select);
  }

  void ChooseStyle(int index) {
    if (index < 0) return;
    const auto serial = styles_->itemData(index).toULongLong();
    if (auto* style = static_cast<GxDbTextStyle*>(drawing_.TextStyles().FindBySerial(serial)))
      entity_.SetTextStyle(style);
  }

  // Copies the boxes straight into the shared switches, before any OK. A checked box disables its
  // edit because the value will be asked for in the view; Apply still reads the disabled edit's
  // text.
  void FieldStates() {
    switches_.centre = centreScreen_->isChecked();
    switches_.radius = radiusScreen_->isChecked();
    switches_.angle = angleScreen_->isChecked();
    switches_.height = heightScreen_->isChecked();
    // One switch covers all three coordinates of the centre.
    for (QLineEdit* e : {x_, y_, z_}) e->setEnabled(!switches_.centre);
    radius_->setEnabled(!switches_.radius);
    angle_->setEnabled(!switches_.angle);
    height_->setEnabled(!switches_.height);
  }

  // Gathers every edit first and lets ApplyArcTextFields decide. On refusal it reports the empty
  // text and returns false, so the user can correct it.
  bool Apply() {
    ArcTextFields f;
    f.text = text_->text().toStdU16String();
    f.x = x_->text().toStdU16String();
    f.y = y_->text().toStdU16String();
    f.z = z_->text().toStdU16String();
    f.radius = radius_->text().toStdU16String();
    f.height = height_->text().toStdU16String();
    f.width = width_->text().toStdU16String();
    f.angle = angle_->text().toStdU16String();
    if (ApplyArcTextFields(drawing_, entity_, f, clockwise_->isChecked())) return true;
    MessageBoxService().Show(this, GetLangStr(u"DG_TXT_NOTEXT"), GetLangStr(u"DG_ARCTEXT"), kMbOk | kMbIconError);
    return false;
  }

  GxWindow& window_;
  GxDrawing& drawing_;
  GxDbArcText& entity_;
  GxArcTextOnScreen& switches_;
  // The widgets belong to their Qt parents, so these plain pointers are not deleted here.
  QLineEdit *text_, *height_, *width_, *radius_, *angle_, *x_, *y_, *z_;
  QComboBox* styles_;
  QComboBox* align_;
  QCheckBox *clockwise_, *centreScreen_, *radiusScreen_, *angleScreen_, *heightScreen_;
};

}  // namespace

// Without a drawing or available widgets it returns false before opening anything, the same answer
// as Cancel.
bool DlgArcText(GxWindow& window, GxDbArcText& text) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("arc text")) return false;
  bool ok = false;
  {
    // The inner block destroys the dialog before the window takes the focus back.
    ArcTextDialog dialog(window, *drawing, text);
    ok = dialog.Run() == kEndOk;
  }
  window.TakeFocus();
  return ok;
}

}  // namespace gx::dlg
