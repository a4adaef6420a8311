#pragma once
// What the text subsystem adds to the engine's start-up: its entity kinds, the
// table records they use, and the fonts.

#include <string>

namespace gx::text {

/// Joins the text entities to the block's factory and the usage recount.
void RegisterTextEntities();
/// Loads the three built-in stroke fonts ("simplex" is the default).
void AddBuiltInFonts();

}  // namespace gx::text
