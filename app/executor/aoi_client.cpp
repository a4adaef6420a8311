#include "app/executor/aoi_client.h"

void CAoiClient::Close() {
    m_socket.Close();
    m_connected = false;
}

bool CAoiClient::Connect(const std::string& host, int port) {
    // A failed connect says nothing here: its callers report what they need to.
    // The station is reached over IPv4 only, at the first address its name gives.
    m_connected = m_socket.Connect(host, port, kTimeoutMs, platform::net::TcpSocket::Family::IPv4);
    return m_connected;
}

bool CAoiClient::Exchange(const std::string& text, std::string& reply, size_t maxReply) {
    reply.clear();
    m_connected = true;
    if (!m_socket.IsConnected() || m_socket.Send(text, kTimeoutMs) != static_cast<int>(text.size())) {
        m_connected = false;
        return false;
    }
    std::string buffer(maxReply, '\0');
    const int n = m_socket.Receive(buffer.data(), buffer.size(), kTimeoutMs);
    if (n <= 0) {
        m_connected = false;
        return false;
    }
    reply.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}
