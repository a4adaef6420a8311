#pragma once
// Laser power meters: four serial meters from different makers and one read through the
// motion controller's analog input, behind one interface. None takes a lock; the
// power-check dialogs and the power map worker use them one at a time.

#include <functional>
#include <string>

#include "app/devices/rs232.h"

class CPowerCheckBase {
public:
    virtual ~CPowerCheckBase() = default;
    CPowerCheckBase() = default;
    CPowerCheckBase(const CPowerCheckBase&) = delete;
    CPowerCheckBase& operator=(const CPowerCheckBase&) = delete;

    /// Connects the meter on "COM" port with the settings string; 1 on success.
    virtual int Open(int port, const std::string& settings, uint32_t messageNumber) = 0;
    /// One reading in the meter's unit; 0.0 when the meter does not answer.
    virtual double ReadPower() = 0;
    virtual void Close() = 0;
    /// Sends the command `repeat` times and reads the reply; 1 when a reply buffer was
    /// given and filled ("COMMUNICATION ERROR" and 0 when nothing came).
    virtual int Request(const std::string& command, int repeat, std::string* reply, int replySize) = 0;
    virtual void SetCalibrationA(double value) = 0;
    virtual void SetCalibrationB(double value) = 0;
    virtual double GetCalibrationA() = 0;
    virtual double GetCalibrationB() = 0;
    virtual void SaveCalibration() = 0;

    XIRS232& Link() { return m_link; }

protected:
    XIRS232 m_link;
};

/// The serial meter read with "?pw%": the pattern the other serial meters vary.
class CPowerCheckRS232 : public CPowerCheckBase {
public:
    int Open(int port, const std::string& settings, uint32_t messageNumber) override;
    double ReadPower() override;
    void Close() override;
    int Request(const std::string& command, int repeat, std::string* reply, int replySize) override;
    /// "cala=" and the integer part of x x 1000 in four digits, then "%".
    void SetCalibrationA(double value) override;
    void SetCalibrationB(double value) override;
    double GetCalibrationA() override;
    double GetCalibrationB() override;
    void SaveCalibration() override;

    static std::string CalibrationACommand(double value);
    static std::string CalibrationBCommand(double value);

protected:
    /// Sends once and reads the reply as a number (0.0 when it is not one).
    double Number(const std::string& command);
};

/// Read with "$POW\r\n"; calibration A as "$COR=%.3f\r\n".
class CPowerCheckCaiHuang : public CPowerCheckRS232 {
public:
    double ReadPower() override;
    void SetCalibrationA(double value) override;
};

/// Started with "SOP1\r\n"; read with "GD\r\n" three times; calibration A "SSC0 %d\r\n".
class CPowerCheckHuayi : public CPowerCheckRS232 {
public:
    int Open(int port, const std::string& settings, uint32_t messageNumber) override;
    double ReadPower() override;
    void SetCalibrationA(double value) override;
};

/// Read with "*OUTPM:" (the reply is logged); calibration A "SSC0 %d\r\n".
class CPowerCheckPCPlug : public CPowerCheckRS232 {
public:
    double ReadPower() override;
    void SetCalibrationA(double value) override;
};

/// The meter on the controller's analog input of its channel (1 or 2). The executor
/// gives it the reading (its analog input query, scaled by the power calibration).
class CPowerCheckQorMCC : public CPowerCheckBase {
public:
    using AnalogReader = std::function<double(int channel)>;

    explicit CPowerCheckQorMCC(int channel = 1, AnalogReader reader = nullptr)
        : m_channel(channel), m_reader(std::move(reader)) {}

    int Open(int, const std::string&, uint32_t) override { return 1; }
    double ReadPower() override { return m_reader ? m_reader(m_channel) : 0.0; }
    void Close() override {}
    int Request(const std::string&, int, std::string*, int) override { return 1; }
    void SetCalibrationA(double) override {}
    void SetCalibrationB(double) override {}
    double GetCalibrationA() override { return 0.0; }
    double GetCalibrationB() override { return 0.0; }
    void SaveCalibration() override {}

    int Channel() const { return m_channel; }
    void SetChannel(int channel) { m_channel = channel; }
    void SetReader(AnalogReader reader) { m_reader = std::move(reader); }

private:
    int m_channel;
    AnalogReader m_reader;
};
