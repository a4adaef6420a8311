#pragma once
// The one simulated machine the program runs on when no hardware is present: motors
// of the motion controller (stage axes and the two galvo motors of each scan head),
// input and output words, scan heads with their laser gate, the laser source state
// and a camera that sees fiducials. The controller stand-in (platform/varnel) and the
// vision stand-in (platform/vision) act on it; tests and the demo run read back what
// the laser marked.
//
// Time: moves advance with platform::Clock, so on a virtual clock an axis reaches its
// target when the test sleeps long enough, and never by itself.
//
// Machine coordinates: a stage axis position is its motor count divided by the scale
// of its axis definition ("#1->1000X"); the laser spot of a head is the stage position
// of platform 1 (motors 1 and 2) plus the galvo deflection of that head in
// millimetres. A marked vector is recorded in those coordinates, with the platform it
// fell on.
//
// Two platforms: a dual-platform machine has its two tables side by side under one X
// gantry (motor 1), each table on a Y motor of its own (platform 1 motor 2). The spot
// falls on platform 2 when its machine X lies at or beyond the X where platform 2's
// table begins; its Y is then platform 2's Y motor. A machine with one platform
// (after a reset) cuts everything on platform 1.
//
// Thread-safety: every public operation takes the machine's lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform::machine {

inline constexpr int kMotorCount = 16;  // motors 1..16; 9 and 10 are head 1's galvos
inline constexpr int kHeadCount = 2;

/// Status bits of a motor, as the controller reports them in "#nMS".
enum MotorStatusBit : uint32_t {
    kStatusPositiveLimit = 1u << 0,
    kStatusNegativeLimit = 1u << 1,
    kStatusHomeComplete = 1u << 2,
    kStatusClosedLoop = 1u << 3,  ///< the position loop runs (an enabled drive)
    kStatusInPosition = 1u << 4,
    kStatusEnabled = 1u << 5,
    kStatusDriverAlarm = 1u << 8,
    kStatusHomeCompleteExtended = 1u << 12,
};

/// Fixed properties of one motor's mechanics (counts).
struct MotorMechanics {
    double negativeLimitSwitch = -1.0e9;  ///< position of the negative limit switch
    double positiveLimitSwitch = 1.0e9;   ///< position of the positive limit switch
    double homeSwitch = 0.0;              ///< where homing ends (becomes position 0)
    /// False for a motor whose home switch is missing (broken or unplugged): its home
    /// search runs on to the positive limit switch and stops there unhomed.
    bool homeSwitchPresent = true;
};

/// A snapshot of one motor.
struct MotorState {
    double position = 0.0;      ///< actual position, counts
    double target = 0.0;        ///< commanded end of the current move, counts
    double scale = 0.0;         ///< counts per mm from the axis definition, 0 = undefined
    char axisLetter = 0;        ///< 'X', 'Y', 'Z', 'J' or 0 for a scale-only definition
    int coordinateSystem = 0;   ///< coordinate system of the definition
    double speed = 0.0;         ///< speed variable (Ixx24), mm/s
    bool moving = false;
    bool enabled = true;
    bool homed = false;
    bool positiveLimit = false;
    bool negativeLimit = false;
    bool driverAlarm = false;
};

/// Laser settings that belong to a marked vector.
struct LaserSettings {
    double frequencyHz = 0.0;   ///< board PWM frequency
    double dutyPercent = 0.0;   ///< board PWM duty
    double sourcePower = 0.0;   ///< power the laser source was last given, percent
    int sourceFrequency = 0;    ///< repetition frequency of the laser source, Hz
    bool gateOpen = false;      ///< gate output at the time of marking
};

/// One vector the laser marked.
struct MarkedVector {
    int head = 1;
    int platform = 1;                                ///< the table the spot fell on
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;  ///< machine coordinates, mm
    double speed = 0.0;                              ///< marking speed of the line, mm/s
    int layer = 0;                                   ///< active layer (SetActiveLayer)
    LaserSettings laser;
};

