#pragma once
// What the window exports share: the window handle checks, the library settings
// a window follows, the window commands and the property handlers of the window
// range (301-499).

#include <string>

#include "engine/api/handle_check.h"

class GxWindow;
class GxDrawing;

namespace gx {

/// The window of a handle that passes the window check (marker and a live view);
/// with Report::kYes the error code becomes 0 or 1.
GxWindow* CheckViewWindow(void* handle, Report report);
/// The window of a handle that carries the window marker, whether or not its view
/// still exists (the property handlers ask no more).
GxWindow* WindowOfHandle(void* handle);
/// The handle a host sees for a window.
void* HandleOfWindow(GxWindow* window);

/// True for a widget of the host's application (a pointer compared, never read).
bool IsHostWidget(const void* widget);

/// Forgets that a window was given a grid to show (the window is going away).
void ForgetGridView(void* window);

/// Copies the library-wide settings a window draws with (point sizes in pixels,
/// the drag options, the linetype display range) into the window.
void SyncLibraryOptions(GxWindow& window);

/// The commands gxWndExeCommand runs itself, before the window's command table:
/// the file commands (1, 2, 5-8) and the layer order window (502).
inline constexpr int kWindowOwnCommands[] = {1, 2, 5, 6, 7, 8, 502};

/// Runs a window command: the view commands (401-410), the magnifier commands
/// (431-439), cancel (1003) and the commands of the window's list. False when the
/// window refuses it or has no command of that id.
bool RunWindowCommand(GxWindow& window, int id, int argument);

/// The drawing operations that window commands 1, 2, 5, 6, 7 and 8 run: those of
/// the drawing exports, which register them. Each returns the export's result and
/// leaves its error code; a missing one makes the command answer 0.
struct WindowFileOps {
  int (*save)(GxDrawing* drawing, const char16_t* name, int flags, void* window) = nullptr;
  int (*load)(GxDrawing* drawing, const char16_t* name, int flags, void* window) = nullptr;
  int (*insert)(GxDrawing* drawing, const char16_t* name, int flags, void* window) = nullptr;
  int (*clear)(GxDrawing* drawing) = nullptr;
};
void RegisterWindowFileOps(const WindowFileOps& ops);
const WindowFileOps& WindowFileOpsInUse();

/// Stores the view's thumbnail (246 x 190) and rectangle in the recent-files entry
/// of the shown drawing's file; the thumbnail only when forced, when the drawing
/// does not keep its thumbnail, or when the entry has none. False without a block,
/// a drawing or a file name.
bool UpdateRecentEntry(GxWindow& window, bool forced);

int GetWindowProp(void* handle, int id, int type);
int PutWindowProp(void* handle, int id, int type);

/// Installs the window, grid and paint-image property handlers and the check that
/// a window's view still exists. Called once when the library loads.
void InstallWindowInterface();

/// The palette exports' file dialog: loading asks with the view's file dialog;
/// saving has no dialog of its own here and is cancelled.
bool AskPaletteFile(void* parent, bool save, const std::u16string& folder, std::u16string& path);

}  // namespace gx
