#include "engine/view/paste_command.h"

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
  if (chosen == 0) return;  // dismissed: the flag stays, the next click only closes it
  w->SetMenuOpen(false);     // chosen, or never shown: nothing to close
  if (chosen == kMenuExit) Exit();
}

void GxPasteCommand::OnMouseMove(GxPaintDevice&, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  if (step != 1) return;
  const GxDrawing* d = Owner()->GetDrawing();
  Owner()->SetCursorText(d ? d->FormatLength(p.x) + u", " + d->FormatLength(p.y) : std::u16string());
}

void GxPasteCommand::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) { PasteAt(point); }

void GxPasteCommand::OnText(std::u16string_view text) {
  // The usual typed point: absolute, '@' relative, distance<angle, or b for the last point.
  CGePoint point;
  if (Owner()->ParsePointInput(text, point, true, false)) PasteAt(point);
}

void GxPasteCommand::PasteAt(const CGePoint& point) {
  if (!Owner()->ClipboardPaste(&point)) return;  // unreadable data: another click may do
  Exit();
  Owner()->SetMenuOpen(false);
}

std::unique_ptr<GxViewCommand> MakePasteCommand(GxWindow* owner) { return std::make_unique<GxPasteCommand>(owner); }
