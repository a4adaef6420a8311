/*
 * Looks up a key in the engine context's language table and returns the text as a separate string.
 */
#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"

std::u16string GetLangStr(std::u16string_view key) { return std::u16string(EngineCtx().langTable.GetText(key)); }
