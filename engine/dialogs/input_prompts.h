#pragma once
// The two one-line prompts: the text prompt (dialog 1901: title, prompt line,
// field, OK and Cancel) and the value prompt (dialog 1988: title and field only;
// Enter confirms, Esc cancels). Neither checks what is typed: the caller does.

#include <string>
#include <string_view>

class QWidget;

namespace gx::dlg {

/// The text prompt. `x`, `y` are client coordinates of the owner; both below 0:
/// centred on the owner, otherwise one below 0 is taken unconverted as a screen
/// point. `text` holds the initial text and, when confirmed, the typed text cut to
/// `n` - 1 characters (n counts the terminating zero). True when confirmed.
bool DlgInputText(QWidget* owner, int x, int y, std::u16string_view title, std::u16string_view prompt,
                  std::u16string& text, int n);
/// The value prompt at the owner's client point (always converted).
bool DlgInputValue(QWidget* owner, int x, int y, std::u16string_view title, std::u16string& text, int n);

/// Where the text prompt opens: the point, or centred on the owner rectangle
/// (halves truncated toward zero).
struct PromptRect {
  int left = 0, top = 0, width = 0, height = 0;
};
void TextPromptCorner(const PromptRect& owner, int x, int y, int dialogW, int dialogH, int& left, int& top);
/// The confirmed text: at most n - 1 characters.
std::u16string CutToBuffer(std::u16string_view text, int n);

/// Makes the view's value questions (its Tab key, grip values, command values)
/// use these prompts.
void InstallInputPrompts();

}  // namespace gx::dlg
