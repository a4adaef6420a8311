#pragma once
// The maker's two-dimensional fly-scan library ("QorFlyScan2D.dll", namespace
// NS_QOR_QFS2) as the program calls it: its parameter records, drills, error stack and
// the scanner object that plans a job's drills and flies them. This build has no such
// library, so the scanner object here is a stand-in on the simulated machine: it plans
// the drills into scanner fields and flies them field by field, driving the stage
// through the controller device the program supplies and marking with scan head 1, so
// the machine records what was cut. The records keep the library's layouts.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qorflyscan2d/qfs2_device.h"

class CThreadRunner;

namespace NS_QOR_QFS2 {

template <class T>
using shared_ptr = std::shared_ptr<T>;

/// How a running fly is stopped.
enum EStopWay : int32_t {
    STOP_AT_ONCE = 0,
    STOP_AFTER_DRILL = 1,  ///< the drill being marked ends, then the fly returns
};

/// The worker interface of the library's fly thread.
class IThreadCallback {
public:
    virtual ~IThreadCallback() = default;
    virtual int Run(CThreadRunner* runner) = 0;
};

/// Maps a job point before it is planned (the mark-alignment transform).
class ICoordTrans {
public:
    virtual ~ICoordTrans() = default;
    /// 1 with the mapped point, 0 with the point unchanged.
    virtual int MapPoint(double x, double y, double* mappedX, double* mappedY) = 0;
};

/// The fly settings (128 bytes).
struct TFlyScanPara {
    int32_t workMode = 0;  ///< 0 infinite field of view, 1 smart block split, 2 path fill
    int32_t reserved4 = 0;
    double blockSizeX = 0, blockSizeY = 0;
    double scannerSizeX = 0, scannerSizeY = 0;
    double reserved40 = 0;
    double jumpVel = 0;       ///< Fly2DJumpVelX
    double maxInterpAcc = 0;  ///< FlyMaxInterpAcc
    double fillDist = 0;
    double angle = 0;  ///< radians
    int32_t fillAngleType = 0;
    int32_t reserved84 = 0;
    double startFlyPosX = 0, startFlyPosY = 0;
    int32_t galvoFollowTimeUs = 0;
    int32_t writeDebugData = 0;
    double xyRatio = 0;
    double clusterDistance = 0;
    /// The library's defaults.
    void Init();
};
static_assert(sizeof(TFlyScanPara) == 128);
static_assert(offsetof(TFlyScanPara, fillAngleType) == 80 && offsetof(TFlyScanPara, galvoFollowTimeUs) == 104);

/// One process layer's laser and scanner values (64 bytes).
struct TLayerPara {
    double power = 0;  ///< percent
    int32_t freq = 0;  ///< Hz
    int32_t reserved12 = 0;
    double markSpeed = 0;
    int32_t repeatCnt = 0;
    int32_t turnCnt = 0;
    int32_t markDelay = 0;
    int32_t reserved36 = 0;
    double jumpSpeed = 0;
    int32_t jumpDelay = 0;
    int32_t polygonDelay = 0;
    int32_t laserOnDelay = 0;
    int32_t laserOffDelay = 0;
};
static_assert(sizeof(TLayerPara) == 64);
static_assert(offsetof(TLayerPara, jumpSpeed) == 40 && offsetof(TLayerPara, laserOffDelay) == 60);

struct TLayersPara {
    TLayersPara();
    TLayerPara layers[12];
};

/// The machine values (680 bytes).
struct TMachinePara {
    double maxBlockWidth = 0, maxBlockHeight = 0;
    double precision[3] = {};  ///< counts per mm of X, Y, Z
    double headHeight = 0;
    double matrix1[4] = {1, 0, 0, 1};
    double offset1[2] = {};
    double matrix2[4] = {1, 0, 0, 1};
    double offset2[2] = {};
    int32_t caliFactor = 0;
    char corFile[261] = {};
    char corFile2[261] = {};
    double moveToBlockPosTol = 0;
};
static_assert(sizeof(TMachinePara) == 680);
static_assert(offsetof(TMachinePara, corFile) == 148 && offsetof(TMachinePara, corFile2) == 409 &&
              offsetof(TMachinePara, moveToBlockPosTol) == 672);

/// Everything the scanner object is set up with.
struct TFlyPara {
    TFlyScanPara flyScan;
    TLayersPara layers;
    TMachinePara machine;
    void* threadRecord = nullptr;  ///< the caller's fly thread record (read only)
    void* statusBlock = nullptr;   ///< the caller's shared status block
    CDevice* device = nullptr;     ///< the stage controller, an XIMCC
};

/// One command of a fill pattern (24 bytes).
struct TFillCommand {
    int32_t code = 0;
    float values[5] = {};
};
static_assert(sizeof(TFillCommand) == 24);

struct TFillPattern {
    std::vector<TFillCommand> commands;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

/// One pass of one drill: its vertices in job coordinates (mm), each with the arc of the
/// segment that ends at it.
class CDrill {
public:
    struct TArc {
        int32_t kind = 0;  ///< 0 line, 1 clockwise, 2 counter-clockwise
        double cx = 0, cy = 0;
    };
    struct TVertex {
        double x = 0, y = 0;
        TArc arc;
    };
    std::deque<TVertex> vertices;
    bool hasPattern = false;
    shared_ptr<TFillPattern> pattern;
    unsigned char zero[32] = {};
    int32_t layer = 0;  ///< layer record index, 0 .. 11
};

/// The reasons of the last failure, newest last.
class CErrInfoStack {
public:
    void Clear();
    void Push(const std::string& reason);
    /// Every reason, one per line.
    std::string GetErrString() const;
    bool Empty() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_reasons;
};

/// A scanner field of the plan: where the stage stands and the drills the head marks.
struct TPlannedField {
    double stageX = 0, stageY = 0;  ///< platform coordinates of the field centre
    std::vector<shared_ptr<CDrill>> drills;  ///< with mapped points
};

class CQorFlyScan2D {
public:
    CQorFlyScan2D() = default;
    void SetCsltCallback(ICoordTrans* callback) { m_trans = callback; }
    void EnableUserCoordTrans(bool on) { m_useTrans = on; }
    /// Copies the parameters; 1.
    int SetInitPara(const TFlyPara& para);
    void ClearDrills();
    void AddDrill(const shared_ptr<CDrill>& drill);
    size_t DrillCount() const;
    /// Plans the drills handed over; 0 with the reasons on the stack (the previous plan
    /// is dropped then, so it cannot be flown), else 1.
    int Prepare(CErrInfoStack* errors);
    /// Flies the plan; blocks until it has ended (1) or was stopped or failed (0).
    int Fly(CErrInfoStack* errors);
    /// Asks a running Fly to return; a stop asked before the fly thread has entered Fly
    /// holds until ClearStop, so that Fly returns at once.
    void Stop(EStopWay way);
    /// Forgets an earlier stop, before the next fly is started.
    void ClearStop() { m_stop = 0; }
    /// The plan of the last successful Prepare.
    std::vector<TPlannedField> Plan() const;

private:
    bool WaitStage(XIMCC& mcc, double x, double y, CErrInfoStack* errors);
    bool MarkDrill(const CDrill& drill, double originX, double originY);
    bool StopAsked() const { return m_stop.load() != 0; }

    mutable std::mutex m_mutex;
    TFlyPara m_para;
    ICoordTrans* m_trans = nullptr;
    bool m_useTrans = false;
    std::vector<shared_ptr<CDrill>> m_drills;
    std::vector<TPlannedField> m_plan;
    bool m_planned = false;
    std::atomic<int> m_stop{0};
};

}  // namespace NS_QOR_QFS2
