#pragma once
// The object snap dialog (1915, one-shot 102), the magnifier dialog (2021, command
// 433) and the line array form (2031, one-shot 204) of the view window.

#include <cstdint>

class GxWindow;

namespace gx::dlg {

/// Mode bits of the ten snap boxes 111 to 120, in box order.
inline constexpr std::uint32_t kSnapBoxBits[10] = {0x2, 0x4, 0x8, 0x1, 0x100, 0x20, 0x200, 0x40, 0x80, 0x10};
/// All ten modes.
inline constexpr std::uint32_t kAllSnapModes = 1023;

/// The window's object snap record edited on a copy; on OK the record takes the
/// copy and the host hears of the change once. Marker colour, marker size and
/// aperture size change the library's settings at once.
bool OsnapDialog(GxWindow& window);
/// The window's magnifier; sizes outside 50 to 500 keep the old ones.
bool MagnifierDialog(GxWindow& window);
/// The line array form: reads nothing and builds nothing.
bool LineMeshDialog(GxWindow& window);

}  // namespace gx::dlg
