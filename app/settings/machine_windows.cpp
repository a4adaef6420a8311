/*
 * Holds the logic behind the motion, IO and console windows, reaching the machine through objects
 * or callbacks they are given. Motion control takes its position from the parameters, moves and
 * stops axes and switches the servo on and off in timed steps. The IO classes read status words,
 * compare them with the lamp states they keep and return just the changed lamps for painting. A
 * click toggles an output by that kept state, so Refresh has to run before it. The console passes
 * typed commands on and logs them with their replies.
 */
#include "app/settings/machine_windows.h"

#include <cstdlib>

#include "app/params/para_store.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace settings {

// ---- motion control

CMotionControl::CMotionControl(CParaStore& params, IMotionWindowMachine& machine)
    : m_params(params), m_machine(machine) {
  const TControlParaInfo& c = params.ControlPara.Info;
  x = c.XPos;
  y = c.YPos;
  z = c.ZPos;
}

bool CMotionControl::ZUsable() const {
  return m_params.GlobalPara.Info.NoUseAxisZ == 0 && m_params.DevicePara.Info.HaveAxisZ != 0;
}

void CMotionControl::MoveX() { m_machine.MoveAxis(1, x); }
void CMotionControl::MoveY() { m_machine.MoveAxis(2, y); }
void CMotionControl::MoveZ() {
  if (ZUsable()) m_machine.MoveAxis(7, z);
}
void CMotionControl::StopX() { m_machine.StopAxis(1); }
void CMotionControl::StopY() { m_machine.StopAxis(2); }
// Stop Z must halt the axis Move Z started (7), not axis 3.
void CMotionControl::StopZ() {
  if (ZUsable()) m_machine.StopAxis(7);
}
void CMotionControl::Abort() { m_machine.AbortAll(); }

void CMotionControl::KillAll() {
  if (m_params.DevicePara.Info.AxisCtrlMode == 8) {
    m_machine.KillMotor(1, true);
    m_machine.KillMotor(2, true);
    return;
  }
  for (int motor = 1; motor <= 8; ++motor) m_machine.KillMotor(motor, false);
}

bool CMotionControl::ServoOn() {
  const auto say = [this](int id) {
    if (status) status(Text(id));
  };
  if (m_params.GlobalPara.Info.HaveEmergencyStop) {
    int level = 0;
    const std::string signal = m_machine.SignalName(13, &level);
    const std::string reply = m_machine.Query(signal, 255);
    // A reply equal to the signal's level refuses before anything is touched. An empty reply reads
    // as 0, so it refuses as well when the level is 0.
    if (std::atol(reply.c_str()) == level) return false;
  }
  if (enableButtons) enableButtons(false, true, false);
  // The motors are killed and given a second before output 6 is switched on, and five more seconds
  // pass before AbortAll, so the caller is held for the sum of both waits.
  KillAll();
  say(kTextClosingMotors);
  m_machine.Wait(1000);
  m_machine.Send(m_machine.OutputCommand(6, true));
  say(kTextOpeningServo);
  m_machine.Wait(5000);
  say(kTextActivatingMotors);
  m_machine.AbortAll();
  say(kTextServoOpened);
  if (enableButtons) enableButtons(true, true, true);
  return true;
}

void CMotionControl::ServoOff() {
  if (enableButtons) enableButtons(false, false, true);
  KillAll();
  if (status) status(Text(kTextClosingMotors));
  m_machine.Wait(1000);
  m_machine.Send(m_machine.OutputCommand(6, false));
  if (status) status(Text(kTextServoClosed));
  if (enableButtons) enableButtons(true, true, true);
}

TSettingsNotice CMotionControl::SaveReference() {
  TControlParaInfo& c = m_params.ControlPara.Info;
  // Written before Save, so a failed save still leaves the new position in memory.
  c.XPos = x;
  c.YPos = y;
  c.ZPos = z;
  TSettingsNotice notice;
  notice.icon = TSettingsNotice::Warning;
  notice.timeoutMs = 500;
  notice.text = Text(m_params.ControlPara.Save() ? kTextSaveSuccess : kTextControlSaveFailed);
  return notice;
}

// ---- IO status

