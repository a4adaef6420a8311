/*
 * Asks the user for one line of text in a modal dialog and hands the result back through the
 * caller's string. The view's requests reach an adapter that picks one of the two prompts and
 * turns screen points into the owner's client points; the prompt maps them back when it places
 * itself. Both prompts share a dialog base that positions the window on first show, and both write
 * the string only after confirmation. The adapter takes effect once the install function has run.
 */
#include "engine/dialogs/input_prompts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

// Each half is divided on its own: an owner at left 100 and 801 wide with a dialog 301 wide gives
// 100 + 400 - 150 = 350. A dialog larger than its owner starts left of or above it.
void TextPromptCorner(const PromptRect& owner, int x, int y, int dialogW, int dialogH, int& left, int& top) {
  if (x < 0 && y < 0) {
    left = owner.left + owner.width / 2 - dialogW / 2;
    top = owner.top + owner.height / 2 - dialogH / 2;
    return;
  }
  left = x;
  top = y;
}

std::u16string CutToBuffer(std::u16string_view text, int n) {
  // This must come before the cast, where a negative count would turn into a huge length and keep
  // the whole text. With n = 5, "abcdef" becomes "abcd"; n = 1 leaves nothing.
  if (n <= 0) return {};
  return std::u16string(text.substr(0, static_cast<std::size_t>(n - 1)));
}

namespace {

// Both prompts share one placement rule: a fixed screen corner, set once shown.
class PromptDialog : public GxEngineDialog {
 public:
  PromptDialog(QWidget* owner, int resourceId, QPoint corner, bool hasCorner)
      : GxEngineDialog(owner, resourceId, 0, nullptr), corner_(corner), hasCorner_(hasCorner) {
    SetCloseCode(kEndCancel);
  }
  // Must be set before showing when there is no fixed corner, as calling an empty function throws;
  // the value prompt leaves it empty because it passes a corner.
  std::function<QPoint(QSize)> centre;

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // Only the first show places the window, so a later one leaves it where it is.
    if (shown_) return;
    shown_ = true;
    const QPoint at = hasCorner_ ? corner_ : centre(frameGeometry().size());
    // Kept for tests: a window system may shift a window that starts off-screen.
    setProperty("requestedCorner", at);
    move(at);
  }

 private:
  QPoint corner_;
  bool hasCorner_;
  bool shown_ = false;
};

PromptRect OwnerRect(QWidget* owner) {
  if (!owner) return {};
  QWidget* top = owner->window();
  // A child widget's own geometry is relative to its parent, so its corner is mapped to the
  // screen; a top-level owner counts with its frame.
  const QRect r = owner == top ? top->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  return {r.left(), r.top(), r.width(), r.height()};
}

}  // namespace

bool DlgInputText(QWidget* owner, int x, int y, std::u16string_view title, std::u16string_view prompt,
                  std::u16string& text, int n) {
  if (!gx::WidgetsAvailableFor("text prompt")) return false;
  const PromptRect ownerRect = OwnerRect(owner);
  QPoint corner(x, y);
  // With an owner, (10, 20) is mapped to the screen, (-1, 40) is used as it stands, and (-1, -1)
  // leads to centring.
  const bool converted = x >= 0 && y >= 0;
  if (converted && owner) corner = owner->mapToGlobal(corner);
  PromptDialog d(owner, 1901, corner, x >= 0 || y >= 0);
  // The size is known only at show time, so the centring waits until then; the -1, -1 selects the
  // centring branch.
  d.centre = [ownerRect](QSize s) {
    int left = 0, top = 0;
    TextPromptCorner(ownerRect, -1, -1, s.width(), s.height(), left, top);
    return QPoint(left, top);
  };
  d.setWindowTitle(QString::fromStdU16String(std::u16string(title)));
  auto* label = new QLabel(QString::fromStdU16String(std::u16string(prompt)), &d);
  label->setObjectName(QStringLiteral("101"));
  auto* field = new QLineEdit(QString::fromStdU16String(text), &d);
  field->setObjectName(QStringLiteral("102"));
  // The template's own texts: the text prompt takes no keys.
  auto* ok = new QPushButton(QStringLiteral("OK"), &d);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &d);
  cancel->setObjectName(QStringLiteral("2"));
  QObject::connect(ok, &QPushButton::clicked, &d, [&d] { d.done(kEndOk); });
  QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(kEndCancel); });
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(label);
  layout->addWidget(field);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  field->setFocus();
  const int code = d.exec();
  if (code != kEndOk) return false;
  text = CutToBuffer(field->text().toStdU16String(), n);
  return true;
}

namespace {

// The value prompt has no buttons: its field's Enter confirms and Esc cancels.
class ValuePromptField : public QLineEdit {
 public:
  ValuePromptField(const QString& text, QDialog* dialog) : QLineEdit(text, dialog), dialog_(dialog) {}

 protected:
  // Both keys end the dialog here and are not passed on, so neither the line edit nor the dialog
  // handles them a second time.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      dialog_->done(kEndOk);
      return;
    }
    if (e->key() == Qt::Key_Escape) {
      dialog_->done(kEndCancel);
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

 private:
  QDialog* dialog_;
};

}  // namespace

bool DlgInputValue(QWidget* owner, int x, int y, std::u16string_view title, std::u16string& text, int n) {
  if (!gx::WidgetsAvailableFor("value prompt")) return false;
  const QPoint corner = owner ? owner->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  PromptDialog d(owner, 1988, corner, true);
  d.setWindowTitle(QString::fromStdU16String(std::u16string(title)));
  auto* field = new ValuePromptField(QString::fromStdU16String(text), &d);
  field->setObjectName(QStringLiteral("101"));
  field->setMinimumWidth(300);
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(field);
  field->setFocus();
  if (d.exec() != kEndOk) return false;
  text = CutToBuffer(field->text().toStdU16String(), n);
  return true;
}

namespace {

// The view's questions: those titled "Value" (the Tab key and grip values) take
// the value prompt at the given screen point, the others the text prompt.
class PromptInputService : public GxValueInputService {
 public:
  bool Ask(GxValueRequest& r) override {
    auto* owner = static_cast<QWidget*>(r.owner);
    // Keeps the count at 1 or more; 1 has room for the terminator alone, so a confirmed text comes
    // back empty.
    const int n = std::max(1, r.maxLength);
    if (r.title == u"Value" && (r.x >= 0 || r.y >= 0)) {
      const QPoint local = owner ? owner->mapFromGlobal(QPoint(r.x, r.y)) : QPoint(r.x, r.y);
      return DlgInputValue(owner, local.x(), local.y(), r.title, r.text, n);
    }
    if (r.x >= 0 && r.y >= 0 && owner) {
      const QPoint local = owner->mapFromGlobal(QPoint(r.x, r.y));
      return DlgInputText(owner, local.x(), local.y(), r.title, r.prompt, r.text, n);
    }
    return DlgInputText(owner, r.x, r.y, r.title, r.prompt, r.text, n);
  }
};

}  // namespace

void InstallInputPrompts() {
  // Static because the view keeps a pointer to it after this function returns; calling again
  // installs the same object.
  static PromptInputService service;
  SetDefaultValueInputService(&service);
}

}  // namespace gx::dlg
