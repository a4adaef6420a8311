#pragma once
// The command-line window a host places beside a view window: the history of
// command messages on top and one line with the prompt and the typed text below.
// The view window it is attached to owns the texts and pushes them in.

#include <cstdint>
#include <memory>

#include "engine/core/object_markers.h"

class GxCommandPane;

struct GxCmdWindow {
  GxCmdWindow();
  ~GxCmdWindow();
  GxCmdWindow(const GxCmdWindow&) = delete;
  GxCmdWindow& operator=(const GxCmdWindow&) = delete;

  std::int32_t marker = gx::kMarkCmdWindow;
  void* frame = nullptr;  // guarded pointer to the frame widget; null once the host destroyed it
  int lineHeight = 0;     // text height of the font + 3
  std::unique_ptr<GxCommandPane> pane;

  bool HasFrame() const;
};

namespace gx {
/// The command-line window of a handle, or null.
GxCmdWindow* CmdWindowOfHandle(void* handle);
/// Properties 11001-11003 of the panes (11001: the command line shown; 11002 and
/// 11003 go to the property window).
int GetPaneProp(void* handle, int id, int type);
int PutPaneProp(void* handle, int id, int type);
}  // namespace gx
