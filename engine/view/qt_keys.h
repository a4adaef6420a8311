#pragma once
// Qt key codes to the virtual-key codes the engine's key handling and key map use.

/// The virtual-key code of a Qt key (Qt::Key); `keypad` for keys of the numeric
/// keypad. 0 for keys the engine does not know.
int VirtualKeyOf(int qtKey, bool keypad);
