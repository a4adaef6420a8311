#pragma once
// DVCutter, the cutting executor: the one owner of the machine's devices for the life
// of the program, with the motion and IO helpers the rest of the program calls, the
// monitor threads (buttons, temperature, zeroing, return home) and the job thread, which
// cuts a job block by block and process layer by process layer. It is itself a device:
// the main view initialises and opens it once; the main frame closes it at the end.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/shared_ptr_s.h"
#include "app/devices/device.h"
#include "app/devices/device_notice.h"
#include "app/executor/executor_host.h"
#include "app/executor/job_progress.h"
#include "app/executor/layer_cut_para.h"
#include "app/executor/mark_locator.h"
#include "app/executor/sm_device.h"
#include "app/motion/scanner.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/sync.h"

class CAoiClient;
class CBaseDeviceFactory;
class CChkBtnThreadCallback;
class CCornerTracker;
class CDistrictCaliTable;
class CFlyScan;
class CFlyScan2DMgr;
struct CFly2DParts;
class CLightControl;
class CPowerCheckBase;
class CDisplacementSensorBase;
class CParaStore;
class CReturnHomeThreadCallback;
class CTempCheckCallback;
class CZeroThreadCallback;
class DVBlock;
class DVDrill;
class DVPolyVertex;
class ILineDatabase;
class XIIO;
class XIIR;
class XILaser;
class XIMCC;
struct TBlockSequence;
namespace NS_QOR_QFS2 {
struct TFlyScanPara;
struct TLayersPara;
struct TMachinePara;
}  // namespace NS_QOR_QFS2

/// One point of the drill being sent: the field point a piece reaches (record 0: the
/// start), the arc's sweep in degrees (negative counter-clockwise) and its centre.
struct CLaserOnOffPoint {
    TPoint2d point;
    double sweep = 0;
    int kind = 0;  ///< 0 straight, 1 clockwise, 2 counter-clockwise
    TPoint2d centre;
};

/// Deletes the two-dimensional fly parts where their type is complete.
struct TFly2DDeleter {
    void operator()(CFly2DParts* parts) const;
};

/// Deletes the block sequence where its type is complete.
struct TBlockSequenceDeleter {
    void operator()(TBlockSequence* blocks) const;
};

class DVCutter : public CDevice, public IThreadCallback {
public:
    /// settings: the application's parameter store, read by every operation.
    explicit DVCutter(CParaStore& settings);
    /// Stops the threads, then deletes every device.
    ~DVCutter() override;

    /// Creates every device of the configuration through the factory and initialises
    /// each once; 1 when all of them were created and initialised.
    int Init() override;
    /// Opens the devices, sets up the lasers and servos and starts the monitor threads;
    /// 1 when the controller, scanner, laser and vision device opened.
    int Open() override;
    /// Stops a running job and closes the devices; the laser gate is left off.
    int Close() override;
    /// The job thread (run by the job runner); the block processing of a job.
    int Run(CThreadRunner* runner) override;
    /// Empties the job's block sequence.
    void ClearBlocks();
    size_t BlockCount() const;
    /// Appends a block to the job's sequence (cutting order); the document fills it
    /// while no job runs.
    void AppendBlock(const shared_ptr_s<DVBlock>& block);
    shared_ptr_s<DVBlock> Block(size_t index) const;
    std::vector<shared_ptr_s<DVBlock>> Blocks() const;

    // ---- what a job reads besides the settings ----
    /// The application's current layer cut parameters; the job thread copies them when
    /// a job starts.
    void SetCutParameters(const TLayerCutTable& layers);
    TLayerCutTable CutParameters() const;
    void SetSpiralParameters(const TSpiralTable& spirals);
    /// The mark locator (not owned); null: nothing located.
    void SetMarkLocator(IMarkLocator* locator);
    IMarkLocator& Locator() const { return *m_locator; }
    /// The ids of the document's locate modules, in order.
    void SetLocateModules(std::vector<int> ids);
    std::vector<int> LocateModules() const;
    /// The start of the current automatic run (seconds), set by the process panel.
    void SetAutoRunStart(int64_t seconds) { m_autoRunStart = seconds; }
    /// The work-table calibration; the executor installs its loader in the store.
    CDistrictCaliTable& DistrictTable() const { return *m_districtTable; }
    /// The line database of the production line (the executor owns it).
    void SetLineDatabase(std::unique_ptr<ILineDatabase> database);

