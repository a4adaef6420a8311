// Window properties of the drawing aids: object snap, ortho and polar tracking
// (360-365), the grid (370-381) and the rectangular snap frame (382-391). Each
// acts on the record the window points at, which is the drawing's while it shows
// a block, so a change is seen by every window of that drawing.

#include "engine/api/prop_register.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window/window_prop_helpers.h"
#include "engine/database/event.h"
#include "engine/view/window.h"

namespace gx {
namespace {

// Polar increments between 5 and 90 degrees, each bound widened by 0.001.
constexpr double kMinIncrement = 0.08626646259971647;
constexpr double kMaxIncrement = 1.5717963267948964;

int GetGrid(const GxGridPrm& g, int id) {
  switch (id) {
    case 370: return GiveBool(g.snapOn != 0);
    case 371: return GiveBool(g.gridOn != 0);
    case 372: return GiveDouble(g.stepX);
    case 373: return GiveDouble(g.stepY);
    case 374: return GiveDouble(g.x0);
    case 375: return GiveDouble(g.y0);
    case 376: return GiveInt(g.boldX);
    case 377: return GiveInt(g.boldY);
    case 378: return GiveInt(g.color);
    case 379: return GiveBool(g.dotted != 0);
    case 380: return GiveInt(g.boldColor);
    case 381: return GiveBool(g.boldDotted != 0);
    default: return 0;
  }
}

int GetRectSnap(const GxRectSnap& r, int id) {
  switch (id) {
    case 382: return GiveBool(r.snapOn);
    case 383: return GiveBool(r.visible);
    case 384: return GiveDouble(r.left);
    case 385: return GiveDouble(r.bottom);
    case 386: return GiveDouble(r.right);
    case 387: return GiveDouble(r.top);
    case 388: return GiveDouble(r.right - r.left);
    case 389: return GiveDouble(r.top - r.bottom);
    case 390: return GiveInt(static_cast<int>(r.modelColor));
    case 391: return GiveInt(static_cast<int>(r.paperColor));
    default: return 0;
  }
}

// A grid field changes only when the value differs; each change is reported with
// the id as its change code.
template <class Field, class Value>
int StoreGrid(const GxGridPrm& g, Field& field, Value v, int id) {
  if (field != static_cast<Field>(v)) {
    field = static_cast<Field>(v);
    g.NotifyChanged(id);
  }
  return 1;
}

int PutGrid(GxGridPrm& g, int id, int type) {
  bool b = false;
  int i = 0;
  double d = 0.0;
  switch (id) {
    case 370: return TakeBool(type, b) ? StoreGrid(g, g.snapOn, b ? 1 : 0, id) : 0;
    case 371: return TakeBool(type, b) ? StoreGrid(g, g.gridOn, b ? 1 : 0, id) : 0;
    case 372: return TakeDouble(type, d) && d > 0 ? StoreGrid(g, g.stepX, d, id) : 0;
    case 373:
      // The y step answers 1 even for a value it does not take.
      if (TakeDouble(type, d) && d > 0) StoreGrid(g, g.stepY, d, id);
      return 1;
    case 374: return TakeDouble(type, d) ? StoreGrid(g, g.x0, d, id) : 0;
    case 375: return TakeDouble(type, d) ? StoreGrid(g, g.y0, d, id) : 0;
    case 376: return TakeInt(type, i) && i >= 5 && i <= 100 ? StoreGrid(g, g.boldX, i, id) : 0;
    case 377: return TakeInt(type, i) && i >= 5 && i <= 100 ? StoreGrid(g, g.boldY, i, id) : 0;
    case 378: return TakeInt(type, i) ? StoreGrid(g, g.color, i, id) : 0;
    case 379: return TakeBool(type, b) ? StoreGrid(g, g.dotted, b ? 1 : 0, id) : 0;
    case 380: return TakeInt(type, i) ? StoreGrid(g, g.boldColor, i, id) : 0;
    case 381: return TakeBool(type, b) ? StoreGrid(g, g.boldDotted, b ? 1 : 0, id) : 0;
    default: return 0;
  }
}

int PutRectSnap(GxRectSnap& r, int id, int type) {
  double d = 0.0;
  int i = 0;
  switch (id) {
    case 382: return PutBoolField(r.snapOn, type);
    case 383: return PutBoolField(r.visible, type);
    case 384:
    case 385: {
      if (!TakeDouble(type, d)) return 0;
      double& low = id == 384 ? r.left : r.bottom;
      double& high = id == 384 ? r.right : r.top;
      // A low edge moved onto or past the high one takes the high edge along.
      if (d >= high) high += d - low;
      low = d;
      return 1;
    }
    case 386:
    case 387: {
      if (!TakeDouble(type, d)) return 0;
      double& high = id == 386 ? r.right : r.top;
      const double low = id == 386 ? r.left : r.bottom;
      if (!(d > low)) return 0;
      high = d;
      return 1;
    }
    case 388:
    case 389: {
      if (!TakeDouble(type, d) || !(d > 0)) return 0;
      if (id == 388) r.right = r.left + d;
      else r.top = r.bottom + d;
      return 1;
    }
    case 390:
    case 391:
      if (!TakeInt(type, i)) return 0;
      (id == 390 ? r.modelColor : r.paperColor) = static_cast<GxRgb>(i) & 0xFFFFFF;
      return 1;
    default: return 0;
  }
}

int PutOsnap(GxOsnapPrm& s, int type) {
  if (type == kPropInt) {
    const auto modes = static_cast<std::uint32_t>(PropRegister().intValue);
    if (modes == s.modes) return 1;
    s.modes = modes;
  } else if (type == kPropBool) {
    const std::uint8_t on = PropRegister().boolValue != 0 ? 1 : 0;
    if (on == s.on) return 1;
    s.on = on;
  } else {
    return 0;
  }
  s.NotifyChanged();
  return 1;
}

int PutOrtho(GxWindow& w, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  GxOrthoPrm& o = *w.orthoPrm;
  if ((o.on != 0) == on) return 0;
  o.on = on ? 1 : 0;
  w.NotifyOrtho();
  return 1;
}

int PutPolarOn(GxPolarPrm& p, int type) {
  bool on = false;
  if (!TakeBool(type, on)) return 0;
  if ((p.on != 0) == on) return 1;
  p.on = on ? 1 : 0;
  if (!on) {
    p.tracking = 0;
    p.trackValid = 0;
  }
  p.NotifyChanged();
  return 1;
}

// 364 and 365 store what they take but always answer 0.
int PutPolarIncrement(GxPolarPrm& p, int type) {
  double d = 0.0;
  if (TakeDouble(type, d) && d > kMinIncrement && d < kMaxIncrement) p.increment = d;
  p.BuildAngles();
  return 0;
}

int PutPolarExtra(GxPolarPrm& p, int type) {
  if (type == kPropDouble) {
    const double d = PropRegister().doubleValue;
    if (d >= 0) {
      p.extra[0] = d;
      if (p.extraCount < 1) p.extraCount = 1;
      if (d == 0) p.extraOn = 0;
    }
  } else {
    bool on = false;
    if (TakeBool(type, on)) p.extraOn = on ? 1 : 0;
  }
  p.BuildAngles();
  return 0;
}

}  // namespace

int GetSnapProp(GxWindow& w, int id, int type) {
  (void)type;
  if (id >= 370 && id <= 381) return GetGrid(*w.gridPrm, id);
  if (id >= 382) return GetRectSnap(*w.rectSnapPrm, id);
  const GxPolarPrm& p = *w.polarPrm;
  switch (id) {
    case 360:
      GiveInt(static_cast<int>(w.osnapPrm->modes));
      // Both kinds at once: the mode bits as an int, the switch as a bool.
      PropRegister().boolValue = w.osnapPrm->on != 0 ? 1 : 0;
      return 1;
    case 362: return GiveBool(w.orthoPrm->on != 0);
    case 363: return GiveBool(p.on != 0);
    case 364: return GiveDouble(p.increment);
    case 365:
      GiveDouble(p.extraCount > 0 ? p.extra[0] : 0.0);
      return GiveBool(p.extraOn != 0);
    default: return 0;
  }
}

int PutSnapProp(GxWindow& w, int id, int type) {
  if (id >= 370 && id <= 381) return PutGrid(*w.gridPrm, id, type);
  if (id >= 382) return PutRectSnap(*w.rectSnapPrm, id, type);
  switch (id) {
    case 360: return PutOsnap(*w.osnapPrm, type);
    case 362: return PutOrtho(w, type);
    case 363: return PutPolarOn(*w.polarPrm, type);
    case 364: return PutPolarIncrement(*w.polarPrm, type);
    case 365: return PutPolarExtra(*w.polarPrm, type);
    default: return 0;
  }
}

}  // namespace gx
