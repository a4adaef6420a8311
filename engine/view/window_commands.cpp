// The window's command runner: starting a command by id, the input loop that
// runs inside the starting call until the command ends, ending and cancelling
// it, the recent-command list and the command list operations.

#include <QEventLoop>
#include <algorithm>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/context_menu.h"
#include "engine/view/message_box.h"
#include "engine/view/view_command.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

bool g_nestedCommandLoops = false;

constexpr std::size_t kRecentCommands = 20;

}  // namespace

/// One input loop of a started command; the window keeps a stack of them.
struct GxWindow::CommandLoop {
  GxViewCommand* command = nullptr;
  QEventLoop loop;
};

void GxWindow::SetNestedCommandLoops(bool on) { g_nestedCommandLoops = on; }
bool GxWindow::NestedCommandLoops() { return g_nestedCommandLoops; }

// ---- Starting ---------------------------------------------------------------------------------

bool GxWindow::ExecCommand(int id, int mode) {
  // Property 356: the window runs no command at all.
  if (previewMode) return false;
  if (printPreview_ && id != 3 && id != 1003) {
    MsgBox(GetLangStr(u"NOCMD_PRNPREVIEW"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  if (id >= 401 && id <= 410 && !printPreview_) {
    if (id != 405) PushZoomHistory(0);
    switch (id) {
      case 401: ZoomBy(1.3); break;
      case 402: ZoomBy(1.0 / 1.3); break;
      case 403: ZoomExtents(); break;
      case 404: ZoomLimits(); break;
      case 405: ZoomPrevious(); break;
      case 406: ZoomFixedExtents(); break;
      case 407: PanThird(0); break;
      case 408: PanThird(2); break;
      case 409: PanThird(1); break;
      case 410: PanThird(3); break;
      default: break;
    }
    UpdateScrollBars();
    Redraw();
    return true;
  }
  // The magnifier ids run beside any running command: on, off, its settings
  // dialog and the zoom steps 0..5; the host hears of each through event 115.
  if (id >= 431 && id <= 439) {
    if (id == 433) {
      if (const GxOneShotBody body = FindOneShotBody(433)) body(*this, id, mode);
    } else {
      const MagnifierState& m = magnifier_;
      SetMagnifier(id == 432 ? false : (id == 431 ? true : m.on), m.width, m.height,
                   id >= 434 ? id - 434 : m.step, m.options);
    }
    EndCommandReset(id);
    Redraw();
    return true;
  }
  if (id == 1003) {
    gripPicked_ = false;
    selectionState_ = selectionAllowed_ ? 1 : 0;
    if (GxViewCommand* cmd = running_) {
      if (!cmd->finishing) {
        cmd->finishing = true;
        cmd->finishCode = 0;
        cmd->Finish(1003, mode);
        cmd->finishing = false;
      }
      ForgetRunningCommand();
    }
    ClearInteraction(false);
    SetPrintPreview(false);
    cursorText_.clear();
    return true;
  }

  if (running_) FinishCommand(0, mode);
  GxViewCommand* cmd = commands_.Find(id);
  if (!cmd) return false;
  const int recordedId = cmd->IsRecordable() ? id : 0;
  if (recordedId) PushRecentCommand(id);
  const int selectionAtEntry = selectionState_;
  selectionState_ = 0;
  gripPicked_ = false;
  RestorePicture();
  ResetLastClick();
  SetMenuOpen(false);
  // Every start, one-shots too: the host hears event 117 once the pointer is
  // first inside the view, whether or not the command still runs then.
  StartCursorTimer();

  cmd->startMode = mode;
  if (cmd->IsOneShot()) {
    // A one-shot command is running only for its action.
    running_ = cmd;
    cmd->oneShotResult = RunOneShot(id, mode);
    if (running_ == cmd) ForgetRunningCommand();
    AfterCommand(recordedId, id == 429 || id == 430 ? -1 : selectionAtEntry);
    return true;
  }

  running_ = cmd;
  cmd->ClearExit();
  cmd->finishing = false;
  commandSelectionAtEntry_ = selectionAtEntry;
  starting_ = cmd;
  const bool started = cmd->Start(mode);
  if (starting_ == cmd) starting_ = nullptr;
  if (running_ != cmd) return false;  // Start handed over to another command
  if (started) {
    // A command that stays is given a fresh exit flag: an exit asked while it was
    // starting does not end it before its first input.
    cmd->ClearExit();
    Redraw();
    if (!g_nestedCommandLoops || !widget_) return true;  // stays running; steps end it
    bool endedOutside = false;
    if (!RunCommandLoop(cmd, endedOutside)) return false;  // the window is gone
    if (endedOutside) return false;
  }
  if (running_ == cmd) EndOwnCommand(cmd, recordedId, selectionAtEntry);
  return true;
}

bool GxWindow::RunOneShot(int id, int mode) {
  // Event 212 wraps the action: the begin procedure before it, the procedure
  // with the window, id and mode after it, then the end procedure.
  GxEvent* ev = GetEventRec(212);
  if (ev && ev->beginProc && EngineCtx().eventsEnabled) ev->beginProc(ev);
  const bool result = RunCmd1(id, mode);
  if (ev && ev->Prepare(true)) {
    ev->window = this;
    ev->ints[0] = id;
    ev->ints[1] = mode;
    ev->Raise();
  }
  if (ev && ev->endProc && EngineCtx().eventsEnabled) ev->endProc(ev);
  return result;
}

bool GxWindow::RunCommandLoop(GxViewCommand* command, bool& endedOutside) {
  CommandLoop loop;
  loop.command = command;
  commandLoops_.push_back(&loop);
  const std::shared_ptr<bool> alive = alive_;
  loop.loop.exec();
  if (!*alive) {
    endedOutside = true;
    return false;
  }
  commandLoops_.erase(std::remove(commandLoops_.begin(), commandLoops_.end(), &loop), commandLoops_.end());
  endedOutside = running_ != command;
  return true;
}

void GxWindow::WakeCommandLoops() {
  // A loop whose command is no longer the running one (or asked to exit) ends
  // after the current message.
  for (CommandLoop* l : commandLoops_)
    if (l->command != running_ || l->command->ExitRequested()) l->loop.quit();
}

void GxWindow::CommandExitRequested(GxViewCommand* command) {
  if (command != running_) return;
  // The running start of the command owns the innermost of its loops: a command
  // started again while it ran has an older loop below, already told to end.
  for (auto it = commandLoops_.rbegin(); it != commandLoops_.rend(); ++it)
    if ((*it)->command == command) {
      (*it)->loop.quit();
      return;
    }
}

void GxWindow::CheckCommandExit() {
  GxViewCommand* cmd = running_;
  if (!cmd || !cmd->ExitRequested()) return;
  if (cmd == starting_) return;  // the start decides; its exit flag is wiped after it
  for (CommandLoop* l : commandLoops_)
    if (l->command == cmd) return;  // its loop ends it
  EndOwnCommand(cmd, cmd->IsRecordable() ? cmd->Id() : 0, commandSelectionAtEntry_);
}

void GxWindow::EndOwnCommand(GxViewCommand* command, int recordedId, int selectionAtEntry) {
  command->finishing = false;
  command->Finish(0, 0);
  if (running_ == command) ForgetRunningCommand();
  AfterCommand(recordedId, selectionAtEntry);
}

void GxWindow::ForgetRunningCommand() {
  // A command that suspended the cross-hair gives it back when it ends, however it
  // ends: the window's own setting must not be lost with the command.
  if (running_ && running_->CrosshairHidden()) running_->ShowCrosshair();
  running_ = nullptr;
  prompt_.clear();
  cursorText_.clear();
  SetLastPoint(nullptr);
  CmdwinPrint({});
  WakeCommandLoops();
}

void GxWindow::AfterCommand(int recordedId, int selectionAtEntry) {
  EndCommandReset(recordedId);
  Redraw();
  // Picking goes back to where it was when the command started, unless the action
  // chose the selection state itself.
  if (selectionAtEntry >= 0 && !running_) selectionState_ = selectionAtEntry;
}

void GxWindow::EndCommandReset(int id) {
  osnapPrm->oneShot = 0;
  ResetTracking();
  gripPicked_ = false;
  // The viewport a context menu picked belongs to that one command.
  if (PopupTarget().window == this) PopupTarget().viewport = nullptr;
  UpdatePropSheet(true);  // the command may have changed the selection or entities
  if (id >= 431 && id <= 439) NotifyMagnifier();
}

// ---- Ending from outside ------------------------------------------------------------------------

void GxWindow::FinishCommand(int code, int mode) {
  GxViewCommand* cmd = running_;
  if (cmd && !cmd->finishing) {
    cmd->finishing = true;
    cmd->finishCode = code;
    cmd->Finish(code, mode);
    cmd->finishing = false;
  }
  if (running_ == cmd) ForgetRunningCommand();
  gripPicked_ = false;
  if (!running_) selectionState_ = selectionAllowed_;
  if (code != 0) TakeFocus();
  Redraw();
}

// ---- The list ----------------------------------------------------------------------------------

GxViewCommand* GxWindow::AddCommand(std::unique_ptr<GxViewCommand> command) {
  GxViewCommand* c = command.get();
  return commands_.Add(std::move(command)) ? c : nullptr;
}

void GxWindow::AddCmd1(int id, std::u16string_view keyword, std::u16string_view titleKey) {
  if (commands_.Find(id)) return;
  commands_.Add(std::make_unique<GxOneShotCommand>(id, std::u16string(keyword), std::u16string(titleKey), this));
}

GxViewCommand* GxWindow::FindCommand(std::u16string_view text, bool aliases) const {
  for (std::size_t i = 0; i < commands_.Size(); ++i)
    if (SameCommandKeyword(commands_.At(i)->Keyword(), text)) return commands_.At(i);
  if (aliases && !text.empty()) return FindCommandByAlias(text);
  return nullptr;
}

GxViewCommand* GxWindow::FindCommandByAlias(std::u16string_view text) const {
  for (const auto& [alias, keyword] : aliases_)
    if (SameCommandKeyword(alias, text)) return FindCommand(keyword, false);
  return nullptr;
}

void GxWindow::AddCommandAlias(std::u16string_view alias, std::u16string_view keyword) {
  aliases_.emplace_back(std::u16string(alias.substr(0, 8)), std::u16string(keyword));
}

void GxWindow::PushRecentCommand(int id) {
  recentCommands_.erase(std::remove(recentCommands_.begin(), recentCommands_.end(), id), recentCommands_.end());
  recentCommands_.insert(recentCommands_.begin(), id);
  if (recentCommands_.size() > kRecentCommands) recentCommands_.resize(kRecentCommands);
}

int GxWindow::GetRecentCommand(int n, std::u16string* keyword, std::u16string* title) const {
  if (n < 0 || static_cast<std::size_t>(n) >= recentCommands_.size()) return 0;
  const int id = recentCommands_[static_cast<std::size_t>(n)];
  if (const GxViewCommand* c = commands_.Find(id)) {
    if (keyword) *keyword = c->Keyword();
    if (title) *title = c->GetTitle(false);
  }
  return id;
}

// ---- Points -----------------------------------------------------------------------------------

void GxWindow::SetLastPoint(const CGePoint* point) {
  if (!point) {
    lastPointValid = false;
    prevPointValid = false;
    return;
  }
  prevPoint = lastPoint;
  prevPointValid = lastPointValid;
  lastPoint = *point;
  lastPointValid = true;
}

bool GxWindow::GetLastPoint(CGePoint& point) const {
  if (!lastPointValid) return false;
  point = lastPoint;
  return true;
}

void GxWindow::ResetLastClick() {
  lastClickWorld_ = {-12345.678, -12345.678};
  lastClickPixel_ = {-12345678, -12345678};
}

// ---- Drawing for commands -------------------------------------------------------------------

void GxWindow::DrawCommandEntity(GxPaintDevice& dc, GxDbEntity* entity) {
  // Only the command draws its temporary entity: the flag that hides it from the
  // block's drawing is lifted for this one call.
  const std::uint32_t keep = entity->flags & gx::kEntHidden;
  entity->flags &= ~static_cast<std::uint32_t>(gx::kEntHidden);
  DrawEntity(dc, entity, false, nullptr);
  entity->flags |= keep;
}

void GxWindow::PaintCommands(GxPaintDevice& dc) {
  if (running_) {
    running_->Paint(dc, cursorColor);
    return;
  }
  // Kept measurements stay drawn while no command runs.
  for (int id : {111, 112})
    if (GxViewCommand* c = commands_.Find(id)) c->Paint(dc, cursorColor);
}
