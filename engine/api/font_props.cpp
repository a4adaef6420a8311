/*
 * Answers property reads for two kinds of font handle, the available-font entries and the loaded
 * fonts, by placing the value in the shared property register. InstallFontProps registers FontGet
 * for the font owner, with null in place of a second handler. A handle of neither kind, an unknown
 * id or an unsuitable type gives 0.
 */
#include "engine/api/font_props.h"

#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"

namespace gx {
namespace {

int FontGiveText(int type, std::u16string_view text) {
  if (type != kPropString) return 0;
  PropRegister().SetText(text);
  return 1;
}

// Fills both the bool and the integer field, so a flag can be asked for as either type.
int FontGiveBool(int type, bool value) {
  if (type != kPropBool && type != kPropInt) return 0;
  PropRegister().boolValue = value ? 1 : 0;
  PropRegister().intValue = value ? 1 : 0;
  return 1;
}

int FontGet(void* handle, int id, int type) {
  // Entries are tried first and return from their own switch, so ids 604, 605 and 607 give 0 for
  // them.
  if (void* entry = ResolveHandle(ObjectKind::kAvailableFont, handle)) {
    const auto* f = static_cast<const GxAvaFont*>(static_cast<const CQvObject*>(entry));
    switch (id) {
      case 601: return FontGiveText(type, f->file);
      case 602: return FontGiveText(type, f->name);
      case 603: return FontGiveBool(type, !f->trueType);
      case 606: return FontGiveBool(type, f->trueType);
      default: return 0;
    }
  }
  handle = ResolveHandle(ObjectKind::kFont, handle);
  if (!handle) return 0;
  // The untyped handle is cast to CQvObject before the font type, because a void pointer has to be
  // cast back to the type it was made from.
  const auto* f = static_cast<const CQvFont*>(static_cast<const CQvObject*>(handle));
  switch (id) {
    case 601: return FontGiveText(type, f->fileName);
    case 602: return FontGiveText(type, f->name);
    case 603: return FontGiveBool(type, !f->trueType);
    case 604:
      if (type != kPropDouble) return 0;
      PropRegister().doubleValue = f->divisor;
      return 1;
    case 605: return FontGiveBool(type, f->outline);
    // For a loaded font 606 reports pointFlags, while for an available entry the same id reports
    // trueType.
    case 606: return FontGiveBool(type, f->pointFlags);
    case 607:
      if (type != kPropInt) return 0;
      PropRegister().intValue = static_cast<std::int32_t>(f->CharCount());
      return 1;
    default: return 0;
  }
}

}  // namespace

void InstallFontProps() { SetPropHandlers(PropOwner::kFont, &FontGet, nullptr); }

}  // namespace gx
