// The window's command line: a submitted line goes to a pending grip edit, the
// running command or the keyword lookup; the typed point syntax every command
// shares; and the command window with its history.

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/command_pane.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

// ---- The pane ----------------------------------------------------------------------------------

void GxCommandPane::SetPrompt(std::u16string_view text) {
  prompt_ = text.empty() ? GetLangStr(u"COMMAND") : std::u16string(text);
  if (prompt_.size() > kMaxText) prompt_.resize(kMaxText);
  input_.clear();  // a new prompt starts a new line
  Changed();
}

void GxCommandPane::SetInput(std::u16string_view text) {
  input_.assign(text.substr(0, kMaxText));
  Changed();
}

void GxCommandPane::SetHistory(std::u16string_view text) {
  history_.assign(text);
  Changed();
}

std::u16string GxCommandPane::CurrentLine() const {
  std::u16string line = prompt_ + u" " + input_;
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return line;
}

// ---- Submitted lines ---------------------------------------------------------------------------

std::u16string GxWindow::UnknownCommandText(std::u16string_view name) {
  // The text's conversions are filled by replacement, never by printf, since a
  // language file supplies it.
  const std::u16string t = GetLangStr(u"UNKNOWN_COMMAND");
  std::u16string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'%' && i + 1 < t.size()) {
      const char16_t c = t[i + 1];
      if (c == u'c' || c == u's' || c == u'%') {
        if (c == u'c') out.push_back(u'"');
        else if (c == u's') out.append(name);
        else out.push_back(u'%');
        ++i;
        continue;
      }
    }
    out.push_back(t[i]);
  }
  return out;
}

bool GxWindow::RunCommandLine(std::u16string_view text) {
  // Typed lines act only while a command window shows them.
  if (!cmdPane_ || !cmdPane_->shown) return false;
  if (gripPicked_ && block_) {
    CGePoint target;
    if (ParsePointInput(text, target, true, false)) {
      DropGrips(target, false, false);
      BeginPicking();
      SetLastPoint(nullptr);
      Redraw();
      return true;
    }
  }
  if (running_) {
    running_->OnText(text);
    CheckCommandExit();
    return true;
  }
  std::u16string keyword(text);
  if (keyword.empty()) {
    // An empty line repeats the most recent command; with none it does nothing.
    if (GetRecentCommand(0, &keyword) == 0 || keyword.empty()) return false;
  }
  if (GxViewCommand* cmd = FindCommand(keyword, true)) {
    typedText_.clear();
    ExecCommand(cmd->Id(), 0);
    Redraw();
    // Without an input loop the command is still running: its prompt stays.
    if (!running_) CmdwinPrint({});
    return true;
  }
  CmdwinPrint(UnknownCommandText(keyword));
  CmdwinPrint({});
  return false;
}

// ---- Typed points ------------------------------------------------------------------------------

namespace {

double TypedNumber(std::u16string_view text) { return CQvStr::ToDouble(text); }

// The direction an angle text gives: the drawing's base angle plus the value,
// minus when the drawing counts clockwise; 0 without a drawing.
double TypedDirection(const GxDrawing* d, std::u16string_view text) {
  double a = 0.0;
  if (!d) return 0.0;
  d->ParseAngle(text.substr(0, 62), a);
  return a;
}

}  // namespace

bool GxWindow::ParsePointInput(std::u16string_view text, CGePoint& out, bool pointOnly, bool angleMode) const {
  const CGePoint base = lastPointValid ? lastPoint : CGePoint{0.0, 0.0};
  const GxDrawing* d = GetDrawing();
  if (!text.empty() && text.front() == u'b') {
    if (!lastPointValid) return false;
    out = base;
    return true;
  }
  const bool relative = !text.empty() && text.front() == u'@';
  const std::size_t lt = text.find(u'<');
  if (lt != std::u16string_view::npos) {
    const double dir = TypedDirection(d, text.substr(lt + 1));
    const double dist = TypedNumber(text.substr(relative ? 1 : 0, lt - (relative ? 1 : 0)));
    const CGePoint from = relative ? base : CGePoint{0.0, 0.0};
    out = {from.x + dist * std::cos(dir), from.y + dist * std::sin(dir)};
    return true;
  }
  const std::u16string_view body = relative ? text.substr(1) : text;
  const std::size_t comma = body.find(u',');
  if (comma != std::u16string_view::npos) {
    const std::u16string_view xs = body.substr(0, comma);
    std::u16string_view ys = body.substr(comma + 1);
    const std::size_t second = ys.find(u',');
    if (second != std::u16string_view::npos) {
      // A third value (z) must be there; it is not used.
      if (second + 1 >= ys.size()) return false;
      ys = ys.substr(0, second);
    }
    if (xs.empty() || ys.empty()) return false;
    const CGePoint p{TypedNumber(xs), TypedNumber(ys)};
    out = relative ? CGePoint{base.x + p.x, base.y + p.y} : p;
    return true;
  }
  if (pointOnly) return false;
  if (angleMode) {
    const double dir = TypedDirection(d, body);
    out = {base.x + 1000.0 * std::cos(dir), base.y + 1000.0 * std::sin(dir)};
    return true;
  }
  const double dist = TypedNumber(body);
  const double dx = cursorWorld.x - base.x;
  const double dy = cursorWorld.y - base.y;
  const double near = 5.0 * Scale();
  if (dist == 0.0 || (std::fabs(dx) <= near && std::fabs(dy) <= near)) return false;
  const double dir = std::atan2(dy, dx);
  out = {base.x + dist * std::cos(dir), base.y + dist * std::sin(dir)};
  return true;
}

// ---- The command window -------------------------------------------------------------------------

void GxWindow::AttachCommandPane(GxCommandPane* pane) {
  cmdPane_ = pane;
  if (pane) UpdateCmdwin();
}

void GxWindow::CmdwinPrint(std::u16string_view key) {
  const std::u16string text = key.empty() ? std::u16string() : GetLangStr(key);
  if (cmdPane_) {
    AppendCmdHistory(cmdPane_->CurrentLine());
    cmdPane_->SetPrompt(text);
    cmdPane_->SetInput({});
  } else if (!text.empty()) {
    AppendCmdHistory(text);
  }
  if (!text.empty()) lastPrinted_ = text.substr(0, 255);
}

void GxWindow::AppendCmdHistory(std::u16string_view line) {
  constexpr std::size_t kLimit = 4095;
  if (cmdHistory_.size() + line.size() + 8 > kLimit) {
    // The oldest lines go: up to the first line break past the new line's length.
    const std::size_t from = std::min(line.size() + 1, cmdHistory_.size());
    const std::size_t crlf = cmdHistory_.find(u"\r\n", from);
    if (crlf == std::u16string::npos) cmdHistory_.clear();
    else cmdHistory_.erase(0, crlf + 2);
  }
  if (!cmdHistory_.empty()) cmdHistory_ += u"\r\n";
  cmdHistory_.append(line.substr(0, kLimit - 8));
  if (cmdPane_) cmdPane_->SetHistory(cmdHistory_);
}

void GxWindow::SetCmdLineText(std::u16string_view text) {
  // A hidden pane keeps the text too: it shows it when it is shown again.
  if (cmdPane_) cmdPane_->SetInput(text);
}

void GxWindow::UpdateCmdwin() {
  if (!cmdPane_) return;
  cmdPane_->SetHistory(cmdHistory_);
  cmdPane_->SetPrompt(running_ ? std::u16string_view(lastPrinted_) : std::u16string_view());
  cmdPane_->SetInput(typedText_);
}
