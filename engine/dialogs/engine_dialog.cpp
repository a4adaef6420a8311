/*
 * Gives the engine's modal dialogs their common life cycle. Run shows the dialog and returns the
 * code passed to done; the first showing chooses the position, and later moves are written back to
 * the memory if there is one. OK must pass Confirm before it ends the dialog, while Cancel, Esc
 * and the close box end it without asking.
 */
#include "engine/dialogs/engine_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "engine/api/small_exports.h"
#include "engine/api/window/ui_exports.h"
#include "engine/database/db_helpers.h"
#include "engine/database/event.h"
#include "engine/dialogs/dialog_frame.h"

namespace gx::dlg {

QString Text(std::u16string_view key) { return QString::fromStdU16String(GetLangStr(key)); }

bool HostHasHelp() {
  GxEvent* ev = GetEventRec(101);
  return ev && ev->proc;
}

GxEngineDialog::GxEngineDialog(QWidget* owner, int resourceId, int helpTopic, DialogPlace* memory)
    : QDialog(owner), helpTopic_(helpTopic), memory_(memory) {
  setObjectName(QString::number(resourceId));
  setModal(true);
}

QPushButton* GxEngineDialog::AddButton(int id, std::u16string_view key) {
  auto* b = new QPushButton(Text(key), this);
  b->setObjectName(QString::number(id));
  // Qt makes push buttons in a dialog auto-default, so Enter would press whichever has the focus;
  // switched off, Enter goes to the button set as default, if any.
  b->setAutoDefault(false);
  // Ids 1, 2 and 9 get their action here; a button with another id does nothing until its creator
  // connects it.
  if (id == 1) connect(b, &QPushButton::clicked, this, [this] { OnOk(); });
  if (id == 9) connect(b, &QPushButton::clicked, this, [this] { OnHelp(); });
  if (id == 2) connect(b, &QPushButton::clicked, this, [this] { done(kEndCancel); });
  return b;
}

QHBoxLayout* GxEngineDialog::AddStandardButtonRow() {
  QPushButton* ok = AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = AddButton(2, u"DG_CANCEL");
  QPushButton* help = AddButton(9, u"DG_HELP");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  return row;
}

QWidget* GxEngineDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

int GxEngineDialog::Run() {
  SetDialogIcons(this);
  return exec();
}

void GxEngineDialog::HideHelpWithoutHost(std::initializer_list<int> movedIds) {
  QWidget* help = Control(9);
  if (!help || HostHasHelp()) return;
  const std::vector<int> ids(movedIds);
  AlignDlgItemsToPlaceholder(this, ids.data(), static_cast<int>(ids.size()), help);
  help->hide();
}

void GxEngineDialog::OnHelp() { FireHelpEvent(this, helpTopic_); }

void GxEngineDialog::OnOk() {
  if (Confirm()) done(okCode_);
}

void GxEngineDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again stays where the user left it.
  if (placed_) return;
  placed_ = true;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
  const QRect frame = frameGeometry();
  DialogPlace at = CentredPlace(s.width(), s.height(), frame.width(), frame.height());
  if (memory_) at = OpeningPlace(*memory_, s.width(), s.height(), frame.width(), frame.height());
  // Centring over the owner takes precedence over memory. An owner at x 100, 800 wide, and a frame
  // 300 wide give 100 + 400 - 150 = 350.
  if (const QWidget* owner = parentWidget(); overOwner_ && owner) {
    const QPoint corner = owner->mapToGlobal(QPoint(0, 0));
    at = {corner.x() + owner->width() / 2 - frame.width() / 2, corner.y() + owner->height() / 2 - frame.height() / 2};
  }
  move(at.x, at.y);
}

void GxEngineDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Moves before the first placing are ignored, or they would overwrite the remembered place
  // before showEvent reads it.
  if (memory_ && placed_ && isVisible()) *memory_ = DialogPlace{x(), y()};
}

void GxEngineDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  // Bypasses QDialog's own handling, which calls reject and would end with the cancel code instead
  // of closeCode_.
  done(closeCode_);
}

void GxEngineDialog::reject() { done(kEndCancel); }

}  // namespace gx::dlg
