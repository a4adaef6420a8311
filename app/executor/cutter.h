#pragma once
// DVCutter, the cutting executor: the one owner of the machine's devices for the life
// of the program, with the motion and IO helpers the rest of the program calls and the
// monitor threads (buttons, temperature, zeroing, return home). It is itself a device:
// the main view initialises and opens it once; the main frame closes it at the end.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/devices/device.h"
#include "app/executor/executor_host.h"
#include "app/executor/job_progress.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/sync.h"

class CBaseDeviceFactory;
class CChkBtnThreadCallback;
class CParaStore;
class CReturnHomeThreadCallback;
class CTempCheckCallback;
class CZeroThreadCallback;
class XIIO;
class XIIR;
class XILaser;
class XIMCC;
class XIScanner;
struct TBlockSequence;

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

    // ---- IO bits and outputs ----
    /// Bit 0..31 of the input word "M69" (input) or the output word "M39": true when
    /// it was set in at least 6 of 8 reads.
    bool ReadIOBit(int bit, bool input);
    void SetOutputBit(int bit, bool on);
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

    // ---- devices and state ----
    XIMCC* Mcc() const { return m_mcc.get(); }
    XIMCC* Mcc2() const { return m_mcc2.get(); }
    /// The controller that serves the platforms (the second one on axis control modes 6, 8).
    XIMCC* ServingMcc() const;
    XIScanner* Scanner() const { return m_scanner.get(); }
    XILaser* Laser() const { return m_laser.get(); }
    XILaser* Laser2() const { return m_laser2.get(); }
    CDevice* InnguLaser() const { return m_innguLaser.get(); }
    XIIO* IO() const { return m_io.get(); }
    XIIR* Vision() const { return m_vision.get(); }
    CBaseDeviceFactory* Factory() const { return m_factory; }
    CParaStore& Settings() const { return m_settings; }

    int CurrentHead() const { return m_head; }
    int CurrentPlatform() const { return m_platform; }
    int CameraPlatform() const { return m_cameraPlatform; }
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

private:
    void CreateAndInitLaser(bool second);
    bool OpenLaser(XILaser& laser, bool second, bool firstIsAio);
    void PrepareAutoCorrectionFiles();
    void PrepareServos();
    void Notice(int id, int timeoutMs, const char* caption = nullptr);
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
    static TBlockSequence* MakeBlockSequence();
    std::unique_ptr<TBlockSequence, TBlockSequenceDeleter> m_blocks;

    TJobProgress m_progress;
    std::atomic<int> m_head{1};
    std::atomic<int> m_platform{1};
    std::atomic<int> m_cameraPlatform{1};
    std::atomic<double> m_cameraAxisPosition{0};
    std::mutex m_outputWordMutex;  // keeps the read-modify-write of "M39" whole

    std::unique_ptr<CZeroThreadCallback> m_zeroCallback;
    std::unique_ptr<CChkBtnThreadCallback> m_buttonCallback;
    std::unique_ptr<CTempCheckCallback> m_tempCallback;
    std::unique_ptr<CReturnHomeThreadCallback> m_homeCallback;
    CThreadRunner m_jobRunner;
    CThreadRunner m_zeroRunner;
    CThreadRunner m_buttonRunner;
    CThreadRunner m_tempRunner;
    CThreadRunner m_homeRunner;
};
