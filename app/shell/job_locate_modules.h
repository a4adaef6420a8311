#pragma once
// Locate modules made from the blocks: one module per block in one step, and the
// selection of one module's contours for the production dialogs.

#include <array>

#include "app/shell/job_context.h"

/// Engine colour numbers of locate modules by colour number 0..20.
inline constexpr std::array<int, 21> kModuleColours = {7,  1,  2,  3,   4,   8,   11,  33,  44,  55, 64,
                                                       70, 101, 136, 153, 183, 192, 203, 221, 225, 236};

/// The colour number of block i (1-based): 1..19, then 1..20 repeating.
int ModuleColourNumber(int blockIndex);
/// One-key add (2010): every block becomes its own module (number i + 1) with the
/// Mark contours inside it; the number of modules made.
int AddModulePerBlock(TJobContext& context);
/// Selects the usable contours of one module (block mode only); the number selected.
int SelectModuleDrills(TJobContext& context, int module);
