#pragma once
// CFlyScan2DMgr: two-dimensional fly scanning through the maker's fly-scan library. It
// owns the library's scanner object, its parameters and error stack, the controller
// device the library drives the stage with, and the fly thread; the job thread starts
// a fly and watches that thread. The executor fills the parameters from the settings,
// hands over the job's drills and maps points through the mark locator for the library.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/executor/fly2d_mcc.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/sync.h"
#include "platform/qorflyscan2d/qfs2.h"

/// The block the library may read beside its parameters; its meaning is the library's.
struct TFly2DSharedStatus {
    int32_t a = 0, b = 1, c = 0, d = 1;
    unsigned char reserved[4] = {};
    int32_t e = 1;
    int64_t f = 0, g = 0;
    int64_t openedMark = 0;  ///< cleared when the device is opened
    unsigned char zero[32] = {};
    std::string text1, text2;
    int32_t h = 0;
};

class CFlyScan2DMgr : public NS_QOR_QFS2::IThreadCallback, public ::IThreadCallback {
public:
    /// Where the manager's operator messages go (text, warning icon); the device
    /// message box by default.
    using MessageSink = std::function<void(const std::string& text, bool warning)>;

    CFlyScan2DMgr();
    /// Stops a fly that still runs (bounded wait, never killed).
    ~CFlyScan2DMgr() override;
    CFlyScan2DMgr(const CFlyScan2DMgr&) = delete;
    CFlyScan2DMgr& operator=(const CFlyScan2DMgr&) = delete;

    /// Sets up, initialises and opens the controller device once and hands the
    /// parameters to the library. 0 when the device refuses its record, is disabled or
    /// does not open.
    int OpenDevice(const NS_QOR_QFS2::TFlyScanPara& fly, const NS_QOR_QFS2::TLayersPara& layers,
                   const NS_QOR_QFS2::TMachinePara& machine, const std::string& address);
    /// Copies the records into the parameters and hands them to the library.
    void SetInitPara(const NS_QOR_QFS2::TFlyScanPara& fly, const NS_QOR_QFS2::TLayersPara& layers,
                     const NS_QOR_QFS2::TMachinePara& machine);
    void ClearDrills();
    void AddDrill(NS_QOR_QFS2::shared_ptr<NS_QOR_QFS2::CDrill> drill);
    /// The library's planning; 0 (after a warning with the reasons) on failure.
    int Prepare();
    /// Starts the fly thread unless one runs; a fly that cannot start, or one that runs
    /// already, is reported. 1 unless the fly thread could not start.
    int StartFly();
    /// The fly thread: the library's Fly.
    int Run(CThreadRunner* runner) override;
    bool IsFlying() const { return m_flyRunner.IsRunning(); }
    /// The last fly ended by itself with the whole plan flown.
    bool LastFlyCompleted() const { return m_flyRunner.GetState() == CThreadRunner::kFinished && m_lastFlyResult == 1; }
    /// Asks the running fly to end after the drill it marks.
    void Stop();

    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    NS_QOR_QFS2::CQorFlyScan2D& Scanner() { return m_scanner; }
    NS_QOR_QFS2::CFly2DMcc& Adapter() { return m_mcc; }
    NS_QOR_QFS2::CErrInfoStack& Errors() { return m_errors; }
    const NS_QOR_QFS2::TFlyPara& Para() const { return m_para; }
    CThreadRunner& FlyRunner() { return m_flyRunner; }
    platform::Event& PauseEvent() { return *m_pauseEvent; }

    /// The drills the next hand-over takes (the fly-scan drill list).
    std::vector<Handle(DVDrill)>& Drills() { return m_drills; }

private:
    void Show(const std::string& text, bool warning);

    CThreadRunner m_flyRunner;
    std::shared_ptr<platform::Event> m_pauseEvent;
    TFly2DSharedStatus m_status;
    NS_QOR_QFS2::CErrInfoStack m_errors;
    NS_QOR_QFS2::CFly2DMcc m_mcc;
    int m_inited = 0, m_opened = 0;
    NS_QOR_QFS2::CQorFlyScan2D m_scanner;
    NS_QOR_QFS2::TFlyPara m_para;
    std::vector<Handle(DVDrill)> m_drills;
    std::atomic<int> m_lastFlyResult{0};
    MessageSink m_sink;
};

/// The fill pattern of a drill hand-over: type 0 line, 1 circle, 2 rectangle of length
/// L centred on the origin, with the layer's speeds, delays and laser values; any other
/// type gives no commands.
NS_QOR_QFS2::TFillPattern BuildFly2DFillPattern(int type, double length, double jumpSpeed, int jumpDelay, int freq,
                                               double power, double markSpeed, int laserOnDelay, int laserOffDelay,
                                               int markDelay);

/// The controller address of the fly-scan device (a setting, ProcessPanel.ini
/// [SETTINGS] Fly2DControllerAddress).
std::string LoadFly2DControllerAddress();
