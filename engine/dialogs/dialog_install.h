#pragma once
// Puts the engine dialogs in place of the stand-ins below them: the view's one-shot
// commands, its value prompts and the property window's colour rows.

namespace gx::dlg {

/// The library's load stage: forgets remembered dialog places and installs the
/// dialogs. Installing twice changes nothing.
void InstallEngineDialogs();

}  // namespace gx::dlg
