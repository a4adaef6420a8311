#pragma once
// The power meter that the laser page's power map reads, chosen as the executor chooses
// its meters: GlobalPara.ini NewPowerCheckMode 1 reads the controller's analog input 1
// through the executor; 0, 2, 3 and 4 are serial meters of different makes on
// PrefDev.ini [MISC] PowerCheckPort with PowerCheckSerial, opened here for as long as
// the reader lives. Any other mode has no meter.

#include <functional>
#include <string>

class CParaStore;
class DVCutter;

namespace settings {

/// A reader of the meter in W; empty, with the reason in error, when there is no meter
/// or it does not open (a power map over a dead meter would store zeros as readings).
/// The executor's first meter when it has one (UseDetector): every window then reads
/// the same link; otherwise a meter of the settings opened for the reader.
std::function<double()> OpenPowerMeter(CParaStore& params, DVCutter& cutter, std::string* error);

/// A reader of the executor's meter 1 or 2 as it is at the time of each reading (0 while
/// the machine has none).
std::function<double()> ExecutorPowerMeter(DVCutter& cutter, int which);

}  // namespace settings
