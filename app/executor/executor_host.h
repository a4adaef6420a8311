#pragma once
// What the executor and its threads ask of the windows above them (the main frame,
// the process panel, the view's dialogs). The shell installs its host; without one the
// executor runs as in a program without windows: no automatic cycle, nothing to show.

#include <array>
#include <string>
#include <vector>

#include <Standard_Handle.hxx>

#include "app/cam/cam_types.h"
#include "app/cam/shared_ptr_s.h"

class DVBlock;
class DVDrill;

/// One vertex of a smoothing path between two pieces of a contour.
struct TSmoothPathVertex {
    TPoint2d point;
    TArcData arc;
};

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

    // ---- the job ----
    /// Rows of the process panel's mark list (one per design mark).
    virtual int MarkListCount() { return 0; }
    /// The main window locates the panel module by module.
    virtual bool IsPerModuleLocation() { return false; }
    /// A drill of the document carries a module number above 1.
    virtual bool DocumentHasModuleDrills() { return false; }
    /// The roll-material task's current section (0 for the first).
    virtual int CurrentRollSection() { return 0; }
    /// The process panel's pause and stop commands.
    virtual void PauseProcess() {}
    virtual void StopProcess() {}
    /// A yes/no question on the user-interface thread. Without windows nobody can
    /// answer, and a question nobody answered is a no.
    virtual bool AskYesNo(const std::string& /*text*/, const std::string& /*caption*/) { return false; }
    /// The modal alarm window with its heading and text.
    virtual void ShowAlarm(const std::string& /*heading*/, const std::string& /*text*/) {}
    /// The drills of a layer of a block are done (the view marks them).
    virtual void LayerDrillsFinished(const DVBlock& /*block*/, int /*layerCode*/) {}
    /// The document's code-mark contours of the current board: the codes, or their texts.
    /// The pointers stay valid until the next make-code-marks message.
    virtual std::vector<DVDrill*> CodeMarkContours(bool /*texts*/) { return {}; }
    /// The current cell's offset during an array run; false outside one.
    virtual bool ArrayCellOffset(double* /*dx*/, double* /*dy*/) { return false; }
    /// Clears the code dialog's status text (control 1722).
    virtual void ClearCodeStatus() {}
    /// Sets the code-run event the code dialog's worker waits on between runs.
    virtual void SetCodeRunEvent() {}
    /// The total process time in the process panel.
    virtual void ShowProcessTime(const std::string& /*text*/) {}
    /// The view's drills per layer id 7 .. 19 of the drawing's current block; false
    /// when the host does not count them (the executor then counts the job's blocks).
    virtual bool CountDrillsPerLayer(std::array<int, 13>& /*counts*/) { return false; }
    /// The production record of a finished job: the power, frequency (kHz), mark-speed
    /// and pass lists of its layers.
    virtual void InsertProductionRecord(const std::string& /*power*/, const std::string& /*frequency*/,
                                        const std::string& /*markSpeed*/, const std::string& /*passes*/) {}
    /// The document's blocks, for a fly-scan drill list when the panel gave the executor
    /// none (two-dimensional flying builds no block sequence).
    virtual std::vector<shared_ptr_s<DVBlock>> DocumentBlocks();
    /// The fly-scan drill list of a layer (0: the marked contours of every layer) by the
    /// panel's selection rules; false when the host has no panel (the executor then
    /// collects from the blocks itself).
    virtual bool CollectLayerDrills(int /*layerId*/, std::vector<Handle(DVDrill)>& /*list*/) { return false; }
    /// The engine's smooth connection from the piece a1 -> a2 into the piece b1 -> b2
    /// with the radius: the path from a2 on; empty when there is none.
    virtual std::vector<TSmoothPathVertex> SmoothCornerPath(const TSmoothPathVertex& /*a1*/,
                                                            const TSmoothPathVertex& /*a2*/,
                                                            const TSmoothPathVertex& /*b1*/,
                                                            const TSmoothPathVertex& /*b2*/, double /*radius*/) {
        return {};
    }
};
