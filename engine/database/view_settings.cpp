/*
 * Reports changes of the grid, object-snap and polar settings to the host and computes the polar
 * angles. Each notifier gives up quietly when its event record is missing or Prepare declines. The
 * angle methods raise nothing, and RemoveAngle leaves `angles` as it was until BuildAngles runs
 * again.
 */
#include "engine/database/view_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/database/event.h"
#include "shared/geometry/ge_constants.h"

namespace {
constexpr int kEvOsnapChanged = 119;
}  // namespace

void GxGridPrm::NotifyChanged(int code) const {
  GxEvent* ev = GetEventRec(118);
  if (!ev || !ev->Prepare(true)) return;
  ev->handle1 = owner;
  ev->ints[0] = code;
  ev->Raise();
}

void GxGridPrm::CopyFrom(const GxGridPrm& s) {
  auto take = [this](auto& field, const auto& value, int code) {
    if (field == value) return;
    // Stored before the report, so a handler reading this field sees the new value, while later
    // fields still hold old ones.
    field = value;
    NotifyChanged(code);
  };
  take(gridOn, s.gridOn, 371);
  take(snapOn, s.snapOn, 370);
  take(x0, s.x0, 374);
  take(y0, s.y0, 375);
  if (s.stepX > 0.0) take(stepX, s.stepX, 372);
  if (s.stepY > 0.0) take(stepY, s.stepY, 373);
  if (s.boldX >= 5 && s.boldX <= 100) take(boldX, s.boldX, 376);
  if (s.boldY >= 5 && s.boldY <= 100) take(boldY, s.boldY, 377);
  take(color, s.color, 378);
  take(boldColor, s.boldColor, 380);
  take(dotted, s.dotted, 379);
  take(boldDotted, s.boldDotted, 381);
}

void GxOsnapPrm::NotifyChanged() const {
  GxEvent* ev = GetEventRec(kEvOsnapChanged);
  if (!ev || !ev->Prepare(true)) return;
  ev->handle1 = owner;
  ev->ints[0] = on;
  ev->ints[1] = static_cast<std::int32_t>(modes);
  ev->Raise();
}

void GxPolarPrm::BuildAngles() {
  angles.clear();
  if (increment > 1e-9) {
    // An increment of π/4 gives k = 0..7; the margin keeps a rounded 2π from repeating angle 0.
    for (int k = 0; k * increment < ge::k2Pi - 1e-9 && static_cast<int>(angles.size()) < kMaxAngles; ++k)
      angles.push_back(k * increment);
  }
  if (extraOn) {
    // Extras share the limit of 100, so multiples that fill it leave them no room.
    for (int i = 0; i < extraCount && i < kMaxExtra && static_cast<int>(angles.size()) < kMaxAngles; ++i) {
      const double a = extra[i];
      const bool present =
          std::any_of(angles.begin(), angles.end(), [a](double x) { return std::fabs(x - a) < 1e-9; });
      if (!present) angles.push_back(a);
    }
  }
  std::sort(angles.begin(), angles.end());
}

bool GxPolarPrm::RemoveAngle(int index) {
  if (index < 0 || index >= extraCount) return false;
  for (int i = index; i + 1 < extraCount; ++i) extra[i] = extra[i + 1];
  // Removing index 1 of {a, b, c} leaves {a, c, 0} and a count of 2.
  extra[--extraCount] = 0.0;
  return true;
}

void GxPolarPrm::NotifyChanged() const {
  GxEvent* ev = GetEventRec(120);
  if (!ev || !ev->Prepare(true)) return;
  ev->handle1 = owner;
  ev->ints[0] = on;
  ev->Raise();
}
