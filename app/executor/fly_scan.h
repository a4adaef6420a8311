#pragma once
// CFlyScan: one-dimensional on-the-fly cutting. A job's blocks form a grid; one row (or
// column) of blocks is a fly unit that the stage travels in one continuous motion
// programme while the scan board cuts the unit window by window, each window tied to its
// start coordinate on the travel axis. Before a unit is cut its drills are ordered for
// short galvo travel (bands along the travel, sub-bands across it, serpentine in both)
// and every window gets a stage speed from the estimated scanner time of its drills.

#include <string>
#include <vector>

#include "app/cam/shared_ptr_s.h"

class CThreadRunner;
class DVBlock;
class DVCutter;
class DVDrill;

/// A drill of a fly unit with the block it belongs to.
struct TFlyDrill {
    DVBlock* block = nullptr;
    DVDrill* drill = nullptr;
};

struct TFlyWindow {
    std::vector<TFlyDrill> drills;
    double startX = 0, startY = 0, endX = 0, endY = 0;  ///< mm, absolute
    double length = 0;                                   ///< FlyDist
    double speed = 0;
};

/// Travel directions of a unit.
enum : int { kFlyPlusX = 0, kFlyMinusX = 1, kFlyPlusY = 2, kFlyMinusY = 3 };

struct TFlyUnit {
    std::vector<TFlyDrill> drills;
    std::vector<std::vector<TFlyDrill>> blockDrills;  ///< per block of the unit, in block order
    double blockWidth = 0, blockHeight = 0;
    double startX = 0, startY = 0, endX = 0, endY = 0;  ///< mm, absolute (platform-1 origin added)
    double speed = 0;
    int followUs = 0;
    int direction = kFlyPlusX;
    std::vector<TFlyWindow> windows;
    double meanVertices = 0;
    std::string description;  ///< "Block,0,0,0,0|x,y,w,h|..."
};

/// Result codes of CFlyScan::CutFlyUnit.
enum : int {
    kFlyUnitDone = 0,
    kFlyListNotOpened = 2,
    kFlyStartNotReached = 3,
    kFlyDrillFailed = 4,
    kFlyStopped = 5,
    kFlyGalvoOverflow = 6,
    kFlyStoppedAtWindow = 8,
};

class CFlyScan {
public:
    explicit CFlyScan(DVCutter& cutter) : m_cutter(cutter) {}

    /// Cuts the job unit by unit. blocks: unit j's k-th block is blocks[(j-1)·n + k-1].
    /// alongX: units are block rows travelled along X, else block columns along Y.
    /// 1 when every unit was cut; 0 when the job stopped or failed (including a
    /// programme buffer that could not be opened, which is logged).
    int CutJob(CThreadRunner* runner, const std::vector<shared_ptr_s<DVBlock>>& blocks, int rows, int columns,
               int alongX);

    // ---- the steps of one unit (public for tests) ----
    void BuildFlyUnit(const std::vector<shared_ptr_s<DVBlock>>& blocks, int unit, int perUnit);
    void PlanFlyUnit(CThreadRunner* runner);
    /// The scanner time (s) of a window's drills with their passes.
    double EstimateWindowTime(const std::vector<TFlyDrill>& drills, int passes);
    void LoadMotionProgram();
    int CutFlyUnit(CThreadRunner* runner);
    bool MoveToFlyStart(CThreadRunner* runner, double x, double y);
    /// The operator text of the board's overflow bits under the scanner transform.
    std::string DescribeGalvoOverflow(int bits);
    /// The layer's pass count as the planner and the cut use it.
    int PassCount() const;
    /// The message of a failed unit (codes 2, 4, 6), empty for the others.
    std::string FailureText(int unit, int code) const;

    TFlyUnit& Unit() { return m_unit; }
    const std::vector<std::string>& UnitDescriptions() const { return m_descriptions; }
    bool GalvoOverflow() const { return m_galvoOverflow; }
    double FlyStartX() const { return m_flyStartX; }
    double FlyStartY() const { return m_flyStartY; }
    /// The first window's start of the first unit (absolute), recorded for the executor.
    double FirstWindowX() const { return m_firstWindowX; }
    double FirstWindowY() const { return m_firstWindowY; }

private:
    void SplitBands(TFlyWindow& window, bool& parity);
    void OrderSubBands(std::vector<TFlyDrill>& band, double edge, bool fromLower);
    void SetUpLaser();
    void SaveProgramLog(const std::string& line);
    std::string Text(const char* simplified, const char* english, const char* traditional) const;

    DVCutter& m_cutter;
    bool m_alongX = true;
    bool m_firstUnit = false;
    bool m_galvoOverflow = false;
    double m_flyStartX = 0, m_flyStartY = 0;
    double m_firstWindowX = 0, m_firstWindowY = 0;
    int m_laserRefresh = 1;
    int m_lastLaserLayerCode = 8;
    int m_layerIndex = 0;
    std::vector<std::string> m_descriptions;
    TFlyUnit m_unit;
    std::string m_logZ, m_logS, m_logT;
    std::vector<std::string> m_programLines;  // SendLine lines of the motion programme (for the log)
};