/// A fiducial the camera can see, machine coordinates.
struct Fiducial {
    double x = 0.0;
    double y = 0.0;
    std::string name;
};

/// The state of one scan head.
struct HeadState {
    double bitsPerMm = 0.0;        ///< from the galvo definition ("#9->860X")
    double x = 0.0, y = 0.0;       ///< deflection, mm
    bool laserOn = false;          ///< "M1" given, "M2" not yet
    bool pwmOpen = false;          ///< "SPWM OPEN": the output fires now, list or not
    bool pwmListMode = false;      ///< "SPWM MODE": the list's laser lines drive the output
    bool gateOpen = false;
    double frequencyHz = 50000.0;
    double dutyPercent = 0.0;
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    /// The machine of the process.
    static Machine& Instance();

    /// Back to the state of a machine just switched on (tests). The record file stays.
    void Reset();

    /// Reads the machine's description, an INI file: per motor a section "MotorN" with
    /// NegativeLimit, PositiveLimit and HomeSwitch in counts (a key that is missing
    /// keeps its value), [Platform2] YMotor and BeginX (mm) for a machine with a second
    /// table (see SetSecondPlatform), and [Record] MarkedVectors, a file name (relative
    /// to the description's folder) to which every marked vector is appended as it is
    /// marked. False, with the reason, when the file cannot be read or a value is not
    /// a number; nothing is changed then.
    bool LoadDescription(const std::filesystem::path& file, std::string* error = nullptr);
    /// Appends every marked vector from now on to this file, one line each:
    /// "head layer x0 y0 x1 y1 speed pwmFrequency pwmDuty sourcePower sourceFrequency
    /// platform" (mm, mm/s, Hz, percent, percent, Hz, 1 or 2). An empty path ends the record. False when
    /// the file cannot be opened. The record is bounded: once the file holds
    /// RecordFileLimit() bytes it becomes "<file>.1" (an older one goes) and a new file
    /// starts, so a machine that cuts for days keeps the newest vectors on a bounded disk.
    bool SetRecordFile(const std::filesystem::path& file);
    static constexpr std::uintmax_t kRecordFileLimit = std::uintmax_t{64} << 20;
    /// The size at which the record file turns over; kRecordFileLimit after start, 0
    /// takes that again (tests choose a small one).
    void SetRecordFileLimit(std::uintmax_t bytes);
    std::uintmax_t RecordFileLimit();

    // ---- motors ----
    MotorState Motor(int motor);
    void SetMechanics(int motor, const MotorMechanics& mechanics);
    /// Axis definition "#m->scaleL" in a coordinate system.
    void DefineAxis(int motor, double scale, char letter, int coordinateSystem);
    void SetSpeed(int motor, double mmPerSecond);
    double Speed(int motor);
    /// Starts a move to an absolute position in counts. False when the motor cannot move
    /// (killed or driver alarm) or the target lies at or beyond a limit switch; the
    /// motor then runs up to the switch and stops there.
    bool MoveTo(int motor, double counts);
    bool MoveBy(int motor, double counts);
    /// Endless jog towards a direction (stops at the limit switch).
    bool Jog(int motor, int direction);
    /// Ends a jog or move and holds the present position.
    void Hold(int motor);
    /// Something in the way of a motor at this position (counts): a move across it stops
    /// there and keeps pushing, reported moving and never in position, until the way is
    /// cleared (ClearObstacle), when it goes on to its target. direction +1 or -1: only
    /// moves that cross it that way are held (a door that opens the other way); 0: both.
    void PlaceObstacle(int motor, double counts, int direction = 0);
    void ClearObstacle(int motor);
    /// Kills the motor: motion stops, drive disabled until the next move command enables it.
    void Kill(int motor);
    /// Enables the drive of a motor without moving it (a motor in a driver alarm stays off).
    void Enable(int motor);
    void KillAll();
    /// Homing: runs to the home switch at the motor's speed; on arrival the switch
    /// becomes position 0 and the home-complete flag is set.
    bool Home(int motor);
    /// Sets the home-complete flag without moving (homing "zero here").
    void HomeHere(int motor);
    void SetDriverAlarm(int motor, bool alarm);
    uint32_t MotorStatus(int motor);
    /// Places a motor at once (test set-up).
    void SetPosition(int motor, double counts);

