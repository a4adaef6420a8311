#pragma once
// Which dialog template the view's commands open, chosen from the machine's settings
// when the dialog is first made.

#include <string>

class CParaStore;

/// The IO status dialog's template by machine type (AxisCtrlMode).
int IoStatusTemplate(const CParaStore& params);
/// The layer parameter dialog: 654 when only the layer parameters are shown, else 269.
int LayerParaTemplate(const CParaStore& params);
/// The offset dialog: 583 on the roll machines (types 2 and 3), else 228.
int OffsetTemplate(const CParaStore& params);

/// What the laser control command opens.
enum class ELaserDialog { DeviceSheet, JptFiber, Fiber };
ELaserDialog LaserControlDialog(int hardwareNumber, const std::string& laserName);
