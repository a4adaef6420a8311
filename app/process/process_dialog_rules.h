#pragma once
// Which process-panel controls a run state enables: the id lists the panel applies and
// the tests read. Plain data, no window.

#include <vector>

namespace process_panel {

/// Controls that SetRunState(running) disables (besides 1001 and, while it shows its
/// idle text, 1033); 1009 and 1013 are enabled instead.
const std::vector<int>& RunningDisabled();
/// Controls that SetRunState(idle) enables when the level is above operator.
const std::vector<int>& IdleEnabled();
/// The jog, locate and thickness controls of EnableJogControls.
const std::vector<int>& JogControls();
/// SetCommandsEnabled(true) and (false).
const std::vector<int>& CommandsEnabled();
const std::vector<int>& CommandsDisabled();

/// The label of a panel control in a language (1 simplified, 2 traditional Chinese,
/// else English); empty for controls without a text.
const char* ControlLabel(int id, int language);

/// The step sizes of combo 2049, in order.
const std::vector<const char*>& JogSteps();

}  // namespace process_panel
