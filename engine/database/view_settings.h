#pragma once

#include <cstdint>
#include <vector>

#include "shared/geometry/ge_point.h"

// The drawing's grid, rectangular snap, object-snap, polar-tracking and ortho settings; a view window points
// at its drawing's records once it shows a block.

/// Grid and snap settings.
struct GxGridPrm {
  void* owner = nullptr;
  double x0 = 0.0;
  double y0 = 0.0;
  double stepX = 10.0;  // above 0
  double stepY = 10.0;
  std::int32_t boldX = 10;  // a bold line every n steps, 5..100
  std::int32_t boldY = 10;
  std::uint8_t gridOn = 0;
  std::uint8_t snapOn = 0;
  std::int32_t color = 0x808080;
  std::uint8_t dotted = 0;
  std::int32_t boldColor = 0xA0A0A0;
  std::uint8_t boldDotted = 0;

  /// Takes every field that differs from `src` and reports each change with its
  /// code (371 grid on, 370 snap on, 374/375 origin, 372/373 steps, 376/377 bold
  /// steps, 378/380 colours, 379/381 dotted); steps only above 0, bold steps only
  /// 5..100.
  void CopyFrom(const GxGridPrm& src);
  /// Host event 118 with the owner and the change code.
  void NotifyChanged(int code) const;
};

/// The rectangular snap frame (kept in memory, not in the file).
struct GxRectSnap {
  bool snapOn = false;
  bool visible = false;
  double left = 0.0;
  double bottom = 0.0;
  double right = 100.0;
  double top = 100.0;
  std::uint32_t modelColor = 0x0000FF;
  std::uint32_t paperColor = 0x0000FF;
};

/// Object-snap settings.
struct GxOsnapPrm {
  void* owner = nullptr;
  std::uint32_t modes = 0x2 | 0x4 | 0x8;  // endpoint, midpoint, centre
  std::uint32_t modes2 = 0;
  std::uint8_t on = 1;
  std::uint32_t oneShot = 0;  // 0 none, 1024 no snap, else a kind for one pick
  std::uint32_t settings = 0;
  CGePoint refPoint;
  std::uint8_t refValid = 0;
  /// Host event 119 with the owner, the on flag and the mode bits.
  void NotifyChanged() const;
};

/// Ortho settings: the fourth record of the group; while on, picked points are
/// held horizontal or vertical to the last point.
struct GxOrthoPrm {
  void* owner = nullptr;
  std::uint8_t on = 0;
};

/// Polar-tracking settings.
struct GxPolarPrm {
  static constexpr int kMaxExtra = 50;
  static constexpr int kMaxAngles = 100;
  void* owner = nullptr;
  std::uint8_t on = 0;
  double increment = 0.7853981633974483;  // π/4
  std::uint8_t extraOn = 0;
  double extra[kMaxExtra] = {};
  int extraCount = 0;
  std::uint8_t relative = 0;
  std::uint8_t distanceStep = 0;
  double step = 0.0;
  std::uint8_t tracking = 0;
  std::vector<double> angles;  // computed, ascending
  /// The two points of the current tracking line (world); valid only while
  /// trackValid is set. Kept in memory only.
  CGePoint trackPoints[2];
  std::uint8_t trackValid = 0;

  /// The multiples of the increment from 0 below 2π, plus (when on) each
  /// additional angle not already present, ascending, at most 100.
  void BuildAngles();
  /// Removes an additional angle; false for an index outside 0..count-1.
  bool RemoveAngle(int index);
  /// Host event 120 with the owner and the on flag.
  void NotifyChanged() const;
};
