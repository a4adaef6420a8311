/*
 * Answers what a camera move asks of the machine by passing each request on to the devices of one
 * DVCutter. Controller, factory and vision device are fetched from the cutter at the call and not
 * kept, so a device that appears or goes away later is noticed. When such a device is absent, a
 * command does nothing and a reading answers false, zero or empty text. Platform origins can come
 * from two controllers, the primary one and the one serving the platform, while inputs and text
 * commands go to the primary one.
 */
#include "app/vision/camera_stage.h"

#include <cstdlib>

#include "app/executor/cutter.h"
#include "app/executor/executor_host.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"

void CCutterCameraStage::ApplyAxisSpeeds(int set) { m_cutter.ApplyAxisSpeeds(set); }
void CCutterCameraStage::MovePlatform(double x, double y) { m_cutter.MovePlatform(x, y); }
bool CCutterCameraStage::PlatformPosition(double& x, double& y) { return m_cutter.GetPlatformPosition(&x, &y); }

// Any platform number other than 2 reads platform 1. The controller's call fills four values, and
// the last two are dropped here. Without a controller x and y stay as the caller set them.
bool CCutterCameraStage::PlatformPositionOf(int platform, double& x, double& y) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return false;
  double third = 0, fourth = 0;
  return (platform == 2 ? mcc->GetPosition2(&x, &y, &third, &fourth) : mcc->GetPosition1(&x, &y, &third, &fourth)) != 0;
}

// False has three causes that the caller cannot tell apart: no controller, a failed read, or an
// input that is off.
bool CCutterCameraStage::InputOn(int input) {
  XIMCC* mcc = m_cutter.Mcc();
  int value = 0;
  return mcc && mcc->ReadGpIn(&value, input) && value != 0;
}

void CCutterCameraStage::Origin(int platform, bool platformController, double& x, double& y) {
  XIMCC* mcc = platformController ? m_cutter.ServingMcc() : m_cutter.Mcc();
  // Zeroed before the controller check, so without a controller the caller gets the origin (0, 0)
  // and no sign of failure.
  x = y = 0;
  if (!mcc) return;
  if (platform == 2) mcc->GetOrigin2(&x, &y);
  else mcc->GetOrigin1(&x, &y);
}

void CCutterCameraStage::SetOrigin(int platform, bool platformController, double x, double y) {
  XIMCC* mcc = platformController ? m_cutter.ServingMcc() : m_cutter.Mcc();
  if (!mcc) return;
  if (platform == 2) mcc->SetOrigin2(x, y);
  else mcc->SetOrigin1(x, y);
}

// Empty text stands for a missing controller, a failed query and an empty reply alike.
std::string CCutterCameraStage::Query(const std::string& command) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return {};
  char reply[256] = {};
  if (!mcc->Query(reply, sizeof(reply), command.c_str())) return {};
  return reply;
}

void CCutterCameraStage::Send(const std::string& command) {
  if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(command.c_str());
}

// Motor 3 is asked with "#3MS". A failed query gives empty text, which atoi turns into 0, so a
// status word of 0 can also mean that nothing was read.
int CCutterCameraStage::MotorStatusWord(int motor) {
  return std::atoi(Query("#" + std::to_string(motor) + "MS").c_str());
}

bool CCutterCameraStage::LimitSignalConsistent(int motor) { return m_cutter.IsAxisPositionConsistent(motor); }
double CCutterCameraStage::AxisScale(int motor) { return m_cutter.GetAxisScale(motor); }
bool CCutterCameraStage::AxisPosition(int motor, double& mm) { return m_cutter.GetAxisPosition(motor, &mm) != 0; }
int CCutterCameraStage::CameraCount() { return m_cutter.Vision() ? m_cutter.Vision()->GetCameraCount() : 0; }
void CCutterCameraStage::SelectCamera(int camera) {
  if (m_cutter.Vision()) m_cutter.Vision()->SelectCamera(camera);
}
void CCutterCameraStage::ShowAlarm(const std::string& heading, const std::string& detail) {
  m_cutter.Host().ShowAlarm(heading, detail);
}

void CCutterCameraStage::MoveAxis(int motor, double mm) { m_cutter.MoveAxisAndWait(nullptr, motor, mm, 0.01, 5000); }

// The factory supplies the command text for the output and the controller sends it, so both must
// be present.
void CCutterCameraStage::Output(int output, bool on) {
  if (m_cutter.Mcc() && m_cutter.Factory()) m_cutter.Mcc()->Send(m_cutter.Factory()->GetOutputCmd(output, on ? 1 : 0).c_str());
}

void CCutterCameraStage::ClearResults() {
  if (m_cutter.Vision()) m_cutter.Vision()->ResetResults();
}

int CCutterCameraStage::ResultCount() { return m_cutter.Vision() ? m_cutter.Vision()->GetResultCount() : 0; }

bool CCutterCameraStage::AverageResult(double& x, double& y, double& angle) {
  XIIR* vision = m_cutter.Vision();
  if (!vision) return false;
  // The outcome is kept before Forward3, which is called after a failed read too.
  const bool got = vision->GetAverageResult(&x, &y, &angle) != 0;
  // The vision library is told each time its result was read.
  vision->Forward3(1);
  return got;
}

void CCutterCameraStage::ResultPictures(bool on) {
  if (m_cutter.Vision()) m_cutter.Vision()->SetRecoPictureData(on ? 1 : 0);
}

bool CCutterCameraStage::ShowVisionWindow() {
  return m_cutter.Vision() && m_cutter.Vision()->Show(1, -1) != 0;
}

void CCutterCameraStage::LoadModel(const std::string& path) {
  if (m_cutter.Vision()) m_cutter.Vision()->LoadParaFile(path, 0, 0);
}
