// The block-reference exports: references added by block record or by block id,
// their attributes, and the search of references by attribute value.
#include "engine/api/vextral64.h"

#include <cstdlib>
#include <string>

#include "engine/api/block_ref_props.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/made_undo.h"
#include "engine/api/prop_bridge.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/raster/block_ref.h"
#include "engine/text/attdef.h"

namespace {
// The subkind asked for is what makes the downcast valid: any other entity must come back as null.
// Nothing is reported, so callers only see the null.
GxDbBlockRef* CheckBlockRef(GXHANDLE handle) {
  return static_cast<GxDbBlockRef*>(gx::CheckEntity(handle, gx::kTypeBlockRef, gx::Report::kNo));
}

// Casts by way of CQvObject, the base type that object handles are made from, before going down to
// GxAttrib.
GxAttrib* CheckAttrib(GXHANDLE handle) {
  return static_cast<GxAttrib*>(static_cast<CQvObject*>(gx::CheckHandle(gx::ObjectKind::kAttribute, handle,
                                                                         gx::kAnySubKind, gx::Report::kNo)));
}

// Attribute handles answer their tag (5503) and value (5505) themselves and every
// other id from their definition; only the value can be set.
int GetAttribProp(void* handle, int id, int type) {
  auto* a = static_cast<GxAttrib*>(
      static_cast<CQvObject*>(gx::ResolveHandle(gx::ObjectKind::kAttribute, handle, gx::kAnySubKind)));
  if (!a) return 0;
  if (id == 5503 || id == 5505) {
    // Tag and value exist only as text. A request for another type fails here and is not passed on
    // to the definition.
    if (type != gx::kPropString) return 0;
    // The text travels through the shared property register; the return value only says whether it
    // was filled.
    gx::PropRegister().SetText(id == 5503 ? a->tag : a->value);
    return 1;
  }
  // The definition may be gone while the attribute remains. Tag and value are still readable then,
  // and every other id answers 0.
  GxDbAttdef* def = a->LiveDefinition();
  return def ? gx::GetEntityProp(def, id, type) : 0;
}

int PutAttribProp(void* handle, int id, int type) {
  auto* a = static_cast<GxAttrib*>(
      static_cast<CQvObject*>(gx::ResolveHandle(gx::ObjectKind::kAttribute, handle, gx::kAnySubKind)));
  if (!a || id != 5505 || type != gx::kPropString) return 0;
  // The caller must have put the new text into the register before this handler runs.
  a->SetValue(gx::PropRegister().Text());
  return 1;
}

// The reference that owns an attribute, found through the blocks of its drawing
// would be costly; the caller of gxBlkRefGetNextAtt names it.
bool OwnsAttrib(const GxDbBlockRef& r, const GxAttrib* a) { return a && r.attribs.Contains(a); }
}  // namespace

namespace gx {
// Connects the two handlers above to attribute handles. They are local to this file, so this call
// is what makes them reachable.
void InstallBlockRefProps() { SetPropHandlers(PropOwner::kAttribute, &GetAttribProp, &PutAttribProp); }
}  // namespace gx

