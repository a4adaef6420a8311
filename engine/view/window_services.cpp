// The small services every part of the window uses: message boxes, the About
// box, focus, ending the running command, and the background picture.

#include <dlfcn.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cmath>

#include "engine/database/paper_size.h"
#include "engine/view/message_box.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// The conversion passes the length explicitly, and the returned string owns a copy of the
// characters, because q and its buffer are gone after the return.
std::u16string Utf16(const char* s) {
  const QString q = QString::fromUtf8(s);
  return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
}

// The path of the library (or program) this code was linked into.
std::u16string ModulePath() {
  // dladdr looks up an address inside this very function, so the answer names the module this code
  // sits in. A failed lookup gives an empty string, and the About text then ends after "Path: ".
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname) return Utf16(info.dli_fname);
  return {};
}

}  // namespace

// The focused widget is held through a QPointer, which turns null if that widget is destroyed
// while the box is open, so focus is handed back only to a widget that still exists. Without a
// QApplication there is nothing to remember.
int GxWindow::MsgBox(std::u16string_view text, unsigned type) {
  QPointer<QWidget> hadFocus = QApplication::instance() ? QApplication::focusWidget() : nullptr;
  const int answer = MessageBoxService().Show(View(), text, EngineCaption(), type);
  if (hadFocus) hadFocus->setFocus();
  return answer;
}

std::u16string GxWindow::AboutText() {
  std::u16string t = EngineCaption() + u" (x64)  ver. " + VersionText() + u"\n Compiled at " + Utf16(__DATE__) +
                     u"  " + Utf16(__TIME__) + u"\n Path: " + ModulePath();
  return t;
}

// Unlike MsgBox, this does not return the focus to its earlier holder: TakeFocus moves it to the
// view.
void GxWindow::ShowAbout() {
  MessageBoxService().Show(View(), AboutText(), EngineCaption(), gx::kMbOk | gx::kMbIconInformation);
  Redraw();
  TakeFocus();
}

void GxWindow::TakeFocus() {
  if (widget_ && !widget_->hasFocus()) {
    widget_->setFocus(Qt::OtherFocusReason);
    ApplyCursor();
    // The cursor graphics go; the finished picture comes back.
    widget_->update();
  }
  // A running command keeps the selection state it has set; only an idle window falls back to the
  // allowed value.
  if (!running_) selectionState_ = selectionAllowed_;
}

// A command is accepted only when the window's own list returns this same object for its id;
// another object with an equal id is refused. Null passes and clears running_ without calling
// Finish.
bool GxWindow::SetRunningCommand(GxViewCommand* command) {
  if (command && commands_.Find(command->Id()) != command) return false;
  running_ = command;
  return true;
}

// Ends the running command and resets the interaction. running_ stays set during Finish, so a
// nested CancelCommand sees `finishing` and skips the second Finish, yet still clears running_;
// the local cmd keeps the object reachable for resetting the flag. TakeFocus must follow the
// clearing of running_, because it restores selectionState_ only when nothing runs.
void GxWindow::CancelCommand(int selectionAllowed) {
  selectionAllowed_ = selectionAllowed;
  gripPicked_ = false;
  selectionState_ = selectionAllowed != 0 ? 1 : 0;
  if (GxViewCommand* cmd = running_) {
    // A Finish step that cancels again must not finish the command twice.
    if (!cmd->finishing) {
      cmd->finishing = true;
      cmd->Finish(selectionAllowed);
      cmd->finishing = false;
    }
    running_ = nullptr;
    prompt_.clear();
    cursorText_.clear();
  }
  ClearInteraction(false);
  SetPrintPreview(false);
  cursorText_.clear();
  TakeFocus();
}

// Differs from CancelCommand in that the selection permission is kept, the focus is left alone,
// and the running command survives unless finishCommand is set.
void GxWindow::StopInteraction(bool ask, bool finishCommand) {
  gripPicked_ = false;
  selectionState_ = selectionAllowed_;
  if (finishCommand && running_ && !running_->finishing) {
    GxViewCommand* cmd = running_;
    cmd->finishing = true;
    cmd->Finish(selectionAllowed_);
    cmd->finishing = false;
    running_ = nullptr;
    prompt_.clear();
  }
  ClearInteraction(ask);
  SetPrintPreview(false);
  cursorText_.clear();
}

bool GxWindow::LoadBackgroundImage(std::u16string_view file) {
  QImage image(QString::fromUtf16(file.data(), static_cast<qsizetype>(file.size())));
  // A failed load also drops the earlier picture and switches the display off; a successful one
  // leaves the shown flag as it was.
  if (image.isNull()) {
    backgroundFile_.clear();
    backgroundImage_ = {};
    backgroundShown_ = false;
    return false;
  }
  // The row copy below reads each pixel as one 32-bit word, which holds only after this
  // conversion.
  image = image.convertToFormat(QImage::Format_ARGB32);
  GxRasterImage pic;
  pic.width = image.width();
  pic.height = image.height();
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height);
  // Rows are fetched one by one through Qt and packed without gaps: in a picture 4 pixels wide,
  // row 1 starts at index 4.
  for (int y = 0; y < pic.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::copy(row, row + pic.width, pic.pixels.begin() + static_cast<std::ptrdiff_t>(y) * pic.width);
  }
  backgroundImage_ = std::move(pic);
  backgroundFile_.assign(file);
  return true;
}

bool GxWindow::SetPaperById(int paperId, bool landscape) {
  // The unlimited id only marks the paper as custom. It returns false and keeps the present size.
  if (paperId == GxPaperSize::kUnlimited) {
    paperCustom_ = true;
    return false;
  }
  if (paperId < 1 || !FindPaperRow(paperId)) return false;
  // The paper is built in a local first, so an id that SetStandard refuses leaves windowPaper_ and
  // paperCustom_ unchanged.
  GxPaperSize p;
  if (!p.SetStandard(paperId)) return false;
  p.orientation = landscape ? 1 : 0;
  windowPaper_ = p;
  paperCustom_ = false;
  return true;
}

bool GxWindow::SetPaperSize(double width, double height) { return windowPaper_.Set(width, height); }

void GxWindow::EnablePaper(bool on) {
  paperEnabled_ = on;
  if (on) paperUnits_ = 4;
}

// Both outputs start as value, and the one along the tracking line's axis is zeroed. With value
// 7.5 and track points (3, 0) and (3.0009, -20), the y difference of 20 fails the first test, the
// x difference of 0.0009 passes the second, and the result is first 7.5, second 0. When both
// differences are within the tolerance, the horizontal test wins.
bool GxWindow::PolarAlignTest(double value, double& first, double& second) const {
  first = value;
  second = value;
  const GxPolarPrm* polar = polarPrm;
  if (!polar || !polar->on || !polar->trackValid) return false;
  constexpr double kTol = 0.001;
  const CGePoint& a = polar->trackPoints[0];
  const CGePoint& b = polar->trackPoints[1];
  if (std::fabs(b.y - a.y) <= kTol) {
    first = 0.0;
    return true;
  }
  if (std::fabs(b.x - a.x) <= kTol) {
    second = 0.0;
    return true;
  }
  return false;
}
