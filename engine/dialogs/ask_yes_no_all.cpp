/*
 * Asks a question with four answers in a modal dialog and returns the code of the answer.
 * DlgAskYesNoAll builds the dialog and gives the four buttons their own ids as end codes.
 * AskDialog places itself over its owner when shown, using AskCorner, which is plain integer
 * arithmetic and can be tested without a window.
 */
#include "engine/dialogs/ask_yes_no_all.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

// Integer division cuts towards zero, which would round negative halves up. For -101 this gives
// -(102 / 2) = -51, where -101 / 2 is -50.
int HalfDown(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

void AskCorner(int ownerLeft, int ownerTop, int ownerW, int ownerH, int w, int h, int& left, int& top) {
  left = ownerLeft + HalfDown(ownerW - w);
  top = ownerTop + HalfDown(ownerH - h);
}

namespace {

// Centred on the owner on every opening.
class AskDialog : public GxEngineDialog {
 public:
  explicit AskDialog(QWidget* owner) : GxEngineDialog(owner, 1920, 0, nullptr), owner_(owner) { SetCloseCode(16); }

 protected:
  // The move waits for the show event so that it can use the dialog's laid-out size. The owner may
  // be a child widget, so its top-level window is what counts.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!owner_) return;
    const QRect o = owner_->window()->frameGeometry();
    const QRect f = frameGeometry();
    int left = 0, top = 0;
    AskCorner(o.left(), o.top(), o.width(), o.height(), f.width(), f.height(), left, top);
    move(left, top);
  }

 private:
  QWidget* owner_;
};

}  // namespace

int DlgAskYesNoAll(QWidget* owner, std::u16string_view caption, std::u16string_view text) {
  if (!gx::WidgetsAvailableFor("question")) return kEndCancel;
  AskDialog d(owner);
  d.setWindowTitle(QString::fromStdU16String(std::u16string(caption)));
  auto* label = new QLabel(QString::fromStdU16String(std::u16string(text)), &d);
  label->setObjectName(QStringLiteral("101"));
  label->setAlignment(Qt::AlignCenter);
  auto* row = new QHBoxLayout;
  const std::pair<int, std::u16string_view> buttons[] = {
      {902, u"DG_YES"}, {903, u"DG_YESTOALL"}, {904, u"DG_NO"}, {905, u"DG_NOTOALL"}};
  for (const auto& [id, key] : buttons) {
    QPushButton* b = d.AddButton(id, key);
    if (id == 902) b->setDefault(true);
    // The id is copied by an init capture because older C++ standards do not let a lambda capture
    // a structured binding directly.
    QObject::connect(b, &QPushButton::clicked, &d, [&d, id = id] { d.done(id); });
    row->addWidget(b);
  }
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(label);
  layout->addLayout(row);
  return d.Run();
}

}  // namespace gx::dlg
