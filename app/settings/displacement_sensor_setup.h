#pragma once
// The displacement sensor set-up (template 487): reference heights, tolerance, the
// number of measuring positions and up to four positions on each platform, taught from
// the stage. No widgets: CDisplacementSensorDlg (displacement_sensor_dialog.h).

#include <array>

#include "app/settings/settings_services.h"

class CParaStore;

namespace settings {

class ISensorMachine {
 public:
  virtual ~ISensorMachine() = default;
  /// The sensor's height (mm); 0 when it does not answer.
  virtual double ReadHeight() = 0;
  virtual void Origin(int platform, double* x, double* y) = 0;
  virtual void Position(int platform, double* x, double* y) = 0;
  virtual void MoveXY(int platform, double x, double y) = 0;
};

struct TSensorValues {
  double base1 = 0, base2 = 0, tolerance = 0;
  int use = 0;
  int positions = 0;  ///< list index 0..3 (1 to 4 positions)
  /// [platform 0..1][position 0..3] = {x, y}
  std::array<std::array<std::array<double, 2>, 4>, 2> points{};
};

class CDisplacementSensorSetup {
 public:
  CDisplacementSensorSetup(CParaStore& params, ISensorMachine& machine);
  /// What the window shows; what it stored at the last exchange.
  TSensorValues values;
  void GetBase(int which);
  void TakeCurrentPosition(int platform, int position);
  void MoveToPosition(int platform, int position);
  /// Writes the values back and saves PrefDev.ini; false when the file was not written.
  bool Save();

 private:
  CParaStore& m_params;
  ISensorMachine& m_machine;
};

}  // namespace settings
