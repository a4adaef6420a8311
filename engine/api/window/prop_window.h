#pragma once
// The property window a host places beside a view window: a filter list of the
// selected entity types and three tool buttons on top, below them a grid of
// names and values with collapsible groups and in-place editors.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object_markers.h"

class GxPropSheet;

struct CPropWnd {
  CPropWnd();
  ~CPropWnd();
  CPropWnd(const CPropWnd&) = delete;
  CPropWnd& operator=(const CPropWnd&) = delete;

  std::int32_t marker = gx::kMarkPropWindow;
  void* frame = nullptr;  // guarded pointer to the frame widget; null once it is gone
  std::unique_ptr<GxPropSheet> sheet;

  bool HasFrame() const;
  /// The widget of the frame (a QWidget*), none when it is gone.
  void* FrameWidget() const;
};

/// Dialogs the property window opens for its rows; tests replace them.
struct GxPropDialogs {
  /// A text edited in a (multi-line) text dialog; false when cancelled.
  bool (*editText)(void* parent, const std::u16string& title, std::u16string& text, bool multiLine) = nullptr;
  /// A hatch pattern name chosen; false when cancelled.
  bool (*choosePattern)(void* parent, std::u16string& name) = nullptr;
  /// An RGB colour (0x00BBGGRR) chosen, the dialog's top-left corner at the screen point.
  bool (*chooseColor)(void* parent, int x, int y, std::uint32_t& rgb) = nullptr;
};

namespace gx {
/// The property window of a handle, or null.
CPropWnd* PropWndOfHandle(void* handle);
/// Properties 11002 (shown) and 11003 (split ratio) of a property window.
int GetPropWndProp(void* handle, int id, int type);
int PutPropWndProp(void* handle, int id, int type);
/// Replaces the dialogs; a null entry goes back to the Qt dialog.
void SetPropDialogs(const GxPropDialogs& dialogs);
}  // namespace gx
