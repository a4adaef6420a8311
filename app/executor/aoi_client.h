#pragma once
// The executor's link to the AOI station: one TCP client connection with 3000 ms send
// and receive time-outs, and the flag that says whether it still works.

#include <atomic>
#include <string>

#include "platform/net/tcp_socket.h"

class CAoiClient {
public:
    static constexpr uint32_t kTimeoutMs = 3000;

    /// Connects over IPv4 to host:port (a dotted address or a name) within the time-out.
    bool Connect(const std::string& host, int port);
    /// Sends the bytes, then receives at most maxReply bytes into reply. The connected
    /// flag is set before and cleared when either step fails (a silent station counts as
    /// failed); answers the flag.
    bool Exchange(const std::string& text, std::string& reply, size_t maxReply = 100);
    bool IsConnected() const { return m_connected; }
    void Close();

private:
    platform::net::TcpSocket m_socket;
    std::atomic<bool> m_connected{false};
};
