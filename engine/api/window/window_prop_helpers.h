#pragma once
// Small readers and writers of the property register shared by the window
// property handlers: a get writes one register field and answers 1; a put takes
// the field of the caller's value kind and answers 0 for a kind or value it
// refuses.

#include <cstdint>

#include "engine/api/prop_register.h"

class GxWindow;

namespace gx {

inline int GiveInt(int v) {
  PropRegister().intValue = v;
  PropRegister().wideValue = v;
  return 1;
}
inline int GiveBool(bool v) {
  PropRegister().boolValue = v ? 1 : 0;
  PropRegister().intValue = v ? 1 : 0;
  return 1;
}
inline int GiveDouble(double v) {
  PropRegister().doubleValue = v;
  return 1;
}
inline int GiveHandle(const void* v) {
  PropRegister().handleValue = const_cast<void*>(v);
  return 1;
}

/// An int property takes an int put, or a bool put as 0 or 1.
inline bool TakeInt(int type, int& v) {
  if (type != kPropInt && type != kPropBool) return false;
  v = PropRegister().intValue;
  return true;
}
/// A bool property takes a bool put, or an int put (non-zero is true).
inline bool TakeBool(int type, bool& v) {
  if (type == kPropBool) v = PropRegister().boolValue != 0;
  else if (type == kPropInt) v = PropRegister().intValue != 0;
  else return false;
  return true;
}
inline bool TakeDouble(int type, double& v) {
  if (type != kPropDouble) return false;
  v = PropRegister().doubleValue;
  return true;
}

inline int PutIntField(int& field, int type, int lo = INT32_MIN, int hi = INT32_MAX) {
  int v = 0;
  if (!TakeInt(type, v) || v < lo || v > hi) return 0;
  field = v;
  return 1;
}
inline int PutBoolField(bool& field, int type) {
  bool v = false;
  if (!TakeBool(type, v)) return 0;
  field = v;
  return 1;
}
inline int PutPositiveDouble(double& field, int type) {
  double v = 0.0;
  if (!TakeDouble(type, v) || !(v > 0)) return 0;
  field = v;
  return 1;
}

/// Object snap, ortho and polar (360-365), grid (370-381), rectangular snap (382-391).
int GetSnapProp(GxWindow& w, int id, int type);
int PutSnapProp(GxWindow& w, int id, int type);

}  // namespace gx
