#pragma once
// The dialogs and boxes that the drawing, plug-in and recent-files exports open:
// the open and save file dialogs, the recent-files dialog, message boxes and the
// progress box of a load or save. They go through a service object, so the
// interface opens no window itself: the default service is headless (every dialog
// is cancelled, no box or progress is shown) until the engine's dialogs install
// theirs, and tests install a scripted one.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/progress.h"

namespace gx {

/// Icons of the boxes (the values the engine's message boxes use).
enum DrawingBoxIcon : unsigned { kBoxError = 0x10, kBoxInformation = 0x40 };

class GxDrawingDialogs {
 public:
  virtual ~GxDrawingDialogs() = default;
  /// The open-file dialog with the open filters; true and the path when a file was
  /// chosen. `parent` is the host's window (a QWidget*) or null.
  virtual bool OpenFile(void* parent, std::u16string& path) = 0;
  /// The save-file dialog with the save filters; `path` holds the proposal.
  virtual bool SaveFile(void* parent, std::u16string_view title, std::u16string& path) = 0;
  /// The recent-files dialog; true and the chosen path on confirmation.
  virtual bool RecentFiles(void* parent, std::u16string& path) = 0;
  /// A box with an OK button and an icon (DrawingBoxIcon).
  virtual void Message(void* parent, std::u16string_view text, unsigned icon) = 0;
  /// Opens a progress box over the parent; null when none is shown. The box closes
  /// when the object goes.
  virtual std::unique_ptr<GxProgress> OpenProgress(void* parent, std::u16string_view title) = 0;
};

/// Answers from a script and records what was asked: a dialog takes the next
/// queued answer (an empty optional cancels it), and with none left it is
/// cancelled; boxes are recorded; progress boxes record their steps.
class GxHeadlessDialogs : public GxDrawingDialogs {
 public:
  struct Box {
    std::u16string text;
    unsigned icon = 0;
  };
  /// What one progress box saw.
  struct ProgressLog {
    std::u16string title;
    std::int64_t position = 0;
    int steps = 0;
    bool closed = false;
  };

  bool OpenFile(void* parent, std::u16string& path) override;
  bool SaveFile(void* parent, std::u16string_view title, std::u16string& path) override;
  bool RecentFiles(void* parent, std::u16string& path) override;
  void Message(void* parent, std::u16string_view text, unsigned icon) override;
  std::unique_ptr<GxProgress> OpenProgress(void* parent, std::u16string_view title) override;

  /// Paths the next dialogs answer with; an empty text cancels that dialog.
  std::deque<std::u16string> answers;
  /// Which dialogs were opened, in order ("open", "save:<title>", "recent").
  std::vector<std::u16string> opened;
  std::vector<Box> boxes;
  std::vector<std::shared_ptr<ProgressLog>> progress;

 private:
  bool Answer(std::u16string& path);
};

/// The service in use (the silent headless one unless another was installed).
GxDrawingDialogs& DrawingDialogs();
/// Installs a service (not owned); null goes back to the silent one.
void SetDrawingDialogs(GxDrawingDialogs* service);

}  // namespace gx
