#include "engine/view/paste_command.h"

#include <charconv>
#include <string>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/popup_menu.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

GxPasteCommand::GxPasteCommand(GxWindow* owner) : GxViewCommand(303, u"CBPASTE", u"CMD_CBPASTE", owner) {
  // The paste point snaps like any other picked point.
  acceptsSnap = true;
}

bool GxPasteCommand::Start(int) {
  GxWindow* w = Owner();
  if (w->ClipboardHasData()) {
    step = 1;
    w->SetCmdPrompt(GetLangStr(u"CMD_CBPASTE"));
    w->Redraw();
    return true;
  }
  w->MsgBox(GetLangStr(u"PASTE_NODATA"), gx::kMbOk | gx::kMbIconWarning);
  return false;
}

void GxPasteCommand::Finish(int, int) {
  Owner()->Redraw();
  Owner()->TakeFocus();
}

void GxPasteCommand::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxPixel at;
  CGePoint world;
  w->GetCursorPos(at, world);
  w->SetMenuOpen(true);
  const int chosen = CommandMenuService().Show(*w,
                                               {{kMenuResume, GetLangStr(u"CMD_MENU_RESUME"), false},
                                                {0, {}, false},
                                                {kMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}},
                                               at);
  if (chosen < 0) return;  // dismissed: the flag stays, the next click only closes it
  w->SetMenuOpen(false);
  if (chosen == kMenuExit) Exit();
}

void GxPasteCommand::OnMouseMove(GxPaintDevice&, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  if (step != 1) return;
  const GxDrawing* d = Owner()->GetDrawing();
  Owner()->SetCursorText(d ? d->FormatLength(p.x) + u", " + d->FormatLength(p.y) : std::u16string());
}

void GxPasteCommand::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) { PasteAt(point); }

void GxPasteCommand::OnText(std::u16string_view text) {
  CGePoint point;
  if (ParseTypedPoint(text, point)) PasteAt(point);
}

void GxPasteCommand::PasteAt(const CGePoint& point) {
  if (!Owner()->ClipboardPaste(&point)) return;  // unreadable data: another click may do
  Exit();
  Owner()->SetMenuOpen(false);
}

std::unique_ptr<GxViewCommand> MakePasteCommand(GxWindow* owner) { return std::make_unique<GxPasteCommand>(owner); }

bool ParseTypedPoint(std::u16string_view text, CGePoint& out) {
  // Numbers are ASCII; anything wider cannot be one.
  std::string s;
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    s.push_back(static_cast<char>(c));
  }
  const std::size_t comma = s.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](std::string_view part, double& v) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.empty()) return false;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    return ec == std::errc() && end == part.data() + part.size();
  };
  CGePoint p;
  if (!number(std::string_view(s).substr(0, comma), p.x) || !number(std::string_view(s).substr(comma + 1), p.y))
    return false;
  out = p;
  return true;
}