    // ---- general input and output words ----
    // A word is named by its bank (IoBank) and port 0..15.
    uint32_t Inputs(int bank, int port = 0);
    void SetInputs(int bank, uint32_t value, int port = 0);
    void SetInputBit(int bank, int bit, bool on, int port = 0);
    uint32_t Outputs(int bank, int port = 0);
    void SetOutputs(int bank, uint32_t value, int port = 0);
    void SetOutputBit(int bank, int bit, bool on, int port = 0);

    // ---- scan heads (head 1 or 2) ----
    HeadState Head(int head);
    void SetHeadScale(int head, double bitsPerMm);
    void SetHeadGate(int head, bool open);
    void SetHeadPwm(int head, bool open);
    void SetHeadPwmListMode(int head, bool on);
    void SetHeadTiming(int head, double frequencyHz, double dutyPercent);
    void SetHeadLaser(int head, bool on);
    /// Moves the galvo of a head to (x, y) mm at the given speed; records a vector when
    /// the laser marks (laser on and PWM open).
    void MoveHead(int head, double x, double y, double speed);
    /// Fly cutting in one step: places the galvo at `from` and moves it to `to`, both
    /// points less the stage's travel since (originX, originY), the stage read once. Read
    /// apart, a late caller would mark the vector where the stage had gone meanwhile.
    void MoveHeadWithStage(int head, double fromX, double fromY, double toX, double toY, double originX,
                           double originY, double speed);
    /// Spot position of a head in machine coordinates.
    void SpotPosition(int head, double& x, double& y);

    // ---- laser source ----
    void SetSourcePower(double percent);
    void SetSourceFrequency(int hz);
    LaserSettings SourceSettings();

    // ---- analog outputs and the power meter ----
    /// Analog output 1..8 of the controller ("#nD<volts>"), 0..10 V; others are ignored.
    void SetAnalogOutput(int output, double volts);
    double AnalogOutput(int output);
    /// The power meter under head 1 (channel 1) or head 2 (channel 2), read on the
    /// controller's analog input of that channel: while the head's laser gate is open it
    /// reads the rated power times the output's share of 10 V, else 0 (W).
    double PowerMeterReading(int channel);
    /// The laser power at 10 V on its analog output (W); 20 after a reset.
    void SetRatedWatts(double watts);

    // ---- recording ----
    void SetActiveLayer(int layer);
    /// Vectors kept in memory: a demo session cuts panel after panel of millions of
    /// vectors, and a record without end grows the program without end. At the bound
    /// the older half goes (the record file, when set, keeps every vector).
    static constexpr std::size_t kKeptVectors = std::size_t{1} << 18;
    /// The vectors marked since the last ClearMarked: all of them, or the newest when
    /// more than kKeptVectors were marked.
    std::vector<MarkedVector> Marked();
    void ClearMarked();

    // ---- camera ----
    void AddFiducial(const Fiducial& fiducial);
    void ClearFiducials();
    /// Camera offset from the platform-1 stage position, mm.
    void SetCameraOffset(double dx, double dy);
    /// The motor whose position is the camera's X: 1 (the stage's X, after a reset) or
    /// the camera's own axis (8 on a machine with a camera axis). Y stays motor 2.
    void SetCameraXMotor(int motor);
    /// The fiducials within the given half-size of the field of view around the camera
    /// axis, as offsets from the camera axis (mm).
    std::vector<Fiducial> VisibleFiducials(double halfWidth, double halfHeight);
    /// The marked vectors that reach into the field of view, as offsets from the camera
    /// axis (mm), the newest last; at most `limit` of them (the newest).
    std::vector<MarkedVector> MarkedInView(double halfWidth, double halfHeight, std::size_t limit);
    /// Where the camera axis stands, machine coordinates (mm).
    void CameraPosition(double& x, double& y);
    /// The camera's picture is sharp with this motor (its Z, 3 after a reset) at this
    /// height (mm, 0 after a reset).
    void SetCameraFocus(int motor, double sharpZ);
    /// How far the camera is out of focus (mm).
    double CameraDefocus();