const std::array<int, 16> CIoStatus::kInputLamps = {1399, 1406, 1414, 1418, 1424, 1426, 1429, 1431,
                                                    1457, 1461, 1466, 1462, 1464, 1465, 1467, 1468};
// In the 16-entry tables the index is the bit number, so their order matters even where the ids do
// not rise: here bit 10 is 1472 and bit 11 is 1469.
const std::array<int, 16> CIoStatus::kOutputLamps = {1434, 1437, 1439, 1441, 1443, 1447, 1450, 1453,
                                                     1459, 1463, 1472, 1469, 1470, 1471, 1473, 1474};
const std::array<int, 16> CIoStatus::kOutputButtons = {1376, 1377, 1378, 1379, 1380, 1381, 1382, 1383,
                                                       1384, 1385, 1386, 1387, 1388, 1390, 1391, 1392};
const std::array<const char*, 16> CIoStatus::kOutputVariables = {"M40", "M41", "M42", "M43", "M44", "M45",
                                                                 "M46", "M47", "M30", "M31", "M32", "M33",
                                                                 "M34", "M35", "M36", "M37"};
const std::array<int, 16> CIoStatus::kSecondInputLamps = {1419, 1420, 1421, 1422, 1427, 1432, 1435, 1442,
                                                          1458, 1476, 1477, 1478, 1479, 1480, 1481, 1482};
const std::array<int, 16> CIoStatus::kSecondOutputLamps = {1444, 1445, 1446, 1448, 1449, 1451, 1452, 1454,
                                                           1460, 1475, 1483, 1484, 1485, 1486, 1487, 1488};
const std::array<int, 16> CIoStatus::kSecondOutputButtons = {1393, 1394, 1395, 1396, 1397, 1400, 1401, 1402,
                                                             1403, 1404, 1407, 1408, 1409, 1410, 1411, 1412};
// One row per motor; the columns are the lamps for status bit 21, status bit 22, home and alarm,
// in the order Refresh fills them.
const std::array<std::array<int, 4>, 3> CIoStatus::kMotorLamps = {
    {{1389, 1398, 1405, 1413}, {1423, 1425, 1428, 1430}, {1433, 1436, 1438, 1440}}};

namespace {

// Sets a lamp when its state changed; the change is reported for painting.
void UpdateLamp(int& shown, int now, int control, std::vector<std::pair<int, bool>>& changed) {
  if (shown == now) return;
  shown = now;
  changed.push_back({control, now == 1});
}

}  // namespace

std::vector<std::pair<int, bool>> CIoStatus::Refresh() {
  std::vector<std::pair<int, bool>> changed;
  for (int i = 0; i < 16; ++i) {
    // Each lamp takes one bit of the decimal reply: "5" lights 0 and 2, and an empty reply reads
    // as 0 and turns the lamp off.
    const long in = std::atol(m_machine.Query("M69", 50).c_str());
    UpdateLamp(m_lamps.inputs[i], (in >> i) & 1, kInputLamps[i], changed);
    const long out = std::atol(m_machine.Query("M39", 50).c_str());
    UpdateLamp(m_lamps.outputs[i], (out >> i) & 1, kOutputLamps[i], changed);
  }
  if (secondRow) {
    const uint32_t in = m_machine.ReadIoInputs();
    const uint32_t out = m_machine.ReadIoOutputs();
    for (int i = 0; i < 16; ++i) {
      UpdateLamp(m_lamps.secondInputs[i], (in >> i) & 1u, kSecondInputLamps[i], changed);
      UpdateLamp(m_lamps.secondOutputs[i], (out >> i) & 1u, kSecondOutputLamps[i], changed);
    }
  }
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  for (int n = 1; n <= 3; ++n) {
    std::array<int, 4>& shown = m_lamps.motors[n - 1];
    const std::array<int, 4>& lamps = kMotorLamps[n - 1];
    // Without Z the four lamps of motor 3 go dark and its status is not asked for; alarmSeen keeps
    // its value.
    if (n == 3 && m_params.GlobalPara.Info.NoUseAxisZ) {
      for (int k = 0; k < 4; ++k) UpdateLamp(shown[k], 0, lamps[k], changed);
      continue;
    }
    uint32_t word = m_machine.MotorStatus(n);
    // Captures word by reference, so the alarm test further down sees bit 18 as cleared when the
    // control mode masks it for motor 3.
    const auto bit = [&word](int b) { return static_cast<int>((word >> b) & 1u); };
    UpdateLamp(shown[0], bit(21), lamps[0], changed);
    UpdateLamp(shown[1], bit(22), lamps[1], changed);
    int home = 0;
    if (m_params.DeviceFactoryPara.HardwareNumber == 4 && n == 3) {
      home = m_machine.StepperHome() ? 1 : 0;
    } else {
      const char* format = m_machine.ControllerName() == "MCC_TEST_BASIC" ? "M%d13" : "M%d20";
      home = std::atol(m_machine.Query(platform::FormatC(format, n), 50).c_str()) == 1 ? 1 : 0;
    }
    UpdateLamp(shown[2], home, lamps[2], changed);
    if (d.AxisCtrlMode == 2 && n == 3) word &= ~(1u << 18);
    // No alarm needs bits 23 and 19 set with 18 and 17 clear, as in 0x880000; a status of 0
    // therefore counts as an alarm.
    const bool alarm = !(bit(23) && bit(19) && !bit(18) && !bit(17));
    // Stays set when the alarm goes away; Refresh never clears it.
    if (alarm) m_lamps.alarmSeen[n - 1] = true;
    UpdateLamp(shown[3], alarm ? 1 : 0, lamps[3], changed);
  }
  return changed;
}

