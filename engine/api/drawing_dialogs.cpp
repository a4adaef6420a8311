/*
 * Hands out the dialog service in use: the installed one, or a silent fallback that cancels every
 * dialog. The scripted service next to it answers dialogs from a queue and records each request,
 * and its progress boxes write into logs that it shares with them.
 */
#include "engine/api/drawing_dialogs.h"

namespace gx {
namespace {

// Shares ownership of its log with the service's list, so the log can still be read after the box
// is destroyed.
class LoggedProgress : public GxProgress {
 public:
  explicit LoggedProgress(std::shared_ptr<GxHeadlessDialogs::ProgressLog> log) : log_(std::move(log)) {}
  // Marks the log closed even when the box is dropped without a call to Close.
  ~LoggedProgress() override { log_->closed = true; }
  void Open(std::u16string_view, std::u16string_view, std::int64_t) override {}
  void SetPos(std::int64_t pos) override { log_->position = pos; }
  void Step() override { ++log_->steps; }
  void Close() override { log_->closed = true; }

 private:
  std::shared_ptr<GxHeadlessDialogs::ProgressLog> log_;
};

// Without a screen nothing is asked: dialogs are cancelled, boxes and progress
// are not shown, and nothing piles up over a long session.
class SilentDialogs : public GxDrawingDialogs {
 public:
  bool OpenFile(void*, std::u16string&) override { return false; }
  bool SaveFile(void*, std::u16string_view, std::u16string&) override { return false; }
  bool RecentFiles(void*, std::u16string&) override { return false; }
  void Message(void*, std::u16string_view, unsigned) override {}
  std::unique_ptr<GxProgress> OpenProgress(void*, std::u16string_view) override { return nullptr; }
};

SilentDialogs& Silent() {
  static SilentDialogs silent;
  return silent;
}

GxDrawingDialogs* g_service = nullptr;

}  // namespace

// Uses up one queued answer per dialog and leaves path untouched on a cancel. With the answers ""
// and "a.vxl", the first dialog is cancelled and the second returns a.vxl.
bool GxHeadlessDialogs::Answer(std::u16string& path) {
  if (answers.empty()) return false;
  // Moved out first, since pop_front destroys the element.
  std::u16string answer = std::move(answers.front());
  answers.pop_front();
  if (answer.empty()) return false;
  path = std::move(answer);
  return true;
}

bool GxHeadlessDialogs::OpenFile(void*, std::u16string& path) {
  // Recorded before the answer is taken, so cancelled dialogs are listed too.
  opened.push_back(u"open");
  return Answer(path);
}

bool GxHeadlessDialogs::SaveFile(void*, std::u16string_view title, std::u16string& path) {
  opened.push_back(u"save:" + std::u16string(title));
  return Answer(path);
}

bool GxHeadlessDialogs::RecentFiles(void*, std::u16string& path) {
  opened.push_back(u"recent");
  return Answer(path);
}

void GxHeadlessDialogs::Message(void*, std::u16string_view text, unsigned icon) {
  boxes.push_back({std::u16string(text), icon});
}

std::unique_ptr<GxProgress> GxHeadlessDialogs::OpenProgress(void*, std::u16string_view title) {
  auto log = std::make_shared<ProgressLog>();
  log->title.assign(title);
  progress.push_back(log);
  return std::make_unique<LoggedProgress>(log);
}

GxDrawingDialogs& DrawingDialogs() { return g_service ? *g_service : Silent(); }

// The pointer is kept as it is, so the service must outlive its use here; install null or another
// one before destroying it.
void SetDrawingDialogs(GxDrawingDialogs* service) { g_service = service; }

}  // namespace gx
