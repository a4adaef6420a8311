// The command-line window: a frame in the host's widget with the history above
// and the command line (prompt, one blank, typed text) below.

#include "engine/api/window/cmd_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWidget>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/prop_window.h"
#include "engine/api/window/ui_exports.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"
#include "engine/view/command_pane.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace {

QPointer<QWidget>& FrameSlot(const GxCmdWindow& win) { return *static_cast<QPointer<QWidget>*>(win.frame); }

// Paints the prompt and the typed text of its window.
class CmdLineWidget : public QWidget {
 public:
  CmdLineWidget(const GxCommandPane& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    setObjectName(QStringLiteral("WClassCmdLine"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.setFont(font());
    p.drawText(QRect(1, 0, std::max(0, width() - 1), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdU16String(pane_.CurrentLine()));
  }

 private:
  const GxCommandPane& pane_;
};

// The frame lays out its two children and repaints the line whenever it is invalidated.
class CmdFrameWidget : public QWidget {
 public:
  CmdFrameWidget(GxCmdWindow& win, QWidget* parent) : QWidget(parent), win_(win) {
    setObjectName(QStringLiteral("WClassCmdFrame"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    history_ = new QPlainTextEdit(this);
    history_->setObjectName(QStringLiteral("CmdHistory"));
    history_->setReadOnly(true);  // the view window owns the history; typing here would be lost
    history_->setFont(font());
    line_ = new CmdLineWidget(*win.pane, this);
    line_->setFont(font());
  }

  void Layout(int width, int height) {
    if (width <= 0 || height <= 0) return;
    const int lh = win_.lineHeight;
    history_->setGeometry(0, 0, width, std::max(0, height - lh));
    line_->setGeometry(0, height - lh, width, lh);
  }

  void ShowHistory(const std::u16string& text) {
    if (history_->toPlainText() != QString::fromStdU16String(text)) {
      history_->setPlainText(QString::fromStdU16String(text));
    }
    history_->verticalScrollBar()->setValue(history_->verticalScrollBar()->maximum());
  }

  void RepaintLine() {
    // The line is painted, not a text widget: its words go to assistive tools this way.
    line_->setAccessibleName(QString::fromStdU16String(win_.pane->CurrentLine()));
    line_->update();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override { Layout(e->size().width(), e->size().height()); }

 private:
  GxCmdWindow& win_;
  QPlainTextEdit* history_ = nullptr;
  CmdLineWidget* line_ = nullptr;
};

// The pane the view window pushes into; it repaints the frame while one is shown.
class CmdWindowPane : public GxCommandPane {
 public:
  explicit CmdWindowPane(GxCmdWindow& win) : win_(win) {}

 protected:
  void Changed() override {
    auto* frame = static_cast<CmdFrameWidget*>(FrameSlot(win_).data());
    if (!frame || !shown) return;
    frame->ShowHistory(History());
    frame->RepaintLine();
  }

 private:
  GxCmdWindow& win_;
};

// The engine never frees a command-line window while the host may still hold it:
// the records stay here until the program ends.
std::vector<std::unique_ptr<GxCmdWindow>>& CmdWindows() {
  static auto* windows = new std::vector<std::unique_ptr<GxCmdWindow>>;
  return *windows;
}

GxCmdWindow* LiveCmdWindow(GXHANDLE handle) {
  GxCmdWindow* win = gx::CmdWindowOfHandle(handle);
  return win && win->HasFrame() ? win : nullptr;
}

}  // namespace

GxCmdWindow::GxCmdWindow() : frame(new QPointer<QWidget>()), pane(std::make_unique<CmdWindowPane>(*this)) {
  gx::RegisterObject(gx::ObjectKind::kCmdWindow, this);
}

GxCmdWindow::~GxCmdWindow() {
  gx::UnregisterObject(gx::ObjectKind::kCmdWindow, this);
  marker = 0;
  delete &FrameSlot(*this);
}

bool GxCmdWindow::HasFrame() const { return !FrameSlot(*this).isNull(); }

namespace gx {

GxCmdWindow* CmdWindowOfHandle(void* handle) {
  return static_cast<GxCmdWindow*>(ResolveHandle(ObjectKind::kCmdWindow, handle));
}

int GetPaneProp(void* handle, int id, int type) {
  if (PropWndOfHandle(handle)) return GetPropWndProp(handle, id, type);
  const GxCmdWindow* win = CmdWindowOfHandle(handle);
  if (!win || id != 11001) return 0;
  PropRegister().boolValue = win->pane->shown ? 1 : 0;
  return 1;
}

int PutPaneProp(void* handle, int id, int type) {
  if (PropWndOfHandle(handle)) return PutPropWndProp(handle, id, type);
  GxCmdWindow* win = CmdWindowOfHandle(handle);
  if (!win || id != 11001 || type != kPropBool) return 0;
  const bool show = PropRegister().boolValue != 0;
  if (show == win->pane->shown) return 1;
  win->pane->shown = show;
  if (QWidget* frame = FrameSlot(*win).data()) {
    frame->setVisible(show);
    if (show) win->pane->SetHistory(win->pane->History());  // catch up on what came while hidden
  }
  return 1;
}

}  // namespace gx

GX_API GXHANDLE gxCreateCmdwin(GXHANDLE parent, int x, int y, int width, int height) try {
  GX_ENTRY_GUARD();
  // Even without a parent the pane measures the system font, which needs the application.
  if (!gx::WidgetsAvailableFor("gxCreateCmdwin")) {
    gx::SetErrorCode(gx::kErrWrongObject);
    return nullptr;
  }
  bool ok = false;
  QWidget* owner = parent ? gx::ParentWidget(parent, ok) : nullptr;
  CmdWindows().push_back(std::make_unique<GxCmdWindow>());
  GxCmdWindow* win = CmdWindows().back().get();
  win->pane->SetPrompt({});
  const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  win->lineHeight = QFontMetrics(font).height() + 3;
  // Without the host's widget the object exists without windows, and the exports
  // that need its frame refuse it.
  if (!owner) return gx::HandleOf(win);
  auto* frame = new CmdFrameWidget(*win, owner);
  FrameSlot(*win) = frame;
  frame->setGeometry(x, y, width, height);
  frame->Layout(width, height);
  frame->show();
  return gx::HandleOf(win);
} GX_EXPORT_CATCH()

GX_API int gxCmdwinResize(GXHANDLE cmdwin, int x, int y, int width, int height) try {
  GX_ENTRY_GUARD();
  GxCmdWindow* win = LiveCmdWindow(cmdwin);
  if (!win) return 0;
  if (!win->pane->shown) return 1;
  auto* frame = static_cast<CmdFrameWidget*>(FrameSlot(*win).data());
  frame->setGeometry(x, y, width, height);
  frame->Layout(width, height);  // a frame not yet on screen gets its resize event late
  frame->update();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxCmdwinUpdate(GXHANDLE cmdwin) try {
  GX_ENTRY_GUARD();
  GxCmdWindow* win = LiveCmdWindow(cmdwin);
  if (!win) return 0;
  win->pane->SetPrompt({});
  return 1;
} GX_EXPORT_CATCH()
