#pragma once
// Displacement (height) sensors on a serial link. No lock: callers use them from one
// thread at a time. A sensor that does not answer gives the height 0.0.

#include <string>

#include "app/devices/rs232.h"

class CDisplacementSensorBase {
public:
    virtual ~CDisplacementSensorBase() = default;
    CDisplacementSensorBase() = default;
    CDisplacementSensorBase(const CDisplacementSensorBase&) = delete;
    CDisplacementSensorBase& operator=(const CDisplacementSensorBase&) = delete;

    /// Sets the link up on "COM" port with the settings, initialises and opens it; 1 when
    /// both succeed.
    virtual int Open(int port, const std::string& settings, uint32_t messageNumber);
    /// One height reading, mm.
    virtual double ReadHeight() = 0;

    XIRS232& Link() { return m_link; }
    /// False after a reading that got no reply (its height is then 0.0).
    bool LastReadingAnswered() const { return m_answered; }

protected:
    XIRS232 m_link;
    bool m_answered = false;
};

/// Asked with STX "MEASURE" ETX; the reply's text from its second byte is the height.
class CDisplacementSensorZhonghaoSD33 : public CDisplacementSensorBase {
public:
    double ReadHeight() override;
};

/// Asked with "%01#RMD**\r"; the number after the reply's first "D", divided by 10000.
class CDisplacementSensor : public CDisplacementSensorBase {
public:
    double ReadHeight() override;
};
