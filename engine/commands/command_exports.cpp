// The host's access to commands: host-defined commands, and ending, messages,
// cursor text and the last click of a running one.

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/commands/command_props.h"
#include "engine/commands/custom_command.h"
#include "engine/database/db_helpers.h"
#include "engine/view/window.h"

namespace {

GxWindow* WindowOfHandle(void* handle) {
  void* window = gx::CheckWindow(handle, gx::Report::kNo);
  return static_cast<GxWindow*>(static_cast<GxWindowHead*>(window));
}

}  // namespace

GX_API GXHANDLE gxCreateCommand(GXHANDLE window, int id, const char16_t* titleKey) try {
  GX_ENTRY_GUARD();
  if (!gx::CheckWindow(window, gx::Report::kYes)) return nullptr;
  if (id < CCmd_CUSTOM::kFirstHostId) return nullptr;
  GxWindow* w = WindowOfHandle(window);
  // A taken id: the new command is made and dropped again, so the host sees its
  // created and deleted steps.
  auto cmd = std::make_unique<CCmd_CUSTOM>(id, titleKey ? std::u16string_view(titleKey) : std::u16string_view(), w);
  GxViewCommand* added = w->AddCommand(std::move(cmd));
  return added ? gx::HandleOf(static_cast<CQvObject*>(added)) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxCmdExit(GXHANDLE command) try {
  GX_ENTRY_GUARD();
  GxViewCommand* c = CheckCommandHandle(command);
  if (!c) return 0;
  c->Exit();
  // Without an input loop around the command the window ends it at once.
  if (GxWindow* w = c->Owner()) w->CheckCommandExit();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxCmdMessage(GXHANDLE command, const char16_t* textKey, int boxType) try {
  GX_ENTRY_GUARD();
  GxViewCommand* c = CheckCommandHandle(command);
  if (!c) return 0;
  return c->MsgBox(textKey ? std::u16string_view(textKey) : std::u16string_view(), static_cast<unsigned>(boxType));
} GX_EXPORT_CATCH()

GX_API int gxCmdCursorText(GXHANDLE command, const char16_t* textKey) try {
  GX_ENTRY_GUARD();
  GxViewCommand* c = CheckCommandHandle(command);
  if (!c || !c->Owner()) return 0;
  c->Owner()->SetCursorText(textKey ? std::u16string_view(textKey) : std::u16string_view());
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxCmdResetLastPt(GXHANDLE command) try {
  GX_ENTRY_GUARD();
  GxViewCommand* c = CheckCommandHandle(command);
  if (!c || !c->Owner()) return 0;
  c->Owner()->ResetLastClick();
  return 1;
} GX_EXPORT_CATCH()
