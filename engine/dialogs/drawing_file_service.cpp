#include "engine/dialogs/drawing_file_service.h"

#include <QApplication>
#include <QWidget>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/handle_check.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/dialogs/plugins_dialog.h"
#include "engine/dialogs/recent_files_dialog.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The parent the exports hand over is a widget of the host, an engine window's
// handle or anything else; only a live widget is used as the dialog's owner.
QWidget* OwnerWidget(void* parent) {
  if (parent == nullptr || !gx::HaveWidgetApplication()) return nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (w == parent) return w;
  if (void* window = gx::CheckWindow(parent, gx::Report::kNo))
    return static_cast<QWidget*>(static_cast<GxWindow*>(window)->View());
  return nullptr;
}

class EngineFileDialogs final : public GxDrawingDialogs {
 public:
  bool OpenFile(void* parent, std::u16string& path) override { return DlgOpenDrawingFile(OwnerWidget(parent), path); }
  bool SaveFile(void* parent, std::u16string_view, std::u16string& path) override {
    return DlgSaveDrawingFile(OwnerWidget(parent), path);
  }
  bool RecentFiles(void* parent, std::u16string& path) override {
    return DlgRecentFiles(OwnerWidget(parent), path) == kEndOk;
  }
  // Boxes and progress of unattended loads stay silent, as before: a host driving
  // loads without an operator must not stop on a box nobody answers.
  void Message(void*, std::u16string_view, unsigned) override {}
  std::unique_ptr<GxProgress> OpenProgress(void*, std::u16string_view) override { return nullptr; }
};

}  // namespace

void InstallDrawingFileDialogs() {
  static EngineFileDialogs dialogs;
  SetDrawingDialogs(&dialogs);
  ForgetOpenDialogPlace();
  ForgetPluginsDialogRow();
}

}  // namespace gx::dlg
