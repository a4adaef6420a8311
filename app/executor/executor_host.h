#pragma once
// What the executor and its threads ask of the windows above them (the main frame,
// the process panel, the view's dialogs). The shell installs its host; without one the
// executor runs as in a program without windows: no automatic cycle, nothing to show.

#include <string>

class IExecutorHost {
public:
    virtual ~IExecutorHost() = default;

    /// The main window exists (the temperature thread shows nothing before it does).
    virtual bool MainWindowExists() { return false; }
    /// The main window's automatic-cycle flag.
    virtual bool IsAutomaticCycle() { return false; }
    /// The automated cutting line is loading a platform.
    virtual bool IsPlatformLoading() { return false; }
    /// The start-up window's stage text.
    virtual void ShowStartupStage(const std::string& /*text*/) {}
    /// The process panel's laser temperature: alarm picture and text.
    virtual void ShowLaserTemperature(bool /*alarm*/, double /*value*/) {}
    /// The text of the panel's return-home button (control 1038).
    virtual void SetHomeButtonText(const std::string& /*text*/) {}
    /// The panel's unload command (moves the current platform to its unload place).
    virtual void UnloadPlatform() {}
    /// The robot arm's cylinder routine: lifts the cylinder and waits for it; 0 when
    /// stopped.
    virtual int LiftRobotArmCylinder() { return 1; }
    /// The view's dialogs follow a change of scan head or platform.
    virtual void ScanHeadSelected(int /*head*/) {}
    virtual void PlatformSelected(int /*platform*/, double /*codeX*/, double /*codeY*/) {}
};
