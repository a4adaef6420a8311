// Exports that create hatches and shape fills, build a hatch's pattern and
// boundary and read its loops back. Declared in the public header's hatch
// section; this header keeps them together for the engine's own code.
#ifndef VEXTRAL64_HATCH_EXPORTS_H
#define VEXTRAL64_HATCH_EXPORTS_H

#include "engine/api/vextral64.h"

#endif
