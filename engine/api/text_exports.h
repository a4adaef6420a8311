// Exports that create single-line texts in a block. Declared in the public header's
// text section; this header keeps them together for the engine's own code.
#ifndef VEXTRAL64_TEXT_EXPORTS_H
#define VEXTRAL64_TEXT_EXPORTS_H

#include "engine/api/vextral64.h"

#endif
