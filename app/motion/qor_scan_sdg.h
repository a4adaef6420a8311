#pragma once
// The maker's scan board with two galvo heads that follow one programme together:
// head 1 in coordinate system 2 (motors 9, 10), head 2 in coordinate system 3 (motors
// 11, 12), each with its own correction table and field correction, and optionally a
// second laser switched with the first ("M3"/"M4", "G13", "SPWM2"). Otherwise it is
// MCC_QOR_SCAN: same packets, programme file, queue, sender thread and tracker.
// MCC_QOR_SCANSDG_STARTBUF adds a BeginList mode 0 that only re-sends corrections and
// timing, and lets the caller keep an idle board running in GetBusy.

#include "app/motion/qor_scan.h"

class MCC_QOR_SCANSDG : public MCC_QOR_SCAN {
public:
    void SetQueuedMode(int on, int useThread = 1) override;
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    int SaveProgram(std::string directive) override;
    int SetMatrix2(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset2(double x, double y, int list) override;
    void SetLaserOnDelayOffset(int) override {}

protected:
    int LoadCorrectionTables() override;
    void SendOpenSetup() override;
    void DefineExtraHeadAxes() override;
    void SendCorrections() override;
    int SendPwmTiming(bool programmeForm) override;
    void WriteLaserOffLines() override;
    void WriteLaserOnLines() override;
    bool DwellAfterFullCircles() const override { return true; }
    void QueryStatus(char* reply, int capacity) override;
    int SendHead2Correction();
    bool SecondLaser() const { return m_para.secondLaser != 0; }

    double m_frequency2 = 50000;
    double m_pulse21 = 0, m_pulse22 = 0;
};

class MCC_QOR_SCANSDG_STARTBUF : public MCC_QOR_SCANSDG {
public:
    /// Mode 0: only the two field corrections and the timing in programme form; the
    /// buffer, the queue and the counters stay. Other modes as the board's BeginList.
    int BeginList(int mode) override;

protected:
    /// A caller's second pointer to a non-zero value keeps an idle board running.
    bool StopWhenIdle(const int* b) const override { return !(b && *b != 0); }
};
