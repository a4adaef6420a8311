#pragma once
// The executor's link to the AOI station: one TCP client connection with 3000 ms send
// and receive time-outs, and the flag that says whether it still works.

#include <atomic>
#include <string>

class CAoiClient {
public:
    static constexpr int kTimeoutMs = 3000;

    CAoiClient() = default;
    ~CAoiClient();
    CAoiClient(const CAoiClient&) = delete;
    CAoiClient& operator=(const CAoiClient&) = delete;

    /// Connects to host:port (a numeric address or a name) within the time-out.
    bool Connect(const std::string& host, int port);
    /// Sends the bytes, then receives at most maxReply bytes into reply. The connected
    /// flag is set before and cleared when either step fails; answers the flag.
    bool Exchange(const std::string& text, std::string& reply, size_t maxReply = 100);
    bool IsConnected() const { return m_connected; }
    void Close();

private:
    int m_socket = -1;
    std::atomic<bool> m_connected{false};
};
