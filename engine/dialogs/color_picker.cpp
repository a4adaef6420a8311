/*
 * Lets the user pick a colour in a modal dialog and hands it to a caller's variable, to the
 * selection or current colour of a drawing, or to a plain RGB value. The grids, buttons and system
 * colour dialog change a shared model and then have the whole dialog refreshed from it; typed text
 * reaches the model only on OK. Both the window command and the RGB chooser go through
 * DlgSelectColor, which builds the model and the dialog and writes the result back. The edit lock
 * is respected there and again before the window command changes the drawing.
 */
#include "engine/dialogs/color_picker.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QColorDialog>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/palette.h"
#include "engine/database/undo.h"
#include "engine/dialogs/color_picker_model.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// Red sits in the lowest byte, then green, then blue: 0xFF8000 unpacks to red 0, green 128, blue
// 255. Higher bits are ignored.
QColor Qc(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// The two palette grids: cells painted from the palette, a click strictly inside
// a cell picks its index.
class PaletteGrid : public QWidget {
 public:
  // The grid changes only the model; the changed callback lets the dialog bring the other widgets
  // into step.
  PaletteGrid(int id, bool large, ColorPickerModel& model, std::function<void()> changed, QWidget* parent)
      : QWidget(parent), large_(large), model_(model), changed_(std::move(changed)) {
    setObjectName(QString::number(id));
    setMinimumSize(large ? QSize(363, 143) : QSize(192, 45));
  }
  // Worked out from the present size on each call, and used for both painting and hit testing, so
  // clicks match the painted cells after a resize.
  std::vector<PaletteCell> Cells() const {
    return large_ ? MainGridCells(width(), height()) : SmallGridCells(width(), height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (const PaletteCell& c : Cells()) {
      const QRect r(c.left, c.top, c.right - c.left, c.bottom - c.top);
      // Index 7 is asked of the model, which was built with the foreground colour; the other cells
      // come straight from the palette.
      p.fillRect(r, Qc(c.index == 7 ? model_.IndexRgb(PaletteColor(7)) : PaletteEntry(c.index)));
      if (model_.Color() == PaletteColor(c.index)) {
        // A frame of white, black, black and white rings marks the new colour.
        const QColor rings[4] = {Qt::white, Qt::black, Qt::black, Qt::white};
        for (int i = 0; i < 4; ++i) {
          p.setPen(rings[i]);
          // drawRect draws one pixel beyond the given width and height, which the i - 1 makes up
          // for. For a cell from 10 to 20, ring 0 runs along pixels 10 and 19, the cell's own
          // edge, and ring 3 along 7 and 22, outside it.
          p.drawRect(r.adjusted(-i, -i, i - 1, i - 1));
        }
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) {
      e->ignore();
      return;
    }
    const QPoint at = e->position().toPoint();
    const int index = CellAt(Cells(), at.x(), at.y());
    // 0 means that no cell was hit, so a click on a gap or border leaves the colour alone.
    if (index == 0) return;
    model_.PickIndex(index);
    changed_();
  }

 private:
  bool large_;
  ColorPickerModel& model_;
  std::function<void()> changed_;
};

// Active (bottom left) and new (top right) colour squares.
class ColorSwatches : public QWidget {
 public:
  ColorSwatches(ColorPickerModel& model, const GxDrawing* drawing, QWidget* parent)
      : QWidget(parent), model_(model), drawing_(drawing) {
    setObjectName(QStringLiteral("114"));
    setMinimumSize(60, 60);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Each square covers four fifths of the widget. At 60 by 60 both are 48 wide and high, the
    // active one at (0, 12) and the new one at (12, 0); the new one is painted second and covers
    // the overlap.
    const int dx = width() / 5, dy = height() / 5;
    p.fillRect(QRect(0, dy, width() - dx, height() - dy), Qc(ColorToRgb(model_.Active(), drawing_)));
    p.fillRect(QRect(dx, 0, width() - dx, height() - dy), Qc(ColorToRgb(model_.Color(), drawing_)));
  }

 private:
  ColorPickerModel& model_;
  const GxDrawing* drawing_;
};

// Handlers of the controls follow one pattern: change the model, then call ShowColor. No widget
// keeps a colour of its own apart from unconfirmed text in the field.
class ColorPickerDialog : public GxEngineDialog {
 public:
  ColorPickerDialog(QWidget* owner, ColorPickerModel& model, const GxDrawing* drawing)
      : GxEngineDialog(owner, 1921, 10, &PlaceOf(1921)), model_(model) {
    SetCloseCode(16);
    setWindowTitle(Text(u"DG_COLOR"));
    rgbMode_ = new QRadioButton(Text(u"DG_COL_RGB"), this);
    rgbMode_->setObjectName(QStringLiteral("101"));
    indexMode_ = new QRadioButton(Text(u"DG_COL_INDEX"), this);
    indexMode_->setObjectName(QStringLiteral("102"));
    systemDialog_ = AddButton(103, u"DG_COL_RGBSEL");
    auto* group = new QGroupBox(Text(u"DG_COL_ACI"), this);
    group->setObjectName(QStringLiteral("104"));
    // Can be handed to the grids before the remaining widgets exist, because it runs only after a
    // click.
    auto refresh = [this] { ShowColor(); };
    large_ = new PaletteGrid(105, true, model_, refresh, group);
    small_ = new PaletteGrid(106, false, model_, refresh, group);
    rgbLabel_ = new QLabel(this);
    rgbLabel_->setObjectName(QStringLiteral("107"));
    byLayer_ = AddButton(108, u"DG_COL_BYLAYER");
    byBlock_ = AddButton(109, u"DG_COL_BYBLOCK");
    auto* activeLabel = new QLabel(Text(u"DG_COL_ACTIVE"), this);
    activeLabel->setObjectName(QStringLiteral("110"));
    activeName_ = new QLabel(this);
    activeName_->setObjectName(QStringLiteral("111"));
    auto* newLabel = new QLabel(Text(u"DG_COL_NEW"), this);
    newLabel->setObjectName(QStringLiteral("112"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("113"));
    swatches_ = new ColorSwatches(model_, drawing, this);
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(large_);
    groupLayout->addWidget(small_);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rgbMode_);
    modes->addWidget(indexMode_);
    modes->addWidget(systemDialog_);
    auto* side = new QGridLayout;
    side->addWidget(rgbLabel_, 0, 0, 1, 2);
    side->addWidget(byLayer_, 1, 0);
    side->addWidget(byBlock_, 1, 1);
    side->addWidget(activeLabel, 2, 0);
    side->addWidget(activeName_, 2, 1);
    side->addWidget(newLabel, 3, 0);
    side->addWidget(field_, 3, 1);
    side->addWidget(swatches_, 0, 2, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(group);
    layout->addLayout(side);
    layout->addLayout(buttons);

    // Connected to clicked, which setChecked does not emit, so ShowColor can set the radio buttons
    // without converting the colour again.
    connect(rgbMode_, &QRadioButton::clicked, this, [this] {
      model_.ToTrueColor();
      ShowColor();
    });
    connect(indexMode_, &QRadioButton::clicked, this, [this] {
      model_.ToIndexColor();
      ShowColor();
    });
    connect(systemDialog_, &QPushButton::clicked, this, [this] { AskSystemColor(); });
    connect(byLayer_, &QPushButton::clicked, this, [this] {
      model_.SetColor(kColorByLayer);
      ShowColor();
    });
    connect(byBlock_, &QPushButton::clicked, this, [this] {
      model_.SetColor(kColorByBlock);
      ShowColor();
    });
    // Must come after all the widgets are created, since it uses nearly every one of them.
    ShowColor();
    HideHelpWithoutHost({1, 2});
  }

  // The only place where typed text enters the model. Text that Accept refuses brings up a
  // warning, and the false result refuses the OK.
  bool Confirm() override {
    if (model_.Accept(field_->text().toStdU16String())) return true;
    MessageBoxService().Show(this, GetLangStr(u"DG_COL_INVALID"), EngineCaption(), kMbOk | kMbIconWarning);
    return false;
  }

 protected:
  // Right clicks on child widgets that do not handle the event themselves arrive here as well, so
  // the palette menu also opens over the grids.
  void contextMenuEvent(QContextMenuEvent* e) override { PaletteMenu(e->globalPos()); }

 private:
  // Rewrites the widgets from the model, including the field: text typed but not confirmed is lost
  // as soon as another control is used. One permission governs both the ByLayer and the ByBlock
  // button.
  void ShowColor() {
    const bool index = model_.IsIndexColor();
    rgbMode_->setChecked(!index);
    indexMode_->setChecked(index);
    systemDialog_->setEnabled(!index);
    rgbLabel_->setText(QString::fromStdU16String(model_.RgbLabel()));
    field_->setText(QString::fromStdU16String(ColorToStr(model_.Color())));
    field_->setFocus();
    activeName_->setText(QString::fromStdU16String(ColorToDisplayName(model_.Active())));
    byLayer_->setEnabled(model_.ByLayerAllowed());
    byBlock_->setEnabled(model_.ByLayerAllowed());
    update();
    // The grids need repainting even when the palette is unchanged, because the frame around the
    // chosen cell may have to move.
    large_->update();
    small_->update();
    swatches_->update();
  }

  void AskSystemColor() {
    // A negative value is not a packed RGB colour, so the system dialog then starts from black.
    const std::int32_t c = model_.Color();
    QColorDialog d(Qc(static_cast<std::uint32_t>(c >= 0 ? c : 0)), this);
    d.setObjectName(QStringLiteral("system-color"));
    if (d.exec() != QDialog::Accepted) return;
    const QColor q = d.selectedColor();
    // Packs in the order that Qc unpacks: red 255 with green 128 and blue 0 gives 255 + 128 * 256
    // = 33023. Alpha is dropped.
    model_.SetColor(q.red() | (q.green() << 8) | (q.blue() << 16));
    ShowColor();
  }

  void PaletteMenu(const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("palette-menu"));
    QAction* save = menu.addAction(Text(u"DG_COL_PALSAVE"));
    QAction* load = menu.addAction(Text(u"DG_COL_PALLOAD"));
    menu.addSeparator();
    QAction* reset = menu.addAction(Text(u"DG_COL_PALDEF"));
    QAction* chosen = menu.exec(at);
    // A dismissed menu gives a null action, which equals none of the three and becomes command 0;
    // that only refreshes the dialog.
    RunPaletteCommand(chosen == save ? 1 : chosen == load ? 2 : chosen == reset ? 3 : 0);
  }

 public:
  /// The palette menu's commands: 1 save, 2 load, 3 default palette.
  void RunPaletteCommand(int command) {
    // Stays empty for command 0 and when the palette call fails, and then no message appears. For
    // save and load, the register's text is read only after the call has succeeded.
    std::u16string text;
    if (command == 1 && gxColorSavePalette(u"", nullptr))
      text = CQvStrFormat(GetLangStr(u"DG_COL_PALSAVE2"), std::u16string(PropRegister().Text()));
    else if (command == 2 && gxColorLoadPalette(u"", nullptr))
      text = CQvStrFormat(GetLangStr(u"DG_COL_PALLOAD2"), std::u16string(PropRegister().Text()));
    else if (command == 3 && gxColorLoadPalette(u"<default>", nullptr))
      text = GetLangStr(u"DG_COL_PALDEF2");
    if (!text.empty()) MessageBoxService().Show(this, text, EngineCaption(), kMbOk | kMbIconWarning);
    // Runs after a failure too; after a load or reset it repaints the cells from the new palette.
    ShowColor();
    // Comes after ShowColor, which has just put the focus in the text field.
    setFocus();
  }

 private:
  // Replaces the first %s only and does not scan the inserted value: "Saved %s" with "a.pal" gives
  // "Saved a.pal". A format without %s is returned unchanged.
  static std::u16string CQvStrFormat(const std::u16string& format, const std::u16string& value) {
    std::u16string out = format;
    const std::size_t at = out.find(u"%s");
    if (at != std::u16string::npos) out.replace(at, 2, value);
    return out;
  }

  // Held by reference, so the model has to outlive the dialog; DlgSelectColor declares it first
  // for that.
  ColorPickerModel& model_;
  QRadioButton* rgbMode_;
  QRadioButton* indexMode_;
  QPushButton* systemDialog_;
  PaletteGrid* large_;
  PaletteGrid* small_;
  QLabel* rgbLabel_;
  QPushButton* byLayer_;
  QPushButton* byBlock_;
  QLabel* activeName_;
  QLineEdit* field_;
  ColorSwatches* swatches_;
};

}  // namespace

// The incoming colour seeds the model as the starting value. Without a view there is no drawing,
// hence no lock to check, and the foreground comes from the engine context.
bool DlgSelectColor(QWidget* owner, GxWindow* view, std::int32_t& color, bool allowByLayer) {
  if (!gx::WidgetsAvailableFor("colour picker")) return false;
  GxDrawing* drawing = view ? view->GetDrawing() : nullptr;
  const std::uint32_t fg = view ? view->foreground : static_cast<std::uint32_t>(EngineCtx().foregroundColor);
  ColorPickerModel model(color, allowByLayer, fg);
  ColorPickerDialog dialog(owner, model, drawing);
  const int code = dialog.Run();
  if (view) view->TakeFocus();
  if (code != kEndOk) return false;
  // Under the lock the result is still true but color keeps its old value, so a caller that goes
  // on to change the drawing has to check the lock itself.
  if (!drawing || !drawing->IsLocked()) color = model.Color();
  return true;
}

bool WindowColorDialog(GxWindow& window, int propId) {
  if (propId != 3081 && propId != 3086) return false;
  GxDbBlock* block = window.CurrentBlock();
  GxDrawing* drawing = window.GetDrawing();
  if (!block || !drawing) return false;
  // A reference into the drawing, so assigning to it later changes the drawing. The dialog works
  // on the separate copy below, which leaves the drawing untouched until OK.
  std::int32_t& current = propId == 3081 ? drawing->curColor : drawing->curFillColor;
  std::int32_t color = current;
  if (!DlgSelectColor(static_cast<QWidget*>(window.View()), &window, color, true)) return false;
  if (drawing->IsLocked()) return true;
  // A selection takes precedence: its entities get the colour and the drawing's current colour
  // stays. SetSelectionColor has to run before UnselectAll empties the selection.
  if (!block->Selection().Entities().empty()) {
    block->SetSelectionColor(color);
    block->UnselectAll();
  } else if (current != color) {
    // Recorded as a host's put of the property is: a step inside a host's group.
    const std::int32_t old = current;
    // The old value is saved before this line because the undo record needs both. Picking the
    // colour already in use comes to neither this branch nor a record.
    current = color;
    if (drawing->Undo().CanRecord())
      drawing->Undo().Add(std::make_unique<CUndoDrwProp>(propId, GxPropValue::Int(old), GxPropValue::Int(color)));
  }
  // Reached for selection and current colour alike, even when the picked colour equals the current
  // one.
  drawing->AddUsedColor(color);
  window.Redraw();
  return true;
}

bool ChooseRgbWithPicker(void* parent, int x, int y, std::uint32_t& rgb) {
  (void)x;
  (void)y;
  // Only the lower 24 bits are kept, so the value is never negative and enters the picker as a
  // plain RGB colour.
  std::int32_t color = static_cast<std::int32_t>(rgb & 0xFFFFFFu);
  if (!DlgSelectColor(static_cast<QWidget*>(parent), nullptr, color, false)) return false;
  // The user may have switched to an index colour, so the result is converted to RGB, with no
  // drawing to refer to, and cut to 24 bits again. On Cancel, rgb is not touched.
  rgb = ColorToRgb(color, nullptr) & 0xFFFFFFu;
  return true;
}

}  // namespace gx::dlg