// Toggles by the lamp state of the last Refresh and leaves that state alone, so two clicks before
// the next Refresh send the same command. A dark bit 9 gives "M31=1".
std::string CIoStatus::ClickOutput(int bit) {
  if (bit < 0 || bit > 15) return {};
  const std::string command =
      std::string(kOutputVariables[bit]) + (m_lamps.outputs[bit] == 0 ? "=1" : "=0");
  m_machine.Query(command, 50);
  return command;
}

uint32_t CIoStatus::ClickSecondOutput(int bit) {
  // The whole word is written back, so it is read fresh to keep the other outputs: 0x5 with bit 1
  // dark becomes 0x7.
  uint32_t word = m_machine.ReadIoOutputs();
  if (bit < 0 || bit > 15) return word;
  if (m_lamps.secondOutputs[bit] == 0) word |= 1u << bit;
  else word &= ~(1u << bit);
  m_machine.WriteIoOutputs(word);
  return word;
}

std::vector<std::pair<int, bool>> CExIoStatus::Refresh() {
  std::vector<std::pair<int, bool>> changed;
  const uint32_t in = m_machine.ReadIoInputs();
  const uint32_t out = m_machine.ReadIoOutputs();
  for (int i = 0; i < 16; ++i) {
    UpdateLamp(m_lamps.inputs[i], (in >> i) & 1u, CIoStatus::kInputLamps[i], changed);
    UpdateLamp(m_lamps.outputs[i], (out >> i) & 1u, CIoStatus::kOutputLamps[i], changed);
  }
  return changed;
}

uint32_t CExIoStatus::ClickOutput(int bit) {
  if (bit < 0 || bit > 15) return m_machine.ReadIoOutputs();
  uint32_t word = m_machine.ReadIoOutputs();
  if (m_lamps.outputs[bit] == 0) word |= 1u << bit;
  else word &= ~(1u << bit);
  m_machine.WriteIoOutputs(word);
  return word;
}

// ---- console

std::string CControllerConsole::Send(const std::string& typed) {
  // Anything past kMaxCommand is cut off, and the log shows the shortened command.
  const std::string command = typed.substr(0, std::min(typed.size(), kMaxCommand));
  std::string reply = m_query ? m_query(command, 260) : std::string();
  // Replies are logged as data, never as the logger's format.
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s%s", Text(kTextCommand).c_str(), command.c_str());
  if (reply.empty()) return reply;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s%s", "Return value：", reply.c_str());
  // Starts a new line at "MCC:" when text stands before it: "12MCC:1" becomes 12, a line break,
  // MCC:1 and a line break. A reply that begins with it stays as it is.
  const size_t at = reply.find("MCC:");
  if (at != std::string::npos && at > 0) reply = reply.substr(0, at) + "\r\n" + reply.substr(at) + "\r\n";
  return reply;
}

}  // namespace settings