    // ---- the job: block processing ----
    /// Statistics and the cut record at the end of a job.
    void FinishStatistics();
    /// The production record of the job's layers.
    void RecordLayerParameters();
    /// Cuts one process layer (code 8..19) of the block where the stage stands: laser,
    /// Z, mark parameters and the scanner list. 1 to go on, 0 to end the job.
    int ProcessBlockLayer(CThreadRunner* runner, DVBlock& block, int layerCode);
    /// Builds and runs the layer's scanner list. 1 done, 0 failed or stopped.
    int RunLayerList(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode);
    int RunLayerListByModule(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode);
    /// The scan board's status through "PR": busy, line position, running.
    int QueryProgramStatus(int* position, int* running);
    /// The cleaning pass of one layer of a block. 1 done or nothing to do, 0 stopped.
    int CleanCutLayer(DVBlock& block, CThreadRunner* runner, int layerCode, int enable);
    int SendCleanDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps, int first);

    // ---- drill translation ----
    /// One pass of a drill into the open list on head 1; 1 done, 0 stopped.
    int SendDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps, int first);
    /// One pass on head 2; 1 done, 0 stopped.
    int SendDrillHead2(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int first);
    /// A design point in the scanner field of the block (head 1 and common mapping).
    TPoint2d MapToField(const TPoint2d& point, const DVBlock& block, const DVDrill& drill);
    TPoint2d MapToFieldHead2(const TPoint2d& point, const DVBlock& block, const DVDrill& drill);
    /// Retraces the start of the closed drill just sent (programme lines).
    void SendOvercut(int firstKind);
    /// Laser-off loop from the piece a1 -> a2 into the piece b1 -> b2.
    void SendSmoothCorner(const TSmoothPathVertex& a1, const TSmoothPathVertex& a2, const TSmoothPathVertex& b1,
                          const TSmoothPathVertex& b2, const DVBlock& block, const DVDrill& drill);
    void TrackCorner(const TSmoothPathVertex& vertex, const DVBlock& block, const DVDrill& drill);
    /// The one-dimensional fly cutter of the job thread.
    CFlyScan& FlyScan() { return *m_flyScan; }

    /// The points of the drill last sent (field coordinates).
    const std::vector<CLaserOnOffPoint>& LaserOnOffPoints() const { return m_onOffPoints; }

    // ---- drill time estimate ----
    /// The scanner time (s) of one pass of the drill with the settings of process layer
    /// p (0..11): jump from the previous drill's end, delays, marked length, polygon
    /// delays and the 10 µs clock. The drill's end becomes the next jump's start; nothing
    /// is sent. first: the pass starts with a jump.
    void EstimateDrillTime(const DVDrill& drill, double* seconds, int first, int p);
    /// Where the last estimated drill ended (the start of the next jump).
    TPoint2d PreviousDrillEnd() const { return m_prevDrillEnd; }
    void SetPreviousDrillEnd(const TPoint2d& p) { m_prevDrillEnd = p; }

    // ---- two-dimensional fly scanning ----
    /// The fly-scan manager (made on first use, owned by the executor).
    CFlyScan2DMgr& FlyScan2D();
    /// A two-dimensional fly is being flown (its thread runs); false before the first.
    bool IsFlyRunning() const;
    /// Fills the library's records, then sets up and opens its controller device; 1
    /// when it opened.
    int OpenFly2D();
    /// The library's records from the settings and the job's layer parameters.
    void BuildFly2DPara(NS_QOR_QFS2::TFlyScanPara& fly, NS_QOR_QFS2::TLayersPara& layers,
                        NS_QOR_QFS2::TMachinePara& machine);
    /// Hands the fly-scan drill list to the library, one drill per pass with the fill
    /// pattern of process layer 1; 1 when the list holds drills.
    int AddDrillsToFly2D();
    /// The library's point mapping: 1 with the located point, 0 with it unchanged.
    int MapFlyPoint(double x, double y, double* mappedX, double* mappedY);
    /// Fills the fly-scan drill list from the job's blocks: the drills of one layer
    /// code, or of every process layer with 0.
    void CollectFly2DDrills(int layerCode);

    // ---- code marking ----
    /// Marks the document's code contours (and texts) of the current board at the code
    /// position with the code-marking parameters, then waits for the card.
    void MarkCodes();
    /// One code contour; 1, or 0 when the job was stopped.
    int MarkCodeContour(DVDrill& drill);
    /// A job point of a code in the scanner field (mark location applied).
    TPoint2d ToScannerField(const TPoint2d& point);
    /// The job's blocks through the code-marking parameters (the code dialog's worker).
    int ProcessBlocks(CThreadRunner* runner);
    int ProcessCodeLayer(CThreadRunner* runner, DVBlock& block, int layerCode);
    int RunCodeLayerList(int passes, CThreadRunner* runner, DVBlock& block, int layerCode);
    int SendCodeDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps);
    /// A code list's line position polled from the card, added to the progress.
    void CountCodeListLines(int position, int& wraps);
    /// Marks the block's drills of the layer as processed and has the view redraw them.
    void FinishLayerDrills(DVBlock& block, int layerCode);
    /// The job runner whose stop flag ends the code marking (the job thread's by default).
    void SetCodeRunner(CThreadRunner* runner) { m_codeRunner = runner; }

    // ---- layer laser lines, field correction, drill helpers ----
    void SendLayerLaserTiming(int entry, int subtractOffset);
    void SendFieldCorrection(const DVBlock& block, int moduleSelector);
    void ReverseDrill(DVDrill& drill);
    /// Small by the roll machines' hole size or the small-circle radius; kind 0 circle or
    /// open contour, 1 other closed contour.
    bool IsSmallDrill(const DVDrill& drill, int* kind);
    /// Two analog values (volts) of the power map for a frequency in kHz and two powers;
    /// an output whose power matches no entry keeps its value.
    void LookupPowerMap(int kHz, double power1, double power2, double* analog1, double* analog2);

    // ---- block tests ----
    /// 1 when a drill of the block has the layer code (kept as the last layer code) or
    /// the block is empty.
    int BlockHasLayer(const DVBlock& block, int layerCode);
    int BlockHasSectionDrills(const DVBlock& block);

    // ---- moves with waiting ----
    int MoveAxisAndWait(CThreadRunner* runner, int motor, double mm, double tolerance, int timeoutMs);
    int MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs);
    int MoveAxis8AndPlatformYAndWait(CThreadRunner* runner, double axis8, double y, double tolerance, int timeoutMs,
                                     int platform);
    /// 1 in place or nothing to do, 0 after a reported Z time-out.
    int MoveZToWorkHeight(CThreadRunner* runner, double height1, double height2);
    void ReportZNotReached(double target, double tolerance, int timeoutMs, int motor);
    /// Brings the current platform under the scanner for the block. 1 when the stage
    /// stands there (or the job was stopped meanwhile, or with noWait once the move
    /// started); 0 when it does not: limit, time-out, interference seen twice or lost
    /// communication. The job is then stopped and nothing is cut.
    int MoveToBlock(CThreadRunner* runner, const DVBlock& block, int noWait);
    /// Target Y minus the platform's Y when the last block move started.
    double LastBlockYDistance() const { return m_lastBlockYDistance; }

    // ---- AOI link, image store, line database, dual-head Z ----
    int AoiInspect(CThreadRunner* runner);
    int SendAoiMessage(const std::string& text);
    void SaveVisionImage();
    int QueryNgInfo(const std::string& code, int panel);
    void TakeNgList(int platform);
    std::vector<int32_t> NgList(int platform) const;
    static std::vector<int32_t> PendingNgList();
    int MoveZToHeight(CThreadRunner* runner, double first, double second);
    static int32_t ParseDigitNibbles(const std::string& text, int length);
    /// Connects the AOI client to the station (the executor's open does it with
    /// HaveAoiCheck); false when the client cannot be created.
    bool ConnectAoi(const std::string& host, int port);
    CAoiClient* Aoi() const { return m_aoi.get(); }

    // ---- IO bits and outputs ----
    /// Bit 0..31 of the input word "M69" (input) or the output word "M39": true when
    /// it was set in at least 6 of 8 reads.
    bool ReadIOBit(int bit, bool input);
    void SetOutputBit(int bit, bool on);
    /// The IO board's output word: read, set the bits of setMask, clear those of
    /// clearMask (set wins where both name a bit) and write back as one step, so that
    /// workers changing different bits never lose each other's. False without a board
    /// or when the write failed.
    bool ChangeOutputBits(uint32_t setMask, uint32_t clearMask);
    /// count pulses of the alarm outputs (kind 1 or 2: outputs 2 and 1, else output 1).
    void PulseAlarm(int kind, int milliseconds, int count);
    void SetWorkOriginHere();
    double ReadAnalogInput(int channel);
    void SetAnalogPower(double percent);

    // ---- light PWM ----
    void OpenLightPwm();
    void SetLightPwm(int head, int level);
    void CloseLightPwm();
    bool IsMccFirmwareAfter20200925();

    // ---- single axes (primary controller, motor numbers) ----
    int GetAxisScale(int motor);
    int MoveAxisTo(int motor, double mm);
    int MoveAxis8By(double mm);
    int JogAxis(int motor, bool positive);
    int GetAxisPosition(int motor, double* mm);
    bool IsAxisInPosition(int motor);
    bool IsAxisOnLimit(int motor);
    bool IsAxisLimitFlagSet(int motor);
    bool FindAxisOnLimit(int* axis);
    bool IsFollowingAxis(int motor);
    bool IsAxisPositionConsistent(int motor);
    /// The motor status word (bits 17 to 24, see the status table).
    uint32_t GetMotorStatus(int motor, bool extended = false);
    uint32_t GetMotorStatus2(int motor);

    // ---- platform and head ----
    void MovePlatform(double x, double y);
    bool GetPlatformPosition(double* x, double* y, double* z = nullptr, int spare = 0);
    void SetPlatformOrigin(double x, double y);
    void SelectScanHead(int head);
    void SelectPlatform(int platform);
    void MoveToUnloadPosition(int code);
    /// A panel whose marks were not found goes out to be located by hand: to the unload
    /// position, or on the dual-platform machine (type 1) along the platform's Y axis.
    void PullOutAfterFailedLocate(int platform);

    // ---- speeds and waiting ----
    /// Speed set 1 (limit speeds), 2 (working speeds) or 3 (manual speeds).
    void ApplyAxisSpeeds(int set);
    /// Lets the user interface run for the given time; answers the elapsed ms.
    uint64_t WaitWithMessages(uint32_t milliseconds);

    /// A controller given before Init is used instead of the factory's (Init makes only
    /// the devices that do not exist yet).
    void SetMotionController(std::unique_ptr<XIMCC> mcc);
    void SetLaser(std::unique_ptr<XILaser> laser);
    void SetVision(std::unique_ptr<XIIR> vision);
    void SetScanner(std::unique_ptr<XIScanner> scanner);
    /// The SM device of hardware number 4 (no factory makes one); it answers the
    /// motor status of motor 3 there.
    void SetSmDevice(std::unique_ptr<XISM> sm);
    /// An IO board given before Init is used instead of the factory's.
    void SetIOBoard(std::unique_ptr<XIIO> io);
    XISM* SmDevice() const { return m_sm.get(); }
    /// The SM device when it serves the motor's status (motor 3 on hardware number 4).
    XISM* SmMotor(int motor) const;

    // ---- devices and state ----
    XIMCC* Mcc() const { return m_mcc.get(); }
    XIMCC* Mcc2() const { return m_mcc2.get(); }
    /// The controller that serves the platforms (the second one on axis control modes 6, 8).
    XIMCC* ServingMcc() const;
    XIScanner* Scanner() const { return m_scanner.get(); }
    XILaser* Laser() const { return m_laser.get(); }
    XILaser* Laser2() const { return m_laser2.get(); }
    CDevice* InnguLaser() const { return m_innguLaser.get(); }
    /// The second binary-frame laser (two lasers in use on numbers 26 and 36).
    CDevice* InnguLaser2() const { return m_innguLaser2.get(); }
    /// On machines 26 and 36: gives the binary-frame laser (and the second one with
    /// `second`) the frequency, then the power, and answers true; false elsewhere, where
    /// the caller drives its lasers itself.
    bool SetBinaryFrameLasers(int frequency, double power, bool second);
    /// The second binary-frame laser alone: frequency, then power.
    void SetSecondBinaryFrameLaser(int frequency, double power);
    /// The camera's light controller: always made, opened by Open with HavePowerLight.
    CLightControl* LightControl() const { return m_light.get(); }
    /// Power meter 1 or 2 and the displacement sensor: made by Init with UseDetector
    /// (meter 2 also with DoublePowerCheckSerial) and UseDisplacementSensor, opened by
    /// Open; null when the machine has none. The power checks, the power map and the
    /// settings windows all read these.
    CPowerCheckBase* PowerMeter(int which) const;
    CDisplacementSensorBase* DisplacementSensor() const { return m_heightSensor.get(); }
    XIIO* IO() const { return m_io.get(); }
    XIIR* Vision() const { return m_vision.get(); }
    CBaseDeviceFactory* Factory() const { return m_factory; }
    CParaStore& Settings() const { return m_settings; }

    int CurrentHead() const { return m_head; }
    int CurrentPlatform() const { return m_platform; }
    int CameraPlatform() const { return m_cameraPlatform; }
    /// The platform the camera axis serves; a dual-platform line locates one platform
    /// while the laser cuts the other.
    void SetCameraPlatform(int platform) { m_cameraPlatform = platform == 2 ? 2 : 1; }
    double CameraAxisPosition() const { return m_cameraAxisPosition; }
    std::string MachineStatus() const;
    void SetMachineStatus(const std::string& text);
    TJobProgress& Progress() { return m_progress; }

    CThreadRunner& JobRunner() { return m_jobRunner; }
    CThreadRunner& ZeroRunner() { return m_zeroRunner; }
    CThreadRunner& ButtonRunner() { return m_buttonRunner; }
    CThreadRunner& TempRunner() { return m_tempRunner; }
    CThreadRunner& HomeRunner() { return m_homeRunner; }
    /// "QueryTempEvent": set ends the temperature thread.
    platform::Event& TemperatureEvent() { return *m_tempEvent; }

    void SetHost(IExecutorHost* host) { m_host = host ? host : &m_noHost; }
    IExecutorHost& Host() const { return *m_host; }
    /// The UI language (PrefSys.ini Language).
    int Language() const;
    /// A text of the executor in the UI language.
    std::string Text(int id) const;

    /// The controller firmware date read by the first motor status is read again by the
    /// next one (tests; the program reads it once per run).
    static void ResetStatusFirmwareDate();

    /// The layer entry of a layer code (code - 7, kept within 0..12) of the job's copy.
    const TLayerCutPara& LayerEntry(int layerCode) const;
    /// The mark parameters the last layer set, as the drill translation changes them.
    const TScanMarkPara& LayerMarkPara() const { return m_layerMark; }
    /// The current layer's values as the process windows show them.
    struct TLayerDisplay {
        double power = 0;
        int kHz = 0;
        int repeats = 0;
        int turns = 0;
        int markSpeed = 0;
    };
    TLayerDisplay LayerDisplay() const { return m_display; }
    int LastLayerCode() const { return m_lastLayerCode; }
    /// A line that gave the laser a layer's parameters itself says which (code 8..19).
    void SetLastLayerCode(int code) { m_lastLayerCode = code; }

