#pragma once
// Lasers that take fixed-length binary frames on their serial link: YPP, JPT Seal and
// Grace Blazer. Power and frequency go to the laser by frame, or in card-timing mode to
// the scanner card's laser timing.

#include <atomic>
#include <cstdint>

#include "app/devices/serial_laser.h"

/// The status the Blazer family reports from its power and frequency read-backs:
/// DIO 0, QSW 1, SHT 1; PRF the read-back when within 1000 Hz of the stored frequency,
/// else the stored one; PWF the read-back (hundredths of a percent) unless it is more
/// than 10 points off the stored power. In card-timing mode the stored values. Always 1.
int BlazerStyleStatus(XILaser& laser, TLaserUVStatus* status, bool cardTiming, int frequency, int power);

class LASER_YPP_GN_20 : public CSerialLaser {
public:
    LASER_YPP_GN_20() : CSerialLaser("LASER_YPP_GN_20", "115200,N,8,1", nullptr) {}

    /// 55, group, command, 03, three data bytes, their 16-bit sum low byte first.
    static std::string Frame(uint8_t group, uint8_t command, uint8_t d0, uint8_t d1, uint8_t d2);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 16); }
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    /// kHz; -1 when the laser does not answer.
    int GetFrequency() override;
    double GetPower() override;
    int SetDiode(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    int GetErrorCode() override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetChannel(int channel) override;
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 1.0; }
    int SetEmission(int) override { return 1; }
    double GetTemperature() override { return 0.0; }

    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }

private:
    bool Send(const std::string& frame, std::string& reply);
    bool QueryByte(uint8_t group, uint8_t command, size_t offset, uint8_t& value);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
};

class LASER_JPT_SEAL355 : public CSerialLaser {
public:
    LASER_JPT_SEAL355() : CSerialLaser("LASER_JPT_SEAL355", "19200,N,8,1", "LASER_JPT_SEAL355") {}

    /// Start bytes, kind (2 setting, 1 query), command, value low and high byte, three
    /// zeros, check byte 0xA1 XOR bytes 3 to 9.
    static std::string Frame(uint8_t kind, uint8_t command, uint16_t value, bool emission = false);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 18); }
    /// Sends (or times the card) and answers 0: the laser confirms nothing.
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int SetCurrent(double amperes) override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    /// A nonzero value keeps power and frequency on the laser; 0 hands them to the card.
    int SetExternalTrigger(int on) override;
    /// Hz; -1 when the laser does not answer.
    int GetFrequency() override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetDiode(int) override { return 1; }
    double GetCurrent() override { return 0.0; }
    double GetTemperature() override { return 0.0; }

    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }
    int CardTimingMode() const { return m_cardTiming; }

private:
    void Setting(uint8_t command, uint16_t value, bool emission = false);
    bool QueryByte(uint8_t command, uint8_t& value);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
};

class LASER_GRACE_BLAZER : public CSerialLaser {
public:
    LASER_GRACE_BLAZER() : CSerialLaser("LASER_GRACE_BLAZER", "19200,N,8,1", "LASER_GRACE_BLAZER") {}

    /// 1A, function (06 write, 03 read), AA, register, the value high byte first (two or
    /// four bytes), XOR of all before, EF F0.
    static std::string Frame(uint8_t function, uint8_t reg, uint32_t value, int width);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 23); }
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    /// Hundredths of a percent; -1.0 when the laser does not answer.
    double GetPower() override;
    /// Hz; -1 when the laser does not answer.
    int GetFrequency() override;
    int SetDiode(int on) override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetBlazerRegister(int value) override;
    /// Stores the mode; answers the value given.
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 1.0; }
    double GetTemperature() override { return 0.0; }
    int GetErrorCode() override { return 1; }

    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }

private:
    int Write(uint8_t reg, uint32_t value, int width);
    bool Read(uint8_t reg, size_t first, int width, uint32_t& value);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
};
