#pragma once
// The binary-frame lasers of the Inngu interface: Modbus RTU register frames (write
// single register 0x06, read holding registers 0x03, CRC-16/MODBUS) through the serial
// port layer's slots, not through an embedded link. The two drivers differ in slave
// address, timing, port handling and register map.

#include <atomic>
#include <cstdint>
#include <string>

#include "app/devices/device.h"

class XIScanner;
struct TLaserUVPara;
class TLaserUVStatus;

/// The two Modbus frames the Inngu lasers take (8 bytes each, CRC low byte first).
std::string InnguWriteFrame(uint8_t slave, uint16_t reg, uint16_t value);
std::string InnguReadFrame(uint8_t slave, uint16_t reg);

class XILaserInngu : public CDevice {
public:
    virtual int SetPower(double percent) = 0;
    virtual int SetDiode(int on) = 0;
    virtual int GetDiode() = 0;
    virtual int SetCurrent(double amperes) = 0;
    virtual double GetCurrent() = 0;
    /// The register behind the power setting.
    virtual double GetPulseSetting() = 0;
    virtual int SetShutter(int open) = 0;
    virtual int SetEmission(int on) = 0;
    virtual int SetFrequency(int hz) = 0;
    virtual int GetFrequency() = 0;
    virtual int SetExternalTrigger(int on) = 0;
    /// Fills the requested fields of the status (flags of TLaserUVStatus); always 1.
    virtual int GetStatus(TLaserUVStatus* status, int flags) = 0;
    /// The laser's state register (the picosecond laser); 0 where there is none.
    virtual int GetStateRegister() { return 0; }
    /// 0 for the first laser, 1 for the second.
    virtual int SetChannel(int channel) {
        m_channel = channel;
        return 1;
    }
    virtual int SetPara(const TLaserUVPara* para) = 0;

    void SetConnectedScanner(XIScanner* scanner) { m_scanner = scanner; }
    XIScanner* ConnectedScanner() const { return m_scanner; }
    int Channel() const { return m_channel; }
    int Port() const { return m_port; }
    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }
    int ExternalTriggerMode() const { return m_externalTrigger; }

protected:
    /// Scanner-card timing of the stored frequency and power (ticks of 1/8 µs); 0 without
    /// a card, or without a frequency to make a period of.
    int CardTiming();

    // The job thread, the monitors and the dialogs share one driver.
    XIScanner* m_scanner = nullptr;
    std::atomic<int> m_channel{0};
    std::atomic<int> m_port{1};
    std::atomic<int> m_frequency{10000};
    std::atomic<int> m_power{50};
    std::atomic<int> m_externalTrigger{0};
};

/// The Inngu Grace UV laser: slave 1, 9600 baud, port slot by channel, 150 ms per frame.
class LASER_INNGU_GRACE355 : public XILaserInngu {
public:
    const char* GetName() override { return "LASER_INNGU_GRACE355"; }
    int Init() override { return 1; }
    /// Opens "COM" port at 9600,N,8,1 in slot 0 (channel 0) or 1.
    int Open() override;
    int Close() override;

    int SetPower(double percent) override;
    int SetDiode(int on) override;
    int GetDiode() override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    double GetPulseSetting() override;
    int SetShutter(int open) override;
    int SetEmission(int on) override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetPara(const TLaserUVPara* para) override;

private:
    int Slot() const { return m_channel == 0 ? 0 : 1; }
    /// Writes a frame and reads the answer; 1 when anything was written or read.
    int Write(uint16_t reg, uint16_t value);
    /// Reads one register; false when the answer is too short to hold it.
    bool Read(uint16_t reg, uint16_t& value);
    std::string Transfer(const std::string& frame, int& written);
};

/// The Inngu picosecond laser: slave 2, 19200 baud, 500 ms per frame; the port is
/// opened by Init, in the slot of the channel it has then.
class LASER_INNGU_PICOSECOND : public XILaserInngu {
public:
    const char* GetName() override { return "LASER_INNGU_PICOSECOND"; }
    /// Opens "COM" port at 19200,N,8,1 in its slot; answers 1 whether or not it opened.
    int Init() override;
    int Open() override { return 1; }
    int Close() override;

    int SetPower(double percent) override;
    int SetDiode(int) override { return 1; }
    int GetDiode() override;
    int SetCurrent(double) override { return 0; }
    double GetCurrent() override;
    double GetPulseSetting() override;
    int SetShutter(int open) override;
    int SetEmission(int) override { return 1; }
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int GetStateRegister() override;
    int SetPara(const TLaserUVPara* para) override;

private:
    /// 1 when an answer came back.
    int Write(uint16_t reg, uint16_t value);
    bool Read(uint16_t reg, uint16_t& value);
    std::string Transfer(const std::string& frame);
    /// The port slot opened by Init.
    std::atomic<int> m_slot{0};
};
