#pragma once
// Serial text lasers whose commands succeed whether or not the laser answers: Bellin,
// Luogen, Huaray Olive, Guoshen and Kaipulin. Each has a card-timing mode in which power
// and frequency go to the scanner card's laser timing.

#include <atomic>

#include "app/devices/serial_laser.h"

/// What the five share: the kept values and the card-timing paths.
class CQuietLaser : public CSerialLaser {
public:
    CQuietLaser(const char* name, const char* settings, const char* mutexName, int record, int cardTiming, int power,
                bool ownChannel)
        : CSerialLaser(name, settings, mutexName),
          m_record(record),
          m_ownChannel(ownChannel),
          m_cardTiming(cardTiming),
          m_power(power) {}

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, m_record); }
    /// Drivers with a channel of their own store it; the others keep the default.
    int SetChannel(int channel) override;

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }
    int CardTimingMode() const { return m_cardTiming; }

protected:
    virtual bool InCardTiming() const { return m_cardTiming != 0; }
    int TimeCard(int hz, int power) { return CardTiming(hz, power, m_ownChannel ? m_channel.load() : 0); }
    /// Write, 200 ms, read with `waitMs`; `reply` receives what came. False with the link
    /// closed (nothing sent).
    bool Plain(const std::string& command, int waitMs, std::string* reply);

    int m_record;
    bool m_ownChannel;
    std::atomic<int> m_cardTiming;
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power;
    std::atomic<int> m_channel{0};
};

class LASER_BELLIN : public CQuietLaser {
public:
    LASER_BELLIN() : CQuietLaser("LASER_BELLIN", "38400,N,8,1", "LASER_BELLIN", 25, 0, 95, true) {}
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetEmission(int on) override;
    int SetExternalTrigger(int on) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 0.0; }
    int SetShutter(int) override { return 1; }
    double GetTemperature() override { return 0.0; }

private:
    int Request(const std::string& command, std::string* reply = nullptr);
};

class LASER_LUOGEN_LNS532 : public CQuietLaser {
public:
    LASER_LUOGEN_LNS532() : CQuietLaser("LASER_LUOGEN_LNS532", "9600,N,8,1", "LASER_LUOGEN_LNS532", 26, 0, 95, true) {}
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 0.0; }
    int SetEmission(int) override { return 1; }

private:
    int Request(const std::string& command, std::string* reply = nullptr);
};

class LASER_HUAEAYSPRUCE_OLIVE_35510 : public CQuietLaser {
public:
    LASER_HUAEAYSPRUCE_OLIVE_35510()
        : CQuietLaser("LASER_HUAEAYSPRUCE_35510", "19200,N,8,1", nullptr, 24, 1, 95, false) {}
    int SetPower(double percent) override;
    /// Limited to 400 000..10 000 000 Hz.
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override { return 1.0; }
    int SetDiode(int) override { return 1; }
    double GetCurrent() override { return 0.0; }

protected:
    bool InCardTiming() const override { return m_cardTiming == 1; }

private:
    int Request(const std::string& command, std::string* reply = nullptr);
};

class LASER_GUOSHEN_PICOSECOND : public CQuietLaser {
public:
    LASER_GUOSHEN_PICOSECOND()
        : CQuietLaser("LASER_GUOSHEN_PICOSECOND", "9600,E,8,1", "LASER_GUOSHEN_PICOSECOND", 22, 1, 100, true) {}
    /// Whole percent 0..100 (anything else is ignored); answers 1.
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    double GetPower() override;
    int GetErrorCode() override;
    int SetExternalTrigger(int on) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 1.0; }
    int SetEmission(int) override { return 1; }
    int SetShutter(int) override { return 1; }
    double GetTemperature() override { return 0.0; }

private:
    /// With a reply wanted, up to three tries until something comes back.
    int Request(const std::string& command, std::string* reply);
    bool NumberAt(const char* command, size_t offset, double& value, std::string& reply);
};

class LASER_KAIPULIN_PICOSECOND : public CQuietLaser {
public:
    LASER_KAIPULIN_PICOSECOND()
        : CQuietLaser("LASER_KAIPULIN_PICOSECOND", "9600,N,8,1", "LASER_KAIPULIN_PICOSECOND", 28, 0, 95, false) {}
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int GetErrorCode() override;
    int SetExternalTrigger(int on) override;
    int SetCurrent(double) override { return 1; }

private:
    int Request(const std::string& command, std::string* reply);
};
