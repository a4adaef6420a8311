#pragma once
// What a camera move needs of the machine: the platform's stage on its controller,
// the motors' status words and interference check, the camera axis, the cameras and
// the alarm window. CCutterCameraStage serves it from the executor's devices; tests
// script it.

#include <cstdint>
#include <string>

class DVCutter;

class ICameraStage {
 public:
  virtual ~ICameraStage() = default;
  /// Axis speed set n before a move.
  virtual void ApplyAxisSpeeds(int set) = 0;
  /// Starts the current platform's XY move on its controller.
  virtual void MovePlatform(double x, double y) = 0;
  /// The current platform's position; false when the read failed.
  virtual bool PlatformPosition(double& x, double& y) = 0;
  /// A given platform's position on the primary controller (the camera platform with
  /// camera axes); false when the read failed.
  virtual bool PlatformPositionOf(int platform, double& x, double& y) = 0;
  /// A digital input of the primary controller is on (vacuum switches 8 and 9).
  virtual bool InputOn(int input) = 0;
  /// The origin of a platform on the primary (or the platform) controller.
  virtual void Origin(int platform, bool platformController, double& x, double& y) = 0;
  virtual void SetOrigin(int platform, bool platformController, double x, double y) = 0;
  /// The decimal reply of "#nMS" as a number.
  virtual int MotorStatusWord(int motor) = 0;
  /// False when the motor's limit signal was set off by interference.
  virtual bool LimitSignalConsistent(int motor) = 0;
  /// A query's reply text on the primary controller, and a command sent to it.
  virtual std::string Query(const std::string& command) = 0;
  virtual void Send(const std::string& command) = 0;
  /// Motor counts per mm, a motor's position in mm.
  virtual double AxisScale(int motor) = 0;
  virtual bool AxisPosition(int motor, double& mm) = 0;
  virtual int CameraCount() = 0;
  virtual void SelectCamera(int camera) = 0;
  /// The machine alarm window, modal; returns when it is closed.
  virtual void ShowAlarm(const std::string& heading, const std::string& detail) = 0;
  /// Moves one motor (Z to the focus height) and waits for it.
  virtual void MoveAxis(int motor, double mm) = 0;
  /// Switches a machine output of the device factory (1 the first, 2 the second alarm).
  virtual void Output(int output, bool on) = 0;

  // The vision device's results.
  /// Clears the result buffer, which also starts a new recognition.
  virtual void ClearResults() = 0;
  virtual int ResultCount() = 0;
  /// Averaged result: pixel X, Y and angle; false when none has arrived.
  virtual bool AverageResult(double& x, double& y, double& angle) = 0;
  /// Result pictures on or off.
  virtual void ResultPictures(bool on) = 0;
  virtual void LoadModel(const std::string& path) = 0;
  /// Shows the vision device's camera window (the mark-work keys bring it up); false
  /// when the device has no window to show.
  virtual bool ShowVisionWindow() { return false; }
};

class CCutterCameraStage : public ICameraStage {
 public:
  explicit CCutterCameraStage(DVCutter& cutter) : m_cutter(cutter) {}
  void ApplyAxisSpeeds(int set) override;
  void MovePlatform(double x, double y) override;
  bool PlatformPosition(double& x, double& y) override;
  bool PlatformPositionOf(int platform, double& x, double& y) override;
  bool InputOn(int input) override;
  void Origin(int platform, bool platformController, double& x, double& y) override;
  void SetOrigin(int platform, bool platformController, double x, double y) override;
  int MotorStatusWord(int motor) override;
  bool LimitSignalConsistent(int motor) override;
  std::string Query(const std::string& command) override;
  void Send(const std::string& command) override;
  double AxisScale(int motor) override;
  bool AxisPosition(int motor, double& mm) override;
  int CameraCount() override;
  void SelectCamera(int camera) override;
  void ShowAlarm(const std::string& heading, const std::string& detail) override;
  void MoveAxis(int motor, double mm) override;
  void Output(int output, bool on) override;
  void ClearResults() override;
  int ResultCount() override;
  bool AverageResult(double& x, double& y, double& angle) override;
  void ResultPictures(bool on) override;
  void LoadModel(const std::string& path) override;
  bool ShowVisionWindow() override;

 private:
  DVCutter& m_cutter;
};
