// The window's keyboard, focus, scroll-bar and timer messages, and the command
// dispatcher that keys, menus and typed lines run commands through.

#include <QCursor>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/input_events.h"
#include "engine/view/key_map.h"
#include "engine/view/key_state.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/selected_key_hook.h"
#include "engine/view/view_helpers.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {
GxSelectedSpaceHandler g_selectedSpaceHandler = nullptr;
}  // namespace

void SetSelectedSpaceHandler(GxSelectedSpaceHandler handler) { g_selectedSpaceHandler = handler; }
GxSelectedSpaceHandler SelectedSpaceHandler() { return g_selectedSpaceHandler; }

namespace {

GxWindow* g_focused = nullptr;
GxWindow::MenuCommandHandler g_menuHandler = nullptr;
GxWindow::KeyFilter g_keyFilter = nullptr;

constexpr std::size_t kMaxTyped = 63;

using gxview::Upper;

// A number with '.' as decimal separator whatever the locale; blanks around it
// are allowed, anything else is not.
bool ReadNumber(std::u16string_view text, double& out) {
  std::string ascii;
  for (char16_t c : text) {
    if (c == u' ') continue;
    if (c >= 128) return false;
    ascii.push_back(static_cast<char>(c));
  }
  if (!ascii.empty() && ascii.front() == '+') ascii.erase(0, 1);
  if (ascii.empty()) return false;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
  return ec == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(out);
}

// Reads "x,y" into a point.
bool ParsePair(std::u16string_view text, CGePoint& out) {
  const std::size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) return false;
  return ReadNumber(text.substr(0, comma), out.x) && ReadNumber(text.substr(comma + 1), out.y);
}

}  // namespace

GxWindow* GxWindow::FocusedWindow() { return g_focused; }
void GxWindow::SetMenuCommandHandler(MenuCommandHandler handler) { g_menuHandler = handler; }
void GxWindow::SetKeyFilter(KeyFilter filter) { g_keyFilter = filter; }

// ---- Commands ------------------------------------------------------------------------------

bool GxWindow::RunCmd1(int id, int mode) {
  bool result = false;
  if (RunWindowOneShot(id, mode, result)) return result;
  if (GxOneShotBody body = FindOneShotBody(id)) return body(*this, id, mode);
  auto* one = dynamic_cast<GxOneShotCommand*>(commands_.Find(id));
  return one && one->Run(mode);
}

bool GxWindow::OnCommand(int id) {
  if (id >= 32101 && id <= 32199) return g_menuHandler ? g_menuHandler(this, id) : OnVertexMenuCommand(id);
  if (id == 32201) return ExecCommand(503, 0);
  return ExecCommand(id, 0);
}

// ---- Focus, timers, scrolling -------------------------------------------------------------------

void GxWindow::OnSetFocus() {
  hasFocus_ = true;
  g_focused = this;
  if (!running_) selectionState_ = selectionAllowed_;
}

void GxWindow::OnKillFocus() {
  hasFocus_ = false;
  selectionState_ = 0;
  if (g_focused == this) g_focused = nullptr;
  RestorePicture();
}

void GxWindow::OnMouseLeave() {
  mouseOutside_ = true;
  RestorePicture();
}

void GxWindow::StartCursorTimer() {
  if (widget_) widget_->CursorTimer().start();
}

bool GxWindow::CursorTimerRunning() const { return widget_ && widget_->CursorTimer().isActive(); }

bool GxWindow::OnTimer(int id) {
  if (id == 349) {
    if (widget_) widget_->Blink();
    return true;
  }
  if (id != 350) return false;
  // A tick queued before the timer stopped is no tick.
  if (!widget_ || !widget_->CursorTimer().isActive()) return true;
  const QPoint p = widget_->mapFromGlobal(QCursor::pos());
  if (p.x() > 0 && p.x() < static_cast<int>(PixelWidth()) && p.y() > 0 && p.y() < static_cast<int>(PixelHeight())) {
    widget_->CursorTimer().stop();
    if (GxEvent* ev = GetEventRec(117); ev && ev->Prepare(true)) {
      ev->window = this;
      ev->Raise();
    }
  }
  return true;
}

void GxWindow::OnHScroll(int code, int position) {
  if (previewMode) return;
  PushZoomHistory(2);
  Scroll(false, code, position - hScroll_.position);
  UpdateScrollBars();
  Redraw();
}

void GxWindow::OnVScroll(int code, int position) {
  if (previewMode) return;
  PushZoomHistory(3);
  Scroll(true, code, position - vScroll_.position);
  UpdateScrollBars();
  Redraw();
}

// ---- Drawing aids ------------------------------------------------------------------------------

