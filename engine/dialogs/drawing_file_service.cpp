#include "engine/dialogs/drawing_file_service.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/handle_check.h"
#include "engine/core/engine_log.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/dialogs/plugins_dialog.h"
#include "engine/dialogs/recent_files_dialog.h"
#include "engine/view/message_box.h"
#include "engine/view/progress_box.h"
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

// Boxes are widgets of the user-interface thread. A load on a worker (the operator
// program reads jobs on one) shows none; its result and error code tell the caller.
bool OnInterfaceThread() {
  if (!gx::HaveWidgetApplication()) return false;
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) return true;
  gx::LogLineF("%s", "a file box asked for outside the user-interface thread is not shown");
  return false;
}

// The box a load or save shows while it runs, opened at once with its title; the
// reader sets its range and steps through the drawing's progress.
class FileProgressBox final : public GxProgress {
 public:
  FileProgressBox(QWidget* owner, std::u16string_view title) { box_.Create(owner, 390, 100, title); }
  void Open(std::u16string_view, std::u16string_view text, std::int64_t total) override {
    if (!text.empty()) box_.SetText(text);
    box_.SetRange(0, total);
  }
  void SetPos(std::int64_t pos) override { box_.SetPos(pos); }
  void Step() override { box_.Step(); }
  void Close() override { box_.Close(); }

 private:
  CProgressBox box_;
};

class EngineFileDialogs final : public GxDrawingDialogs {
 public:
  bool OpenFile(void* parent, std::u16string& path) override { return DlgOpenDrawingFile(OwnerWidget(parent), path); }
  bool SaveFile(void* parent, std::u16string_view, std::u16string& path) override {
    return DlgSaveDrawingFile(OwnerWidget(parent), path);
  }
  bool RecentFiles(void* parent, std::u16string& path) override {
    return DlgRecentFiles(OwnerWidget(parent), path) == kEndOk;
  }
  void Message(void* parent, std::u16string_view text, unsigned icon) override {
    if (!OnInterfaceThread()) return;
    MessageBoxService().Show(OwnerWidget(parent), text, EngineCaption(), gx::kMbOk | icon);
  }
  std::unique_ptr<GxProgress> OpenProgress(void* parent, std::u16string_view title) override {
    if (!OnInterfaceThread()) return nullptr;
    return std::make_unique<FileProgressBox>(OwnerWidget(parent), title);
  }
};

}  // namespace

void InstallDrawingFileDialogs() {
  static EngineFileDialogs dialogs;
  SetDrawingDialogs(&dialogs);
  ForgetOpenDialogPlace();
  ForgetPluginsDialogRow();
}

}  // namespace gx::dlg
