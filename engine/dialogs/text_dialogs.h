#pragma once
// The text object dialogs that set up a single-line text before a text command
// places it: `DlgText` (1951) for a stroke-font text and `DlgTextWin` (1952) for a
// TrueType text. Style and alignment reach the entity when chosen; the other
// fields only through a successful OK.

#include <string>

class GxDbText;
class GxDbTextWin;
class GxDrawing;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// Which values the text command still asks for in the view after a confirmed
/// dialog; all on at library start, the user's last choice afterwards.
struct TextOnScreen {
  bool insertion = true;
  bool height = true;
  bool rotation = true;
};
TextOnScreen& TextDialogOnScreen();
TextOnScreen& TextWinDialogOnScreen();

/// The typed fields of the two dialogs.
struct TextFields {
  std::u16string text, x, y, z, height, width, rotation, oblique;
  bool upsideDown = false;
  bool backward = false;
};

/// Number of alignment entries (`DlgTextWin` lists the first nine).
inline constexpr int kTextAlignEntries = 11;
/// The alignment code of a list entry (9 and 10 give 11 and 12); -1 outside.
int TextAlignOfEntry(int entry);
/// The entry showing a code, -1 when none does.
int TextAlignEntryOf(int code);

/// The fields as the dialog fills them (0 height or width shows the style's).
TextFields TextFieldsOf(const GxDrawing& drawing, const GxDbText& text);
TextFields TextFieldsOf(const GxDrawing& drawing, const GxDbTextWin& text);
/// OK: false when the text is empty (or, for `GxDbText`, spaces only). A refused
/// text leaves the entity's text as it was.
bool ApplyTextFields(const GxDrawing& drawing, GxDbText& text, const TextFields& fields);
bool ApplyTextFields(const GxDrawing& drawing, GxDbTextWin& text, const TextFields& fields);

/// Runs the dialog over the window's drawing; true when confirmed.
bool DlgText(GxWindow& window, GxDbText& text);
bool DlgTextWin(GxWindow& window, GxDbTextWin& text);

}  // namespace gx::dlg
