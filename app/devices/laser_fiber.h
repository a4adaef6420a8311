#pragma once
// Fiber lasers driven through the controller that carries the scan board: laser-control
// lines ("FLC"), the PWM generator ("SPWM"), an 8-bit analog power output ("M6D", "M8D")
// and the pulse period ("G12", "G13"), all as controller text commands. The JPT fiber
// laser can also take power, frequency and burst on its own serial link ("$27;...*").

#include <atomic>

#include "app/devices/serial_laser.h"

/// The controller's analog power value of a percentage: ceil(p x 2.55) within 0..255.
int FiberPowerValue(double percent);

class LASER_FIBER : public XILaserUV {
public:
    const char* GetName() override { return "LASER_FIBER"; }
    int Init() override { return 1; }
    /// Brings the controller up and sends the start-up lines; 0 without a controller.
    int Open() override;
    int Close() override { return 1; }

    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return &m_link; }

    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int SetBurst(int count) override;
    int SetPulseWidth(int) override { return 1; }
    int SetChannel(int channel) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;

    XIMCC* Controller() const { return m_mcc; }

private:
    /// The command of the channel's set: "FLC"/"FLC2", "SPWM"/"SPWM2".
    const char* Flc() const { return m_channel == 0 ? "FLC" : "FLC2"; }
    int Send(const std::string& command);
    int Query(const std::string& command);

    XIRS232 m_link;  // never opened: the laser is reached through the controller
    XIMCC* m_mcc = nullptr;
    std::atomic<int> m_channel{0};
};

class LASER_JPT_FIBER : public CSerialLaser {
public:
    LASER_JPT_FIBER() : CSerialLaser("LASER_JPT_FIBER", "57600,N,8,1", nullptr) {}

    /// Opens the serial link (0 when that fails), brings the controller up and sends the
    /// start-up lines.
    int Open() override;

    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    /// Limited to at most 999 Hz and kept.
    int SetFrequency(int hz) override;
    int SetBurst(int count) override;
    /// Power, burst and frequency over the serial link (each flag), and a fourth flag.
    int SetControlModes(int power, int burst, int frequency, int fourth) override;
    int SetPulseWidth(int) override { return 1; }
    int SetEmission(int) override { return 1; }
    int SetShutter(int) override { return 1; }
    int SetExternalTrigger(int) override { return 1; }
    double GetTemperature() override { return 1.0; }
    int GetStatus(TLaserUVStatus* status, int flags) override;

    int StoredFrequency() const { return m_frequency; }

    /// The serial commands ("$27;050*" and the like).
    static std::string PowerCommand(double percent);
    static std::string FrequencyCommand(int hz);
    static std::string BurstCommand(int count);
    static std::string ModeCommand(int power, int burst, int frequency, int fourth);

private:
    /// One serial command; 1 when bytes came back that do not begin with "$".
    int SerialRequest(const std::string& command);
    int Send(const std::string& command);
    int Query(const std::string& command);

    XIMCC* m_mcc = nullptr;
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_serialPower{0};
    std::atomic<int> m_serialBurst{0};
    std::atomic<int> m_serialFrequency{0};
    std::atomic<int> m_fourth{0};
};

/// The status both fiber drivers assemble from their own queries (all "not supported"
/// here): DIO, IS, IA, PWF and PRF; 0 when any requested value cannot be given.
int AssembleFiberStatus(XILaser& laser, TLaserUVStatus* status, int flags);
