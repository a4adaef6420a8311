/*
 * Holds the sensor set-up as plain values between loading from the device parameters and saving
 * back to them. The constructor fills the values, the teaching and measuring methods change them,
 * and nothing reaches the parameters before Save. Positions are kept in machine coordinates, stage
 * position plus platform origin, and the origin is taken off again for a move.
 */
#include "app/settings/displacement_sensor_setup.h"

#include "app/params/para_store.h"

namespace settings {
namespace {

// The position keys by platform and position.
std::array<std::array<std::pair<ParaValue<double>*, ParaValue<double>*>, 4>, 2> Keys(TDeviceParaInfo& d) {
  // These point into d, so the table is good only as long as d is. Loading and saving both walk
  // it, which keeps each value paired with the same key in both directions.
  return {{{{{&d.DisplacementSensorPlatform1DetectorX, &d.DisplacementSensorPlatform1DetectorY},
             {&d.DisplacementSensorPlatform1DetectorX2, &d.DisplacementSensorPlatform1DetectorY2},
             {&d.DisplacementSensorPlatform1DetectorX3, &d.DisplacementSensorPlatform1DetectorY3},
             {&d.DisplacementSensorPlatform1DetectorX4, &d.DisplacementSensorPlatform1DetectorY4}}},
           {{{&d.DisplacementSensorPlatform2DetectorX, &d.DisplacementSensorPlatform2DetectorY},
             {&d.DisplacementSensorPlatform2DetectorX2, &d.DisplacementSensorPlatform2DetectorY2},
             {&d.DisplacementSensorPlatform2DetectorX3, &d.DisplacementSensorPlatform2DetectorY3},
             {&d.DisplacementSensorPlatform2DetectorX4, &d.DisplacementSensorPlatform2DetectorY4}}}}};
}

}  // namespace

CDisplacementSensorSetup::CDisplacementSensorSetup(CParaStore& params, ISensorMachine& machine)
    : m_params(params), m_machine(machine) {
  TDeviceParaInfo& d = params.DevicePara.Info;
  values.base1 = d.SenorBaseHight, values.base2 = d.SenorBaseHight2, values.tolerance = d.SenorHight;
  values.use = d.UseSensorOffset, values.positions = d.SenorHightCheckPosType;
  const auto keys = Keys(d);
  for (size_t p = 0; p < 2; ++p)
    for (size_t k = 0; k < 4; ++k) values.points[p][k] = {keys[p][k].first->Get(), keys[p][k].second->Get()};
}

// Any number other than 2 selects the first base.
void CDisplacementSensorSetup::GetBase(int which) {
  (which == 2 ? values.base2 : values.base1) = m_machine.ReadHeight();
}

void CDisplacementSensorSetup::TakeCurrentPosition(int platform, int position) {
  // Checks the 1-based numbers before they become indexes 0..1 and 0..3; a bad pair leaves machine
  // and values untouched.
  if (platform < 1 || platform > 2 || position < 1 || position > 4) return;
  double ox = 0, oy = 0, x = 0, y = 0;
  m_machine.Origin(platform, &ox, &oy);
  m_machine.Position(platform, &x, &y);
  values.points[static_cast<size_t>(platform - 1)][static_cast<size_t>(position - 1)] = {x + ox, y + oy};
}

void CDisplacementSensorSetup::MoveToPosition(int platform, int position) {
  if (platform < 1 || platform > 2 || position < 1 || position > 4) return;
  double ox = 0, oy = 0;
  // The origin is read afresh for each move, so a stored point keeps its machine location if the
  // origin changes: stored 201.5 with origin 200 moves to 1.5.
  m_machine.Origin(platform, &ox, &oy);
  const auto& p = values.points[static_cast<size_t>(platform - 1)][static_cast<size_t>(position - 1)];
  m_machine.MoveXY(platform, p[0] - ox, p[1] - oy);
}

bool CDisplacementSensorSetup::Save() {
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  d.SenorBaseHight = values.base1, d.SenorBaseHight2 = values.base2, d.SenorHight = values.tolerance;
  d.UseSensorOffset = values.use, d.SenorHightCheckPosType = values.positions;
  const auto keys = Keys(d);
  for (size_t p = 0; p < 2; ++p)
    for (size_t k = 0; k < 4; ++k) {
      *keys[p][k].first = values.points[p][k][0];
      *keys[p][k].second = values.points[p][k][1];
    }
  // The parameters in memory are already changed here, even when writing the file fails.
  return m_params.DevicePara.Save();
}

}  // namespace settings
