#pragma once
// Read-only properties 601-629 of fonts and of the entries of the available-font list.

namespace gx {

/// Installs the font property handler with the dispatcher.
void InstallFontProps();

}  // namespace gx