bool GxWindow::ToggleDrawingAid(int id) {
  switch (id) {
    case 1011:
      gridPrm->gridOn = gridPrm->gridOn ? 0 : 1;
      gridPrm->NotifyChanged(371);
      Redraw();
      return true;
    case 1012:
      gridPrm->snapOn = gridPrm->snapOn ? 0 : 1;
      gridPrm->NotifyChanged(370);
      return true;
    case 1014: {
      GxOsnapPrm& o = *osnapPrm;
      const bool on = (o.oneShot != 0 && o.oneShot != 1024) || (o.on && o.modes != 0);
      if (on) {
        o.on = 0;
        o.oneShot = 0;
      } else {
        o.on = 1;
        if (o.oneShot == 1024) o.oneShot = 0;
      }
      o.NotifyChanged();
      Redraw();
      return true;
    }
    case 1015:
      polarPrm->on = polarPrm->on ? 0 : 1;
      if (!polarPrm->on) {
        // Off also forgets the tracking point, so no stale line stays behind.
        polarPrm->trackValid = 0;
        prevTrack = {};
      }
      polarPrm->NotifyChanged();
      return true;
    case 1016:
      orthoPrm->on = orthoPrm->on ? 0 : 1;
      NotifyOrtho();
      return true;
    default:
      return false;
  }
}

void GxWindow::RunKeyMapEntry(int command, int parameter) {
  if (!ToggleDrawingAid(command)) ExecCommand(command, parameter);
}

// ---- Keyboard ---------------------------------------------------------------------------------

bool GxWindow::HandleTabKey(bool, bool) {
  if (!gx::Library().tabKeyOption) return true;
  GxValueRequest r;
  r.title = u"Value";
  r.owner = View();
  r.maxLength = 256;  // 255 characters, a keyword or a text as long as the command line takes
  // Beside the cursor, where the operator is looking.
  if (widget_) {
    const QPoint g = widget_->mapToGlobal(QPoint(cursorPixel.x + 10, cursorPixel.y + 10));
    r.x = g.x();
    r.y = g.y();
  }
  if (running_) {
    r.prompt = prompt_;
    if (ValueInputService().Ask(r) && running_) {
      running_->OnText(r.text);
      CheckCommandExit();
    }
    TakeFocus();
    return true;
  }
  r.prompt = GetLangStr(u"CMD_BYTAB");
  if (ValueInputService().Ask(r)) {
    if (GxViewCommand* cmd = FindCommand(r.text, true)) {
      ExecCommand(cmd->Id(), 0);
    } else {
      MsgBox(UnknownCommandText(r.text), gx::kMbOk | gx::kMbIconError);
    }
  }
  TakeFocus();
  return true;
}

bool GxWindow::HandleGripValueKey() {
  GxSelSet& sel = block_->Selection();
  const GxGrip& g = sel.grips[static_cast<std::size_t>(sel.currentGrip)];
  const GxDrawing* d = GetDrawing();
  GxValueRequest r;
  r.title = u"Value";
  r.owner = View();
  r.maxLength = 256;  // 255 characters, a keyword or a text as long as the command line takes
  int mode = 0;  // 0 position, 1 angle, 2 radius
  if (g.kind >= 1 && g.kind <= 3) {
    mode = 1;
    r.prompt = GetLangStr(u"GRIP_ANG");
    if (d) r.text = d->FormatAngle(g.angle, -1, true);
  } else if (g.kind == 6) {
    mode = 2;
    r.prompt = GetLangStr(u"GRIP_RAD");
    if (d) r.text = d->FormatLength(g.point.DistanceTo(g.basePoint));
  } else {
    r.prompt = GetLangStr(u"GRIP_POS");
  }
  if (!gx::Library().tabKeyOption) return true;
  if (widget_) {
    const QPoint p = widget_->mapToGlobal(QPoint(cursorPixel.x + 10, cursorPixel.y + 10));
    r.x = p.x();
    r.y = p.y();
  }
  if (ValueInputService().Ask(r)) {
    CGePoint target;
    bool ok = false;
    double v = 0.0;
    if (mode == 1) {
      ok = d && d->ParseAngle(r.text, v);
      if (ok) {
        const double len = std::max(g.point.DistanceTo(g.basePoint), Scale() * 32);
        target = {g.basePoint.x + len * std::cos(v), g.basePoint.y + len * std::sin(v)};
      }
    } else if (mode == 2) {
      ok = ReadNumber(r.text, v) && v >= 0;
      if (ok) target = {g.basePoint.x + v * std::cos(g.angle), g.basePoint.y + v * std::sin(g.angle)};
    } else if (!r.text.empty() && r.text.front() == u'@') {
      CGePoint off;
      ok = ParsePair(std::u16string_view(r.text).substr(1), off);
      target = {g.basePoint.x + off.x, g.basePoint.y + off.y};
    } else {
      ok = ParsePair(r.text, target);
    }
    // A value that does not read leaves the grip where it is.
    if (ok) {
      DropGrips(target, false, false);
      BeginPicking();
    }
  }
  TakeFocus();
  return true;
}

