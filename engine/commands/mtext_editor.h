#pragma once
// The multi-line text editor the drawing commands (MTEXT, LEADER) ask for a text:
// a replaceable slot, filled by the engine's editor dialog where there is one.

#include <functional>
#include <string>
#include <string_view>

class GxWindow;

/// Asks the user for a multi-line text: the window that owns the editor, its
/// title, the text offered (replaced by the answer) and the most characters kept
/// (terminator included). True when confirmed.
using GxMTextEditor =
    std::function<bool(GxWindow& owner, std::u16string_view title, std::u16string& text, int capacity)>;
/// Installs the editor the commands open; an empty one restores the stand-in,
/// which answers "cancelled" until the engine's editor dialog takes its place.
void SetMTextEditor(GxMTextEditor editor);
/// Opens the installed editor; the answer is cut to the capacity.
bool EditMText(GxWindow& owner, std::u16string_view title, std::u16string& text, int capacity);
