#pragma once
// The SCANLAB RTC5 card (20-bit field, both ends included) through SCANLAB's RTC5
// library. It takes the RTC4 card's record and answers the same name; speeds, delays
// and sky writing come from the mark record, the laser is switched by its signals, and
// the duty of the pulse goes to both analog outputs.

#include "app/motion/scanlab_card.h"

class MCC_SCANLAB_HURRYSCAN_RTC5 : public CScanlabCard {
public:
    static constexpr int kFieldMax = 524288;

    MCC_SCANLAB_HURRYSCAN_RTC5() : CScanlabCard(-kFieldMax, kFieldMax) {}
    ~MCC_SCANLAB_HURRYSCAN_RTC5() override;

    const char* GetName() override { return "MCC_SCANLAB_HURRYSCAN"; }
    /// Initialises the library; complaints go to standard output and Init answers 1.
    int Init() override;
    int Open() override;
    int Close() override { return LaserOff(); }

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
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    int ReadInput() override;
    /// Keeps the value, truncated, as the analog level; writes nothing.
    int WriteAnalog(int index, double value) override;
    double ReadAnalog(int index) override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    int AutoCal() override;
    int AutoCalCheck() override;
    int SetMatrix(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset(double x, double y, int list) override;

    int AnalogLevel() const { return m_analogLevel; }

protected:
    void WritePort(uint32_t value) override;

private:
    bool CardBusy();
    void WaitIdle();

    int m_analogLevel = 10;
};