bool GxWindow::HandleFixedKey(int vk, bool ctrl, bool shift) {
  switch (vk) {
    case gx::kVkEscape:
      if (running_) FinishCommand(1, 1);
      StopInteraction(true, true);
      return true;
    case gx::kVkLeft: return ExecCommand(407, 0);
    case gx::kVkUp: return ExecCommand(409, 0);
    case gx::kVkRight: return ExecCommand(408, 0);
    case gx::kVkDown: return ExecCommand(410, 0);
    case gx::kVkAdd: return ExecCommand(401, 0);
    case gx::kVkSubtract: return ExecCommand(402, 0);
    default: break;
  }
  if (ctrl && !shift && vk == 'A') {
    if (!block_) return false;
    block_->SelectAll();
    Redraw();
    UpdatePropSheet(true);
    return true;
  }
  if (ctrl && shift && vk == 'V') {
    ShowAbout();
    return true;
  }
  if (printPreview_) {
    if (vk == gx::kVkReturn) ExecCommand(3, 0);
    return true;
  }
  if (vk == gx::kVkSpace && comparisonPicture_) {
    ToggleComparisonOriginal();
    Redraw();
    return true;
  }
  return false;
}

void GxWindow::OnKeyDown(int vk, unsigned data) {
  if (previewMode) return;
  const GxKeyState& keys = KeyState();
  const bool ctrl = keys.ctrl;
  const bool shift = keys.shift;
  gxview::EventScope scope(111);

  if (vk == gx::kVkTab) {
    // Without a grip to type for, Tab is the input dialog's key (or nothing).
    if (!(block_ && block_->Selection().currentGrip >= 0)) {
      HandleTabKey(ctrl, shift);
      return;
    }
  }
  // Step triangulation owns its keys, after the host's begin procedure saw them.
  if (g_keyFilter && g_keyFilter(*this, vk, shift, ctrl)) return;
  if (block_ && block_->Selection().count == 1 && vk == gx::kVkSpace) {
    // Space belongs to the single selected entity: a QR code steps its mask and is
    // let go, so the next Space starts a fresh pick; a selection that holds no live
    // entity any more is let go too.
    const std::vector<GxDbEntity*> selected = block_->Selection().Entities();
    GxDbEntity* one = selected.size() == 1 ? selected.front() : nullptr;
    if (!one || one->IsErased()) {
      ClearInteraction(false);
      return;
    }
    GxSelectedSpaceHandler handler = SelectedSpaceHandler();
    if (handler && handler(*this, one, ctrl)) ClearInteraction(false);
    return;
  }
  // With something selected the nudge keys move the selection before the host or
  // the key map (Home and Page Up/Down are key-map keys too) see them.
  if (block_ && block_->Selection().count > 0 && options.nudge && NudgeSelection(vk, shift, ctrl)) return;
  if (GxEvent* ev = GetEventRec(111); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->block = block_;
    ev->drawing = GetDrawing();
    ev->ints[0] = vk;
    ev->ints[1] = static_cast<std::int32_t>(data);
    ev->ints[2] = shift ? 1 : 0;
    ev->ints[3] = ctrl ? 1 : 0;
    ev->ints[4] = cursorPixel.x;
    ev->ints[5] = cursorPixel.y;
    ev->doubles[0] = cursorWorld.x;
    ev->doubles[1] = cursorWorld.y;
    if (ev->Raise() != 0) return;
  }
  if (vk == gx::kVkTab && block_ && block_->Selection().currentGrip >= 0) {
    HandleGripValueKey();
    return;
  }
  const char16_t ch = Upper(TranslateKey(vk, shift, keys.capsLock));
  const int modifier = (shift ? gx::kModShift : 0) | (ctrl ? gx::kModCtrl : 0);
  int command = 0;
  int parameter = 0;
  const bool bound = ch ? TheKeyMap().Lookup(ch, true, modifier, &command, &parameter)
                        : TheKeyMap().Lookup(vk, false, modifier, &command, &parameter);
  if (bound) {
    RunKeyMapEntry(command, parameter);
    return;
  }
  if (vk == gx::kVkSpace || vk == gx::kVkReturn) {
    if (vk == gx::kVkReturn && running_ && running_->Id() == 205) {
      if (running_->OnEnter()) {
        CheckCommandExit();
        TakeFocus();
        return;
      }
      // Enter ends a polyline only once it has a segment.
      if (running_->VertexCount() >= 2) {
        FinishCommand(0, 0);
        TakeFocus();
      }
      return;
    }
    const std::u16string line = typedText_;
    typedText_.clear();
    SetCmdLineText({});
    RunCommandLine(line);
  } else if (ch && typedText_.size() < kMaxTyped) {
    // Any key with a character types it, Ctrl held or not; a host's own shortcut
    // never arrives here (the toolkit gives it to the host's action first).
    typedText_.push_back(ch);
    SetCmdLineText(typedText_);
  }
  if (hasFocus_) HandleFixedKey(vk, ctrl, shift);
}
