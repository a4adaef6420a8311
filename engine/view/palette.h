#pragma once
// The palette lives with the drawing database; the view reads the same table.
#include "engine/database/palette.h"
