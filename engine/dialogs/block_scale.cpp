/*
 * Asks for a scale factor and a base point in a modal dialog and scales the current block's
 * entities about that point. The working values live in a model on the caller's stack; menu
 * choices go to the model first and then to the field, while typed text reaches it only through
 * the confirm handler. After the dialog ends, the model decides whether there is anything to
 * scale, and the edit lock has the last word. The last confirmed scale is shared by all models in
 * the process and seeds the next one.
 */
#include "engine/dialogs/block_scale.h"

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr std::size_t kScaleFieldLimit = 14;

// The result of ReadDouble is not looked at: v starts at 0, so text such as "abc" yields 0, which
// Scales() then rejects as a factor and which is a plain coordinate for a base point.
double ScaleField(std::u16string_view text) {
  double v = 0.0;
  ReadDouble(text, v, kScaleFieldLimit);
  return v;
}

}  // namespace

// The block's base point is stored twice: blockBaseX_ and blockBaseY_ stay as given so that menu
// entry 4 can restore them, while baseX_ and baseY_ are the working values.
BlockScaleModel::BlockScaleModel(const GxExtents& extents, double baseX, double baseY)
    : extents_(extents), blockBaseX_(baseX), blockBaseY_(baseY), baseX_(baseX), baseY_(baseY), scale_(LastScale()) {}

// Returns a reference so that Confirm can assign through it; the static starts at 1.0 on the first
// call.
double& BlockScaleModel::LastScale() {
  static double last = 1.0;
  return last;
}

// These texts fill the fields, and Confirm reads the fields back, so even an untouched value
// passes through its text form.
std::u16string BlockScaleModel::ScaleText() const { return LengthText(scale_, 4); }
std::u16string BlockScaleModel::BaseXText() const { return LengthText(baseX_, 7); }
std::u16string BlockScaleModel::BaseYText() const { return LengthText(baseY_, 7); }

// Changes one axis and leaves the other. With x extents -2 to 6, entries 1, 2 and 3 give -2, 2 and
// 6; an entry outside 1 to 4 keeps the present value.
void BlockScaleModel::ChooseBase(bool vertical, int entry) {
  const double low = vertical ? extents_.yMin : extents_.xMin;
  const double high = vertical ? extents_.yMax : extents_.xMax;
  double& value = vertical ? baseY_ : baseX_;
  switch (entry) {
    case 1: value = low; break;
    case 2: value = (low + high) / 2; break;
    case 3: value = high; break;
    case 4: value = vertical ? blockBaseY_ : blockBaseX_; break;
    default: break;
  }
}

// Stores the scale for the next dialog before Scales() or the edit lock is consulted, so it is
// remembered even when the block stays as it is.
void BlockScaleModel::Confirm(std::u16string_view scale, std::u16string_view baseX, std::u16string_view baseY) {
  scale_ = ScaleField(scale);
  baseX_ = ScaleField(baseX);
  baseY_ = ScaleField(baseY);
  LastScale() = scale_;
}

