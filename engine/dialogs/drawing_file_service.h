#pragma once
// The engine's answer to the open, save and recent-files dialogs of the drawing
// and recent-files exports.

namespace gx::dlg {

/// Installs the dialogs in place of the headless answers; boxes and progress stay
/// with the headless service, which shows none.
void InstallDrawingFileDialogs();

}  // namespace gx::dlg
