#pragma once
// The camera's four-channel light controller on a serial link. No lock: callers use it
// from one thread at a time.

#include <string>

#include "app/devices/rs232.h"

class CLightControl {
public:
    virtual ~CLightControl() = default;
    CLightControl() = default;
    CLightControl(const CLightControl&) = delete;
    CLightControl& operator=(const CLightControl&) = delete;

    /// Sets the link up on "COM" port and initialises it; the initialisation's result.
    virtual int Connect(int port, void* window, uint32_t messageNumber) = 0;
    /// Sets the brightness of channel 1..4.
    virtual int SetChannel(int channel, int value) = 0;
    /// The brightness of channel 1..4 as the controller reports it; 0 without a reply.
    virtual int GetChannel(int channel) = 0;
    virtual void Close() = 0;
    virtual int Open() = 0;

    XIRS232& Link() { return m_link; }

protected:
    XIRS232 m_link;
};

class CDlcLightControl : public CLightControl {
public:
    int Connect(int port, void* window, uint32_t messageNumber) override;
    /// The channel is clamped to 1..4; "SCHA=%d\r\n" .. "SCHD=%d\r\n". Always 1.
    int SetChannel(int channel, int value) override;
    int GetChannel(int channel) override;
    void Close() override;
    /// Opens the link and greets the controller with "#SI\r\n"; 0 when the link fails.
    int Open() override;
};