    /// Stage position of platform 1 in mm (motors 1 and 2 over their scales).
    void StagePosition(double& x, double& y);

    // ---- the second platform ----
    /// A second table on its own Y motor, beginning at machine X beginX (mm); yMotor 0
    /// takes it away (one platform, as after a reset). False for a motor outside 1..16
    /// or one of the gantry's (1, 2).
    bool SetSecondPlatform(int yMotor, double beginX);
    /// The platform a spot at machine X lies on.
    int PlatformAt(double machineX);

private:
    /// The full record file becomes "<file>.1" and a new one starts (under the lock).
    void TurnRecordFileOver();
    struct MotorSlot {
        MotorState state;
        MotorMechanics mechanics;
        double startPosition = 0.0;
        uint64_t startTick = 0;
        bool endless = false;
        bool homing = false;
        bool obstacle = false;
        double obstacleAt = 0.0;
        int obstacleDirection = 0;  ///< the crossing direction it holds, 0 both
        int obstacleSide = 0;  ///< the direction in which the motor pushes against it
    };

    MotorSlot* MotorAt(int motor);
    void AdvanceLocked();
    void AdvanceMotor(MotorSlot& m, uint64_t now);
    bool StartMoveLocked(MotorSlot& m, double target, bool endless);
    double ScaleOf(const MotorSlot& m) const;
    void FinishHoming(MotorSlot& m);
    void StagePositionLocked(double& x, double& y);
    /// The stage under a spot that lies galvoX off the gantry: the gantry's X, the Y of
    /// the table the spot falls on, and that table's number.
    void StageUnderSpotLocked(double galvoX, double& x, double& y, int& platform);
    double MotorMmLocked(int motor);
    void MoveHeadLocked(HeadState& h, int head, double x, double y, double speed, double stageX, double stageY,
                        int platform);

    std::recursive_mutex mutex_;
    std::array<MotorSlot, kMotorCount + 1> motors_{};
    static int WordIndex(int bank, int port);
    std::array<uint32_t, 64> inputs_{};
    std::array<uint32_t, 64> outputs_{};
    std::array<HeadState, kHeadCount + 1> heads_{};
    LaserSettings source_{};
    std::array<double, 9> analogOutputs_{};
    double ratedWatts_ = kDefaultRatedWatts;
    static constexpr double kDefaultRatedWatts = 20.0;
    int activeLayer_ = 0;
    std::vector<MarkedVector> marked_;
    std::FILE* recordFile_ = nullptr;
    std::filesystem::path recordPath_;
    std::uintmax_t recordBytes_ = 0;
    std::uintmax_t recordLimit_ = kRecordFileLimit;
    std::vector<Fiducial> fiducials_;
    double cameraDx_ = 0.0, cameraDy_ = 0.0;
    int cameraXMotor_ = 1;
    int cameraFocusMotor_ = 3;
    double cameraSharpZ_ = 0.0;
    void CameraPositionLocked(double& x, double& y);
    int secondYMotor_ = 0;  ///< 0: one platform
    double secondBeginX_ = 0.0;
};

/// Banks of the input and output words.
enum IoBank : int {
    kBankGeneral = 0,   ///< the 16 general bits of the M-variables (M40.., M50..)
    kBankGp = 1,        ///< mcc_gpin/gpout port words
    kBankEx = 2,        ///< extended 32-bit words (mcc_l32exin/out)
    kBankH24 = 3,       ///< high 24-bit words (mcc_h24exin/out)
};

}  // namespace platform::machine