private:
    friend class CFlyScan;
    // ---- the job thread's steps ----
    bool RunBlockProcessing(CThreadRunner* runner);
    /// The one-dimensional fly flow of a job; false when the Z move failed (no job end).
    bool RunOneDimensionalFly(CThreadRunner* runner, int jobBlocks, int jobDrills);
    /// The code marking of a job: -1 none, 0 after every block, 1 at the job's end.
    int CodeMarkingPosition() const;
    void EndJob(CThreadRunner* runner);
    void ComputeWorkUnits(int& jobUnits, int& jobBlocks, int& jobDrills);
    bool PassPauseGate(CThreadRunner* runner);
    /// Waits at the program's pause gate until it opens (or the executor goes away).
    void WaitPauseGate();
    /// Both the stop and the abort flag are set.
    static bool Stopped(const CThreadRunner* runner);
    /// A failure that ends the job as the panel's stop does.
    void FailJob(CThreadRunner* runner);
    /// A stop point of the job: flags as stopped, running 0, end time now.
    void EndEarly(CThreadRunner* runner);
    void SendLamps(int offOutput, int onOutput);
    void ApplyLayerLaser(int layerCode, double power, double power2, int freq, int freq2, const TLayerCutPara& e);
    int OpenLayerList();
    void CloseLayerList();
    /// Polls the card until it is idle, advancing the progress by its executed lines;
    /// 0 when the job was stopped meanwhile (card stopped, laser off).
    int WaitForLayerList(CThreadRunner* runner, int wraps, bool statusByQuery);
    /// The maker's board tells no line position: the progress of a running list follows
    /// the lines the board has still to run against the drills sent into the list.
    void AdvanceListProgress();
    /// What comes before the drills of a layer's list: analog power, the list, field
    /// correction, laser lines, matrix and offset. 0 when the list cannot be opened.
    int PrepareLayerList(CThreadRunner* runner, DVBlock& block, int layerCode, bool firstLaserOnly);
    void FinishLayerList();
    /// The turns and repeats of the layer's drills (of one module, or all with -1).
    int RunLayerTurns(int repeats, int turns, CThreadRunner* runner, DVBlock& block, int layerCode, int module,
                      int& wraps);
    int ModuleSelectorOf(DVBlock& block, int layerCode);
    void AdvanceProgress(int wraps);
    bool IsRollMachine() const;
    bool IsRollSectionMode() const;
    bool IsOneDimensionalFly() const;
    bool IsDynamicModeActive() const;
    bool IsSmallFullCircle(const DVDrill& drill, TPoint2d* centre);
    /// An arc piece of a drill (start, end, centre in the field): a mark when it is too
    /// short or invalid, else an arc, or chords where the card refuses the arc.
    int SendArcPiece(const TPoint2d& start, const TPoint2d& end, const TPoint2d& centre, int kind, int twoVertices,
                     bool head2, bool record, bool feedCorner);
    void SpiralShot(const TPoint2d& centre, int kind);
    // ---- moves ----
    int MoveToBlockWaiting(CThreadRunner* runner, double x, double y);
    std::string LimitText(int xWord, int yWord);
    std::string TimeoutReport(double x, double y, double tolerance, int timeoutMs, bool* xMissed, bool* yMissed);
    int StatusWord(int motor);
    int ControllerFirmwareDate();

    void CreateAndInitLaser(bool second);
    /// The binary-frame laser of machines 26 and 36 (the second with `second`), linked
    /// to the scanner card on its channel; false when the factory makes none.
    bool CreateInnguLaser(bool second);
    /// Opens a binary-frame laser and gives it the trigger mode, frequency and power of
    /// the control parameters; true when it opened.
    bool OpenInnguLaser(CDevice* laser);
    bool OpenLaser(XILaser& laser, bool second, bool firstIsAio);
    void PrepareAutoCorrectionFiles();
    void PrepareServos();
    /// Opens the camera's light controller when the machine has one.
    void OpenLight();
    /// The power meters and the displacement sensor of the settings (Init), their
    /// links (Open, Close).
    void CreatePeripherals();
    void OpenPeripherals();
    void ClosePeripherals();
    void Notice(int id, int timeoutMs, const char* caption = nullptr,
                EDeviceNoticeIcon icon = EDeviceNoticeIcon::Information);
    std::string QueryText(XIMCC* mcc, const std::string& command, int capacity);
    int QueryInt(XIMCC* mcc, const std::string& command, int capacity);
    int AxisCtrlMode() const;

    CParaStore& m_settings;
    IExecutorHost m_noHost;
    IExecutorHost* m_host = &m_noHost;
    std::shared_ptr<platform::Event> m_tempEvent;
    mutable std::mutex m_statusMutex;
    std::string m_machineStatus;

    CBaseDeviceFactory* m_factory = nullptr;
    std::unique_ptr<XIMCC> m_mcc;
    std::unique_ptr<XIMCC> m_mcc2;
    std::unique_ptr<XIScanner> m_scanner;
    std::unique_ptr<XILaser> m_laser;
    std::unique_ptr<XILaser> m_laser2;
    std::unique_ptr<CDevice> m_innguLaser;
    std::unique_ptr<CDevice> m_innguLaser2;
    std::unique_ptr<XIIO> m_io;
    std::unique_ptr<XIIR> m_vision;
    std::unique_ptr<XISM> m_sm;
    std::unique_ptr<CLightControl> m_light;
    std::unique_ptr<CPowerCheckBase> m_meter1;
    std::unique_ptr<CPowerCheckBase> m_meter2;
    std::unique_ptr<CDisplacementSensorBase> m_heightSensor;
    static TBlockSequence* MakeBlockSequence();
    std::unique_ptr<TBlockSequence, TBlockSequenceDeleter> m_blocks;

    TJobProgress m_progress;

    // ---- job state (the job thread's own once a job runs) ----
    mutable std::mutex m_jobInputMutex;
    TLayerCutTable m_pendingCut{};
    TLayerCutTable m_cut{};
    TSpiralTable m_spiral{};
    std::vector<int> m_locateModules;
    IMarkLocator m_noLocator;
    IMarkLocator* m_locator = &m_noLocator;
    std::shared_ptr<CDistrictCaliTable> m_districtTable;
    std::unique_ptr<ILineDatabase> m_lineDb;
    std::unique_ptr<CAoiClient> m_aoi;
    std::array<std::vector<int32_t>, 2> m_ngLists;
    std::vector<CLaserOnOffPoint> m_onOffPoints;
    std::unique_ptr<CCornerTracker> m_corner;
    std::unique_ptr<CFlyScan> m_flyScan;
    TSmoothPathVertex m_sky[4];
    TScanMarkPara m_layerMark;
    uint32_t m_savedPolygonDelay = 0;
    int m_passCounter = 0;
    double m_laserOnDelayOffset = 0;
    int m_passFlag = 0;
    int m_laserRefresh = 0;
    int m_lastLayerCode = 8;
    int m_markListCount = 0;
    int m_countedLines = 0;
    int m_lastLinePosition = 0;
    /// The list on the card: the card's line count at the end of each drill sent into
    /// it; and the layer of a block being cut: its counters before it and its share.
    std::vector<int> m_listDrillEnds;
    int m_layerDrillsBase = 0, m_layerDrillsSpan = 0;
    int m_layerUnitsBase = 0, m_layerUnitsSpan = 0;
    double m_zAtStart = 0;
    double m_lastBlockYDistance = 0;
    std::atomic<int64_t> m_autoRunStart{0};
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<int> m_firmwareDate{-1};
    TLayerDisplay m_display;

    // The first piece of the drill being sent, for its overcut.
    TPoint2d m_firstPieceEnd;
    TPoint2d m_prevDrillEnd;  // of the drill time estimate
    CThreadRunner* m_codeRunner = nullptr;
    bool m_codeLayerDone = false;
    /// The contour sender of code marking: codes through ToScannerField, blocks through
    /// MapToField; 1, or 0 when stopped.
    int SendCodeContour(DVDrill& drill, const std::function<TPoint2d(const TPoint2d&)>& map,
                        const std::function<bool()>& stopped);
    void SetCodeLaser(const TLayerCutPara& e, int freq, double power, bool second);
    TPoint2d m_firstPieceCentre;
    int m_firstPieceKind = 0;
    std::atomic<int> m_head{1};
    std::atomic<int> m_platform{1};
    std::atomic<int> m_cameraPlatform{1};
    std::atomic<double> m_cameraAxisPosition{0};
    std::mutex m_outputWordMutex;  // keeps the read-modify-write of "M39" whole
    std::mutex m_ioWordMutex;      // the same for the IO board's output word

    std::unique_ptr<CZeroThreadCallback> m_zeroCallback;
    std::unique_ptr<CChkBtnThreadCallback> m_buttonCallback;
    std::unique_ptr<CTempCheckCallback> m_tempCallback;
    std::unique_ptr<CReturnHomeThreadCallback> m_homeCallback;
    CThreadRunner m_jobRunner;
    CThreadRunner m_zeroRunner;
    CThreadRunner m_buttonRunner;
    CThreadRunner m_tempRunner;
    CThreadRunner m_homeRunner;

    // ---- two-dimensional fly scanning ----
    friend struct CFly2DParts;
    /// The two fly flows of a job (layer by layer, or one prepared fly); 0 when a Z move
    /// failed (no job end).
    int RunTwoDimensionalFly(CThreadRunner* runner);
    /// One fly with its Z height; 1 completed, 0 stopped or ended early, -1 Z failed.
    int FlyOnce2D(CThreadRunner* runner, const TLayerCutPara& e, int fly, bool watchLimits);
    int Fly2DCount(const TLayerCutPara& e) const;
    void SetFly2DLaser(const TLayerCutPara& e);
    void StartFly2DStatistics(int drills);
    void StoreFly2DOrigin();
    std::once_flag m_fly2DOnce;
    std::atomic<bool> m_fly2DMade{false};
    // Last member: goes first, so its fly thread ends before anything it reads.
    std::unique_ptr<CFly2DParts, TFly2DDeleter> m_fly2D;
};
