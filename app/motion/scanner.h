#pragma once
// The one interface through which the machine drives a galvo scanner (SCANLAB cards and
// the maker's scan boards), with its configuration and mark-parameter records.
// Positions are millimetres in the scanner field, origin at its centre. Each operation
// has the answer of a card that does not implement it.

#include <cstdint>
#include <string>

#include "app/devices/device.h"

class XIMCC;

/// Base of the scanner configuration records.
struct TScannerPara {
    explicit TScannerPara(uint32_t k) : kind(k) {}
    virtual ~TScannerPara() = default;
    uint32_t kind;
};

/// One head's linear field correction.
struct TScanCorrection {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    double offsetX = 0, offsetY = 0;
};

/// Configuration of the maker's scan boards (kind 2). Delays: laser-on/off in µs, the
/// others in 10 µs as noted.
struct TQorScanPara : TScannerPara {
    TQorScanPara() : TScannerPara(2) {}
    XIMCC* controller = nullptr;
    uint32_t packedLines = 0;
    uint32_t gateMode = 0;        ///< 0 "M43=%d", 1 "M40=%d", 2 "FLC PA,1"/"FLC PA,0"
    uint32_t laserMode = 1;
    uint32_t aux1 = 1, aux2 = 1;
    uint16_t laserOnDelay = 0;    ///< µs
    uint16_t laserOffDelay = 0;   ///< µs
    uint16_t markDelay = 0;       ///< 10 µs
    uint16_t jumpDelay = 0;       ///< 10 µs
    uint16_t jumpLengthLimit = 0; ///< bits, 0 = off
    uint16_t minJumpDelay = 0;    ///< 10 µs
    uint16_t polygonDelay = 0;    ///< 10 µs
    uint32_t varPolygonDelay = 0;
    uint16_t edgeLevel = 65500;   ///< 10 µs
    double jumpSpeed = 0;
    TScanCorrection head1;
    TScanCorrection head2;
    uint32_t bitsPerMm = 0;
    uint32_t bitsPerMm2 = 0;
    std::string corFile;
    std::string corFile2;
    uint32_t secondLaser = 0;
    uint32_t cardNumber = 1;
    uint32_t field20Bit = 0;
};

/// Mark parameters given before a list.
struct TScanMarkPara {
    double markSpeed = 0;
    double jumpSpeed = 0;
    uint32_t jumpDelay = 0;       ///< 10 µs
    int32_t laserOnDelay = 0;     ///< µs
    int32_t laserOffDelay = 0;    ///< µs
    uint32_t markDelay = 0;       ///< 10 µs
    uint32_t polygonDelay = 0;    ///< 10 µs
    uint32_t laserAlreadyOff = 0; ///< queued mode: the next jump leaves out its laser-off lines
    uint32_t varPolygonDelay = 0;
    uint16_t edgeLevel = 0;       ///< 10 µs
    // Sky writing, read only by the RTC5 card.
    uint32_t skyWritingMode = 0;
    int32_t timeLag = 0;          ///< µs
    int32_t laserOnShift = 0;
    int32_t prePeriod = 0;        ///< µs
    int32_t postPeriod = 0;       ///< µs
    double limitAngle = 0;        ///< radians
};

class XIScanner : public CDevice {
public:
    int Init() override { return 1; }

    virtual int SetPara(const TScannerPara* para) = 0;
    virtual int SetMarkPara(const TScanMarkPara& para) = 0;
    virtual int SetMarkPara2(const TScanMarkPara&) { return 1; }
    virtual int BeginList(int mode) = 0;
    virtual int BeginList2(int) { return 1; }
    virtual void EndList() = 0;
    virtual void EndList2() {}
    virtual int JumpTo(double x, double y) = 0;
    virtual int JumpTo2(double, double) { return 1; }
    virtual int MarkTo(double x, double y) = 0;
    virtual int MarkTo2(double, double) { return 1; }
    virtual int MarkRapidTo(double, double) { return 1; }
    virtual int ArcTo(double cx, double cy, double degrees) = 0;
    virtual int ArcTo2(double, double, double) { return 1; }
    virtual void LaserOffDwell() {}
    virtual void SetCurrentPos(double, double) {}
    virtual int SetAuxValues(uint32_t, uint32_t) { return 0; }
    virtual void SetQueuedMode(int /*on*/, int /*useThread*/ = 1) {}
    virtual void SelectHead(int) {}
    virtual int SendLine(const std::string&) { return 0; }
    virtual int SendLine2(const std::string&) { return 0; }
    virtual void Execute() {}
    virtual void Stop() = 0;
    virtual void Stop2() {}
    virtual int GetBusy(int* a, int* b, int* c) = 0;
    virtual int GetBusy2(int*, int*, int*) { return 1; }
    virtual double GetTime() = 0;
    virtual int GetLineCount() = 0;
    virtual int GetListCapacity() = 0;
    virtual int SaveProgram(std::string) { return 0; }
    virtual void LaserGateOn(int) {}
    virtual void LaserGateOff(int) {}
    virtual void LaserPulse(int durationUs) = 0;
    virtual int LaserOn() = 0;
    virtual int LaserOff() = 0;
    virtual void WriteOutput(uint32_t value) = 0;
    virtual uint16_t GetOutput() = 0;
    virtual int ReadInput() = 0;
    virtual int WriteAnalog(int index, double value) = 0;
    virtual double ReadAnalog(int index) = 0;
    /// Pulse timing; timeBase 1: times in 1/8 µs, otherwise µs. Answers the frequency.
    virtual double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser,
                                  uint16_t timeBase) = 0;
    virtual void GetLaserTiming(int* frequency, int* pulse1, int* pulse2) = 0;
    virtual int AutoCal() { return 0; }
    virtual int AutoCalCheck() { return 0; }
    virtual int SetMatrix(double m11, double m12, double m21, double m22, int list) = 0;
    virtual int SetOffset(double x, double y, int list) = 0;
    virtual int SetMatrix2(double, double, double, double, int) { return 0; }
    virtual int SetOffset2(double, double, int) { return 0; }
    virtual int GetListSpace() { return 0; }
    virtual bool IsInField(double mm) = 0;
    virtual void SetLaserOnDelayOffset(int) {}
    /// An arc drawn as chords through MarkTo (sweep in radians, positive from +X to +Y).
    virtual int ArcByLines(double cx, double cy, double sx, double sy, double sweep, double chordHeight);
    virtual void ArcByLines2(double, double, double, double, double, double) {}
    virtual int LaserOn2() { return 0; }
    virtual int LaserOff2() { return 0; }
};
