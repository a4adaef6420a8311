/*
 * Carries out the scanner calibration's machine steps by passing them to the cutting executor, and
 * converts its integer results to bool. The lasers, the scanner card and the vision device are
 * fetched from the executor at each call, and most calls cope with a device that is absent. Laser
 * settings depend on the hardware number and the laser's name, which decide the interface, the
 * order of the calls and the values sent. Recognition works in two steps: old results are cleared
 * and a picture is requested, then the caller asks for the count and the average.
 */
#include "app/settings/cutter_cali_machine.h"

#include <string>

#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"

namespace settings {

int CCutterCalibrationMachine::CurrentHead() { return m_cutter.CurrentHead(); }
int CCutterCalibrationMachine::CurrentPlatform() { return m_cutter.CurrentPlatform(); }

bool CCutterCalibrationMachine::PlatformPosition(double* x, double* y) { return m_cutter.GetPlatformPosition(x, y); }

bool CCutterCalibrationMachine::MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance,
                                                    int timeoutMs) {
  return m_cutter.MovePlatformAndWait(runner, x, y, tolerance, timeoutMs) != 0;
}

void CCutterCalibrationMachine::MovePlatform(double x, double y) { m_cutter.MovePlatform(x, y); }

bool CCutterCalibrationMachine::MoveCameraAxisAndWait(CThreadRunner* runner, double axis8, double y,
                                                      double tolerance, int timeoutMs) {
  // The Y move goes to the platform that is current at the time of the call.
  return m_cutter.MoveAxis8AndPlatformYAndWait(runner, axis8, y, tolerance, timeoutMs, m_cutter.CurrentPlatform()) !=
         0;
}

bool CCutterCalibrationMachine::MoveAxisAndWait(CThreadRunner* runner, int motor, double mm, double tolerance,
                                                int timeoutMs) {
  return m_cutter.MoveAxisAndWait(runner, motor, mm, tolerance, timeoutMs) != 0;
}

void CCutterCalibrationMachine::MoveAxis(int motor, double mm, bool second) {
  // The second controller is addressed directly. Without one the request is dropped and does not
  // fall back to the first controller, where the same motor number would move another axis.
  if (second) {
    if (XIMCC* mcc = m_cutter.Mcc2()) mcc->MoveAxis(motor, mm);
    return;
  }
  m_cutter.MoveAxisTo(motor, mm);
}

bool CCutterCalibrationMachine::AxisPosition(int motor, double* mm) { return m_cutter.GetAxisPosition(motor, mm) != 0; }

void CCutterCalibrationMachine::SetWorkOriginHere() { m_cutter.SetWorkOriginHere(); }

double CCutterCalibrationMachine::CameraAxisOrigin() { return m_cutter.CameraAxisPosition(); }

XIScanner* CCutterCalibrationMachine::Card() { return m_cutter.Scanner(); }

bool CCutterCalibrationMachine::Fiber() const {
  XILaser* laser = m_cutter.Laser();
  // Without a laser the name is empty and the answer is false, so callers need no null check of
  // their own.
  const std::string name = laser ? laser->GetName() : "";
  return name == "LASER_FIBER" || name == "LASER_JPT_FIBER";
}

// Settings for marking take one of three paths: the separate interface on hardware 26 and 36, the
// burst value for fiber lasers, and frequency with power for the others. The first and last also
// set the analog power.
void CCutterCalibrationMachine::SetLaserForMarking(double power, int hz) {
  const int hardware = m_params.DeviceFactoryPara.HardwareNumber;
  const bool two = m_params.DevicePara.Info.UseDoubleLaser != 0;
  if (hardware == 26 || hardware == 36) {
    // These machines have no XILaser: their lasers sit on the separate interface.
    auto* inngu = dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser());
    auto* inngu2 = two ? dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser2()) : nullptr;
    // Either entry may be null, from an absent laser, a failed cast or a machine set to one laser.
    for (XILaserInngu* laser : {inngu, inngu2}) {
      if (!laser) continue;
      laser->SetFrequency(hz);
      laser->SetPower(power);
    }
    m_cutter.SetAnalogPower(power);
    return;
  }
  XILaser* first = m_cutter.Laser();
  XILaser* second = two ? m_cutter.Laser2() : nullptr;
  // Fiber lasers get neither power nor hz here; SetFiberLaserForList sends those. The early return
  // also skips the analog output.
  if (Fiber()) {
    for (XILaser* laser : {first, second})
      if (laser) laser->SetBurst(m_params.ControlPara.Info.Pulse);
    return;
  }
  if (first) {
    // Hardware 39 takes the power before the frequency, the reverse of the rest, so the two
    // branches must not be merged.
    if (hardware == 39) {
      first->SetPower(power);
      first->SetFrequency(hz);
    } else {
      first->SetFrequency(hz);
      first->SetPower(power);
    }
  }
  m_cutter.SetAnalogPower(power);
  if (second) {
    second->SetFrequency(hz);
    second->SetPower(power);
  }
  if (first && std::string(first->GetName()) == "LASER_EDGEWAVE_SN0910")
    first->SetPulseWidth(static_cast<int>(m_params.ControlPara.Info.DutyCycle));
}

void CCutterCalibrationMachine::SetFiberLaserForList(double power, int hz) {
  const int hardware = m_params.DeviceFactoryPara.HardwareNumber;
  // Does nothing for other lasers, so a caller may use it without checking the laser type first.
  if (!Fiber() || hardware == 26 || hardware == 36) return;
  XILaser* second = m_params.DevicePara.Info.UseDoubleLaser ? m_cutter.Laser2() : nullptr;
  for (XILaser* laser : {m_cutter.Laser(), second}) {
    if (!laser) continue;
    laser->SetFrequency(hz);
    laser->SetPower(power);
  }
}

void CCutterCalibrationMachine::SetAnalogPower(double percent) { m_cutter.SetAnalogPower(percent); }

void CCutterCalibrationMachine::ShowCamera() {
  if (XIIR* vision = m_cutter.Vision()) {
    vision->Show(1, 2);
    vision->StartInspect();
  }
}

void CCutterCalibrationMachine::StartRecognition() {
  XIIR* vision = m_cutter.Vision();
  if (!vision) return;
  // Cleared before the picture is taken: a library that answers at once would
  // otherwise lose its result.
  vision->ResetResults();
  vision->SetRecoPictureData(1);
}

int CCutterCalibrationMachine::ResultCount() {
  XIIR* vision = m_cutter.Vision();
  return vision ? vision->GetResultCount() : 0;
}

bool CCutterCalibrationMachine::AverageResult(double* px, double* py) {
  XIIR* vision = m_cutter.Vision();
  // With no device or no result, px and py stay as the caller left them; the return value must be
  // checked before they are used.
  if (!vision || vision->GetResultCount() <= 0) return false;
  // The device call needs a third output, which the calibration does not use.
  double third = 0;
  vision->GetAverageResult(px, py, &third);
  return true;
}

void CCutterCalibrationMachine::RecognisePicture() {
  XIIR* vision = m_cutter.Vision();
  if (!vision) return;
  // A fresh picture only: the results still held from the run's last point belong to
  // another mark and would be averaged in.
  vision->ResetResults();
  vision->SetRecoPictureData(1);
}

}  // namespace settings
