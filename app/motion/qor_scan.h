#pragma once
// The maker's galvo scan board behind its motion controller: programme lines of a
// small G-code dialect packed into packets of up to 1460 characters and sent through
// the controller's Line channel, or, in queued mode, handed to a sender thread that
// streams them and performs the board's start handshake. Packets and markers can be
// recorded in a programme file (".lds").

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/motion/polygon_delay_tracker.h"
#include "app/motion/scanner.h"
#include "app/motion/programme_record.h"

/// A packet waiting for the sender thread.
struct TQueuedPacket {
    int lineCount = 0;   ///< the board's line counter when the packet was closed
    std::string text;
    int lines = 0;       ///< lines in the packet
};

class MCC_QOR_SCAN : public XIScanner {
public:
    static constexpr int kPacketSize = 1460;
    static constexpr int kListCapacity = 180000;
    static constexpr const char* kEmptyPacket = "$0006|";

    MCC_QOR_SCAN();
    ~MCC_QOR_SCAN() override;

    const char* GetName() override { return "MCC_QOR_SCAN"; }
    int Open() override;
    int Close() override;
    int SetPara(const TScannerPara* para) override;
    int SetMarkPara(const TScanMarkPara& para) override;
    int BeginList(int mode) override;
    void EndList() override;
    int JumpTo(double x, double y) override;
    int MarkTo(double x, double y) override;
    int MarkRapidTo(double x, double y) override;
    int ArcTo(double cx, double cy, double degrees) override;
    void LaserOffDwell() override;
    void SetCurrentPos(double x, double y) override;
    int SetAuxValues(uint32_t a, uint32_t b) override;
    void SetQueuedMode(int on, int useThread = 1) override;
    int SendLine(const std::string& text) override;
    void Stop() override;
    int GetBusy(int* a, int* b, int* c) override;
    double GetTime() override;
    int GetLineCount() override { return m_lineCount; }
    int GetListCapacity() override { return kListCapacity; }
    int SaveProgram(std::string directive) override;
    void LaserGateOn(int flag) override { m_bypass = flag; }
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    void WriteOutput(uint32_t value) override;
    uint16_t GetOutput() override { return m_output; }
    int ReadInput() override;
    int WriteAnalog(int index, double value) override;
    double ReadAnalog(int index) override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    void GetLaserTiming(int* frequency, int* pulse1, int* pulse2) override;
    int SetMatrix(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset(double x, double y, int list) override;
    bool IsInField(double mm) override;
    void SetLaserOnDelayOffset(int us) override { m_laserOnOffset = us; }

    /// Field maximum in bits: 32767, or 524288 with the 20-bit field.
    int FieldMax() const { return m_para.field20Bit ? 524288 : 32767; }
    int FieldMin() const { return m_para.field20Bit ? -524288 : -32768; }
    const std::string& Packet() const { return m_packet; }
    int StartThreshold() const { return m_startThreshold; }
    size_t QueuedPackets();
    /// True when the sender has found the queue empty and has nothing in hand (tests).
    bool SenderIdle() const { return m_senderIdle; }
    /// True while the sender thread runs (tests).
    bool SenderRunning() const { return m_senderRunning; }
    /// Folder of the programme files (default: the program folder's "Cnclog").
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
    const std::string& ProgramFilePath() const { return m_programPath; }

protected:
    // ---- what the board variants change ----
    /// Loads the correction table(s); answers the library's worst result (negative: failed).
    virtual int LoadCorrectionTables();
    /// The set-up commands of Open before the gate value is read.
    virtual void SendOpenSetup();
    /// Axis definitions of further heads, after head 1's at the start of a list.
    virtual void DefineExtraHeadAxes() {}
    /// The field corrections sent at the start of a list.
    virtual void SendCorrections() { SendFieldCorrection(); }
    /// The pulse timing: programme form "G12X%gY%g" or immediate form "SPWM %d,%f".
    virtual int SendPwmTiming(bool programmeForm);
    /// The laser-off line of a jump and a dwell ("M2D%d").
    virtual void WriteLaserOffLines();
    /// The laser-on line after a jump ("M1D%d" with the delay and its offset).
    virtual void WriteLaserOnLines();
    /// True when a full circle gets the polygon dwell too.
    virtual bool DwellAfterFullCircles() const { return false; }
    /// Reads the board's status ("PR") into reply.
    virtual void QueryStatus(char* reply, int capacity);
    /// True when GetBusy may stop an idle board; b is the caller's second pointer.
    virtual bool StopWhenIdle(const int* /*b*/) const { return true; }

    int AppendProgramLine(const std::string& text);
    int FlushPacket();
    void Line(const std::string& text);
    bool Clip(double& bits) const;
    /// True when a target in bits lies outside the field and the run clips to it.
    bool OutsideField(double bx, double by) const;
    /// The laser-on command with its delay, once after each jump.
    void SwitchLaserOn();
    float Mm(double bits) const;
    int SendFieldCorrection();
    void WriteFile(const std::string& text);
    void ClearQueue();
    void SenderRun();
    bool StartHandshake(uint64_t since);
    int QueryInt(const char* command, int capacity);

    TQorScanPara m_para;
    TTrackerSettings m_delays;  // µs and bits, as the tracker reads them
    double m_markSpeed = 0;
    int m_markDelay = 0;        // µs
    double m_jumpSpeed = 0;
    double m_x = 0, m_y = 0;    // bits
    bool m_laserOff = true;
    std::atomic<int> m_queued{0};
    std::atomic<int> m_useThread{1};
    std::atomic<int> m_laserOnOffset{0};
    int m_bypass = 0;
    bool m_skipLaserOff = false;
    uint32_t m_skipFromPara = 0;
    std::string m_packet = kEmptyPacket;
    std::atomic<int> m_lineCount{0};  // read by the sender thread
    int m_lineCountAtQueue = 0;
    std::mutex m_queueLock;
    std::deque<TQueuedPacket> m_queue;
    std::atomic<int> m_startThreshold{0};
    std::unique_ptr<CPolygonDelayTracker> m_tracker;
    uint16_t m_output = 0;
    double m_analog[2] = {0, 0};
    double m_frequency = 50000;
    double m_pulse1 = 0, m_pulse2 = 0;
    int m_gateValue = 1;
    uint64_t m_beginTick = 0, m_stopTick = 0;
    std::unique_ptr<platform::FileReplacement> m_file;
    std::string m_programFolder;
    std::string m_programPath;
    std::thread m_sender;
    std::atomic<bool> m_stopSender{false};
    std::atomic<bool> m_senderRunning{false};
    std::atomic<bool> m_senderIdle{true};
};
