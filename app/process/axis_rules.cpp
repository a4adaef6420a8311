/*
 * Turns button senses and axis status bits into plain values, and a fault into its message lines,
 * without touching a machine.
 */
#include "app/process/axis_rules.h"

#include "app/process/process_texts.h"
#include "platform/core/text.h"

// A precision of zero counts as negative. The negative button with precision -0.01 and no reverse
// gives plus: false, then inverted once.
bool JogDirectionPlus(bool positive, double precision, bool reverse) {
  bool plus = precision > 0;
  if (!positive) plus = !plus;
  return reverse ? !plus : plus;
}

double JogStepDistance(bool positive, double step, bool reverse) {
  const double distance = positive ? step : -step;
  return reverse ? -distance : distance;
}

TAxisFault ReadAxisFault(uint32_t status, bool ignoreOpenLoop, bool driverAlarm, bool following) {
  TAxisFault fault;
  // Returned before any bit is read, so even a driver alarm is not reported while following.
  if (following) return fault;
  // Bits 7 and 3 are faults when clear, bits 2 and 1 when set: 0x88 is healthy, 0x8C adds an open
  // loop, and 0 reports two faults.
  fault.notActivated = (status & 0x80u) == 0;
  fault.enableLost = (status & 0x08u) == 0;
  fault.openLoop = !ignoreOpenLoop && (status & 0x04u) != 0;
  fault.followingError = (status & 0x02u) != 0;
  fault.driverAlarm = driverAlarm;
  return fault;
}

std::vector<std::string> AxisFaultReasons(const TAxisFault& fault, int motor) {
  namespace pt = process_text;
  std::vector<std::string> lines;
  auto add = [&](bool on, int id) {
    if (on) lines.push_back(platform::FormatC(pt::Text(id).c_str(), motor));
  };
  add(fault.notActivated, pt::kAxisNotActive);
  add(fault.enableLost, pt::kAxisEnableLost);
  add(fault.openLoop, pt::kAxisOpenLoop);
  add(fault.followingError, pt::kAxisFollowingError);
  add(fault.driverAlarm, pt::kAxisDriverAlarm);
  return lines;
}
