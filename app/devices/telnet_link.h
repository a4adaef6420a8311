#pragma once
// The TCP link of the network-connected laser: a socket with its host address and port,
// and the connect step that greets the laser. The socket waits with time-outs
// (platform/net), so a silent or vanished laser never hangs its caller.

#include <cstdint>
#include <string>

#include "platform/net/tcp_socket.h"

/// A stream socket to a laser; the connection is owned and closed with the object.
class CTelnetSocket {
public:
    /// Longest wait for a connection to be made.
    static constexpr uint32_t kConnectTimeoutMs = 3000;

    void Close() { socket.Close(); }
    bool IsConnected() const { return socket.IsConnected(); }

    std::string host;
    int port = 0;
    platform::net::TcpSocket socket;
};

/// Creates the socket, connects to host:port, sends "UserStatus\r\n", sleeps 500 ms and
/// discards at most 512 received bytes. 1 when connected. A failure shows its message
/// ("create faild: %d" when no socket could be made, NetworkFailedText() when the
/// connection was refused, timed out or the host is unknown), logs the reason and answers 0.
int ConnectTelnetLink(CTelnetSocket& socket);

/// "网络连接失败！" in the interface language: the link to a network laser is lost.
std::string NetworkFailedText();
