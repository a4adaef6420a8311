#pragma once
// The SCANLAB RTC4 card (16-bit field) through SCANLAB's RTC4 library. The base class
// switches the laser through analog output 1 (0 on, 512 off); MCC_SCANLAB_HURRYSCAN2
// switches the laser signals instead and leaves the gate operations empty.

#include "app/motion/scanlab_card.h"

class MCC_SCANLAB_HURRYSCAN : public CScanlabCard {
public:
    MCC_SCANLAB_HURRYSCAN() : CScanlabCard(-32768, 32767) {}

    const char* GetName() override { return "MCC_SCANLAB_HURRYSCAN"; }
    int Open() override;
    int Close() override { return LaserOff(); }

    /// Uses only the mark speed of the record: the set-up list. 0 while the card is busy.
    int SetMarkPara(const TScanMarkPara& para) override;
    int BeginList(int mode) override;
    void EndList() override;
    int JumpTo(double x, double y) override;
    int MarkTo(double x, double y) override;
    int ArcTo(double cx, double cy, double degrees) override;
    void Execute() override;
    void Stop() override;
    int GetBusy(int* a, int* b, int* c) override;
    double GetTime() override;
    int GetListSpace() override;
    void LaserGateOn(int list) override;
    void LaserGateOff(int list) override;
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    int ReadInput() override;
    int WriteAnalog(int index, double volts) override;
    double ReadAnalog(int index) override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    int AutoCal() override;
    int AutoCalCheck() override;
    int SetMatrix(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset(double x, double y, int list) override;

protected:
    void WritePort(uint32_t value) override;
    bool CardBusy();
    /// Loads the correction table and the card's programme file; false when either fails.
    bool LoadCardFiles();
    /// Standby, list 1 opened and the laser timing in 1/8 µs (the set-up list's start).
    void BeginTimingList();
    /// Ends list 1, runs it and waits until the card is idle.
    void RunSetupList();
};

class MCC_SCANLAB_HURRYSCAN2 : public MCC_SCANLAB_HURRYSCAN {
public:
    int Open() override;
    int LaserOn() override;
    int LaserOff() override;
    void LaserGateOn(int) override {}
    void LaserGateOff(int) override {}
};
