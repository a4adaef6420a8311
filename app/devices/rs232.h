#pragma once
// The serial link that laser sources, power meters, the light controller and the
// displacement sensors embed: settings string, port number, and the request helpers
// Write and ReadReply. Each link owns its own port handle; the port slot number is
// kept for the callers that name it but never lets one link close another's port.

#include <cstdint>
#include <string>
#include <vector>

#include "app/devices/device.h"
#include "platform/serial/serial_port.h"

/// Observer of every request and reply of a link.
class ITrafficMonitor {
public:
    virtual ~ITrafficMonitor() = default;
    virtual void OnSent(const std::vector<uint8_t>& bytes) = 0;
    virtual void OnReceived(const std::vector<uint8_t>& bytes) = 0;
};

/// Base of the link parameter records.
struct TConnectorPara {
    virtual ~TConnectorPara() = default;
};

/// Parameters of a serial link.
struct TRS232Para : TConnectorPara {
    int port = 1;                       ///< the n of "COM" n
    void* notifyWindow = nullptr;       ///< the window that owns the link
    uint32_t messageNumber = 0;         ///< nonzero once the owner has set the link up
    ITrafficMonitor* monitor = nullptr;
};

class XIRS232 : public CConnector {
public:
    /// Largest request a link writes.
    static constexpr int kMaxRequest = 1024;
    /// Most bytes one read takes from the receive queue.
    static constexpr int kMaxReply = 99;

    const char* GetName() override { return "DEV"; }
    /// Nonzero when the message number is above 0 and a notification window is set.
    int Init() override;
    /// Parses the settings string and opens "COM" n with its line settings.
    int Open() override;
    int Close() override;

    /// Init, Open and Close that keep the link's own initialised and open flags
    /// (the drivers' Init, Open and Close work through these).
    int InitLink() {
        SetInitialised(Init());
        return IsInitialised();
    }
    int OpenLink() {
        SetOpened(Open());
        return IsOpened();
    }
    void CloseLink() {
        Close();
        SetOpened(0);
    }

    TRS232Para& Para() { return m_para; }
    const std::string& Settings() const { return m_settings; }
    void SetSettings(const std::string& settings) { m_settings = settings; }
    int PortSlot() const { return m_slot; }
    void SetPortSlot(int slot) { m_slot = slot; }
    bool IsPortOpen() const { return m_port.IsOpen(); }

    /// Writes a request (at most 1024 bytes) and sleeps pauseMs when it is 0 or more.
    /// Answers the number of bytes handed in.
    int Write(const void* bytes, int count, int pauseMs);
    /// Sleeps 200 ms, reads at most 99 bytes (waitMs 0..255 for a read in progress),
    /// hands back keepCount bytes (zeros where fewer arrived). Answers the bytes received.
    int ReadReply(std::vector<uint8_t>& reply, int keepCount, int waitMs);
    /// Reads at most bufferSize - 1 bytes of what has arrived, without the 200 ms sleep;
    /// 0 at once when nothing has arrived.
    int ReadRaw(void* buffer, int bufferSize, int waitMs);

    /// The line settings of the last successful Open (tests).
    const platform::serial::LineSettings& LineSettings() const { return m_port.Settings(); }

private:
    TRS232Para m_para;
    std::string m_settings = "9600,E,8,1";
    int m_slot = 0;
    platform::serial::SerialPort m_port;
};

/// Parses a settings string the way the link does: baud, the letter after the first
/// comma, the numbers after the second and third commas. Unknown letters or figures
/// keep the defaults (no parity, one stop bit) so settings written with blanks after
/// the commas ("115200, N, 8, 1") still open.
platform::serial::LineSettings ParseLinkSettings(const std::string& settings);
