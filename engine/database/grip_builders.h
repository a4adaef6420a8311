#pragma once
// The grip builders entity types registered (RegisterGripBuilder, sel_set.h).

#include <cstdint>

#include "engine/database/sel_set.h"

/// The builder registered for the type code, or none.
GxGripBuilder FindGripBuilder(std::int16_t typeCode);
