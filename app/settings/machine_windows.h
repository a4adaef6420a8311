#pragma once
// The rules of the technician's machine windows: motion control (template 189), the IO
// status windows (the controller's M-variables and the IO device's extended word) and
// the controller command console (template 275). No widgets: the windows
// (machine_windows_dialogs.h) show what these hand out.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/settings/settings_services.h"

class CParaStore;

namespace settings {

/// What the motion-control and IO windows do to the machine. The program's form works on
/// the cutting executor; tests record.
class IMotionWindowMachine {
 public:
  virtual ~IMotionWindowMachine() = default;
  /// One query to the primary controller (reply buffer of the given size); the reply.
  virtual std::string Query(const std::string& command, int capacity) = 0;
  virtual void Send(const std::string& command) = 0;
  virtual void MoveAxis(int axis, double mm) = 0;
  virtual void StopAxis(int axis) = 0;
  virtual void AbortAll() = 0;
  /// Kills a motor of the primary (second false) or the second controller.
  virtual void KillMotor(int motor, bool second) = 0;
  /// The device factory's controller text of an output ("M45=1").
  virtual std::string OutputCommand(int output, bool on) = 0;
  /// The device factory's variable of an input signal and its active level.
  virtual std::string SignalName(int signal, int* level) = 0;
  virtual void Wait(int ms) = 0;
  /// Motor status word 1 (DVCutter::GetMotorStatus).
  virtual uint32_t MotorStatus(int motor) = 0;
  /// Bit 1 of the stepper drive's status (hardware number 4, motor 3).
  virtual bool StepperHome() = 0;
  virtual std::string ControllerName() = 0;
  /// The IO device's extended words.
  virtual uint32_t ReadIoInputs() = 0;
  virtual uint32_t ReadIoOutputs() = 0;
  virtual void WriteIoOutputs(uint32_t word) = 0;
};

/// Motion control: moves, stops, servo sequences and the reference position.
class CMotionControl {
 public:
  CMotionControl(CParaStore& params, IMotionWindowMachine& machine);
  /// Positions as typed (mm), from PrefCtrl.ini XPos, YPos, ZPos at construction.
  double x = 30, y = 30, z = 30;
  void MoveX();
  void MoveY();
  void MoveZ();
  void StopX();
  void StopY();
  /// Stops the axis Move Z drives.
  void StopZ();
  void Abort();
  void KillAll();
  /// The status lines the sequences show, in order, through status.
  std::function<void(const std::string&)> status;
  /// Buttons of the sequences: abort, kill, servo on, servo off.
  std::function<void(bool enabled, bool servoOn, bool servoOff)> enableButtons;
  /// false when the emergency stop is active and nothing was done.
  bool ServoOn();
  void ServoOff();
  /// Stores the positions; the notice to show.
  TSettingsNotice SaveReference();
  bool ZUsable() const;

 private:
  CParaStore& m_params;
  IMotionWindowMachine& m_machine;
};

/// One lamp state: -1 not yet shown, 0 dark, 1 lit.
struct TIoLamps {
  std::array<int, 16> inputs;
  std::array<int, 16> outputs;
  /// The second row of template 3340: the IO device's bits 0 to 15.
  std::array<int, 16> secondInputs;
  std::array<int, 16> secondOutputs;
  /// Motors X, Y, Z: positive limit, negative limit, home, alarm.
  std::array<std::array<int, 4>, 3> motors;
  std::array<bool, 3> alarmSeen{false, false, false};
  TIoLamps() {
    inputs.fill(-1);
    outputs.fill(-1);
    secondInputs.fill(-1);
    secondOutputs.fill(-1);
    for (auto& m : motors) m.fill(-1);
  }
};

/// The controller's IO window: lamps of M69 and M39 and the motor states.
class CIoStatus {
 public:
  CIoStatus(CParaStore& params, IMotionWindowMachine& machine) : m_params(params), m_machine(machine) {}
  /// One refresh; answers the lamps that changed as (control id, lit).
  std::vector<std::pair<int, bool>> Refresh();
  /// Output button of bit i: the command sent ("M40=1").
  std::string ClickOutput(int bit);
  const TIoLamps& Lamps() const { return m_lamps; }

  /// Template 3340's second row (bits 16 to 31 of the window): the IO device's inputs and
  /// outputs 0 to 15, refreshed with the first row so that its buttons switch by what
  /// they show.
  bool secondRow = false;
  /// Its output button of bit i (0 to 15): the IO device's word written.
  uint32_t ClickSecondOutput(int bit);
  static const std::array<int, 16> kSecondInputLamps;
  static const std::array<int, 16> kSecondOutputLamps;
  static const std::array<int, 16> kSecondOutputButtons;

  static const std::array<int, 16> kInputLamps;
  static const std::array<int, 16> kOutputLamps;
  static const std::array<int, 16> kOutputButtons;
  static const std::array<const char*, 16> kOutputVariables;
  static const std::array<std::array<int, 4>, 3> kMotorLamps;

 private:
  CParaStore& m_params;
  IMotionWindowMachine& m_machine;
  TIoLamps m_lamps;
};

/// The IO device's extended window (template 470).
class CExIoStatus {
 public:
  explicit CExIoStatus(IMotionWindowMachine& machine) : m_machine(machine) {}
  std::vector<std::pair<int, bool>> Refresh();
  /// Output button of bit i: the word written.
  uint32_t ClickOutput(int bit);
  const TIoLamps& Lamps() const { return m_lamps; }

 private:
  IMotionWindowMachine& m_machine;
  TIoLamps m_lamps;
};

/// The command console: sends one command, logs it and its reply, answers the reply as
/// shown.
class CControllerConsole {
 public:
  /// query: one query with a reply buffer of the given size (null: no controller).
  explicit CControllerConsole(std::function<std::string(const std::string&, int)> query)
      : m_query(std::move(query)) {}
  static constexpr size_t kMaxCommand = 255;
  std::string Send(const std::string& command);

 private:
  std::function<std::string(const std::string&, int)> m_query;
};

}  // namespace settings
