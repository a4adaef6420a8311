// Small user-interface services of the interface: a host widget's client size,
// the value input dialog, and the routines the engine's dialogs share (icons and
// lining up controls).

#include "engine/api/window/ui_exports.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx {

// Both icons are held as QImage pointers and either may be null. They go into one QIcon, from
// which Qt picks the size it needs.
void SetDialogIcons(void* dialog) {
  auto* w = static_cast<QWidget*>(dialog);
  const LibrarySettings& lib = Library();
  // With neither image set the dialog keeps the icon it has; setting an empty one would replace
  // it.
  if (!w || (!lib.smallIcon && !lib.bigIcon)) return;
  QIcon icon;
  for (void* image : {lib.smallIcon, lib.bigIcon})
    if (image) icon.addPixmap(QPixmap::fromImage(*static_cast<const QImage*>(image)));
  w->setWindowIcon(icon);
}

void AlignDlgItemsToPlaceholder(void* dialog, const int* ids, int count, void* placeholder) {
  auto* d = static_cast<QWidget*>(dialog);
  auto* place = static_cast<QWidget*>(placeholder);
  // On a missing argument nothing moves and the placeholder stays visible.
  if (!d || !ids || count <= 0 || !place) return;
  std::vector<QWidget*> items;
  // Ids without a matching control are skipped, so the last item below is the last one found, in
  // the order of ids.
  for (int i = 0; i < count; ++i)
    if (auto* w = d->findChild<QWidget*>(QString::number(ids[i]))) items.push_back(w);
  if (!items.empty()) {
    // Sizes and the distances between them stay; the last one ends where the
    // placeholder ends.
    const int shift = place->geometry().right() - items.back()->geometry().right();
    // One shift for all: with the placeholder's right edge at 179 and the last control's at 109,
    // each moves by 70 and the gaps stay the same.
    for (QWidget* w : items) w->move(w->x() + shift, w->y());
  }
  // Hidden even when no control was found.
  place->hide();
}

// A null result with ok true is valid: no window is active and the dialog opens without an owner.
// Callers therefore test ok, not the pointer.
QWidget* ParentWidget(void* parent, bool& ok) {
  ok = true;
  if (parent == nullptr) return QApplication::activeWindow();
  // Host widgets are tried first, by comparing pointers, so that a widget is never examined as a
  // window record.
  if (IsHostWidget(parent)) return static_cast<QWidget*>(parent);
  if (GxWindow* w = CheckViewWindow(parent, Report::kYes)) return static_cast<QWidget*>(w->View());
  ok = false;
  return nullptr;
}

namespace {

// The desktop shows the help file itself; it has no way to jump to a page in it.
bool OpenWithDesktop(const std::u16string& location) {
  // Cuts the location at the first "::", so "/a/help.chm::/x.htm" opens "/a/help.chm". Without
  // "::" find gives npos and substr keeps the whole text.
  const std::size_t pages = location.find(u"::");
  const std::u16string file = location.substr(0, pages);
  return QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromUtf16(file.data(), static_cast<qsizetype>(file.size()))));
}

// Returns a reference, so the setter replaces the opener in place; it starts as the desktop's on
// first use.
HelpOpener& CurrentHelpOpener() {
  static HelpOpener opener = &OpenWithDesktop;
  return opener;
}

}  // namespace

void SetHelpOpener(HelpOpener opener) { CurrentHelpOpener() = opener ? opener : &OpenWithDesktop; }

}  // namespace gx

// Joins the program folder, the help file and the topic into one location and hands it to the
// current opener, whose answer becomes the result.
GX_API int gxHelp(const char16_t* topic) try {
  GX_ENTRY_GUARD();
  // The desktop's viewer is reached through the host's application; without one Qt
  // would only complain on the host's standard error.
  if (gx::CurrentHelpOpener() == &gx::OpenWithDesktop && !gx::WidgetsAvailableFor("gxHelp")) {
    // Only the desktop's opener needs an application; one set through SetHelpOpener is called
    // without this check.
    gx::SetErrorCode(gx::kErrWrongObject);
    gx::SetErrorMessage(u"No application object: create the QApplication before asking for help.");
    return 0;
  }
  const gx::LibrarySettings& lib = gx::Library();
  std::u16string location = lib.programFolder;
  // The slash is added only where it is missing. An empty folder gets none, as that would turn the
  // file name into a path from the root.
  if (!location.empty() && location.back() != u'/') location += u'/';
  location += lib.helpFile;
  // A null and an empty topic both open the default page, which is joined without the slash that a
  // named topic gets.
  if (topic == nullptr || *topic == 0)
    location += u"::default.htm";
  else
    location += u"::/" + std::u16string(topic);
  return gx::CurrentHelpOpener()(location) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGetClientSize(GXHANDLE widget, int* width, int* height) try {
  // Both outputs are written on failure too, as 0, and either pointer may be null.
  GX_ENTRY_GUARD();
  int w = 0;
  int h = 0;
  const bool ok = gx::IsHostWidget(widget);
  if (ok) {
    // The cast is valid only after the host widget check. contentsRect leaves out the widget's
    // contents margins.
    const QSize size = static_cast<QWidget*>(widget)->contentsRect().size();
    w = size.width();
    h = size.height();
  }
  if (width) *width = w;
  if (height) *height = h;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxDgGetValue(GXHANDLE parent, int x, int y, const char16_t* title, const char16_t* label) try {
  // Runs a modal dialog with one text field. The field starts with the text last accepted, and on
  // OK the new text goes to the library settings and to the property register, where the host
  // reads it.
  GX_ENTRY_GUARD();
  if (!gx::WidgetsAvailableFor("gxDgGetValue")) {
    gx::SetErrorCode(gx::kErrWrongObject);
    return 0;
  }
  bool ok = false;
  // An unusable parent ends the call here, with the error code already set by ParentWidget.
  QWidget* owner = gx::ParentWidget(parent, ok);
  if (!ok) return 0;
  gx::LibrarySettings& lib = gx::Library();
  // The dialog lives on the stack and owns the controls created below, so they go with it on
  // return.
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("1901"));
  dialog.setWindowTitle(title ? QString::fromUtf16(title) : QString());
  auto* text = new QLabel(label ? QString::fromUtf16(label) : QString(), &dialog);
  auto* edit = new QLineEdit(QString::fromStdU16String(lib.valueDialogText), &dialog);
  edit->setObjectName(QStringLiteral("edit"));
  edit->setMaxLength(7999);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  gx::SetDialogIcons(&dialog);
  // At a client point of the parent, or centred on it when both are negative.
  if (owner && x >= 0 && y >= 0) dialog.move(owner->mapToGlobal(QPoint(x, y)));
  // Blocks in its own event loop until the dialog is closed.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Done before the answer is looked at, so the owner gets the focus back after a cancel as well.
  if (owner) owner->setFocus();
  if (!accepted) return 0;
  // Reached only on OK; a cancel leaves both the stored text and the register as they were.
  lib.valueDialogText = edit->text().left(7999).toStdU16String();
  gx::PropRegister().SetText(lib.valueDialogText);
  return 1;
} GX_EXPORT_CATCH()
