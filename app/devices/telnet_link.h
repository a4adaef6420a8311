#pragma once
// The TCP link of the network-connected laser: a socket with its host address and port,
// and the connect step that greets the laser.

#include <string>

/// A stream socket to a laser; the descriptor is owned and closed with the object.
class CTelnetSocket {
public:
    CTelnetSocket() = default;
    ~CTelnetSocket() { Close(); }
    CTelnetSocket(const CTelnetSocket&) = delete;
    CTelnetSocket& operator=(const CTelnetSocket&) = delete;

    void Close();
    bool IsConnected() const { return fd >= 0; }

    std::string host;
    int port = 0;
    int fd = -1;
};

/// Creates the socket, connects to host:port, sends "UserStatus\r\n", sleeps 500 ms and
/// discards at most 512 received bytes. 1 when connected; failures show their message
/// ("create faild: %d" or "网络连接失败！") and answer 0.
int ConnectTelnetLink(CTelnetSocket& socket);
