#pragma once
// Three more binary-frame lasers: Shenglei (XOR and sum, carriage return), Guangzhi
// (40-byte frames with packed-BCD timing and the Modbus CRC) and Guoao ("$SETDA",
// "$SUOPIN" and "$XJDDF" bodies with an XOR check). Each has a card-timing mode.

#include <atomic>
#include <cstdint>

#include "app/devices/serial_laser.h"

class LASER_SHENGLEI_PICOSECOND : public CSerialLaser {
public:
    LASER_SHENGLEI_PICOSECOND()
        : CSerialLaser("LASER_SHENGLEI_PICOSECOND", "9600,N,8,1", "LASER_SHENGLEI_PICOSECOND") {}

    /// 7E E7 7E 01 01, command, 00, value length, value (high first), XOR and 8-bit sum
    /// of the bytes from offset 3, 0D.
    static std::string Frame(uint8_t command, uint32_t value, int width);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 29); }
    int SetPower(double percent) override;
    /// Sent in kHz rounded to the nearest 10.
    int SetFrequency(int hz) override;
    int SetEmission(int on) override;
    int SetExternalTrigger(int on) override;
    double GetPower() override { return m_power; }
    int GetFrequency() override { return m_frequency; }
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 1.0; }
    int SetShutter(int) override { return 1; }
    double GetTemperature() override { return 0.0; }
    int GetErrorCode() override { return 1; }
    int SetBlazerRegister(int) override { return 1; }

private:
    int Send(const std::string& frame);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
};

class LASER_GUANGZHI_S532 : public CSerialLaser {
public:
    LASER_GUANGZHI_S532() : CSerialLaser("LASER_GUANGZHI_S532", "115200,N,8,1", "LASER_GUANGZHI_S532") {}

    /// 7F EF 00, command, 10, 32 data bytes, the CRC (low first) of two zero bytes and
    /// frame bytes 2 to 34, FE.
    static std::string Frame(uint8_t command, const std::string& data);
    /// The timing data of a frequency and power: kHz and the pulse time in tenths of a
    /// µs, each as four packed-BCD digits. False for a frequency of 0 or less.
    static bool TimingData(int hz, int power, std::string& data);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 31); }
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int SetEmission(int on) override;
    /// Stores the mode and tells the laser; answers 1 whatever it does.
    int SetExternalTrigger(int on) override;
    double GetPower() override { return m_power; }
    int GetFrequency() override { return m_frequency; }
    int GetStatus(TLaserUVStatus* status, int flags) override;
    double GetTemperature() override { return 0.0; }
    int GetErrorCode() override { return 1; }
    int SetBlazerRegister(int) override { return 1; }

private:
    int Send(uint8_t command, const std::string& data);
    int SendTiming(int hz, int power);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{100};
};

class LASER_GUOAO_PICOSECOND : public CSerialLaser {
public:
    LASER_GUOAO_PICOSECOND() : CSerialLaser("LASER_GUOAO_PICOSECOND", "115200,N,8,1", nullptr) {}

    static std::string PowerFrame(int value);
    static std::string FrequencyFrame(uint32_t divider);
    static std::string QueryFrame();

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 21); }
    int SetPower(double percent) override;
    /// Asks the laser for its base value and sends the divider base / f.
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetExternalTrigger(int on) override;
    int SetChannel(int channel) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 0.0; }
    int SetEmission(int) override { return 1; }
    int SetShutter(int) override { return 1; }
    double GetTemperature() override { return 0.0; }

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }

    /// The values of the query's reply.
    struct Readings {
        uint32_t power = 0;    ///< 65535 is 100 %
        uint32_t divider = 0;
        uint32_t base = 0;
    };
    /// Sends the query; false when the reply is too short to hold its values.
    bool Query(Readings& readings);

private:
    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
};
