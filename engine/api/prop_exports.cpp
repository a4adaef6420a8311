// The property exports: fill the register, dispatch, hand back the register field
// of the export's type. A failed get leaves the whole register cleared, so a host
// never reads a value that an earlier call left behind. A handle that is no live
// engine object at all (freed, or never one) also sets error code 1: a get answers
// 0 on failure, which is a valid value, so without it a host could not tell a
// stale handle from a real zero. Other refusals leave the error code as it was.

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"

namespace {

// Runs the get dispatcher and clears the register when it failed (the null-handle
// register ids keep what they answer).
int ReportStale(GXHANDLE object, int result) {
  if (result == 0 && object != nullptr) {
    const bool live = gx::IsToken(object) ? gx::ResolveAnyHandle(object) != nullptr : gx::IsLiveAnyKind(object);
    if (!live) gx::SetErrorCode(1);
  }
  return result;
}

int Get(GXHANDLE object, int id, int type) {
  const int result = gx::DispatchGet(object, id, type);
  if (result == 0) gx::PropRegister().Clear();
  return ReportStale(object, result);
}

int Put(GXHANDLE object, int id, int type) { return ReportStale(object, gx::DispatchPut(object, id, type)); }

}  // namespace

GX_API int gxPropPutStr(GXHANDLE object, int id, const char16_t* text) try {
  GX_ENTRY_GUARD();
  gx::PropRegister().SetText(text ? std::u16string_view(text) : std::u16string_view());
  // Id 24 with no object is the host's scratch text: it simply stays in the register.
  if (object == nullptr && id == 24) return 1;
  return Put(object, id, gx::kPropString);
} GX_EXPORT_CATCH()

GX_API int gxPropPutFloat(GXHANDLE object, int id, double value) try {
  GX_ENTRY_GUARD();
  // No property means anything by a value that is not finite; the host is told so.
  GX_FINITE(value);
  gx::PropRegister().doubleValue = value;
  return Put(object, id, gx::kPropDouble);
} GX_EXPORT_CATCH()

GX_API int gxPropPutHandle(GXHANDLE object, int id, GXHANDLE value) try {
  GX_ENTRY_GUARD();
  // The register holds the object a handle names; a value that is no engine
  // handle (a host's own pointer, an icon) stays as it is, and a stale one is refused.
  // A record's handle (a layer, a line type: most handle puts) is resolved as one:
  // the value conversion then knows it is a live record without a second look-up in
  // the registry.
  void* record = gx::IsToken(value) ? gx::LiveRecord(gx::ResolveHandle(gx::ObjectKind::kTableRecord, value)) : nullptr;
  void* resolved = record ? record : gx::ResolveAnyHandle(value);
  if (value != nullptr && resolved == nullptr) {
    gx::SetErrorCode(1);
    return 0;
  }
  gx::GxPropRegister& reg = gx::PropRegister();
  reg.handleValue = resolved;
  reg.checkedRecord = record;
  const int result = Put(object, id, gx::kPropHandle);
  // Only this put may rely on the check: the record can be freed after it.
  reg.checkedRecord = nullptr;
  return result;
} GX_EXPORT_CATCH()

GX_API int gxPropPutInt(GXHANDLE object, int id, int value) try {
  GX_ENTRY_GUARD();
  gx::PropRegister().intValue = value;
  gx::PropRegister().wideValue = value;
  return Put(object, id, gx::kPropInt);
} GX_EXPORT_CATCH()

GX_API int gxPropPutBool(GXHANDLE object, int id, int value) try {
  GX_ENTRY_GUARD();
  gx::PropRegister().intValue = value != 0 ? 1 : 0;
  gx::PropRegister().boolValue = value != 0 ? 1 : 0;
  return Put(object, id, gx::kPropBool);
} GX_EXPORT_CATCH()

GX_API const char16_t* gxPropGetStr(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD_OR(u"");
  Get(object, id, gx::kPropString);
  return gx::PropRegister().text;
} GX_EXPORT_CATCH_OR(u"")

GX_API int gxPropGetStr2(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD();
  if (Get(object, id, gx::kPropString) == 0) return 0;
  return static_cast<int>(gx::PropRegister().Text().size());
} GX_EXPORT_CATCH()

GX_API int gxPropGetChar(int index) try {
  GX_ENTRY_GUARD();
  if (index < 0 || index >= static_cast<int>(gx::kPropTextCapacity)) return 0;
  return gx::PropRegister().text[index];
} GX_EXPORT_CATCH()

GX_API double gxPropGetFloat(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD();
  Get(object, id, gx::kPropDouble);
  return gx::PropRegister().doubleValue;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPropGetHandle(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD();
  Get(object, id, gx::kPropHandle);
  return gx::HandleOf(gx::PropRegister().handleValue);
} GX_EXPORT_CATCH()

GX_API int gxPropGetInt(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD();
  Get(object, id, gx::kPropInt);
  return gx::PropRegister().intValue;
} GX_EXPORT_CATCH()

GX_API int gxPropGetBool(GXHANDLE object, int id) try {
  GX_ENTRY_GUARD();
  Get(object, id, gx::kPropBool);
  return gx::PropRegister().boolValue;
} GX_EXPORT_CATCH()
