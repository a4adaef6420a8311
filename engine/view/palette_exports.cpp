// The palette lookup export: plug-ins match palette colours against true colours.
#include "engine/api/entry_guard.h"
#include "engine/api/vextral64.h"
#include "engine/view/palette.h"

GX_API int gxColorGetPalette(int index, int* red, int* green, int* blue) {
  GX_ENTRY_GUARD();
  if (red == nullptr || green == nullptr || blue == nullptr) return 0;
  *red = *green = *blue = 0;
  // 7 is the foreground colour, which is no palette colour of its own.
  if (index < 1 || index > 255 || index == 7) return 0;
  const GxRgb c = PaletteEntry(index);
  *red = static_cast<int>(c & 0xFF);
  *green = static_cast<int>((c >> 8) & 0xFF);
  *blue = static_cast<int>((c >> 16) & 0xFF);
  return 1;
}
