#pragma once
// The Huaray lasers: short text commands, no request lock, one reply rule (anything but
// a reply beginning with "?"). They start in external-trigger mode, in which power and
// frequency go only to the scanner card (always channel 0).

#include <atomic>

#include "app/devices/serial_laser.h"

class CHuarayLaser : public CSerialLaser {
public:
    CHuarayLaser(const char* name, const char* settings, int recordType)
        : CSerialLaser(name, settings, nullptr), m_recordType(recordType) {}

    int SetPara(const TLaserUVPara* para) override;
    /// In external-trigger mode clamped to 0..99, kept and timed on the card; otherwise 1
    /// without effect.
    int SetPower(double percent) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override { return 1.0; }
    int SetShutter(int) override { return 1; }
    int SetEmission(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;

    /// One command: 1 unless nothing came or the reply begins with "?". A reply buffer
    /// receives the first 12 reply bytes, or "COMMUNICATION ERROR".
    int SendRequest(const std::string& command, std::string* reply);

    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }
    int ExternalTriggerMode() const { return m_externalTrigger; }

protected:
    bool InExternalTrigger() const { return m_externalTrigger == 1; }
    /// The frequency queries of the driver (outside external-trigger mode); false with the
    /// failed reply.
    virtual bool QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) = 0;
    /// The set-current query; false with the failed reply.
    virtual bool QueryCurrent(double& amperes, std::string& reply) = 0;
    /// "C1%.1f" / "?C1" current commands of the Q532 and 35512.
    int SetCurrentC1(double amperes);
    double GetCurrentC1();
    bool QueryCurrentC1(double& amperes, std::string& reply);

    std::atomic<int> m_externalTrigger{1};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};

private:
    int m_recordType;
};

class LASER_HUAEAYSPRUCE_Q532 : public CHuarayLaser {
public:
    LASER_HUAEAYSPRUCE_Q532() : CHuarayLaser("LASER_HUAEAYSPRUCE_Q532", "9600,N,8,1", 5) {}
    int SetFrequency(int hz) override;
    int SetDiode(int on) override;
    int SetCurrent(double amperes) override { return SetCurrentC1(amperes); }
    double GetCurrent() override { return GetCurrentC1(); }

protected:
    bool QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) override;
    bool QueryCurrent(double& amperes, std::string& reply) override { return QueryCurrentC1(amperes, reply); }
};

class LASER_HUAEAYSPRUCE_POPLAR355 : public CHuarayLaser {
public:
    LASER_HUAEAYSPRUCE_POPLAR355() : CHuarayLaser("LASER_HUAEAYSPRUCE_POPLAR355", "19200,N,8,1", 9) {}
    int SetFrequency(int hz) override;
    int SetDiode(int on) override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    int SetDivider(int) override { return 1; }

protected:
    bool QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) override;
    bool QueryCurrent(double& amperes, std::string& reply) override;
};

class LASER_HUAEAYSPRUCE_35512 : public CHuarayLaser {
public:
    LASER_HUAEAYSPRUCE_35512() : CHuarayLaser("LASER_HUAEAYSPRUCE_35512", "9600,N,8,1", 10) {}
    int SetFrequency(int hz) override;
    int SetDivider(int count) override;
    int SetDiode(int on) override;
    int SetCurrent(double amperes) override { return SetCurrentC1(amperes); }
    double GetCurrent() override { return GetCurrentC1(); }

protected:
    bool QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) override;
    bool QueryCurrent(double& amperes, std::string& reply) override { return QueryCurrentC1(amperes, reply); }
};
