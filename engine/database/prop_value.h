#pragma once

#include <cstdint>
#include <string>

#include "shared/geometry/ge_point.h"

/// Value types of a property access.
enum GxPropType : int {
  kPropTypeNone = 0,
  kPropTypeInt = 1,
  kPropTypeDouble = 2,
  kPropTypeBool = 3,
  kPropTypeStr = 4,
  kPropTypeInt64 = 5,  // also record ids (handles)
  kPropTypePoint = 6,
};

/// The value register of typed property access: reads fill the slot of their type,
/// writes take their value from it.
struct GxPropValue {
  int type = kPropTypeNone;
  std::int32_t i = 0;
  std::int64_t i64 = 0;
  double d = 0.0;
  bool b = false;
  std::u16string s;
  CGePoint pt;
  /// The object a handle read answers with, when the answer is an object the
  /// caller should get as it is rather than looked up again by its id (ids taken
  /// from files need not be unique across tables).
  const void* object = nullptr;
  /// Further slots this answer fills besides the one of its type (kAlso* bits), so
  /// one property can be read as a number and as a text.
  std::uint8_t also = 0;
  static constexpr std::uint8_t kAlsoInt = 1;
  static constexpr std::uint8_t kAlsoStr = 2;
  static constexpr std::uint8_t kAlsoDouble = 4;
  static constexpr std::uint8_t kAlsoBool = 8;
  static constexpr std::uint8_t kAlsoInt64 = 16;

  static GxPropValue Int(std::int32_t v) {
    GxPropValue p;
    p.type = kPropTypeInt;
    p.i = v;
    return p;
  }
  static GxPropValue Double(double v) {
    GxPropValue p;
    p.type = kPropTypeDouble;
    p.d = v;
    return p;
  }
  static GxPropValue Bool(bool v) {
    GxPropValue p;
    p.type = kPropTypeBool;
    p.b = v;
    return p;
  }
  static GxPropValue Str(std::u16string v) {
    GxPropValue p;
    p.type = kPropTypeStr;
    p.s = std::move(v);
    return p;
  }
  static GxPropValue Ref(std::int64_t id) {
    GxPropValue p;
    p.type = kPropTypeInt64;
    p.i64 = id;
    return p;
  }
};

/// Whether two values are the same. A handle is its record: the name a record
/// answers beside its id is the record's own business, so a renamed record is the
/// same value. Values of the other types keep every slot, which an entity's colour
/// needs (its RGB number stays when the code behind it changes).
inline bool SamePropValue(const GxPropValue& a, const GxPropValue& b) {
  if (a.type != b.type) return false;
  if (a.type == kPropTypeInt64) return a.i64 == b.i64 && a.object == b.object;
  return a.i == b.i && a.i64 == b.i64 && a.d == b.d && a.b == b.b && a.s == b.s && a.pt.x == b.pt.x &&
         a.pt.y == b.pt.y;
}

/// One row of an entity's property list (id, value type, label key).
struct GxPropRow {
  int id = 0;
  int type = kPropTypeNone;
  const char16_t* labelKey = u"";
};
