#pragma once
// The laser crystal spot check at start-up (WM_LASER_STATUS): when the current spot of
// the crystal has no hours left the operator may move to the next usable spot; a spot
// with a day or less left is announced.

#include <memory>

#include "app/settings/settings_services.h"

class XILaser;

namespace settings {

/// The spot operations of the crystal laser.
class ISpotLaser {
 public:
  virtual ~ISpotLaser() = default;
  /// The current spot; -1 when it cannot be read.
  virtual int Spot() = 0;
  /// Remaining hours of the current spot.
  virtual double Hours() = 0;
  /// Moves to the spot; false when refused.
  virtual bool SetSpot(int spot) = 0;
  virtual bool EmissionOn() = 0;
  virtual void SetEmission(bool on) = 0;
};

/// The check on a laser; nothing unless it is the spot-capable driver.
void RunLaserSpotCheck(ISpotLaser* laser, const TSettingsServices& services);
/// The spot-capable view of the executor's laser; null for any other driver.
std::unique_ptr<ISpotLaser> SpotLaserOf(XILaser* laser);

}  // namespace settings
