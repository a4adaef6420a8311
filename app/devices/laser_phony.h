#pragma once
// A laser whose pulses come entirely from the scanner card's laser timing: power and
// frequency become the card's pulse length and period. Nothing is sent to a laser; the
// embedded serial link is never opened.

#include <atomic>

#include "app/devices/laser.h"

class LASER_PHONY : public XILaserUV {
public:
    const char* GetName() override { return "LASER_PHONY"; }
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }

    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return &m_link; }

    int SetPara(const TLaserUVPara*) override { return 1; }
    /// Clamped to 0..100 and kept as a whole percent; reprograms the card. 0 without a card.
    int SetPower(double percent) override;
    /// Kept; reprograms the card. 0 without a card.
    int SetFrequency(int hz) override;
    /// Fills PRF and PWF with the kept values and answers 0.
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetChannel(int channel) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    int SetEmission(int) override { return 1; }
    int SetShutter(int) override { return 1; }
    int SetExternalTrigger(int) override { return 1; }

    int Frequency() const { return m_frequency; }
    int Power() const { return m_power; }
    int Channel() const { return m_channel; }

private:
    /// Half period 8 000 000 / F x 0.5 ticks of 1/8 µs, both pulses 2 x half x P / 100.
    int ProgramCard();

    XIRS232 m_link;
    // Set from the UI thread and the job thread.
    std::atomic<int> m_channel{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{0};
};

/// A CO2 laser whose pulses come from the scanner card's timing: the phony laser under
/// its own name.
class LASER_CO2 : public LASER_PHONY {
public:
    const char* GetName() override { return "LASER_CO2"; }
};
