#pragma once
// The Bellin laser reached over TCP: every command is a text line, and the laser
// acknowledges a setting with a reply containing "setsucceed". Power, frequency, burst
// count and divider can be gathered into one combined command, sent by the divider
// setting. Every command is logged, and so are most replies.

#include <atomic>
#include <mutex>
#include <string>

#include "app/devices/laser.h"
#include "app/devices/telnet_link.h"

class LASER_BELLIN_TELNET : public XILaserUV {
public:
    /// Longest wait for the laser's reply, after the 300 ms it is given to answer.
    static constexpr uint32_t kReplyTimeoutMs = 1000;

    const char* GetName() override { return "LASER_BELLIN_AMBER_NX"; }
    int Init() override { return 1; }
    /// Connects and greets the laser; 0 when the connection cannot be made (the operator
    /// is told by the connect step).
    int Open() override;
    /// Leaves the connection up; it ends with the driver.
    int Close() override { return 1; }

    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return &m_link; }

    /// Takes the host address and TCP port.
    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int SetBurst(int count) override;
    int SetDivider(int count) override;
    int SetEmission(int on) override;
    int SetExternalTrigger(int on) override;
    /// Nonzero: power, frequency and burst are only kept, and the divider setting sends
    /// them all in one command.
    int SetModeFlag(int flag) override;
    int SetChannel(int channel) override;
    /// PRF and PWF from the kept values, IS and IA the burst count and divider; the
    /// laser's status reply is written to the log section by section. Always 1.
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    int SetShutter(int) override { return 1; }

    const CTelnetSocket& Socket() const { return m_socket; }
    /// The combined command of the kept values with a divider.
    std::string CombinedCommand(unsigned divider) const;

private:
    /// Sends a command and reads the reply; 1 when it contains "setsucceed".
    int Command(const std::string& text, bool logReply);
    /// Sends and receives; false (and the lost connection reported once) when the
    /// connection is gone.
    bool Exchange(const std::string& text, std::string& reply, size_t capacity);
    void LogStatusSections(const std::string& reply);

    XIRS232 m_link;  // never opened: the laser is on the network
    CTelnetSocket m_socket;
    std::mutex m_socketMutex;
    std::atomic<int> m_frequency{1000};
    std::atomic<double> m_power{20.0};
    std::atomic<int> m_cardPower{0};
    std::atomic<int> m_cardTiming{0};
    std::atomic<unsigned> m_burst{0};
    std::atomic<unsigned> m_divider{0};
    std::atomic<int> m_combined{1};
    std::atomic<int> m_channel{0};
};
