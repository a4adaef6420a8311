// Exports that build shapes and walk their members, and the transform of a shape
// by a transform list. Declared in the public header's shape section; this header
// keeps them together for the engine's own code.
#ifndef VEXTRAL64_SHAPE_EXPORTS_H
#define VEXTRAL64_SHAPE_EXPORTS_H

#include "engine/api/vextral64.h"

#endif
