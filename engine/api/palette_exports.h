#pragma once
// The file dialog the palette exports open when they are given no file name. The
// interface opens no window itself: without an installed dialog the choice is
// cancelled.

#include <string>

namespace gx {

/// Asks for a palette file over `parent` (a host widget, or null), starting in
/// `folder`; `save` chooses the save form. True and the path when one was chosen.
using PaletteFileDialog = bool (*)(void* parent, bool save, const std::u16string& folder, std::u16string& path);

void SetPaletteFileDialog(PaletteFileDialog dialog);

}  // namespace gx
