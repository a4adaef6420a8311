/*
 * Translates Qt key codes into the engine's virtual-key codes with one stateless function. Keypad
 * keys are tried first, then the letter, digit and function-key ranges, then a table of single
 * keys and shifted symbols.
 */
#include "engine/view/qt_keys.h"

#include <Qt>

#include "engine/view/key_map.h"

// The keypad block has to come first, because the same Qt code means a different key there:
// Key_Asterisk gives kVkMultiply with keypad set and '8' without it. Keypad keys not matched there
// fall through to the common part, so keypad Enter still becomes kVkReturn.
int VirtualKeyOf(int k, bool keypad) {
  if (keypad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return gx::kVkNumpad0 + (k - Qt::Key_0);
    switch (k) {
      case Qt::Key_Asterisk: return gx::kVkMultiply;
      case Qt::Key_Plus: return gx::kVkAdd;
      case Qt::Key_Minus: return gx::kVkSubtract;
      case Qt::Key_Period: case Qt::Key_Comma: return gx::kVkDecimal;
      case Qt::Key_Slash: return gx::kVkDivide;
      default: break;  // arrows, Home, Enter and the rest of the keypad as usual
    }
  }
  // Qt numbers letters, digits and function keys consecutively, so an offset is enough: Key_F5
  // gives kVkF1 + 4. Letters come out as capitals whether or not Shift is held.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return gx::kVkF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return gx::kVkBack;
    // Qt reports Shift+Tab as Key_Backtab, so both codes must lead to the same key.
    case Qt::Key_Tab: case Qt::Key_Backtab: return gx::kVkTab;
    case Qt::Key_Return: case Qt::Key_Enter: return gx::kVkReturn;
    case Qt::Key_Shift: return gx::kVkShift;
    case Qt::Key_Control: return gx::kVkControl;
    case Qt::Key_CapsLock: return gx::kVkCapital;
    case Qt::Key_Escape: return gx::kVkEscape;
    case Qt::Key_Space: return gx::kVkSpace;
    case Qt::Key_PageUp: return gx::kVkPrior;
    case Qt::Key_PageDown: return gx::kVkNext;
    case Qt::Key_End: return gx::kVkEnd;
    case Qt::Key_Home: return gx::kVkHome;
    case Qt::Key_Left: return gx::kVkLeft;
    case Qt::Key_Up: return gx::kVkUp;
    case Qt::Key_Right: return gx::kVkRight;
    case Qt::Key_Down: return gx::kVkDown;
    case Qt::Key_Insert: return gx::kVkInsert;
    case Qt::Key_Delete: return gx::kVkDelete;
    // Shifted symbols come as their own Qt keys; the key under them is meant.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // From here on each pair is the plain and the shifted character of one key on a US layout.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return gx::kVkOem1;
    case Qt::Key_Equal: case Qt::Key_Plus: return gx::kVkOemPlus;
    case Qt::Key_Comma: case Qt::Key_Less: return gx::kVkOemComma;
    case Qt::Key_Minus: case Qt::Key_Underscore: return gx::kVkOemMinus;
    case Qt::Key_Period: case Qt::Key_Greater: return gx::kVkOemPeriod;
    case Qt::Key_Slash: case Qt::Key_Question: return gx::kVkOem2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return gx::kVkOem3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return gx::kVkOem4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return gx::kVkOem5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return gx::kVkOem6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return gx::kVkOem7;
    default: return 0;
  }
}
