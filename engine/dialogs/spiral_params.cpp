/*
 * Runs a modal form for a spiral's settings and hands them back only when it ends with OK. The
 * drawing's fields are first copied into a SpiralParams, and a model takes its own copy to supply
 * the field texts. The confirm handler reads the widgets into that model while the form is still
 * up, and the caller's values are replaced only after Run has answered kEndOk. Cancel, the close
 * box and a lack of widgets therefore leave the caller's settings alone.
 */
#include "engine/dialogs/spiral_params.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

// Both fields are read from at most 12 characters.
constexpr std::size_t kSpiralFieldLimit = 12;
// The limit itself is allowed: 100 turns are taken, 100.5 are not.
constexpr double kMostTurns = 100.0;

class SpiralDialog : public GxEngineDialog {
 public:
  SpiralDialog(QWidget* parent, int x, int y) : GxEngineDialog(parent, 1984, 0, nullptr), x_(x), y_(y) {
    // Closing the window by its box ends the dialog like Cancel.
    SetCloseCode(kEndCancel);
  }

 protected:
  // Opens at the point the context menu was shown at, not centred.
  void showEvent(QShowEvent* event) override {
    // QDialog's handler places the dialog itself, so the move has to come after it or the given
    // point would be lost.
    QDialog::showEvent(event);
    move(x_, y_);
  }

 private:
  int x_;
  int y_;
};

}  // namespace

// The drawing keeps its flags as numbers; anything but 0 reads as true, and StoreInto writes back
// 1 or 0.
SpiralParams SpiralParams::Of(const GxDrawing& d) {
  return SpiralParams{d.spiralRadius, d.spiralRadiusOnScreen != 0, d.spiralTurns, d.spiralClockwise != 0,
                      d.spiralOuterCircle != 0};
}

void SpiralParams::StoreInto(GxDrawing& d) const {
  d.spiralRadius = radius;
  d.spiralRadiusOnScreen = radiusOnScreen ? 1 : 0;
  d.spiralTurns = turns;
  d.spiralClockwise = clockwise ? 1 : 0;
  d.spiralOuterCircle = outerCircle ? 1 : 0;
}

std::u16string SpiralParamsModel::RadiusText() const { return LengthText(values_.radius, 5); }
std::u16string SpiralParamsModel::TurnsText() const { return LengthText(values_.turns, 5); }

void SpiralParamsModel::Confirm(std::u16string_view radius, std::u16string_view turns, bool onScreen,
                                bool clockwise, bool outer) {
  // Both start at 0 and ReadDouble's answer is not looked at, so unreadable text counts as 0. With
  // "abc" in both fields the radius stays as it was, since 0 is not above 0, while the turns
  // become 0.
  double r = 0.0, t = 0.0;
  ReadDouble(radius, r, kSpiralFieldLimit);
  ReadDouble(turns, t, kSpiralFieldLimit);
  if (r > 0.0) values_.radius = r;
  values_.radiusOnScreen = onScreen;
  if (t >= 0.0 && t <= kMostTurns) values_.turns = t;
  values_.clockwise = clockwise;
  values_.outerCircle = outer;
}

bool DlgSpiralParams(QWidget* parent, int screenX, int screenY, SpiralParams& params) {
  if (!gx::WidgetsAvailableFor("spiral parameters")) return false;
  SpiralParamsModel model(params);
  SpiralDialog dialog(parent, screenX, screenY);
  dialog.setWindowTitle(Text(u"DG_SPIRALPRM"));
  // Each control gets its number as object name, for example "102" for the radius field, so that
  // it can be found from outside by that number.
  auto label = [&dialog](int id, std::u16string_view key) {
    auto* l = new QLabel(Text(key), &dialog);
    l->setObjectName(QString::number(id));
    return l;
  };
  auto edit = [&dialog](int id, const std::u16string& text) {
    auto* e = new QLineEdit(QString::fromStdU16String(text), &dialog);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto check = [&dialog](int id, std::u16string_view key, bool on) {
    auto* c = new QCheckBox(Text(key), &dialog);
    c->setObjectName(QString::number(id));
    c->setChecked(on);
    return c;
  };
  auto* grid = new QGridLayout;
  grid->addWidget(label(101, u"DG_SPIR_R"), 0, 0);
  QLineEdit* radius = edit(102, model.RadiusText());
  grid->addWidget(radius, 0, 1);
  QCheckBox* onScreen = check(103, u"DG_SPIR_RSCR", params.radiusOnScreen);
  grid->addWidget(onScreen, 1, 0, 1, 2);
  grid->addWidget(label(104, u"DG_SPIR_TURNS"), 2, 0);
  QLineEdit* turns = edit(105, model.TurnsText());
  grid->addWidget(turns, 2, 1);
  QCheckBox* cw = check(108, u"DG_SPIR_DIRCW", params.clockwise);
  QCheckBox* outer = check(109, u"DG_SPIR_CLOSED", params.outerCircle);
  grid->addWidget(cw, 3, 0, 1, 2);
  grid->addWidget(outer, 4, 0, 1, 2);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  // Answers true whatever was typed, because the model replaces a bad number by the previous
  // value. The captured locals outlive the call, as Run returns before this function does.
  dialog.SetConfirm([&] {
    model.Confirm(radius->text().toStdU16String(), turns->text().toStdU16String(), onScreen->isChecked(),
                  cw->isChecked(), outer->isChecked());
    return true;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // The grid and the button row were made without a parent; addLayout passes them to this layout,
  // which belongs to the dialog.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  if (dialog.Run() != kEndOk) return false;
  params = model.Values();
  return true;
}

// Works on a copy, so the drawing is written in one go after OK.
bool DlgSpiralParams(QWidget* parent, int screenX, int screenY, GxDrawing& drawing) {
  SpiralParams params = SpiralParams::Of(drawing);
  if (!DlgSpiralParams(parent, screenX, screenY, params)) return false;
  params.StoreInto(drawing);
  return true;
}

}  // namespace gx::dlg
