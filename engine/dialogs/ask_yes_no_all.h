#pragma once
// The four-answer question (dialog 1920): Yes 902, Yes to All 903, No 904,
// No to All 905; Esc answers 2 and the close box 16.

#include <string_view>

class QWidget;

namespace gx::dlg {

/// Top-left corner that centres a dialog of the size over the owner's rectangle,
/// halves taken towards minus infinity (owners may sit left of or above the screen).
void AskCorner(int ownerLeft, int ownerTop, int ownerW, int ownerH, int w, int h, int& left, int& top);

int DlgAskYesNoAll(QWidget* owner, std::u16string_view caption, std::u16string_view text);

}  // namespace gx::dlg