GX_API GXHANDLE gxBlockAddBlockRef(GXHANDLE blockHandle, GXHANDLE blockRecord, double x, double y, double scale,
                                   double rotation) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale, rotation);
  GxDbBlock* into = gx::CheckBlock(blockHandle);
  if (!into) return nullptr;
  // A block the reference cannot name is the null alone: the code tells only the block added to.
  GxDbBlock* referenced = gx::CheckBlock(blockRecord, gx::Report::kNo);
  if (!referenced) return nullptr;
  // The single scale is passed for both axes, so references added here are scaled uniformly.
  return gx::Handle(into->AddBlockRef(referenced, {x, y}, scale, scale, rotation));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddBlockRefID(GXHANDLE blockHandle, int blockId, double x, double y, double scale,
                                     double rotation) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale, rotation);
  GxDbBlock* into = gx::CheckBlock(blockHandle);
  // Id 0 names no block and is refused before any lookup.
  if (!into || blockId == 0) return nullptr;
  return gx::Handle(AddBlockRefById(into, blockId, {x, y}, scale, rotation));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddBlockRefIDH(GXHANDLE blockHandle, const char16_t* blockId, double x, double y,
                                      double scale, double rotation) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale, rotation);
  GxDbBlock* into = gx::CheckBlock(blockHandle);
  if (!into) return nullptr;
  const std::u16string_view text = gx::View(blockId);
  // Sixteen hex digits are exactly 64 bits, so the loop below cannot overflow. Leading zeros count
  // towards the limit.
  if (text.empty() || text.size() > 16) return nullptr;
  std::uint64_t id = 0;
  for (char16_t c : text) {
    // Stays -1 for anything but a hex digit, and one such character refuses the whole text: "0x1F"
    // fails at the x instead of being read as 0.
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return nullptr;
    // For "1F": 1, then 1 * 16 + 15 = 31.
    id = id * 16 + static_cast<std::uint64_t>(digit);
  }
  // Catches texts such as "0000", matching the rule of the integer form.
  if (id == 0) return nullptr;
  // The cast keeps the bit pattern, so an id with its top bit set arrives as a negative number.
  // Such ids are out of reach for gxBlockAddBlockRefID, which takes an int.
  return gx::Handle(AddBlockRefById(into, static_cast<std::int64_t>(id), {x, y}, scale, rotation));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlkRefAddAtt(GXHANDLE refHandle, const char16_t* tag, const char16_t* value) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  // The tag must not be empty. A null value is not refused here, unlike in gxBlkRefPutAttVal.
  if (!r || !tag || !*tag) return nullptr;
  // The lambda's result, the new attribute, comes back through EditState and becomes the returned
  // handle.
  return gx::Handle(gx::EditState(*r, [&] { return r->AddAttrib(tag, gx::View(value)); }));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlkRefGetFirstAtt(GXHANDLE refHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  return r ? gx::Handle(r->FirstAttrib()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlkRefGetNextAtt(GXHANDLE refHandle, GXHANDLE attribHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  if (!r) return nullptr;
  GxAttrib* a = CheckAttrib(attribHandle);
  // NextAttrib is given the attribute alone, so without this test an attribute of another
  // reference would continue the walk in that one's list. A null attribute is refused here too.
  if (!OwnsAttrib(*r, a)) return nullptr;
  return gx::Handle(GxDbBlockRef::NextAttrib(a));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlkRefGetAtt(GXHANDLE refHandle, const char16_t* tag) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  return r && tag ? gx::Handle(r->FindAttrib(tag)) : nullptr;
} GX_EXPORT_CATCH()

GX_API const char16_t* gxBlkRefGetAttVal(GXHANDLE refHandle, const char16_t* tag) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  const GxAttrib* a = r && tag ? r->FindAttrib(tag) : nullptr;
  // "###" answers a bad reference, a null tag and an unknown tag alike, which keeps them apart
  // from an attribute whose value is empty.
  return gx::ReturnText(a ? std::u16string_view(a->value) : std::u16string_view(u"###"));
} GX_EXPORT_CATCH()

GX_API int gxBlkRefPutAttVal(GXHANDLE refHandle, const char16_t* tag, const char16_t* value) try {
  GX_ENTRY_GUARD();
  GxDbBlockRef* r = CheckBlockRef(refHandle);
  if (!r || !tag || !value) return 0;
  // Looked up before the edit starts, so an unknown tag leaves the reference untouched.
  GxAttrib* a = r->FindAttrib(tag);
  if (!a) return 0;
  gx::EditState(*r, [&] {
    a->SetValue(value);
    // The value lives in the attribute, so the reference has to be marked as changed separately,
    // within the same edit.
    r->flags |= gx::kEntChanged;
    return true;
  });
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetBlkRefByTag(GXHANDLE blockHandle, GXHANDLE filterBlock, const char16_t* tag,
                                      const char16_t* value, int select) try {
  GX_ENTRY_GUARD();
  GxDbBlock* in = gx::CheckBlock(blockHandle);
  if (!in || !tag) return nullptr;
  const GxDbBlock* filter = nullptr;
  // Null means no filter. A handle that is given but is not a block ends the call, since carrying
  // on would silently search references to every block.
  if (filterBlock) {
    filter = gx::CheckBlock(filterBlock);
    if (!filter) return nullptr;
  }
  return gx::Handle(FindBlockRefByAttrib(in, filter, tag, gx::View(value), select != 0));
} GX_EXPORT_CATCH()
