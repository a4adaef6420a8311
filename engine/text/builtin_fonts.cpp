/*
 * Maps a font resource id to the image linked into the program, returning its address and storing
 * its length in size.
 */
#include <cstddef>

#include "engine/text/font_registry.h"

// The images, generated into the build from engine/text/fonts.
extern const unsigned char kBuiltInFont_simplex[];
extern const std::size_t kBuiltInFontSize_simplex;
extern const unsigned char kBuiltInFont_complex[];
extern const std::size_t kBuiltInFontSize_complex;
extern const unsigned char kBuiltInFont_monotxt[];
extern const std::size_t kBuiltInFontSize_monotxt;

// The images are static arrays, so the caller must not free them.
const unsigned char* BuiltInFontImage(int resourceId, std::size_t& size) {
  switch (resourceId) {
    case GxFontReg::kResSimplex: size = kBuiltInFontSize_simplex; return kBuiltInFont_simplex;
    case GxFontReg::kResComplex: size = kBuiltInFontSize_complex; return kBuiltInFont_complex;
    case GxFontReg::kResMonotxt: size = kBuiltInFontSize_monotxt; return kBuiltInFont_monotxt;
    // An unknown id also sets size, so no stale length remains.
    default: size = 0; return nullptr;
  }
}