bool ScaleBlockDialog(GxWindow& window) {
  GxDbBlock* block = window.CurrentBlock();
  if (!block || !gx::WidgetsAvailableFor("block scale")) return false;
  // Declared before the dialog, so it is destroyed after it; the button handlers hold references
  // to this model.
  BlockScaleModel model(block->GetExtents(), block->basePoint.x, block->basePoint.y);
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 2022, 0, nullptr);
  dialog.SetCloseCode(kEndCancel);
  dialog.setWindowTitle(Text(u"DG_SCALEBLK"));
  // The decimal id becomes the object name, by which the tests find a widget. It returns the base
  // QWidget pointer, hence the casts at the callers.
  auto named = [](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  auto edit = [&](int id, const std::u16string& text) {
    return static_cast<QLineEdit*>(named(new QLineEdit(QString::fromStdU16String(text), &dialog), id));
  };
  QWidget* blockLine = named(
      new QLabel(Text(u"DG_SCD_BLOCK") + QStringLiteral(" \"") + QString::fromStdU16String(block->Name()) +
                     QStringLiteral("\""),
                 &dialog),
      101);
  QWidget* valueLabel = named(new QLabel(Text(u"DG_SCD_VALUE"), &dialog), 102);
  QLineEdit* scale = edit(103, model.ScaleText());
  auto* baseGroup = static_cast<QGroupBox*>(named(new QGroupBox(Text(u"DG_SCD_BASEPT"), &dialog), 104));
  QLineEdit* baseX = edit(106, model.BaseXText());
  QLineEdit* baseY = edit(109, model.BaseYText());
  // The inner handler copies vertical and field because these parameters are gone by the time of a
  // click; model and dialog outlive it and are taken by reference.
  auto menuButton = [&](int id, bool vertical, QLineEdit* field) {
    auto* b = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("<"), &dialog), id));
    // Push buttons in a dialog are auto-default in Qt; without this, Enter on a focused "<" button
    // would open the menu instead of pressing OK.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, &dialog, [&model, &dialog, vertical, field] {
      QMenu menu(&dialog);
      menu.setObjectName(QStringLiteral("basePointMenu"));
      const std::u16string_view keys[] = {vertical ? u"DG_SCD_YMIN" : u"DG_SCD_XMIN", u"DG_SCD_CENTER",
                                          vertical ? u"DG_SCD_YMAX" : u"DG_SCD_XMAX", u"DG_SCD_BPT"};
      for (int entry = 1; entry <= 4; ++entry) menu.addAction(Text(keys[entry - 1]))->setData(entry);
      // exec returns null when the menu is dismissed, and the model then keeps its value.
      if (QAction* chosen = menu.exec(QCursor::pos())) model.ChooseBase(vertical, chosen->data().toInt());
      // Dismissing the menu also shows the working value again over any typed text.
      field->setText(QString::fromStdU16String(vertical ? model.BaseYText() : model.BaseXText()));
    });
    return b;
  };
  QPushButton* xMenu = menuButton(107, false, baseX);
  QPushButton* yMenu = menuButton(110, true, baseY);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  // Returns true for any input: a field without a number does not hold the dialog open but counts
  // as 0.
  dialog.SetConfirm([&] {
    model.Confirm(scale->text().toStdU16String(), baseX->text().toStdU16String(), baseY->text().toStdU16String());
    return true;
  });

  auto* value = new QHBoxLayout;
  value->addWidget(valueLabel);
  value->addWidget(scale);
  auto* base = new QGridLayout(baseGroup);
  base->addWidget(new QLabel(QStringLiteral("X"), baseGroup), 0, 0);
  // Adding the fields to the group's layout moves them from the dialog to the group box as their
  // parent.
  base->addWidget(baseX, 0, 1);
  base->addWidget(xMenu, 0, 2);
  base->addWidget(new QLabel(QStringLiteral("Y"), baseGroup), 1, 0);
  base->addWidget(baseY, 1, 1);
  base->addWidget(yMenu, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(blockLine);
  layout->addLayout(value);
  layout->addWidget(baseGroup);
  layout->addLayout(buttons);

  const int code = dialog.Run();
  // Done before the result is examined, so the view regains the focus after Cancel too.
  window.TakeFocus();
  if (code != kEndOk || !model.Scales()) return false;
  GxDrawing* drawing = block->Drawing();
  // The edit lock keeps the drawing as it is whatever the dialog answered.
  if (drawing && drawing->IsLocked()) return false;
  // One factor for both axes keeps the proportions. With base (10, 10) and scale 2, the point (20,
  // 10) moves to (30, 10), as 10 + (20 - 10) * 2 = 30.
  block->ScaleEntities(CGePoint(model.BaseX(), model.BaseY()), model.Scale(), model.Scale());
  // The entities are brought up to date first, then the window, and the redraw comes last so that
  // it shows the new zoom.
  block->UpdateChangedEntities();
  window.UpdateFromBlock();
  window.ZoomExtents();
  window.Redraw();
  return true;
}

}  // namespace gx::dlg
