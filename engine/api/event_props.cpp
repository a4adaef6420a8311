/*
 * Moves values between an event record and the shared property register, chosen by numeric
 * property id. A read copies the field into the register and answers 1 only when the requested
 * type fits the field; a write takes the value the register already holds. Both first pass the
 * handle through CheckEventRecord and answer 0 when it yields null.
 */
#include "engine/api/event_props.h"

#include "engine/api/handle_check.h"
#include "engine/api/prop_register.h"
#include "engine/database/event.h"

namespace gx {
namespace {

// The register is written before the type is compared, so a request for another type answers 0 yet
// still replaces intValue.
int GiveInt(std::int32_t value, int type) {
  PropRegister().intValue = value;
  return type == kPropInt;
}

int GiveHandle(void* value, int type) {
  PropRegister().handleValue = value;
  return type == kPropHandle;
}

}  // namespace

int GetEventProp(void* handle, int id, int type) {
  const GxEvent* record = CheckEventRecord(handle);
  if (record == nullptr) return 0;
  GxPropRegister& reg = PropRegister();
  // The id minus 12021 is the index: 12021 reads ints[0] and 12026 reads ints[5].
  if (id >= 12021 && id <= 12026) return GiveInt(record->ints[id - 12021], type);
  if (id >= 12031 && id <= 12036) {
    reg.doubleValue = record->doubles[id - 12031];
    return type == kPropDouble;
  }
  switch (id) {
    case 12001: return GiveInt(record->id, type);
    case 12002: return GiveInt(static_cast<std::int32_t>(record->userValue), type);
    case 12003: return GiveHandle(record->userPtr, type);
    case 12004: return GiveHandle(record->window, type);
    case 12005: return GiveHandle(record->drawing, type);
    case 12006: return GiveHandle(record->block, type);
    case 12007: return GiveHandle(record->entity, type);
    case 12008: return GiveHandle(record->handle1, type);
    case 12009: return GiveHandle(record->handle2, type);
    case 12010: return GiveInt(record->intValue, type);
    case 12041:
      reg.SetText(record->text1);
      return type == kPropString;
    case 12042:
      reg.SetText(record->text2);
      return type == kPropString;
    default: return 0;
  }
}

// Only the integer and double ranges can be put, each with its own type; 12010 falls through to 0.
int PutEventProp(void* handle, int id, int type) {
  GxEvent* record = CheckEventRecord(handle);
  if (record == nullptr) return 0;
  const GxPropRegister& reg = PropRegister();
  if (id >= 12021 && id <= 12026 && type == kPropInt) {
    record->ints[id - 12021] = reg.intValue;
    return 1;
  }
  if (id >= 12031 && id <= 12036 && type == kPropDouble) {
    record->doubles[id - 12031] = reg.doubleValue;
    return 1;
  }
  return 0;
}

}  // namespace gx
